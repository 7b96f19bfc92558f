// SPDX-License-Identifier: BSD-3-Clause
// One month of one-second samples through the IMFV1.22 writer with a 91-tap
// Gaussian filter, to a real file in a temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/intermagnetdatafile.h"
#include "datafiles/filter.h"

namespace {

constexpr int SamplesPerMonth = 31 * 86400; // 2,678,400

// The INTERMAGNET Gaussian for one-minute values: 91 taps, sigma = 60 sqrt(ln 2) / pi, sum 1.
void UseGaussianFilter()
{
    const double pi = std::acos(-1.0);
    const double sigma = 60.0 * std::sqrt(std::log(2.0)) / pi;
    FilterCoefs.clear();
    double sum = 0.0;
    for (int k = -45; k <= 45; ++k) {
        FilterCoefs.push_back(std::exp(-(k * k) / (2.0 * sigma * sigma)));
        sum += FilterCoefs.back();
    }
    for (double& c : FilterCoefs)
        c /= sum;
    FilterCoefTexts.assign(FilterCoefs.size(), "");
}

// The samples as date-times (WriteData), or as whole seconds from day 0 as the run hands them (WriteSample).
void BM_WriteMonthOfSeconds(benchmark::State& state)
{
    const bool wholeSeconds = state.range(0) != 0;
    UseGaussianFilter();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("imf-writer-bench-" + std::to_string(::getpid()));
    const TDateTime start = EncodeDateTime(2005, 1, 1, 0, 0, 0);
    std::vector<TDateTime> times(SamplesPerMonth);
    for (int i = 0; i < SamplesPerMonth; ++i)
        times[static_cast<std::size_t>(i)] =
            start + i / 86400 + (i % 86400 * 1000.0) / 86400000.0; // as input lines are read
    const std::int64_t startSecond = SecondsOf(start);
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        ClearFilterWindow();
        state.ResumeTiming();

        TIntermagnetDataFile writer(60, "OBS", "XYZF", "GIN", "COLA", "LONG", "DECBAS");
        writer.FExt = "OBS";
        writer.SetBaseDir(folder.string());
        std::string line;
        double values[3];
        for (int i = 0; i < SamplesPerMonth; ++i) {
            values[0] = 20000.0 + (i % 3607) * 0.01;
            values[1] = -300.0 + (i % 1801) * 0.02;
            values[2] = 45000.0 - (i % 907) * 0.03;
            if (wholeSeconds)
                writer.WriteSample(values, startSecond + i, line);
            else
                writer.WriteData(values, times[static_cast<std::size_t>(i)], line);
        }
        writer.Finish();

        state.PauseTiming();
        bytes = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                bytes += entry.file_size();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    FilterCoefs.clear();
    FilterCoefTexts.clear();
    ClearFilterWindow();
    state.counters["samples"] = SamplesPerMonth;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * SamplesPerMonth);
}

} // namespace

BENCHMARK(BM_WriteMonthOfSeconds)->ArgName("whole_seconds")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
