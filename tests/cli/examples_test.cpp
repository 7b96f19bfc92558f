// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/imfconvert_app.h"
#include "datafiles/filter.h"
#include "settings/filterfile.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace {

// Every path below is joined onto this, so it keeps its trailing slash.
const std::string Examples = IMF_SOURCE_DIR "/examples/";

// exp(-k^2 / (2 sigma^2)) for k = -half ... half, normalised by their sum taken in order.
std::vector<double> Gaussian(int half, double period)
{
    const double pi = std::acos(-1.0);
    // For a 60 s period this gives 60 × 0.832555 / 3.141593 ≈ 15.90062, the value checked at the
    // end of the first test.
    const double sigma = period * std::sqrt(std::log(2.0)) / pi;
    std::vector<double> weights;
    double total = 0.0;
    // The total is summed from k = -half upwards and each weight is divided by it. The example
    // files must match these doubles to the last bit, and summing in another order could change
    // that bit.
    for (int k = -half; k <= half; ++k) {
        weights.push_back(std::exp(-(k * k) / (2.0 * sigma * sigma)));
        total = total + weights.back();
    }
    for (double& w : weights)
        w = w / total;
    return weights;
}

// Seventeen significant digits are enough for any double to read back as exactly the same value,
// and the first test checks that it does.
std::vector<std::string> Texts17(const std::vector<double>& numbers)
{
    std::vector<std::string> texts;
    for (const double x : numbers) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", x);
        texts.push_back(text);
    }
    return texts;
}

} // namespace

TEST(Examples, GaussianFiltersAreTheRecommendedOnes)
{
    struct Case {
        const char* file;
        int half;
        double period;
    };
    // A half width of 45 gives 91 weights and a half width of 5 gives 11, the counts in the two
    // file names.
    for (const Case& c : {Case{"filters/intermagnet-gaussian-1min-91.filter", 45, 60.0},
                          Case{"filters/intermagnet-gaussian-5s-11.filter", 5, 5.0}}) {
        const std::vector<double> expected = Gaussian(c.half, c.period);
        const std::vector<std::string> texts = LoadFilterTexts(Examples + c.file);
        EXPECT_EQ(texts, Texts17(expected)) << c.file;
        double sum = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(std::stod(texts[i]), expected[i]) << c.file << " C" << i << ": 17 digits read back exactly";
            // Weight i and weight n-1-i must be the same text, since k and -k give the same
            // exponent.
            EXPECT_EQ(texts[i], texts[texts.size() - 1 - i]) << "symmetric";
            sum += expected[i];
        }
        // Rounding in each of the divisions can move the sum slightly off 1, so it is checked only
        // to 1e-15.
        EXPECT_NEAR(sum, 1.0, 1e-15) << c.file;
    }
    EXPECT_NEAR(60.0 * std::sqrt(std::log(2.0)) / std::acos(-1.0), 15.90062, 5e-6);
}

TEST(Examples, SettingsFileHoldsTheStationAndThe91TapFilter)
{
    // The settings are globals, so they are reset first; otherwise values left by an earlier test
    // could pass for values read from the file.
    ResetSettings();
    RestoreSettingsFromFile(Examples + "imfencoder.ini");
    EXPECT_EQ(SamplingMode, 0);
    EXPECT_EQ(HeaderIDC, "TST");
    EXPECT_EQ(HeaderCOMP, "XYZF");
    EXPECT_EQ(HeaderGIN, "EDI");
    EXPECT_EQ(HeaderCOLA, "0339");
    EXPECT_EQ(HeaderLONG, "3567");
    EXPECT_EQ(HeaderDECBAS, "000000");
    EXPECT_EQ(FilterCoefTexts, LoadFilterTexts(Examples + "filters/intermagnet-gaussian-1min-91.filter"));
    // Exact equality: the filter loaded through the settings file must hold the same doubles as
    // the Gaussian built here.
    EXPECT_EQ(FilterCoefs, Gaussian(45, 60.0));
    ResetSettingsAndFilter();
}

TEST(Examples, TheExampleDayConvertsIntoOneDayFileOfMinuteValues)
{
    TempDir dir;
    std::istringstream in;
    std::ostringstream out, err;
    const TConsoleStreams streams{in, out, err, false, false, false};
    const int status = RunImfConvert({"--ini", Examples + "imfencoder.ini", "--out", dir.Dir(), "--on-error", "skip",
                                      Examples + "example-day.txt"},
                                     dir.Path().string(), streams);
    // Reset before the ASSERT, because a failing ASSERT returns at once and would leave this run's
    // settings and filter to later tests.
    ResetSettingsAndFilter();
    ASSERT_EQ(status, ExitDone) << err.str();
    // The gap (03:17), the garbled line (09:41:07) and the line after it.
    EXPECT_EQ(err.str(),
              "Time error in string:\n<2024 03 15 03 18 00 17310.17 -415.45 46478.67>\nError in line number 11820\n"
              "Press OK to continue and Cancel to abort\nOK\n"
              "Could not decode string:\n<2024 03 15 09 41 07 172O9.94 -422.63 46471.98>\nError in line number 34807\n"
              "Press OK to continue and Cancel to abort\nOK\n"
              "Time error in string:\n<2024 03 15 09 41 08 17289.95 -422.64 46472.09>\nError in line number 34808\n"
              "Press OK to continue and Cancel to abort\nOK\n"
              // 00:00 lacks the day before; the minute's gap takes 03:17 and 03:18.
              "imfconvert: files written 1, values written 1437, grid times missing 3, components written as "
              "missing 0, prompts answered 3\n");
    const std::string file = ReadFileBytes(dir.Path() / "INTERMAGNET/2024/03/Mar1524.TST");
    // Each hour block is 31 lines of 64 bytes, a header and 30 more, so the day is 24 × 1984 =
    // 47616 bytes.
    EXPECT_EQ(file.size(), 24u * 31u * 64u) << "24 complete hour blocks of 64-byte lines";
    for (int hour = 0; hour < 24; ++hour) {
        char header[80];
        std::snprintf(header, sizeof header, "TST MAR1524  75 %02d XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR\r\n",
                      hour);
        // Hour h's block starts at byte h × 1984, and its header line ends in CR LF.
        EXPECT_EQ(file.substr(static_cast<std::size_t>(hour) * 31 * 64, 64), header);
    }
    // Standard output echoes each header without the CR.
    EXPECT_TRUE(out.str().starts_with("New file : " + dir.Dir() + "INTERMAGNET/2024/03/Mar1524.TST created\n\n"
                                      "TST MAR1524  75 00 XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR\n"));
}
