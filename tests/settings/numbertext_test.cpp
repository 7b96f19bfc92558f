// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>

#include "settings/numbertext.h"

TEST(NumberText, ReadsOnlyThePointForm)
{
    // setlocale changes the whole process, so the test sets "C" back at its end.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a comma locale must change nothing
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    // Only an optional sign, digits with at most one point and a digit on at least one side, and
    // an optional exponent with digits count as numbers; surrounding blanks are allowed but a
    // leading tab is not, and inf, nan and hex are refused.
    const Case cases[] = {
        {"12.5", true, 12.5},   {".5", true, 0.5},       {"5.", true, 5.0},      {"+5.0e-1", true, 0.5},
        {"-3", true, -3.0},     {"  7.25  ", true, 7.25}, {"1E3", true, 1000.0}, {"2e+2", true, 200.0},
        {"1,5", false, 0},      {"0.5x", false, 0},      {"", false, 0},         {"   ", false, 0},
        {"inf", false, 0},      {"nan", false, 0},       {".", false, 0},        {"1.2.3", false, 0},
        {"1e", false, 0},       {"e5", false, 0},        {"+-1", false, 0},      {"1 000", false, 0},
        {"0x10", false, 0},     {"\t1", false, 0},       {"1e999", false, 0},    {"- 1", false, 0},
    };
    for (const Case& c : cases) {
        // Starting at -99 makes a successful read that never wrote the value fail the comparison.
        double value = -99;
        EXPECT_EQ(TryTextToNumber(c.text, value), c.number) << '"' << c.text << '"';
        if (c.number) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    double value = 0;
    ASSERT_TRUE(TryTextToNumber("12.35", value));
    EXPECT_EQ(value, 12.35); // correctly rounded, as the compiler reads the literal
    std::setlocale(LC_ALL, "C");
}

TEST(NumberText, BelowTheSmallestSubnormalReadsAsZeroBeyondTheLargestDoubleIsNoNumber)
{
    struct Case {
        const char* text;
        bool number;
        double value; // compared bit for bit
    };
    // Underflow rounds to nearest: text under half the smallest subnormal reads as zero with its
    // sign, text just above reads as the smallest subnormal, and text past the largest finite
    // double is refused instead of giving infinity; 21-digit exponents work either way.
    const Case cases[] = {
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"0.0000001e-320", true, 0.0},
        {"1e-999999999999999999999", true, 0.0},
        {"2.4703282292062327e-324", true, 0.0}, // just below half the smallest subnormal
        {"2.4703282292062328e-324", true, 4.9406564584124654e-324},
        {"1e-310", true, 1e-310},
        {"0e-400", true, 0.0},
        {"100000e-330", true, 0.0},
        {"1e400", false, 0},
        {"0.001e312", false, 0},
        {"1000e306", false, 0},
        {"1000e305", true, 1e308},
        {"1.7976931348623159e308", false, 0},
        {"1.7976931348623158e308", true, 1.7976931348623158e308},
        {"1e999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        double value = -99;
        EXPECT_EQ(TryTextToNumber(c.text, value), c.number) << c.text;
        if (c.number) {
            // bit_cast compares the bit patterns, so -0.0 is told apart from 0.0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value)) << c.text;
        }
    }
}
