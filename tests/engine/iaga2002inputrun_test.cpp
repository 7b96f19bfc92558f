// SPDX-License-Identifier: BSD-3-Clause
// A run over IAGA-2002 input: each file tells its own format, a header names
// the station that the settings must agree with, the outputs see a component
// missing alone, and prompts show at most the head of a very long line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/filter.h"
#include "engine/conversionrun.h"
#include "engine/fileprocessingthread.h"
#include "fakepanes.h"
#include "servingthread.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

// Builds a fixed-width header record: the label after one space, padded to 24 characters, then the
// value, all padded to 69 and closed by a bar, 70 characters in all. For example, "Format" gives "
// Format" plus 17 spaces, then "IAGA-2002" and spaces up to 69.
std::string HeaderRecord(const std::string& label, const std::string& value)
{
    std::string line = " " + label;
    line.resize(24, ' ');
    line += value;
    line.resize(69, ' ');
    return line + "|";
}

// An IAGA-2002 file of count seconds from 10:00:00 of 1 January 2005, X = the second of the run.
std::vector<std::string> IagaFile(const std::string& code, int count, int firstSecond = 0)
{
    // The column header names the code with X, Y, Z and F, so F is taken as measured: the values
    // of such a file carry FRecorded, as the first test expects.
    std::vector<std::string> lines = {HeaderRecord("Format", "IAGA-2002"), HeaderRecord("IAGA Code", code),
                                      HeaderRecord("Reported", "XYZF"),
                                      " # a comment                                                        |",
                                      "DATE       TIME         DOY     " + code + "X      " + code + "Y      " + code +
                                          "Z      " + code + "F   |"};
    for (int i = firstSecond; i < firstSecond + count; ++i) {
        char text[96];
        // The time comes from i: minute i / 60 and second i % 60, so i = 61 gives 10:01:01. Day of
        // year 001 agrees with the date, and Y, Z and F stay -5, 40000 and 50000.
        std::snprintf(text, sizeof text, "2005-01-01 10:%02d:%02d.000 001   %10.2f%10.2f%10.2f%10.2f", i / 60, i % 60,
                      double(i), -5.0, 40000.0, 50000.0);
        lines.push_back(text);
    }
    return lines;
}

// Lines of several files: a file begins at each index of starts.
class TFilesSource final : public ILineSource {
public:
    TFilesSource(std::vector<std::string> lines, std::vector<int> starts)
        : FLines(std::move(lines))
        , FStarts(std::move(starts))
    {
    }
    int InputLineCount() override { return static_cast<int>(FLines.size()); }
    std::string_view ReadInputLine(int index) override { return FLines.at(static_cast<std::size_t>(index)); }
    // Takes the last start at or below index, so the starts must be ascending. With starts {0, 2,
    // 67}, index 5 lies in the file from 2 and gives 3, and line numbers restart at 0 in each
    // file.
    int LineNumberInFile(int index) override
    {
        int start = 0;
        for (const int s : FStarts)
            if (s <= index)
                start = s;
        return index - start;
    }

private:
    const std::vector<std::string> FLines;
    const std::vector<int> FStarts;
};

class Iaga2002InputRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Station TST with components XYZF and a filter of a single tap of 1, so a grid value is
        // the sample at its minute: X = 0 at 10:00:00.
        ResetSettings();
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        FilterCoefTexts = {"1"};
        FilterCoefs = {1.0};
    }
    void TearDown() override
    {
        ResetSettingsAndFilter();
    }

    // The fake panes serve as every pane the thread writes to. OnGridValue is set before Start so
    // the callback sees each value, and Failure and RunEnd are read only after WaitFor.
    TRunEnd Run(ILineSource& source, TFakePanes& panes, std::optional<std::string>& failure,
                std::vector<TGridValue>* values = nullptr)
    {
        TServingThread main;
        TFileProcessingThread thread(source, panes, panes, panes, main, Out.Dir());
        if (values)
            thread.OnGridValue = [values](const TGridValue& value) { values->push_back(value); };
        thread.Start();
        thread.WaitFor();
        failure = thread.Failure();
        return thread.RunEnd();
    }

    TempDir Out;
};

} // namespace

TEST_F(Iaga2002InputRunTest, EachFileTellsItsOwnFormat)
{
    // A file in the line format, then an IAGA-2002 file going on from it, then the line format again.
    std::vector<std::string> lines = {"2005 01 01 09 59 58 -2 -5 40000", "2005 01 01 09 59 59 -1 -5 40000"};
    const std::vector<std::string> iaga = IagaFile("TST", 60);
    lines.insert(lines.end(), iaga.begin(), iaga.end());
    lines.push_back("2005 01 01 10 01 00 60 -5 40000");
    // Files start at 0 (two lines), at 2 (five header records and 60 samples) and at 67, the last
    // line.
    TFilesSource source(lines, {0, 2, static_cast<int>(lines.size()) - 1});
    TFakePanes panes({});
    std::optional<std::string> failure;
    std::vector<TGridValue> values;
    EXPECT_EQ(Run(source, panes, failure, &values), TRunEnd::AllLines) << failure.value_or("");
    EXPECT_TRUE(panes.Prompts().empty()) << panes.Prompts().front().Message;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Values[0], 0.0);
    EXPECT_TRUE(values[0].FRecorded) << "10:00 from the IAGA-2002 file, with its F";
    EXPECT_EQ(values[0].Values[3], 50000.0);
    EXPECT_EQ(values[1].Values[0], 60.0);
    EXPECT_FALSE(values[1].FRecorded) << "10:01 from a line of the line format";
}

TEST_F(Iaga2002InputRunTest, AHeaderOfAnotherStationEndsTheRunBeforeItsSamplesAreTaken)
{
    // Start and imfconvert refuse such a file before the run; a header that changes
    // within the input (a second file pasted below the first) is refused by the run.
    std::vector<std::string> lines = IagaFile("TST", 120);
    // The second file goes on at second 120, 10:02:00. It starts at index 125 (five header records
    // and 120 samples), so its first data record is at 130, the line the failure names.
    const std::vector<std::string> other = IagaFile("BOU", 60, 120);
    lines.insert(lines.end(), other.begin(), other.end());
    TFakePanes panes(lines);
    std::optional<std::string> failure;
    std::vector<TGridValue> values;
    EXPECT_EQ(Run(panes, panes, failure, &values), TRunEnd::Failed);
    EXPECT_EQ(failure, "The input at line 130 holds IAGA-2002 data of station BOU, not of the observatory of the "
                       "settings, TST (IDC): refused, so that no station's data goes out under another's code; the "
                       "unfinished day file " +
                           Out.Dir() + "INTERMAGNET/2005/01/Jan0105.TST was discarded");
    ASSERT_FALSE(values.empty());
    // BOU's samples begin at 10:02:00, so every value taken must be earlier.
    EXPECT_LT(values.back().Second, EncodeSeconds(2005, 1, 1, 10, 2, 0)) << "no sample of BOU was taken";
    // Discarding the unfinished day file leaves its month directory empty.
    EXPECT_TRUE(fs::is_empty(Out.Path() / "INTERMAGNET/2005/01"));
}

TEST_F(Iaga2002InputRunTest, APromptShowsTheHeadOfAVeryLongLine)
{
    // PromptLineChars digits follow the 20-character date and time, then 10000 more, so the line
    // is far longer than what a prompt shows.
    const std::string head(TFileProcessingThread::PromptLineChars, '7');
    const std::string line = "2005 01 01 10 00 00 " + head + std::string(10000, '8');
    TFakePanes panes({line});
    std::optional<std::string> failure;
    Run(panes, panes, failure);
    ASSERT_EQ(panes.Prompts().size(), 1u);
    const std::string shown = line.substr(0, TFileProcessingThread::PromptLineChars);
    EXPECT_EQ(panes.Prompts()[0].Message, "Could not decode string:\r\n<" + shown +
                                              "...>\r\nError in line number 0\r\nPress OK to continue and Cancel to abort");
    EXPECT_EQ(panes.Prompts()[0].Length, static_cast<int>(line.size())) << "the whole line is selected";
    EXPECT_EQ(TFileProcessingThread::DecodeErrorMessage(shown, 3),
              "Could not decode string:\r\n<" + shown + ">\r\nError in line number 3\r\n"
                                                        "Press OK to continue and Cancel to abort")
        << "a line of exactly that length is shown whole";
}

namespace {

// Keeps what it is given and how it was finished.
class TRecordingOutput final : public IGridValueSink {
public:
    // FLog is held by reference, so the log must outlive the output. Both outputs share one log,
    // which records the order in which the run calls them.
    explicit TRecordingOutput(std::vector<std::string>& log, std::string name) : FLog(log), FName(std::move(name)) {}
    void TakeGridValue(const TGridValue& value) override
    {
        // Times are logged as seconds of the day, with " none" for a value that is not Present.
        FLog.push_back(FName + " " + std::to_string(value.Second % 86400) + (value.Present ? "" : " none"));
    }
    void GridTimePassed(std::int64_t second) override
    {
        FLog.push_back(FName + " passed " + std::to_string(second % 86400));
    }
    void Finish() override { FLog.push_back(FName + " finish"); }

private:
    std::vector<std::string>& FLog;
    const std::string FName;
};

} // namespace

TEST(ConversionRun, EveryOutputTakesEveryValueInTheDayRangeAlike)
{
    std::vector<std::string> log;
    TRecordingOutput first(log, "a"), second(log, "b");
    // Two taps of 1 on a 60-second grid. SetDayRange(1, 1) keeps day 1 alone, so grid times of day
    // 0 are only reported as passed.
    TConversionRun run({1.0, 1.0}, 60);
    run.AddOutput(first);
    run.AddOutput(second);
    run.SetDayRange(1, 1);
    // 23:58:59 of day 0 to 00:01:00 of day 1; two taps: the value of t is made of t-1 and t.
    for (std::int64_t s = 86339; s <= 86400 + 60; ++s) {
        TSample sample;
        sample.Second = s;
        sample.Values = {1, 2, 3, 0};
        run.Take(sample);
    }
    run.Finish();
    // Each grid time reaches the outputs in the order they were added, a before b, while finishing
    // runs the other way.
    EXPECT_EQ(log, (std::vector<std::string>{"a passed 86340", "b passed 86340", "a 0", "b 0", "a 60", "b 60",
                                             "b finish", "a finish"}))
        << "day 0's 23:59 only passes; the last output added finishes first";
}
