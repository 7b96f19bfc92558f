// SPDX-License-Identifier: BSD-3-Clause
#include "engine/seriesjoin.h"

#include <algorithm>
#include <limits>

namespace {

// Fills the slots that have held no sample yet, so IsKept finds no second there.
constexpr std::int64_t NoSecond = std::numeric_limits<std::int64_t>::min();

// Maps negative seconds into range: second -1 with size 86400 gives slot -1 + 86400 = 86399.
std::size_t Slot(std::int64_t second, std::int64_t size)
{
    const std::int64_t slot = second % size;
    return static_cast<std::size_t>(slot < 0 ? slot + size : slot);
}

// What a sample holds, as compared: the components with a value and whether F is measured.
std::uint8_t PresenceOf(const TSample& sample)
{
    // Bit 0x80 adds whether F is measured, so a recorded-F sample never compares equal to an
    // unrecorded one with the same values.
    return static_cast<std::uint8_t>(sample.Present | (sample.FRecorded ? 0x80 : 0));
}

} // namespace

TJoinStep TSeriesJoin::Take(int file, int line, std::int64_t second, std::span<const double> values, bool placeable)
{
    TSample sample;
    sample.Second = second;
    const std::size_t count = std::min(values.size(), sample.Values.size());
    std::copy_n(values.begin(), count, sample.Values.begin());
    // count 3 gives mask 0b111; F counts as recorded only when the values reach index FComponent.
    sample.Present = static_cast<std::uint8_t>((1u << count) - 1);
    sample.FRecorded = count > FComponent;
    return Take(file, line, sample, placeable);
}

TJoinStep TSeriesJoin::Take(int file, int line, const TSample& sample, bool placeable)
{
    const std::int64_t second = sample.Second;
    // A time at or before the last forward one is skipped when its slot already holds that second,
    // or when it may not be placed; otherwise it fills a gap and gives Place.
    if (FAnyTaken && second <= FLastTaken) {
        if (IsKept(second) || !placeable) {
            Skip(file, line, sample, !IsKept(second));
            return TJoinStep::Skip;
        }
        if (FSkipping)
            EndStretch();
        Keep(sample);
        return TJoinStep::Place;
    }
    if (FSkipping)
        EndStretch();
    // Only a forward sample moves FLastTaken and sets FFile, the file the series is being read
    // from.
    FFile = file;
    FAnyTaken = true;
    FLastTaken = second;
    Keep(sample);
    return TJoinStep::Next;
}

void TSeriesJoin::Skip(int file, int line, const TSample& sample, bool late)
{
    // A stretch never spans two files, so a skip from another file closes the open one first.
    if (FSkipping && file != FStretchFile)
        EndStretch(); // a stretch lies in one file
    if (!FSkipping) {
        FSkipping = true;
        FStretchFile = file;
        // The last flag is set when the overlap comes from a file other than the one of the last
        // forward sample.
        FStretch = TInputOverlap{line, sample.Second, sample.Second, 0, 0, 0, file != FFile};
    }
    FStretch.LastSecond = sample.Second;
    // A late sample's time is no longer kept, so it is only counted and never compared.
    if (late) {
        ++FStretch.Late;
        ++FLate;
        return;
    }
    ++FStretch.Skipped;
    ++FSkipped;
    if (!SameAsKept(sample)) {
        ++FStretch.Differing;
        ++FDiffering;
    }
}

void TSeriesJoin::EndStretch()
{
    // Cleared before the callback, so the callback runs with the stretch already closed.
    FSkipping = false;
    if (OnOverlap)
        OnOverlap(FStretch);
}

void TSeriesJoin::Finish()
{
    // Without this call, a stretch still open at the end of the input would never reach OnOverlap.
    if (FSkipping)
        EndStretch();
}

void TSeriesJoin::Keep(const TSample& sample)
{
    // The ring of KeptSeconds slots is allocated on the first kept sample.
    if (FKeptAt.empty()) {
        FKeptAt.assign(static_cast<std::size_t>(KeptSeconds), NoSecond);
        FKept.resize(static_cast<std::size_t>(KeptSeconds));
        FKeptPresent.resize(static_cast<std::size_t>(KeptSeconds));
    }
    const std::size_t slot = Slot(sample.Second, KeptSeconds);
    // A new second overwrites whatever second shared its slot, so only the latest second of each
    // slot counts as kept.
    FKeptAt[slot] = sample.Second;
    FKept[slot] = sample.Values;
    FKeptPresent[slot] = PresenceOf(sample);
}

bool TSeriesJoin::IsKept(std::int64_t second) const
{
    return !FKeptAt.empty() && FKeptAt[Slot(second, KeptSeconds)] == second;
}

bool TSeriesJoin::SameAsKept(const TSample& sample) const
{
    const std::size_t slot = Slot(sample.Second, KeptSeconds);
    if (FKeptAt.empty() || FKeptAt[slot] != sample.Second || FKeptPresent[slot] != PresenceOf(sample))
        return false;
    // Only the components the sample has are compared, by exact equality; the presence bytes
    // already matched.
    for (std::size_t c = 0; c < SampleComponents; ++c)
        if (sample.Has(c) && sample.Values[c] != FKept[slot][c])
            return false;
    return true;
}
