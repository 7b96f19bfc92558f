#include <gtest/gtest.h>

#include <clocale>

#include "settings/numbertext.h"

TEST(NumberText, ReadsOnlyThePointForm)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a comma locale must change nothing
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5},   {".5", true, 0.5},       {"5.", true, 5.0},      {"+5.0e-1", true, 0.5},
        {"-3", true, -3.0},     {"  7.25  ", true, 7.25}, {"1E3", true, 1000.0}, {"2e+2", true, 200.0},
        {"1,5", false, 0},      {"0.5x", false, 0},      {"", false, 0},         {"   ", false, 0},
        {"inf", false, 0},      {"nan", false, 0},       {".", false, 0},        {"1.2.3", false, 0},
        {"1e", false, 0},       {"e5", false, 0},        {"+-1", false, 0},      {"1 000", false, 0},
        {"0x10", false, 0},     {"\t1", false, 0},       {"1e999", false, 0},    {"- 1", false, 0},
    };
    for (const Case& c : cases) {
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
