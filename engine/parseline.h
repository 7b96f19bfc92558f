#pragma once
// Decoding one line of the input text data file: year, month, day, hour,
// minute, second and three field components, separated by spaces.
#include <array>
#include <cstdint>
#include <string_view>

#include "datafiles/datetime.h"

// Takes the next field off the front of rest: the text before the first space
// (all of rest when it holds none); then drops every space at the front of
// what remains. Only the space character separates; a tab belongs to its field.
std::string_view PopField(std::string_view& rest);

// An integer field: an optional sign and decimal digits, or, without a sign,
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; the value must fit 32
// bits signed. "$", "0x", "-$10" and "+" are not integers.
bool TryFieldToInt(std::string_view field, int& value);

// A decimal-number field, read exactly as TryTextToNumber reads it (same
// acceptance, same bits), with a quicker path for plain short decimals.
bool TryFieldToNumber(std::string_view field, double& value);

// Decodes a line by the input line format. On success gives the sample time
// and the three components in the order of the line; on failure leaves both
// untouched. Never throws: any conversion or range failure only says false.
// Anything after the ninth field is ignored.
bool ParseLine(std::string_view line, TDateTime& time, std::array<double, 3>& values) noexcept;

// The same, giving the sample's time as whole seconds from day 0
// (day * 86400 + second of the day), the form the run works in.
bool ParseLineSeconds(std::string_view line, std::int64_t& second, std::array<double, 3>& values) noexcept;
