// SPDX-License-Identifier: BSD-3-Clause
// imfconvert --follow behind a simulated logger at 100 times its speed (a line
// every 10 ms): the latency from the write of the sample that decides an hour's
// last grid time (hh:59:45 with the 91-tap filter) to the program's line saying
// that the hour is published, median and maximum over the hours; the processor
// time the program takes per hour of data; and what it takes while it waits
// with no line coming.
//
// Each hour is appended in one block up to hh:58:00 and then line by line at
// 100 times the logger's speed, so that every hour's deciding sample comes as a
// logger's would, without a whole day at that pace.
//
//   follow_bench [HOURS] [IDLE_SECONDS]      (default 12 and 10)
#include <fcntl.h>
#include <time.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The processor time of process pid so far (all its threads), in nanoseconds.
std::uint64_t ProcessorNanoseconds(pid_t pid)
{
    clockid_t clock{};
    timespec time{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &time) != 0)
        return 0;
    return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
}

std::string Line(int hour, int minute, int second)
{
    const int s = hour * 3600 + minute * 60 + second;
    const double pi = std::acos(-1.0);
    const double phase = 2 * pi * s / 86400.0;
    char text[96];
    std::snprintf(text, sizeof text, "2024 03 15 %02d %02d %02d %.2f %.2f %.2f\n", hour, minute, second,
                  17310.0 - 25.0 * std::cos(phase) + 0.3 * std::sin(s / 37.0),
                  -412.0 + 15.0 * std::sin(phase) + 0.2 * std::cos(s / 53.0),
                  46480.0 - 8.0 * std::cos(phase) + 0.1 * std::sin(s / 11.0));
    return text;
}

// The hours the program says it published, and when it said so.
class TPublished {
public:
    void Take(int hour)
    {
        const std::lock_guard lock(FMutex);
        FAt.emplace(hour, Clock::now());
        FChanged.notify_all();
    }
    bool WaitFor(int hour, Clock::time_point& at)
    {
        std::unique_lock lock(FMutex);
        if (!FChanged.wait_for(lock, std::chrono::seconds(60), [&] { return FAt.contains(hour); }))
            return false;
        at = FAt.at(hour);
        return true;
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::map<int, Clock::time_point> FAt;
};

} // namespace

int main(int argc, char** argv)
{
    const int hours = std::clamp(argc > 1 ? std::atoi(argv[1]) : 12, 1, 23);
    const int idleSeconds = std::max(argc > 2 ? std::atoi(argv[2]) : 10, 1);
    const fs::path dir = fs::temp_directory_path() / ("imf-follow-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path raw = dir / "raw.txt";
    std::FILE* rawFile = std::fopen(raw.c_str(), "w");
    std::fclose(rawFile);

    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0)
        return 1;
    const std::string program = IMFCONVERT_PATH;
    const std::string ini = IMF_SOURCE_DIR "/examples/imfencoder.ini";
    const std::string out = (dir / "out").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(err[1], 2);
        ::execl(program.c_str(), program.c_str(), "--follow", "--ini", ini.c_str(), "--out", out.c_str(),
                "--on-error", "skip", "--days", "2024-03-15", raw.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);

    TPublished published;
    std::thread reader([&published, fd = err[0]] {
        std::FILE* in = ::fdopen(fd, "r");
        char text[4096];
        while (std::fgets(text, sizeof text, in)) {
            const std::string line = text;
            const std::size_t at = line.find(" up to hour ");
            if (line.starts_with("imfconvert: published ") && at != std::string::npos)
                published.Take(std::atoi(line.c_str() + at + 12));
        }
        std::fclose(in);
    });

    const int appendFd = ::open(raw.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const auto append = [appendFd](const std::string& text) {
        if (::write(appendFd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::perror("follow_bench: write");
    };
    std::vector<double> latencies;
    std::uint64_t pacedCpu = 0, quietCpu = 0;
    int pacedLines = 0, quietLines = 0;
    for (int hour = 0; hour < hours; ++hour) {
        // The block from where the last one stopped (hh:00:00) up to hh:58:00.
        std::string block;
        for (int second = hour * 3600; second <= hour * 3600 + 58 * 60; ++second)
            block += Line(second / 3600, second / 60 % 60, second % 60);
        append(block);
        // Then a line every 10 ms, as the logger at 100 times its speed.
        const std::uint64_t cpuBefore = ProcessorNanoseconds(pid);
        Clock::time_point next = Clock::now(), decidingWritten;
        for (int second = hour * 3600 + 58 * 60 + 1; second < (hour + 1) * 3600; ++second) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            append(Line(second / 3600, second / 60 % 60, second % 60));
            if (second % 3600 == 59 * 60 + 45) {
                decidingWritten = Clock::now();
                // The lines up to here only convert: the publication comes after.
                quietCpu += ProcessorNanoseconds(pid) - cpuBefore;
                quietLines += second % 3600 - 58 * 60;
            }
            ++pacedLines;
        }
        Clock::time_point publishedAt;
        if (!published.WaitFor(hour, publishedAt)) {
            std::fprintf(stderr, "follow_bench: hour %02d was not published within a minute\n", hour);
            ::kill(pid, SIGKILL);
            break;
        }
        pacedCpu += ProcessorNanoseconds(pid) - cpuBefore;
        latencies.push_back(std::chrono::duration<double, std::milli>(publishedAt - decidingWritten).count());
    }

    // No line comes: the program waits.
    const std::uint64_t idleBefore = ProcessorNanoseconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const std::uint64_t idleCpu = ProcessorNanoseconds(pid) - idleBefore;

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    reader.join();
    ::close(appendFd);
    fs::remove_all(dir);

    if (latencies.empty())
        return 1;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.size() % 2 == 1 ? sorted[sorted.size() / 2]
                                                 : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    std::printf("follow_bench: %zu hours, the last two minutes of each at 100x the logger's speed (a line every 10 ms)\n",
                latencies.size());
    std::printf("  latency deciding sample -> hour published: median %.1f ms, max %.1f ms (limit 5000 ms)\n", median,
                sorted.back());
    // An hour of data: 3600 lines read, and one publication (what the paced part took beyond its lines).
    const double perLine = static_cast<double>(quietCpu) / quietLines;
    const double publication = (static_cast<double>(pacedCpu) - perLine * pacedLines) / latencies.size();
    std::printf("  processor time per line %.1f us, per publication %.2f ms: %.1f ms per hour of data at one line a "
                "second\n",
                perLine / 1e3, publication / 1e6, (perLine * 3600 + publication) / 1e6);
    std::printf("  waiting %d s with no line: %.3f ms of processor time in all\n", idleSeconds, idleCpu / 1e6);
    std::printf("  exit status after SIGTERM: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
