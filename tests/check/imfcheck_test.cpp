// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "check/dayfilecheck.h"
#include "check/dayfilefolder.h"
#include "check/imfcheckcommand.h"
#include "datafiles/iaga2002datafile.h"
#include "iaga2002station.h"
#include "testhelpers.h"
#include "util/datetime.h"

namespace fs = std::filesystem;

namespace {

// One missing IMFV1.22 record: three 7-wide components and a 6-wide F, 30 characters. Two records
// with two blanks between them make a 62-character data line, 64 bytes with CR LF.
const std::string M = "9999999 9999999 9999999 999999";

// Rec(123, -57, 890) gives "    123     -57     890 999999". The reports read these numbers in
// tenths: 123 shows as 12.3.
std::string Rec(long long x, long long y, long long z)
{
    char text[64];
    std::snprintf(text, sizeof text, "%7lld %7lld %7lld 999999", x, y, z);
    return text;
}

// An IMFV1.22 header line of station TST with the fields given.
std::string Header(const std::string& code, const std::string& date, int dayOfYear, int hour, char type = 'R')
{
    // The fields give a 62-character line with the data type in column 25, so a four-letter code
    // makes the line one character too long.
    char header[100];
    std::snprintf(header, sizeof header, "%s %s %3d %02d XYZF %c EDI 03393567 000000 RRRRRRRRRRRRRRRR", code.c_str(),
                  date.c_str(), dayOfYear, hour, type);
    return header;
}

// An hour block of 1-minute IMFV1.22 under the header given: 30 lines, minute
// 0 and 1 holding the records given, the rest missing.
std::string BlockUnder(const std::string& header, const std::string& first = M, const std::string& second = M)
{
    std::string text = header + "\r\n" + first + "  " + second + "\r\n";
    for (int line = 1; line < 30; ++line)
        text += M + "  " + M + "\r\n";
    return text;
}

// An hour block of 15 March 2024 as this program writes it.
std::string Block(int hour, const std::string& first = M, const std::string& second = M)
{
    // Day 75 of the leap year 2024 is 15 March (31 + 29 + 15).
    return BlockUnder(Header("TST", "MAR1524", 75, hour), first, second);
}

// An IAGA-2002 data record of 15 March 2024 at the second of the day given,
// X as given (F9.2 after a blank), Y and Z missing, F not recorded.
std::string IagaRecord(int second, const std::string& x = "  99999.00", const std::string& fraction = "000")
{
    char text[100];
    // The time is split from the second of the day: 3661 gives 01:01:01. Each record is 70
    // characters, 72 bytes with CR LF, the step the tests use to cut one record out.
    std::snprintf(text, sizeof text, "2024-03-15 %02d:%02d:%02d.%s 075   %s  99999.00  99999.00  88888.00\r\n",
                  second / 3600, second / 60 % 60, second % 60, fraction.c_str(), x.c_str());
    return text;
}

// The errors of a report, in its order: its lines from the second up to the counts.
std::vector<std::string> ReportedErrors(const std::string& report)
{
    std::vector<std::string> errors;
    std::istringstream lines(report);
    std::string line;
    // The first line is the file's verdict; errors follow, indented by two blanks, until the "
    // values " summary. std::min keeps substr from failing on a line shorter than two characters.
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.starts_with("  values "))
        errors.push_back(line.substr(std::min<std::size_t>(2, line.size())));
    return errors;
}

// Three contiguous hours, 10 to 12, with two values at 10:00 and 10:01.
std::string GoodImf()
{
    // Three hours of one-minute values are 180 grid times; two are present, so the report counts
    // 178 missing.
    return Block(10, Rec(123, -57, 890), Rec(-1, 0, 475999)) + Block(11) + Block(12);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ImfCheckTest : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = Dir.Path() / name;
        WriteFileBytes(path, bytes);
        return path.string();
    }
    // Runs imfcheck as the command does; gives the exit status.
    int Run(const std::vector<std::string>& args)
    {
        // Both streams are emptied, so each run's output is read alone.
        Out.str("");
        Err.str("");
        return RunImfCheck(args, Out, Err);
    }
    // An IAGA-2002 day file from our own writer: 2024-03-15, 1-minute, two values.
    std::string IagaFile() const
    {
        TIaga2002DataFile writer(60, TestIaga2002Header("56.100", "356.700"));
        writer.SetBaseDir(Dir.Dir());
        const std::int64_t day = EncodeDate(2024, 3, 15);
        TGridValue value;
        value.Present = true;
        // The second after midnight plus 60 is 00:01:00, the record that the fault cases below
        // edit.
        value.Second = day * 86400 + 60;
        value.Values = {12345.678, -234.5, 0.125};
        writer.WriteGridValue(value);
        value.Second = day * 86400 + 23 * 3600;
        // The third value, 1e9, reads back as no value: the Z column of the 23:00 line is empty
        // and Z's min and max come from 0.125 alone.
        value.Values = {-1.0, 2.0, 1e9};
        writer.WriteGridValue(value);
        writer.Finish();
        // The path where the writer puts the day file, under IAGA2002/yyyy/mm; the file is not
        // looked up.
        return (Dir.Path() / "IAGA2002" / "2024" / "03" / "tst20240315vmin.min").string();
    }

    // The header records of our writer's IAGA-2002 file, up to the data header.
    std::string IagaHead() const
    {
        const std::string good = ReadFileBytes(IagaFile());
        // The writer writes a record for every grid time, so the 00:00:00 record is the first line
        // after the header.
        return good.substr(0, good.find("2024-03-15 00:00:00.000"));
    }

    TempDir Dir;
    std::ostringstream Out, Err;
};

// One small faulty file a row, and every error line its report must give.
struct TFaultyFile {
    const char* Fault;
    std::string Name;
    std::string Bytes;
    std::vector<std::string> Errors;
    // Options go before the file path in the arguments.
    std::vector<std::string> Options = {};
};

TEST_F(ImfCheckTest, ACorrectImfFileHoldsAndIsSummed)
{
    const std::string path = File("Mar1524.TST", GoodImf());
    EXPECT_EQ(Run({path}), 0);
    // Worked: X ranges from -1 tenths (-0.1) to 123 (12.3), Z from 890 (89.0) to 475999 (47599.9).
    // F is missing in every record, so it has no values. First and last are the bounds of the
    // hours held, not those of the present values.
    EXPECT_EQ(Out.str(), path + ": IMFV1.22, holds\n"
                                "  values 2, missing 178, every 60 s\n"
                                "  first 2024-03-15 10:00:00, last 2024-03-15 12:59:00\n"
                                "  X min -0.1, max 12.3\n"
                                "  Y min -5.7, max 0.0\n"
                                "  Z min 89.0, max 47599.9\n"
                                "  F no values\n");
    EXPECT_EQ(Err.str(), "");
}

TEST_F(ImfCheckTest, EachStructuralFaultOfAnImfFileIsNamedWithItsLine)
{
    const std::string good = GoodImf();
    std::string shortBlock = good;
    shortBlock.erase(shortBlock.find(M + "  " + M + "\r\n"), 64); // line 3 of the first block
    std::string longLine = good;
    longLine.insert(64 + 62, " "); // line 2 gets 63 characters
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Error;
    } cases[] = {
        {"Mar1524.TST", shortBlock, "line 1: the block has 29 data lines, not 30"},
        {"Mar1524.TST", Block(10) + Block(12), "line 32: hour 12 follows hour 10: the hours between are missing"},
        {"Mar1524.TST", longLine, "line 2: is 65 bytes long, not 64 (62 characters and CR LF)"},
        {"Mar1524.TST", Replaced(good, "\r\n", "\n"), "line 1: ends with LF, not CR LF (93 lines do)"},
        {"Mar1624.TST", good, "header date MAR1524 differs from the file name Mar1624.TST"},
        {"Mar1524.TST", Replaced(good, "MAR1524  75", "MAR1524  76"),
         "line 1: day of the year \" 76\" is not that of MAR1524 (75)"},
        {"Mar1524.TST", Replaced(good, "RRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRX"), "line 1: header does not end with sixteen R"},
        {"Mar1524.TST", Replaced(good, Rec(123, -57, 890), "    123     -57  89,0   999999"),
         "line 2: record 1 is not of the form \"%7d %7d %7d %6d\""},
    };
    for (const auto& c : cases) {
        const std::string path = File(c.Name, c.Bytes);
        EXPECT_EQ(Run({path}), 1) << c.Error;
        const std::string report = Out.str();
        EXPECT_NE(report.find(path + ": IMFV1.22, does not hold\n"), std::string::npos) << report;
        EXPECT_NE(report.find("  " + std::string(c.Error) + "\n"), std::string::npos) << report;
        fs::remove(path);
    }
}

TEST_F(ImfCheckTest, FiveSecondFilesAsThisProgramWritesThem)
{
    char header[80];
    // One hour of five-second values: 360 lines of two records each give the 720 CSV lines checked
    // below.
    std::snprintf(header, sizeof header, "TST MAR1524  75 %02d XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR", 0);
    std::string text = std::string(header) + "\r\n" + M + "  " + Rec(10, 20, 30) + "\r\n";
    for (int line = 1; line < 360; ++line)
        text += M + "  " + M + "\r\n";
    EXPECT_EQ(Run({"--values", File("Mar1524.TST", text)}), 0);
    const std::string csv = Out.str();
    // rfind with position 0 can match only at the start, so this tests a prefix. The values 10,
    // 20, 30 sit in the second record, 00:00:05, and read as 1.0, 2.0, 3.0.
    EXPECT_EQ(csv.rfind("2024-03-15 00:00:00,,,,\n2024-03-15 00:00:05,1.0,2.0,3.0,\n"
                        "2024-03-15 00:00:10,,,,\n",
                        0),
              0u);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 720);
}

TEST_F(ImfCheckTest, ValuesOfAnImfFile)
{
    EXPECT_EQ(Run({"--values", File("Mar1524.TST", Block(23, Rec(123, -57, 890), Rec(-1, 0, 475999)))}), 0);
    // CSV columns are time, X, Y, Z, F; F is missing, so every line ends with an empty field.
    std::string expected = "2024-03-15 23:00:00,12.3,-5.7,89.0,\n2024-03-15 23:01:00,-0.1,0.0,47599.9,\n";
    for (int minute = 2; minute < 60; ++minute) {
        char line[64];
        std::snprintf(line, sizeof line, "2024-03-15 23:%02d:00,,,,\n", minute);
        expected += line;
    }
    EXPECT_EQ(Out.str(), expected);
}

TEST_F(ImfCheckTest, OurIagaFileHoldsAndItsValuesReadBack)
{
    const std::string path = IagaFile();
    EXPECT_EQ(Run({path}), 0);
    // 1440 grid times in a day less the 2 present make 1438 missing; Z's only value, 0.125, is
    // shown as 0.12.
    EXPECT_EQ(Out.str(), path + ": IAGA-2002, holds\n"
                                "  values 2, missing 1438, every 60 s\n"
                                "  first 2024-03-15 00:00:00, last 2024-03-15 23:59:00\n"
                                "  X min -1.00, max 12345.68\n"
                                "  Y min -234.50, max 2.00\n"
                                "  Z min 0.12, max 0.12\n"
                                "  F no values\n");
    EXPECT_EQ(Run({"--values", path}), 0);
    const std::string csv = Out.str();
    EXPECT_EQ(csv.rfind("2024-03-15 00:00:00,,,,\n2024-03-15 00:01:00,12345.68,-234.50,0.12,\n"
                        "2024-03-15 00:02:00,,,,\n",
                        0),
              0u);
    EXPECT_NE(csv.find("\n2024-03-15 23:00:00,-1.00,2.00,,\n"), std::string::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1440);
}

TEST_F(ImfCheckTest, StructuralFaultsOfAnIagaFile)
{
    // The 00:01 record, up to the end of its X value, which the cases below edit.
    const std::string good = ReadFileBytes(IagaFile());
    const std::string record = "2024-03-15 00:01:00.000 075     12345.68";
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Error;
    } cases[] = {
        {"tst20240316vmin.min", good, "line 14: date 2024-03-15 differs from the file name"},
        {"tst20240315vmin.min", Replaced(good, record, "2024-03-15 00:01:00.000 076     12345.68"),
         "line 15: day of the year 076 is not that of 2024-03-15"},
        {"tst20240315vmin.min", Replaced(good, record, "2024-03-15 00:01:00.000 075    12345.68"),
         "line 15: is 69 characters long, not 70"},
        {"tst20240315vmin.min", Replaced(good, " IAGA Code              TST", " IAGA Code             TST "),
         "line 4: the value of \"IAGA Code\" does not start in column 25"},
        {"tst20240315vmin.min", Replaced(good, "Variation ", "Final     "),
         "Data Type \"Final\" is not Variation, Provisional, Quasi-definitive or Definitive"},
        {"tst20240315vmin.min", Replaced(good, " Elevation ", " Height    "),
         "line 7: \"Height\" where \"Elevation\" belongs"},
        {"tst20240315vmin.min", Replaced(good, "2024-03-15 00:02:00.000", "2024-03-15 00:00:00.000"),
         "line 16: time does not follow the record before"},
    };
    for (const auto& c : cases) {
        const std::string path = File(c.Name, c.Bytes);
        EXPECT_EQ(Run({path}), 1) << c.Error;
        const std::string report = Out.str();
        EXPECT_NE(report.find(path + ": IAGA-2002, does not hold\n"), std::string::npos) << report;
        EXPECT_NE(report.find("  " + std::string(c.Error) + "\n"), std::string::npos) << report;
        fs::remove(path);
    }
}

TEST_F(ImfCheckTest, IagaFilesWithLfLineEndsHoldWhenEveryLineHasThem)
{
    const std::string good = ReadFileBytes(IagaFile());
    EXPECT_EQ(Run({File("tst20240315vmin.min", Replaced(good, "\r\n", "\n"))}), 0) << Out.str();
    std::string mixed = good;
    // Searching from byte 2000 lands inside the records, so a single line ends with LF while all
    // the others keep CR LF.
    mixed.replace(mixed.find("\r\n", 2000), 2, "\n");
    EXPECT_EQ(Run({File("tst20240315vmin.min", mixed)}), 1);
}

TEST_F(ImfCheckTest, ExitStatuses)
{
    const std::string good = File("Mar1524.TST", GoodImf());
    const std::string bad = File("Mar1624.TST", GoodImf());
    // 0 only when every file holds; 1 when any fails or cannot be read; 2 for a usage error, such
    // as no file or an unknown option.
    EXPECT_EQ(Run({good, good}), 0);
    EXPECT_EQ(Run({good, bad}), 1);
    EXPECT_EQ(Run({(Dir.Path() / "none.TST").string()}), 1);
    EXPECT_NE(Out.str().find("cannot be read"), std::string::npos);
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(Err.str().find("no file given"), std::string::npos);
    EXPECT_EQ(Run({"--value", good}), 2);
    EXPECT_NE(Err.str().find("unknown option --value"), std::string::npos);
    // With --values the report moves to the error output, as the check below reads.
    EXPECT_EQ(Run({"--values", bad}), 1);
    EXPECT_NE(Err.str().find("does not hold"), std::string::npos);
}

TEST_F(ImfCheckTest, TheProgramGivesTheSameStatuses)
{
    const std::string good = File("Mar1524.TST", GoodImf());
    const std::string bad = File("Mar1624.TST", GoodImf());
    const auto status = [](const std::string& command) {
        // std::system returns a wait status; an end by a signal maps to -1, which matches none of
        // the expected statuses.
        const int raw = std::system((command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status(std::string(IMFCHECK_PATH) + " " + good), 0);
    EXPECT_EQ(status(std::string(IMFCHECK_PATH) + " " + good + " " + bad), 1);
    EXPECT_EQ(status(std::string(IMFCHECK_PATH)), 2);
}


TEST_F(ImfCheckTest, FaultyImfFilesAreRefusedWithTheirExactErrors)
{
    // -1000000 needs eight characters, so the record widens the line to 65 bytes and both errors
    // are given.
    const std::string wide = "-1000000     -57     890 999999";   // X needs eight characters
    const std::string wideF = "    123     -57     890 1000000";  // F needs seven
    const TFaultyFile cases[] = {
        {"header dated JAN1500 with day of year 014", "Jan1500.TST",
         BlockUnder(Header("TST", "JAN1500", 14, 10)),
         {"line 1: day of the year \" 14\" is not that of JAN1500 (15)"}},
        {"a name and a header FEB3024", "Feb3024.TST", BlockUnder(Header("TST", "FEB3024", 61, 10)),
         {"line 1: date \"FEB3024\" names no day: Feb 2024 has 29 days"}},
        {"a second block whose header carries another date", "Mar1524.TST",
         Block(10) + BlockUnder(Header("TST", "MAR1624", 76, 11)),
         {"line 32: date MAR1624 differs from the first header's MAR1524"}},
        {"a second block of another station", "Mar1524.TST", Block(10) + BlockUnder(Header("ESK", "MAR1524", 75, 11)),
         {"line 32: observatory code ESK differs from the first header's TST"}},
        {"an observatory code of two letters", "Mar1524.TS", BlockUnder(Header("TS ", "MAR1524", 75, 10)),
         {"line 1: observatory code \"TS \" is not three capital letters A to Z",
          "observatory code TS  differs from the file name's extension \"TS\""}},
        {"an observatory code of four letters", "Mar1524.TST", BlockUnder(Header("TSTX", "MAR1524", 75, 10)),
         {"line 1: is 65 bytes long, not 64 (62 characters and CR LF)"}},
        {"an observatory code in lower case", "Mar1524.abc", BlockUnder(Header("abc", "MAR1524", 75, 10)),
         {"line 1: observatory code \"abc\" is not three capital letters A to Z",
          "observatory code abc differs from the file name's extension \"abc\""}},
        {"an observatory code that starts with a digit", "Mar1524.1AB", BlockUnder(Header("1AB", "MAR1524", 75, 10)),
         {"line 1: data before the first header (31 lines)", "no header line"}},
        {"data type X in column 25", "Mar1524.TST", BlockUnder(Header("TST", "MAR1524", 75, 10, 'X')),
         {"line 1: data type \"X\" is not R, A, Q or D"}},
        {"a component wider than its seven characters", "Mar1524.TST", Block(10, wide),
         {"line 2: is 65 bytes long, not 64 (62 characters and CR LF)",
          "line 2: record 1 field 1 \"-1000000\" is wider than its 7 characters"}},
        {"an F wider than its six characters", "Mar1524.TST", Block(10, M, wideF),
         {"line 2: is 65 bytes long, not 64 (62 characters and CR LF)",
          "line 2: record 2 field 4 \"1000000\" is wider than its 6 characters"}},
    };
    for (const TFaultyFile& c : cases) {
        const std::string path = File(c.Name, c.Bytes);
        std::vector<std::string> args = c.Options;
        args.push_back(path);
        EXPECT_EQ(Run(args), 1) << c.Fault;
        EXPECT_EQ(Out.str().substr(0, Out.str().find('\n')), path + ": IMFV1.22, does not hold") << c.Fault;
        EXPECT_EQ(ReportedErrors(Out.str()), c.Errors) << c.Fault << "\n" << Out.str();
        fs::remove(path);
    }
}

TEST_F(ImfCheckTest, FaultyIagaFilesAreRefusedWithTheirExactErrors)
{
    const std::string head = IagaHead();
    const std::string good = ReadFileBytes(IagaFile());
    // The whole day but for its first hour, its last 100 minutes or 10:20.
    const std::size_t hour1 = good.find("2024-03-15 01:00:00.000");
    const std::size_t last100 = good.find("2024-03-15 22:20:00.000");
    const std::size_t at1020 = good.find("2024-03-15 10:20:00.000");
    // Three missing records at 00:00, 00:01 and 00:02, enough for a file that holds with
    // --partial.
    const std::string records = IagaRecord(0) + IagaRecord(60) + IagaRecord(120);
    const std::vector<std::string> partial = {"--partial"};
    const TFaultyFile cases[] = {
        {"a record time 00:01:00.500", "tst20240315vmin.min",
         head + IagaRecord(0) + IagaRecord(60, "  99999.00", "500") + IagaRecord(120),
         {"line 15: time 00:01:00.500 is not on a whole second",
          "line 16: no record for 2024-03-15 00:01:00, the first of 1 grid time without one"},
         partial},
        {"a repeated record time", "tst20240315vmin.min", head + IagaRecord(0) + IagaRecord(60) + IagaRecord(60),
         {"line 16: time does not follow the record before"}, partial},
        {"a latitude of 120", "tst20240315vmin.min",
         Replaced(head, " Geodetic Latitude      56.100 ", " Geodetic Latitude      120.000") + records,
         {"Geodetic Latitude \"120.000\" is not a number from -90 to 90"}, partial},
        {"an IAGA code of two letters", "tst20240315vmin.min",
         Replaced(head, " IAGA Code              TST", " IAGA Code              TS ") + records,
         {"IAGA Code \"TS\" is not three capital letters A to Z",
          "IAGA Code TS differs from the file name tst20240315vmin.min",
          "line 13: data header is not \"DATE       TIME         DOY     TSX       TSY       TSZ       TSF    |\""},
         partial},
        {"an IAGA code of four letters", "tst20240315vmin.min",
         Replaced(head, " IAGA Code              TST ", " IAGA Code              TSTX") + records,
         {"IAGA Code \"TSTX\" is not three capital letters A to Z",
          "IAGA Code TSTX differs from the file name tst20240315vmin.min",
          "line 13: data header is not \"DATE       TIME         DOY     TSTXX     TSTXY     TSTXZ     TSTXF  |\""},
         partial},
        {"an elevation that is no number", "tst20240315vmin.min",
         Replaced(head, " Elevation              120 ", " Elevation              abc ") + records,
         {"Elevation \"abc\" is not a number"}, partial},
        {"a value at or above 88888 that is neither code", "tst20240315vmin.min",
         head + IagaRecord(0, "  88888.50") + IagaRecord(60, "  99999.01") + IagaRecord(120, "  88888.00"),
         {"line 14: element 1 is 88888.50, at or above 88888 but neither 88888.00 nor 99999.00",
          "line 15: element 1 is 99999.01, at or above 88888 but neither 88888.00 nor 99999.00"},
         partial},
        {"minute records in a file named sec", "tst20240315vsec.sec", head + records,
         {"line 15: the records are 60 s apart, not seconds as \"sec\" in the file name says"}, partial},
        {"seven-second records", "tst20240315vsec.sec", head + IagaRecord(0) + IagaRecord(7) + IagaRecord(14),
         {"line 15: the records are 7 s apart, which does not divide a minute"}, partial},
        {"half-minute records in a file named min", "tst20240315vmin.min",
         head + IagaRecord(0) + IagaRecord(30) + IagaRecord(60),
         {"line 15: the records are 30 s apart, not whole minutes as \"min\" in the file name says",
          "line 15: time 00:00:30 is off the grid of every 60 s"},
         partial},
        {"records cut 100 short", "tst20240315vmin.min", good.substr(0, last100),
         {"no record for 2024-03-15 22:20:00, the first of 100 grid times without one (the records end at "
          "22:19:00)"}},
        {"a skipped grid time", "tst20240315vmin.min", good.substr(0, at1020) + good.substr(at1020 + 72),
         {"line 634: no record for 2024-03-15 10:20:00, the first of 1 grid time without one"}},
        {"a skipped grid time, partial", "tst20240315vmin.min", good.substr(0, at1020) + good.substr(at1020 + 72),
         {"line 634: no record for 2024-03-15 10:20:00, the first of 1 grid time without one"}, partial},
        {"a late start", "tst20240315vmin.min", head + good.substr(hour1),
         {"line 14: no record for 2024-03-15 00:00:00, the first of 60 grid times without one"}},
        {"no data records", "tst20240315vmin.min", head, {"no data records"}, partial},
    };
    for (const TFaultyFile& c : cases) {
        const std::string path = File(c.Name, c.Bytes);
        std::vector<std::string> args = c.Options;
        args.push_back(path);
        EXPECT_EQ(Run(args), 1) << c.Fault;
        EXPECT_EQ(Out.str().substr(0, Out.str().find('\n')), path + ": IAGA-2002, does not hold") << c.Fault;
        EXPECT_EQ(ReportedErrors(Out.str()), c.Errors) << c.Fault << "\n" << Out.str();
        fs::remove(path);
    }
}

TEST_F(ImfCheckTest, PartialAcceptsAnIagaFileThatStartsLateOrEndsEarly)
{
    const std::string good = ReadFileBytes(IagaFile());
    const std::string head = IagaHead();
    // Whole hours from the start of the day up to the last complete hour, and a day from 01:00.
    const std::string early = File("tst20240315vmin.min", good.substr(0, good.find("2024-03-15 13:00:00.000")));
    EXPECT_EQ(Run({early}), 1);
    EXPECT_EQ(Run({"--partial", early}), 0) << Out.str();
    EXPECT_EQ(Out.str().substr(Out.str().find("  values ")), "  values 1, missing 779, every 60 s\n"
                                                              "  first 2024-03-15 00:00:00, last 2024-03-15 12:59:00\n"
                                                              "  X min 12345.68, max 12345.68\n"
                                                              "  Y min -234.50, max -234.50\n"
                                                              "  Z min 0.12, max 0.12\n"
                                                              "  F no values\n");
    const std::string late =
        File("tst20240316vmin.min", Replaced(head + good.substr(good.find("2024-03-15 01:00:00.000")), "2024-03-15",
                                             "2024-03-16"));
    EXPECT_EQ(Run({"--partial", late}), 1) << "the day of the year is 075";
    const std::string lateSameDay = File("tst20240315vmin.min", head + good.substr(good.find("2024-03-15 01:00:00.000")));
    EXPECT_EQ(Run({"--partial", lateSameDay}), 0) << Out.str();
    EXPECT_EQ(Run({lateSameDay}), 1);
    // An IMFV1.22 file of whole hours holds either way.
    const std::string imf = File("Mar1524.TST", GoodImf());
    EXPECT_EQ(Run({imf}), 0);
    EXPECT_EQ(Run({"--partial", imf}), 0);
}


TEST_F(ImfCheckTest, EntriesThatCannotBeReadGetOneLineAndTheOthersAreStillReported)
{
    const std::string good = File("Mar1524.TST", GoodImf());
    const fs::path large = Dir.Path() / "Mar1624.TST";
    { // Larger than any day file: refused by its size, never read.
        // 2^40 bytes, far above the 8388608-byte limit in the expected report; the file is refused
        // by its size.
        WriteFileBytes(large, "");
        fs::resize_file(large, std::uintmax_t{1} << 40);
    }
    const std::string missing = (Dir.Path() / "Mar1724.TST").string();
    // Each entry gets its report in argument order, the good file twice; the unreadable ones get
    // one line each and do not stop the run.
    EXPECT_EQ(Run({"/dev/zero", good, large.string(), missing, "/proc/self/mem", good}), 1);
    const std::string report = Out.str();
    EXPECT_EQ(Run({good}), 0);
    const std::string holds = Out.str();
    EXPECT_EQ(report, "/dev/zero: is not a regular file (a device)\n" + holds +
                          large.string() + ": is larger than any day file can be (more than 8388608 bytes)\n" +
                          missing + ": cannot be read: No such file or directory\n"
                                    "/proc/self/mem: cannot be read: Input/output error\n" +
                          holds);
    EXPECT_EQ(Err.str(), "");
    // With --values the reports go to the error output, the records of the files that hold to the output.
    EXPECT_EQ(Run({"--values", "/dev/zero", good}), 1);
    EXPECT_EQ(Err.str(), "/dev/zero: is not a regular file (a device)\n");
    const std::string csv = Out.str();
    // 180 lines: the three hours of the good file only.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 180);
}

TEST_F(ImfCheckTest, AFifoIsRefusedWithOneLineAndTheOthersAreStillChecked)
{
    // A FIFO, named or under a day file's name in a folder, would hold the check
    // until some program writes to it: refused as not a regular file, at once.
    const std::string good = File("Mar1524.TST", GoodImf());
    const fs::path folder = Dir.Path() / "out";
    fs::create_directories(folder);
    const fs::path named = Dir.Path() / "pipe", inFolder = folder / "Mar1624.TST";
    ASSERT_EQ(::mkfifo(named.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(inFolder.c_str(), 0600), 0);
    // Run on another thread so a check blocked on a FIFO cannot hang the test. After the timeout,
    // opening each FIFO for writing lets a reader waiting in open go on; closing it at once gives
    // that reader the end of the file.
    std::future<int> status = std::async(std::launch::async, [&] { return Run({named.string(), folder.string(), good}); });
    if (status.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "imfcheck still waits on a FIFO after 20 s";
        for (const fs::path& fifo : {named, inFolder}) // a writer lets a waiting reader go on
            if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
    }
    EXPECT_EQ(status.get(), 1);
    const std::string report = Out.str();
    EXPECT_EQ(Run({good}), 0);
    const std::string holds = Out.str();
    // The FIFO in the folder is reported by its own path, as a directly named one is.
    EXPECT_EQ(report, named.string() + ": is not a regular file (a FIFO)\n" + inFolder.string() +
                          ": is not a regular file (a FIFO)\n" + holds);
}

TEST_F(ImfCheckTest, AFolderStandsForTheDayFilesUnderIt)
{
    // As imfconvert leaves them: both trees, a copy beside a day file, a writer's temporary file.
    const fs::path out = Dir.Path() / "out";
    const fs::path imf = out / "INTERMAGNET/2024/03", iaga = out / "IAGA2002/2024/03";
    fs::create_directories(imf);
    fs::create_directories(iaga);
    fs::create_directories(out / "empty");
    fs::copy_file(IagaFile(), iaga / "tst20240315vmin.min");
    WriteFileBytes(imf / "Mar1524.TST", GoodImf());
    // A copy with _0 before the extension counts as a day file; .part, .bak and echo.txt are
    // passed over.
    WriteFileBytes(imf / "Mar1524_0.TST", GoodImf());
    // Its header is dated 15 March, so it does not hold, which makes the whole run fail.
    WriteFileBytes(imf / "Mar1624.TST", GoodImf()); // its header says 15 March
    WriteFileBytes(imf / ".Mar1724.part", "half a day");
    WriteFileBytes(imf / "Mar1524.TST.bak", "an operator's copy");
    WriteFileBytes(out / "echo.txt", "New file : ...");
    EXPECT_EQ(Run({out.string()}), 1);
    std::vector<std::string> firstLines;
    std::istringstream lines(Out.str());
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("  "))
            firstLines.push_back(line);
    // The expected order matches a byte-wise sort of the paths: IAGA2002 before INTERMAGNET, "."
    // before "_".
    EXPECT_EQ(firstLines, (std::vector<std::string>{
                              (iaga / "tst20240315vmin.min").string() + ": IAGA-2002, holds",
                              (imf / "Mar1524.TST").string() + ": IMFV1.22, holds",
                              (imf / "Mar1524_0.TST").string() + ": IMFV1.22, holds",
                              (imf / "Mar1624.TST").string() + ": IMFV1.22, does not hold",
                          }));
    // The folder's Mar1624.TST fails the run even though the file also given holds.
    EXPECT_EQ(Run({(out / "INTERMAGNET").string(), (imf / "Mar1524.TST").string()}), 1) << "Mar1624 is in it";
    EXPECT_EQ(Run({(out / "IAGA2002").string()}), 0) << Out.str();
    // A folder without day files holds nothing to say it is whole.
    EXPECT_EQ(Run({(out / "empty").string()}), 1);
    EXPECT_EQ(Out.str(), (out / "empty").string() + ": is a folder without day files\n");

    // Accepted: any case of month and code, a "_n" copy suffix, and IAGA names whose interval part
    // matches their extension.
    for (const char* name : {"Mar1524.TST", "mar1524_12.tst", "Dec3199.ABC", "tst20240315vmin.min",
                             "ESK20240315QSEC_3.SEC", "tst20240315psec.sec"})
        EXPECT_TRUE(IsDayFileName(name)) << name;
    // Refused: an empty name, a missing or short part, "_" with no number, a two-letter extension,
    // and "vmin.sec", whose parts disagree.
    for (const char* name : {".Mar1524.part", "Mar1524.TST.bak", "Mar1524", "Xyz1524.TST", "Mar152.TST",
                             "Mar1524_.TST", "Mar1524.TS", "tst20240315vmin.sec", "tst20240315vhor.hor",
                             "tst2024031vmin.min", "echo.txt", ""})
        EXPECT_FALSE(IsDayFileName(name)) << name;
}

TEST_F(ImfCheckTest, TheProgramReportsEveryEntryToARedirectedOutput)
{
    // The first report must not be lost when a later entry cannot be read.
    const std::string good = File("Mar1524.TST", GoodImf());
    const fs::path out = Dir.Path() / "report.txt";
    // With output redirected to a file, the expected content shows every report kept in order,
    // including those written before /dev/zero fails. The temporary folder holds one day file, so
    // it adds a second "holds" report; report.txt is no day file name.
    const std::string command = std::string(IMFCHECK_PATH) + " " + good + " " + Dir.Path().string() + " /dev/zero " +
                                good + " >" + out.string() + " 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(Run({good}), 0);
    const std::string holds = Out.str();
    EXPECT_EQ(ReadFileBytes(out), holds + holds +
                                      "/dev/zero: is not a regular file (a device)\n" +
                                      holds);
}

} // namespace

namespace {

// An IAGA-2002 header record: label in columns 2 to 24, value from 25, "|" in 70.
std::string IagaHeaderRecord(const std::string& label, const std::string& value)
{
    // Padding to 24 puts the value in column 25; padding to 69 and the "|" make 70 characters.
    std::string line = " " + label;
    line.resize(24, ' ');
    line += value;
    line.resize(69, ' ');
    return line + "|";
}

} // namespace

TEST_F(ImfCheckTest, TheElementsOfAnIagaFileComeFromItsColumnHeader)
{
    // An institute's own file: Reported names each element with three letters
    // (MV for variometer, MS for scalar); the columns name them H, E, Z, F.
    std::string bytes = ReadFileBytes(IagaFile());
    // The replacement has the same width, so only the letters change.
    bytes = Replaced(bytes, IagaHeaderRecord("Reported", "XYZF"), IagaHeaderRecord("Reported", "MVHMVEMVZMSF"));
    bytes = Replaced(bytes, "DATE       TIME         DOY     TSTX      TSTY      TSTZ      TSTF   |",
                     "DATE       TIME         DOY     TSTH      TSTE      TSTZ      TSTF   |");
    const std::string path = File("tst20240315vmin.min", bytes);
    EXPECT_EQ(Run({path}), 0) << Out.str();
    const std::string report = Out.str();
    for (const char* line : {"\n  H min ", "\n  E min ", "\n  Z min ", "\n  F no values"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    // The columns must still be the station's and the elements Reported names.
    const std::string otherColumns = Replaced(bytes, "TSTE      TSTZ", "TSTZ      TSTE");
    EXPECT_EQ(Run({File("tst20240315vmin.min", otherColumns)}), 1);
    EXPECT_EQ(ReportedErrors(Out.str()),
              std::vector<std::string>{"line 13: the columns name the elements HZEF, Reported \"MVHMVEMVZMSF\" HEZF"});
}

TEST_F(ImfCheckTest, HeaderTextsOutsidePrintableAsciiOrWithoutElementLettersAreRefused)
{
    // What the run refuses to write, imfcheck refuses to pass: one rule.
    const std::string good = GoodImf();
    const struct {
        std::string Bytes;
        const char* Error;
    } cases[] = {
        {Replaced(good, " 000000 RRRR", " 000\t00 RRRR"),
         "line 1: header holds a character that is not printable ASCII (code 9) in column 43"},
        {Replaced(good, " EDI 0339", " E\x01I 0339"),
         "line 1: header holds a character that is not printable ASCII (code 1) in column 28"},
        {Replaced(good, " XYZF R ", " xyzf R "), "line 1: components \"xyzf\" are not four element letters"},
    };
    for (const auto& c : cases) {
        const std::string path = File("Mar1524.TST", c.Bytes);
        EXPECT_EQ(Run({path}), 1) << c.Error;
        const std::string report = Out.str();
        EXPECT_NE(report.find("  " + std::string(c.Error) + "\n"), std::string::npos) << report;
    }
}

TEST_F(ImfCheckTest, OneDateRangeForTheReaderAndTheChecker)
{
    // Years 1 to 9999, as imfconvert reads them: 30 December 1899, day number 0,
    // is a date like any other; year 0 is none.
    TIaga2002DataFile writer(60, TestIaga2002Header("56.100", "356.700"));
    writer.SetBaseDir(Dir.Dir());
    TGridValue value;
    value.Present = true;
    // Second 60 of day number 0 is 00:01 on 30 December 1899, which the writer files under
    // 1899/12.
    value.Second = 60;
    value.Values = {1.0, 2.0, 3.0};
    writer.WriteGridValue(value);
    writer.Finish();
    const std::string dayZero = (Dir.Path() / "IAGA2002" / "1899" / "12" / "tst18991230vmin.min").string();
    EXPECT_EQ(Run({dayZero}), 0) << Out.str();

    std::string yearZero = Replaced(ReadFileBytes(dayZero), "1899-12-30", "0000-01-01");
    // 30 December of the common year 1899 is day 364, and 1 January is day 001.
    yearZero = Replaced(yearZero, " 364   ", " 001   ");
    EXPECT_EQ(Run({File("tst00000101vmin.min", yearZero)}), 1);
    const std::vector<std::string> errors = ReportedErrors(Out.str());
    ASSERT_FALSE(errors.empty());
    // Only the first error is checked: the year 0000 makes the file name itself refused.
    EXPECT_EQ(errors.front(), "the file name tst00000101vmin.min does not start with code and yyyymmdd");
}

TEST_F(ImfCheckTest, AnIagaFileIsToldAsImfconvertTellsIt)
{
    // A Format record in lower case, or with a NUL in its value, is still an IAGA-2002
    // file (that does not hold), never taken for IMFV1.22.
    const std::string good = ReadFileBytes(IagaFile());
    const std::string format = IagaHeaderRecord("Format", "IAGA-2002");
    for (const std::string& record : {IagaHeaderRecord("format", "iaga-2002"),
                                      IagaHeaderRecord("Format", std::string("IAGA-2002\0x", 11))}) {
        EXPECT_EQ(Run({File("tst20240315vmin.min", Replaced(good, format, record))}), 1);
        EXPECT_EQ(Out.str().substr(0, Out.str().find('\n')),
                  (Dir.Path() / "tst20240315vmin.min").string() + ": IAGA-2002, does not hold")
            << Out.str();
    }
}
