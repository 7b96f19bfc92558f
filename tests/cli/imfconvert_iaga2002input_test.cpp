// SPDX-License-Identifier: BSD-3-Clause
// imfconvert on IAGA-2002 one-second files: header and comment records read,
// a gap in one component, a measured F, LF and CR LF alike, the station
// checked against the settings, and a real hour of a real observatory
// against the minute values its institute published.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../datafiles/iaga2002reader.h"
#include "cli/imfconvert_app.h"
#include "consolerun.h"
#include "datafiles/filter.h"
#include "settings/iaga2002settings.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

// Folder of this file's fixtures, with its trailing slash, because paths are made by
// concatenation.
const std::string Data = IMF_TEST_DATA_DIR "/iaga2002input/";

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb". A CR already standing before an LF would
// come out as CR CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// Splits on the whole separator string. Text after the last separator is kept only if non-empty,
// so "a\r\nb\r\n" split on "\r\n" gives {"a","b"}. An empty line between two separators is kept as
// "".
std::vector<std::string> SplitLines(const std::string& text, const std::string& end)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

class ImfConvertIaga2002InputTest : public ::testing::Test {
protected:
    // Called after each test, so whatever a run leaves in the settings and the filter does not
    // reach the next test.
    void TearDown() override
    {
        ResetSettingsAndFilter();
    }

    // Adds only the output folder and `--on-error skip`; each test passes its own settings file
    // and inputs.
    TConsoleRun Convert(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"--out", OutDir(), "--on-error", "skip"};
        all.insert(all.end(), args.begin(), args.end());
        return RunConsole(all, Dir.Path().string());
    }
    std::string OutDir() const { return (Dir.Path() / "out").string() + "/"; }
    // The fixture (LF) as given, or with CR LF, under the test's folder.
    std::string Input(bool crlf) const { return Input(crlf ? Form::CrLf : Form::Lf); }
    // The fixture as a writer may give it: LF, CR LF, with a UTF-8 byte-order mark,
    // or with its Format record after the Source of Data record.
    enum class Form { Lf, CrLf, ByteOrderMark, FormatSecond };
    // Each form is written to its own file, named by the enum value (in0.sec for Lf up to in3.sec
    // for FormatSecond), so forms never overwrite one another.
    std::string Input(Form form) const
    {
        const fs::path path = Dir.Path() / ("in" + std::to_string(static_cast<int>(form)) + ".sec");
        std::string bytes = ReadFileBytes(Data + "tst20240315vsec.sec");
        if (form == Form::CrLf)
            bytes = WithCrLf(bytes);
        if (form == Form::ByteOrderMark)
            bytes = "\xEF\xBB\xBF" + bytes;
        if (form == Form::FormatSecond) {
            // Swaps the first two lines: `second` and `third` are the offsets where lines two and
            // three start. So "A\nB\nC" becomes "B\nA\nC", with the rest of the file unchanged.
            const std::size_t second = bytes.find('\n') + 1;
            const std::size_t third = bytes.find('\n', second) + 1;
            bytes = bytes.substr(second, third - second) + bytes.substr(0, second) + bytes.substr(third);
        }
        WriteFileBytes(path, bytes);
        return path.string();
    }

    TempDir Dir;
};

} // namespace

TEST_F(ImfConvertIaga2002InputTest, AGapInZAloneAndAMeasuredFByteForByteFromLfAndCrLf)
{
    // Five taps (0.1 0.2 0.4 0.2 0.1) over 10:00:00 to 10:04:59: 10:00 and 10:05 lack their window's
    // start or end; Z lacks 10:02:00 (4 of 5 positions: none at 10:02), F lacks 10:03:01.
    const std::string expectedImf = ReadFileBytes(Data + "Mar1524.TST");
    // The expected file holds 14 header records, then the minutes 10:00 to 10:05.
    const std::vector<std::string> expectedIaga = SplitLines(ReadFileBytes(Data + "tst20240315vmin-10h.min"), "\n");
    ASSERT_EQ(expectedIaga.size(), 14u + 6u) << "header records and 10:00 to 10:05";
    // All four forms of the same input must give identical output files and counts.
    const std::pair<Form, const char*> forms[] = {{Form::Lf, "LF"},
                                                  {Form::CrLf, "CR LF"},
                                                  {Form::ByteOrderMark, "a byte-order mark"},
                                                  {Form::FormatSecond, "the Format record second"}};
    for (const auto& [form, name] : forms) {
        SCOPED_TRACE(name);
        // Cleared for each form, so each run writes the plain file name rather than a `_0` copy
        // beside the previous form's file.
        fs::remove_all(Dir.Path() / "out");
        const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--format", "both", Input(form)});
        ASSERT_EQ(run.Status, ExitDone) << run.Err;
        // The IMFV1.22 file misses 56 grid times and the IAGA-2002 file misses 1440 − 4 = 1436.
        // Two components are written as missing: Z at 10:02 and the measured F.
        EXPECT_EQ(run.Err, "imfconvert: files written 1, values written 4, grid times missing 56, components written "
                           "as missing 2; IAGA-2002 files written 1, values written 4, grid times missing 1436, "
                           "components written as missing 2, prompts answered 0\n")
            << "no header, comment or column-header record is put to the operator";
        EXPECT_EQ(ReadFileBytes(Dir.Path() / "out/INTERMAGNET/2024/03/Mar1524.TST"), expectedImf);

        const std::vector<std::string> iaga =
            SplitLines(ReadFileBytes(Dir.Path() / "out/IAGA2002/2024/03/tst20240315vmin.min"), "\r\n");
        ASSERT_EQ(iaga.size(), 14u + 1440u);
        for (std::size_t i = 0; i < 14; ++i)
            EXPECT_EQ(iaga[i], expectedIaga[i]) << "header line " << i;
        for (int minute = 0; minute < 1440; ++minute) {
            const std::string& record = iaga[14 + static_cast<std::size_t>(minute)];
            // Minutes 600 to 605 are 10:00 to 10:05 and must match the expected records. Every
            // other minute must be the all-missing record with day of year 075: 31 + 29 + 15 for
            // 15 March 2024, a leap year.
            if (minute >= 600 && minute <= 605) {
                EXPECT_EQ(record, expectedIaga[14 + static_cast<std::size_t>(minute - 600)]);
                continue;
            }
            char missing[80];
            std::snprintf(missing, sizeof missing,
                          "2024-03-15 %02d:%02d:00.000 075     99999.00  99999.00  99999.00  99999.00", minute / 60,
                          minute % 60);
            ASSERT_EQ(record, missing) << "a grid time without a value, F measured but missing too";
        }
    }
}

TEST_F(ImfConvertIaga2002InputTest, AFileOfAnotherStationIsRefusedBeforeAnythingIsWritten)
{
    std::string bytes = ReadFileBytes(Data + "tst20240315vsec.sec");
    // The replacement keeps the field's length, so the header stays column-aligned.
    const std::string code = " IAGA CODE              TST  ";
    const std::size_t at = bytes.find(code);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, code.size(), " IAGA CODE              BOU  ");
    const std::string other = (Dir.Path() / "bou.sec").string();
    WriteFileBytes(other, bytes);
    // This second write replaces the first, so the file holds the BOU header behind a byte-order
    // mark.
    WriteFileBytes(other, "\xEF\xBB\xBF" + bytes); // a byte-order mark hides no header
    const std::string good = Input(false);
    // Named second: a later file is checked before the first is read.
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", good, other});
    EXPECT_EQ(run.Status, ExitUsage);
    EXPECT_EQ(run.Err, "imfconvert: " + other +
                           " holds IAGA-2002 data of station BOU, not of the observatory of the settings, TST (IDC): "
                           "refused, so that no station's data goes out under another's code\n");
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(fs::exists(Dir.Path() / "out"));
}

TEST_F(ImfConvertIaga2002InputTest, ElementsOtherThanTheSettingsComponentsAreWarnedAbout)
{
    const std::string ini = (Dir.Path() / "hdzf.ini").string();
    std::string settings = ReadFileBytes(Data + "station.ini");
    // `COMP=XYZF` is 9 characters, replaced in place.
    const std::size_t at = settings.find("COMP=XYZF");
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, 9, "COMP=HDZF");
    WriteFileBytes(ini, settings);
    const std::string input = Input(false);
    const TConsoleRun run = Convert({"--ini", ini, input});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    // A mismatch of elements is only a warning: the run completes and writes the IMFV1.22 file.
    EXPECT_TRUE(run.Err.starts_with("imfconvert: warning: " + input +
                                    " reports the elements XYZF, the settings' components (COMP) are HDZF: the values "
                                    "are written in the file's order under HDZF\n"))
        << run.Err;
    EXPECT_TRUE(fs::exists(Dir.Path() / "out/INTERMAGNET/2024/03/Mar1524.TST"));
}

TEST_F(ImfConvertIaga2002InputTest, FractionsOfASecondAndBreaksArePromptedWithTheFilesLineNumbers)
{
    // 15 records precede the 300 one-second data records.
    std::vector<std::string> lines = SplitLines(ReadFileBytes(Data + "tst20240315vsec.sec"), "\n");
    ASSERT_EQ(lines.size(), 15u + 300u);
    // Characters 19 to 22 of a data record are the fraction of the second; `.500` makes 10:00:30
    // fall between grid seconds.
    lines[15 + 30].replace(19, 4, ".500");                          // 10:00:30.500
    // Record 100 after the first data record is 10:01:40; dropping it leaves a one-second break
    // before 10:01:41.
    lines.erase(lines.begin() + 15 + 100);                         // 10:01:40 missing: a break at 10:01:41
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    const std::string input = (Dir.Path() / "prompts.sec").string();
    WriteFileBytes(input, bytes);
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", input});
    EXPECT_EQ(run.Status, ExitDone);
    // Each prompt shows the offending record and a line number, and is answered OK, so the run
    // goes on. The record after the fractional one is also reported, as a time error.
    EXPECT_TRUE(run.Err.starts_with(
        "Could not decode string:\n<2024-03-15 10:00:30.500 075     17310.55   -416.10  46478.90  49150.30>\n"
        "Error in line number 45\nPress OK to continue and Cancel to abort\nOK\n"
        "Time error in string:\n<2024-03-15 10:00:31.000 075     17310.56   -416.12  46478.93  49150.31>\n"
        "Error in line number 46\nPress OK to continue and Cancel to abort\nOK\n"
        "Time error in string:\n<2024-03-15 10:01:41.000 075     17311.26   -417.52  46481.03  49151.01>\n"
        "Error in line number 115\nPress OK to continue and Cancel to abort\nOK\n"))
        << run.Err;
}

namespace {

// The minute records of an IAGA-2002 file as published (LF or CR LF): time of day -> the four elements.
std::map<std::string, std::array<double, 4>> PublishedMinutes(const std::string& bytes)
{
    // Only lines after the `DATE` column-header line are data. Each is keyed by the first five
    // characters of its time, "HH:MM"; a repeated time overwrites the earlier entry.
    std::map<std::string, std::array<double, 4>> minutes;
    std::istringstream in(bytes);
    bool data = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // `rfind` from position 0 only matches at the start, so this tests whether the line begins
        // with `DATE`.
        if (line.rfind("DATE", 0) == 0) {
            data = true;
            continue;
        }
        if (!data)
            continue;
        std::istringstream fields(line);
        std::string date, time;
        int doy = 0;
        std::array<double, 4> values{};
        fields >> date >> time >> doy >> values[0] >> values[1] >> values[2] >> values[3];
        minutes[time.substr(0, 5)] = values;
    }
    return minutes;
}

} // namespace

TEST_F(ImfConvertIaga2002InputTest, TheBoulderHourWithinTwoHundredthsOfTheMinutesItsInstitutePublished)
{
    // One hour of one-second HEZF data with a measured F, straight from its file, through the
    // INTERMAGNET Gaussian of 91 taps; the institute's own filter differs in the fourth decimal of sigma.
    const TConsoleRun run = Convert({"--ini", Data + "bou.ini", "--filter",
                                     IMF_SOURCE_DIR "/examples/filters/intermagnet-gaussian-1min-91.filter",
                                     "--format", "both", Data + "BOU20180901vsec.sec"});
    ASSERT_EQ(run.Status, ExitDone) << run.Err;
    // The run must produce no warning at all, for instance about elements or filter.
    EXPECT_EQ(run.Err.find("warning"), std::string::npos) << run.Err;
    const auto published = PublishedMinutes(ReadFileBytes(Data + "BOU20180901vmin.min"));
    // The published file is expected to hold exactly the 60 minutes of one hour.
    ASSERT_EQ(published.size(), 60u);
    const TIagaTestFile ours = ReadIagaTestFile(ReadFileBytes(Dir.Path() / "out/IAGA2002/2018/09/bou20180901vmin.min"));
    ASSERT_EQ(ours.Fault, "");
    ASSERT_EQ(ours.Records.size(), 1440u);
    EXPECT_EQ(ours.Columns, (std::vector<std::string>{"BOUH", "BOUE", "BOUZ", "BOUF"}));
    double worst = 0;
    for (int minute = 0; minute < 60; ++minute) {
        // 23 × 60 = 1380 is the record of 23:00 in our full-day file.
        const TIagaTestRecord& record = ours.Records[static_cast<std::size_t>(23 * 60 + minute)];
        char time[8];
        std::snprintf(time, sizeof time, "23:%02d", minute);
        const std::array<double, 4>& expected = published.at(time);
        for (std::size_t e = 0; e < 4; ++e) {
            ASSERT_TRUE(record.Elements[e]) << time << " element " << e;
            // The agreement asked for is 0.02 nT per element, plus a small allowance for
            // floating-point error.
            EXPECT_NEAR(*record.Elements[e], expected[e], 0.02 + 1e-9) << time << " element " << e;
            worst = std::max(worst, std::fabs(*record.Elements[e] - expected[e]));
        }
    }
    // Printed for information only; the assertions above decide the test.
    std::printf("BOU 2018-09-01 23:00-23:59: largest difference from the published minutes %.3f nT\n", worst);
    // The IMFV1.22 file holds the same values in tenths, F in its own field.
    const std::vector<std::string> imf = SplitLines(ReadFileBytes(Dir.Path() / "out/INTERMAGNET/2018/09/Sep0118.BOU"), "\r\n");
    // One header line, then 30 data lines of two minutes each.
    ASSERT_EQ(imf.size(), 31u);
    EXPECT_EQ(imf[0], "BOU SEP0118 244 23 HEZF R GIN 04992548 005527 RRRRRRRRRRRRRRRR");
    for (int minute = 0; minute < 60; ++minute) {
        const std::string text = imf[1 + static_cast<std::size_t>(minute / 2)].substr(minute % 2 * 32, 30);
        std::array<long, 4> tenths{};
        // Three fields of 7 characters then one of 6, matching the IMFV1.22 layout of four
        // elements.
        ASSERT_EQ(std::sscanf(text.c_str(), "%7ld %7ld %7ld %6ld", &tenths[0], &tenths[1], &tenths[2], &tenths[3]), 4)
            << text;
        const TIagaTestRecord& record = ours.Records[static_cast<std::size_t>(23 * 60 + minute)];
        for (std::size_t e = 0; e < 4; ++e)
            EXPECT_NEAR(static_cast<double>(tenths[e]), *record.Elements[e] * 10, 0.5 + 1e-6) << text;
    }
}

TEST_F(ImfConvertIaga2002InputTest, AnFThatTheInputMarksNotRecordedIsWrittenAsNotRecorded)
{
    // F is 88888.00 ("not recorded") all along: written as not recorded (88888.00 in
    // IAGA-2002, 999999 in IMFV1.22), not as missing, and not counted as missing.
    std::vector<std::string> lines = SplitLines(ReadFileBytes(Data + "tst20240315vsec.sec"), "\n");
    // Columns 60 to 69 of every data record, after the 15 leading records, are the F field; they
    // are set to 88888.00.
    for (std::size_t i = 15; i < lines.size(); ++i)
        lines[i].replace(60, 10, "  88888.00");
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    const std::string input = (Dir.Path() / "nof.sec").string();
    WriteFileBytes(input, bytes);
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--format", "both", input});
    ASSERT_EQ(run.Status, ExitDone) << run.Err;
    // Z lacks 10:02 (one component missing); nothing else.
    EXPECT_EQ(run.Err, "imfconvert: files written 1, values written 4, grid times missing 56, components written as "
                       "missing 1; IAGA-2002 files written 1, values written 4, grid times missing 1436, components "
                       "written as missing 1, prompts answered 0\n");
    const std::vector<std::string> iaga =
        SplitLines(ReadFileBytes(Dir.Path() / "out/IAGA2002/2024/03/tst20240315vmin.min"), "\r\n");
    ASSERT_EQ(iaga.size(), 14u + 1440u);
    // Both 10:01, which had input, and 00:00, a grid time without input, end with F as 88888.00
    // rather than 99999.00.
    for (const std::string& record : {iaga[14 + 601], iaga[14 + 0]})
        EXPECT_EQ(record.substr(60), "  88888.00") << record;
}

TEST_F(ImfConvertIaga2002InputTest, TheWholeHeaderIsReadBeforeTheRunWhateverItsLength)
{
    // 1001 comment records before the IAGA Code: another station is still refused
    // before the run (status 2), and elements other than COMP are warned about.
    std::string bytes = ReadFileBytes(Data + "tst20240315vsec.sec");
    std::string comments;
    // 1001 comment records are inserted before the IAGA Code record, pushing it far into the file.
    for (int i = 0; i < 1001; ++i)
        comments += " # a comment record                                                  |\n";
    const std::size_t code = bytes.find(" IAGA CODE");
    bytes.insert(code, comments);
    const std::string other = (Dir.Path() / "long-bou.sec").string();
    std::string bou = bytes;
    // 29 characters, the length of the padded code field, so the header keeps its columns.
    bou.replace(bou.find(" IAGA CODE              TST  "), 29, " IAGA CODE              BOU  ");
    WriteFileBytes(other, bou);
    // The refusal must still come before any output, despite the long header.
    const TConsoleRun refused = Convert({"--ini", Data + "station.ini", other});
    EXPECT_EQ(refused.Status, ExitUsage) << refused.Err;
    EXPECT_TRUE(refused.Err.starts_with("imfconvert: " + other + " holds IAGA-2002 data of station BOU")) << refused.Err;
    EXPECT_FALSE(fs::exists(Dir.Path() / "out"));

    const std::string ini = (Dir.Path() / "hdzf.ini").string();
    std::string settings = ReadFileBytes(Data + "station.ini");
    settings.replace(settings.find("COMP=XYZF"), 9, "COMP=HDZF");
    WriteFileBytes(ini, settings);
    const std::string same = (Dir.Path() / "long.sec").string();
    WriteFileBytes(same, bytes);
    // The same long file with the station's own code still gets the elements warning, so the
    // header was read to its end.
    const TConsoleRun warned = Convert({"--ini", ini, same});
    EXPECT_EQ(warned.Status, ExitDone) << warned.Err;
    EXPECT_TRUE(warned.Err.starts_with("imfconvert: warning: " + same + " reports the elements XYZF")) << warned.Err;
}
