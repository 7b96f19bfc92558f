// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "datafiles/iaga2002datafile.h"
#include "iaga2002reader.h"
#include "iaga2002station.h"
#include "testhelpers.h"
#include "util/basicexception.h"
#include "util/datetime.h"

namespace fs = std::filesystem;

namespace {

// This header is shared by the tests. TestIaga2002Header supplies the labelled fields, and the
// single comment checks that comment records land between the labelled records and the data
// header.
TIaga2002Header StationHeader()
{
    TIaga2002Header header = TestIaga2002Header("57.400", "285.000");
    header.Comments = {"Converted from one-second samples"};
    return header;
}

// These are the exact bytes Iaga2002HeaderLines must produce for StationHeader. Each record is 70
// characters plus CR LF, with labels from column 2, values from column 25 and "|" in column 70.
// The data header names the station code followed by X, Y, Z and F.
const char* const ExpectedHeader =
    " Format                 IAGA-2002                                    |\r\n"
    " Source of Data         Test Institute                               |\r\n"
    " Station Name           Teststation                                  |\r\n"
    " IAGA Code              TST                                          |\r\n"
    " Geodetic Latitude      57.400                                       |\r\n"
    " Geodetic Longitude     285.000                                      |\r\n"
    " Elevation              120                                          |\r\n"
    " Reported               XYZF                                         |\r\n"
    " Sensor Orientation     HDZ                                          |\r\n"
    " Digital Sampling       1 second                                     |\r\n"
    " Data Interval Type     Filtered 1-minute (00:15-01:45)              |\r\n"
    " Data Type              Variation                                    |\r\n"
    " # Converted from one-second samples                                 |\r\n"
    "DATE       TIME         DOY     TSTX      TSTY      TSTZ      TSTF   |\r\n";

// Builds grid seconds as the writer takes them: EncodeDate's day number times 86400, plus the time
// of day. The cast comes before the multiplication so the product is formed in 64 bits rather than
// int.
std::int64_t Seconds(int year, int month, int day, int hour, int minute, int second = 0)
{
    return static_cast<std::int64_t>(EncodeDate(year, month, day)) * 86400 + hour * 3600 + minute * 60 + second;
}

// Makes a present grid value with X, Y and Z. The Missing mask, the F slot and FRecorded keep
// their defaults, which the expected texts show as F "not recorded" (88888.00).
TGridValue Value(std::int64_t second, double x, double y, double z)
{
    TGridValue value;
    value.Second = second;
    value.Present = true;
    value.Values = {x, y, z};
    return value;
}

// Only Second is set, so Present keeps its default. The writer then treats this as a grid time
// without a value.
TGridValue Missing(std::int64_t second)
{
    TGridValue value;
    value.Second = second;
    return value;
}

// A whole day of records, every grid time, each the record given for it or
// the missing record.
std::string DayRecords(const char* date, int dayOfYear, int period, const std::map<int, std::string>& records)
{
    std::string text;
    // Emits one record per grid time from 00:00:00. A period of 60 gives 1440 records and a period
    // of 5 gives 17280.
    for (int second = 0; second < 86400; second += period) {
        const auto found = records.find(second);
        if (found != records.end()) {
            text += found->second + "\r\n";
            continue;
        }
        // The 96 bytes hold the 70-character record, CR LF and the terminator. The missing record
        // has 99999.00 for X, Y and Z and 88888.00 for F, as a grid time without a value whose F
        // is not recorded.
        char line[96];
        std::snprintf(line, sizeof line, "%s %02d:%02d:%02d.000 %03d     99999.00  99999.00  99999.00  88888.00\r\n",
                      date, second / 3600, second / 60 % 60, second % 60, dayOfYear);
        text += line;
    }
    return text;
}

// directory_iterator visits entries in unspecified order, so the names are sorted before being
// compared with a fixed list.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Iaga2002Test : public ::testing::Test {
protected:
    TempDir Dir;
    // Day files are expected under <base>/IAGA2002/<year>/<month>/, and every test here uses 2024.
    std::string MinuteFile(const char* month, const char* name) const
    {
        return (Dir.Path() / "IAGA2002" / "2024" / month / name).string();
    }
};

TEST_F(Iaga2002Test, HeaderRecordsAreSeventyCharactersInTheirColumns)
{
    // Each header record must be exactly 70 characters without its line end. The records joined
    // with CR LF are then compared byte for byte.
    const std::vector<std::string> lines = Iaga2002HeaderLines(StationHeader());
    std::string text;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), 70u) << line;
        text += line + "\r\n";
    }
    EXPECT_EQ(text, ExpectedHeader);
}

TEST_F(Iaga2002Test, DayFileHoldsEveryMinuteWithMissingTimesComponentsAndADayChange)
{
    {
        // The writer lives in its own scope so that everything it does with its files is over
        // before the files are read back.
        TIaga2002DataFile writer(60, StationHeader());
        writer.SetBaseDir(Dir.Dir());
        // 12345.678 shows rounding to two decimals, and the 00:02 grid time is missing as a whole.
        // At 00:03, NaN and 1e7 become 99999.00 and -0.001 prints as 0.00. At 23:59, 88887.99 and
        // -88888.0 are kept while 999999.996 is written as missing.
        writer.WriteGridValue(Value(Seconds(2024, 3, 15, 0, 1), 12345.678, -234.5, 0.125));
        writer.WriteGridValue(Missing(Seconds(2024, 3, 15, 0, 2)));
        writer.WriteGridValue(Value(Seconds(2024, 3, 15, 0, 3), std::nan(""), 1e7, -0.001));
        // 00:04 to 23:58 are not given at all.
        writer.WriteGridValue(Value(Seconds(2024, 3, 15, 23, 59), 88887.99, -88888.0, 999999.996));
        // The first grid time of 16 March closes the 15 March file and opens one for the 16th,
        // which is why two files are written.
        writer.WriteGridValue(Value(Seconds(2024, 3, 16, 0, 0), 1.0, 2.0, 3.0));
        writer.Finish();
        // Four present values were written. Two days of 1440 grid times, minus those 4, leaves
        // 2876 missing grid times, which covers both 00:02 and the times never given. The three
        // components written as 99999.00 (NaN, 1e7, 999999.996) make ComponentsMissing 3.
        EXPECT_EQ(writer.Summary().FilesWritten, 2);
        EXPECT_EQ(writer.Summary().ValuesWritten, 4);
        EXPECT_EQ(writer.Summary().GridTimesMissing, 2 * 1440 - 4);
        EXPECT_EQ(writer.Summary().ComponentsMissing, 3);
    }
    // Day of year 75 is 31 + 29 + 15 in leap-year 2024. The value 0.125 rounds to the even
    // neighbour, 0.12.
    const std::string first =
        std::string(ExpectedHeader) +
        DayRecords("2024-03-15", 75, 60,
                   {{60, "2024-03-15 00:01:00.000 075     12345.68   -234.50      0.12  88888.00"},
                    {180, "2024-03-15 00:03:00.000 075     99999.00  99999.00      0.00  88888.00"},
                    {86340, "2024-03-15 23:59:00.000 075     88887.99 -88888.00  99999.00  88888.00"}});
    EXPECT_EQ(ReadFileBytes(MinuteFile("03", "tst20240315vmin.min")), first);
    const std::string second =
        std::string(ExpectedHeader) +
        DayRecords("2024-03-16", 76, 60, {{0, "2024-03-16 00:00:00.000 076         1.00      2.00      3.00  88888.00"}});
    EXPECT_EQ(ReadFileBytes(MinuteFile("03", "tst20240316vmin.min")), second);
}

TEST_F(Iaga2002Test, FiveSecondFileHoldsSeventeenThousandRecords)
{
    TIaga2002Header header = StationHeader();
    // The letter p in the expected file name follows from the Provisional data type, and sec
    // follows from the 5-second period.
    header.DataIntervalType = "Filtered 5-second (00:00-00:10)";
    header.DataType = "Provisional";
    {
        TIaga2002DataFile writer(5, header);
        writer.SetBaseDir(Dir.Dir());
        // A single value at 12:00:05 still yields a whole day of records.
        writer.WriteGridValue(Value(Seconds(2024, 12, 31, 12, 0, 5), 1.5, 2.5, 3.5));
        writer.Finish();
    }
    const std::string bytes = ReadFileBytes(Dir.Path() / "IAGA2002" / "2024" / "12" / "tst20241231psec.sec");
    const TIagaTestFile file = ReadIagaTestFile(bytes);
    ASSERT_EQ(file.Fault, "");
    // 86400 / 5 gives 17280 records. 12:00:05 is second 43205, which is index 8641, while index
    // 8640 (12:00:00) has no X. Day 366 is 31 December in leap-year 2024.
    ASSERT_EQ(file.Records.size(), 17280u);
    EXPECT_EQ(file.Records[8641].Elements[0], 1.5);
    EXPECT_EQ(file.Records[8641].Second, 5);
    EXPECT_EQ(file.Records[8641].DayOfYear, 366);
    EXPECT_FALSE(file.Records[8640].Elements[0]);
}

TEST_F(Iaga2002Test, NeverOverwritesAFileOfTheSameDay)
{
    // A file that already holds the day's name is left untouched. Each later run takes the next
    // free suffix, first _0 and then _1.
    const std::string existing = MinuteFile("03", "tst20240315vmin.min");
    fs::create_directories(fs::path(existing).parent_path());
    WriteFileBytes(existing, "earlier\r\n");
    for (int run = 0; run < 2; ++run) {
        TIaga2002DataFile writer(60, StationHeader());
        writer.SetBaseDir(Dir.Dir());
        writer.WriteGridValue(Value(Seconds(2024, 3, 15, 10, 0), 1, 2, 3));
        writer.Finish();
    }
    EXPECT_EQ(ReadFileBytes(existing), "earlier\r\n");
    const std::string expected =
        std::string(ExpectedHeader) +
        DayRecords("2024-03-15", 75, 60, {{36000, "2024-03-15 10:00:00.000 075         1.00      2.00      3.00  88888.00"}});
    // Both runs write the same full day, under the suffixed names.
    EXPECT_EQ(ReadFileBytes(MinuteFile("03", "tst20240315vmin_0.min")), expected);
    EXPECT_EQ(ReadFileBytes(MinuteFile("03", "tst20240315vmin_1.min")), expected);
}

TEST_F(Iaga2002Test, AStepBackCompletesTheFileAndStartsAnother)
{
    {
        TIaga2002DataFile writer(60, StationHeader());
        writer.SetBaseDir(Dir.Dir());
        // 09:00 after 10:00 is a step back in time. The writer completes the first file with its
        // 1440 records, then opens a second file for the same day, which gets _0 because the first
        // name is taken.
        writer.WriteGridValue(Value(Seconds(2024, 3, 15, 10, 0), 1, 2, 3));
        writer.WriteGridValue(Value(Seconds(2024, 3, 15, 9, 0), 4, 5, 6));
        writer.Finish();
    }
    EXPECT_EQ(ReadIagaTestFile(ReadFileBytes(MinuteFile("03", "tst20240315vmin.min"))).Records.size(), 1440u);
    const TIagaTestFile second = ReadIagaTestFile(ReadFileBytes(MinuteFile("03", "tst20240315vmin_0.min")));
    ASSERT_EQ(second.Records.size(), 1440u);
    // 09:00 is minute 540 of the day.
    EXPECT_EQ(second.Records[540].Elements[0], 4.0);
}

TEST_F(Iaga2002Test, GridTimesWithoutAValueOpenNoFile)
{
    {
        TIaga2002DataFile writer(60, StationHeader());
        writer.SetBaseDir(Dir.Dir());
        // Missing grid times on 14 and 16 March must not create files. Only the day with a present
        // value gets one, and the folder must hold nothing else.
        writer.WriteGridValue(Missing(Seconds(2024, 3, 14, 23, 59)));
        writer.WriteGridValue(Value(Seconds(2024, 3, 15, 12, 0), 1, 2, 3));
        writer.WriteGridValue(Missing(Seconds(2024, 3, 16, 0, 0))); // the run's end decides what is left
        writer.WriteGridValue(Missing(Seconds(2024, 3, 16, 0, 1)));
        writer.Finish();
        EXPECT_EQ(writer.Summary().FilesWritten, 1);
    }
    EXPECT_EQ(FolderEntries(Dir.Path() / "IAGA2002" / "2024" / "03"),
              (std::vector<std::string>{"tst20240315vmin.min"}));
    EXPECT_EQ(ReadIagaTestFile(ReadFileBytes(MinuteFile("03", "tst20240315vmin.min"))).Records.size(), 1440u);
}

// One element case: the value passed as X and the nine characters expected in columns 32 to 40.
struct TElementCase {
    double Value;
    const char* Text;
};

TEST_F(Iaga2002Test, ElementsAreTwoDecimalsOfTheUnroundedValueInNineCharacters)
{
    const TElementCase cases[] = {
        {12.345, "    12.35"}, // the double is 12.3450000000000006...
        {12.3449, "    12.34"},
        {0.125, "     0.12"}, // an exact half goes to the even neighbour
        {0.375, "     0.38"},
        {-0.004, "     0.00"},
        {-12.5, "   -12.50"},
        {-88887.99, "-88887.99"},
        {-99999.99, " 99999.00"}, // fits nine characters, but below -88888 (see below)
        {999999.99, " 99999.00"}, // fits nine characters, but from 88888 on
        {-99999.996, " 99999.00"}, // -100000.00 needs ten characters
        {1e300, " 99999.00"},
        {std::numeric_limits<double>::infinity(), " 99999.00"},
        {std::nan(""), " 99999.00"},
    };
    for (const TElementCase& c : cases) {
        int missing = 0;
        // Only X varies. Columns 31 to 40 hold the separating blank plus the F9.2 field, and
        // missing counts the components written as 99999.00.
        const std::string record = Iaga2002Record(Value(Seconds(2024, 1, 1, 0, 0), c.Value, 0, 0), missing);
        EXPECT_EQ(record.size(), 70u);
        EXPECT_EQ(record.substr(30, 10), std::string(" ") + c.Text) << c.Value;
        EXPECT_EQ(missing, std::string(c.Text) == " 99999.00" ? 1 : 0) << c.Value;
    }
}

TEST_F(Iaga2002Test, AComponentWithoutAValueAndTheTotalField)
{
    // As the cases show, Missing is a bit mask over X, Y, Z and F, with bit 0 for X, bit 2 for Z
    // and bit 3 for F. FRecorded decides whether F is printed at all or given as 88888.00.
    struct TCase {
        const char* Name;
        std::uint8_t Missing;
        bool FRecorded;
        const char* Elements; // columns 31 to 70
        int MissingComponents;
    } const cases[] = {
        {"three values, F not recorded", 0, false, "  17310.25   -415.50  46478.00  88888.00", 0},
        {"Z missing alone", 0b0100, false, "  17310.25   -415.50  99999.00  88888.00", 1},
        {"a measured F", 0, true, "  17310.25   -415.50  46478.00  49150.10", 0},
        {"F measured but missing", 0b1000, true, "  17310.25   -415.50  46478.00  99999.00", 1},
        {"X and F missing", 0b1001, true, "  99999.00   -415.50  46478.00  99999.00", 2},
    };
    for (const TCase& c : cases) {
        TGridValue value = Value(Seconds(2024, 3, 15, 10, 1), 17310.25, -415.5, 46478.0);
        // F is set in every case, yet it appears only when FRecorded is true and its bit is clear.
        value.Values[3] = 49150.1;
        value.Missing = c.Missing;
        value.FRecorded = c.FRecorded;
        // Starting at -1 shows that Iaga2002Record assigns the count in every case.
        int missing = -1;
        const std::string record = Iaga2002Record(value, missing);
        EXPECT_EQ(record.substr(30), c.Elements) << c.Name;
        EXPECT_EQ(missing, c.MissingComponents) << c.Name;
    }
    // A grid time without any value: F as missing when it is measured, not recorded otherwise.
    TGridValue none = Missing(Seconds(2024, 3, 15, 10, 2));
    int missing = -1;
    // With no present value, the count is 0. Such a grid time is counted in the writer's
    // GridTimesMissing, not as missing components.
    EXPECT_EQ(Iaga2002Record(none, missing).substr(30), "  99999.00  99999.00  99999.00  88888.00");
    none.FRecorded = true;
    EXPECT_EQ(Iaga2002Record(none, missing).substr(30), "  99999.00  99999.00  99999.00  99999.00");
    EXPECT_EQ(missing, 0);
}

TEST_F(Iaga2002Test, AGridTimeOfALaterDayOutsideTheRangeCompletesTheDaysFile)
{
    TIaga2002DataFile writer(60, StationHeader());
    writer.SetBaseDir(Dir.Dir());
    // TakeGridValue hands over the value and GridTimePassed reports progress. While grid times of
    // the same day pass, no file appears.
    writer.TakeGridValue(Value(Seconds(2024, 3, 15, 10, 0), 1, 2, 3));
    const fs::path file = MinuteFile("03", "tst20240315vmin.min");
    writer.GridTimePassed(Seconds(2024, 3, 15, 23, 59));
    EXPECT_FALSE(fs::exists(file));
    // The first grid time of 16 March completes the 15 March file under its final name, before
    // Finish is called.
    writer.GridTimePassed(Seconds(2024, 3, 16, 0, 0));
    EXPECT_TRUE(fs::exists(file)) << "under its name before the run's end";
    writer.Finish();
    EXPECT_EQ(writer.Summary().FilesWritten, 1);
    EXPECT_EQ(writer.Summary().ValuesWritten, 1);
}

TEST_F(Iaga2002Test, RecordsFollowTheDateTimeAndDayOfYearRules)
{
    struct TCase {
        std::int64_t Second;
        const char* Start;
    } const cases[] = {
        {Seconds(2024, 1, 1, 0, 0), "2024-01-01 00:00:00.000 001"},
        {Seconds(2023, 3, 1, 13, 7, 5), "2023-03-01 13:07:05.000 060"},
        {Seconds(2024, 3, 1, 23, 59, 55), "2024-03-01 23:59:55.000 061"},
        {Seconds(2024, 12, 31, 0, 0), "2024-12-31 00:00:00.000 366"},
        {Seconds(1899, 12, 29, 1, 0), "1899-12-29 01:00:00.000 363"},
    };
    // The first 27 characters are date, time and day of year, counted from 1 on 1 January.
    // 2023-03-01 is 31 + 28 + 1 = 60, the same date in leap-year 2024 is 61, and 1899-12-29 is 365
    // − 2 = 363.
    for (const auto& c : cases) {
        int missing = 0;
        EXPECT_EQ(Iaga2002Record(Missing(c.Second), missing).substr(0, 27), c.Start);
    }
}

TEST_F(Iaga2002Test, FileNamesFollowTheRecommendedPattern)
{
    // The expected names are the lowercase station code, then yyyymmdd, then the data type's first
    // letter in lowercase, then min for 60 seconds or sec for 5.
    const std::int64_t day = EncodeDate(2024, 3, 15);
    EXPECT_EQ(Iaga2002BaseName("TST", day, "Variation", 60), "tst20240315vmin");
    EXPECT_EQ(Iaga2002BaseName("TST", day, "Definitive", 5), "tst20240315dsec");
    EXPECT_EQ(Iaga2002BaseName("ABC", day, "Quasi-definitive", 60), "abc20240315qmin");
}

TEST_F(Iaga2002Test, TextsThatDoNotFitTheirColumnsAreRefused)
{
    TIaga2002Header header = StationHeader();
    // The value field spans columns 25 to 69, which is 45 characters. A 46-character name must be
    // refused, while the 45-character one below fits.
    header.StationName = std::string(46, 'a');
    EXPECT_THROW(Iaga2002HeaderLines(header), EBasicException);
    header = StationHeader();
    // A comment record is " # " plus up to 66 characters plus "|", so 67 characters are refused
    // and 66 fit.
    header.Comments = {std::string(67, 'c')};
    EXPECT_THROW(Iaga2002HeaderLines(header), EBasicException);
    header = StationHeader();
    // A tab is refused even though it fits the column.
    header.SourceOfData = "Tab\there";
    EXPECT_THROW(Iaga2002HeaderLines(header), EBasicException);
    header = StationHeader();
    header.Reported = "XYZ";
    EXPECT_THROW(Iaga2002HeaderLines(header), EBasicException);
    header = StationHeader();
    header.StationName = std::string(45, 'a');
    header.Comments = {std::string(66, 'c')};
    for (const std::string& line : Iaga2002HeaderLines(header))
        EXPECT_EQ(line.size(), 70u);
}

TEST_F(Iaga2002Test, AnIndependentReaderReadsTheValuesBack)
{
    std::vector<TGridValue> values;
    // One value every 7 minutes gives 206 values. X needs rounding and Z changes sign.
    for (int minute = 0; minute < 1440; minute += 7) {
        const double x = 20000.0 + minute * 0.0137 - 3.0 / (minute + 1);
        values.push_back(Value(Seconds(2024, 2, 29, 0, minute), x, -x / 7.0, std::sin(minute) * 500.0));
    }
    {
        TIaga2002DataFile writer(60, StationHeader());
        writer.SetBaseDir(Dir.Dir());
        for (const TGridValue& value : values)
            writer.WriteGridValue(value);
        writer.Finish();
    }
    // 29 February 2024 is day 60.
    const TIagaTestFile file = ReadIagaTestFile(ReadFileBytes(MinuteFile("02", "tst20240229vmin.min")));
    ASSERT_EQ(file.Fault, "");
    EXPECT_EQ(file.Header.at("Format"), "IAGA-2002");
    EXPECT_EQ(file.Header.at("IAGA Code"), "TST");
    EXPECT_EQ(file.Header.at("Reported"), "XYZF");
    EXPECT_EQ(file.Columns, (std::vector<std::string>{"TSTX", "TSTY", "TSTZ", "TSTF"}));
    ASSERT_EQ(file.Records.size(), 1440u);
    std::size_t next = 0;
    for (std::size_t i = 0; i < file.Records.size(); ++i) {
        const TIagaTestRecord& record = file.Records[i];
        // Records must follow minute by minute, with no gap or duplicate.
        EXPECT_EQ(record.Hour * 60 + record.Minute, static_cast<int>(i));
        EXPECT_EQ(record.DayOfYear, 60);
        EXPECT_TRUE(record.NotRecorded[3]);
        // next walks through values in step with the records. A record at the next value's minute
        // must carry its X, Y and Z within half a hundredth, plus a margin for binary error. Every
        // other record must have all three missing.
        if (next < values.size() && values[next].Second == Seconds(2024, 2, 29, 0, static_cast<int>(i))) {
            for (std::size_t c = 0; c < 3; ++c) {
                ASSERT_TRUE(record.Elements[c]);
                EXPECT_NEAR(*record.Elements[c], values[next].Values[c], 0.005 + 1e-9);
            }
            ++next;
        } else {
            EXPECT_FALSE(record.Elements[0] || record.Elements[1] || record.Elements[2]);
        }
    }
    EXPECT_EQ(next, values.size());
}

TEST_F(Iaga2002Test, AValueThatEveryReaderWouldTakeForACodeIsWrittenAsMissing)
{
    // From 88888 on (and below -88888) a value reads as "not recorded" or "missing":
    // written as missing and counted, as the IMFV1.22 writer does for its field.
    const TElementCase cases[] = {
        {88887.994, " 88887.99"},  {88887.996, " 99999.00"}, {88888.0, " 99999.00"}, {90000.0, " 99999.00"},
        {96999.3, " 99999.00"},    {99999.0, " 99999.00"},   {-88888.0, "-88888.00"}, {-88888.01, " 99999.00"},
    };
    // 88887.994 rounds to 88887.99 and is kept, but 88887.996 rounds to 88888.00 and is written as
    // missing. -88888.00 is the lowest value kept.
    for (const TElementCase& c : cases) {
        int missing = 0;
        const std::string record = Iaga2002Record(Value(Seconds(2024, 1, 1, 0, 0), c.Value, 0, 0), missing);
        EXPECT_EQ(record.substr(30, 10), std::string(" ") + c.Text) << c.Value;
        EXPECT_EQ(missing, std::string(c.Text) == " 99999.00" ? 1 : 0) << c.Value;
    }
}

} // namespace
