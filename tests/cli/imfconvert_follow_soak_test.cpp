// SPDX-License-Identifier: BSD-3-Clause
// imfconvert --follow as a service lives it, in seconds: days of a logger with
// one file a day, written far faster than real time; a logger that opens the
// next day's file before it writes out the day before (late lines, a half
// written line at the rotation); two kill -9 and restarts, one after the day
// before's raw file was archived; a full disk that frees again (the restarts a
// service manager makes); and nine days without a raw file. All the while a
// reader reads every published file whenever the month folders change: each
// must be whole at every moment and never lose a value that it held (grid time
// by grid time, component by component). In the end the day files are the
// batch run's, byte for byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "check/dayfilecheck.h"
#include "followtest.h"
#include "testhelpers.h"

namespace {

// Grid time (seconds from day 0) to the components with a value there, one bit each.
using TValuesPresent = std::map<std::int64_t, unsigned>;

// Reads every published file (not the hidden temporary ones) under the month
// folders each time something in them changes, from its own thread, and keeps
// what it found wrong: a file that the checker does not accept, or one that
// lacks a value of a component that it held when last read.
class TPublishedFilesReader {
public:
    explicit TPublishedFilesReader(std::vector<fs::path> folders)
        : FFolders(std::move(folders))
        , FInotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        for (const fs::path& folder : FFolders)
            EXPECT_GE(::inotify_add_watch(FInotify, folder.c_str(),
                                          IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE),
                      0)
                << folder;
        EXPECT_EQ(::pipe2(FStop, O_CLOEXEC), 0);
        FThread = std::thread([this] { Run(); });
    }
    ~TPublishedFilesReader()
    {
        if (FThread.joinable())
            Stop();
        ::close(FInotify);
        ::close(FStop[0]);
    }

    // Ends the reading, after one more look at every file.
    void Stop()
    {
        ::close(FStop[1]);
        FThread.join();
        ReadAll();
    }

    std::vector<std::string> Faults;
    std::map<std::string, TValuesPresent> Present; // each file's values when last read
    std::int64_t Reads = 0;

private:
    void Run()
    {
        for (;;) {
            ReadAll();
            pollfd ready[2] = {{FInotify, POLLIN, 0}, {FStop[0], POLLIN, 0}};
            // The deadline only makes the reader look again: a change wakes it at once.
            if (::poll(ready, 2, 5000) > 0 && (ready[1].revents & (POLLIN | POLLHUP)) != 0)
                return;
            char events[4096];
            while (::read(FInotify, events, sizeof events) > 0) {
            }
        }
    }

    void ReadAll()
    {
        for (const fs::path& folder : FFolders) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error)) {
                const std::string name = entry.path().filename().string();
                if (!name.starts_with("."))
                    Read(entry.path());
            }
        }
    }

    void Read(const fs::path& file)
    {
        const std::string bytes = ReadFileBytes(file);
        const TDayFileCheck check = CheckDayFileBytes(file.string(), bytes, {.Partial = true});
        ++Reads;
        if (bytes.empty() || !check.Holds()) {
            Faults.push_back(file.string() + " read as not whole (" + std::to_string(bytes.size()) + " bytes):\n" +
                             FormatCheckReport(check));
            return;
        }
        // Which components have a value, grid time by grid time: each that had one still has it.
        TValuesPresent present;
        for (const TCheckedRecord& record : check.Records)
            for (std::size_t k = 0; k < record.Values.size(); ++k)
                if (record.Values[k])
                    present[record.Second] |= 1U << k;
        const auto known = Present.find(file.string());
        if (known != Present.end())
            for (const auto& [second, components] : known->second) {
                const auto now = present.find(second);
                const unsigned kept = now == present.end() ? 0U : now->second;
                if ((components & ~kept) != 0U) {
                    Faults.push_back(file.string() + " replaced by less: the value of the grid time " +
                                     std::to_string(second) + " (seconds) is gone, components " +
                                     std::to_string(components) + " before, " + std::to_string(kept) + " now");
                    break;
                }
            }
        Present[file.string()] = std::move(present);
    }

    const std::vector<fs::path> FFolders;
    const int FInotify;
    int FStop[2] = {-1, -1};
    std::thread FThread;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace

TEST(ImfConvertFollowSoak, DaysOfALoggerWithRestartsAFullDiskAndAnOutageLeaveWholeFilesThatNeverLoseAValue)
{
    TempDir dir;
    const fs::path raw = dir.Path() / "raw", out = dir.Path() / "out", batch = dir.Path() / "batch";
    fs::create_directories(raw);
    const std::vector<std::string> days = {"14", "15", "16", "26"}; // of March 2024; no raw file from 17 to 25
    std::map<std::string, TLogger> loggers;
    for (const std::string& day : days)
        loggers.emplace(day, TLogger(raw / ("202403" + day + ".txt"), "2024 03 " + day + " "));
    TLogger& d14 = loggers.at("14");
    TLogger& d15 = loggers.at("15");
    TLogger& d16 = loggers.at("16");
    TLogger& d26 = loggers.at("26");

    // What the daily job writes for each day: a batch run over the raw files of
    // the day before, the day and the day after, as far as they exist.
    for (const std::string& day : days)
        WriteFileBytes(dir.Path() / (day + ".txt"), loggers.at(day).All());
    const std::map<std::string, std::vector<std::string>> dailyInputs = {
        {"14", {"14", "15"}}, {"15", {"14", "15", "16"}}, {"16", {"15", "16"}}, {"26", {"26"}}};
    for (const auto& [day, inputs] : dailyInputs) {
        std::vector<std::string> args{"--out", batch.string(), "--on-error", "skip", "--format",
                                      "both",  "--days",       "2024-03-" + day};
        for (const std::string& input : inputs)
            args.push_back((dir.Path() / (input + ".txt")).string());
        ASSERT_EQ(Batch(args).Status, 0) << day;
    }
    const auto imf = [](const std::string& day) { return "INTERMAGNET/2024/03/Mar" + day + "24.TST"; };
    const auto iaga = [](const std::string& day) { return "IAGA2002/2024/03/tst202403" + day + "vmin.min"; };
    const auto published = [&](const std::string& day, const std::string& what) {
        return "published " + (out / imf(day)).string() + what + "\n";
    };

    // The service's folders are there before it starts, so the reader watches them from the first file.
    fs::create_directories(out / "INTERMAGNET/2024/03");
    fs::create_directories(out / "IAGA2002/2024/03");
    TPublishedFilesReader reader({out / "INTERMAGNET/2024/03", out / "IAGA2002/2024/03"});
    const std::vector<std::string> args{"--follow", "--out",  out.string(),          "--on-error",
                                        "skip",     "--format", "both",             "--days",
                                        "2024-03-14..2024-03-26", (raw / "%Y%m%d.txt").string()};

    // Day 14, then kill -9 half an hour into hour 11.
    d14.AppendThrough("06 30 00");
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says(published("14", " up to hour 05"))) << follower.Err;
        d14.AppendThrough("11 30 00");
        ASSERT_TRUE(follower.Says(published("14", " up to hour 10"))) << follower.Err;
        follower.Kill();
    }

    // The logger went on meanwhile. At the rotation it opens day 15's file
    // before it writes out day 14: its last line is half written when the next
    // file appears, and 23:59:59 comes late. Then kill -9 in day 15's hour 09.
    d14.AppendThrough("15 30 00");
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says(published("14", " up to hour 14"))) << follower.Err;
        d14.AppendThrough("20 30 00");
        ASSERT_TRUE(follower.Says(published("14", " up to hour 19"))) << follower.Err;
        d14.AppendThrough("23 58 30");
        ASSERT_TRUE(follower.Says(published("14", " up to hour 22"))) << follower.Err;
        d14.AppendThrough("23 59 58", 20);
        d15.AppendThrough("00 00 20");
        ASSERT_TRUE(follower.HasOpen(raw / "20240315.txt")) << "day 15's file was not taken up";
        d14.AppendWithheld();
        d14.AppendRest();
        d15.AppendThrough("01 30 00");
        ASSERT_TRUE(follower.Says(published("14", ", the day complete"))) << follower.Err;
        ASSERT_TRUE(follower.Says(published("15", " up to hour 00"))) << follower.Err;
        d15.AppendThrough("09 30 00");
        ASSERT_TRUE(follower.Says(published("15", " up to hour 08"))) << follower.Err;
        follower.Kill();
    }

    // Day 14's raw file archived while the follower was down: the restart has
    // no value for 15's 00:00, which stays as published. The disk fills during
    // hour 17: the IAGA-2002 file can grow no further than through 16:59, and
    // publishing hour 17 fails.
    fs::create_directories(dir.Path() / "archive");
    fs::rename(raw / "20240314.txt", dir.Path() / "archive/20240314.txt");
    d15.AppendThrough("12 30 00");
    const rlim_t fullDisk = IagaThroughHour(ReadFileBytes(batch / iaga("15")), "2024-03-15", 16).size();
    ASSERT_GT(fullDisk, 0U);
    {
        TFollower follower(args, fullDisk);
        ASSERT_TRUE(follower.Says(published("15", " up to hour 11"))) << follower.Err;
        d15.AppendThrough("17 00 10");
        ASSERT_TRUE(follower.Says(published("15", " up to hour 16"))) << follower.Err;
        d15.AppendThrough("18 00 10");
        EXPECT_EQ(follower.End(), 1) << follower.Err;
        EXPECT_NE(follower.Err.find("File too large"), std::string::npos) << follower.Err;
    }
    // Restarted while the disk is still full: it fails again, and leaves the published files as they are.
    {
        TFollower follower(args, fullDisk);
        EXPECT_EQ(follower.End(), 1) << follower.Err;
        EXPECT_NE(follower.Err.find("File too large"), std::string::npos) << follower.Err;
    }

    // The disk freed: the next restart goes on through day 16 and waits for
    // the logger, which is silent for nine days; then day 26 comes.
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says(published("15", " up to hour 17"))) << follower.Err;
        d15.AppendThrough("23 00 00");
        ASSERT_TRUE(follower.Says(published("15", " up to hour 22"))) << follower.Err;
        d15.AppendRest();
        d16.AppendThrough("08 30 00");
        ASSERT_TRUE(follower.Says(published("15", ", the day complete"))) << follower.Err;
        ASSERT_TRUE(follower.Says(published("16", " up to hour 07"))) << follower.Err;
        d16.AppendThrough("16 30 00");
        ASSERT_TRUE(follower.Says(published("16", " up to hour 15"))) << follower.Err;
        d16.AppendRest();
        ASSERT_TRUE(follower.Says(published("16", ", the day complete"))) << follower.Err;
        d26.AppendThrough("05 30 00");
        ASSERT_TRUE(follower.Says(published("26", " up to hour 04"))) << follower.Err;
        d26.AppendRest();
        ASSERT_TRUE(follower.Says(published("26", ", the day complete"))) << follower.Err;
        // The last day of --days is whole: the run ends by itself, with the
        // status of a batch run over days of which some have no value.
        EXPECT_EQ(follower.End(), 4) << follower.Err;
        EXPECT_NE(follower.Err.find("imfconvert: 2024-03-25 (--days): no file written, the inputs give no value of "
                                    "that day\n"),
                  std::string::npos)
            << follower.Err;
    }
    reader.Stop();

    EXPECT_EQ(Joined(reader.Faults), "");
    EXPECT_GT(reader.Reads, 100) << "the reader hardly read";
    std::set<std::string> expected, found;
    for (const std::string& day : days) {
        for (const std::string& name : {imf(day), iaga(day)}) {
            expected.insert((out / name).string());
            EXPECT_TRUE(ReadFileBytes(out / name) == ReadFileBytes(batch / name)) << name;
        }
    }
    for (const auto& [file, present] : reader.Present)
        found.insert(file);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>());
}
