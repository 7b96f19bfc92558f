// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basicexceptioncheck.h"
#include "datafiles/filter.h"
#include "datafiles/intermagnetdatafile.h"
#include "settings/filterfile.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"
#include "util/exactround.h"

namespace fs = std::filesystem;

namespace {

// The missing record: three seven-character fields and one six-character field of nines, 30
// characters in all. The expected files hold it at every position of an hour block that has no
// value. Two records joined by two spaces make 62 characters, which is 64 bytes with the CRLF.
const std::string M = "9999999 9999999 9999999 999999";

// The second defaults to 0, so a call with five arguments lands on the minute grid that most tests
// write at.
TDateTime T(int year, int month, int day, int hour, int minute, int second = 0)
{
    return EncodeDateTime(year, month, day, hour, minute, second);
}

// A record of three components given in tenths of nT.
std::string Rec(long long x, long long y, long long z)
{
    // Each field is right-aligned in seven characters, and F is always the not-recorded 999999.
    // For example, Rec(123, -57, 890) gives "    123     -57     890 999999". A number wider than
    // seven characters would widen the record, so callers keep to what a field can show.
    char text[96];
    std::snprintf(text, sizeof text, "%7lld %7lld %7lld 999999", x, y, z);
    return text;
}

std::string Header(const std::string& date, int dayOfYear, int hour, const std::string& idc = "OBS")
{
    char text[128];
    // Writes IDC, then the date, then the day of the year right-aligned in three characters, then
    // the hour in two digits, before the fixed texts that MakeWriter's defaults produce.
    // Header("JAN0105", 1, 10) gives the 62-character "OBS JAN0105   1 10 XYZF R GIN COLALONG
    // DECBAS RRRRRRRRRRRRRRRR".
    std::snprintf(text, sizeof text, "%s %s %3d %02d XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR", idc.c_str(),
                  date.c_str(), dayOfYear, hour);
    return text;
}

// A complete hour block: the header, then every position of the hour two a line,
// holding the record given for it or the missing record.
std::string Block(const std::string& date, int dayOfYear, int hour, const std::map<int, std::string>& records,
                  int period = 60)
{
    // Positions absent from the map fall back to M, so a test names only the grid times that hold
    // a value.
    const auto at = [&](int position) {
        const auto found = records.find(position);
        return found == records.end() ? M : found->second;
    };
    std::string text = Header(date, dayOfYear, hour) + "\r\n";
    // The loop steps by two, so each line takes an even position and the odd one after it. With
    // period 60 there are 60 positions and 30 lines, 31 with the header. With period 5 there are
    // 720 positions and 360 lines.
    for (int position = 0; position < 3600 / period; position += 2)
        text += at(position) + "  " + at(position + 1) + "\r\n";
    return text;
}

// The echo hook receives lines without their ends, so adding CRLF to each makes the echoed lines
// comparable with the bytes of a file.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Each test gets a fresh temporary base directory and empty Opened and Lines lists. FilterCoefs
// and FilterCoefTexts are globals read by every writer, so the fixture sets them here and resets
// them afterwards.
class IntermagnetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilterCoefs = {1.0}; // every sample comes back unchanged with its own time
        FilterCoefTexts = {"1"};
        // Tests also call ClearFilterWindow between runs inside one test, so samples fed to an
        // earlier writer do not join the window of the next one.
        ClearFilterWindow();
    }
    void TearDown() override
    {
        // Leaving the globals empty after each test keeps one test's coefficients from reaching
        // the next.
        FilterCoefs.clear();
        FilterCoefTexts.clear();
        ClearFilterWindow();
    }

    // Arguments go to the constructor in the order period, IDC, COMP, GIN, COLA, LONG, DECBAS, and
    // the defaults give the header that Header builds. The file extension is set apart from the
    // observatory code. The two hooks collect the full path of each opened file and each echoed
    // line for the tests to compare.
    std::unique_ptr<TIntermagnetDataFile> MakeWriter(int period = 60, const std::string& idc = "OBS",
                                                     const std::string& comp = "XYZF", const std::string& gin = "GIN",
                                                     const std::string& cola = "COLA",
                                                     const std::string& longitude = "LONG",
                                                     const std::string& decbas = "DECBAS")
    {
        auto writer = std::make_unique<TIntermagnetDataFile>(period, idc, comp, gin, cola, longitude, decbas);
        writer->FExt = "OBS";
        writer->SetBaseDir(Tmp.Path().string());
        // Both hooks capture this, so a writer must not outlive the fixture that made it.
        writer->OnOpenFile = [this](TDataFile&, const std::string& name) { Opened.push_back(name); };
        writer->OnWriteLine = [this](TTextDataFile&, const std::string& line) { Lines.push_back(line); };
        return writer;
    }

    // One sample; returns the record written by the call.
    static std::string Put(TIntermagnetDataFile& writer, TDateTime t, double x, double y, double z)
    {
        const std::vector<double> values = {x, y, z};
        // The line starts as "not set" so a test can see that WriteData assigned it. An empty
        // string means this sample decided no record.
        std::string line = "not set";
        writer.WriteData(values, t, line);
        return line;
    }

    std::string PathOf(const std::string& monthDir, const std::string& name) const
    {
        // Tmp.Dir() is joined without a separator, so it ends in one. Files lie under it in
        // INTERMAGNET/<year>/<month>, for example "2005/01".
        return Tmp.Dir() + "INTERMAGNET/" + monthDir + "/" + name;
    }
    std::string FileText(const std::string& monthDir, const std::string& name) const
    {
        return ReadFileBytes(PathOf(monthDir, name));
    }

    TempDir Tmp;
    std::vector<std::string> Opened;
    std::vector<std::string> Lines;
};

} // namespace

TEST_F(IntermagnetTest, WorkedExampleByteForByte)
{
    FilterCoefs = {0.0, 1.0, 0.0}; // three taps: each value is stamped one second before the newest sample
    FilterCoefTexts = {"0", "1", "0"};
    // Only seconds 60, 120 and 180 hold these values. Every other second holds its minute count,
    // so minute m of the file reads Rec(10 * m, -10, 20).
    const std::map<int, std::vector<double>> given = {
        {60, {12.34, -5.67, 89.01}}, {120, {12.36, -5.62, 9.75}}, {180, {12.41, -5.6, 88.97}}};
    auto writer = MakeWriter();
    std::vector<std::string> written;
    // The loop runs to 01:01:01 so that the sample at second 3661 decides 01:01:00, the last
    // value. 00:00:00 never gets a value, because its window would need a sample at second -1.
    for (int second = 0; second <= 3661; ++second) {
        const auto found = given.find(second);
        const std::vector<double> values =
            found != given.end() ? found->second : std::vector<double>{second / 60.0, -1.0, 2.0};
        std::string line;
        writer->WriteData(values, T(2005, 1, 1, 0, 0, second), line);
        if (!line.empty())
            written.push_back(line);
        if (second == 1) {
            EXPECT_TRUE(fs::is_empty(Tmp.Path())); // the window is still filling
        }
        // The sample of second 61 decides 00:01:00. In tenths, 12.34, -5.67 and 89.01 are 123.4,
        // -56.7 and 890.1, which round to 123, -57 and 890.
        if (second == 61) {
            EXPECT_EQ(line, "    123     -57     890 999999");
        }
    }
    writer->Finish();
    ASSERT_EQ(Opened, std::vector<std::string>{PathOf("2005/01", "Jan0105.OBS")});
    const std::string text = FileText("2005/01", "Jan0105.OBS");
    // These are the first three 64-byte lines: the header, then the missing 00:00 beside 00:01,
    // then 00:02 and 00:03. At 00:02, 9.75 gives 97.5, which goes to the even 98.
    EXPECT_EQ(text.substr(0, 3 * 64),
              "OBS JAN0105   1 00 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR\r\n"
              "9999999 9999999 9999999 999999      123     -57     890 999999\r\n"
              "    124     -56      98 999999      124     -56     890 999999\r\n");
    // Each hour block is 31 lines of 64 bytes, so byte 31 * 64 starts the header of hour 01.
    EXPECT_EQ(text.substr(31 * 64, 64), "OBS JAN0105   1 01 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR\r\n");

    // Every minute after 00:03 holds its own value; hour 01 starts with its value at 01:00.
    std::map<int, std::string> hour0 = {
        {1, Rec(123, -57, 890)}, {2, Rec(124, -56, 98)}, {3, Rec(124, -56, 890)}};
    for (int minute = 4; minute < 60; ++minute)
        hour0[minute] = Rec(minute * 10, -10, 20);
    const std::string expected = Block("JAN0105", 1, 0, hour0) +
                                 Block("JAN0105", 1, 1, {{0, Rec(600, -10, 20)}, {1, Rec(610, -10, 20)}});
    EXPECT_EQ(text, expected);
    EXPECT_EQ(Joined(Lines), expected);
    // The 59 values of minutes 1 to 59 plus the two values of hour 01 make 61 returned records.
    EXPECT_EQ(written.size(), 61u);
}

TEST_F(IntermagnetTest, ARunEndingMidHourCompletesItsBlock)
{
    auto writer = MakeWriter();
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 10, 5), 1.0, 2.0, 3.0), Rec(10, 20, 30));
    // The first value at 10:05 stands behind five missing records.
    const std::string start = Header("JAN0105", 1, 10) + "\r\n" + M + "  " + M + "\r\n" + M + "  " + M + "\r\n" +
                              M + "  " + Rec(10, 20, 30) + "\r\n";
    // The echo already holds the header and three lines, because the record at position 5
    // completes the line of positions 4 and 5.
    EXPECT_EQ(Joined(Lines), start);
    // Finish fills positions 6 to 59 with missing records and closes the file.
    writer->Finish();
    EXPECT_FALSE(writer->FOpened);
    const std::string expected = Block("JAN0105", 1, 10, {{5, Rec(10, 20, 30)}});
    // The block up to 10:05 is a prefix of the finished block, so Finish only appends.
    EXPECT_EQ(expected.substr(0, start.size()), start);
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), expected);
    EXPECT_EQ(Joined(Lines), expected);
    writer->Finish(); // nothing more to end
    // A second Finish leaves the file's bytes unchanged.
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), expected);
}

TEST_F(IntermagnetTest, AFirstValueAtTheFullHourHasNoMissingRecordBeforeIt)
{
    auto writer = MakeWriter();
    Put(*writer, T(2005, 1, 1, 7, 0), 1.0, 2.0, 3.0);
    writer->Finish();
    // The file starts with the block of hour 07. No blocks for hours 00 to 06 come before the
    // first value.
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 7, {{0, Rec(10, 20, 30)}}));
}

TEST_F(IntermagnetTest, AGapInsideAnHourHoldsMissingRecordsAtItsPositions)
{
    auto writer = MakeWriter();
    Put(*writer, T(2005, 1, 1, 10, 20), 1.0, 1.0, 1.0);
    Put(*writer, T(2005, 1, 1, 10, 25), 2.0, 2.0, 2.0);
    Put(*writer, T(2005, 1, 1, 10, 26), 3.0, 3.0, 3.0);
    writer->Finish();
    // Positions 21 to 24, between the values, hold M. Position 20 shares its line with the missing
    // 21.
    const std::string expected =
        Block("JAN0105", 1, 10, {{20, Rec(10, 10, 10)}, {25, Rec(20, 20, 20)}, {26, Rec(30, 30, 30)}});
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), expected);
    EXPECT_EQ(Joined(Lines), expected);
}

TEST_F(IntermagnetTest, AGapOfSeveralHoursGetsWholeMissingBlocks)
{
    auto writer = MakeWriter();
    Put(*writer, T(2005, 1, 1, 10, 58), 1.0, 1.0, 1.0); // alone on its line
    Put(*writer, T(2005, 1, 1, 13, 0), 2.0, 2.0, 2.0);
    Put(*writer, T(2005, 1, 1, 13, 1), 3.0, 3.0, 3.0);
    writer->Finish();
    // Hour 10 ends with its value at 58 and M at 59. Hours 11 and 12 are whole blocks of M, and
    // all of it stays in one file.
    const std::string expected = Block("JAN0105", 1, 10, {{58, Rec(10, 10, 10)}}) + Block("JAN0105", 1, 11, {}) +
                                 Block("JAN0105", 1, 12, {}) +
                                 Block("JAN0105", 1, 13, {{0, Rec(20, 20, 20)}, {1, Rec(30, 30, 30)}});
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), expected);
    EXPECT_EQ(Joined(Lines), expected);
    EXPECT_EQ(Opened.size(), 1u);
}

TEST_F(IntermagnetTest, ANextHourStartsItsBlockAfterTheCompletedOne)
{
    auto writer = MakeWriter();
    Put(*writer, T(2005, 1, 1, 10, 30), 1.0, 1.0, 1.0); // alone on its line
    Put(*writer, T(2005, 1, 1, 11, 15), 2.0, 2.0, 2.0);
    writer->Finish();
    const std::string expected =
        Block("JAN0105", 1, 10, {{30, Rec(10, 10, 10)}}) + Block("JAN0105", 1, 11, {{15, Rec(20, 20, 20)}});
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), expected);
}

TEST_F(IntermagnetTest, AFileOnlyMovesForwardInTime)
{
    struct Case {
        const char* what;
        int hour, minute; // of the second value; the first is 11:05
        std::map<int, std::string> secondFileBlock;
    };
    // Neither second time comes after 11:05: one is earlier in the same hour, the other in the
    // hour before.
    const Case cases[] = {
        {"earlier time of the hour", 11, 1, {{1, Rec(20, 20, 20)}}},
        {"earlier hour", 10, 30, {{30, Rec(20, 20, 20)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A temporary directory per case lets each case's first file take the unsuffixed name.
        TempDir tmp;
        Opened.clear();
        Lines.clear();
        auto writer = MakeWriter();
        writer->SetBaseDir(tmp.Dir());
        Put(*writer, T(2005, 1, 1, 11, 5), 1.0, 1.0, 1.0);
        Put(*writer, T(2005, 1, 1, c.hour, c.minute), 2.0, 2.0, 2.0);
        writer->Finish();
        const std::string dir = tmp.Dir() + "INTERMAGNET/2005/01/";
        // A time that does not follow the last record ends the first file and opens Jan0105_0.OBS
        // for the same day. The second file's block starts at the hour of its own first value.
        ASSERT_EQ(Opened, (std::vector<std::string>{dir + "Jan0105.OBS", dir + "Jan0105_0.OBS"}));
        const std::string first = Block("JAN0105", 1, 11, {{5, Rec(10, 10, 10)}});
        const std::string second = Block("JAN0105", 1, c.hour, c.secondFileBlock);
        EXPECT_EQ(ReadFileBytes(dir + "Jan0105.OBS"), first);
        EXPECT_EQ(ReadFileBytes(dir + "Jan0105_0.OBS"), second);
        EXPECT_EQ(Joined(Lines), first + second);
    }
}

TEST_F(IntermagnetTest, ADayChangeMidHourCompletesTheOldFile)
{
    auto writer = MakeWriter();
    Put(*writer, T(2005, 1, 1, 23, 30), 1.0, 1.0, 1.0); // alone on its line
    // Position 30 starts a line, so the record at 23:30 is not echoed yet. The last echoed line
    // holds positions 28 and 29.
    EXPECT_EQ(Lines.back(), M + "  " + M);
    // The next day's value completes hour 23 of the old file before Jan0205.OBS opens. Both files
    // lie in the month directory 2005/01.
    Put(*writer, T(2005, 1, 2, 0, 10), 2.0, 2.0, 2.0);
    writer->Finish();
    const std::string first = Block("JAN0105", 1, 23, {{30, Rec(10, 10, 10)}});
    const std::string second = Block("JAN0205", 2, 0, {{10, Rec(20, 20, 20)}});
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), first);
    EXPECT_EQ(FileText("2005/01", "Jan0205.OBS"), second);
    EXPECT_EQ(Joined(Lines), first + second); // the lone record's line is reported on its own
    EXPECT_EQ(Opened, (std::vector<std::string>{PathOf("2005/01", "Jan0105.OBS"), PathOf("2005/01", "Jan0205.OBS")}));
}

TEST_F(IntermagnetTest, AValueOfAnEarlierDayOpensASuffixedFile)
{
    auto writer = MakeWriter();
    Put(*writer, T(2005, 1, 1, 5, 0), 1.0, 1.0, 1.0);
    Put(*writer, T(2005, 1, 2, 5, 0), 2.0, 2.0, 2.0);
    // 06:00 on 1 January comes after a value of 2 January, so it opens a suffixed file rather than
    // adding to the closed Jan0105.OBS. The first file's bytes stay as they were.
    Put(*writer, T(2005, 1, 1, 6, 0), 3.0, 3.0, 3.0);
    writer->Finish();
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 5, {{0, Rec(10, 10, 10)}}));
    EXPECT_EQ(FileText("2005/01", "Jan0205.OBS"), Block("JAN0205", 2, 5, {{0, Rec(20, 20, 20)}}));
    EXPECT_EQ(FileText("2005/01", "Jan0105_0.OBS"), Block("JAN0105", 1, 6, {{0, Rec(30, 30, 30)}}));
}

TEST_F(IntermagnetTest, ASecondRunOverTheSameDayWritesANewFile)
{
    for (int run = 0; run < 2; ++run) {
        // Each run starts with an empty window.
        ClearFilterWindow();
        auto writer = MakeWriter();
        Put(*writer, T(2005, 1, 1, 0, 0), run + 1.0, 0.0, 0.0);
        writer->Finish();
    }
    // The first run's file stays as it was. The second writer does not overwrite it and takes the
    // suffix _0 instead.
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 0, {{0, Rec(10, 0, 0)}}));
    EXPECT_EQ(FileText("2005/01", "Jan0105_0.OBS"), Block("JAN0105", 1, 0, {{0, Rec(20, 0, 0)}}));
}

TEST_F(IntermagnetTest, FiveSecondBlocksHold360Lines)
{
    auto writer = MakeWriter(5);
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 10, 5, 33), 9.0, 9.0, 9.0), ""); // off the grid
    EXPECT_FALSE(fs::exists(Tmp.Path() / "INTERMAGNET"));
    Put(*writer, T(2005, 1, 1, 10, 5, 35), 1.0, 2.0, 3.0); // after 67 missing records
    writer->Finish();
    const std::string expected = Block("JAN0105", 1, 10, {{67, Rec(10, 20, 30)}}, 5);
    // 720 positions make 360 lines, plus the header makes 361 line ends.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 361);
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), expected);
    EXPECT_EQ(Lines.size(), 361u);
}

TEST_F(IntermagnetTest, AValueOffTheMinuteGridChangesNothing)
{
    auto writer = MakeWriter(60);
    // 10:05:30 is off the minute grid, so it yields no record, no directory, no opened file and no
    // echo.
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 10, 5, 30), 1.0, 2.0, 3.0), "");
    EXPECT_FALSE(fs::exists(Tmp.Path() / "INTERMAGNET"));
    EXPECT_FALSE(writer->FOpened);
    EXPECT_TRUE(Lines.empty());
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 10, 6, 0), 1.0, 2.0, 3.0), Rec(10, 20, 30));
    // 10:06:01 returns nothing, because 10:06:00 was already decided.
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 10, 6, 1), 1.0, 2.0, 3.0), "");
    writer->Finish();
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 10, {{6, Rec(10, 20, 30)}}));
}

TEST_F(IntermagnetTest, The801stRecordReopensTheFileAndItsLineGoesOn)
{
    auto writer = MakeWriter();
    const std::string name = PathOf("2005/01", "Jan0105.OBS");
    const std::string unfinished = PathOf("2005/01", ".Jan0105.part");
    std::map<int, std::map<int, std::string>> hours;
    // The 802 records run from 00:00 to 13:21. Minute m is written as m, -m and 7 tenths.
    for (int minute = 0; minute < 802; ++minute) {
        const std::string record = Rec(minute, -minute, 7);
        hours[minute / 60][minute % 60] = record;
        EXPECT_EQ(Put(*writer, T(2005, 1, 1, minute / 60, minute % 60), minute / 10.0, -minute / 10.0, 0.7),
                  record);
        if (minute == 799) { // 800 records: all of it still in the buffer
            EXPECT_EQ(fs::file_size(unfinished), 0u);
            // FRecordCount counts records held since the last write to disk. Holding 800 of them
            // still leaves the part file empty.
            EXPECT_EQ(writer->FRecordCount, 800);
        }
        if (minute == 800) {
            // The 801st record (13:20) is the first of its line; the file was closed after it.
            std::string written;
            for (int hour = 0; hour < 13; ++hour)
                written += Block("JAN0105", 1, hour, hours[hour]);
            written += Header("JAN0105", 1, 13) + "\r\n";
            for (int m = 0; m < 20; m += 2)
                written += hours[13][m] + "  " + hours[13][m + 1] + "\r\n";
            written += hours[13][20];
            // The part file holds blocks 0 to 12, the header of hour 13 and the ten lines of
            // positions 0 to 19. It then ends with the record of 13:20, without a partner or a
            // line end.
            EXPECT_EQ(ReadFileBytes(unfinished), written);
            EXPECT_FALSE(fs::exists(name)) << "still unfinished";
            // The counter is back to 0, and FLastTime holds the time of the last record written
            // out.
            EXPECT_EQ(writer->FRecordCount, 0);
            EXPECT_EQ(writer->FLastTime, T(2005, 1, 1, 13, 20));
            EXPECT_TRUE(writer->FOpened);
        }
    }
    // Finish completes hour 13 with the record of 13:21 and M, then moves the part file to its
    // name. The part file is gone afterwards.
    writer->Finish();
    std::string expected;
    for (int hour = 0; hour < 14; ++hour)
        expected += Block("JAN0105", 1, hour, hours[hour]);
    EXPECT_EQ(ReadFileBytes(name), expected);
    EXPECT_FALSE(fs::exists(unfinished));
    EXPECT_EQ(Joined(Lines), expected);
    EXPECT_EQ(Opened, std::vector<std::string>{name}); // the reopen raises no event
}

TEST_F(IntermagnetTest, HeaderTextsShiftOrAreCut)
{
    struct Case {
        std::vector<std::string> texts; // IDC, COMP, GIN, COLA, LONG, DECBAS
        std::string header;
    };
    // Short texts are not padded, so later fields shift left. Long texts are cut to 3 characters
    // for IDC, 4 for COMP, 3 for GIN, 4 each for COLA and LONG, and 6 for DECBAS.
    const Case cases[] = {
        {{"OBS", "XYZF", "GIN", "COLA", "LONG", "DECBAS"},
         "OBS JAN0105   1 10 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR"},
        {{"AB", "XY", "G", "C", "L", "D"}, "AB JAN0105   1 10 XY R G CL D RRRRRRRRRRRRRRRR"},
        {{"ABCD", "XYZFG", "GINN", "COLAT", "LONGI", "DECBASE"},
         "ABC JAN0105   1 10 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR"},
        {{"", "", "", "", "", ""}, " JAN0105   1 10  R    RRRRRRRRRRRRRRRR"},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        Lines.clear();
        ClearFilterWindow(); // a run of its own
        auto writer = MakeWriter(60, c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4], c.texts[5]);
        writer->SetBaseDir(tmp.Dir());
        Put(*writer, T(2005, 1, 1, 10, 0), 0.0, 0.0, 0.0);
        ASSERT_FALSE(Lines.empty());
        EXPECT_EQ(Lines.front(), c.header);
    }
    // A header of full-width texts is 62 characters, so with CRLF it takes the 64 bytes of a data
    // line.
    EXPECT_EQ(std::string("OBS JAN0105   1 10 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR").size(), 62u);
}

TEST_F(IntermagnetTest, ComponentsAreRoundedHalfToEvenInTenths)
{
    struct Case {
        double x, y, z;
        std::string record;
    };
    // Tenths are rounded half to even: 12.25 gives 122.5 and then 122, -0.25 gives -2, and 9.75
    // gives 98. The expected 123 for 12.35 and 1 for 0.15 fit doubles lying just below those
    // halves. -99999.9 gives -999999, the widest negative seven characters hold, and -0.04 shows
    // as 0 without a sign. The widest positive shown is 9999998, because 9999999 marks a missing
    // component.
    const Case cases[] = {
        {12.25, 12.35, 0.15, "    122     123       1 999999"},
        {-0.25, -12.56, 9.75, "     -2    -126      98 999999"},
        {-99999.9, 0.0, 99999.94, "-999999       0  999999 999999"},
        {-0.04, 999999.8, 999999.84, "      0 9999998 9999998 999999"}, // the widest a field shows
    };
    auto writer = MakeWriter();
    std::map<int, std::string> records;
    int minute = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Put(*writer, T(2005, 1, 1, 0, minute), c.x, c.y, c.z), c.record);
        records[minute++] = c.record;
    }
    writer->Finish();
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 0, records));
    // None of these values counts as a missing component.
    EXPECT_EQ(writer->Summary().ComponentsMissing, 0);
}

TEST_F(IntermagnetTest, HeadersCarryTheDayOfTheYear)
{
    struct Case {
        int year, month, day;
        std::string monthDir, name, header;
    };
    // Day of the year: 5 January is 5, and 1 March 2005 is 31 + 28 + 1 = 60. In leap year 2004, 1
    // March is 61 and 31 December is 366. File names use a mixed-case month and a two-digit year,
    // while the header carries the same date in upper case.
    const Case cases[] = {
        {2005, 1, 5, "2005/01", "Jan0505.OBS", "OBS JAN0505   5 12 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR"},
        {2005, 3, 1, "2005/03", "Mar0105.OBS", "OBS MAR0105  60 12 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR"},
        {2004, 3, 1, "2004/03", "Mar0104.OBS", "OBS MAR0104  61 12 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR"},
        {2004, 12, 31, "2004/12", "Dec3104.OBS", "OBS DEC3104 366 12 XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR"},
    };
    auto writer = MakeWriter();
    // One writer runs over all four days. Each new day completes the old file and opens its own,
    // under its own year and month directory.
    for (const Case& c : cases)
        Put(*writer, T(c.year, c.month, c.day, 12, 0), 0.0, 0.0, 0.0);
    writer->Finish();
    for (const Case& c : cases)
        EXPECT_EQ(FileText(c.monthDir, c.name).substr(0, 64), c.header + "\r\n");
}

TEST_F(IntermagnetTest, AMonthChangeAtMidnightMovesToTheNewMonthDirectory)
{
    auto writer = MakeWriter();
    Put(*writer, T(2005, 1, 31, 23, 59), 1.0, 1.0, 1.0);
    Put(*writer, T(2005, 2, 1, 0, 0), 2.0, 2.0, 2.0);
    writer->Finish();
    // The new month gets its own directory, and 1 February's day of the year is 32.
    EXPECT_EQ(FileText("2005/01", "Jan3105.OBS"), Block("JAN3105", 31, 23, {{59, Rec(10, 10, 10)}}));
    EXPECT_EQ(FileText("2005/02", "Feb0105.OBS"), Block("FEB0105", 32, 0, {{0, Rec(20, 20, 20)}}));
}

TEST_F(IntermagnetTest, MonthDirectoryAndNameComeFromTheValuesTime)
{
    FilterCoefs = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}; // eleven taps: a value is decided five seconds after its time
    FilterCoefTexts.assign(11, "c");
    auto writer = MakeWriter(5);
    // Feeding starts at 23:59:45, whose window would reach back to 23:59:40, so that time gets no
    // value. 23:59:50 and 23:59:55 have all eleven samples.
    for (int second = 45; second < 60; ++second)
        Put(*writer, T(2005, 1, 31, 23, 59, second), 1.0, 1.0, 1.0);
    // The newest sample is of 1 February; the value returned is that of 23:59:55.
    EXPECT_EQ(Put(*writer, T(2005, 2, 1, 0, 0, 0), 2.0, 2.0, 2.0), Rec(10, 10, 10));
    writer->Finish(); // 00:00:00 has six of eleven samples: no value, no file
    EXPECT_EQ(Opened, std::vector<std::string>{PathOf("2005/01", "Jan3105.OBS")});
    // Within hour 23, 23:59:50 and 23:59:55 are positions 3590 / 5 = 718 and 3595 / 5 = 719.
    EXPECT_EQ(FileText("2005/01", "Jan3105.OBS"),
              Block("JAN3105", 31, 23, {{718, Rec(10, 10, 10)}, {719, Rec(10, 10, 10)}}, 5));
    EXPECT_FALSE(fs::exists(Tmp.Path() / "INTERMAGNET/2005/02"));
}

TEST_F(IntermagnetTest, NoCoefficientsWriteNothing)
{
    // With no coefficients, no sample yields a value, so the base directory gets no content at
    // all.
    FilterCoefs.clear();
    FilterCoefTexts.clear();
    auto writer = MakeWriter();
    for (int second = 0; second < 300; ++second)
        EXPECT_EQ(Put(*writer, T(2005, 1, 1, 0, 0, second), 1.0, 2.0, 3.0), "");
    writer->Finish();
    EXPECT_TRUE(fs::is_empty(Tmp.Path()));
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(Lines.empty());
}

TEST_F(IntermagnetTest, RecordsAreBitIdenticalWithTheWholeFilter)
{
    FilterCoefs = {0.013, -0.2, 0.31, 0.7, 0.31, -0.2, 0.013, 0.0001, 0.05};
    FilterCoefTexts.assign(FilterCoefs.size(), "c");
    // Sample i, at 03:00:i, takes its values from small remainders of i, so neighbouring seconds
    // differ and each window gives its own sum.
    const auto sample = [](int i) {
        return std::vector<double>{20000.0 + (i * 37 % 101) * 0.173, -300.0 + (i * 13 % 89) * 0.311,
                                   45000.0 - (i * 7 % 53) * 0.057};
    };
    auto writer = MakeWriter(5);
    std::vector<std::string> written;
    for (int i = 0; i < 400; ++i) {
        const std::string line = Put(*writer, T(2005, 1, 1, 3, 0, i), sample(i)[0], sample(i)[1], sample(i)[2]);
        if (!line.empty())
            written.push_back(line);
    }
    writer->Finish();

    // The plain sum over the last nine samples, C0 on the oldest, for the time of the fifth.
    std::vector<std::string> expected;
    // The value of grid time g is decided by the sample at g + 4. g runs 5, 10 … 395, which is 79
    // values. 03:00:00 has none, because its window would reach four seconds before the first
    // sample.
    for (int newest = 8; newest < 400; ++newest) {
        if ((newest - 4) % 5 != 0)
            continue;
        std::int64_t tenths[3];
        for (std::size_t j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 9; ++k)
                sum = sum + sample(newest - 8 + static_cast<int>(k))[j] * FilterCoefs[k];
            tenths[j] = RoundProductHalfEven(sum, 10.0);
        }
        expected.push_back(Rec(tenths[0], tenths[1], tenths[2]));
    }
    EXPECT_EQ(written.size(), 79u);
    EXPECT_EQ(written, expected);
}

TEST_F(IntermagnetTest, AnUnsafeExtensionIsRefusedBeforeAnyFileOpens)
{
    // Each refused extension holds a path separator, is a parent-directory name, or contains a
    // control character, and DEL counts as one.
    const std::string refused[] = {"../x", "a/b", "a\\b", "..", "A\tB", std::string("A\x7f"), "x\n", "/"};
    for (const std::string& ext : refused) {
        SCOPED_TRACE(ext);
        EXPECT_BASIC_EXCEPTION(CheckFileExtension(ext),
                               "Observatory code \"" + ext + "\" cannot serve as a file extension",
                               "TIntermagnetDataFile", "CheckFileExtension");
        ClearFilterWindow();
        auto writer = MakeWriter();
        writer->FExt = ext;
        // The check runs inside WriteDataFileT before any directory is made, so the base directory
        // stays empty.
        EXPECT_BASIC_EXCEPTION(Put(*writer, T(2005, 1, 1, 0, 0), 1.0, 1.0, 1.0),
                               "Observatory code \"" + ext + "\" cannot serve as a file extension",
                               "TIntermagnetDataFile", "WriteDataFileT");
        EXPECT_TRUE(fs::is_empty(Tmp.Path()));
    }
    // A dot, an underscore, non-ASCII bytes and an empty extension all pass.
    for (const std::string ext : {"OBS", "", "A.B", "ab_", "é"})
        EXPECT_NO_THROW(CheckFileExtension(ext)) << ext;
}

TEST_F(IntermagnetTest, FailuresInsideWriteDataCarryItsContext)
{
    // A regular file named blocker stands where the base directory should be, so creating
    // directories under it fails.
    WriteFileBytes(Tmp.Path() / "blocker", "x");
    auto writer = MakeWriter();
    writer->SetBaseDir(Tmp.Dir() + "blocker");
    EXPECT_BASIC_EXCEPTION(Put(*writer, T(2005, 1, 1, 0, 0), 1.0, 1.0, 1.0),
                           "Could not create directory " + Tmp.Dir() + "blocker/", "TIntermagnetDataFile",
                           "WriteDataFileT");
    // The failed open leaves the writer closed, yet FullName already holds the name the file would
    // have had.
    EXPECT_FALSE(writer->FOpened);
    EXPECT_EQ(writer->FullName(), Tmp.Dir() + "blocker/INTERMAGNET/2005/01/Jan0105.OBS");

    ClearFilterWindow(); // a run of its own
    auto other = MakeWriter();
    // An exception thrown by the echo hook comes out of WriteDataFileT with its message kept and
    // the writer's context added.
    other->OnWriteLine = [](TTextDataFile&, const std::string&) { throw std::runtime_error("echo failed"); };
    EXPECT_BASIC_EXCEPTION(Put(*other, T(2005, 1, 1, 0, 0), 1.0, 1.0, 1.0), "echo failed", "TIntermagnetDataFile",
                           "WriteDataFileT");
}

TEST_F(IntermagnetTest, PlacingARecordOnAClosedFileCarriesTheRecordContext)
{
    auto writer = MakeWriter();
    // Writing missing records needs an open file. Counts of zero or below write nothing and so
    // need no file.
    EXPECT_BASIC_EXCEPTION(writer->WriteMissingRecords(1), "File is not opened for writing", "TIntermagnetDateFile",
                           "WriteDateFile");
    EXPECT_NO_THROW(writer->WriteMissingRecords(0));
    EXPECT_NO_THROW(writer->WriteMissingRecords(-3));
}

TEST_F(IntermagnetTest, ReleasingTheWriterUnfinishedLeavesNoFile)
{
    {
        auto writer = MakeWriter();
        Put(*writer, T(2005, 1, 1, 23, 59), 1.0, 2.0, 3.0);
        // 10:04 of 2 January completes the first day's file. The block of hour 10 is then
        // unfinished when the writer goes out of scope without Finish.
        Put(*writer, T(2005, 1, 2, 10, 4), 1.0, 2.0, 3.0); // the first day is complete
    }
    std::map<int, std::string> lastMinute{{59, Rec(10, 20, 30)}};
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 23, lastMinute));
    // The destructor leaves neither the second day's name nor its part file on disk.
    EXPECT_FALSE(fs::exists(PathOf("2005/01", "Jan0205.OBS")));
    EXPECT_FALSE(fs::exists(PathOf("2005/01", ".Jan0205.part")));
    // The echo holds 31 lines of hour 23, the header of hour 10, and the lines of positions 0/1
    // and 2/3. Position 4 has no partner yet.
    EXPECT_EQ(Lines.size(), 31u + 3u) << "what was echoed stays echoed: a whole block, a header, two lines";
}

TEST_F(IntermagnetTest, ReleasingAFailedWriterNeverThrows)
{
    // /dev/full accepts opens but fails writes with ENOSPC. Where it is absent, the test is
    // skipped.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", Tmp.Path() / "full.OBS");
    const std::string name = Tmp.Dir() + "full.OBS";
    {
        auto writer = MakeWriter();
        writer->SetFileName(name);
        writer->AppendFile(); // the writer's file is now a full disk
        Put(*writer, T(2005, 1, 1, 10, 4), 1.0, 2.0, 3.0);
        // The record waits in the buffer until Finish, whose close then fails with ENOSPC.
        EXPECT_BASIC_EXCEPTION(writer->Finish(), "Could not close file " + name + ": " + IoReason(ENOSPC),
                               "TIntermagnetDataFile", "Finish");
        EXPECT_TRUE(writer->FOpened); // the handle is gone, so nothing more can be written
        // After the failed close the writer refuses further writes, even though FOpened stays
        // true.
        EXPECT_BASIC_EXCEPTION(Put(*writer, T(2005, 1, 1, 10, 5), 1.0, 2.0, 3.0), "File is not opened for writing",
                               "TIntermagnetDataFile", "WriteDataFileT");
    }
    {
        // The destructor meets the same failure here. An exception escaping a destructor would end
        // the program, so reaching SUCCEED shows the failure was kept inside.
        auto writer = MakeWriter();
        writer->SetFileName(name);
        writer->AppendFile();
        Put(*writer, T(2005, 1, 1, 10, 4), 1.0, 2.0, 3.0);
    } // the buffer cannot be written out: the destructor stays quiet
    SUCCEED();
}

namespace {

// The 91-coefficient example filter from the source tree.
const std::string ExampleFilter91 = IMF_SOURCE_DIR "/examples/filters/intermagnet-gaussian-1min-91.filter";

// Every second from..to (inclusive) of 1 January 2005 from 00:00:00 on, as
// whole seconds; the day of a second beyond 86399 is the next one.
void FeedSeconds(TIntermagnetDataFile& writer, int from, int to, double x, double y, double z)
{
    // EncodeSeconds gives a count of seconds, so day + second moves into 2 January past 86399
    // without any date arithmetic here.
    const std::int64_t day = EncodeSeconds(2005, 1, 1, 0, 0, 0);
    const std::vector<double> values = {x, y, z};
    std::string line;
    // WriteSample takes seconds instead of a TDateTime, and its returned line is dropped.
    for (int second = from; second <= to; ++second)
        writer.WriteSample(values, day + second, line);
}

// For example, S(10, 20) is 36000 + 1200 = 37200.
int S(int hour, int minute, int second = 0)
{
    return hour * 3600 + minute * 60 + second;
}

} // namespace

TEST_F(IntermagnetTest, AStepAcrossAGapGivesNoValueThatNeverExisted)
{
    // The loaded filter replaces the one-tap coefficients set in SetUp.
    SetFilterCoefficients(LoadFilterTexts(ExampleFilter91));
    ASSERT_EQ(FilterCoefs.size(), 91u);
    auto writer = MakeWriter();
    // Constant inputs come out through this filter as the same values, so a present minute reads
    // 173000, -3000 and 450000 tenths.
    FeedSeconds(*writer, S(10, 0), S(10, 10, 59), 17300.0, -300.0, 45000.0);
    FeedSeconds(*writer, S(10, 20), S(10, 30), 17400.0, -290.0, 45010.0); // nothing from 10:11:00 to 10:19:59
    writer->Finish();
    std::map<int, std::string> records;
    // A minute needs every second from 45 before it to 45 after it. 10:00 has only 10:00:00 to
    // 10:00:45, which is 46 samples, while 10:10's window ends at 10:10:45, inside the first feed.
    for (int minute = 1; minute <= 10; ++minute)
        records[minute] = Rec(173000, -3000, 450000);
    for (int minute = 21; minute <= 29; ++minute) // 10:20 from 46 of 91 samples, 10:30 from 46: none
        records[minute] = Rec(174000, -2900, 450100);
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 10, records));
    const TWriteSummary& summary = writer->Summary();
    EXPECT_EQ(summary.FilesWritten, 1);
    EXPECT_EQ(summary.ValuesWritten, 19);
    // 60 positions less 19 values leave 41 missing.
    EXPECT_EQ(summary.GridTimesMissing, 41); // every missing record of the file: 10:00, 10:11 to 10:20, 10:30 to 10:59
    EXPECT_EQ(summary.ComponentsMissing, 0);
}

TEST_F(IntermagnetTest, ADayStartingAt235920HasItsMidnightAndNoFileForTheDayBefore)
{
    SetFilterCoefficients(LoadFilterTexts(ExampleFilter91));
    auto writer = MakeWriter();
    std::vector<std::pair<std::int64_t, bool>> reported;
    // OnGridValue reports each decided grid time, as seconds, together with whether it got a
    // value.
    writer->OnGridValue = [&](const TGridValue& v) { reported.emplace_back(v.Second, v.Present); };
    FeedSeconds(*writer, S(23, 59, 20), 86400 + S(0, 2, 45), 17300.0, -300.0, 45000.0);
    writer->Finish();
    const std::int64_t midnight = EncodeSeconds(2005, 1, 2, 0, 0, 0);
    // 23:59 has 23:59:20 to 23:59:45, which is 26 samples. Midnight lacks 23:59:15 to 23:59:19,
    // five samples. 00:03 has 00:02:15 to 00:02:45, which is 31. 23:58 and 00:04, with no sample
    // in their windows, are not reported.
    EXPECT_EQ(reported, (std::vector<std::pair<std::int64_t, bool>>{{midnight - 60, false}, // 26 of 91
                                                                   {midnight, true},       // 86 of 91
                                                                   {midnight + 60, true},
                                                                   {midnight + 120, true},
                                                                   {midnight + 180, false}}));
    // The day before has no value, so no file opens for it.
    EXPECT_EQ(Opened, std::vector<std::string>{PathOf("2005/01", "Jan0205.OBS")});
    const std::string record = Rec(173000, -3000, 450000);
    EXPECT_EQ(FileText("2005/01", "Jan0205.OBS"), Block("JAN0205", 2, 0, {{0, record}, {1, record}, {2, record}}));
}

TEST_F(IntermagnetTest, ADayRangeWritesOnlyItsDaysWhileOtherDaysFeedTheFilter)
{
    SetFilterCoefficients(LoadFilterTexts(ExampleFilter91));
    auto writer = MakeWriter();
    // EncodeDate gives the day number that DayOfSeconds returns, so the two compare directly.
    const std::int64_t day2 = EncodeDate(2005, 1, 2);
    // Only grid times of days within the range are reported and written, while samples of other
    // days still enter the window.
    writer->SetDayRange(day2, day2);
    std::int64_t reported = 0, present = 0;
    writer->OnGridValue = [&](const TGridValue& v) {
        EXPECT_EQ(DayOfSeconds(v.Second), day2);
        ++reported;
        present += v.Present ? 1 : 0;
    };
    // The feed runs from 23:58 on 1 January to 00:02 on 3 January.
    FeedSeconds(*writer, S(23, 58), 2 * 86400 + S(0, 2), 17300.0, -300.0, 45000.0);
    writer->Finish();
    // 24 * 60 = 1440 grid times of 2 January.
    EXPECT_EQ(reported, 1440);
    EXPECT_EQ(present, 1440); // 00:00 and 23:59 have their whole windows from the days around
    EXPECT_EQ(Opened, std::vector<std::string>{PathOf("2005/01", "Jan0205.OBS")});
    std::map<int, std::string> full;
    for (int minute = 0; minute < 60; ++minute)
        full[minute] = Rec(173000, -3000, 450000);
    std::string expected;
    for (int hour = 0; hour < 24; ++hour)
        expected += Block("JAN0205", 2, hour, full);
    EXPECT_EQ(FileText("2005/01", "Jan0205.OBS"), expected);
    EXPECT_EQ(writer->Summary().FilesWritten, 1);
    EXPECT_EQ(writer->Summary().ValuesWritten, 1440);
    EXPECT_EQ(writer->Summary().GridTimesMissing, 0);
}

TEST_F(IntermagnetTest, AComponentWithoutAValueAndAMeasuredTotalFieldTakenFromARun)
{
    // The writer as an output of a run: grid values handed to it, not samples.
    struct Case {
        const char* name;
        std::uint8_t missing;
        bool fRecorded;
        double f;
        std::string record;
        std::vector<int> cannotBeShown;
    };
    const Case cases[] = {
        // 17310.25 * 10 = 173102.5 goes to the even neighbour.
        {"F not recorded", 0, false, 49150.1, " 173102   -4155  464780 999999", {}},
        {"a measured F in tenths, six characters", 0, true, 49150.14, " 173102   -4155  464780 491501", {}},
        {"Z missing alone", 0b0100, true, 49150.16, " 173102   -4155 9999999 491502", {}},
        {"F measured but missing", 0b1000, true, 49150.1, " 173102   -4155  464780 999999", {}},
        {"F too large for its six characters", 0, true, 99999.95, " 173102   -4155  464780 999999", {3}},
        {"F just fits", 0, true, 99999.84, " 173102   -4155  464780 999998", {}},
        {"the lowest F that fits", 0, true, -9999.9, " 173102   -4155  464780 -99999", {}},
    };
    auto writer = MakeWriter();
    std::vector<std::pair<TDateTime, int>> reported;
    // OnComponentMissing receives the grid time and component index of each component that cannot
    // be shown. Components marked in Missing are not reported there, but they are counted.
    writer->OnComponentMissing = [&](TDateTime time, int component) { reported.emplace_back(time, component); };
    std::map<int, std::string> records;
    std::vector<std::pair<TDateTime, int>> expectedReports;
    int minute = 0;
    std::int64_t missing = 0;
    for (const Case& c : cases) {
        TGridValue value;
        // SecondsOf converts the TDateTime to the writer's seconds.
        value.Second = SecondsOf(T(2005, 1, 1, 0, minute));
        value.Present = true;
        value.Values = {17310.25, -415.5, 46478.0, c.f};
        value.Missing = c.missing;
        value.FRecorded = c.fRecorded;
        writer->TakeGridValue(value);
        records[minute] = c.record;
        for (const int component : c.cannotBeShown)
            expectedReports.emplace_back(T(2005, 1, 1, 0, minute), component);
        // ComponentsMissing counts the set bits plus the components that cannot be shown: one each
        // for Z missing, F missing and F too large, 3 in all.
        missing += std::popcount(static_cast<unsigned>(c.missing)) + static_cast<std::int64_t>(c.cannotBeShown.size());
        ++minute;
    }
    TGridValue none;
    none.Second = SecondsOf(T(2005, 1, 1, 0, minute));
    none.FRecorded = true;
    writer->TakeGridValue(none); // nothing at all: a missing record, written by position
    writer->Finish();
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 0, records));
    EXPECT_EQ(reported, expectedReports);
    // Seven values are written, and the missing grid time at minute 7 is not one of them.
    EXPECT_EQ(writer->Summary().ValuesWritten, static_cast<std::int64_t>(std::size(cases)));
    EXPECT_EQ(writer->Summary().ComponentsMissing, missing);
}

TEST_F(IntermagnetTest, AGridTimeOfALaterDayOutsideTheRangeCompletesTheDaysFile)
{
    auto writer = MakeWriter();
    TGridValue value;
    value.Second = SecondsOf(T(2005, 1, 1, 10, 0));
    value.Present = true;
    value.Values = {1.0, 2.0, 3.0};
    writer->TakeGridValue(value);
    writer->GridTimePassed(SecondsOf(T(2005, 1, 1, 23, 59))); // the same day: nothing whole yet
    EXPECT_FALSE(fs::exists(PathOf("2005/01", "Jan0105.OBS")));
    // A grid time of the next day finishes the file and gives it its name before Finish.
    writer->GridTimePassed(SecondsOf(T(2005, 1, 2, 0, 0)));
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 10, {{0, Rec(10, 20, 30)}}))
        << "under its name before the run's end";
    writer->Finish();
    // Finish has nothing to add, so the file counts once.
    EXPECT_EQ(writer->Summary().FilesWritten, 1);
}

TEST_F(IntermagnetTest, AComponentThatCannotBeShownIsWrittenMissingAndTheRunGoesOn)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y, z;
        std::string record;
        std::vector<int> missing;
    };
    const Case cases[] = {
        {9.9e9, 1.0, 2.0, "9999999      10      20 999999", {0}},
        {1.0, 1e20, -1e20, "     10 9999999 9999999 999999", {1, 2}},
        {999999.9, 999999.8, -99999.9, "9999999 9999998 -999999 999999", {0}},
        {-100000.0, inf, std::nan(""), "9999999 9999999 9999999 999999", {0, 1, 2}},
        {-1e300, 3.0, -inf, "9999999      30 9999999 999999", {0, 2}},
        {1.0, 2.0, 3.0, "     10      20      30 999999", {}},
    };
    auto writer = MakeWriter();
    std::vector<std::pair<TDateTime, int>> reported;
    writer->OnComponentMissing = [&](TDateTime time, int component) { reported.emplace_back(time, component); };
    std::vector<std::pair<TDateTime, int>> expectedReports;
    std::map<int, std::string> records;
    int minute = 0;
    std::int64_t missing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(Put(*writer, T(2005, 1, 1, 0, minute), c.x, c.y, c.z), c.record);
        for (const int component : c.missing)
            expectedReports.emplace_back(T(2005, 1, 1, 0, minute), component);
        missing += static_cast<std::int64_t>(c.missing.size());
        records[minute++] = c.record;
    }
    writer->Finish();
    const std::string text = FileText("2005/01", "Jan0105.OBS");
    EXPECT_EQ(text, Block("JAN0105", 1, 0, records));
    // Missing components keep each record at 30 characters, so each line stays 64 bytes.
    EXPECT_EQ(text.size(), 31u * 64u) << "every line 64 bytes";
    EXPECT_EQ(reported, expectedReports);
    EXPECT_EQ(writer->Summary().ComponentsMissing, missing);
    // Counted as a reader of the file counts: three components that cannot be
    // shown make a missing record, which the rest of the hour block joins.
    EXPECT_EQ(writer->Summary().ValuesWritten, 5);
    // The all-missing record of the fourth case plus the 54 positions after the sixth value make
    // 55 missing of 60.
    EXPECT_EQ(writer->Summary().GridTimesMissing, 55);
}

TEST_F(IntermagnetTest, AStepBackStartsANewSeriesInTheNextFile)
{
    FilterCoefs = {0.0, 1.0, 0.0};
    FilterCoefTexts = {"0", "1", "0"};
    auto writer = MakeWriter();
    // Seconds 09:59:59 to 10:02:00 give values at 10:00 and 10:01, while 10:02 waits for 10:02:01.
    FeedSeconds(*writer, S(9, 59, 59), S(10, 2), 1.0, 1.0, 1.0);
    EXPECT_EQ(Opened.size(), 1u);
    // Back to 10:00:59: 10:02 (two of three samples) is decided without a value,
    // and the new series' 10:01 is not after the file's last record.
    FeedSeconds(*writer, S(10, 0, 59), S(10, 3, 1), 2.0, 2.0, 2.0);
    writer->Finish();
    // The first file ends at 10:01, with 10:02 missing. The new series' 10:01, 10:02 and 10:03 go
    // to Jan0105_0.OBS, making five values over two files.
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"),
              Block("JAN0105", 1, 10, {{0, Rec(10, 10, 10)}, {1, Rec(10, 10, 10)}}));
    EXPECT_EQ(FileText("2005/01", "Jan0105_0.OBS"),
              Block("JAN0105", 1, 10, {{1, Rec(20, 20, 20)}, {2, Rec(20, 20, 20)}, {3, Rec(20, 20, 20)}}));
    EXPECT_EQ(writer->Summary().FilesWritten, 2);
    EXPECT_EQ(writer->Summary().ValuesWritten, 5);
}

TEST_F(IntermagnetTest, ARepeatedTimeShiftsNothing)
{
    auto writer = MakeWriter();
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 11, 5), 1.0, 1.0, 1.0), Rec(10, 10, 10));
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 11, 5), 2.0, 2.0, 2.0), ""); // its minute is decided already
    EXPECT_EQ(Put(*writer, T(2005, 1, 1, 11, 6), 3.0, 3.0, 3.0), Rec(30, 30, 30));
    writer->Finish();
    EXPECT_EQ(Opened.size(), 1u);
    // The first value of 11:05 stays; the second is dropped, not moved to another position.
    EXPECT_EQ(FileText("2005/01", "Jan0105.OBS"), Block("JAN0105", 1, 11, {{5, Rec(10, 10, 10)}, {6, Rec(30, 30, 30)}}));
}

TEST_F(IntermagnetTest, DatesBefore1900GiveTheirOwnDayHourAndFile)
{
    auto writer = MakeWriter(5);
    // Feeds seconds 09:59:55 to 10:03:04 of 1 June 1850, with x equal to the second of the day
    // modulo 100, so each record shows which sample it came from.
    for (int second = S(9, 59, 55); second <= S(10, 3, 4); ++second)
        Put(*writer, EncodeDateTime(1850, 6, 1, second / 3600, second / 60 % 60, second % 60), second % 100,
            -1.0, 2.0);
    writer->Finish();
    // 1850 files go to INTERMAGNET/1850/06, with a name ending in 50.
    ASSERT_EQ(Opened, std::vector<std::string>{Tmp.Dir() + "INTERMAGNET/1850/06/Jun0150.OBS"});
    // 1 June 1850 is day 31 + 28 + 31 + 30 + 31 + 1 = 152, since 1850 is not a leap year.
    std::string expected = Header("JUN0150", 152, 9) + "\r\n";
    // 09:59:55 is position 719, the last of hour 9, so 359 missing lines come before it.
    for (int i = 0; i < 359; ++i)
        expected += M + "  " + M + "\r\n";
    expected += M + "  " + Rec(S(9, 59, 55) % 100 * 10, -10, 20) + "\r\n";
    std::map<int, std::string> hour10;
    // Positions 0 to 36 reach 10:03:00, while 10:03:04 is off the grid.
    for (int position = 0; position <= 36; ++position)
        hour10[position] = Rec((S(10, 0) + 5 * position) % 100 * 10, -10, 20);
    expected += Block("JUN0150", 152, 10, hour10, 5);
    EXPECT_EQ(ReadFileBytes(Opened.front()), expected);
}

TEST_F(IntermagnetTest, AContinuousSeriesIsWrittenAsBefore)
{
    // The files of 22:30:00 on 1 January 2005 to 01:30:03 on 2 January through
    // the example filter, as they were written while the window was a count of samples.
    SetFilterCoefficients(LoadFilterTexts(ExampleFilter91));
    // Uses header texts of its own and the extension TST.
    auto writer = MakeWriter(60, "TST", "XYZF", "EDI", "0339", "3567", "000000");
    writer->FExt = "TST";
    const std::int64_t start = EncodeSeconds(2005, 1, 1, 22, 30, 0);
    std::string line;
    // Negative hundredths are divided as magnitudes and then negated, so h and -h give exact
    // mirror values. For example, -30000 gives -300.0.
    const auto hundredths = [](std::int64_t h) { return h < 0 ? -(static_cast<double>(-h) / 100) : h / 100.0; };
    // Each second's components come from i through modular products, so values change from second
    // to second without a random source.
    for (std::int64_t i = 0; i <= 3 * 3600 + 3; ++i) {
        const std::vector<double> values = {hundredths(1730000 + i * 7919 % 100000),
                                            hundredths(-30000 + i * 104729 % 20000),
                                            hundredths(4500000 + i * 1299709 % 500000)};
        writer->WriteSample(values, start + i, line);
    }
    writer->Finish();
    const std::string data = IMF_TEST_DATA_DIR "/datafiles/";
    // Both day files must match the stored files byte for byte.
    EXPECT_EQ(FileText("2005/01", "Jan0105.TST"), ReadFileBytes(data + "continuous-91-Jan0105.TST"));
    EXPECT_EQ(FileText("2005/01", "Jan0205.TST"), ReadFileBytes(data + "continuous-91-Jan0205.TST"));
}
