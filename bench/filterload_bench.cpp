// SPDX-License-Identifier: BSD-3-Clause
// Loading long filters: n coefficients from a settings file (the restore) and
// from a filter file, for n up to 100,000. The time per coefficient should stay
// flat as n grows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafiles/filter.h"
#include "settings/filterfile.h"
#include "settings/stationsettings.h"

namespace {

// Writes count coefficients C0, C1, ... under a [Filter] section after a short [Intermagnet]
// section, with CRLF line ends. The process id in the name keeps concurrent runs apart, and the
// suffix keeps this benchmark's two files apart. The caller removes the file.
std::filesystem::path WriteCoefficients(int count, const std::string& name)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("imf-filterload-bench-" + std::to_string(::getpid()) + name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Intermagnet]\r\nminuteor5seconds=0\r\nIDC=ESK\r\n\r\n[Filter]\r\n";
    char line[64];
    for (int i = 0; i < count; ++i) {
        // %.17g prints each 1/(i+1) with enough digits to read back the same double, e.g.
        // C2=0.33333333333333331; 64 bytes hold the longest such line.
        std::snprintf(line, sizeof line, "C%d=%.17g\r\n", i, 1.0 / (i + 1));
        out << line;
    }
    return path;
}

void BM_RestoreSettingsWithLongFilter(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path path = WriteCoefficients(count, ".ini");
    for (auto _ : state) {
        RestoreSettingsFromFile(path.string());
        // The size check runs inside the timed loop, so a short read fails the benchmark instead
        // of just looking fast.
        if (FilterCoefs.size() != static_cast<std::size_t>(count))
            state.SkipWithError("not every coefficient was read");
    }
    std::filesystem::remove(path);
    // FilterCoefs and the rest of the settings are shared state, so they are reset once the timed
    // loop is done.
    ResetSettings();
    // Items per second give the time per coefficient, to compare across the four sizes.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["coefficients"] = count;
}

void BM_LoadFilterFile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path path = WriteCoefficients(count, ".filter");
    for (auto _ : state) {
        const std::vector<std::string> texts = LoadFilterTexts(path.string());
        if (texts.size() != static_cast<std::size_t>(count))
            state.SkipWithError("not every coefficient was read");
        benchmark::DoNotOptimize(texts.data());
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["coefficients"] = count;
}

} // namespace

BENCHMARK(BM_RestoreSettingsWithLongFilter)->Arg(1000)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFilterFile)->Arg(1000)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
