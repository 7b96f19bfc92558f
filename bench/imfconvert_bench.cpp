// SPDX-License-Identifier: BSD-3-Clause
// imfconvert as a whole process on a month of one-second samples (2,678,400
// lines) with the 91-tap INTERMAGNET Gaussian: wall time, processor time and
// peak resident memory; beside it the floor, what it costs just to map the
// file and read the nine numbers of every line; the same conversion with
// IAGA-2002 day files written beside the IMFV1.22 ones; the same month given
// as an IAGA-2002 one-second file (with a measured F) beside the line format;
// and the peak memory of an input holding a line of 100 MB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>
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

// An IAGA-2002 header record: label in columns 2-24, value in 25-69, "|".
std::string HeaderRecord(const std::string& label, const std::string& value)
{
    std::string line = " " + label;
    line.resize(24, ' ');
    line += value;
    line.resize(69, ' ');
    return line + "|\n";
}

// The same month as an IAGA-2002 one-second file of station TST, XYZ and a measured F.
fs::path IagaMonthFile(const fs::path& folder)
{
    const fs::path path = folder / "tst200501vsec.sec";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        throw std::runtime_error("Cannot create " + path.string());
    std::string header = HeaderRecord("Format", "IAGA-2002") + HeaderRecord("Source of Data", "Test Institute") +
                         HeaderRecord("Station Name", "Teststation") + HeaderRecord("IAGA Code", "TST") +
                         HeaderRecord("Geodetic Latitude", "56.100") + HeaderRecord("Geodetic Longitude", "356.700") +
                         HeaderRecord("Elevation", "120") + HeaderRecord("Reported", "XYZF") +
                         HeaderRecord("Sensor Orientation", "XYZF") + HeaderRecord("Digital Sampling", "0.1 second") +
                         HeaderRecord("Data Interval Type", "Average 1-Second") + HeaderRecord("Data Type", "variation") +
                         "DATE       TIME         DOY     TSTX      TSTY      TSTZ      TSTF   |\n";
    std::fputs(header.c_str(), out);
    const double pi = std::acos(-1.0);
    for (int day = 0; day < Days; ++day)
        for (int s = 0; s < 86400; ++s) {
            const double phase = 2 * pi * s / 86400.0;
            const double x = 17310.0 - 25.0 * std::cos(phase) + 0.3 * std::sin(s / 37.0);
            const double y = -412.0 + 15.0 * std::sin(phase) + 0.2 * std::cos(s / 53.0);
            const double z = 46480.0 - 8.0 * std::cos(phase) + 0.1 * std::sin(s / 11.0);
            const double f = std::sqrt(x * x + y * y + z * z);
            std::fprintf(out, "2005-01-%02d %02d:%02d:%02d.000 %03d   %10.2f%10.2f%10.2f%10.2f\n", day + 1, s / 3600,
                         s / 60 % 60, s % 60, day + 1, x, y, z, f);
        }
    std::fclose(out);
    return path;
}

// The month files, written once for all benchmarks of the run and removed at the end.
class TMonth {
public:
    TMonth()
        : Folder(fs::temp_directory_path() / ("imf-convert-bench-" + std::to_string(::getpid())))
    {
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Input = MonthFile(Folder);
        IagaInput = IagaMonthFile(Folder);
    }
    ~TMonth() { fs::remove_all(Folder); }
    static const TMonth& Get()
    {
        static const TMonth month;
        return month;
    }
    fs::path Folder;
    fs::path Input;
    fs::path IagaInput;
};

// The floor: map the file and read every one of the nine fields of each line
// with std::from_chars, nothing else. Gives the lines read.
long ParseFloor(const fs::path& path, double& checksum)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        throw std::runtime_error("Cannot open " + path.string());
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        throw std::runtime_error("Cannot map " + path.string());
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const char* c = static_cast<const char*>(mapped);
    const char* const end = c + size;
    long lines = 0;
    long integers = 0;
    double values = 0;
    auto skipBlanks = [&] {
        while (c != end && (*c == ' ' || *c == '\n'))
            ++c;
    };
    skipBlanks();
    while (c != end) {
        for (int i = 0; i < 6; ++i) {
            int field = 0;
            c = std::from_chars(c, end, field).ptr;
            integers += field;
            skipBlanks();
        }
        for (int i = 0; i < 3; ++i) {
            double field = 0;
            c = std::from_chars(c, end, field).ptr;
            values += field;
            skipBlanks();
        }
        ++lines;
    }
    ::munmap(mapped, size);
    checksum = values + static_cast<double>(integers);
    return lines;
}

struct TChildRun {
    double Seconds;
    double CpuSeconds; // user + system, of the child alone
    long PeakKiB;
    int Status;
};

// Waits for the child; wait4 gives its own processor time and peak.
TChildRun Reap(pid_t pid, std::chrono::steady_clock::time_point start)
{
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(end - start).count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
            usage.ru_maxrss, status};
}

// Runs the program with stdout to /dev/null, stderr inherited.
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
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("Cannot start " + args[0]);
    return Reap(pid, start);
}

// The floor in a process of its own, measured as the program is: by wait4.
// (Mapping the file here would also raise the peak the program's children inherit at exec.)
TChildRun RunFloor(const fs::path& input)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("Cannot fork");
    if (pid == 0) {
        double checksum = 0;
        const long lines = ParseFloor(input, checksum);
        benchmark::DoNotOptimize(checksum);
        ::_exit(lines == Days * 86400L ? 0 : 1);
    }
    return Reap(pid, start);
}

std::vector<std::string> MonthArgs(const fs::path& out, bool quiet, const fs::path& input = TMonth::Get().Input)
{
    std::vector<std::string> args = {IMFCONVERT_PATH, "--ini", IMF_SOURCE_DIR "/examples/imfencoder.ini",
                                     "--out", out.string(), "--on-error", "abort"};
    if (quiet)
        args.push_back("--quiet");
    args.push_back(input.string());
    return args;
}

void BM_ImfConvertMonth(benchmark::State& state)
{
    const bool quiet = state.range(0) != 0;
    const fs::path out = TMonth::Get().Folder / "out";
    long peakKiB = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        const TChildRun run = RunChild(MonthArgs(out, quiet));
        if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0) {
            state.SkipWithError("imfconvert did not end with status 0");
            break;
        }
        state.SetIterationTime(run.Seconds);
        peakKiB = std::max(peakKiB, run.PeakKiB);
        cpuSeconds += run.CpuSeconds;
    }
    fs::remove_all(out);
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["lines"] = Days * 86400.0;
    state.counters["cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

// The month converted with its echo (to /dev/null, as a daily job would) and the
// floor, in turn in every iteration, so that both meet the same machine:
// ratio = the conversion's processor time / the floor's.
void BM_MonthBesideTheFloor(benchmark::State& state)
{
    const fs::path out = TMonth::Get().Folder / "out";
    double floorSeconds = 0, monthSeconds = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        const TChildRun floor = RunFloor(TMonth::Get().Input);
        if (!WIFEXITED(floor.Status) || WEXITSTATUS(floor.Status) != 0) {
            state.SkipWithError("the floor did not read every line");
            break;
        }
        floorSeconds += floor.CpuSeconds;
        fs::remove_all(out);
        const TChildRun run = RunChild(MonthArgs(out, false));
        if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0) {
            state.SkipWithError("imfconvert did not end with status 0");
            break;
        }
        monthSeconds += run.CpuSeconds;
        peakKiB = std::max(peakKiB, run.PeakKiB);
        state.SetIterationTime(run.Seconds);
    }
    fs::remove_all(out);
    state.counters["month_cpu_s"] = benchmark::Counter(monthSeconds, benchmark::Counter::kAvgIterations);
    state.counters["floor_cpu_s"] = benchmark::Counter(floorSeconds, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? monthSeconds / floorSeconds : 0;
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
}

// The month as an IAGA-2002 file and in the line format, converted in turn in
// every iteration with their echo: ratio = IAGA-2002's processor time / the line format's.
void BM_IagaMonthBesideLines(benchmark::State& state)
{
    const fs::path out = TMonth::Get().Folder / "out";
    double linesSeconds = 0, iagaSeconds = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        const TChildRun lines = RunChild(MonthArgs(out, false));
        fs::remove_all(out);
        const TChildRun iaga = RunChild(MonthArgs(out, false, TMonth::Get().IagaInput));
        for (const TChildRun* run : {&lines, &iaga})
            if (!WIFEXITED(run->Status) || WEXITSTATUS(run->Status) != 0) {
                state.SkipWithError("imfconvert did not end with status 0");
                return;
            }
        linesSeconds += lines.CpuSeconds;
        iagaSeconds += iaga.CpuSeconds;
        peakKiB = std::max(peakKiB, iaga.PeakKiB);
        state.SetIterationTime(iaga.Seconds);
    }
    fs::remove_all(out);
    state.counters["iaga_cpu_s"] = benchmark::Counter(iagaSeconds, benchmark::Counter::kAvgIterations);
    state.counters["lines_cpu_s"] = benchmark::Counter(linesSeconds, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = linesSeconds > 0 ? iagaSeconds / linesSeconds : 0;
    state.counters["records"] = Days * 86400.0;
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
}

// An input whose second line is 100 MB long among ordinary lines: refused as
// undecodable (--on-error skip), read past without being held.
void BM_HundredMegabyteLine(benchmark::State& state)
{
    const fs::path input = TMonth::Get().Folder / "long-line.txt";
    {
        std::FILE* file = std::fopen(input.c_str(), "w");
        if (!file)
            throw std::runtime_error("Cannot create " + input.string());
        std::fputs("2005 01 01 00 00 00 1 2 3\n2005 01 01 00 00 01 ", file);
        const std::string chunk(1 << 20, '7');
        for (int i = 0; i < 100; ++i)
            std::fwrite(chunk.data(), 1, chunk.size(), file);
        std::fputs("\n2005 01 01 00 00 02 1 2 3\n", file);
        std::fclose(file);
    }
    const fs::path out = TMonth::Get().Folder / "out";
    long peakKiB = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        std::vector<std::string> args = MonthArgs(out, true, input);
        args[6] = "skip";
        const TChildRun run = RunChild(args);
        if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0) {
            state.SkipWithError("imfconvert did not end with status 0");
            break;
        }
        state.SetIterationTime(run.Seconds);
        peakKiB = std::max(peakKiB, run.PeakKiB);
    }
    fs::remove_all(out);
    fs::remove(input);
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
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
    const fs::path& input = TMonth::Get().Input;
    const fs::path ini = IagaSettings(TMonth::Get().Folder);
    const fs::path out = TMonth::Get().Folder / "out";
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
    fs::remove_all(out);
}

} // namespace

BENCHMARK(BM_MonthBesideTheFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IagaMonthBesideLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HundredMegabyteLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImfConvertMonthFormat)->Arg(0)->Arg(1)->ArgName("both")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImfConvertMonth)->Arg(0)->Arg(1)->ArgName("quiet")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
