// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "datafiles/intermagnetdatafile.h"
#include "engine/fileprocessingthread.h"
#include "datafiles/filter.h"
#include "fakepanes.h"
#include "servingthread.h"
#include "settings/filterfile.h"
#include "settings/settingstesthelpers.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Upper bound for each wait on the worker. A hung run fails its expectation after this long
// instead of blocking the test forever.
constexpr auto Patience = 20s;

// Builds one input line in the line format: year, then two-digit month, day, hour, minute and
// second, then three components with two decimals. For example, Line(2005, 1, 1, 10, 0, 0) gives
// "2005 01 01 10 00 00 1.00 2.00 3.00".
std::string Line(int y, int mo, int d, int h, int mi, int s, double x = 1, double yv = 2, double z = 3)
{
    char text[128];
    std::snprintf(text, sizeof text, "%d %02d %02d %02d %02d %02d %.2f %.2f %.2f", y, mo, d, h, mi, s, x, yv, z);
    return text;
}

// Consecutive one-second lines from h:mi:s on the given day of January 2005
// (across midnight when they reach it), component x = 10 * minute + second / 100.
std::vector<std::string> Seconds(int h, int mi, int s, int count, int day = 1)
{
    std::vector<std::string> lines;
    // Seconds are counted from midnight of 1 January 2005. The day and hour are then derived from
    // that count, so a run simply rolls over into the next day. For example, Seconds(23, 59, 0,
    // 62) starts at 86340, and i = 60 reaches 86400, which is 2 January 00:00:00.
    int second = (day - 1) * 86400 + h * 3600 + mi * 60 + s;
    for (int i = 0; i < count; ++i, ++second) {
        // With the one-tap filter, the value of minute m comes from its sample at second 0, where
        // x = 10 * m. The written record holds ten times that: minute 1 gives Record(100, ...) and
        // minute 59 gives Record(5900, ...). Likewise y = -5 gives -50 and z = 40000 gives 400000.
        const int minute = second / 60 % 60;
        lines.push_back(Line(2005, 1, 1 + second / 86400, second / 3600 % 24, minute, second % 60,
                             10.0 * minute + (second % 60) / 100.0, -5, 40000));
    }
    return lines;
}

// An expected output record: three components, each right-aligned in seven columns, then a fourth
// field that is 999999 in every record these tests build.
std::string Record(int x, int y, int z)
{
    char text[64];
    std::snprintf(text, sizeof text, "%7d %7d %7d 999999", x, y, z);
    return text;
}

// One complete 1-minute hour block: the header and the 60 positions, two a line.
std::vector<std::string> BlockLines(const std::string& header, const std::map<int, std::string>& recordsByMinute)
{
    // The header comes first, then 30 lines of two records each. A minute without an entry in the
    // map gets MissingRecord, so the expected block is always complete even when only one minute
    // was written.
    std::vector<std::string> lines = {header};
    for (int minute = 0; minute < 60; minute += 2) {
        auto at = [&](int m) {
            const auto found = recordsByMinute.find(m);
            return found == recordsByMinute.end() ? std::string(MissingRecord) : found->second;
        };
        lines.push_back(at(minute) + "  " + at(minute + 1));
    }
    return lines;
}

// Every line, the last included, ends with CR LF. The expected file therefore ends with a line
// end.
std::string FileBytes(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Header of the 10 o'clock block on 1 January 2005 for the settings made in SetUp. The other
// headers differ only in the date, the day of the year and the hour.
const std::string Header10 = "TST JAN0105   1 10 XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR";

// A snapshot of one run, taken after the worker has been joined. StepsOffMainThread is what
// main.StepsOffThread() reported.
struct TRunResult {
    TRunEnd End;
    std::optional<std::string> Failure;
    int Notifications;
    bool NotifiedOnMainThread;
    int StepsOffMainThread;
};

// A run of 120 lines from 10:00:00 that the test pauses while line 5 is in progress.
struct TPausedRun {
    // Members are declared Panes, Main, Notes, then Thread. The objects the thread refers to are
    // therefore built before it and destroyed after it.
    explicit TPausedRun(const std::string& baseDir)
        : Panes(Seconds(10, 0, 0, 120)),
          Thread(Panes, Panes, Panes, Panes, Main, baseDir)
    {
        Panes.CloseGateAt(5);
        // The handler is set before Start so the single end notification cannot be missed.
        Thread.OnTerminate = Notes.Handler(Main);
        Thread.Start();
    }
    // Pauses while line 5 is in progress; true once the run rests after it.
    bool Pause()
    {
        if (!Panes.WaitForRead(5, Patience))
            return false;
        Thread.Pause();
        Panes.OpenGate();
        return Thread.WaitUntilPaused(Patience);
    }

    TFakePanes Panes;
    TServingThread Main;
    TNotifications Notes;
    TFileProcessingThread Thread;
};

class FileProcessingThreadTest : public ::testing::Test {
protected:
    // Each test starts from reset global settings: sampling mode 0, the TST header texts, and a
    // one-tap filter.
    void SetUp() override
    {
        ResetSettings();
        SamplingMode = 0;
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        FilterCoefTexts = {"1"};
        FilterCoefs = {1.0}; // one tap: every sample comes back with its own time
    }
    void TearDown() override
    {
        // Settings and filter are global, so they are reset here. Without this, one test's changes
        // would carry over into the next.
        ResetSettingsAndFilter();
    }

    // Runs the whole input on a fresh serving thread with its own notifications. It waits for the
    // one end notification, then joins the worker. If the wait times out, the failure is recorded
    // and WaitFor still joins.
    TRunResult Run(TFakePanes& panes, const std::string& baseDir)
    {
        TServingThread main;
        TNotifications notes;
        TFileProcessingThread thread(panes, panes, panes, panes, main, baseDir);
        thread.OnTerminate = notes.Handler(main);
        thread.Start();
        EXPECT_TRUE(notes.WaitForOne());
        thread.WaitFor();
        // Results are read only after WaitFor, once the worker no longer changes them.
        return {thread.RunEnd(), thread.Failure(), notes.Count, notes.OnMainThread, main.StepsOffThread()};
    }

    // The path is built by plain concatenation, so Out.Dir() is relied on to end in a separator.
    // Files go to INTERMAGNET/year/month/.
    std::string FilePath(const std::string& name) const { return Out.Dir() + "INTERMAGNET/2005/01/" + name; }

    // One temporary directory per test. Tests that need a clean directory for each case make their
    // own.
    TempDir Out;
};

} // namespace

TEST_F(FileProcessingThreadTest, ContinuityAndDecodePrompts)
{
    FilterCoefs.clear(); // nothing is written: only the prompts matter here
    FilterCoefTexts.clear();
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::pair<int, char>> prompts; // line index, 'D' decode or 'T' time
    };
    // Undecodable only in its seconds field ("x"); the rest looks like a valid line.
    const std::string garbled = "2005 1 1 10 0 x 1 2 3";
    const Case cases[] = {
        {"continuous seconds", {Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 1), Line(2005, 1, 1, 10, 0, 2)}, {}},
        {"first line written whatever its time", {Line(1999, 7, 4, 13, 17, 41), Line(1999, 7, 4, 13, 17, 42)}, {}},
        {"midnight to the next day", {Line(2005, 1, 1, 23, 59, 59), Line(2005, 1, 2, 0, 0, 0)}, {}},
        {"month end", {Line(2005, 1, 31, 23, 59, 59), Line(2005, 2, 1, 0, 0, 0)}, {}},
        {"year end", {Line(2004, 12, 31, 23, 59, 59), Line(2005, 1, 1, 0, 0, 0)}, {}},
        {"into 29 February", {Line(2004, 2, 28, 23, 59, 59), Line(2004, 2, 29, 0, 0, 0)}, {}},
        {"over 29 February", {Line(2004, 2, 28, 23, 59, 59), Line(2004, 3, 1, 0, 0, 0)}, {{1, 'T'}}},
        // A step back is no break: the earlier sample is placed at its time or skipped, never asked about.
        {"midnight of the same day: a step back", {Line(2005, 1, 1, 23, 59, 59), Line(2005, 1, 1, 0, 0, 0)}, {}},
        {"midnight two days later", {Line(2005, 1, 1, 23, 59, 59), Line(2005, 1, 3, 0, 0, 0)}, {{1, 'T'}}},
        {"one second later but three days on", {Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 4, 10, 0, 1)}, {{1, 'T'}}},
        {"one second later but a day back: a step back", {Line(2005, 1, 4, 10, 0, 0), Line(2005, 1, 3, 10, 0, 1)}, {}},
        {"repeated line: skipped as taken", {Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 1)}, {}},
        {"one prompt per gap",
         {Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 5), Line(2005, 1, 1, 10, 0, 6), Line(2005, 1, 1, 10, 0, 7)},
         {{1, 'T'}}},
        {"step back", {Line(2005, 1, 1, 10, 0, 5), Line(2005, 1, 1, 10, 0, 4)}, {}},
        {"two lines swapped: only the gap is asked about",
         {Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 2), Line(2005, 1, 1, 10, 0, 1), Line(2005, 1, 1, 10, 0, 3)},
         {{1, 'T'}}},
        {"garbled line inside a series",
         {Line(2005, 1, 1, 10, 0, 0), garbled, Line(2005, 1, 1, 10, 0, 2), Line(2005, 1, 1, 10, 0, 3)},
         {{1, 'D'}, {2, 'T'}}},
        {"garbled line where the series goes on",
         {Line(2005, 1, 1, 10, 0, 0), garbled, Line(2005, 1, 1, 10, 0, 1)}, {{1, 'D'}}},
        {"heading line", {"Year Mo Da Ho Mi Se X Y Z", Line(2005, 1, 1, 10, 0, 7), Line(2005, 1, 1, 10, 0, 8)}, {{0, 'D'}}},
        {"empty last line", {Line(2005, 1, 1, 10, 0, 0), ""}, {{1, 'D'}}},
        {"undecodable lines of every kind",
         {" 2005 1 1 0 0 0 1 2 3", "2005\t1\t1\t0\t0\t0\t1\t2\t3", "2005 1 1 0 0 0 1,5 2 3", "2005 1 1 0 0 0 1 2",
          "2005 1 1 24 0 0 1 2 3", "2005 1 1 0 60 0 1 2 3", "2005 1 1 0 0 60 1 2 3", "2005 13 1 0 0 0 1 2 3",
          "2005 2 29 0 0 0 1 2 3"},
         {{0, 'D'}, {1, 'D'}, {2, 'D'}, {3, 'D'}, {4, 'D'}, {5, 'D'}, {6, 'D'}, {7, 'D'}, {8, 'D'}}},
        {"fields after the ninth do not matter", {Line(2005, 1, 1, 10, 0, 0) + " extra 7,5", Line(2005, 1, 1, 10, 0, 1) + " x"}, {}},
    };
    // Answers stays empty, so every prompt is answered OK and every case is expected to read to
    // the end.
    for (const Case& c : cases) {
        TFakePanes panes(c.lines);
        const TRunResult result = Run(panes, Out.Dir());
        EXPECT_EQ(result.End, TRunEnd::AllLines) << c.name;
        std::vector<std::pair<int, char>> prompts;
        for (const TPromptRecord& p : panes.Prompts())
            prompts.emplace_back(p.LineIndex, p.Message.starts_with("Time error") ? 'T' : 'D');
        EXPECT_EQ(prompts, c.prompts) << c.name;
    }
    // All cases share Out. With no coefficients, not even the INTERMAGNET folder may appear.
    EXPECT_TRUE(fs::is_empty(Out.Path())) << "no coefficients: no file, no folder";
}

TEST_F(FileProcessingThreadTest, PromptTextsSelectionAndLineNumbers)
{
    const std::vector<std::string> lines = {"garbage here", Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 9)};
    TFakePanes panes(lines);
    Run(panes, Out.Dir());
    const std::vector<TPromptRecord> prompts = panes.Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].Message, "Could not decode string:\r\n<garbage here>\r\nError in line number 0\r\n"
                                  "Press OK to continue and Cancel to abort");
    EXPECT_EQ(prompts[0].LineIndex, 0);
    EXPECT_EQ(prompts[0].CharPos, 0);
    // The selection covers the whole undecodable line: "garbage here" is 12 characters.
    EXPECT_EQ(prompts[0].Length, 12);
    EXPECT_EQ(prompts[1].Message, "Time error in string:\r\n<" + lines[2] +
                                      ">\r\nError in line number 2\r\nPress OK to continue and Cancel to abort");
    EXPECT_EQ(prompts[1].LineIndex, 2);
    EXPECT_EQ(prompts[1].CharPos, static_cast<int>(12 + 2 + lines[1].size() + 2));
    EXPECT_EQ(prompts[1].Length, static_cast<int>(lines[2].size()));
    // The message builder also works on its own, here with an empty text and a line number that no
    // run has produced.
    EXPECT_EQ(TFileProcessingThread::DecodeErrorMessage("", 7),
              "Could not decode string:\r\n<>\r\nError in line number 7\r\nPress OK to continue and Cancel to abort");
}

TEST_F(FileProcessingThreadTest, OkWritesTheSampleAfterABreakAndEchoesEveryLine)
{
    // 10:00:59 has no minute record of its own. 10:01:00 gives minute 1.
    std::vector<std::string> lines = Seconds(10, 0, 59, 2);  // 10:00:59, 10:01:00
    // 10:03:00 follows 10:01:00 after a gap, so it prompts. The OK writes it as minute 3, expected
    // as 300 for x = 30.04.
    lines.push_back(Line(2005, 1, 1, 10, 3, 0, 30.04, -5, 40000)); // a break, then OK
    lines.push_back(Line(2005, 1, 1, 10, 3, 1));
    TFakePanes panes(lines);
    const TRunResult result = Run(panes, Out.Dir());
    EXPECT_EQ(result.End, TRunEnd::AllLines);
    EXPECT_FALSE(result.Failure);
    ASSERT_EQ(panes.Prompts().size(), 1u);

    const std::vector<std::string> block = BlockLines(Header10, {{1, Record(100, -50, 400000)}, {3, Record(300, -50, 400000)}});
    EXPECT_EQ(ReadFileBytes(FilePath("Jan0105.TST")), FileBytes(block));
    // The echo starts with the new-file notice and a blank line, then repeats the block exactly as
    // written to disk.
    std::vector<std::string> echo = {"New file : " + FilePath("Jan0105.TST") + " created", ""};
    echo.insert(echo.end(), block.begin(), block.end());
    EXPECT_EQ(panes.Output(), echo);
    EXPECT_EQ(result.Notifications, 1);
    EXPECT_TRUE(result.NotifiedOnMainThread);
    // The single end notification arrives on the main thread, and no main-thread step ran anywhere
    // else.
    EXPECT_EQ(result.StepsOffMainThread, 0);
}

TEST_F(FileProcessingThreadTest, CancelWritesNothingOfItsLineAndClosesTheFile)
{
    struct Case {
        const char* name;
        std::string breakingLine;
    };
    const Case cases[] = {
        {"time break", Line(2005, 1, 1, 10, 3, 0, 30, -5, 40000)},
        {"undecodable", "2005 1 1 10 1 1 1,5 2 3"},
    };
    for (const Case& c : cases) {
        // A directory per case, so the file the first case completes cannot satisfy the second.
        TempDir out;
        std::vector<std::string> lines = Seconds(10, 0, 59, 2);
        lines.push_back(c.breakingLine);
        lines.push_back(Line(2005, 1, 1, 10, 3, 1));
        TFakePanes panes(lines);
        // The first prompt is answered Cancel.
        panes.Answers = {false};
        const TRunResult result = Run(panes, out.Dir());
        EXPECT_EQ(result.End, TRunEnd::Cancelled) << c.name;
        EXPECT_FALSE(result.Failure) << c.name;
        EXPECT_EQ(panes.Reads(), (std::vector<int>{0, 1, 2})) << c.name;
        // The open block is completed and the file closed: all bytes are on disk.
        EXPECT_EQ(ReadFileBytes(out.Path() / "INTERMAGNET/2005/01/Jan0105.TST"),
                  FileBytes(BlockLines(Header10, {{1, Record(100, -50, 400000)}})))
            << c.name;
        EXPECT_EQ(result.Notifications, 1) << c.name;
    }
}

TEST_F(FileProcessingThreadTest, EachNewFileStandsBetweenBlankLines)
{
    // The pane reports 0 or 1 lines when empty. The expected echo is the same either way: no blank
    // line before the first notice, and one blank line before each later one.
    for (const bool emptyPaneCountsOne : {false, true}) {
        TempDir out;
        // Minute 59 of 1 January gives x = 590, written as 5900. Minute 0 of 2 January gives 0.
        // The second at 00:00:01 adds no record.
        const std::vector<std::string> lines = Seconds(23, 59, 0, 62); // to 00:00:01 of 2 January
        TFakePanes panes(lines, emptyPaneCountsOne);
        const TRunResult result = Run(panes, out.Dir());
        EXPECT_EQ(result.End, TRunEnd::AllLines);
        const std::string first = out.Dir() + "INTERMAGNET/2005/01/Jan0105.TST";
        const std::string second = out.Dir() + "INTERMAGNET/2005/01/Jan0205.TST";
        const std::vector<std::string> block1 =
            BlockLines("TST JAN0105   1 23 XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR", {{59, Record(5900, -50, 400000)}});
        const std::vector<std::string> block2 =
            BlockLines("TST JAN0205   2 00 XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR", {{0, Record(0, -50, 400000)}});
        std::vector<std::string> echo = {"New file : " + first + " created", ""};
        echo.insert(echo.end(), block1.begin(), block1.end());
        echo.insert(echo.end(), {"", "New file : " + second + " created", ""});
        echo.insert(echo.end(), block2.begin(), block2.end());
        EXPECT_EQ(panes.Output(), echo) << "empty pane counts one: " << emptyPaneCountsOne;
        EXPECT_EQ(ReadFileBytes(first), FileBytes(block1));
        EXPECT_EQ(ReadFileBytes(second), FileBytes(block2));
    }
}

TEST_F(FileProcessingThreadTest, ProgressMovesOnlyWhenTheRoundedPercentageChanges)
{
    FilterCoefs.clear();
    FilterCoefTexts.clear();
    // 200 lines: line i is i/2 percent. Halves go to the even neighbour, so the
    // percentage changes at i = 2, 3, 6, 7, 10, 11, ... (i mod 4 = 2 or 3): 100 steps.
    TFakePanes panes(Seconds(0, 0, 0, 200));
    Run(panes, Out.Dir());
    std::vector<int> expected;
    // Line i is at i / 2 percent. For example, i = 5 gives 2.5, which rounds to 2, the same as i =
    // 4, so no step; i = 7 gives 3.5, which rounds to 4, so a step. The last step is i = 199,
    // which gives 99.5 and rounds to 100.
    for (int i = 1; i < 200; ++i)
        if (i % 4 == 2 || i % 4 == 3)
            expected.push_back(i);
    EXPECT_EQ(panes.Progress(), expected);
    EXPECT_EQ(expected.size(), 100u);

    TFakePanes three(Seconds(0, 0, 0, 3)); // 33.3 and 66.7 percent
    Run(three, Out.Dir());
    EXPECT_EQ(three.Progress(), (std::vector<int>{1, 2}));
}

TEST_F(FileProcessingThreadTest, PauseHoldsTheRunBeforeTheNextLineAndResumeGoesOn)
{
    TPausedRun run(Out.Dir());
    ASSERT_TRUE(run.Pause());
    EXPECT_EQ(run.Panes.Reads(), (std::vector<int>{0, 1, 2, 3, 4, 5})) << "line 5 finished first";
    EXPECT_FALSE(run.Panes.WaitForRead(6, 200ms)) << "a paused run reads no further line";
    run.Thread.Resume();
    ASSERT_TRUE(run.Notes.WaitForOne());
    run.Thread.WaitFor();
    EXPECT_EQ(run.Thread.RunEnd(), TRunEnd::AllLines);
    // After Resume, all 120 lines are read. They cover minutes 0 and 1 of hour 10.
    EXPECT_EQ(run.Panes.Reads().size(), 120u);
    EXPECT_EQ(run.Notes.Count, 1);
    EXPECT_EQ(ReadFileBytes(FilePath("Jan0105.TST")),
              FileBytes(BlockLines(Header10, {{0, Record(0, -50, 400000)}, {1, Record(100, -50, 400000)}})));
}

TEST_F(FileProcessingThreadTest, StopWakesAPausedRunWhichEndsInOrder)
{
    TPausedRun run(Out.Dir());
    ASSERT_TRUE(run.Pause());
    // Terminate must also wake a run that rests in a pause.
    run.Thread.Terminate();
    ASSERT_TRUE(run.Notes.WaitForOne());
    run.Thread.WaitFor();
    EXPECT_EQ(run.Thread.RunEnd(), TRunEnd::Stopped);
    EXPECT_FALSE(run.Thread.Failure());
    // No line after the paused one is read.
    EXPECT_EQ(run.Panes.Reads(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(run.Notes.Count, 1);
    EXPECT_TRUE(run.Notes.OnMainThread);
    EXPECT_EQ(ReadFileBytes(FilePath("Jan0105.TST")), FileBytes(BlockLines(Header10, {{0, Record(0, -50, 400000)}})));
}

TEST_F(FileProcessingThreadTest, AStopDuringAPromptFinishesThatLineFirst)
{
    std::vector<std::string> lines = Seconds(10, 0, 59, 2);
    lines.push_back(Line(2005, 1, 1, 10, 3, 0, 30, -5, 40000)); // break: OK, and a stop request meanwhile
    lines.push_back(Line(2005, 1, 1, 10, 3, 1));
    TFakePanes panes(lines);
    TServingThread main;
    TNotifications notes;
    TFileProcessingThread thread(panes, panes, panes, panes, main, Out.Dir());
    panes.OnPrompt = [&] { thread.Terminate(); };
    thread.OnTerminate = notes.Handler(main);
    thread.Start();
    ASSERT_TRUE(notes.WaitForOne());
    thread.WaitFor();
    EXPECT_EQ(thread.RunEnd(), TRunEnd::Stopped);
    EXPECT_EQ(panes.Reads(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ReadFileBytes(FilePath("Jan0105.TST")),
              FileBytes(BlockLines(Header10, {{1, Record(100, -50, 400000)}, {3, Record(300, -50, 400000)}})));
}

TEST_F(FileProcessingThreadTest, AFolderThatCannotBeCreatedEndsTheRunWithItsFailureKept)
{
    // A plain file stands where the base folder must be created, so directory creation fails.
    WriteFileBytes(Out.Path() / "plain-file", "x");
    TFakePanes panes(Seconds(10, 0, 0, 5));
    const TRunResult result = Run(panes, Out.Dir() + "plain-file/out");
    EXPECT_EQ(result.End, TRunEnd::Failed);
    ASSERT_TRUE(result.Failure);
    EXPECT_TRUE(result.Failure->starts_with("Could not create directory " + Out.Dir() + "plain-file/"))
        << *result.Failure;
    // Only the first line is read: the failure comes when its file must be opened.
    EXPECT_EQ(panes.Reads(), (std::vector<int>{0})) << "the run ends at once";
    // Nothing was echoed, not even a new-file notice.
    EXPECT_TRUE(panes.Output().empty());
    EXPECT_EQ(result.Notifications, 1);
}

TEST_F(FileProcessingThreadTest, AFailureInAMainThreadStepEndsTheRunAndDiscardsTheUnfinishedFile)
{
    class TBrokenPane final : public IOutputSink {
    public:
        int OutputLineCount() override { return static_cast<int>(Lines.size()); }
        void AppendOutputLine(const std::string& line) override
        {
            // The fifth append throws. The first four are the new-file notice, the blank line, the
            // header, and the line holding minutes 0 and 1.
            if (Lines.size() == 4)
                throw std::runtime_error("output pane full");
            Lines.push_back(line);
        }
        std::vector<std::string> Lines;
    };
    // 300 seconds reach minute 4, so the run goes on to the second data line of the block, where
    // the echo fails.
    TFakePanes panes(Seconds(10, 0, 0, 300));
    TBrokenPane output;
    TServingThread main;
    TNotifications notes;
    TFileProcessingThread thread(panes, output, panes, panes, main, Out.Dir());
    thread.OnTerminate = notes.Handler(main);
    thread.Start();
    ASSERT_TRUE(notes.WaitForOne());
    thread.WaitFor();
    EXPECT_EQ(thread.RunEnd(), TRunEnd::Failed);
    EXPECT_EQ(thread.Failure(), std::optional<std::string>("output pane full; the unfinished day file " +
                                                           FilePath("Jan0105.TST") + " was discarded"));
    // New file, blank, header, first data line (00 and 01); the echo of the
    // second data line failed: the unfinished file is given up, not left broken.
    ASSERT_EQ(output.Lines.size(), 4u);
    // The month folder still exists but is empty: neither the day file nor any temporary file is
    // left.
    EXPECT_TRUE(fs::is_empty(fs::path(FilePath("Jan0105.TST")).parent_path()));
    EXPECT_EQ(notes.Count, 1);
}

TEST_F(FileProcessingThreadTest, AnObservatoryCodeUnfitForAFileNameFailsBeforeAnythingIsOpened)
{
    // A slash in the observatory code cannot be part of a file name.
    SetHeaderTexts("a/b", "XYZF", "EDI", "0339", "3567", "000000");
    TFakePanes panes(Seconds(10, 0, 0, 90));
    const TRunResult result = Run(panes, Out.Dir());
    EXPECT_EQ(result.End, TRunEnd::Failed);
    ASSERT_TRUE(result.Failure);
    EXPECT_NE(result.Failure->find("a/b"), std::string::npos) << *result.Failure;
    // The failure comes before any line is read and before any folder is made.
    EXPECT_TRUE(panes.Reads().empty());
    EXPECT_TRUE(fs::is_empty(Out.Path()));
    EXPECT_EQ(result.Notifications, 1);
}

namespace {

// Lines read from a source that does not know its count up front, made of two
// files: lines from firstOfSecond on are numbered from 0 again.
class TTwoFileSource final : public ILineSource {
public:
    // Line indexes run over both files together. Only LineNumberInFile restarts them at
    // firstOfSecond.
    TTwoFileSource(std::vector<std::string> lines, int firstOfSecond)
        : FLines(std::move(lines))
        , FFirstOfSecond(firstOfSecond)
    {
    }
    // With an unknown count, the reader keeps asking TryReadInputLine until it returns false.
    int InputLineCount() override { return UnknownCount; }
    std::string_view ReadInputLine(int index) override { return FLines.at(static_cast<std::size_t>(index)); }
    bool TryReadInputLine(int index, std::string_view& line) override
    {
        if (index >= static_cast<int>(FLines.size()))
            return false;
        // Counts the lines handed out so far, for ProgressPercent.
        FRead = index + 1;
        line = FLines[static_cast<std::size_t>(index)];
        return true;
    }
    // Integer division: after 1 to 6 of 6 lines this gives 16, 33, 50, 66, 83 and 100.
    int ProgressPercent() override { return FRead * 100 / static_cast<int>(FLines.size()); }
    int LineNumberInFile(int index) override { return index < FFirstOfSecond ? index : index - FFirstOfSecond; }

private:
    const std::vector<std::string> FLines;
    const int FFirstOfSecond;
    int FRead = 0;
};

} // namespace

TEST_F(FileProcessingThreadTest, TheSummaryCountsLinesPromptsAndWhatWasWritten)
{
    const std::vector<std::string> lines = {
        Line(2005, 1, 1, 10, 0, 0),
        "2005 1 1 10 0 x 1 2 3",                 // decode prompt, OK
        Line(2005, 1, 1, 10, 0, 1),
        "2005 01 01 10 01 00 9900000000 1e20 3", // time prompt, OK; two components cannot be shown
        Line(2005, 1, 1, 10, 1, 1),
        Line(2005, 1, 1, 10, 2, 0),              // time prompt, OK
    };
    TFakePanes panes(lines);
    TServingThread main;
    TNotifications notes;
    TFileProcessingThread thread(panes, panes, panes, panes, main, Out.Dir());
    std::vector<std::pair<TDateTime, int>> missing;
    std::vector<std::pair<std::int64_t, bool>> grid;
    // Starts true. Each callback keeps it true only if that call ran off the main thread.
    bool onWorker = true;
    thread.OnComponentMissing = [&](TDateTime time, int component) {
        onWorker = onWorker && std::this_thread::get_id() != main.Id();
        missing.emplace_back(time, component);
    };
    thread.OnGridValue = [&](const TGridValue& v) {
        onWorker = onWorker && std::this_thread::get_id() != main.Id();
        grid.emplace_back(v.Second, v.Present);
    };
    thread.OnTerminate = notes.Handler(main);
    thread.Start();
    ASSERT_TRUE(notes.WaitForOne());
    thread.WaitFor();
    EXPECT_EQ(thread.RunEnd(), TRunEnd::AllLines);
    const TRunSummary& summary = thread.Summary();
    // LinesDone counts all six lines, the skipped one included.
    EXPECT_EQ(summary.LinesDone, 6);
    EXPECT_EQ(summary.PromptsAnswered, 3);
    EXPECT_EQ(summary.Output.FilesWritten, 1);
    EXPECT_EQ(summary.Output.ValuesWritten, 3);
    // Three minutes written out of 60 leaves 57 missing.
    EXPECT_EQ(summary.Output.GridTimesMissing, 57); // the hour block's other records, as a reader counts them
    EXPECT_EQ(summary.Output.ComponentsMissing, 2);
    const TDateTime spike = EncodeDateTime(2005, 1, 1, 10, 1, 0);
    EXPECT_EQ(missing, (std::vector<std::pair<TDateTime, int>>{{spike, 0}, {spike, 1}}));
    const std::int64_t ten = EncodeSeconds(2005, 1, 1, 10, 0, 0);
    // One grid value per written minute, each at a minute start and present.
    EXPECT_EQ(grid, (std::vector<std::pair<std::int64_t, bool>>{{ten, true}, {ten + 60, true}, {ten + 120, true}}));
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(ReadFileBytes(FilePath("Jan0105.TST")),
              FileBytes(BlockLines(Header10, {{0, Record(10, 20, 30)},
                                              {1, "9999999 9999999      30 999999"},
                                              {2, Record(10, 20, 30)}})));
}

TEST_F(FileProcessingThreadTest, TheSummaryOfACancelledRun)
{
    // Two good lines, then a line that cannot be decoded and whose prompt is cancelled.
    TFakePanes panes({Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 1), "garbled"});
    panes.Answers = {false};
    TServingThread main;
    TNotifications notes;
    TFileProcessingThread thread(panes, panes, panes, panes, main, Out.Dir());
    thread.OnTerminate = notes.Handler(main);
    thread.Start();
    ASSERT_TRUE(notes.WaitForOne());
    thread.WaitFor();
    EXPECT_EQ(thread.RunEnd(), TRunEnd::Cancelled);
    // The cancelled line is not counted as done.
    EXPECT_EQ(thread.Summary().LinesDone, 2);
    EXPECT_EQ(thread.Summary().PromptsAnswered, 1);
    // Only 10:00:00 yields a minute value; 10:00:01 adds none.
    EXPECT_EQ(thread.Summary().Output.ValuesWritten, 1);
}

TEST_F(FileProcessingThreadTest, ADayRangeWritesOnlyThatDaysFile)
{
    TFakePanes panes(Seconds(23, 59, 0, 62)); // to 00:00:01 of 2 January
    TServingThread main;
    TNotifications notes;
    TFileProcessingThread thread(panes, panes, panes, panes, main, Out.Dir());
    // The range is set before Start. 1 January lies outside it, so its minute 59 is never written
    // and no file is made for that day.
    thread.SetDayRange(EncodeDate(2005, 1, 2), EncodeDate(2005, 1, 2));
    thread.OnTerminate = notes.Handler(main);
    thread.Start();
    ASSERT_TRUE(notes.WaitForOne());
    thread.WaitFor();
    EXPECT_FALSE(fs::exists(FilePath("Jan0105.TST")));
    EXPECT_EQ(ReadFileBytes(FilePath("Jan0205.TST")),
              FileBytes(BlockLines("TST JAN0205   2 00 XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR",
                                   {{0, Record(0, -50, 400000)}})));
    EXPECT_EQ(thread.Summary().Output.FilesWritten, 1);
}

TEST_F(FileProcessingThreadTest, ASourceOfUnknownLengthNumbersLinesWithinItsFiles)
{
    // Two files of three lines; the second file's line 1 cannot be decoded.
    const std::vector<std::string> lines = {Line(2005, 1, 1, 10, 0, 0), Line(2005, 1, 1, 10, 0, 1),
                                            Line(2005, 1, 1, 10, 0, 2), Line(2005, 1, 1, 10, 0, 3),
                                            "not a sample",             Line(2005, 1, 1, 10, 0, 4)};
    TTwoFileSource source(lines, 3);
    // The panes hold no lines: input comes from the source, while the panes take the echo, the
    // gauge and the prompts.
    TFakePanes panes({});
    TServingThread main;
    TNotifications notes;
    TFileProcessingThread thread(source, panes, panes, panes, main, Out.Dir());
    thread.OnTerminate = notes.Handler(main);
    thread.Start();
    ASSERT_TRUE(notes.WaitForOne());
    thread.WaitFor();
    EXPECT_EQ(thread.RunEnd(), TRunEnd::AllLines);
    EXPECT_EQ(thread.Summary().LinesDone, 6);
    const std::vector<TPromptRecord> prompts = panes.Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Message, "Could not decode string:\r\n<not a sample>\r\nError in line number 1\r\n"
                                  "Press OK to continue and Cancel to abort");
    // The message gives the number within the second file, while the selection uses the index over
    // the whole stream.
    EXPECT_EQ(prompts[0].LineIndex, 4); // the selection still counts all lines
    // With an unknown count, the gauge receives the source's own percentages after each line.
    EXPECT_EQ(panes.Progress(), (std::vector<int>{16, 33, 50, 66, 83, 100})); // the source's percent
}

TEST_F(FileProcessingThreadTest, ASkippedLineGivesARenormalisedValue)
{
    // Loads a 91-tap Gaussian filter from the examples instead of the single tap.
    SetFilterCoefficients(LoadFilterTexts(IMF_SOURCE_DIR "/examples/filters/intermagnet-gaussian-1min-91.filter"));
    std::vector<std::string> lines;
    // Three minutes of constant values with 10:01:10 undecodable. The next line, 10:01:11, follows
    // a gap from 10:01:09, hence the second prompt.
    for (int second = 0; second < 180; ++second)
        lines.push_back(second == 70 ? std::string("2005 01 01 10 01 10 garbled")
                                     : Line(2005, 1, 1, 10, second / 60, second % 60, 17300, -300, 45000));
    TFakePanes panes(lines);
    const TRunResult result = Run(panes, Out.Dir());
    EXPECT_EQ(result.End, TRunEnd::AllLines);
    EXPECT_EQ(panes.Prompts().size(), 2u); // the garbled line, then the break after it
    // 10:01 from 90 of 91 samples, 10:02 from all; 10:00 and 10:03 lack half their window.
    EXPECT_EQ(ReadFileBytes(FilePath("Jan0105.TST")),
              FileBytes(BlockLines(Header10, {{1, Record(173000, -3000, 450000)}, {2, Record(173000, -3000, 450000)}})));
}

TEST_F(FileProcessingThreadTest, LinesOf1850GiveTheirOwnFile)
{
    std::vector<std::string> lines;
    // Runs from 09:59:55 to 10:03:04. None of the 9 o'clock seconds falls on a minute start, so
    // only the 10 o'clock block is written, with minutes 0 to 3.
    for (int second = 9 * 3600 + 59 * 60 + 55; second <= 10 * 3600 + 3 * 60 + 4; ++second)
        lines.push_back(Line(1850, 6, 1, second / 3600, second / 60 % 60, second % 60, second % 60, 1, 2));
    TFakePanes panes(lines);
    const TRunResult result = Run(panes, Out.Dir());
    EXPECT_EQ(result.End, TRunEnd::AllLines);
    EXPECT_TRUE(panes.Prompts().empty());
    // The file name uses the last two digits of the year. The header's day of the year, 152, is 1
    // June in a year that is not a leap year.
    EXPECT_EQ(ReadFileBytes(Out.Dir() + "INTERMAGNET/1850/06/Jun0150.TST"),
              FileBytes(BlockLines("TST JUN0150 152 10 XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR",
                                   {{0, Record(0, 10, 20)}, {1, Record(0, 10, 20)}, {2, Record(0, 10, 20)},
                                    {3, Record(0, 10, 20)}})));
}

// TFakePanes overrides none of these three, so the interface defaults are what is checked here.
TEST(LineSource, DefaultsReadByTheCountAndNumberLinesByTheirIndex)
{
    TFakePanes panes({"a", "b"});
    ILineSource& source = panes;
    std::string_view line;
    ASSERT_TRUE(source.TryReadInputLine(0, line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(source.TryReadInputLine(1, line));
    EXPECT_EQ(line, "b");
    // The default read stops once the index reaches InputLineCount.
    EXPECT_FALSE(source.TryReadInputLine(2, line));
    // -1 here means the source gives no percentage of its own.
    EXPECT_EQ(source.ProgressPercent(), -1);
    EXPECT_EQ(source.LineNumberInFile(7), 7);
}

namespace {

// An IAGA-2002 data record of 2024-03-15 at second of the day, 70 characters.
std::string IagaRecord(int second)
{
    // Date, time with milliseconds, day of the year 075, and four values ten characters wide: 10 +
    // 1 + 12 + 1 + 3 + 3 + 40 = 70 characters. X grows with the second, so each record differs.
    char text[96];
    std::snprintf(text, sizeof text, "2024-03-15 %02d:%02d:%02d.000 075   %10.2f%10.2f%10.2f%10.2f", second / 3600,
                  second / 60 % 60, second % 60, 17300.0 + second, -400.0, 46000.0, 88888.0);
    return text;
}

} // namespace

TEST_F(FileProcessingThreadTest, ALastLineWithoutItsLineEndIsTakenOnlyWhereItCounts)
{
    // A batch run never takes a last line whose line end was not written (the file
    // may still be being written); a followed input takes it once the next file has
    // begun, when it decodes to exactly the fields of a whole line.
    const std::vector<std::string> iagaHeader = {
        " Format                 IAGA-2002                                    |",
        " IAGA CODE              TST                                          |",
        "DATE       TIME         DOY     TSTX      TSTY      TSTZ      TSTF   |"};
    // Three header lines, then records for 10:00:00 to 10:00:02.
    std::vector<std::string> iaga = iagaHeader;
    for (int s = 0; s < 3; ++s)
        iaga.push_back(IagaRecord(36000 + s));
    std::vector<std::string> iagaCut = iaga;
    // The last record loses its final five characters, so it no longer has a whole line's fields.
    iagaCut.back().resize(iagaCut.back().size() - 5);
    std::vector<std::string> lines = Seconds(10, 0, 0, 3);
    std::vector<std::string> linesCut = lines;
    linesCut.back().resize(linesCut.back().size() - 5);
    struct Case {
        const char* Name;
        std::vector<std::string> Lines;
        bool Follow;
        bool LastEnded;
        std::int64_t Taken;
    };
    // Each input has three samples, so Taken is 2 exactly when the last line was left out.
    const Case cases[] = {
        {"batch, every line ended", lines, false, true, 3},
        {"batch, a whole last line without its end", lines, false, false, 2},
        {"batch, a cut last line", linesCut, false, false, 2},
        {"batch, an IAGA-2002 record without its end", iaga, false, false, 2},
        {"followed, a line-format line without its end", lines, true, false, 3},
        {"followed, a whole IAGA-2002 record without its end", iaga, true, false, 3},
        {"followed, a cut IAGA-2002 record", iagaCut, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakePanes panes(c.Lines);
        // Only the last line is marked as having no line end.
        if (!c.LastEnded)
            panes.UnendedLine = static_cast<int>(c.Lines.size()) - 1;
        // These settings come from the globals of SetUp, with only Follow changed.
        TRunSettings settings = RunSettingsFromGlobals(Out.Dir());
        settings.Follow = c.Follow;
        TServingThread main;
        // No end handler is set. WaitFor alone waits for the run.
        TFileProcessingThread thread(panes, panes, panes, panes, main, settings);
        std::vector<std::pair<int, std::string>> told;
        thread.OnIncompleteLine = [&](int index, std::string_view line) { told.emplace_back(index, line); };
        thread.Start();
        thread.WaitFor();
        EXPECT_EQ(thread.RunEnd(), TRunEnd::AllLines);
        EXPECT_EQ(thread.Summary().SamplesTaken, c.Taken);
        // A last line that was not taken must be both counted and reported once, with its index
        // and its text.
        const bool skipped = c.Taken < 3;
        EXPECT_EQ(thread.Summary().IncompleteLines, skipped ? 1 : 0);
        const std::vector<std::pair<int, std::string>> expected = {
            {static_cast<int>(c.Lines.size()) - 1, c.Lines.back()}};
        const std::vector<std::pair<int, std::string>> none;
        EXPECT_EQ(told, skipped ? expected : none);
        EXPECT_TRUE(panes.Prompts().empty());
        // Clears the output so each case writes its file afresh.
        fs::remove_all(Out.Path() / "INTERMAGNET");
    }
}

TEST_F(FileProcessingThreadTest, AFailureSaysWhetherTheUnfinishedFileWasRemovedOrStays)
{
    // The month folder turns read-only while the day is written (here at a prompt):
    // the day file can neither be put under its name nor removed. The failure says
    // that its temporary file stays, as it does; where it could be removed, that it was.
    fs::permissions(Out.Path(), fs::perms::all); // the unprivileged run writes there
    const std::string month = Out.Dir() + "INTERMAGNET/2005/01/";
    // The lambda returns the faults it found, an empty string when all hold. No value means no
    // unprivileged user was available.
    const std::optional<std::string> result = RunUnprivileged(Out.Path(), [&]() -> std::string {
        std::vector<std::string> lines = Seconds(10, 0, 0, 120);
        // The jump from 10:01:59 to 10:05:00 is the run's only time break, so OnPrompt runs once.
        const std::vector<std::string> later = Seconds(10, 5, 0, 120);
        lines.insert(lines.end(), later.begin(), later.end());
        TFakePanes panes(lines);
        // The owner can still list and read the month folder but can no longer create, rename or
        // remove entries in it.
        panes.OnPrompt = [&] { fs::permissions(month, fs::perms::owner_read | fs::perms::owner_exec); };
        TServingThread main;
        TFileProcessingThread thread(panes, panes, panes, panes, main, Out.Dir());
        thread.Start();
        thread.WaitFor();
        const std::string expected = "Could not complete file " + month + "Jan0105.TST: Permission denied; the "
                                     "unfinished day file " + month + "Jan0105.TST could not be removed: its "
                                     "temporary file " + month + ".Jan0105.part stays (Permission denied)";
        std::string faults;
        if (thread.RunEnd() != TRunEnd::Failed || thread.Failure() != expected)
            faults += "failure: " + thread.Failure().value_or("none") + "\n";
        // The temporary file must really still be there, as the message claims.
        if (!fs::exists(month + ".Jan0105.part"))
            faults += "no temporary file\n";
        // Write permission is restored so the temporary directory can be removed afterwards.
        fs::permissions(month, fs::perms::owner_all);
        return faults;
    });
    // Without an unprivileged user, the permission check could not take effect, so the test is
    // skipped rather than failed.
    if (!result)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(*result, "");
}
