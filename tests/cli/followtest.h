// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The tests of imfconvert --follow play the logger (TLogger, the example day's
// lines appended to a raw file in blocks) and run the program as a child
// (TFollower) whose standard error they read, waiting on what it says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "childprocess.h"

namespace fs = std::filesystem;

inline const std::string Data = IMF_TEST_DATA_DIR "/cli/";
inline const std::string Examples = IMF_SOURCE_DIR "/examples/";
inline const std::string Program = IMFCONVERT_PATH;

// The station with its IAGA-2002 values, and the 91-tap filter of the examples.
inline const std::vector<std::string> Station = {"--ini", Data + "station-iaga.ini", "--filter",
                                          Examples + "filters/intermagnet-gaussian-1min-91.filter"};

constexpr std::size_t ImfBlockBytes = 31 * 64; // a header and 30 lines of 62 characters and CR LF

inline std::vector<std::string> Args(std::vector<std::string> args)
{
    std::vector<std::string> all{Program};
    all.insert(all.end(), Station.begin(), Station.end());
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

struct TRun {
    int Status = -2;
    std::string Err;
};

// A batch run to its end, the echo dropped.
inline TRun Batch(const std::vector<std::string>& args)
{
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    TChildProcess child(Args(args), {.Out = devNull});
    ::close(devNull);
    TChildProcess::Close(child.In);
    TRun run;
    run.Err = TChildProcess::ReadAll(child.Err);
    run.Status = child.Wait();
    return run;
}

inline int Check(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{IMFCHECK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    TChildProcess child(argv, {.Out = devNull, .Err = devNull});
    ::close(devNull);
    return child.Wait();
}

// The example day's lines (a gap of a minute at 03:17, a garbled line at
// 09:41:07), for the day given, appended to a raw file as a logger would.
class TLogger {
public:
    TLogger(fs::path file, const std::string& date = "2024 03 16 ")
        : FFile(std::move(file))
    {
        std::ifstream in(Examples + "example-day.txt");
        for (std::string line; std::getline(in, line);)
            FLines.push_back(date + line.substr(11) + "\n");
    }
    // The lines up to the one of "hh mm ss", in one write; the last withheld
    // characters of them stay for AppendWithheld (a line half written).
    void AppendThrough(const std::string& time, std::size_t withheld = 0)
    {
        std::string block;
        while (FNext < FLines.size()) {
            block += FLines[FNext];
            if (FLines[FNext++].compare(11, time.size(), time) == 0)
                break;
        }
        FWithheld = block.substr(block.size() - withheld);
        Append(block.substr(0, block.size() - withheld));
    }
    void AppendWithheld() { Append(std::exchange(FWithheld, std::string())); }
    void AppendRest() { AppendThrough("end"); }
    // Lines already written once, from the one of time "hh mm ss" on, count of them: a late block.
    void AppendAgain(const std::string& time, std::size_t count)
    {
        std::size_t first = 0;
        while (first < FLines.size() && FLines[first].compare(11, time.size(), time) != 0)
            ++first;
        std::string block;
        for (std::size_t i = first; i < first + count && i < FNext; ++i)
            block += FLines[i];
        Append(block);
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& line : FLines)
            all += line;
        return all;
    }

private:
    void Append(const std::string& block)
    {
        const int fd = ::open(FFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        ::close(fd);
    }

    fs::path FFile;
    std::vector<std::string> FLines;
    std::size_t FNext = 0;
    std::string FWithheld;
};

// imfconvert --follow as a child whose standard error the test reads.
class TFollower {
public:
    // fileSizeLimit: the child's largest file in bytes (a full disk); 0: none.
    explicit TFollower(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0)
        : FDevNull(::open("/dev/null", O_WRONLY | O_CLOEXEC))
        , FChild(Args(args), {.Out = FDevNull, .FileSizeLimit = fileSizeLimit})
    {
        TChildProcess::Close(FChild.In);
    }
    ~TFollower() { ::close(FDevNull); }

    // Waits until the program has said text; false when it ended first.
    bool Says(const std::string& text) { return TChildProcess::ReadUntil(FChild.Err, Err, text); }
    // Waits (ten seconds at most) until the program holds file open: it has taken it up.
    bool HasOpen(const fs::path& file)
    {
        const fs::path fds = "/proc/" + std::to_string(FChild.Pid) + "/fd";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(fds, error))
                if (fs::read_symlink(entry.path(), error) == file)
                    return true;
            std::this_thread::yield();
        }
        return false;
    }
    // SIGTERM, then the exit status once it has ended.
    int Stop()
    {
        ::kill(FChild.Pid, SIGTERM);
        return End();
    }
    // kill -9: nothing of the process has a say.
    void Kill()
    {
        ::kill(FChild.Pid, SIGKILL);
        End();
    }
    // Waits until the program has ended, its exit status. A program that says
    // nothing for 20 s and goes on running is killed, and the test's words in
    // Err say what it waited for.
    int End()
    {
        const std::size_t before = Err.size();
        if (!TChildProcess::ReadUntil(FChild.Err, Err, std::string(1, '\0')) &&
            Err.find("[the test waited", before) != std::string::npos)
            ::kill(FChild.Pid, SIGKILL);
        return FChild.Wait();
    }

    std::string Err;

private:
    int FDevNull;
    TChildProcess FChild;
};

inline std::string Hour(int hour)
{
    return (hour < 10 ? "0" : "") + std::to_string(hour);
}

// The IAGA-2002 file's bytes up to and including the record of hh:59.
inline std::string IagaThroughHour(const std::string& file, const std::string& date, int hour)
{
    const std::size_t record = file.find(date + " " + Hour(hour) + ":59:00.000");
    return record == std::string::npos ? std::string() : file.substr(0, file.find('\n', record) + 1);
}

// The hidden temporary files under folder: none may outlive a run.
inline std::vector<std::string> TemporaryFiles(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            found.push_back(entry.path().string());
    return found;
}
