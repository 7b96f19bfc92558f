// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Decoding one line of the input text data file: year, month, day, hour,
// minute, second and three field components, separated by spaces.
#include <array>
#include <cstdint>
#include <string_view>

#include "util/datetime.h"

inline constexpr double ShortDecimalPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The common decimal field, an optional sign and at most 15 digits with an
// optional point, read without the general reader: the digits as an integer
// below 2^53 divided by a power of ten up to 1e15, both exact, so the one
// correctly rounded division gives the correctly rounded value, as the general
// reader does. Reads from p up to end or the first space and leaves p there;
// false (nothing decided, p anywhere in the field) for any other text.
inline bool ReadShortDecimal(const char*& p, const char* const end, double& value)
{
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; p != end && *p != ' '; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (++count > 15)
                return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    const double magnitude = static_cast<double>(digits) / ShortDecimalPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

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
