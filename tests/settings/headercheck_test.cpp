// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "settings/headercheck.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace {

using TTexts = std::array<std::string, 6>; // IDC, COMP, GIN, COLA, LONG, DECBAS

// A complete set of header texts, each exactly as wide as its field (IDC 3, COMP 4, GIN 3, COLA 4,
// LONG 4, DECBAS 6); each case changes one entry of a copy.
const TTexts Full = {"ESK", "XYZF", "EDI", "0339", "3567", "000000"};

// Passes the six entries in array order to the six-argument CheckHeaderTexts, so a case's index
// names the field it changes.
void Check(const TTexts& t)
{
    CheckHeaderTexts(t[0], t[1], t[2], t[3], t[4], t[5]);
}

} // namespace

TEST(HeaderCheck, TextsThatFillTheirFieldsPass)
{
    EXPECT_NO_THROW(Check(Full));
    // A blank fills a field like any other printable character: three blanks reach the GIN width
    // of 3, and "-1 2" fills the four-character longitude.
    EXPECT_NO_THROW(Check({"ABC", "HDZF", "   ", "45  ", "-1 2", "12345 "})); // blanks count
    // Each text here is one character longer than its field and still passes, e.g. "ABCD" for the
    // three-character IDC.
    EXPECT_NO_THROW(Check({"ABCD", "XYZFG", "EDIN", "03390", "35670", "0000000"})); // longer ones are cut
    // The cut comes before the letter rule: "ZZZa" is cut to "ZZZ", so the lower-case a never
    // reaches the observatory-code check.
    EXPECT_NO_THROW(Check({"ZZZa", "XYZF", "EDI", "0339", "3567", "000000"}));      // and checked as cut
    // The argumentless CheckHeaderTexts reads the globals that SetHeaderTexts fills; ResetSettings
    // afterwards keeps these values out of later tests.
    SetHeaderTexts("ESK", "XYZF", "EDI", "0339", "3567", "000000");
    EXPECT_NO_THROW(CheckHeaderTexts());
    ResetSettings();
}

TEST(HeaderCheck, AShortTextNamesItsFieldKeyAndWidth)
{
    struct Case {
        std::size_t index;
        std::string text;
        std::string message;
        std::string key;
        std::size_t width;
    };
    // Each case shortens one field of Full; the empty IDC shows that a zero-length text is
    // reported as too short, with the same message form.
    const Case cases[] = {
        {0, "ES", "Observatory code \"ES\" is shorter than its field of 3 characters", "IDC", 3},
        {0, "", "Observatory code \"\" is shorter than its field of 3 characters", "IDC", 3},
        {1, "XYZ", "Component order \"XYZ\" is shorter than its field of 4 characters", "COMP", 4},
        {2, "E", "GIN code \"E\" is shorter than its field of 3 characters", "GIN", 3},
        {3, "45", "Colatitude \"45\" is shorter than its field of 4 characters", "COLA", 4},
        {4, "356", "Longitude \"356\" is shorter than its field of 4 characters", "LONG", 4},
        {5, "00000", "Baseline declination \"00000\" is shorter than its field of 6 characters", "DECBAS", 6},
    };
    for (const Case& c : cases) {
        TTexts texts = Full;
        texts[c.index] = c.text;
        // The block runs on the caught exception e, so message, key and width are all checked on
        // the same throw.
        EXPECT_THROW_CHECKED(Check(texts), EHeaderTextError, {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.Key, c.key);
            EXPECT_EQ(e.Width, c.width);
        });
    }
    // The globals are checked as they stand; the first short text counts.
    SetHeaderTexts("ESK", "XY", "E", "0339", "3567", "000000");
    // COMP and GIN are both short here; the message names COMP, which comes before GIN in the
    // field order.
    EXPECT_THROW_MESSAGE(CheckHeaderTexts(), EHeaderTextError,
                         "Component order \"XY\" is shorter than its field of 4 characters");
    ResetSettings();
}

TEST(HeaderCheck, TheObservatoryCodeIsThreeCapitalLettersAToZ)
{
    // Codes that cannot be a file extension, and codes that imfcheck (and a reader
    // that tells a header from a data line by its first character) would refuse.
    const std::string refused[] = {"a/b", "a\\b", "A.B", "A\tB", "AB\x7f", "1AB", "-AB", "abc", "Abc", "A C",
                                   "AB1", "\xc4" "BC", "ab"};
    // Codes of three or more characters fail the letter rule, while shorter ones fail the width
    // rule first, so the expected message depends on the code's size.
    for (const std::string& idc : refused) {
        EXPECT_FALSE(IsObservatoryCode(idc)) << idc;
        TTexts texts = Full;
        texts[0] = idc;
        // "ab" (size 2) expects the shorter-than-field message; "abc" (size 3) expects the
        // not-capital-letters one.
        const std::string message = idc.size() < 3
                                        ? "Observatory code \"" + idc + "\" is shorter than its field of 3 characters"
                                        : "Observatory code \"" + idc + "\" is not three capital letters A to Z";
        EXPECT_THROW_CHECKED(Check(texts), EHeaderTextError, {
            EXPECT_EQ(std::string(e.what()), message);
            EXPECT_EQ(e.Key, "IDC");
            EXPECT_EQ(e.Width, 3u);
        });
    }
    // Both ends of A to Z pass, and "IDC" itself is a valid code.
    for (const std::string idc : {"ESK", "IDC", "AAA", "ZZZ"})
        EXPECT_TRUE(IsObservatoryCode(idc)) << idc;
    // IsObservatoryCode does not cut: "ESKX" has four characters and is refused, although the
    // header check cuts a long IDC to three.
    for (const std::string idc : {"", "ES", "ESKX"})
        EXPECT_FALSE(IsObservatoryCode(idc)) << idc;
    SetHeaderTexts("1AB", "XYZF", "EDI", "0339", "3567", "000000");
    EXPECT_THROW_MESSAGE(CheckHeaderTexts(), EHeaderTextError,
                         "Observatory code \"1AB\" is not three capital letters A to Z");
    ResetSettings();
}

TEST(HeaderCheck, EveryTextIsPrintableAsciiAndTheComponentsFourElementLetters)
{
    // One rule for the run, the window and imfcheck: what the checker refuses is never written.
    struct Case {
        std::size_t index;
        std::string text;
        std::string message;
        std::string key;
    };
    // The shared tail of every component-order message, listing the letters it offers.
    const std::string letters = " is not four element letters (H, D, Z, F, X, Y, E, I, V, G)";
    // The printable-ASCII cases report the offending byte's code in decimal, taken as an unsigned
    // byte, e.g. 13 for "\r" and 233 for "\xe9"; four blanks pass the ASCII rule but fail the
    // element-letter rule.
    const Case cases[] = {
        {1, "xyzf", "Component order \"xyzf\"" + letters, "COMP"},
        {1, "AB-1", "Component order \"AB-1\"" + letters, "COMP"},
        {1, "COMP", "Component order \"COMP\"" + letters, "COMP"},
        {1, "    ", "Component order \"    \"" + letters, "COMP"},
        {2, "E\rD", "GIN code \"E\rD\" holds a character that is not printable ASCII (code 13)", "GIN"},
        {2, "\x01" "AB", "GIN code \"\x01" "AB\" holds a character that is not printable ASCII (code 1)", "GIN"},
        {3, "03\x7f" "9", "Colatitude \"03\x7f" "9\" holds a character that is not printable ASCII (code 127)", "COLA"},
        {4, "35\xe9" "7", "Longitude \"35\xe9" "7\" holds a character that is not printable ASCII (code 233)", "LONG"},
        {5, "000\t00", "Baseline declination \"000\t00\" holds a character that is not printable ASCII (code 9)",
         "DECBAS"},
    };
    for (const Case& c : cases) {
        TTexts texts = Full;
        texts[c.index] = c.text;
        EXPECT_THROW_CHECKED(Check(texts), EHeaderTextError, {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.Key, c.key);
        });
    }
    // A letter may repeat, as in "DIFF", and the orders need not start with X or H.
    for (const char* comp : {"XYZF", "HDZF", "HEZF", "DIFF", "XYZG", "HDZV"})
        EXPECT_TRUE(IsComponentOrder(comp)) << comp;
    // Wrong case, three or five letters and a letter outside the set (A in "XYZA") are all
    // refused; unlike the header check, a five-letter order is not cut.
    for (const char* comp : {"xyzf", "XYZ", "XYZFF", "AB-1", "XYZA"})
        EXPECT_FALSE(IsComponentOrder(comp)) << comp;
}
