// SPDX-License-Identifier: BSD-3-Clause
#include "engine/parseline.h"

#include <cstdint>
#include <limits>

#include "settings/numbertext.h"

namespace {

constexpr std::uint64_t Int32Max = std::numeric_limits<std::int32_t>::max();

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits of the given base; the magnitude may reach limit, no further.
bool TryDigits(std::string_view digits, int base, std::uint64_t limit, std::uint64_t& magnitude)
{
    if (digits.empty())
        return false;
    std::uint64_t result = 0;
    for (const char c : digits) {
        const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return false;
        result = result * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (result > limit)
            return false; // stops long before the 64 bits could wrap
    }
    magnitude = result;
    return true;
}

// A whole field by the same rule: a space inside it is no part of a number.
bool TryShortDecimal(std::string_view field, double& value)
{
    const char* p = field.data();
    const char* const end = p + field.size();
    return ReadShortDecimal(p, end, value) && p == end;
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

std::string_view PopField(std::string_view& rest)
{
    const std::size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space);
    const std::size_t text = rest.find_first_not_of(' ');
    rest.remove_prefix(text == std::string_view::npos ? rest.size() : text);
    return field;
}

bool TryFieldToInt(std::string_view field, int& value)
{
    std::uint64_t magnitude = 0;
    if (field.starts_with("0x") || field.starts_with("0X")) {
        if (!TryDigits(field.substr(2), 16, Int32Max, magnitude))
            return false;
        value = static_cast<int>(magnitude);
        return true;
    }
    if (!field.empty() && (field[0] == '$' || field[0] == 'x' || field[0] == 'X')) {
        if (!TryDigits(field.substr(1), 16, Int32Max, magnitude))
            return false;
        value = static_cast<int>(magnitude);
        return true;
    }
    bool negative = false;
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
        negative = field[0] == '-';
        field.remove_prefix(1);
    }
    if (!TryDigits(field, 10, negative ? Int32Max + 1 : Int32Max, magnitude))
        return false;
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool TryFieldToNumber(std::string_view field, double& value)
{
    return TryShortDecimal(field, value) || TryTextToNumber(field, value);
}

namespace {

struct TLineFields {
    int Date[6]; // year, month, day, hour, minute, second
    std::array<double, 3> Values;
};

// The nine fields split and read one after another, every form the format allows.
bool ReadFieldByField(std::string_view line, TLineFields& fields) noexcept
{
    std::string_view rest = line;
    for (int& field : fields.Date)
        if (!TryFieldToInt(PopField(rest), field))
            return false;
    for (double& component : fields.Values)
        if (!TryFieldToNumber(PopField(rest), component))
            return false;
    return true;
}

// The common line, plain decimal integers and short decimals, read in one pass
// over its characters. The result is what ReadFieldByField gives; false decides
// nothing (an unusual form or a fault), and the line is then read field by field.
bool ReadPlainLine(std::string_view line, TLineFields& fields) noexcept
{
    const char* p = line.data();
    const char* const end = p + line.size();
    const auto skipSpaces = [&] {
        while (p != end && *p == ' ')
            ++p;
    };
    for (int& field : fields.Date) {
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        int value = 0;
        int count = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            if (++count > 9) // beyond nine digits the field may not fit 32 bits
                return false;
            value = value * 10 + (*p - '0');
        }
        if (count == 0 || p == end || *p != ' ')
            return false;
        skipSpaces();
        field = negative ? -value : value;
    }
    for (std::size_t j = 0; j < fields.Values.size(); ++j) {
        if (!ReadShortDecimal(p, end, fields.Values[j]))
            return false;
        if (j + 1 < fields.Values.size()) {
            if (p == end)
                return false;
            skipSpaces();
        }
    }
    return true;
}

// The last date checked and its day number: a file holds 86400 lines of each date.
struct TDateCache {
    int Year = 1899, Month = 12, Day = 30; // day 0, a valid date to start with
    std::int64_t DayNumber = 0;
};
thread_local TDateCache LastDate;

bool ReadLine(std::string_view line, TLineFields& fields) noexcept
{
    if (!ReadPlainLine(line, fields) && !ReadFieldByField(line, fields))
        return false;
    const int year = fields.Date[0], month = fields.Date[1], day = fields.Date[2];
    const int hour = fields.Date[3], minute = fields.Date[4], second = fields.Date[5];
    if (!InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59))
        return false;
    if (year == LastDate.Year && month == LastDate.Month && day == LastDate.Day)
        return true;
    if (!IsDate(year, month, day))
        return false;
    LastDate = {year, month, day, EncodeDate(year, month, day)};
    return true;
}

} // namespace

bool ParseLine(std::string_view line, TDateTime& time, std::array<double, 3>& values) noexcept
{
    TLineFields fields;
    if (!ReadLine(line, fields))
        return false;
    const int* d = fields.Date;
    time = EncodeDateTime(d[0], d[1], d[2], d[3], d[4], d[5]);
    values = fields.Values;
    return true;
}

bool ParseLineSeconds(std::string_view line, std::int64_t& second, std::array<double, 3>& values) noexcept
{
    TLineFields fields;
    if (!ReadLine(line, fields))
        return false;
    const int* d = fields.Date;
    second = LastDate.DayNumber * SecondsPerDay + d[3] * 3600 + d[4] * 60 + d[5]; // ReadLine left the date there
    values = fields.Values;
    return true;
}
