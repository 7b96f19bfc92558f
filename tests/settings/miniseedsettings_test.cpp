// SPDX-License-Identifier: BSD-3-Clause
// Section [MiniSEED]: its five keys restored and saved as written, and the
// mapping a miniSEED input reads by, with one refusal a fault naming the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/miniseedsettings.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace {

// Globals are reset around each test, and each test has one settings file in a fresh temporary
// folder.
class MiniSeedSettings_ : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }

    std::string Write(const std::string& bytes) const
    {
        WriteFileBytes(FPath, bytes);
        return FPath.string();
    }

    TempDir FDir;
    std::filesystem::path FPath = FDir.Path() / "imfencoder.ini";
};

} // namespace

TEST_F(MiniSeedSettings_, TheKeysAreRestoredInAnyCaseAndSavedBackWithEmptyOnesDeleted)
{
    // Key names in any case (network, STATION) are read, an empty Location is kept as empty text,
    // and the values are stored as written, before any parsing.
    const std::string file = Write("[MiniSEED]\r\nnetwork=IU\r\nSTATION=BOU\r\nLocation=\r\n"
                                   "Channels=LFH,LFE,LFZ,LFF\r\nScales=0.01,0.01,0.01,0.01\r\n");
    RestoreSettingsFromFile(file);
    EXPECT_EQ(MiniSeedSettings, (TMiniSeedSettings{"IU", "BOU", "", "LFH,LFE,LFZ,LFF", "0.01,0.01,0.01,0.01"}));

    // Empty Network and Scales are deleted from the file on save rather than written as
    // "Network=".
    SetMiniSeedSettings({"", "BOU", "00", "LFX,LFY,LFZ", ""});
    SaveSettingsToFile(file);
    const TProfileFile saved(file);
    EXPECT_FALSE(saved.ValueExists(MiniSeedSection, "Network"));
    EXPECT_EQ(saved.ReadValue(MiniSeedSection, "Station"), "BOU");
    EXPECT_EQ(saved.ReadValue(MiniSeedSection, "Location"), "00");
    EXPECT_EQ(saved.ReadValue(MiniSeedSection, "Channels"), "LFX,LFY,LFZ");
    EXPECT_FALSE(saved.ValueExists(MiniSeedSection, "Scales"));
}

TEST_F(MiniSeedSettings_, NothingIsWrittenBeforeARestoreOrAChange)
{
    const std::string file = Write("[MiniSEED]\r\nChannels=LFH,LFE,LFZ\r\n");
    // Neither a restore nor a change came before this save, so the file's Channels key stays as it
    // was.
    SaveSettingsToFile(file);
    EXPECT_EQ(TProfileFile(file).ReadValue(MiniSeedSection, "Channels"), "LFH,LFE,LFZ");
}

TEST(MiniSeedMapping, TheSettingsMapTheChannelsAndScales)
{
    // Network, station and channels are trimmed and upper-cased, and channels are split at commas.
    const TMiniSeedMapping mapping = MiniSeedMappingOf({" iu ", "bou", "--", "lfh, LFE ,LFZ,LFF", "0.01,2.5e-3,1,+100"});
    EXPECT_EQ(mapping.Network, "IU");
    EXPECT_EQ(mapping.Station, "BOU");
    EXPECT_EQ(mapping.Location, "") << "-- is the blank location";
    EXPECT_EQ(mapping.Channels, (std::vector<std::string>{"LFH", "LFE", "LFZ", "LFF"}));
    // A fourth channel means the fourth component is a measured F.
    EXPECT_TRUE(mapping.MeasuredF());
    // Each scale becomes a pair whose value is the first times ten to the second, trailing zeros
    // moved into the second: 2.5e-3 is {25, -4} and +100 is {1, 2}.
    EXPECT_EQ(mapping.Scales, (std::vector<TMiniSeedScale>{{1, -2}, {25, -4}, {1, 0}, {1, 2}}));
    // With Scales empty, each channel gets a default-constructed scale, one per channel.
    EXPECT_EQ(MiniSeedMappingOf({"", "", "", "X,Y,Z", ""}).Scales, std::vector<TMiniSeedScale>(3))
        << "no scales: 1 nT a count";
}

TEST(MiniSeedMapping, EachUnusableKeyIsRefusedNamingIt)
{
    const struct {
        TMiniSeedSettings Settings;
        const char* Message;
    } cases[] = {
        {{"", "", "", "", ""}, "[MiniSEED] Channels is not set: it names the channel of each component in the order "
                               "of COMP, and a fourth for a measured F, e.g. Channels=LFH,LFE,LFZ,LFF"},
        {{"", "", "", "LFH,LFE,LFZ,LFF,LFG", ""},
         "[MiniSEED] Channels \"LFH,LFE,LFZ,LFF,LFG\" names 5 channels; it must name three (one per component in the "
         "order of COMP) or four (the fourth a measured F)"},
        {{"", "", "", "LFH,,LFZ", ""}, "[MiniSEED] Channels \"\" is no SEED code of 1 to 3 letters and digits"},
        {{"", "", "", "LFH,LFH,LFZ", ""}, "[MiniSEED] Channels \"LFH,LFH,LFZ\" names LFH twice"},
        {{"", "", "", "LF-H,LFE,LFZ", ""}, "[MiniSEED] Channels \"LF-H\" is no SEED code of 1 to 3 letters and digits"},
        {{"IUX", "", "", "A,B,C", ""}, "[MiniSEED] Network \"IUX\" is no SEED code of up to 2 letters and digits"},
        {{"", "", "R 0", "A,B,C", ""}, "[MiniSEED] Location \"R 0\" is no SEED code of up to 2 letters and digits"},
        {{"", "", "", "A,B,C", "1,2"},
         "[MiniSEED] Scales \"1,2\" gives 2 scales for 3 channels: one nT per count for each channel of Channels, or "
         "none (1 each)"},
        {{"", "", "", "A,B,C", "1,0.0,3"}, "[MiniSEED] Scales: \"0.0\" is no scale: a number of nT per count other than "
                                           "0 (decimal point, at most 18 significant digits)"},
        {{"", "", "", "A,B,C", "1,0,01,3"}, "[MiniSEED] Scales \"1,0,01,3\" gives 4 scales for 3 channels: one nT per "
                                             "count for each channel of Channels, or none (1 each)"},
    };
    // Channels must name three or four distinct codes of one to three letters and digits, network
    // and location at most two; the scale count must match, and "1,0,01,3" splits at every comma
    // into four, so a decimal comma never forms one scale.
    for (const auto& c : cases)
        EXPECT_THROW_MESSAGE(MiniSeedMappingOf(c.Settings), EMiniSeedSettingsError, c.Message);
}

TEST(MiniSeedMapping, AScaleIsTheDecimalItIsWrittenAs)
{
    const struct {
        const char* Text;
        bool Scale;
        TMiniSeedScale Expected;
    } cases[] = {
        {"0.01", true, {1, -2}},           {"1e-3", true, {1, -3}},        {"-0.0025", true, {-25, -4}},
        {"100", true, {1, 2}},             {".5", true, {5, -1}},          {"5.", true, {5, 0}},
        {"2.50E+1", true, {25, 0}},        {" 0.1 ", true, {1, -1}},       {"123456789012345678", true, {123456789012345678, 0}},
        {"1234567890123456789", false, {}}, {"0", false, {}},              {"1,5", false, {}},
        {"abc", false, {}},                {"", false, {}},                {"1e400", false, {}},
    };
    // Blanks around the text are allowed; a mantissa of 18 digits is accepted but 19 are refused,
    // as are zero, a comma, empty text and an exponent beyond the double range.
    for (const auto& c : cases) {
        TMiniSeedScale scale;
        EXPECT_EQ(ReadMiniSeedScale(c.Text, scale), c.Scale) << c.Text;
        if (c.Scale) {
            EXPECT_EQ(scale, c.Expected) << c.Text;
        }
    }
}
