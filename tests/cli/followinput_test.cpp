// SPDX-License-Identifier: BSD-3-Clause
// The followed input: only whole lines, the next day's file, a file started anew.
// Every read here finds its line there or is stopped first, so none waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/followinput.h"
#include "cli/growingfile.h"
#include "miniseed/miniseedfixture.h"
#include "util/datetime.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

void Append(const fs::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

std::string Next(TGrowingFile& file)
{
    std::string_view line;
    if (!file.NextLine(line) && !(file.ReadMore() && file.NextLine(line)))
        return "<none>";
    return std::string(line);
}

std::string Read(TFollowInput& input, int index)
{
    std::string_view line;
    return input.TryReadInputLine(index, line) ? std::string(line) : "<stopped>";
}

// A line that must be there: read without waiting for it.
std::string ReadReady(TFollowInput& input, int index)
{
    return input.LineReady(index) ? Read(input, index) : "<not ready>";
}

} // namespace

TEST(GrowingFile, ALineIsGivenOnlyOnceItsLineEndIsWritten)
{
    TempDir dir;
    const fs::path path = dir.Path() / "raw.txt";
    Append(path, "");
    TGrowingFile file(path.string());
    EXPECT_EQ(Next(file), "<none>");
    Append(path, "2024 03 15 00 00 00 1 2");
    EXPECT_EQ(Next(file), "<none>"); // the logger is still writing it
    Append(path, " 3\r");
    EXPECT_EQ(Next(file), "<none>");
    Append(path, "\nsecond\n");
    EXPECT_EQ(Next(file), "2024 03 15 00 00 00 1 2 3");
    EXPECT_EQ(Next(file), "second");
    EXPECT_EQ(Next(file), "<none>");
    // A file that is done gives its last line without a line end.
    Append(path, "last\r");
    std::string_view rest;
    EXPECT_EQ(Next(file), "<none>");
    ASSERT_TRUE(file.TakeRest(rest));
    EXPECT_EQ(rest, "last");
    EXPECT_FALSE(file.TakeRest(rest));
}

TEST(GrowingFile, ALineTooLongIsCutAndItsRestReadPastAsItComes)
{
    TempDir dir;
    const fs::path path = dir.Path() / "raw.txt";
    Append(path, "");
    TGrowingFile file(path.string());
    file.MaxLine = 10;
    Append(path, std::string(8, 'a'));
    EXPECT_EQ(Next(file), "<none>");
    Append(path, std::string(8, 'b'));
    EXPECT_EQ(Next(file), "aaaaaaaabb"); // its first ten characters, seen to be too long
    Append(path, std::string(100, 'c'));
    EXPECT_EQ(Next(file), "<none>");
    Append(path, "c\nnext\n");
    EXPECT_EQ(Next(file), "next");

    // The end of a line too long is no line: nothing is ready until the next line's end comes.
    file.MaxLine = 10;
    Append(path, std::string(30, 'd'));
    EXPECT_EQ(Next(file), "dddddddddd");
    Append(path, std::string(30, 'e') + "\n");
    EXPECT_TRUE(file.ReadMore());
    EXPECT_FALSE(file.HasLine()) << "only the rest of the long line is there";
    Append(path, "after");
    EXPECT_TRUE(file.ReadMore());
    EXPECT_FALSE(file.HasLine()) << "the next line has no line end yet";
    Append(path, "\n");
    EXPECT_TRUE(file.ReadMore());
    EXPECT_TRUE(file.HasLine());
    EXPECT_EQ(Next(file), "after");
}

TEST(GrowingFile, AFileCutShorterOrReplacedUnderItsNameIsANewFile)
{
    TempDir dir;
    const fs::path path = dir.Path() / "raw.txt";
    Append(path, "one\ntwo\n");
    TGrowingFile file(path.string());
    EXPECT_EQ(Next(file), "one");
    EXPECT_EQ(Next(file), "two");
    EXPECT_FALSE(file.Replaced());
    fs::rename(path, dir.Path() / "old.txt");
    EXPECT_FALSE(file.Replaced()) << "gone for now: it may be put back";
    Append(path, "new\n");
    EXPECT_TRUE(file.Replaced());

    TGrowingFile cut(path.string());
    EXPECT_EQ(Next(cut), "new");
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    EXPECT_TRUE(cut.Replaced());
}

TEST(FollowInput, APatternNamesOneFileADayInUt)
{
    EXPECT_TRUE(TFollowInput::IsDayPattern("/data/raw/%Y%m%d.txt"));
    EXPECT_TRUE(TFollowInput::IsDayPattern("%F"));
    EXPECT_FALSE(TFollowInput::IsDayPattern("/data/raw/today.txt"));
    EXPECT_FALSE(TFollowInput::IsDayPattern("/data/raw/100%%.txt"));
    EXPECT_FALSE(TFollowInput::IsDayPattern("/data/raw/trailing%"));
    const std::int64_t day = EncodeDate(2024, 3, 15);
    EXPECT_EQ(TFollowInput::DayFileName("/data/raw/%Y/%m/%Y%m%d.txt", day), "/data/raw/2024/03/20240315.txt");
    EXPECT_EQ(TFollowInput::DayFileName("%j-%F", EncodeDate(2024, 12, 31)), "366-2024-12-31");
    EXPECT_THROW(TFollowInput("/data/raw/%Y.txt", day), std::runtime_error);
}

TEST(FollowInput, TheNextDaysFileFollowsOnceTheOneReadIsDone)
{
    TempDir dir;
    const std::string pattern = (dir.Path() / "%Y%m%d.txt").string();
    // The day before the first: read first, for the filter.
    Append(dir.Path() / "20240314.txt", "14 a\n");
    Append(dir.Path() / "20240315.txt", "15 a\n15 b");
    TFollowInput input(pattern, EncodeDate(2024, 3, 15), 1);
    EXPECT_EQ(input.WaitingFor(), "");
    EXPECT_EQ(Read(input, 0), "14 a");
    EXPECT_EQ(Read(input, 1), "15 a");
    EXPECT_FALSE(input.LineReady(2)) << "15 b has no line end yet and 20240316 is not there";
    Append(dir.Path() / "20240317.txt", "17 a\n"); // a day without a file before it
    EXPECT_EQ(Read(input, 2), "15 b");
    EXPECT_EQ(Read(input, 3), "17 a");
    EXPECT_EQ(input.InputFileCount(), 3);
    EXPECT_EQ(input.InputFileOfLine(2), 1);
    EXPECT_EQ(input.InputFileOfLine(3), 2);
    EXPECT_EQ(input.LineNumberInFile(2), 1);
    EXPECT_EQ(input.LineNumberInFile(3), 0);
    EXPECT_EQ(input.FileNameOfLine(3), (dir.Path() / "20240317.txt").string());
    // Stopped, a read that would wait gives up, now and later.
    input.Stop();
    EXPECT_EQ(Read(input, 4), "<stopped>");
    EXPECT_EQ(Read(input, 4), "<stopped>");
}

TEST(FollowInput, TheDayBeforesFileIsReadOnUntilTheNextFileHasSettledLinesMore)
{
    TempDir dir;
    const std::string pattern = (dir.Path() / "%Y%m%d.txt").string();
    const fs::path day15 = dir.Path() / "20240315.txt", day16 = dir.Path() / "20240316.txt";
    Append(day15, "15 a\n15 b"); // 15 b half written
    TFollowInput input(pattern, EncodeDate(2024, 3, 15), 2);
    EXPECT_EQ(ReadReady(input, 0), "15 a");
    Append(day16, "16 a\n");
    EXPECT_EQ(ReadReady(input, 1), "<not ready>") << "the next file holds one line only";
    Append(day15, " end\n15 c\n"); // the logger writes out the day before
    EXPECT_EQ(ReadReady(input, 1), "15 b end");
    EXPECT_EQ(ReadReady(input, 2), "15 c");
    Append(day16, "16 b\n");
    EXPECT_EQ(ReadReady(input, 3), "<not ready>") << "one line since the day before grew";
    Append(day16, "16 c\n");
    EXPECT_EQ(ReadReady(input, 3), "16 a");
    EXPECT_EQ(ReadReady(input, 4), "16 b");
    EXPECT_EQ(input.InputFileOfLine(2), 0);
    EXPECT_EQ(input.InputFileOfLine(3), 1);
}

TEST(FollowInput, LinesOfBothFilesThatCameWhileTheReaderWasBusySettleTheDayBefore)
{
    // The logger wrote out the day before and went on in the next file while
    // the reader was busy: which came first it cannot tell. The next file's
    // lines that it had not seen count as come after, so that the next day is
    // not held back until the logger writes again (it may not for long).
    TempDir dir;
    const std::string pattern = (dir.Path() / "%Y%m%d.txt").string();
    const fs::path day15 = dir.Path() / "20240315.txt", day16 = dir.Path() / "20240316.txt";
    Append(day15, "15 a\n15 b");
    TFollowInput input(pattern, EncodeDate(2024, 3, 15), 2);
    EXPECT_EQ(ReadReady(input, 0), "15 a");
    Append(day16, "16 a\n");
    EXPECT_EQ(ReadReady(input, 1), "<not ready>");
    Append(day15, " end\n");
    Append(day16, "16 b\n16 c\n");
    EXPECT_EQ(ReadReady(input, 1), "15 b end");
    EXPECT_EQ(ReadReady(input, 2), "16 a");
    EXPECT_EQ(ReadReady(input, 3), "16 b");
    EXPECT_EQ(ReadReady(input, 4), "16 c");
}

TEST(FollowInput, AHalfWrittenLastLineIsTakenOnlyOnceTheNextFileHasSettled)
{
    TempDir dir;
    const std::string pattern = (dir.Path() / "%Y%m%d.txt").string();
    Append(dir.Path() / "20240315.txt", "15 a\n15 b");
    TFollowInput input(pattern, EncodeDate(2024, 3, 15), 2);
    EXPECT_EQ(ReadReady(input, 0), "15 a");
    Append(dir.Path() / "20240316.txt", "16 a\n");
    EXPECT_EQ(ReadReady(input, 1), "<not ready>");
    Append(dir.Path() / "20240316.txt", "16 b\n");
    EXPECT_EQ(ReadReady(input, 1), "15 b") << "the logger never ended it";
    EXPECT_EQ(input.InputFileOfLine(1), 0);
    EXPECT_EQ(ReadReady(input, 2), "16 a");
    EXPECT_EQ(input.InputFileOfLine(2), 1);
}

TEST(FollowInput, DayFilesOfMiniSeedRecordsFollowOnceReadToTheirEnd)
{
    // A logger of miniSEED appends whole records: the day before is done once
    // read to its end, and the next day's records follow it at once, without
    // waiting for SettleLines of a text (a record has no lines).
    using namespace miniseedfixture;
    constexpr std::int64_t Midnight = 1710547200; // 2024-03-16 00:00:00 UT
    const auto dayFile = [](std::int64_t start, int seconds) {
        TSeries series;
        series.StartUnixSecond = start;
        for (const char* code : {"LFH", "LFE", "LFZ", "LFF"}) {
            TChannel channel{code, {}};
            for (int s = 0; s < seconds; ++s)
                channel.Values.push_back(20000 + s % 17);
            series.Channels.push_back(channel);
        }
        return Bytes(Records(series, {}));
    };
    TempDir dir;
    WriteFile((dir.Path() / "20240315.mseed").string(), dayFile(Midnight - 600, 600));
    WriteFile((dir.Path() / "20240316.mseed").string(), dayFile(Midnight, 120));
    TFollowInput input((dir.Path() / "%Y%m%d.mseed").string(), EncodeDate(2024, 3, 16));
    TMiniSeedSettings settings;
    settings.Station = "BOU";
    settings.Channels = "LFH,LFE,LFZ,LFF";
    settings.Scales = "0.01,0.01,0.01,0.01";
    input.ReadMiniSeedWith(settings, "HEZF");
    std::vector<std::int64_t> seconds;
    std::vector<int> files;
    for (int index = 0; input.LineReady(index); ++index) {
        ASSERT_NE(Read(input, index), "<stopped>");
        TSample sample;
        bool repeat = false;
        if (input.DecodedSample(index, sample, repeat)) {
            seconds.push_back(sample.Second);
            files.push_back(input.InputFileOfLine(index));
        }
    }
    ASSERT_EQ(seconds.size(), 720u) << "every second of both files, the next day's without more of it written";
    const std::int64_t first = UnixSecondToDayZero(Midnight - 600);
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i], first + static_cast<std::int64_t>(i)) << i;
        EXPECT_EQ(files[i], i < 600 ? 0 : 1) << i;
    }
    input.Stop();
}

TEST(FollowInput, AfterAnOutageOfMoreThanAWeekTheFirstFileSinceIsTakenUp)
{
    TempDir dir;
    const std::string pattern = (dir.Path() / "%Y" / "%m" / "%Y%m%d.txt").string();
    fs::create_directories(dir.Path() / "2024" / "03");
    Append(dir.Path() / "2024" / "03" / "20240305.txt", "05 a\n");
    TFollowInput input(pattern, EncodeDate(2024, 3, 5), 1);
    std::int64_t today = EncodeDate(2024, 3, 14);
    input.Today = [&today] { return today; };
    EXPECT_EQ(ReadReady(input, 0), "05 a");
    EXPECT_EQ(ReadReady(input, 1), "<not ready>");
    // Nine days later, in a folder that was not there, the logger starts again.
    fs::create_directories(dir.Path() / "2024" / "04");
    today = EncodeDate(2024, 4, 2);
    Append(dir.Path() / "2024" / "04" / "20240402.txt", "02 a\n");
    EXPECT_EQ(ReadReady(input, 1), "02 a");
    EXPECT_EQ(input.FileNameOfLine(1), (dir.Path() / "2024" / "04" / "20240402.txt").string());
}

TEST(FollowInput, AFileStartedAnewIsReadFromItsStart)
{
    TempDir dir;
    const fs::path path = dir.Path() / "raw.txt";
    Append(path, "a\nb\n");
    TFollowInput input(path.string(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(Read(input, 0), "a");
    EXPECT_EQ(Read(input, 1), "b");
    EXPECT_FALSE(input.LineReady(2));
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    Append(path, "c\n");
    EXPECT_EQ(Read(input, 2), "c");
    EXPECT_EQ(input.InputFileOfLine(2), 1);
    EXPECT_EQ(input.LineNumberInFile(2), 0);
}

TEST(FollowInput, AFileRewrittenLongerBeforeTheReaderLooksIsReadFromItsStart)
{
    TempDir dir;
    const fs::path path = dir.Path() / "raw.txt";
    Append(path, "a 1\nb 2\n");
    TFollowInput input(path.string(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(Read(input, 0), "a 1");
    EXPECT_EQ(Read(input, 1), "b 2");
    EXPECT_FALSE(input.LineReady(2));
    // Cut and written anew, longer than what was read, before the reader looked again.
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    Append(path, "c 3\nd 4\ne 5\n");
    EXPECT_EQ(Read(input, 2), "c 3");
    EXPECT_EQ(ReadReady(input, 3), "d 4");
    EXPECT_EQ(ReadReady(input, 4), "e 5");
    EXPECT_EQ(input.InputFileOfLine(2), 1);
    // Appending to what is there is no rewrite.
    Append(path, "f 6\n");
    EXPECT_EQ(ReadReady(input, 5), "f 6");
    EXPECT_EQ(input.InputFileOfLine(5), 1);
}

TEST(FollowInput, ThePatternsFirstFileIsAwaitedWhenItIsNotThereYet)
{
    TempDir dir;
    const std::string pattern = (dir.Path() / "raw" / "%Y%m%d.txt").string(); // its folder is not there either
    TFollowInput input(pattern, EncodeDate(2024, 3, 15));
    EXPECT_EQ(input.WaitingFor(), (dir.Path() / "raw" / "20240315.txt").string());
    EXPECT_FALSE(input.LineReady(0));
    fs::create_directories(dir.Path() / "raw");
    Append(dir.Path() / "raw" / "20240315.txt", "first\n");
    EXPECT_EQ(Read(input, 0), "first");
    EXPECT_EQ(input.WaitingFor(), "");
}

namespace {

// What a reader on its own thread tells: the lines it read and the silences
// noticed, waited for with a deadline each.
class TToldByReader {
public:
    void Add(std::string what)
    {
        {
            const std::lock_guard lock(FMutex);
            FTold.push_back(std::move(what));
        }
        FChanged.notify_all();
    }
    // Waits (ten seconds at most) until count things are told; all told so far.
    std::vector<std::string> WaitFor(std::size_t count)
    {
        std::unique_lock lock(FMutex);
        FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FTold.size() >= count; });
        return FTold;
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<std::string> FTold;
};

} // namespace

TEST(FollowInput, ALoggerSilentForAnHourIsToldAndAgainEachDay)
{
    TempDir dir;
    const fs::path path = dir.Path() / "raw.txt";
    Append(path, "2024 03 15 00 00 00 1 2\n2024 03 15 00 00 01 1 2\n");
    constexpr std::int64_t start = 1'000'000;
    std::atomic<std::int64_t> now{start};
    TToldByReader told;
    TFollowInput input(path.string(), EncodeDate(2024, 3, 15));
    input.Now = [&now] { return now.load(); };
    input.WakeEveryMs = 1; // the test's clock is looked at as soon as it moves
    input.OnSilence = [&told](std::int64_t since, std::int64_t at) {
        told.Add("silent since " + std::to_string(since - start) + " at " + std::to_string(at - start));
    };
    std::thread reader([&] {
        for (int index = 0; index < 3; ++index)
            told.Add(Read(input, index));
        told.Add(Read(input, 3)); // stopped
    });
    // However the test ends, the reader is stopped and joined.
    struct TStopAndJoin {
        TFollowInput& Input;
        std::thread& Thread;
        ~TStopAndJoin()
        {
            Input.Stop();
            Thread.join();
        }
    } stopAndJoin{input, reader};

    ASSERT_EQ(told.WaitFor(2).size(), 2u) << "the two lines there were not read";
    now = start + 3599;
    now = start + 3600;
    std::vector<std::string> seen = told.WaitFor(3);
    ASSERT_EQ(seen.size(), 3u) << "no notice after an hour";
    EXPECT_EQ(seen[2], "silent since 0 at 3600");
    // Once, then a day later.
    now = start + 3600 + 86399;
    now = start + 3600 + 86400;
    seen = told.WaitFor(4);
    ASSERT_EQ(seen.size(), 4u) << "no notice a day later";
    EXPECT_EQ(seen[3], "silent since 0 at 90000");
    // A line: the silence begins anew from it.
    now = start + 100000;
    Append(path, "2024 03 15 00 00 02 1 2\n");
    seen = told.WaitFor(5);
    ASSERT_EQ(seen.size(), 5u) << "the line appended was not read";
    EXPECT_EQ(seen[4], "2024 03 15 00 00 02 1 2");
    now = start + 100000 + 3600;
    seen = told.WaitFor(6);
    ASSERT_EQ(seen.size(), 6u) << "no notice an hour after the last line";
    EXPECT_EQ(seen[5], "silent since 100000 at 103600");
    input.Stop();
    EXPECT_EQ(told.WaitFor(7), (std::vector<std::string>{"2024 03 15 00 00 00 1 2", "2024 03 15 00 00 01 1 2",
                                                          "silent since 0 at 3600", "silent since 0 at 90000",
                                                          "2024 03 15 00 00 02 1 2", "silent since 100000 at 103600",
                                                          "<stopped>"}));
}
