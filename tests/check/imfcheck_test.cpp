#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "check/dayfilecheck.h"
#include "check/imfcheckcommand.h"
#include "datafiles/datetime.h"
#include "datafiles/iaga2002datafile.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

const std::string M = "9999999 9999999 9999999 999999";

std::string Rec(long long x, long long y, long long z)
{
    char text[64];
    std::snprintf(text, sizeof text, "%7lld %7lld %7lld 999999", x, y, z);
    return text;
}

// An hour block of 1-minute IMFV1.22 as this program writes it: the header,
// then 30 lines, minute 0 and 1 holding the records given, the rest missing.
std::string Block(int hour, const std::string& first = M, const std::string& second = M)
{
    char header[80];
    std::snprintf(header, sizeof header, "TST MAR1524  75 %02d XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR", hour);
    std::string text = std::string(header) + "\r\n" + first + "  " + second + "\r\n";
    for (int line = 1; line < 30; ++line)
        text += M + "  " + M + "\r\n";
    return text;
}

// Three contiguous hours, 10 to 12, with two values at 10:00 and 10:01.
std::string GoodImf()
{
    return Block(10, Rec(123, -57, 890), Rec(-1, 0, 475999)) + Block(11) + Block(12);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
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
        Out.str("");
        Err.str("");
        return RunImfCheck(args, Out, Err);
    }
    // An IAGA-2002 day file from our own writer: 2024-03-15, 1-minute, two values.
    std::string IagaFile() const
    {
        TIaga2002Header header;
        header.SourceOfData = "Test Institute";
        header.StationName = "Teststation";
        header.IagaCode = "TST";
        header.Latitude = "56.100";
        header.Longitude = "356.700";
        header.Elevation = "120";
        header.Reported = "XYZF";
        header.SensorOrientation = "HDZ";
        header.DigitalSampling = "1 second";
        header.DataIntervalType = "Filtered 1-minute (00:15-01:45)";
        header.DataType = "Variation";
        TIaga2002DataFile writer(60, header);
        writer.SetBaseDir(Dir.Dir());
        const std::int64_t day = EncodeDate(2024, 3, 15);
        TGridValue value;
        value.Present = true;
        value.Second = day * 86400 + 60;
        value.Values = {12345.678, -234.5, 0.125};
        writer.WriteGridValue(value);
        value.Second = day * 86400 + 23 * 3600;
        value.Values = {-1.0, 2.0, 1e9};
        writer.WriteGridValue(value);
        writer.Finish();
        return (Dir.Path() / "IAGA2002" / "2024" / "03" / "tst20240315vmin.min").string();
    }

    TempDir Dir;
    std::ostringstream Out, Err;
};

TEST_F(ImfCheckTest, ACorrectImfFileHoldsAndIsSummed)
{
    const std::string path = File("Mar1524.TST", GoodImf());
    EXPECT_EQ(Run({path}), 0);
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
    std::snprintf(header, sizeof header, "TST MAR1524  75 %02d XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR", 0);
    std::string text = std::string(header) + "\r\n" + M + "  " + Rec(10, 20, 30) + "\r\n";
    for (int line = 1; line < 360; ++line)
        text += M + "  " + M + "\r\n";
    EXPECT_EQ(Run({"--values", File("Mar1524.TST", text)}), 0);
    const std::string csv = Out.str();
    EXPECT_EQ(csv.rfind("2024-03-15 00:00:00,,,,\n2024-03-15 00:00:05,1.0,2.0,3.0,\n"
                        "2024-03-15 00:00:10,,,,\n",
                        0),
              0u);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 720);
}

TEST_F(ImfCheckTest, ValuesOfAnImfFile)
{
    EXPECT_EQ(Run({"--values", File("Mar1524.TST", Block(23, Rec(123, -57, 890), Rec(-1, 0, 475999)))}), 0);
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
    mixed.replace(mixed.find("\r\n", 2000), 2, "\n");
    EXPECT_EQ(Run({File("tst20240315vmin.min", mixed)}), 1);
}

TEST_F(ImfCheckTest, ExitStatuses)
{
    const std::string good = File("Mar1524.TST", GoodImf());
    const std::string bad = File("Mar1624.TST", GoodImf());
    EXPECT_EQ(Run({good, good}), 0);
    EXPECT_EQ(Run({good, bad}), 1);
    EXPECT_EQ(Run({(Dir.Path() / "none.TST").string()}), 1);
    EXPECT_NE(Out.str().find("cannot be read"), std::string::npos);
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(Err.str().find("no file given"), std::string::npos);
    EXPECT_EQ(Run({"--value", good}), 2);
    EXPECT_NE(Err.str().find("unknown option --value"), std::string::npos);
    EXPECT_EQ(Run({"--values", bad}), 1);
    EXPECT_NE(Err.str().find("does not hold"), std::string::npos);
}

TEST_F(ImfCheckTest, TheProgramGivesTheSameStatuses)
{
    const std::string good = File("Mar1524.TST", GoodImf());
    const std::string bad = File("Mar1624.TST", GoodImf());
    const auto status = [](const std::string& command) {
        const int raw = std::system((command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status(std::string(IMFCHECK_PATH) + " " + good), 0);
    EXPECT_EQ(status(std::string(IMFCHECK_PATH) + " " + good + " " + bad), 1);
    EXPECT_EQ(status(std::string(IMFCHECK_PATH)), 2);
}

} // namespace
