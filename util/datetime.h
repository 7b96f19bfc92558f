// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Date-times as the whole system counts them: a double whose integer part counts
// days from 30 December 1899 and whose fraction is the time of day.
#include <cstdint>
#include <string>

#include "util/pathtext.h"

using TDateTime = double;

struct TDateParts {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// The dates the whole system reads and writes: years 1 to 9999 of the Gregorian
// calendar, the input as the day files and their checker.
constexpr int FirstYear = 1, LastYear = 9999;
bool IsDate(int year, int month, int day);

// Day number of a Gregorian date (day 0 is 30 December 1899).
int EncodeDate(int year, int month, int day);
TDateParts DecodeDate(int dayNumber);

// Day number plus (h*3600000 + m*60000 + s*1000) / 86400000, as the input lines
// are read. Before day 0 the time of day is taken off the day number instead
// (1.25 days before day 0 is 29 December 1899, 06:00), so that the integer part
// is the day and the fraction's magnitude the time of day for every date.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);

// D(t): the integer part of t.
int DayOf(TDateTime t);
// S(t): the magnitude of the fraction of t times 86400, the exact product rounded half to even.
int SecondOfDay(TDateTime t);

constexpr std::int64_t SecondsPerDay = 86400;

// Whole seconds from day 0, D(t) * 86400 + S(t): one number that orders times
// and steps by one a second across midnight, also before day 0.
std::int64_t SecondsOf(TDateTime t);
// The same for a date and time of day (fields as ParseLine checks them).
std::int64_t EncodeSeconds(int year, int month, int day, int hour, int minute, int second);
// The date-time of whole seconds from day 0, bit for bit as EncodeDateTime gives it.
TDateTime DateTimeOfSeconds(std::int64_t seconds);
// The day of whole seconds from day 0 (rounded down).
constexpr std::int64_t DayOfSeconds(std::int64_t seconds)
{
    return seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
}
// The second of the day of whole seconds from day 0: 0 to 86399.
constexpr int SecondOfDayOfSeconds(std::int64_t seconds)
{
    return static_cast<int>(seconds - DayOfSeconds(seconds) * SecondsPerDay);
}
// S(t) div 3600.
int HourIndex(TDateTime t);
// 1 for 1 January; counts 29 February in leap years.
int DayOfYear(TDateTime t);

// Current local date and time.
TDateTime Now();

// "yyyy" + separator + "mm": 2005/02 for 3 February 2005.
std::string FormatMonthDir(TDateTime t, char separator = PathDelim);
// "MMMDDYY": Feb0305.
std::string FormatFileDate(TDateTime t);
// "mmmddyy" in upper case: FEB0305.
std::string FormatHeaderDate(TDateTime t);
// "hh": the hour of S(t), two digits.
std::string FormatHour(TDateTime t);

// The English month abbreviations, "Jan" to "Dec", whatever the process locale says.
const char* MonthAbbreviation(int month);
