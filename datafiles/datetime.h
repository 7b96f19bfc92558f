#pragma once
// Date-times as the whole system counts them: a double whose integer part counts
// days from 30 December 1899 and whose fraction is the time of day.
#include <cstdint>
#include <string>

using TDateTime = double;

constexpr char PathDelim = '/';

struct TDateParts {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Day number of a Gregorian date (day 0 is 30 December 1899).
int EncodeDate(int year, int month, int day);
TDateParts DecodeDate(int dayNumber);

// Day number plus (h*3600000 + m*60000 + s*1000) / 86400000, as the input lines are read.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);

// D(t): the integer part of t.
int DayOf(TDateTime t);
// S(t): the fraction of t times 86400, the exact product rounded half to even.
int SecondOfDay(TDateTime t);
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
