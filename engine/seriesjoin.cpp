// SPDX-License-Identifier: BSD-3-Clause
#include "engine/seriesjoin.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t NoSecond = std::numeric_limits<std::int64_t>::min();

std::size_t Slot(std::int64_t second, std::int64_t size)
{
    const std::int64_t slot = second % size;
    return static_cast<std::size_t>(slot < 0 ? slot + size : slot);
}

// What a sample holds, as compared: the components with a value and whether F is measured.
std::uint8_t PresenceOf(const TSample& sample)
{
    return static_cast<std::uint8_t>(sample.Present | (sample.FRecorded ? 0x80 : 0));
}

} // namespace

bool TSeriesJoin::Take(int file, int line, std::int64_t second, std::span<const double> values)
{
    TSample sample;
    sample.Second = second;
    const std::size_t count = std::min(values.size(), sample.Values.size());
    std::copy_n(values.begin(), count, sample.Values.begin());
    sample.Present = static_cast<std::uint8_t>((1u << count) - 1);
    sample.FRecorded = count > FComponent;
    return Take(file, line, sample);
}

bool TSeriesJoin::Take(int file, int line, const TSample& sample)
{
    const std::int64_t second = sample.Second;
    if (FSkipping) {
        if (file == FFile && second <= FLastTaken) {
            Skip(sample);
            return false;
        }
        EndOverlap();
    }
    const bool newFile = file != FFile;
    FFile = file;
    if (newFile && FAnyTaken && second <= FLastTaken) {
        FSkipping = true;
        FOverlap = TInputOverlap{line, second, second, 0, 0};
        Skip(sample);
        return false;
    }
    Keep(sample);
    return true;
}

void TSeriesJoin::Skip(const TSample& sample)
{
    FOverlap.LastSecond = sample.Second;
    ++FOverlap.Skipped;
    ++FSkipped;
    if (!SameAsKept(sample)) {
        ++FOverlap.Differing;
        ++FDiffering;
    }
}

void TSeriesJoin::EndOverlap()
{
    FSkipping = false;
    if (OnOverlap)
        OnOverlap(FOverlap);
}

void TSeriesJoin::Finish()
{
    if (FSkipping)
        EndOverlap();
}

void TSeriesJoin::Keep(const TSample& sample)
{
    FAnyTaken = true;
    FLastTaken = sample.Second;
    if (FKeptAt.empty()) {
        FKeptAt.assign(static_cast<std::size_t>(KeptSeconds), NoSecond);
        FKept.resize(static_cast<std::size_t>(KeptSeconds));
        FKeptPresent.resize(static_cast<std::size_t>(KeptSeconds));
    }
    const std::size_t slot = Slot(sample.Second, KeptSeconds);
    FKeptAt[slot] = sample.Second;
    FKept[slot] = sample.Values;
    FKeptPresent[slot] = PresenceOf(sample);
}

bool TSeriesJoin::SameAsKept(const TSample& sample) const
{
    const std::size_t slot = Slot(sample.Second, KeptSeconds);
    if (FKeptAt.empty() || FKeptAt[slot] != sample.Second || FKeptPresent[slot] != PresenceOf(sample))
        return false;
    for (std::size_t c = 0; c < SampleComponents; ++c)
        if (sample.Has(c) && sample.Values[c] != FKept[slot][c])
            return false;
    return true;
}
