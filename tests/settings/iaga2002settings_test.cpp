// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "iaga2002station.h"
#include "engine/runsettings.h"
#include "settings/iaga2002settings.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"
#include "util/basicexception.h"

namespace {

// The header a one-minute run with the 91-tap filter gets from the settings as they stand.
TIaga2002Header HeaderOfTheSettings()
{
    // Reads the current globals on each call, so a test changes Iaga2002Settings or a Header* text
    // first and then calls this; 60 is the period in seconds and 91 the tap count, which give the
    // "Filtered 1-minute (00:15-01:45)" interval.
    return Iaga2002HeaderFrom(Iaga2002Settings, HeaderIDC, HeaderCOMP, HeaderCOLA, HeaderLONG, 60, 91);
}

// Resets the global settings before and after each test, so nothing restored or set in one test
// reaches another.
class Iaga2002Settings_ : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }

    // Writes the bytes unchanged into the temporary settings file and returns its path for
    // RestoreSettingsFromFile.
    std::string Write(const std::string& bytes) const
    {
        WriteFileBytes(FPath, bytes);
        return FPath.string();
    }
    std::string Read() const { return ReadFileBytes(FPath); }

    // Every value set, from a station of colatitude 32.6 and longitude 285.0 degrees.
    static void SetStation()
    {
        // COMP is given in lower case here, and the header test expects Reported "XYZF", so the
        // header upper-cases it; COLA 0326 and LONG 2850 are tenths of a degree.
        SetHeaderTexts("TST", "xyzf", "GIN", "0326", "2850", "000000");
        // Only the values changed below differ from the test station, which supplies the rest,
        // including Source of Data and Elevation.
        TIaga2002Settings settings = TestIaga2002Station();
        settings.DataType = "variation";
        settings.Comments = {"first", "second"};
        SetIaga2002Settings(settings, TOutputFormat::Both);
    }

    // Each test gets a fresh folder, so the settings file name can be fixed.
    TempDir FDir;
    std::filesystem::path FPath = FDir.Path() / "imfencoder.ini";
};

TEST_F(Iaga2002Settings_, RestoreReadsSetKeysAndLeavesAbsentOnesUnset)
{
    // "elevation" matches its key regardless of case, and Comment3 is not read because Comment2 is
    // missing: comments are taken in order up to the first gap.
    const std::string file = Write("[Intermagnet]\r\nOutputFormat=Both\r\n"
                                   "[IAGA2002]\r\nStationName=Teststation\r\nelevation=\r\n"
                                   "Comment0=one\r\nComment1=two\r\nComment3=after a gap\r\n");
    RestoreSettingsFromFile(file);
    EXPECT_EQ(OutputFormat, TOutputFormat::Both);
    EXPECT_EQ(Iaga2002Settings.StationName, "Teststation");
    // An empty value gives the empty text, while an absent key leaves its optional unset, as the
    // next two lines check.
    EXPECT_EQ(Iaga2002Settings.Elevation, "");
    EXPECT_FALSE(Iaga2002Settings.SourceOfData);
    EXPECT_FALSE(Iaga2002Settings.DataType);
    EXPECT_EQ(Iaga2002Settings.Comments, (std::vector<std::string>{"one", "two"}));
}

TEST_F(Iaga2002Settings_, OutputFormatTexts)
{
    const struct {
        const char* Text;
        TOutputFormat Format;
    } cases[] = {{"imf", TOutputFormat::Imf},
                 {"iaga2002", TOutputFormat::Iaga2002},
                 {"BOTH", TOutputFormat::Both},
                 {"other", TOutputFormat::Imf}};
    // Texts match regardless of case, and a text that names no format, such as "other", restores
    // as Imf, while OutputFormatFromText itself gives no value for such a text.
    for (const auto& c : cases) {
        RestoreSettingsFromFile(Write(std::string("[Intermagnet]\r\nOutputFormat=") + c.Text + "\r\n"));
        EXPECT_EQ(OutputFormat, c.Format) << c.Text;
    }
    EXPECT_FALSE(OutputFormatFromText("imf2"));
    // Both writes each format, and each single format writes only its own.
    EXPECT_TRUE(WritesImf(TOutputFormat::Both) && WritesIaga2002(TOutputFormat::Both));
    EXPECT_FALSE(WritesImf(TOutputFormat::Iaga2002) || WritesIaga2002(TOutputFormat::Imf));
}

TEST_F(Iaga2002Settings_, SaveWritesSetValuesAndDeletesUnsetOnes)
{
    Write("[IAGA2002]\r\nSourceOfData=Old\r\nComment0=a\r\nComment1=b\r\nComment2=c\r\n");
    RestoreSettingsFromFile(FPath.string());
    TIaga2002Settings settings = Iaga2002Settings;
    settings.SourceOfData.reset();
    settings.StationName = "Teststation";
    settings.Comments = {"only"};
    // Unsetting SourceOfData and cutting the comments to one must remove SourceOfData, Comment1
    // and Comment2 from the file on save.
    SetIaga2002Settings(settings, TOutputFormat::Iaga2002);
    SaveSettingsToFile(FPath.string());
    // The [IAGA2002] keys keep their file order, and the [Intermagnet] section, absent before, is
    // appended after a blank line holding the reset header texts, each equal to its key name; no
    // ReplaceDayFiles key is written.
    EXPECT_EQ(Read(), "[IAGA2002]\r\nComment0=only\r\nStationName=Teststation\r\n\r\n"
                      "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=IDC\r\nCOMP=COMP\r\nGIN=GIN\r\nCOLA=COLA\r\n"
                      "LONG=LONG\r\nDECBAS=DECBAS\r\nOutputFormat=iaga2002\r\n");
}

TEST_F(Iaga2002Settings_, ReplaceDayFilesIsKeptAsZeroOrOne)
{
    RestoreSettingsFromFile(Write("[Intermagnet]\r\nReplaceDayFiles=1\r\n"));
    EXPECT_TRUE(ReplaceDayFiles);
    // The restored choice reaches a run's Replace flag through RunSettingsFromGlobals.
    EXPECT_TRUE(RunSettingsFromGlobals("").Replace);
    // The third argument sets ReplaceDayFiles; saving after an explicit false writes 0 rather than
    // dropping the key.
    SetIaga2002Settings(Iaga2002Settings, OutputFormat, false);
    SaveSettingsToFile(FPath.string());
    EXPECT_NE(Read().find("ReplaceDayFiles=0\r\n"), std::string::npos);
    // Restoring a file without the key resets the choice to unset, so the following save writes no
    // key at all.
    RestoreSettingsFromFile(Write("[Intermagnet]\r\nIDC=OBS\r\n"));
    EXPECT_FALSE(ReplaceDayFiles);
    SaveSettingsToFile(FPath.string());
    EXPECT_EQ(Read().find("ReplaceDayFiles"), std::string::npos); // a file that never chose keeps no key
}

TEST_F(Iaga2002Settings_, AFileWithoutIagaValuesGetsNoIagaKeys)
{
    const std::string bytes = "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=OBS\r\nCOMP=XYZF\r\nGIN=GIN\r\n"
                              "COLA=COLA\r\nLONG=LONG\r\nDECBAS=DECBAS\r\n";
    RestoreSettingsFromFile(Write(bytes));
    SaveSettingsToFile(FPath.string());
    // Restore followed by save reproduces the file byte for byte: no [IAGA2002] section and no
    // OutputFormat or ReplaceDayFiles key is added when none was read.
    EXPECT_EQ(Read(), bytes);
}

TEST_F(Iaga2002Settings_, NothingIsSavedBeforeARestore)
{
    const std::string bytes = "[IAGA2002]\r\nStationName=Kept\r\n";
    Write(bytes);
    TProfileFile ini(FPath.string());
    // Without a prior RestoreSettingsFromFile the save changes nothing, so the file's
    // StationName=Kept is not replaced by reset values.
    SaveIaga2002Settings(ini);
    EXPECT_FALSE(ini.Modified());
}

TEST_F(Iaga2002Settings_, HeaderFromTheSettings)
{
    SetStation();
    const TIaga2002Header header = HeaderOfTheSettings();
    EXPECT_EQ(header.SourceOfData, "Test Institute");
    EXPECT_EQ(header.StationName, "Teststation");
    EXPECT_EQ(header.IagaCode, "TST");
    // Latitude is 90 minus the colatitude: 0326 tenths is 32.6 degrees, giving 57.400.
    EXPECT_EQ(header.Latitude, "57.400");
    EXPECT_EQ(header.Longitude, "285.000");
    EXPECT_EQ(header.Elevation, "120");
    EXPECT_EQ(header.Reported, "XYZF");
    EXPECT_EQ(header.SensorOrientation, "HDZ");
    EXPECT_EQ(header.DigitalSampling, "1 second");
    // Comes from the 60-second period and 91 taps passed by HeaderOfTheSettings.
    EXPECT_EQ(header.DataIntervalType, "Filtered 1-minute (00:15-01:45)");
    // The lower-case "variation" set by SetStation comes out capitalised.
    EXPECT_EQ(header.DataType, "Variation");
    EXPECT_EQ(header.Comments, (std::vector<std::string>{"first", "second"}));
}

TEST_F(Iaga2002Settings_, TheReadmeExampleWorksWhenCopied)
{
    // The [IAGA2002] block of the user's guide's code example, as a user copies it
    // into a settings file beside a station's [Intermagnet] keys.
    const std::string readme = ReadFileBytes(IMF_SOURCE_DIR "/doc/guide.md");
    // The block is found by its opening fence followed directly by the section header; ASSERT
    // stops the test if the guide lacks it.
    const std::size_t start = readme.find("```\n[IAGA2002]\n");
    ASSERT_NE(start, std::string::npos);
    // Searching from start + 3 skips the opening fence's own backticks.
    const std::size_t end = readme.find("```", start + 3);
    ASSERT_NE(end, std::string::npos);
    // start + 4 skips three backticks and the newline, so the block begins at "[IAGA2002]" and
    // ends just before the closing fence.
    const std::string block = readme.substr(start + 4, end - start - 4);
    // The [Intermagnet] keys supply the IAGA code, components and coordinates the header needs
    // besides the block's own values.
    RestoreSettingsFromFile(Write("[Intermagnet]\r\nIDC=TST\r\nCOMP=XYZF\r\nCOLA=0339\r\nLONG=3567\r\n" + block));
    const TIaga2002Header header = HeaderOfTheSettings();
    EXPECT_EQ(header.DataType, "Variation");
    EXPECT_EQ(header.Elevation, "120");
    EXPECT_EQ(header.StationName, "Teststation");
    EXPECT_EQ(header.Comments.size(), 1u);
}

TEST_F(Iaga2002Settings_, AValueTakesEverythingAfterItsEqualsSign)
{
    // A profile file has no comments after a value: the ";" and its text belong to it.
    RestoreSettingsFromFile(Write("[IAGA2002]\r\nDataType=Variation ; the kind\r\nElevation=\t 120 \t\r\n"));
    EXPECT_EQ(Iaga2002Settings.DataType, "Variation ; the kind");
    // Tabs and blanks on both ends of a value are dropped; TrimProfileBlanks does the same to any
    // text, keeping inner blanks and turning a blanks-only text into the empty one.
    EXPECT_EQ(Iaga2002Settings.Elevation, "120");
    EXPECT_EQ(TrimProfileBlanks(" \t a b \t"), "a b");
    EXPECT_EQ(TrimProfileBlanks("  "), "");
}

TEST_F(Iaga2002Settings_, EachUnsetOrUnusableValueIsRefusedByName)
{
    struct TCase {
        std::function<void()> Change;
        const char* Message;
    };
    // A blanks-only Station Name counts as not set; Station Name may have at most 45 characters
    // and a comment at most 66 (46 and 67 fail); comments count from 0, so the second is comment
    // 1; Elevation must be a plain number, so units and a decimal comma are refused.
    const TCase cases[] = {
        {[] { Iaga2002Settings.SourceOfData.reset(); },
         "IAGA-2002 \"Source of Data\" is not set (key SourceOfData in section IAGA2002)"},
        {[] { Iaga2002Settings.StationName = "  "; },
         "IAGA-2002 \"Station Name\" is not set (key StationName in section IAGA2002)"},
        {[] { Iaga2002Settings.Elevation.reset(); },
         "IAGA-2002 \"Elevation\" is not set (key Elevation in section IAGA2002)"},
        {[] { Iaga2002Settings.SensorOrientation.reset(); },
         "IAGA-2002 \"Sensor Orientation\" is not set (key SensorOrientation in section IAGA2002)"},
        {[] { Iaga2002Settings.DigitalSampling.reset(); },
         "IAGA-2002 \"Digital Sampling\" is not set (key DigitalSampling in section IAGA2002)"},
        {[] { Iaga2002Settings.DataType.reset(); },
         "IAGA-2002 \"Data Type\" is not set (key DataType in section IAGA2002)"},
        {[] { Iaga2002Settings.DataType = "Final"; },
         "IAGA-2002 \"Data Type\" (key DataType) must be Variation, Provisional, Quasi-definitive or Definitive, "
         "not \"Final\""},
        {[] { Iaga2002Settings.StationName = std::string(46, 'n'); },
         "IAGA-2002 \"Station Name\" (key StationName) is longer than 45 characters"},
        {[] { Iaga2002Settings.Comments = {"ok", std::string(67, 'c')}; },
         "IAGA-2002 comment 1 (key Comment1) is longer than 66 characters"},
        {[] { HeaderIDC = "T-T"; },
         "IAGA-2002 \"IAGA Code\" comes from the observatory code IDC, which must be three capital letters A to Z, not \"T-T\""},
        {[] { HeaderIDC = "tst"; },
         "IAGA-2002 \"IAGA Code\" comes from the observatory code IDC, which must be three capital letters A to Z, not \"tst\""},
        {[] { Iaga2002Settings.Elevation = "abc"; },
         "IAGA-2002 \"Elevation\" (key Elevation) is not a number of metres: \"abc\""},
        {[] { Iaga2002Settings.Elevation = "120 m"; },
         "IAGA-2002 \"Elevation\" (key Elevation) is not a number of metres: \"120 m\""},
        {[] { Iaga2002Settings.Elevation = "1,5"; },
         "IAGA-2002 \"Elevation\" (key Elevation) is not a number of metres: \"1,5\""},
        {[] { HeaderCOMP = "COMP"; },
         "IAGA-2002 \"Reported\" comes from the components COMP, which must be four element letters such as XYZF "
         "or HDZF, not \"COMP\""},
        {[] { HeaderCOLA = "COLA"; },
         "IAGA-2002 \"Geodetic Latitude\" comes from the colatitude COLA in tenths of a degree, which is not a "
         "number from 0 to 1800: \"COLA\""},
        {[] { HeaderLONG = "LONG"; },
         "IAGA-2002 \"Geodetic Longitude\" comes from the longitude LONG in tenths of a degree, which is not a "
         "number from -1800 to 3600: \"LONG\""},
    };
    // SetStation first sets every value, so each case leaves exactly one value wrong.
    for (const TCase& c : cases) {
        SetStation();
        c.Change();
        // The fault is raised when the header is built, not when the value is set, as an
        // EBasicException naming the header field and, for [IAGA2002] keys, the key.
        EXPECT_THROW_MESSAGE(HeaderOfTheSettings(), EBasicException, c.Message);
    }
}

TEST_F(Iaga2002Settings_, DataIntervalTypeFromTheFilterAndThePeriod)
{
    const struct {
        int Period;
        std::size_t Taps;
        const char* Text;
    } cases[] = {
        {60, 91, "Filtered 1-minute (00:15-01:45)"}, {60, 90, "Filtered 1-minute (00:15-01:44)"},
        {60, 181, "Filtered 1-minute (00:30-03:30)"}, {5, 7, "Filtered 5-second (00:02-00:08)"},
        {5, 91, "Filtered 5-second (00:00-01:30)"},  {60, 1, "1-minute instantaneous"},
    };
    // A single tap gives "instantaneous" with no time bracket; otherwise the bracket depends on
    // both the period and the tap count, as the cases show.
    for (const auto& c : cases)
        EXPECT_EQ(Iaga2002DataIntervalType(c.Period, c.Taps), c.Text) << c.Period << " " << c.Taps;
}

TEST_F(Iaga2002Settings_, LatitudeAndLongitudeFromTenthsOfADegree)
{
    // Colatitude in tenths becomes 90 minus a tenth of it, with three decimals: 1800 gives -90.000
    // and 900 gives 0.000.
    EXPECT_EQ(LatitudeFromColatitude("0326"), "57.400");
    EXPECT_EQ(LatitudeFromColatitude("1800"), "-90.000");
    EXPECT_EQ(LatitudeFromColatitude("900"), "0.000");
    // A leading blank is accepted, as blanks fill the COLA field.
    EXPECT_EQ(LatitudeFromColatitude(" 0"), "90.000");
    // A value above 1800, or text that is no number, gives no latitude.
    EXPECT_FALSE(LatitudeFromColatitude("1801"));
    EXPECT_FALSE(LatitudeFromColatitude("COLA"));
    // Longitude is the tenths divided by ten; "-123" gives -12.300, and 3601 lies beyond the
    // allowed 3600.
    EXPECT_EQ(LongitudeFromTenths("2850"), "285.000");
    EXPECT_EQ(LongitudeFromTenths("-123"), "-12.300");
    EXPECT_FALSE(LongitudeFromTenths("3601"));
    EXPECT_FALSE(LongitudeFromTenths("1,5"));
}

} // namespace

TEST_F(Iaga2002Settings_, LatitudeAndLongitudeKeysTakeThePlaceOfTheTenthsWhenSet)
{
    // The IMFV1.22 tenths give BOU 40.100/254.800; the station's own degrees are finer.
    SetStation();
    Iaga2002Settings.Latitude = "40.137";
    // The Latitude and Longitude keys are degrees, not tenths, and take the place of COLA and LONG
    // when set.
    Iaga2002Settings.Longitude = "254.7634";
    TIaga2002Header header = HeaderOfTheSettings();
    EXPECT_EQ(header.Latitude, "40.137");
    EXPECT_EQ(header.Longitude, "254.763"); // three decimals
    // A whole number gets three decimals (-5 becomes -5.000), and an unset Longitude falls back to
    // LONG.
    Iaga2002Settings.Latitude = "-5";
    Iaga2002Settings.Longitude.reset();
    header = HeaderOfTheSettings();
    EXPECT_EQ(header.Latitude, "-5.000");
    EXPECT_EQ(header.Longitude, "285.000") << "absent: from LONG";

    struct TCase {
        std::optional<std::string> Latitude, Longitude;
        const char* Message;
    };
    // Latitude must lie from -90 to 90 and longitude from -180 to 360; an empty Longitude is
    // refused rather than treated as unset.
    const TCase cases[] = {
        {"90.5", std::nullopt,
         "IAGA-2002 \"Geodetic Latitude\" (key Latitude) is not a number of degrees from -90 to 90: \"90.5\""},
        {"north", std::nullopt,
         "IAGA-2002 \"Geodetic Latitude\" (key Latitude) is not a number of degrees from -90 to 90: \"north\""},
        {std::nullopt, "361",
         "IAGA-2002 \"Geodetic Longitude\" (key Longitude) is not a number of degrees from -180 to 360: \"361\""},
        {std::nullopt, "",
         "IAGA-2002 \"Geodetic Longitude\" (key Longitude) is not a number of degrees from -180 to 360: \"\""},
    };
    for (const TCase& c : cases) {
        SetStation();
        // Both optionals are assigned, nullopt included, so each case has exactly the one key it
        // names.
        Iaga2002Settings.Latitude = c.Latitude;
        Iaga2002Settings.Longitude = c.Longitude;
        EXPECT_THROW_MESSAGE(HeaderOfTheSettings(), EBasicException, c.Message);
    }

    // Kept in the settings file, and gone from it when unset.
    SetStation();
    Iaga2002Settings.Latitude = "40.137";
    Iaga2002Settings.Longitude = "254.763";
    {
        // The block ends the TProfileFile after UpdateFile has written it, before the file is read
        // back.
        TProfileFile ini(FPath.string());
        SaveSettings(ini);
        ini.UpdateFile();
    }
    // ResetSettings first, so the values checked after the restore can only come from the file.
    ResetSettings();
    RestoreSettingsFromFile(FPath.string());
    EXPECT_EQ(Iaga2002Settings.Latitude, "40.137");
    EXPECT_EQ(Iaga2002Settings.Longitude, "254.763");
}
