// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <clocale>
#include <cstdint>
#include <random>
#include <string>

#include "engine/parseline.h"
#include "settings/numbertext.h"
#include "util/datetime.h"

namespace {

// One row of the table. The date fields and values default to zero and are checked only when
// decodes is true.
struct LineCase {
    const char* name;
    std::string line;
    bool decodes;
    // When it decodes: the date-time fields and the components expected.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::array<double, 3> values{};
};

const std::string Tail = " 12.5 -3.25 45000"; // three valid components

// The date and time fields in their ranges.
bool InRange(const int (&f)[6])
{
    // The calendar rule: year 1 to 9999, a day within its month, hour 0 to 23, minute and second 0
    // to 59, so second 60 is refused.
    return f[0] >= 1 && f[0] <= 9999 && f[1] >= 1 && f[1] <= 12 && f[2] >= 1 && f[2] <= DaysInMonth(f[0], f[1]) &&
           f[3] >= 0 && f[3] <= 23 && f[4] >= 0 && f[4] <= 59 && f[5] >= 0 && f[5] <= 59;
}

} // namespace

TEST(ParseLine, TableOfLines)
{
    // Under a comma locale, locale-dependent conversion would read "12,5" as a number and fail on
    // "12.5". The table expects the reverse, so the readers must not follow the locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a comma locale must change nothing
    // A line decodes when six integer fields and then three decimal components are separated by
    // spaces only, with no leading space. Anything after the space ending the ninth field is
    // ignored, but "3\tx" makes the ninth field itself bad. Integers take a sign or a hex prefix
    // ($, x, X, 0x, 0X), never both: "$7D5 $C $1F $17 $3B $3B" reads 2005-12-31 23:59:59.
    // Components are finite decimals; underflow reads as zero, overflow is refused. 4294967297 is
    // 2^32+1 and 18446744073709551617 is 2^64+1; both would wrap to 1 and are refused.
    const LineCase cases[] = {
        {"plain", "2005 1 1 0 0 0" + Tail, true, 2005, 1, 1, 0, 0, 0, {12.5, -3.25, 45000}},
        {"leading zeros", "2005 01 02 03 04 05 1 2 3", true, 2005, 1, 2, 3, 4, 5, {1, 2, 3}},
        {"several spaces", "2005  1   1 0 0 0   1    2 3", true, 2005, 1, 1, 0, 0, 0, {1, 2, 3}},
        {"trailing spaces", "2005 1 1 0 0 0 1 2 3   ", true, 2005, 1, 1, 0, 0, 0, {1, 2, 3}},
        {"trailing fields ignored", "2005 1 1 0 0 0 1 2 3 junk 7,5 \t", true, 2005, 1, 1, 0, 0, 0, {1, 2, 3}},
        {"tenth field glued by tab is the ninth", "2005 1 1 0 0 0 1 2 3\tx", false},
        {"exponents and point forms", "2005 1 1 0 0 0 1e3 .5 -5.", true, 2005, 1, 1, 0, 0, 0, {1000, 0.5, -5}},
        {"signed components", "2005 1 1 0 0 0 +1.5E-1 -0 +2", true, 2005, 1, 1, 0, 0, 0, {0.15, -0.0, 2}},
        {"below the smallest subnormal reads as zero", "2005 1 1 0 0 0 1e-400 -1e-400 1e-310", true, 2005, 1, 1,
         0, 0, 0, {0.0, -0.0, 1e-310}},
        {"beyond the largest double", "2005 1 1 0 0 0 1e400 2 3", false},
        {"signed integers", "+2005 +1 +1 -0 +0 -0 1 2 3", true, 2005, 1, 1, 0, 0, 0, {1, 2, 3}},
        {"last second of a day", "2005 12 31 23 59 59 1 2 3", true, 2005, 12, 31, 23, 59, 59, {1, 2, 3}},
        {"year 1", "1 1 1 0 0 0 1 2 3", true, 1, 1, 1, 0, 0, 0, {1, 2, 3}},
        {"year 9999", "9999 12 31 0 0 0 1 2 3", true, 9999, 12, 31, 0, 0, 0, {1, 2, 3}},
        {"hex after $", "$7D5 $C $1F $17 $3B $3B 1 2 3", true, 2005, 12, 31, 23, 59, 59, {1, 2, 3}},
        {"hex after x and X", "x7d5 X1 x1 x0 X0 x0 1 2 3", true, 2005, 1, 1, 0, 0, 0, {1, 2, 3}},
        {"hex after 0x and 0X", "0x7D5 0X2 0x1c 0x0 0X0 0x0 1 2 3", true, 2005, 2, 28, 0, 0, 0, {1, 2, 3}},
        {"hex with long leading zeros", "$00000000000007D5 1 1 0 0 0 1 2 3", true, 2005, 1, 1, 0, 0, 0, {1, 2, 3}},
        {"29 February of a leap year", "2004 2 29 12 0 0 1 2 3", true, 2004, 2, 29, 12, 0, 0, {1, 2, 3}},
        {"29 February of 2000", "2000 2 29 0 0 0 1 2 3", true, 2000, 2, 29, 0, 0, 0, {1, 2, 3}},

        {"empty line", "", false},
        {"only spaces", "    ", false},
        {"leading space", " 2005 1 1 0 0 0 1 2 3", false},
        {"tabs between fields", "2005\t1\t1\t0\t0\t0\t1\t2\t3", false},
        {"tab inside a line", "2005 1 1 0 0 0 1\t2 3 4", false},
        {"decimal comma", "2005 1 1 0 0 0 12,5 2 3", false},
        {"eight fields", "2005 1 1 0 0 0 1 2", false},
        {"eight fields and a space", "2005 1 1 0 0 0 1 2 ", false},
        {"six fields", "2005 1 1 0 0 0", false},
        {"heading line", "Year Month Day Hour Minute Second X Y Z", false},
        {"year 0", "0 1 1 0 0 0 1 2 3", false},
        {"year 10000", "10000 1 1 0 0 0 1 2 3", false},
        {"month 0", "2005 0 1 0 0 0 1 2 3", false},
        {"month 13", "2005 13 1 0 0 0 1 2 3", false},
        {"day 0", "2005 1 0 0 0 0 1 2 3", false},
        {"31 April", "2005 4 31 0 0 0 1 2 3", false},
        {"29 February of a common year", "2005 2 29 0 0 0 1 2 3", false},
        {"29 February of 1900", "1900 2 29 0 0 0 1 2 3", false},
        {"hour 24", "2005 1 1 24 0 0 1 2 3", false},
        {"minute 60", "2005 1 1 0 60 0 1 2 3", false},
        {"second 60", "2005 1 1 0 0 60 1 2 3", false},
        {"negative hour", "2005 1 1 -1 0 0 1 2 3", false},
        {"decimal point in an integer", "2005 1 1.0 0 0 0 1 2 3", false},
        {"exponent in an integer", "2005 1 1e0 0 0 0 1 2 3", false},
        {"$ alone", "$ 1 1 0 0 0 1 2 3", false},
        {"0x alone", "0x 1 1 0 0 0 1 2 3", false},
        {"x alone", "2005 x 1 0 0 0 1 2 3", false},
        {"sign before hex", "-$10 1 1 0 0 0 1 2 3", false},
        {"plus before hex", "2005 +$1 1 0 0 0 1 2 3", false},
        {"sign after 0x", "2005 0x-1 1 0 0 0 1 2 3", false},
        {"bad hex digit", "2005 $G 1 0 0 0 1 2 3", false},
        {"sign alone", "2005 + 1 0 0 0 1 2 3", false},
        {"double sign", "2005 --1 1 0 0 0 1 2 3", false},
        {"int32 overflow decimal", "2005 1 4294967297 0 0 0 1 2 3", false},
        {"int32 overflow wrapping to 1", "2005 18446744073709551617 1 0 0 0 1 2 3", false},
        {"int32 overflow hex", "2005 $100000001 1 0 0 0 1 2 3", false},
        {"hex above int32 max", "2005 $FFFFFFFF 1 0 0 0 1 2 3", false},
        {"int32 minimum is an integer but no hour", "2005 1 1 -2147483648 0 0 1 2 3", false},
        {"below int32 minimum", "2005 1 1 -2147483649 0 0 1 2 3", false},
        {"component inf", "2005 1 1 0 0 0 inf 2 3", false},
        {"component nan", "2005 1 1 0 0 0 1 nan 3", false},
        {"component hex", "2005 1 1 0 0 0 1 2 0x3", false},
        {"component out of double range", "2005 1 1 0 0 0 1 2 1e999", false},
        {"component with a letter", "2005 1 1 0 0 0 1 2 3x", false},
        {"thousands separator", "2005 1 1 0 0 0 1,000.5 2 3", false},
        {"CR left at the end", "2005 1 1 0 0 0 1 2 3\r", false},
    };
    for (const LineCase& c : cases) {
        // The sentinels -1 and -7 show that a refused line writes nothing. ParseLine and
        // ParseLineSeconds get the same line and must agree on it.
        TDateTime time = -1;
        std::array<double, 3> values{-7, -7, -7};
        EXPECT_EQ(ParseLine(c.line, time, values), c.decodes) << c.name << ": \"" << c.line << '"';
        std::int64_t seconds = -1;
        std::array<double, 3> secondsValues{-7, -7, -7};
        EXPECT_EQ(ParseLineSeconds(c.line, seconds, secondsValues), c.decodes) << c.name;
        if (c.decodes) {
            EXPECT_EQ(time, EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.name;
            EXPECT_EQ(values, c.values) << c.name;
            EXPECT_EQ(seconds, EncodeSeconds(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.name;
            EXPECT_EQ(secondsValues, c.values) << c.name;
        } else {
            EXPECT_EQ(time, -1) << c.name << ": nothing of the line is used";
            EXPECT_EQ(values, (std::array<double, 3>{-7, -7, -7})) << c.name;
        }
    }
    // Restores the C locale, so later tests do not run under the comma locale.
    std::setlocale(LC_ALL, "C");
}

TEST(ParseLine, IntegerFieldLimits)
{
    struct Case {
        const char* field;
        bool integer;
        int value;
    };
    // TryFieldToInt takes the whole field as a 32-bit int, so 2147483647 is the largest and one
    // more is refused. $80000000 is refused rather than wrapped to a negative value. -2147483647 -
    // 1 is written that way because the literal 2147483648 does not fit in an int. A prefix
    // without digits, a doubled prefix, a trailing space, a leading tab and a sign before $ all
    // fail.
    const Case cases[] = {
        {"2147483647", true, 2147483647},     {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},             {"+2147483647", true, 2147483647},
        {"$7FFFFFFF", true, 2147483647},      {"$80000000", false, 0},
        {"0x7fffffff", true, 2147483647},     {"x0", true, 0},
        {"0", true, 0},                       {"-0", true, 0},
        {"0x", false, 0},                     {"0X", false, 0},
        {"$", false, 0},                      {"", false, 0},
        {"00x1", false, 0},                   {"0xx1", false, 0},
        {"1 ", false, 0},                     {"\t1", false, 0},
        {"99999999999999999999999", false, 0}, {"-$1", false, 0},
    };
    for (const Case& c : cases) {
        int value = -99;
        EXPECT_EQ(TryFieldToInt(c.field, value), c.integer) << '"' << c.field << '"';
        if (c.integer) {
            EXPECT_EQ(value, c.value) << c.field;
        }
    }
}

TEST(ParseLine, PopFieldTakesTextBeforeTheFirstSpaceAndSkipsSpaces)
{
    // Only spaces separate fields; a tab stays inside one. Popping "ab" also drops the two spaces
    // after it, so rest starts at "c\td".
    std::string_view rest = "ab  c\td   e ";
    EXPECT_EQ(PopField(rest), "ab");
    EXPECT_EQ(rest, "c\td   e ");
    EXPECT_EQ(PopField(rest), "c\td");
    EXPECT_EQ(PopField(rest), "e");
    EXPECT_EQ(rest, "");
    // An empty rest gives an empty field. A leading space gives an empty field too, and the space
    // is consumed.
    EXPECT_EQ(PopField(rest), "");
    std::string_view leading = " x";
    EXPECT_EQ(PopField(leading), "");
    EXPECT_EQ(leading, "x");
}

TEST(ParseLine, SampleTimeIsTheDayNumberPlusTheFractionOfTheDay)
{
    // TDateTime counts days from 1899-12-30, which is 0, with the time of day as a fraction. So
    // 1899-12-31 12:00 is one day plus half a day, 1.5.
    TDateTime time = 0;
    std::array<double, 3> values{};
    ASSERT_TRUE(ParseLine("1899 12 30 0 0 0 0 0 0", time, values));
    EXPECT_EQ(time, 0.0);
    ASSERT_TRUE(ParseLine("1899 12 31 12 0 0 0 0 0", time, values));
    EXPECT_EQ(time, 1.5);
    ASSERT_TRUE(ParseLine("2005 2 3 14 0 1 0 0 0", time, values));
    EXPECT_EQ(DayOf(time), EncodeDate(2005, 2, 3));
    EXPECT_EQ(SecondOfDay(time), 14 * 3600 + 1);
}

// TryTextToNumber is the reference rule. The field reader must accept the same texts and give the
// same bits. 9007199254740993 is 2^53+1, which a double cannot hold exactly, so it tests the
// rounding. The fixed seed gives the same texts on every run.
TEST(ParseLine, DecimalFieldsReadBitForBitAsTheNumberRule)
{
    // Hand-picked texts around the quick path's limits, then random ones.
    std::vector<std::string> texts = {"0", "-0", "+0", ".5", "5.", "-.5", "12.35", "0.1", "0.3", "-5.50",
                                      "40000.25", "123456789012345", "1234567890123456", "0.000000000000001",
                                      "9007199254740993", "999999999999999.9", "17310.17", "1e3", "1E-2",
                                      "1.5e+2", ".", "", "-", "+", "1.2.3", "1,5", "1e", "0x1", "inf", "nan",
                                      "12a", "--1", "4.", "00000000000000000001.5", "1.000000000000000000001",
                                      "1e-400", "-1e-400", "1e400", "1e-310", "0.00000000000000000001e-310"};
    std::mt19937_64 random(20240315);
    const std::string alphabet = "0123456789";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() % 4 == 0)
            text += random() % 2 ? "-" : "+";
        const int length = static_cast<int>(random() % 20) + 1;
        // j runs from 0 to length-1, so point == length also means no point. With length 3, the
        // points drawn are -1 to 3, and two of those five give none. Point 0 gives a leading ".".
        const int point = static_cast<int>(random() % (length + 2)) - 1; // -1: no point
        for (int j = 0; j < length; ++j) {
            if (j == point)
                text += '.';
            text += alphabet[random() % 10];
        }
        if (random() % 10 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = -99, actual = -99;
        const bool number = TryTextToNumber(text, expected);
        // ASSERT stops at the first text where acceptance differs and shows it.
        ASSERT_EQ(TryFieldToNumber(text, actual), number) << '"' << text << '"';
        if (number) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
                << '"' << text << '"';
        }
    }
}

namespace {

// A line read field by field with the public field readers, as the format says.
bool FieldByField(std::string_view line, int (&date)[6], std::array<double, 3>& values)
{
    // Reads six integers and then three numbers, ignoring any later field. The calendar check
    // comes last, after the fields are read, so the date array may be partly filled on a refusal.
    std::string_view rest = line;
    for (int& field : date)
        if (!TryFieldToInt(PopField(rest), field))
            return false;
    for (double& value : values)
        if (!TryFieldToNumber(PopField(rest), value))
            return false;
    return InRange(date);
}

} // namespace

TEST(ParseLine, TheOnePassReadingAgreesWithFieldByField)
{
    // Random lines of plain and unusual fields: the quick one-pass reading must
    // give what splitting and reading each field gives, bit for bit.
    std::mt19937_64 random(20261214);
    const std::vector<std::string> odd = {"",  "+", "-", "$1F", "0x1", "x2", "1e3", ".5", "5.", "1.2.3",
                                          "\t", "1,5", "9999999999", "0000000001", "-0", "+7", "12a", "1\r"};
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        // Days are kept to 28 or less, so every month is valid and refusals come mainly from the
        // odd fields.
        const int plain[6] = {static_cast<int>(random() % 9999) + 1, static_cast<int>(random() % 12) + 1,
                              static_cast<int>(random() % 28) + 1, static_cast<int>(random() % 24),
                              static_cast<int>(random() % 60), static_cast<int>(random() % 60)};
        std::string line;
        for (int f = 0; f < 9; ++f) {
            if (f > 0)
                line += std::string(random() % 8 == 0 ? 2 : 1, ' ');
            // About one field in 25 is replaced by an odd text. Some of these still decode, such
            // as "+7", "-0", or "$1F" in a date field.
            if (random() % 25 == 0) {
                line += odd[random() % odd.size()];
            } else if (f < 6) {
                // One date field in 30 gets a leading zero, which must read the same: "05" as 5.
                line += (random() % 30 == 0 ? "0" : "") + std::to_string(plain[f]);
            } else {
                // A component is an optional minus and one to eight digits, and two thirds of them
                // get a point with zero to eight digits, so "12." can occur.
                line += (random() % 4 == 0 ? "-" : "") + digits(static_cast<int>(random() % 8) + 1);
                if (random() % 3 != 0)
                    line += "." + digits(static_cast<int>(random() % 9));
            }
        }
        // A trailing " tail" or a lone space still decodes, since the ninth field ends at the
        // space.
        if (random() % 10 == 0)
            line += random() % 2 ? " tail" : " ";
        int date[6];
        std::array<double, 3> expected{};
        const bool decodes = FieldByField(line, date, expected);
        std::int64_t seconds = 0;
        std::array<double, 3> values{};
        ASSERT_EQ(ParseLineSeconds(line, seconds, values), decodes) << '"' << line << '"';
        if (!decodes)
            continue;
        ++decoded;
        ASSERT_EQ(seconds, EncodeSeconds(date[0], date[1], date[2], date[3], date[4], date[5])) << line;
        for (std::size_t j = 0; j < 3; ++j)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(values[j]), std::bit_cast<std::uint64_t>(expected[j])) << line;
    }
    // With no odd field in (24/25)^9, about 69 % of lines, roughly 13,800 lines should decode. The
    // floor of 5000 makes sure the bit comparison ran on many lines and not only on refusals.
    EXPECT_GT(decoded, 5000);
}
