// SPDX-License-Identifier: BSD-3-Clause
#include "util/datetime.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "util/asciitext.h"
#include "util/exactround.h"

namespace {

// Shifts the 1970-based count of DaysFromCivil so that EncodeDate(1970, 1, 1) gives 0 + 25569 =
// 25569.
constexpr int DaysFrom1899To1970 = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
int DaysFromCivil(int y, int m, int d)
{
    // January and February count as the end of the year before, so the leap day falls last and
    // March becomes month 0 in doy.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years, so yoe stays in 0..399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // March 1 gives (153 * 0 + 2) / 5 = 0; February 1 gives (153 * 11 + 2) / 5 = 337.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

TDateParts CivilFromDays(int z)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the March-based year: months 1 and 2 belong to the calendar year after yoe + era *
    // 400.
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Days before each month in a common year; DayOfYear adds the leap day from March on.
constexpr std::array<int, 12> MonthStartDays = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        throw std::out_of_range("Month out of range");
    return lengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool IsDate(int year, int month, int day)
{
    // The month checks come first, so DaysInMonth is reached only with a valid month and IsDate
    // never throws.
    return year >= FirstYear && year <= LastYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

int EncodeDate(int year, int month, int day)
{
    return DaysFromCivil(year, month, day) + DaysFrom1899To1970;
}

TDateParts DecodeDate(int dayNumber)
{
    return CivilFromDays(dayNumber - DaysFrom1899To1970);
}

namespace {

// Day number and milliseconds of the day as one date-time, the fraction's sign following the day's.
TDateTime ComposeDateTime(std::int64_t dayNumber, double milliseconds)
{
    const double fraction = milliseconds / 86400000.0;
    const double day = static_cast<double>(dayNumber);
    // Negative day numbers subtract the time, so day -1 at 06:00 gives -1.25; DayOf then gives -1
    // and SecondOfDay, through fabs, gives 21600.
    return dayNumber >= 0 ? day + fraction : day - fraction;
}

} // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const double milliseconds = hour * 3600000.0 + minute * 60000.0 + second * 1000.0;
    return ComposeDateTime(EncodeDate(year, month, day), milliseconds);
}

int DayOf(TDateTime t)
{
    // Truncation toward zero matches the sign rule of ComposeDateTime, so the fraction is always
    // the time of day.
    return static_cast<int>(std::trunc(t));
}

int SecondOfDay(TDateTime t)
{
    const double fraction = std::fabs(t - std::trunc(t)); // exact
    return static_cast<int>(RoundProductHalfEven(fraction, 86400.0));
}

std::int64_t SecondsOf(TDateTime t)
{
    return static_cast<std::int64_t>(DayOf(t)) * SecondsPerDay + SecondOfDay(t);
}

std::int64_t EncodeSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // The day count is widened to 64 bits before it is multiplied.
    return static_cast<std::int64_t>(EncodeDate(year, month, day)) * SecondsPerDay + hour * 3600 + minute * 60 +
           second;
}

TDateTime DateTimeOfSeconds(std::int64_t seconds)
{
    // second * 1000.0 is exact, as is the sum EncodeDateTime forms from the fields.
    return ComposeDateTime(DayOfSeconds(seconds), SecondOfDayOfSeconds(seconds) * 1000.0);
}

int HourIndex(TDateTime t)
{
    // Integer division gives hours 0 to 23; second 3599 is still hour 0.
    return SecondOfDay(t) / 3600;
}

int DayOfYear(TDateTime t)
{
    const TDateParts date = DecodeDate(DayOf(t));
    // For 2024-03-01 this gives 59 + 1 + 1 = 61.
    return MonthStartDays[date.Month - 1] + date.Day + (IsLeapYear(date.Year) && date.Month >= 3 ? 1 : 0);
}

TDateTime Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_sec can be 60 during a leap second; clamping keeps the second within 0..59 for
    // EncodeDateTime.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec > 59 ? 59 : local.tm_sec);
}

const char* MonthAbbreviation(int month)
{
    // at() throws std::out_of_range for a month outside 1..12.
    return MonthNames.at(static_cast<std::size_t>(month - 1));
}

std::string FormatMonthDir(TDateTime t, char separator)
{
    const TDateParts date = DecodeDate(DayOf(t));
    char text[32];
    // March 2024 with separator '/' gives "2024/03".
    std::snprintf(text, sizeof text, "%04d%c%02d", date.Year, separator, date.Month);
    return text;
}

std::string FormatFileDate(TDateTime t)
{
    const TDateParts date = DecodeDate(DayOf(t));
    char text[32];
    // 2024-03-05 gives "Mar0524": the year keeps only its last two digits.
    std::snprintf(text, sizeof text, "%s%02d%02d", MonthAbbreviation(date.Month), date.Day, date.Year % 100);
    return text;
}

std::string FormatHeaderDate(TDateTime t)
{
    return AsciiUpper(FormatFileDate(t));
}

std::string FormatHour(TDateTime t)
{
    char text[16];
    // Two digits with a leading zero, e.g. "07" for 07:45.
    std::snprintf(text, sizeof text, "%02d", HourIndex(t));
    return text;
}
