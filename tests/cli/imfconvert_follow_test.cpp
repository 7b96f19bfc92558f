// SPDX-License-Identifier: BSD-3-Clause
// imfconvert --follow: the test plays the logger, appending blocks of lines to
// the raw file, and waits for the line the program says for each file it
// publishes (standard error, a pipe), never on time. What stands under a day
// file's name is then compared byte for byte with a batch run's file over the
// same samples, and imfcheck must accept it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "followtest.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

// The logger's whole day converted at once under dir/batch, as the daily job
// would: the IMFV1.22 and IAGA-2002 files that a followed day must end as.
const std::string imfName = "INTERMAGNET/2024/03/Mar1624.TST", iagaName = "IAGA2002/2024/03/tst20240316vmin.min";
void BatchDay(const TempDir& dir, const TLogger& logger, std::string& imf, std::string& iaga)
{
    WriteFileBytes(dir.Path() / "day.txt", logger.All());
    ASSERT_EQ(Batch({"--out", (dir.Path() / "batch").string(), "--on-error", "skip", "--format", "both",
                     (dir.Path() / "day.txt").string()})
                  .Status,
              0);
    imf = ReadFileBytes(dir.Path() / "batch" / imfName);
    iaga = ReadFileBytes(dir.Path() / "batch" / iagaName);
}

// A service manager's notification socket (systemd's NOTIFY_SOCKET) of the
// test's own: the programs started while it stands send their state to it.
class TNotifySocket {
public:
    TNotifySocket(const fs::path& path, const char* watchdogUsec)
        : FFd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
        ::setenv("WATCHDOG_USEC", watchdogUsec, 1);
    }
    ~TNotifySocket()
    {
        ::unsetenv("NOTIFY_SOCKET");
        ::unsetenv("WATCHDOG_USEC");
        ::close(FFd);
    }
    // Reads the messages (ten seconds at most) until one from the first-th on
    // holds text; all read so far in Seen.
    bool Receives(const std::string& text, std::size_t first = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (std::size_t from = first;;) {
            for (; from < Seen.size(); ++from)
                if (Seen[from].find(text) != std::string::npos)
                    return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd ready{FFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                Seen.push_back("[the test waited 10 s in vain for: " + text + "]");
                return false;
            }
            char message[4096];
            const ssize_t n = ::recv(FFd, message, sizeof message, 0);
            if (n > 0)
                Seen.emplace_back(message, static_cast<std::size_t>(n));
        }
    }
    std::string SeenText() const
    {
        std::string all;
        for (const std::string& message : Seen)
            all += "<" + message + ">\n";
        return all;
    }

    std::vector<std::string> Seen;

private:
    int FFd;
};

} // namespace

TEST(ImfConvertFollow, AServiceManagerHearsReadyTheHourPublishedAndTheWatchdog)
{
    TempDir dir;
    const fs::path raw = dir.Path() / "raw.txt";
    TLogger logger(raw);
    const fs::path out = dir.Path() / "out";
    const std::string imf = (out / imfName).string();
    logger.AppendThrough("02 30 00");
    TNotifySocket manager(dir.Path() / "notify", "200000");
    TFollower follower({"--follow", "--quiet", "--out", out.string(), "--on-error", "skip", "--days", "2024-03-16",
                        raw.string()});
    // Caught up with what the raw file holds: ready, and the last hour published.
    ASSERT_TRUE(manager.Receives("READY=1")) << manager.SeenText() << follower.Err;
    EXPECT_TRUE(manager.Receives("STATUS=published " + imf + " up to hour 01")) << manager.SeenText();
    // Waiting for the logger, alive: a watchdog ping every 0.1 s at most.
    ASSERT_TRUE(manager.Receives("WATCHDOG=1")) << manager.SeenText();
    ASSERT_TRUE(manager.Receives("WATCHDOG=1", manager.Seen.size())) << manager.SeenText() << "again";
    logger.AppendThrough("03 30 00");
    EXPECT_TRUE(manager.Receives("STATUS=published " + imf + " up to hour 02")) << manager.SeenText();
    EXPECT_EQ(follower.Stop(), 3) << follower.Err;
    EXPECT_TRUE(manager.Receives("STOPPING=1")) << manager.SeenText();
}

TEST(ImfConvertFollow, WhatFollowingCannotDoIsRefusedBeforeItStarts)
{
    TempDir dir;
    const std::string raw = (dir.Path() / "raw.txt").string();
    WriteFileBytes(raw, "");
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"--follow", "--on-error", "ask", raw}, "--follow cannot ask at a prompt: give --on-error skip or abort"},
        {{"--follow", raw, raw}, "--follow takes one INPUT"},
        {{"--follow", (dir.Path() / "missing.txt").string()}, "Cannot open " + (dir.Path() / "missing.txt").string()},
    };
    for (const auto& row : cases) {
        std::vector<std::string> args = row.Args;
        args.insert(args.begin(), {"--out", (dir.Path() / "out").string()});
        const TRun run = Batch(args);
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find(row.Message), std::string::npos) << run.Err;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "out"));
}

TEST(ImfConvertFollow, EveryCompleteHourIsPublishedAndTheDayEndsAsTheBatchRunWrites)
{
    TempDir dir;
    const fs::path raw = dir.Path() / "raw.txt";
    TLogger logger(raw);
    std::string batchImf, batchIaga;
    ASSERT_NO_FATAL_FAILURE(BatchDay(dir, logger, batchImf, batchIaga));
    ASSERT_EQ(batchImf.size(), 24 * ImfBlockBytes);

    const fs::path out = dir.Path() / "out";
    const std::string imf = (out / imfName).string(), iaga = (out / iagaName).string();
    logger.AppendThrough("00 40 00"); // 00:59 is not decided yet: nothing is published
    TFollower follower({"--follow", "--out", out.string(), "--on-error", "skip", "--format", "both", "--days",
                        "2024-03-16", raw.string()});
    for (int hour = 0; hour < 23; ++hour) {
        // Each block runs half an hour into the next: those records stay unpublished.
        logger.AppendThrough(Hour(hour + 1) + " 30 00");
        ASSERT_TRUE(follower.Says("published " + imf + " up to hour " + Hour(hour) + "\n")) << follower.Err;
        ASSERT_NE(follower.Err.find("published " + iaga + " up to hour " + Hour(hour) + "\n"), std::string::npos)
            << follower.Err;
        EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, (hour + 1) * ImfBlockBytes)) << hour;
        EXPECT_EQ(ReadFileBytes(iaga), IagaThroughHour(batchIaga, "2024-03-16", hour)) << hour;
        if (hour % 8 == 3) {
            EXPECT_EQ(Check({imf}), 0) << hour;
            EXPECT_EQ(Check({"--partial", iaga}), 0) << hour;
            EXPECT_NE(Check({iaga}), 0) << "a day cut short is not whole without --partial";
        }
    }
    logger.AppendRest();
    ASSERT_TRUE(follower.Says("published " + imf + ", the day complete\n")) << follower.Err;
    ASSERT_NE(follower.Err.find("published " + iaga + ", the day complete\n"), std::string::npos) << follower.Err;
    EXPECT_EQ(ReadFileBytes(imf), batchImf);
    EXPECT_EQ(ReadFileBytes(iaga), batchIaga);

    // The one day of --days is whole: the run ends by itself, as a batch run over it would.
    EXPECT_EQ(follower.End(), 0) << follower.Err;
    EXPECT_NE(follower.Err.find("imfconvert: files written 1, values written 1437, grid times missing 3, components "
                                "written as missing 0; IAGA-2002 files written 1, values written 1437, grid times "
                                "missing 3, components written as missing 0, prompts answered 3\n"),
              std::string::npos)
        << follower.Err;
    EXPECT_EQ(ReadFileBytes(imf), batchImf);
    EXPECT_EQ(ReadFileBytes(iaga), batchIaga);
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>());
}

TEST(ImfConvertFollow, AStopLeavesTheCompleteHoursAndARestartRepublishesWithoutLosingOne)
{
    TempDir dir;
    const fs::path raw = dir.Path() / "raw.txt";
    TLogger logger(raw);
    std::string batchImf, batchIaga;
    ASSERT_NO_FATAL_FAILURE(BatchDay(dir, logger, batchImf, batchIaga));
    const fs::path out = dir.Path() / "out";
    const std::string imf = (out / imfName).string(), iaga = (out / iagaName).string();
    const std::vector<std::string> args{"--follow", "--out",  out.string(), "--on-error", "skip", "--format",
                                        "both",     "--days", "2024-03-16", raw.string()};

    logger.AppendThrough("03 30 00");
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says("published " + imf + " up to hour 02\n")) << follower.Err;
        // SIGTERM half an hour into hour 03: its records are written, but not under a name.
        EXPECT_EQ(follower.Stop(), 3) << follower.Err;
        EXPECT_NE(follower.Err.find("imfconvert: files written 1, values written 179, grid times missing 1, "
                                    "components written as missing 0; IAGA-2002 files written 1, values written "
                                    "179, grid times missing 1, components written as missing 0, prompts answered "
                                    "1\nimfconvert: conversion of " +
                                    raw.string() + " stopped\n"),
                  std::string::npos)
            << follower.Err;
    }
    EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, 3 * ImfBlockBytes));
    EXPECT_EQ(ReadFileBytes(iaga), IagaThroughHour(batchIaga, "2024-03-16", 2));
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>());

    // The logger went on while the program was down; the restart takes up all the raw file holds.
    logger.AppendThrough("06 30 00");
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says("published " + imf + " up to hour 05\n")) << follower.Err;
        EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, 6 * ImfBlockBytes));
        EXPECT_EQ(ReadFileBytes(iaga), IagaThroughHour(batchIaga, "2024-03-16", 5));
        EXPECT_EQ(follower.Stop(), 3) << follower.Err;
        EXPECT_EQ(follower.Err.find("is left as it is"), std::string::npos) << follower.Err;
    }
    EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, 6 * ImfBlockBytes));
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>());

    // A whole day that a batch run wrote holds more than the raw file so far: it stays as it is.
    fs::copy_file(dir.Path() / "batch" / imfName, imf, fs::copy_options::overwrite_existing);
    fs::copy_file(dir.Path() / "batch" / iagaName, iaga, fs::copy_options::overwrite_existing);
    logger.AppendThrough("07 30 00");
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says("imfconvert: " + imf + " is left as it is: it holds values that the followed "
                                  "input lacks\n"))
            << follower.Err;
        EXPECT_EQ(follower.Stop(), 3) << follower.Err;
        EXPECT_NE(follower.Err.find("imfconvert: " + iaga + " was left as it was: it holds values that the followed "
                                    "input lacks\n"),
                  std::string::npos)
            << follower.Err;
        EXPECT_EQ(follower.Err.find("imfconvert: published"), std::string::npos) << follower.Err;
    }
    EXPECT_EQ(ReadFileBytes(imf), batchImf);
    EXPECT_EQ(ReadFileBytes(iaga), batchIaga);
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>());
}

TEST(ImfConvertFollow, ARestartWithoutTheDayBeforeKeepsThePublishedValuesAndGoesOnPublishing)
{
    // Hours 00 to 08 published (00:00 from the day before's last seconds),
    // kill -9, the day before's raw file archived, restart: the restarted run
    // has no value for 00:00, the published file keeps it, and the hours that
    // come are published as they complete.
    TempDir dir;
    const fs::path raw = dir.Path() / "raw";
    fs::create_directories(raw);
    TLogger day15(raw / "20240315.txt", "2024 03 15 "), day16(raw / "20240316.txt", "2024 03 16 ");
    WriteFileBytes(dir.Path() / "15.txt", day15.All());
    WriteFileBytes(dir.Path() / "16.txt", day16.All());
    ASSERT_EQ(Batch({"--out", (dir.Path() / "batch").string(), "--on-error", "skip", "--format", "both", "--days",
                     "2024-03-16", (dir.Path() / "15.txt").string(), (dir.Path() / "16.txt").string()})
                  .Status,
              0);
    const std::string batchImf = ReadFileBytes(dir.Path() / "batch" / imfName);
    const std::string batchIaga = ReadFileBytes(dir.Path() / "batch" / iagaName);
    const fs::path out = dir.Path() / "out";
    const std::string imf = (out / imfName).string(), iaga = (out / iagaName).string();
    const std::vector<std::string> args{"--follow", "--out",  out.string(), "--on-error",
                                        "skip",     "--format", "both",     "--days",
                                        "2024-03-16", (raw / "%Y%m%d.txt").string()};

    day15.AppendRest();
    day16.AppendThrough("09 30 00");
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says("published " + imf + " up to hour 08\n")) << follower.Err;
        follower.Kill();
    }
    ASSERT_EQ(ReadFileBytes(imf), batchImf.substr(0, 9 * ImfBlockBytes));
    fs::rename(raw / "20240315.txt", dir.Path() / "archived.txt");
    day16.AppendThrough("14 30 00");
    {
        TFollower follower(args);
        ASSERT_TRUE(follower.Says("published " + imf + " up to hour 13\n")) << follower.Err;
        EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, 14 * ImfBlockBytes));
        EXPECT_EQ(ReadFileBytes(iaga), IagaThroughHour(batchIaga, "2024-03-16", 13));
        day16.AppendThrough("15 30 00");
        ASSERT_TRUE(follower.Says("published " + imf + " up to hour 14\n")) << follower.Err;
        EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, 15 * ImfBlockBytes));
        EXPECT_EQ(follower.Stop(), 3) << follower.Err;
        for (const std::string& file : {imf, iaga}) {
            const std::string said = "imfconvert: " + file +
                                     " keeps its published values where the followed input has none, from "
                                     "2024-03-16 00:00:00\n";
            const std::size_t first = follower.Err.find(said);
            EXPECT_NE(first, std::string::npos) << follower.Err;
            EXPECT_EQ(follower.Err.find(said, first + 1), std::string::npos) << "said more than once\n" << follower.Err;
        }
        EXPECT_EQ(follower.Err.find("left as it"), std::string::npos) << follower.Err;
    }
    EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, 15 * ImfBlockBytes));
    EXPECT_EQ(ReadFileBytes(iaga), IagaThroughHour(batchIaga, "2024-03-16", 14));
}

TEST(ImfConvertFollow, APatternTakesUpTheNextDaysFileAndTheRunEndsWithItsLastDay)
{
    TempDir dir;
    const fs::path raw = dir.Path() / "raw";
    fs::create_directories(raw);
    TLogger day15(raw / "20240315.txt", "2024 03 15 "), day16(raw / "20240316.txt", "2024 03 16 ");
    // The batch runs: each day from both raw files, as the daily job converts it.
    WriteFileBytes(dir.Path() / "15.txt", day15.All());
    WriteFileBytes(dir.Path() / "16.txt", day16.All());
    for (const char* day : {"2024-03-15", "2024-03-16"})
        ASSERT_EQ(Batch({"--out", (dir.Path() / "batch").string(), "--on-error", "skip", "--days", day,
                         (dir.Path() / "15.txt").string(), (dir.Path() / "16.txt").string()})
                      .Status,
                  0);
    const fs::path out = dir.Path() / "out";
    const std::string imf15 = (out / "INTERMAGNET/2024/03/Mar1524.TST").string();
    const std::string imf16 = (out / "INTERMAGNET/2024/03/Mar1624.TST").string();
    const std::string batch16 = ReadFileBytes(dir.Path() / "batch/INTERMAGNET/2024/03/Mar1624.TST");

    day15.AppendRest();
    TFollower follower({"--follow", "--out", out.string(), "--on-error", "skip", "--days", "2024-03-15..2024-03-16",
                        (raw / "%Y%m%d.txt").string()});
    ASSERT_TRUE(follower.Says("published " + imf15 + ", the day complete\n")) << follower.Err;
    EXPECT_EQ(ReadFileBytes(imf15), ReadFileBytes(dir.Path() / "batch/INTERMAGNET/2024/03/Mar1524.TST"));

    // The logger begins the next day's file: 00:00 takes the last seconds of the day before.
    day16.AppendThrough("01 30 00");
    ASSERT_TRUE(follower.Says("published " + imf16 + " up to hour 00\n")) << follower.Err;
    EXPECT_EQ(ReadFileBytes(imf16), batch16.substr(0, ImfBlockBytes));
    day16.AppendRest();
    ASSERT_TRUE(follower.Says("published " + imf16 + ", the day complete\n")) << follower.Err;
    // The last day of --days is whole: the run ends by itself.
    EXPECT_EQ(follower.End(), 0) << follower.Err;
    EXPECT_EQ(ReadFileBytes(imf16), batch16);
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>());
}

TEST(ImfConvertFollow, ALateBlockIsTakenAsABatchRunTakesIt)
{
    // The logger writes five minutes again after the hour they belong to was
    // published: the samples taken already are skipped and told, and the day goes
    // on in its one file, as in a batch run over the same lines.
    TempDir dir;
    const fs::path raw = dir.Path() / "raw.txt";
    TLogger logger(raw);
    const fs::path out = dir.Path() / "out";
    const std::string imf = (out / "INTERMAGNET/2024/03/Mar1624.TST").string();
    logger.AppendThrough("01 30 00");
    TFollower follower({"--follow", "--out", out.string(), "--on-error", "skip", "--days", "2024-03-16",
                        raw.string()});
    ASSERT_TRUE(follower.Says("published " + imf + " up to hour 00\n")) << follower.Err;
    const std::string published = ReadFileBytes(imf);
    logger.AppendAgain("00 50 00", 300);
    logger.AppendRest();
    ASSERT_TRUE(follower.Says("imfconvert: " + raw.string() +
                              " goes back in time at line 5401: from 2024-03-16 00:50:00 to 2024-03-16 00:54:59, 300 "
                              "samples skipped, 0 of them differ from the samples kept\n"))
        << follower.Err;
    ASSERT_TRUE(follower.Says("published " + imf + ", the day complete\n")) << follower.Err;
    EXPECT_EQ(follower.End(), 0) << follower.Err;
    // The whole file took the place of the published hour, which it holds as it was.
    const std::string whole = ReadFileBytes(imf);
    EXPECT_EQ(whole.substr(0, published.size()), published);

    ASSERT_EQ(Batch({"--out", (dir.Path() / "batch").string(), "--on-error", "skip", raw.string()}).Status, 0);
    EXPECT_EQ(whole, ReadFileBytes(dir.Path() / "batch/INTERMAGNET/2024/03/Mar1624.TST"));
    EXPECT_FALSE(fs::exists(out / "INTERMAGNET/2024/03/Mar1624_0.TST"));
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>());
}

TEST(ImfConvertFollow, ALoggerThatOpensTheNextDayFirstLosesNoLineAtTheRotation)
{
    // The logger opens the next day's file and writes its first seconds before
    // it writes out the day before: its 23:59 lines come late, and its very last
    // line is half written when the next file appears. The days end as a batch
    // run over both files writes them.
    TempDir dir;
    const fs::path raw = dir.Path() / "raw";
    fs::create_directories(raw);
    TLogger day15(raw / "20240315.txt", "2024 03 15 "), day16(raw / "20240316.txt", "2024 03 16 ");
    WriteFileBytes(dir.Path() / "15.txt", day15.All());
    WriteFileBytes(dir.Path() / "16.txt", day16.All());
    ASSERT_EQ(Batch({"--out", (dir.Path() / "batch").string(), "--on-error", "skip", "--format", "both", "--days",
                     "2024-03-15..2024-03-16", (dir.Path() / "15.txt").string(), (dir.Path() / "16.txt").string()})
                  .Status,
              0);
    const fs::path out = dir.Path() / "out";
    const std::string imf15 = "INTERMAGNET/2024/03/Mar1524.TST", imf16 = "INTERMAGNET/2024/03/Mar1624.TST";
    const std::string iaga15 = "IAGA2002/2024/03/tst20240315vmin.min", iaga16 = "IAGA2002/2024/03/tst20240316vmin.min";

    day15.AppendThrough("23 58 30");
    TFollower follower({"--follow", "--out", out.string(), "--on-error", "skip", "--format", "both", "--days",
                        "2024-03-15..2024-03-16", (raw / "%Y%m%d.txt").string()});
    ASSERT_TRUE(follower.Says("published " + (out / imf15).string() + " up to hour 22\n")) << follower.Err;
    day15.AppendThrough("23 59 58", 20);  // 23:59:58 half written
    day16.AppendThrough("00 00 20");      // the next file appears with its first seconds
    ASSERT_TRUE(follower.HasOpen(raw / "20240316.txt")) << "the next day's file was not taken up";
    day15.AppendWithheld();
    day15.AppendRest();                   // 23:59:59, late
    day16.AppendRest();
    ASSERT_TRUE(follower.Says("published " + (out / imf16).string() + ", the day complete\n")) << follower.Err;
    EXPECT_EQ(follower.End(), 0) << follower.Err;
    for (const std::string& name : {imf15, iaga15, imf16, iaga16})
        EXPECT_TRUE(ReadFileBytes(out / name) == ReadFileBytes(dir.Path() / "batch" / name)) << name;
}

TEST(ImfConvertFollow, TemporaryFilesOfProcessesThatNoLongerRunAreRemovedAtStart)
{
    TempDir dir;
    const fs::path raw = dir.Path() / "raw.txt";
    TLogger logger(raw);
    logger.AppendRest();
    const fs::path out = dir.Path() / "out";
    const fs::path month = out / "INTERMAGNET/2024/02", iagaMonth = out / "IAGA2002/2024/02";
    fs::create_directories(month);
    fs::create_directories(iagaMonth);
    // A process that has ended: its id names no process now.
    pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(::getpid());
    const fs::path stale[] = {month / (".Feb2924.TST." + deadPid + "-0.part"),
                              iagaMonth / (".tst20240229vmin.min." + deadPid + "-hours.part")};
    const fs::path kept[] = {month / (".Feb2824.TST." + livePid + "-0.part"), // a run of its own
                             month / ".Feb2724.part",                          // no process named
                             month / (".notes.txt." + deadPid + "-0.txt"),     // not this program's
                             month / ("Feb2624.TST." + deadPid + "-0.part")};
    for (const fs::path& file : stale)
        WriteFileBytes(file, "part");
    for (const fs::path& file : kept)
        WriteFileBytes(file, "kept");
    TFollower follower({"--follow", "--out", out.string(), "--on-error", "skip", "--format", "both", "--days",
                        "2024-03-16", raw.string()});
    EXPECT_EQ(follower.End(), 0) << follower.Err;
    for (const fs::path& file : stale) {
        EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_NE(follower.Err.find("imfconvert: removed " + file.string() + ", a temporary file of process " +
                                    deadPid + ", which no longer runs\n"),
                  std::string::npos)
            << follower.Err;
    }
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
}
