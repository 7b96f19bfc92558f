// SPDX-License-Identifier: BSD-3-Clause
// imfconvert --format: IAGA-2002 day files beside (or instead of) the IMFV1.22 ones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../datafiles/iaga2002reader.h"
#include "check/dayfilecheck.h"
#include "cli/imfconvert_app.h"
#include "consolerun.h"
#include "datafiles/filter.h"
#include "settings/iaga2002settings.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

// Folder of this file's fixtures, with its trailing slash, because every path below is made by
// plain string concatenation.
const std::string Data = IMF_TEST_DATA_DIR "/cli/";

class ImfConvertFormatTest : public ::testing::Test {
protected:
    // Called after each test, so whatever a run leaves in the settings and the filter does not
    // reach the next test.
    void TearDown() override
    {
        ResetSettingsAndFilter();
    }

    // The arguments are the settings file, the output folder and `--on-error skip`, then the
    // test's own arguments, then `small-input.txt` last as the input. The run takes the test's
    // temporary folder as its working folder. Tests pass a second argument to use another settings
    // file.
    TConsoleRun Convert(std::vector<std::string> args, const std::string& ini = Data + "station-iaga.ini")
    {
        std::vector<std::string> all = {"--ini", ini, "--out", OutDir(), "--on-error", "skip"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(Data + "small-input.txt");
        return RunConsole(all, Dir.Path().string());
    }
    std::string OutDir() const { return (Dir.Path() / "out").string() + "/"; }
    // Where the IMFV1.22 day file of 2005-01-01 for station TST is expected, under
    // INTERMAGNET/year/month.
    fs::path ImfFile() const { return Dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"; }
    // Where the one-minute IAGA-2002 day file is expected, under IAGA2002/year/month, with a
    // `.min` extension.
    fs::path IagaFile() const { return Dir.Path() / "out/IAGA2002/2005/01/tst20050101vmin.min"; }

    TempDir Dir;
};

TEST_F(ImfConvertFormatTest, BothWritesTheSameImfFileAndAnIagaFileOfTheSameValues)
{
    const TConsoleRun run = Convert({"--format", "both"});
    ASSERT_EQ(run.Status, ExitDone) << run.Err;
    // Asking for both formats must leave the IMFV1.22 file byte for byte as the skip-mode fixture.
    EXPECT_EQ(ReadFileBytes(ImfFile()), ReadFileBytes(Data + "small-skip.TST"));
    EXPECT_NE(run.Out.find("New file : " + OutDir() + "IAGA2002/2005/01/tst20050101vmin.min created\n"),
              std::string::npos)
        << run.Out;

    // An empty `Fault` means the file read as IAGA-2002; header, comments and records are then
    // checked one by one.
    const TIagaTestFile iaga = ReadIagaTestFile(ReadFileBytes(IagaFile()));
    ASSERT_EQ(iaga.Fault, "");
    EXPECT_EQ(iaga.Header.at("Station Name"), "Teststation");
    EXPECT_EQ(iaga.Header.at("Geodetic Latitude"), "56.100");
    EXPECT_EQ(iaga.Header.at("Data Interval Type"), "Filtered 1-minute (00:59-01:01)");
    EXPECT_EQ(iaga.Comments, (std::vector<std::string>{"Made from one-second samples by a three-tap filter"}));
    // One record for each minute of the day, 24 × 60, whether or not the input held data for it.
    ASSERT_EQ(iaga.Records.size(), 1440u);

    // Every value of the IMFV1.22 file, in tenths, is the IAGA-2002 value rounded once more.
    const TDayFileCheck imf = CheckDayFile(ImfFile().string());
    ASSERT_TRUE(imf.Holds());
    int compared = 0;
    for (const TCheckedRecord& record : imf.Records) {
        // Second of the day divided by 60 gives the minute index, e.g. Second 36060 → 36060 %
        // 86400 / 60 = 601, the record of 10:01.
        const TIagaTestRecord& other = iaga.Records[static_cast<std::size_t>(record.Second % 86400 / 60)];
        for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(record.Values[c].has_value(), other.Elements[c].has_value()) << record.Second;
            if (record.Values[c]) {
                // IMFV1.22 holds tenths, so dividing by 10 gives nT. The two may differ by half a
                // tenth, plus a small allowance for floating-point error.
                EXPECT_NEAR(*record.Values[c] / 10.0, *other.Elements[c], 0.05 + 1e-9);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 9);
}

TEST_F(ImfConvertFormatTest, Iaga2002AloneWritesNoImfFile)
{
    // The `--format=value` spelling is accepted as well as the separated form.
    const TConsoleRun run = Convert({"--format=iaga2002"});
    ASSERT_EQ(run.Status, ExitDone) << run.Err;
    // Not even the INTERMAGNET folder is created.
    EXPECT_FALSE(fs::exists(Dir.Path() / "out/INTERMAGNET"));
    const TDayFileCheck check = CheckDayFile(IagaFile().string());
    EXPECT_TRUE(check.Holds()) << FormatCheckReport(check);
    // Records less the missing ones: three minutes with data, the other grid times written as
    // missing.
    EXPECT_EQ(check.Records.size() - static_cast<std::size_t>(check.MissingRecords), 3u);
}

TEST_F(ImfConvertFormatTest, ImfIsTheDefaultWhateverTheSettingsFileSays)
{
    const std::string ini = (Dir.Path() / "both.ini").string();
    // The copied settings get an `[Intermagnet] OutputFormat=both` section appended, with CR LF
    // line ends. Output must still be IMFV1.22 only, with no `--format` and with `--format imf`
    // alike.
    WriteFileBytes(ini, ReadFileBytes(Data + "station-iaga.ini") + "[Intermagnet]\r\nOutputFormat=both\r\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--format", "imf"}}) {
        // Cleared before each run, so the second run writes a fresh file rather than finding the
        // first run's file.
        fs::remove_all(Dir.Path() / "out");
        const TConsoleRun run = Convert(args, ini);
        ASSERT_EQ(run.Status, ExitDone) << run.Err;
        EXPECT_EQ(ReadFileBytes(ImfFile()), ReadFileBytes(Data + "small-skip.TST"));
        EXPECT_FALSE(fs::exists(Dir.Path() / "out/IAGA2002"));
    }
}

TEST_F(ImfConvertFormatTest, AnUnsetStationValueOrAnUnknownFormatIsAUsageError)
{
    // `station.ini` has no SourceOfData key, which an IAGA-2002 output needs, so the run stops as
    // a usage error.
    const TConsoleRun unset = Convert({"--format", "both"}, Data + "station.ini");
    EXPECT_EQ(unset.Status, ExitUsage);
    EXPECT_EQ(unset.Err, "imfconvert: IAGA-2002 \"Source of Data\" is not set (key SourceOfData in section "
                         "IAGA2002) in " +
                             Data + "station.ini\n");
    const TConsoleRun unknown = Convert({"--format", "IAGA"});
    EXPECT_EQ(unknown.Status, ExitUsage);
    // `IAGA` is refused although `iaga2002` is accepted; the message lists the three allowed
    // values.
    EXPECT_EQ(unknown.Err, "imfconvert: --format: IAGA not in {imf,iaga2002,both}\nTry imfconvert --help\n");
    // Neither failed run has created the output folder.
    EXPECT_FALSE(fs::exists(Dir.Path() / "out"));
}

TEST_F(ImfConvertFormatTest, FiveSecondIagaFilesAreSecondFiles)
{
    const std::string ini = (Dir.Path() / "five.ini").string();
    std::string text = ReadFileBytes(Data + "station-iaga.ini");
    // Replaces the 18 characters of `minuteor5seconds=0`. Five-second output goes to a `.sec` file
    // of 86400 / 5 = 17280 records.
    text.replace(text.find("minuteor5seconds=0"), 18, "minuteor5seconds=1");
    WriteFileBytes(ini, text);
    const TConsoleRun run = Convert({"--format", "both"}, ini);
    ASSERT_EQ(run.Status, ExitDone) << run.Err;
    const TIagaTestFile iaga =
        ReadIagaTestFile(ReadFileBytes(Dir.Path() / "out/IAGA2002/2005/01/tst20050101vsec.sec"));
    ASSERT_EQ(iaga.Fault, "");
    EXPECT_EQ(iaga.Header.at("Data Interval Type"), "Filtered 5-second (00:04-00:06)");
    EXPECT_EQ(iaga.Records.size(), 17280u);
}

} // namespace

// A second run on the same day does not overwrite: a `_0` file appears beside the plain name, and
// it holds the same bytes as the first run's file.
TEST_F(ImfConvertFormatTest, IagaFilesGetTheNextNameOrAreReplacedAsAsked)
{
    ASSERT_EQ(Convert({"--format", "both"}).Status, ExitDone);
    const std::string first = ReadFileBytes(IagaFile());
    const fs::path folder = IagaFile().parent_path();
    const fs::path copy = folder / "tst20050101vmin_0.min";

    ASSERT_EQ(Convert({"--format", "both"}).Status, ExitDone);
    EXPECT_EQ(ReadFileBytes(copy), first);

    // An older file of the day under the plain name is replaced as asked, and no
    // further copy is made. (--replace-all: --replace keeps a file that is no day file.)
    {
        // The file is scoped so it is closed and flushed before the converter reads it.
        std::ofstream old(IagaFile(), std::ios::binary | std::ios::trunc);
        old << "an older file";
    }
    // After `--replace-all` the plain name again holds the converted day, and no `_1` copy is
    // made.
    const TConsoleRun replaced = Convert({"--format", "iaga2002", "--replace-all"});
    ASSERT_EQ(replaced.Status, ExitDone) << replaced.Err;
    EXPECT_EQ(ReadFileBytes(IagaFile()), first);
    EXPECT_FALSE(fs::exists(folder / "tst20050101vmin_1.min"));
    std::size_t files = 0;
    // Only regular files are counted; two means no temporary file was left behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u); // the day file and its _0 copy, no temporary file
}

TEST_F(ImfConvertFormatTest, ReplaceKeepsAFileThatIsNoDayFile)
{
    // A file under the day's name that does not read as a day file cannot be
    // checked against: --replace keeps it, and says why.
    fs::create_directories(IagaFile().parent_path());
    // Text that cannot read as a day file, under the day's own name.
    WriteFileBytes(IagaFile(), "an older file");
    const TConsoleRun run = Convert({"--format", "iaga2002", "--replace"});
    // The run ends with ExitNotReplaced rather than ExitDone, and the old bytes stay untouched.
    EXPECT_EQ(run.Status, ExitNotReplaced) << run.Err;
    EXPECT_EQ(ReadFileBytes(IagaFile()), "an older file");
    const fs::path beside = IagaFile().parent_path() / "tst20050101vmin_0.min";
    // The new day goes to the `_0` name instead, and that file holds as a day file.
    EXPECT_TRUE(CheckDayFile(beside.string()).Holds());
    EXPECT_NE(run.Err.find("imfconvert: " + IagaFile().string() +
                           " was left as it was: it does not hold as a day file (see imfcheck), so the new day cannot "
                           "be checked against it; the new day is " + beside.string() + " ("),
              std::string::npos)
        << run.Err;
}

TEST_F(ImfConvertFormatTest, ValuesThatReadAsCodesGoOutAsMissingInIaga2002)
{
    // X = 90000.00 for two minutes, then 99999.00: the filtered values from 88888 on
    // would read as "missing" or "not recorded"; IAGA-2002 writes them as missing,
    // counts them, and the file holds.
    std::string text;
    // Holds one input line of date, time and three values with room to spare.
    char line[96];
    // 300 seconds from 36000 (10:00:00) through 10:04:59. X is 90000.00 for the first 120 seconds,
    // then 99999.00.
    for (int s = 36000; s < 36000 + 300; ++s) {
        std::snprintf(line, sizeof line, "2005 01 01 %02d %02d %02d %.2f -5.00 40000.00\n", s / 3600, s / 60 % 60,
                      s % 60, s < 36000 + 120 ? 90000.0 : 99999.0);
        text += line;
    }
    const std::string input = (Dir.Path() / "codes.txt").string();
    WriteFileBytes(input, text);
    // Built by hand rather than through Convert, since the input is this generated file; no
    // `--on-error` option is given.
    std::vector<std::string> all = {"--ini", Data + "station-iaga.ini", "--out", OutDir(), "--format", "both", input};
    const TConsoleRun run = RunConsole(all, Dir.Path().string());
    ASSERT_EQ(run.Status, ExitDone) << run.Err;
    const TDayFileCheck check = CheckDayFile(IagaFile().string());
    EXPECT_TRUE(check.Holds()) << FormatCheckReport(check);
    for (const TCheckedRecord& record : check.Records)
        EXPECT_FALSE(record.Values[0].has_value() && *record.Values[0] >= 8888800) << record.Second;
    // Four minutes written, 1440 − 4 = 1436 grid times missing, and four components written as
    // missing.
    EXPECT_NE(run.Err.find("; IAGA-2002 files written 1, values written 4, grid times missing 1436, components written "
                           "as missing 4,"),
              std::string::npos)
        << run.Err;
}
