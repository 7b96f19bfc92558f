// SPDX-License-Identifier: BSD-3-Clause
// The window program on the offscreen platform: loading a day (86,400 lines)
// and a month (2,678,400 lines) of one-second samples into the input pane, and
// a whole run of each from Start to the worker's end with the 91-tap
// INTERMAGNET Gaussian. Wall times, main-thread steps, peak resident memory
// (peak_MiB: the process's high-water mark during that benchmark alone, where
// the system lets it be reset; otherwise since the start) and the
// longest time the event loop went without turning (stall_ms: the largest gap
// between the ticks of a 5 ms timer on the main thread). A load counts until
// the plot has read the samples and drawn them (plot_ready_ms; plot_after_text_ms
// from the text being in the pane). A month's run gives the process's processor
// time (cpu_s, every thread) beside imfconvert's on the same file with the
// same settings (imfconvert_cpu_s, in a process of its own) and their ratio.
// BM_PauseStopMonth: how long Pause takes until the worker rests, and Stop until it returns.
// BM_LoadMonthAfterMonth: a month opened over a month loaded and converted, and the same month
// again from the recent files, each with its own peak.
// The plot: reading the samples (all at once), a whole drawing of a day (with
// its 1,440 minute values) and of a month, a zoom into an hour, and a day's run
// with the plot drawing and with its drawing switched off.
//   window_bench --benchmark_filter=Day   the day alone
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProgressBar>
#include <QDir>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

#include "datafiles/filter.h"
#include "settings/filterfile.h"
#include "settings/stationsettings.h"
#include "window/application.h"
#include "window/dialogs.h"
#include "window/intermagnetmainform.h"
#include "window/runcontrol.h"
#include "engine/fileprocessingthread.h"
#include "window/plotview.h"
#include "window/qtmainthread.h"
#include "window/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts every box; a run of clean input shows none.
class TCountingDialogs : public TDialogs {
public:
    int Boxes = 0;
    TDialogAnswer MessageDlg(const QString&, TMessageKind, TMessageButtons, const QRect&) override
    {
        ++Boxes;
        return TDialogAnswer::Cancel;
    }
    void ShowException(const QString&, const QString&) override { ++Boxes; }
    bool ExecuteOpen(TFileDialog&) override { return false; }
    bool ExecuteSave(TFileDialog&) override { return false; }
    bool ExecuteFolder(TFileDialog&) override { return false; }
};

// days of one-second lines from 1 January 2005 on, two decimals.
QString MakeInput(const QString& fileName, int days)
{
    std::FILE* out = std::fopen(QFile::encodeName(fileName).constData(), "w");
    if (!out)
        throw std::runtime_error("Cannot create " + fileName.toStdString());
    const double pi = std::acos(-1.0);
    for (int day = 0; day < days; ++day)
        for (int s = 0; s < 86400; ++s) {
            const double phase = 2 * pi * s / 86400.0;
            std::fprintf(out, "2005 01 %02d %02d %02d %02d %.2f %.2f %.2f\r\n", day + 1, s / 3600, s / 60 % 60, s % 60,
                         17310.0 - 25.0 * std::cos(phase) + 0.3 * std::sin(s / 37.0),
                         -412.0 + 15.0 * std::sin(phase) + 0.2 * std::cos(s / 53.0),
                         46480.0 - 8.0 * std::cos(phase) + 0.1 * std::sin(s / 11.0));
        }
    std::fclose(out);
    return fileName;
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Resident memory now.
double ResidentMiB()
{
    long pages = 0, resident = 0;
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Starts the high-water mark of resident memory again from what is resident now
// (Linux: "5" to /proc/self/clear_refs); false where that cannot be done.
bool ResetPeak()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// User and system time of every thread of this process so far.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// imfconvert on input with the settings file ini, the echo to /dev/null; its processor time.
double ImfconvertCpuSeconds(const QString& ini, const QString& outDir, const QString& input)
{
    const std::vector<std::string> args = {IMFCONVERT_PATH,
                                           "--ini",
                                           QFile::encodeName(ini).toStdString(),
                                           "--out",
                                           QFile::encodeName(outDir).toStdString(),
                                           "--on-error",
                                           "abort",
                                           QFile::encodeName(input).toStdString()};
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("Cannot start imfconvert");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("imfconvert did not end with status 0");
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The longest gap between two turns of the main thread's event loop while it is measured: in
// wall time (stall_ms, which on a busy machine includes time the thread waited for a processor)
// and in the main thread's own processor time (stall_cpu_ms: work that held the loop up).
class TStallMeter {
public:
    TStallMeter()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        FLongest = FLongestCpu = 0;
        FLast = Clock::now();
        FLastCpu = ThreadCpuSeconds();
        FTimer.start();
    }
    // Milliseconds.
    double Stop()
    {
        Tick();
        FTimer.stop();
        return FLongest * 1000.0;
    }
    double LongestCpuMs() const { return FLongestCpu * 1000.0; }

private:
    static double ThreadCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }
    void Tick()
    {
        const auto now = Clock::now();
        const double cpu = ThreadCpuSeconds();
        FLongest = std::max(FLongest, std::chrono::duration<double>(now - FLast).count());
        FLongestCpu = std::max(FLongestCpu, cpu - FLastCpu);
        FLast = now;
        FLastCpu = cpu;
    }
    QTimer FTimer;
    Clock::time_point FLast;
    double FLastCpu = 0;
    double FLongest = 0;
    double FLongestCpu = 0;
};

// The program's windows with the example station and the 91-tap filter, in a folder of their own.
class TBenchWindow {
public:
    TBenchWindow()
    {
        if (!FDir.isValid())
            throw std::runtime_error("No temporary folder");
        SetDialogs(&Dialogs);
        FWindows = std::make_unique<TProgramWindows>(FDir.filePath(QStringLiteral("imfencoder.ini")), QStringList{});
        Form().SetRunBaseDir(OutDir());
        Form().show();
        QCoreApplication::processEvents(); // the restore
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        SamplingMode = 0;
        SetFilterCoefficients(LoadFilterTexts(IMF_SOURCE_DIR "/examples/filters/intermagnet-gaussian-1min-91.filter"));
        if (FilterCoefs.size() != 91)
            throw std::runtime_error("The 91-tap filter did not load");
    }
    ~TBenchWindow()
    {
        FWindows.reset();
        SetDialogs(nullptr);
    }

    TIntermagnetMainForm& Form() const { return FWindows->MainForm(); }
    QString OutDir() const { return FDir.filePath(QStringLiteral("out")) + QLatin1Char('/'); }
    QString EmptyInput()
    {
        const QString fileName = FDir.filePath(QStringLiteral("empty.txt"));
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("Cannot create " + fileName.toStdString());
        return fileName;
    }
    // A month under another name, as a second month to open.
    QString OtherMonth()
    {
        const QString fileName = FDir.filePath(QStringLiteral("other-month.txt"));
        if (!QFile::exists(fileName) && !QFile::copy(Input(31), fileName))
            throw std::runtime_error("Cannot copy the month");
        return fileName;
    }
    QString Input(int days)
    {
        const QString fileName = FDir.filePath(QStringLiteral("input-%1.txt").arg(days));
        return QFile::exists(fileName) ? fileName : MakeInput(fileName, days);
    }

    // Start to the release of the worker; seconds. RunCpuSeconds: the process's processor time meanwhile.
    double Run()
    {
        QDir(OutDir()).removeRecursively();
        Stalls.Start();
        const double cpuStart = ProcessCpuSeconds();
        const auto start = Clock::now();
        Form().Start1Click();
        if (!Form().RunControl().Running())
            throw std::runtime_error("The run did not start");
        while (Form().RunControl().Running() || Form().RunControl().PendingReleases() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        RunCpuSeconds = ProcessCpuSeconds() - cpuStart;

        LongestStallMs = std::max(LongestStallMs, Stalls.Stop());
        LongestStallCpuMs = std::max(LongestStallCpuMs, Stalls.LongestCpuMs());
        return seconds;
    }

    // imfconvert's processor time for the same file with the window's settings.
    double ImfconvertCpu(const QString& input)
    {
        const QString ini = FDir.filePath(QStringLiteral("imfconvert.ini"));
        SaveSettingsToFile(QFile::encodeName(ini).toStdString());
        const QString out = FDir.filePath(QStringLiteral("imfconvert-out"));
        QDir(out).removeRecursively();
        const double seconds = ImfconvertCpuSeconds(ini, out, input);
        QDir(out).removeRecursively();
        return seconds;
    }

    // The load into the pane; seconds. The stall figure runs on until the plot has read the
    // samples too (PlotReadyMs after the load's start).
    double Load(const QString& fileName)
    {
        Stalls.Start();
        const auto start = Clock::now();
        Form().LoadInputFile(fileName);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        WaitForPlotDrawn(Plot().Drawings());
        PlotReadyMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        PlotAfterTextMs = PlotReadyMs - seconds * 1000;
        LongestStallMs = std::max(LongestStallMs, Stalls.Stop());
        LongestStallCpuMs = std::max(LongestStallCpuMs, Stalls.LongestCpuMs());
        if (Form().DocState() != dsUnchanged)
            throw std::runtime_error("The file did not load");
        return seconds;
    }

    TPlotView& Plot() const { return *Form().PlotView; }
    // The plot at a fixed size beside the output pane.
    void ShowPlot()
    {
        Form().resize(1400, 800);
        Form().Splitter2->setSizes({400, 997});
        QCoreApplication::processEvents();
    }
    void LoadDayOnce()
    {
        if (Form().InputLineCount() != 86400)
            Load(Input(1));
    }
    // Lets the plot read the loaded text (it does so as the event loop runs).
    void WaitForSamples()
    {
        while (Plot().SamplesStale())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The samples read and drawn on the screen (drawings counted from drawingsBefore).
    void WaitForPlotDrawn(int drawingsBefore)
    {
        WaitForSamples();
        if (!Plot().isVisible())
            return;
        Plot().update();
        while (Plot().Drawings() == drawingsBefore || Plot().SamplesStale())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Minute values of the loaded samples, as a run with one coefficient would give them.
    void AddMinuteValues()
    {
        const TSampleSeries& samples = Plot().Data().Samples();
        std::vector<TGridValue> values;
        for (std::size_t i = 0; i < samples.Size(); ++i)
            if (samples.Second(i) % 60 == 0) {
                TGridValue value;
                value.Second = samples.Second(i);
                value.Present = true;
                for (std::size_t c = 0; c < 3; ++c)
                    value.Values[c] = samples.Value(static_cast<int>(c), i);
                values.push_back(value);
            }
        Plot().BeginRun(60);
        for (const TGridValue& value : values)
            Plot().AddGridValue(value);
        Plot().EndRun();
    }
    // One whole drawing of the plot on the screen; seconds.
    double Draw()
    {
        Plot().ForgetTraces();
        const auto start = Clock::now();
        Plot().repaint();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    TCountingDialogs Dialogs;
    TStallMeter Stalls;
    double LongestStallMs = 0;    // over the measured calls since last reset
    double LongestStallCpuMs = 0; // the same in the main thread's processor time
    double PlotReadyMs = 0;    // the last load's, until the plot had its samples
    double PlotAfterTextMs = 0; // the same from the text being in the pane
    double RunCpuSeconds = 0;   // the last run's

private:
    QTemporaryDir FDir;
    std::unique_ptr<TProgramWindows> FWindows;
};

TBenchWindow* TheWindow = nullptr; // lives in main, within the application

TBenchWindow& Window()
{
    return *TheWindow;
}

void BM_LoadDay(benchmark::State& state)
{
    TBenchWindow& window = Window();
    const QString input = window.Input(1);
    window.LongestStallMs = window.LongestStallCpuMs = 0;
    for (auto _ : state)
        state.SetIterationTime(window.Load(input));
    state.counters["lines"] = window.Form().InputLineCount();
    state.counters["peak_MiB"] = PeakMiB();
    state.counters["plot_ready_ms"] = window.PlotReadyMs;
    state.counters["plot_samples"] = static_cast<double>(window.Plot().Data().Samples().Size());
    state.counters["stall_ms"] = window.LongestStallMs;
    state.counters["stall_cpu_ms"] = window.LongestStallCpuMs;
}

// range(0): input lines fetched in one main-thread step (1: a step for every line).
void BM_RunDay(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.Load(window.Input(1));
    window.Form().RunControl().SetFetchLines(static_cast<int>(state.range(0)));
    const unsigned long stepsBefore = window.Form().RunControl().MainThreadExecutor().StepsRun();
    window.LongestStallMs = window.LongestStallCpuMs = 0;
    for (auto _ : state)
        state.SetIterationTime(window.Run());
    window.Form().RunControl().SetFetchLines(0);
    state.counters["steps"] = benchmark::Counter(
        static_cast<double>(window.Form().RunControl().MainThreadExecutor().StepsRun() - stepsBefore),
        benchmark::Counter::kAvgIterations);
    state.counters["boxes"] = window.Dialogs.Boxes;
    state.counters["stall_ms"] = window.LongestStallMs;
    state.counters["stall_cpu_ms"] = window.LongestStallCpuMs;
    if (window.Dialogs.Boxes > 0)
        state.SkipWithError("the run showed a box");
}

void BM_LoadMonth(benchmark::State& state)
{
    TBenchWindow& window = Window();
    const QString input = window.Input(31);
    // The day's text goes first, so that the month's peak holds the month alone.
    window.Load(window.EmptyInput());
    window.LongestStallMs = window.LongestStallCpuMs = 0;
    state.counters["peak_reset"] = ResetPeak();
    for (auto _ : state)
        state.SetIterationTime(window.Load(input));
    state.counters["lines"] = window.Form().InputLineCount();
    state.counters["peak_MiB"] = PeakMiB();
    state.counters["plot_ready_ms"] = window.PlotReadyMs;
    state.counters["plot_after_text_ms"] = window.PlotAfterTextMs;
    state.counters["plot_samples"] = static_cast<double>(window.Plot().Data().Samples().Size());
    state.counters["stall_ms"] = window.LongestStallMs;
    state.counters["stall_cpu_ms"] = window.LongestStallCpuMs;
}

// A month opened while another month is loaded (and was converted), then the same month again
// from the recent files: the old text and samples go before the new ones come, so each peak
// (peak_MiB, recent_peak_MiB) holds one month, as a month's first load does.
void BM_LoadMonthAfterMonth(benchmark::State& state)
{
    TBenchWindow& window = Window();
    if (window.Form().InputLineCount() != 31 * 86400)
        window.Load(window.Input(31));
    const QString other = window.OtherMonth();
    window.LongestStallMs = window.LongestStallCpuMs = 0;
    state.counters["resident_before_MiB"] = ResidentMiB();
    state.counters["peak_reset"] = ResetPeak();
    for (auto _ : state)
        state.SetIterationTime(window.Load(other));
    state.counters["peak_MiB"] = PeakMiB();
    ResetPeak();
    window.Form().MRU_DataClick(other);
    window.WaitForPlotDrawn(0);
    if (window.Form().InputLineCount() != 31 * 86400)
        state.SkipWithError("the recent month did not load");
    state.counters["recent_peak_MiB"] = PeakMiB();
    state.counters["stall_ms"] = window.LongestStallMs;
}

void BM_RunMonth(benchmark::State& state)
{
    TBenchWindow& window = Window();
    if (window.Form().InputLineCount() != 31 * 86400)
        window.Load(window.Input(31));
    window.LongestStallMs = window.LongestStallCpuMs = 0;
    state.counters["resident_before_MiB"] = ResidentMiB();
    state.counters["peak_reset"] = ResetPeak();
    double cpu = 0;
    for (auto _ : state) {
        state.SetIterationTime(window.Run());
        cpu = std::max(cpu, window.RunCpuSeconds);
    }
    const double imfconvertCpu = window.ImfconvertCpu(window.Input(31));
    state.counters["peak_MiB"] = PeakMiB();
    state.counters["stall_ms"] = window.LongestStallMs;
    state.counters["stall_cpu_ms"] = window.LongestStallCpuMs;
    state.counters["cpu_s"] = cpu;
    state.counters["imfconvert_cpu_s"] = imfconvertCpu;
    state.counters["cpu_ratio"] = cpu / imfconvertCpu;
    if (window.Dialogs.Boxes > 0)
        state.SkipWithError("the run showed a box");
}

void BM_PlotReadDay(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.Load(window.Input(1));
    window.WaitForSamples();
    for (auto _ : state) {
        const auto start = Clock::now();
        window.Plot().ReloadSamples();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["samples"] = static_cast<double>(window.Plot().Data().Samples().Size());
}

// A day's samples and its 1,440 minute values, all in view.
void BM_PlotDrawDay(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.ShowPlot();
    window.LoadDayOnce();
    window.WaitForSamples();
    window.AddMinuteValues();
    window.Plot().ResetView();
    for (auto _ : state)
        state.SetIterationTime(window.Draw());
    state.counters["samples"] = static_cast<double>(window.Plot().Data().Samples().Size());
    state.counters["values"] = static_cast<double>(window.Plot().Data().Grid().Size());
    state.counters["width"] = window.Plot().width();
}

// A drawing as a run makes them: the samples' layer kept, the 1,440 minute values drawn over it.
void BM_PlotDrawDayRun(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.ShowPlot();
    window.LoadDayOnce();
    window.WaitForSamples();
    window.AddMinuteValues();
    window.Plot().ResetView();
    window.Plot().repaint();
    for (auto _ : state) {
        const auto start = Clock::now();
        window.Plot().repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// Only the reduction of the day's samples to 1,000 pixel columns, all three components.
void BM_PlotReduceDay(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.LoadDayOnce();
    window.WaitForSamples();
    const TSampleSeries& samples = window.Plot().Data().Samples();
    const double start = double(samples.Second(0)), end = double(samples.Second(samples.Size() - 1));
    std::size_t points = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int c = 0; c < samples.Components(); ++c)
            points += DecimateSeries(samples, c, start, end, 1000).Points.size();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    benchmark::DoNotOptimize(points);
}

// From the whole range into one hour (a different hour each time), drawn.
void BM_PlotZoomHour(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.ShowPlot();
    window.LoadDayOnce();
    window.WaitForSamples();
    if (window.Plot().Data().Grid().Size() == 0)
        window.AddMinuteValues();
    int hour = 0;
    for (auto _ : state) {
        window.Plot().ResetView();
        const double start = window.Plot().ViewStart() + 3600.0 * (hour++ % 20);
        const auto begin = Clock::now();
        window.Plot().SetView(start, start + 3600);
        window.Plot().repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    window.Plot().ResetView();
}

// range(0): 1 with the plot drawing as the run goes, 0 with its drawing switched off.
void BM_RunDayPlot(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.Load(window.Input(1));
    window.ShowPlot();
    window.WaitForSamples();
    // The same window either way; switched off, the plot only stops drawing.
    window.Plot().setUpdatesEnabled(state.range(0) != 0);
    const int drawings = window.Plot().Drawings();
    const double drawingSeconds = window.Plot().DrawingSeconds();
    double runSeconds = 0;
    for (auto _ : state) {
        const double seconds = window.Run();
        runSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    window.Plot().setUpdatesEnabled(true);
    // The main thread's time in the plot's drawings, as a share of the runs: at most what the plot
    // adds to a run, since the worker waits only for its line fetches meanwhile. The wall times of
    // plot:0 and plot:1 tell the rest.
    state.counters["drawings"] =
        benchmark::Counter(window.Plot().Drawings() - drawings, benchmark::Counter::kAvgIterations);
    state.counters["drawing_ms"] = benchmark::Counter(
        (window.Plot().DrawingSeconds() - drawingSeconds) * 1000, benchmark::Counter::kAvgIterations);
    state.counters["drawing_share_%"] = 100 * (window.Plot().DrawingSeconds() - drawingSeconds) / runSeconds;
    state.counters["values"] = static_cast<double>(window.Plot().Data().Grid().Size());
    if (window.Dialogs.Boxes > 0)
        state.SkipWithError("the run showed a box");
}

void BM_PlotReadMonth(benchmark::State& state)
{
    TBenchWindow& window = Window();
    if (window.Form().InputLineCount() != 31 * 86400)
        window.Load(window.Input(31));
    window.WaitForSamples();
    for (auto _ : state) {
        const auto start = Clock::now();
        window.Plot().ReloadSamples();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["samples"] = static_cast<double>(window.Plot().Data().Samples().Size());
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_PlotDrawMonth(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.ShowPlot();
    if (window.Form().InputLineCount() != 31 * 86400)
        window.Load(window.Input(31));
    window.WaitForSamples();
    window.AddMinuteValues();
    window.Plot().ResetView();
    for (auto _ : state)
        state.SetIterationTime(window.Draw());
    state.counters["samples"] = static_cast<double>(window.Plot().Data().Samples().Size());
    state.counters["values"] = static_cast<double>(window.Plot().Data().Grid().Size());
}

// A drawing of a month as a run makes them: the samples' layer kept, the 44,640 minute values drawn over it.
void BM_PlotDrawMonthRun(benchmark::State& state)
{
    TBenchWindow& window = Window();
    window.ShowPlot();
    if (window.Form().InputLineCount() != 31 * 86400)
        window.Load(window.Input(31));
    window.WaitForSamples();
    window.AddMinuteValues();
    window.Plot().ResetView();
    window.Plot().repaint();
    for (auto _ : state) {
        const auto start = Clock::now();
        window.Plot().repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// How soon a month's run answers Pause (until the worker rests) and Stop (until Stop returns, the
// worker ended), asked a quarter of the way through.
void BM_PauseStopMonth(benchmark::State& state)
{
    TBenchWindow& window = Window();
    TIntermagnetMainForm& form = window.Form();
    if (form.InputLineCount() != 31 * 86400)
        window.Load(window.Input(31));
    double pauseMs = 0, stopMs = 0;
    for (auto _ : state) {
        QDir(window.OutDir()).removeRecursively();
        form.Start1Click();
        while (form.RunControl().Running() && form.ProgressGauge() && form.ProgressGauge()->value() < form.InputLineCount() / 4)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (!form.RunControl().Running()) {
            state.SkipWithError("the run ended too soon");
            break;
        }
        auto start = Clock::now();
        form.Pause1Click();
        while (!form.RunControl().RunThread()->WaitUntilPaused(std::chrono::milliseconds(0)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pauseMs = std::max(pauseMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        form.Pause1Click();
        start = Clock::now();
        form.Stop1Click();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stopMs = std::max(stopMs, seconds * 1000);
        state.SetIterationTime(seconds);
        while (form.RunControl().PendingReleases() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["pause_ms"] = pauseMs;
    state.counters["stop_ms"] = stopMs;
}

} // namespace

BENCHMARK(BM_LoadDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunDay)->Arg(4096)->Arg(1)->ArgName("fetch_lines")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlotReadDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlotDrawDayRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlotReduceDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlotDrawDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlotZoomHour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RunDayPlot)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->ArgName("plot")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotReadMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlotDrawMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlotDrawMonthRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RunMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadMonthAfterMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PauseStopMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TImfApplication application(argc, argv);
    FixProcessFormats();
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    {
        TBenchWindow window;
        TheWindow = &window;
        benchmark::RunSpecifiedBenchmarks();
        TheWindow = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
