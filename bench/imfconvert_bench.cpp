// imfconvert as a whole process on a month of one-second samples (2,678,400
// lines) with the 91-tap INTERMAGNET Gaussian: wall time and peak resident memory,
// and the same with IAGA-2002 day files written beside the IMFV1.22 ones.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int Days = 31;

// A month of one-second lines in the input format: a daily variation, a little
// structure at shorter periods, two decimals.
fs::path MonthFile(const fs::path& folder)
{
    const fs::path path = folder / "month.txt";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        throw std::runtime_error("Cannot create " + path.string());
    const double pi = std::acos(-1.0);
    for (int day = 0; day < Days; ++day)
        for (int s = 0; s < 86400; ++s) {
            const double phase = 2 * pi * s / 86400.0;
            const double x = 17310.0 - 25.0 * std::cos(phase) + 0.3 * std::sin(s / 37.0);
            const double y = -412.0 + 15.0 * std::sin(phase) + 0.2 * std::cos(s / 53.0);
            const double z = 46480.0 - 8.0 * std::cos(phase) + 0.1 * std::sin(s / 11.0);
            std::fprintf(out, "2005 01 %02d %02d %02d %02d %.2f %.2f %.2f\n", day + 1, s / 3600, s / 60 % 60, s % 60,
                         x, y, z);
        }
    std::fclose(out);
    return path;
}

struct TChildRun {
    double Seconds;
    double CpuSeconds; // user + system, of the child alone
    long PeakKiB;
    int Status;
};

// Runs the program with stdout to /dev/null, stderr inherited; wait4 gives the child's own peak.
TChildRun RunChild(const std::vector<std::string>& args)
{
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
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("Cannot start " + args[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(end - start).count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
            usage.ru_maxrss, status};
}

void BM_ImfConvertMonth(benchmark::State& state)
{
    const bool quiet = state.range(0) != 0;
    const fs::path folder = fs::temp_directory_path() / ("imf-convert-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path input = MonthFile(folder);
    const fs::path out = folder / "out";
    long peakKiB = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        std::vector<std::string> args = {IMFCONVERT_PATH, "--ini", IMF_SOURCE_DIR "/examples/imfencoder.ini",
                                         "--out", out.string(), "--on-error", "abort"};
        if (quiet)
            args.push_back("--quiet");
        args.push_back(input.string());
        const TChildRun run = RunChild(args);
        if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0) {
            state.SkipWithError("imfconvert did not end with status 0");
            break;
        }
        state.SetIterationTime(run.Seconds);
        peakKiB = std::max(peakKiB, run.PeakKiB);
        cpuSeconds += run.CpuSeconds;
    }
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["lines"] = Days * 86400.0;
    state.counters["cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
    fs::remove_all(folder);
}

// The example settings with the IAGA-2002 station values added.
fs::path IagaSettings(const fs::path& folder)
{
    std::ifstream in(IMF_SOURCE_DIR "/examples/imfencoder.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text += "\r\n[IAGA2002]\r\nSourceOfData=Test Institute\r\nStationName=Teststation\r\nElevation=120\r\n"
            "SensorOrientation=HDZ\r\nDigitalSampling=1 second\r\nDataType=Variation\r\n";
    const fs::path path = folder / "iaga.ini";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Quiet runs over the month: --format imf (0) beside --format both (1).
void BM_ImfConvertMonthFormat(benchmark::State& state)
{
    const bool both = state.range(0) != 0;
    const fs::path folder = fs::temp_directory_path() / ("imf-format-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path input = MonthFile(folder);
    const fs::path ini = IagaSettings(folder);
    const fs::path out = folder / "out";
    long peakKiB = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        const TChildRun run = RunChild({IMFCONVERT_PATH, "--ini", ini.string(), "--out", out.string(), "--on-error",
                                        "abort", "--quiet", "--format", both ? "both" : "imf", input.string()});
        if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0) {
            state.SkipWithError("imfconvert did not end with status 0");
            break;
        }
        state.SetIterationTime(run.Seconds);
        peakKiB = std::max(peakKiB, run.PeakKiB);
        cpuSeconds += run.CpuSeconds;
    }
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
    fs::remove_all(folder);
}

} // namespace

BENCHMARK(BM_ImfConvertMonthFormat)->Arg(0)->Arg(1)->ArgName("both")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImfConvertMonth)->Arg(0)->Arg(1)->ArgName("quiet")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
