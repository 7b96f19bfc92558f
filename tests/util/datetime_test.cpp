// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "util/datetime.h"
#include "util/exactround.h"

// The rounding goes by the exact product of the double and the factor, with ties going to the even
// integer. So 12.25 and 9.75 are exact ties and give 122 and 98, while 0.05 as a double lies just
// above 0.05 and gives 1. A product past the 64-bit integer range throws std::range_error.
TEST(ExactRound, HalfEvenOnTheExactProduct)
{
    struct Case {
        double value;
        std::int64_t tenths;
    };
    const Case cases[] = {{12.25, 122}, {12.35, 123}, {0.15, 1},   {-0.25, -2}, {-12.56, -126},
                          {9.75, 98},   {0.05, 1},    {-0.05, -1}, {2.5, 25},   {-100000.0, -1000000}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundProductHalfEven(c.value, 10.0), c.tenths) << c.value;
    EXPECT_EQ(RoundProductHalfEven(0.25, 2.0), 0); // exact tie 0.5 goes to even 0
    EXPECT_EQ(RoundProductHalfEven(0.75, 2.0), 2); // exact tie 1.5 goes to even 2
    EXPECT_THROW(RoundProductHalfEven(1e300, 10.0), std::range_error);
}

TEST(ExactRound, NegativeProductJustAboveMinusOneHalf)
{
    // x * 10 is exactly -(1/2 - 2^-54 - 2^-56); its double is -(1/2 - 2^-54), whose
    // distance to -1 is not a double: the result must still be 0.
    const std::uint64_t m = ((std::uint64_t{1} << 55) - 3) / 5;
    const double x = -std::ldexp(static_cast<double>(m), -57);
    EXPECT_EQ(RoundProductHalfEven(x, 10.0), 0);
    // Both signs give 0, so the decision is the same on either side of zero.
    EXPECT_EQ(RoundProductHalfEven(-x, 10.0), 0);
    EXPECT_EQ(RoundProductHalfEven(-0.05, 10.0), -1); // the double is a little below -0.05
    EXPECT_EQ(RoundProductHalfEven(-0.25, 2.0), 0);   // exact tie -0.5 goes to even 0
    EXPECT_EQ(RoundProductHalfEven(-0.75, 2.0), -2);  // exact tie -1.5 goes to even -2
}

TEST(DateTime, EncodesDaysFrom30December1899)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2. 38353 + 59 lands on 1 March 2005 (31
    // days of January and 28 of February), and a time of noon adds 0.5.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2005, 1, 1), 38353);
    const TDateParts date = DecodeDate(38353 + 59);
    EXPECT_EQ(date.Year, 2005);
    EXPECT_EQ(date.Month, 3);
    EXPECT_EQ(date.Day, 1);
    EXPECT_EQ(EncodeDateTime(2005, 1, 1, 12, 0, 0), 38353.5);
}

TEST(DateTime, SecondOfDayRoundTripsEverySecond)
{
    struct Day {
        int year, month, day;
    };
    // Before day 0 the time of day is taken off the day number: the day and the
    // second of the day come out as after it.
    for (const Day d : {Day{2024, 2, 29}, Day{1850, 6, 1}, Day{1899, 12, 29}, Day{1899, 12, 30}, Day{1, 1, 1},
                        Day{9999, 12, 31}}) {
        SCOPED_TRACE(d.year);
        const int dayNumber = EncodeDate(d.year, d.month, d.day);
        // Every second of each day is checked, with 1 January 0001 and 31 December 9999 as the
        // ends of the range. The second-count functions must agree with the TDateTime ones both
        // ways.
        for (int second = 0; second < 86400; ++second) {
            const TDateTime t = EncodeDateTime(d.year, d.month, d.day, second / 3600, second / 60 % 60, second % 60);
            ASSERT_EQ(SecondOfDay(t), second);
            ASSERT_EQ(DayOf(t), dayNumber);
            ASSERT_EQ(HourIndex(t), second / 3600);
            const std::int64_t seconds = static_cast<std::int64_t>(dayNumber) * 86400 + second;
            ASSERT_EQ(SecondsOf(t), seconds);
            ASSERT_EQ(EncodeSeconds(d.year, d.month, d.day, second / 3600, second / 60 % 60, second % 60), seconds);
            ASSERT_EQ(DayOfSeconds(seconds), dayNumber);
            ASSERT_EQ(SecondOfDayOfSeconds(seconds), second);
            ASSERT_EQ(DateTimeOfSeconds(seconds), t); // bit for bit
        }
    }
    // 29 December 1899 is day -1, and 06:00 is 0.25 of a day, which is taken off to give -1.25; so
    // before day 0 the fraction has the same sign as the day.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
}

TEST(DateTime, TextsOfDatesBefore1900)
{
    struct Case {
        int year, month, day, hour;
        const char *monthDir, *fileDate, *headerDate, *hourText;
        int dayOfYear;
    };
    // File and header dates carry the last two digits of the year, so 1850 gives "50", 1 gives
    // "01" and 1600 gives "00". 1600 is a leap year, so its 31 December is day 366. The time is
    // always hh:59:59, so the hour text must not round up.
    const Case cases[] = {
        {1850, 6, 1, 9, "1850/06", "Jun0150", "JUN0150", "09", 152},
        {1850, 6, 1, 10, "1850/06", "Jun0150", "JUN0150", "10", 152},
        {1899, 12, 29, 23, "1899/12", "Dec2999", "DEC2999", "23", 363},
        {1, 1, 1, 0, "0001/01", "Jan0101", "JAN0101", "00", 1},
        {1600, 12, 31, 12, "1600/12", "Dec3100", "DEC3100", "12", 366},
    };
    for (const Case& c : cases) {
        const TDateTime t = EncodeDateTime(c.year, c.month, c.day, c.hour, 59, 59);
        EXPECT_EQ(FormatMonthDir(t), c.monthDir);
        EXPECT_EQ(FormatFileDate(t), c.fileDate);
        EXPECT_EQ(FormatHeaderDate(t), c.headerDate);
        EXPECT_EQ(FormatHour(t), c.hourText);
        EXPECT_EQ(DayOfYear(t), c.dayOfYear);
    }
}

TEST(DateTime, DayOfYear)
{
    EXPECT_EQ(DayOfYear(EncodeDate(2005, 1, 1)), 1);
    EXPECT_EQ(DayOfYear(EncodeDate(2005, 3, 1)), 60);
    EXPECT_EQ(DayOfYear(EncodeDate(2004, 3, 1)), 61);
    EXPECT_EQ(DayOfYear(EncodeDate(2004, 12, 31)), 366);
    // 2000 is a leap year and 1900 is not, so 1 March falls on day 61 and day 60.
    EXPECT_EQ(DayOfYear(EncodeDate(2000, 3, 1)), 61);
    EXPECT_EQ(DayOfYear(EncodeDate(1900, 3, 1)), 60);
}

TEST(DateTime, DateTextsAreEnglishWhateverTheLocale)
{
    // The C library's locale must not reach the texts.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const TDateTime t = EncodeDateTime(2005, 2, 3, 14, 0, 0);
    EXPECT_EQ(FormatMonthDir(t), "2005/02");
    // The optional second argument replaces the separator between year and month.
    EXPECT_EQ(FormatMonthDir(t, '\\'), "2005\\02");
    EXPECT_EQ(FormatFileDate(t), "Feb0305");
    EXPECT_EQ(FormatHeaderDate(t), "FEB0305");
    EXPECT_EQ(FormatHour(t), "14");
    EXPECT_EQ(FormatFileDate(EncodeDate(2010, 12, 31)), "Dec3110");
    EXPECT_EQ(FormatHour(EncodeDateTime(2010, 12, 31, 0, 59, 59)), "00");
    // The C locale is put back so that later tests run as before.
    std::setlocale(LC_ALL, "C");
}
