// SPDX-License-Identifier: BSD-3-Clause
// imfconvert on a month of one-second samples given as miniSEED (three
// channels in Steim-2 counts of 0.01 nT, 512-byte records, as a digitizer writes
// them) beside the same month in the line format, converted in turn in every
// iteration: processor time of each and their ratio (miniSEED / line format),
// the peak memory of each, and whether both gave the same day files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "miniseed/miniseedfixture.h"

// posix_spawn in Convert hands this environment on to imfconvert.
extern char** environ;

namespace fs = std::filesystem;
using namespace miniseedfixture;

namespace {

constexpr int Days = 31;
// Unix seconds at the start of 2005, so the miniSEED records start at the same instant as the line
// file's "2005 01 01 00 00 00".
constexpr std::int64_t January2005 = 1104537600; // 2005-01-01 00:00:00 UT

// The month's samples, to two decimals: a daily variation and some structure at shorter periods.
double Value(int component, int second)
{
    const double pi = std::acos(-1.0);
    // The phase takes the second of the day, so the daily variation repeats each day, while the
    // shorter-period terms run on the second of the month.
    const double phase = 2 * pi * (second % 86400) / 86400.0;
    const double value = component == 0   ? 17310.0 - 25.0 * std::cos(phase) + 0.3 * std::sin(second / 37.0)
                         : component == 1 ? -412.0 + 15.0 * std::sin(phase) + 0.2 * std::cos(second / 53.0)
                                          : 46480.0 - 8.0 * std::cos(phase) + 0.1 * std::sin(second / 11.0);
    // Rounding to hundredths keeps the values equal to what "%.2f" prints in the line file and to
    // whole counts at the 0.01 scale. For example, 17285.004 becomes 17285.00 in both.
    return std::round(value * 100) / 100;
}

// Holds the folder and the three files written for the run: the line file, the miniSEED file and
// the settings. Get builds them once on first use, and the destructor of the static removes them
// at exit.
class TMonth {
public:
    TMonth()
        : Folder(fs::temp_directory_path() / ("imf-miniseed-bench-" + std::to_string(::getpid())))
        , Lines(Folder / "month.txt")
        , MiniSeed(Folder / "month.mseed")
        , Ini(Folder / "miniseed.ini")
    {
        // Clears anything left under the same name by an earlier process that had the same id.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        // Written by a child process: a program started later takes over the peak memory of the
        // process that starts it, and the samples of a month would count as imfconvert's.
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("Cannot fork");
        if (pid == 0) {
            Write();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The settings file is written last by Write, so its presence together with exit status 0
        // shows that the child got through all three files.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(Ini))
            throw std::runtime_error("The month could not be written");
    }
    // Writes both inputs from the same Value calls: each sample goes as a text line straight to
    // Lines and into the three channels of a TSeries, which the fixture's Records, Bytes and
    // WriteFile then turn into MiniSeed. The settings are the example file plus a MiniSEED section
    // naming the channels and a 0.01 scale for each.
    void Write() const
    {
        std::FILE* out = std::fopen(Lines.c_str(), "w");
        if (!out)
            throw std::runtime_error("Cannot create " + Lines.string());
        TSeries series;
        series.StartUnixSecond = January2005;
        series.Channels = {{"LFX", {}}, {"LFY", {}}, {"LFZ", {}}};
        // 31 × 86400 = 2,678,400 samples per channel, all three held in memory until the miniSEED
        // file is written.
        for (int s = 0; s < Days * 86400; ++s) {
            const int day = s / 86400, second = s % 86400;
            std::fprintf(out, "2005 01 %02d %02d %02d %02d %.2f %.2f %.2f\n", day + 1, second / 3600,
                         second / 60 % 60, second % 60, Value(0, s), Value(1, s), Value(2, s));
            for (int c = 0; c < 3; ++c)
                series.Channels[static_cast<std::size_t>(c)].Values.push_back(Value(c, s));
        }
        std::fclose(out);
        WriteFile(MiniSeed.string(), Bytes(Records(series, {})));
        std::ifstream in(IMF_SOURCE_DIR "/examples/imfencoder.ini", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(Ini, std::ios::binary) << text
                                             << "\r\n[MiniSEED]\r\nChannels=LFX,LFY,LFZ\r\nScales=0.01,0.01,0.01\r\n";
    }
    ~TMonth() { fs::remove_all(Folder); }
    static const TMonth& Get()
    {
        static const TMonth month;
        return month;
    }
    // Folder must stay declared first: the constructor builds the other three paths from it, and
    // members are initialized in declaration order.
    fs::path Folder, Lines, MiniSeed, Ini;
};

struct TChildRun {
    double Seconds;
    // PeakKiB is ru_maxrss from wait4, divided by 1024 for the counters.
    double CpuSeconds; // user + system, of the child alone
    long PeakKiB;
    int Status;
};

// imfconvert on input into out, its echo to /dev/null; wait4 gives its own processor time and peak.
TChildRun Convert(const fs::path& input, const fs::path& out)
{
    // With --on-error abort, any sample imfconvert cannot take ends the run with a non-zero
    // status, and the benchmark then stops.
    const std::vector<std::string> args = {IMFCONVERT_PATH, "--ini", TMonth::Get().Ini.string(), "--out", out.string(),
                                           "--on-error", "abort", input.string()};
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // argv[0] is the full program path: posix_spawn does not search PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("Cannot start imfconvert");
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child only, so one run's processor time and peak do not
    // mix with another's.
    wait4(pid, &status, 0, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss, status};
}

// Maps each regular file's path, relative to folder, to its bytes, so two trees compare equal only
// with the same names and the same contents.
std::map<std::string, std::string> FilesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), folder).string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return files;
}

void BM_MiniSeedMonthBesideLines(benchmark::State& state)
{
    const TMonth& month = TMonth::Get();
    const fs::path linesOut = month.Folder / "lines-out", miniSeedOut = month.Folder / "mseed-out";
    double linesSeconds = 0, miniSeedSeconds = 0;
    long peakKiB = 0, linesPeakKiB = 0;
    bool same = true;
    for (auto _ : state) {
        fs::remove_all(linesOut);
        fs::remove_all(miniSeedOut);
        // The line file is converted first and the miniSEED file right after it, in every
        // iteration, so both meet the same machine state.
        const TChildRun lines = Convert(month.Lines, linesOut);
        const TChildRun miniSeed = Convert(month.MiniSeed, miniSeedOut);
        for (const TChildRun* run : {&lines, &miniSeed})
            if (!WIFEXITED(run->Status) || WEXITSTATUS(run->Status) != 0) {
                state.SkipWithError("imfconvert did not end with status 0");
                return;
            }
        linesSeconds += lines.CpuSeconds;
        miniSeedSeconds += miniSeed.CpuSeconds;
        peakKiB = std::max(peakKiB, miniSeed.PeakKiB);
        linesPeakKiB = std::max(linesPeakKiB, lines.PeakKiB);
        // same stays true only if the trees matched in every iteration.
        same = same && FilesUnder(linesOut) == FilesUnder(miniSeedOut);
        // The manual time is the miniSEED run's wall time; the line run only counts toward the
        // processor-time totals.
        state.SetIterationTime(miniSeed.Seconds);
    }
    state.counters["mseed_cpu_s"] = benchmark::Counter(miniSeedSeconds, benchmark::Counter::kAvgIterations);
    state.counters["lines_cpu_s"] = benchmark::Counter(linesSeconds, benchmark::Counter::kAvgIterations);
    // For example, 6.0 s of miniSEED processor time against 4.0 s for lines gives 1.5; without a
    // line time the ratio is 0.
    state.counters["ratio"] = linesSeconds > 0 ? miniSeedSeconds / linesSeconds : 0;
    // File sizes are in units of 10^6 bytes, while the peaks are KiB divided by 1024.
    state.counters["mseed_MB"] = static_cast<double>(fs::file_size(month.MiniSeed)) / 1e6;
    state.counters["lines_MB"] = static_cast<double>(fs::file_size(month.Lines)) / 1e6;
    state.counters["mseed_peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["lines_peak_MB"] = static_cast<double>(linesPeakKiB) / 1024.0;
    state.counters["same_files"] = same ? 1 : 0;
}

} // namespace

// Three fixed iterations, each of which is two conversions of the whole month.
BENCHMARK(BM_MiniSeedMonthBesideLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
