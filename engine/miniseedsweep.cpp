// SPDX-License-Identifier: BSD-3-Clause
#include "engine/miniseedsweep.h"

#include <algorithm>
#include <cmath>

// Merges records, queued by first second and then by read order, into one sample a second. Add
// pushes each record onto the heap, and ReleaseUntil raises the limit below which seconds may be
// placed. Next calls Step until FOut holds a sample. Step activates the records whose first second
// has been reached, decoding them through FDecode, then places either a plain stretch at once or a
// single second with Place, which splits a component given twice into repeat samples. Repeats
// gather in FRepeats until FlushRepeats moves them to FOut, after the samples of the stretch they
// repeat.
TMiniSeedSweep::TMiniSeedSweep(bool measuredF, TDecode decode)
    : FMeasuredF(measuredF)
    , FDecode(std::move(decode))
{
}

void TMiniSeedSweep::Add(const TMiniSeedRecordRef& record)
{
    // Records without samples are dropped here, so they never reach FFirst, FLast or the heap.
    if (record.Count <= 0)
        return;
    FPending.push(record);
    FFirst = std::min(FFirst, record.FirstSecond);
    // The last second is inclusive: a record from second 100 with 60 samples gives 159.
    FLast = std::max(FLast, record.FirstSecond + record.Count - 1);
}

void TMiniSeedSweep::ReleaseUntil(std::int64_t limit)
{
    // The limit only rises; a smaller one given later leaves it as it is.
    FLimit = std::max(FLimit, limit);
}

bool TMiniSeedSweep::Next(TMiniSeedSweepSample& sample)
{
    // Step may return true without adding to FOut, when it jumps a gap or a second has no values,
    // so it is called until a sample appears or it can go no further.
    while (FOut.empty()) {
        if (!Step()) {
            // Nothing more to place now: the repeats so far need wait for no later sample.
            FlushRepeats();
            if (FOut.empty())
                return false;
        }
    }
    sample = FOut.front();
    FOut.pop_front();
    return true;
}

bool TMiniSeedSweep::Step()
{
    if (!FStarted) {
        if (FPending.empty())
            return false;
        // The sweep starts once, at the earliest record's first second; a record that starts
        // before FNext later becomes a late record in Activate.
        FNext = FPending.top().FirstSecond;
        FStarted = true;
    }
    // Seconds at or past the limit wait, since records still to come may give them.
    if (FNext >= FLimit)
        return false;
    Activate();
    if (FActive.empty()) {
        // No channel has a sample here: on to the next record, when it may be placed.
        if (FPending.empty() || FPending.top().FirstSecond >= FLimit)
            return false;
        // The repeats are flushed before the jump, because the stretch they repeat ends at the
        // gap.
        FlushRepeats();
        FNext = FPending.top().FirstSecond;
        return true;
    }
    if (const std::int64_t seconds = PlainStretch(); seconds > 1) {
        PlaceStretch(seconds);
        FNext += seconds;
    } else {
        Place();
        ++FNext;
    }
    // A record is dropped once FNext passes its last second: one from 100 with 60 samples goes
    // when FNext reaches 160.
    std::erase_if(FActive, [this](const TActive& active) {
        return active.Ref.FirstSecond + active.Ref.Count <= FNext;
    });
    return true;
}

std::int64_t TMiniSeedSweep::PlainStretch() const
{
    // Every record active holds a component of its own: nothing repeats until one ends or another begins.
    std::uint8_t components = 0;
    std::int64_t end = FLimit;
    for (const TActive& active : FActive) {
        // Components 0 to 3 fit the byte's bits; two records with one component mean repeats, so 0
        // sends Step to Place.
        const auto bit = static_cast<std::uint8_t>(1u << active.Ref.Component);
        if ((components & bit) != 0)
            return 0;
        components |= bit;
        end = std::min(end, active.Ref.FirstSecond + active.Ref.Count);
    }
    if (!FPending.empty())
        end = std::min(end, FPending.top().FirstSecond);
    // With A giving component 0 over 100 to 159, B component 1 over 120 to 179, the next record at
    // 200 and FNext at 130, the stretch ends at 160: 30 seconds.
    return end - FNext;
}

void TMiniSeedSweep::PlaceStretch(std::int64_t seconds)
{
    FlushRepeats(); // the stretch of repeats before it has ended
    TMiniSeedSweepSample kept;
    kept.Sample.FRecorded = FMeasuredF;
    // The stretch's file is that of the first active record in read order; a second where every
    // value is NaN gives no sample.
    kept.File = FActive.front().Ref.File;
    for (std::int64_t second = FNext; second < FNext + seconds; ++second) {
        kept.Sample.Second = second;
        kept.Sample.Present = 0;
        for (const TActive& active : FActive) {
            const double value = active.Values[static_cast<std::size_t>(second - active.Ref.FirstSecond)];
            if (std::isnan(value))
                continue;
            kept.Sample.Values[active.Ref.Component] = value;
            kept.Sample.Present |= static_cast<std::uint8_t>(1u << active.Ref.Component);
        }
        if (kept.Sample.Present != 0)
            FOut.push_back(kept);
    }
}

void TMiniSeedSweep::Activate()
{
    while (!FPending.empty() && FPending.top().FirstSecond <= FNext) {
        TActive active{FPending.top(), {}};
        FPending.pop();
        FDecode(active.Ref, active.Values);
        // Values are decoded only as the sweep reaches the record; resize pads a short result with
        // NaN and cuts a long one to Count.
        active.Values.resize(static_cast<std::size_t>(active.Ref.Count), std::nan(""));
        if (active.Ref.FirstSecond < FNext) {
            // A record that comes after its seconds were placed: its samples there are repeats,
            // compared with what was placed (a component placed without a value differs).
            FlushRepeats();
            const std::int64_t end = std::min(FNext, active.Ref.FirstSecond + active.Ref.Count);
            for (std::int64_t second = active.Ref.FirstSecond; second < end; ++second) {
                const double value = active.Values[static_cast<std::size_t>(second - active.Ref.FirstSecond)];
                if (std::isnan(value))
                    continue;
                TMiniSeedSweepSample late;
                late.Sample.Second = second;
                late.Sample.Present = static_cast<std::uint8_t>(1u << active.Ref.Component);
                late.Sample.Values[active.Ref.Component] = value;
                late.Sample.FRecorded = FMeasuredF;
                late.Repeat = true;
                late.File = active.Ref.File;
                FRepeats.push_back(late);
            }
            // The flushes on both sides keep these late repeats behind every sample already given
            // and apart from the repeats of later seconds.
            FlushRepeats();
            // A record that ends before FNext is done with and never becomes active.
            if (end == active.Ref.FirstSecond + active.Ref.Count)
                continue;
        }
        // upper_bound keeps FActive sorted by read order, so the record read first has precedence
        // in Place.
        const auto at = std::upper_bound(FActive.begin(), FActive.end(), active.Ref.Order,
                                         [](std::int64_t order, const TActive& a) { return order < a.Ref.Order; });
        FActive.insert(at, std::move(active));
    }
}

void TMiniSeedSweep::Place()
{
    TMiniSeedSweepSample kept;
    kept.Sample.Second = FNext;
    kept.Sample.Present = 0;
    kept.Sample.FRecorded = FMeasuredF;
    kept.File = -1;
    // While they are built, a repeat's Present holds the components it repeats.
    FLayers.clear();
    for (const TActive& active : FActive) {
        const std::int64_t index = FNext - active.Ref.FirstSecond;
        if (index < 0 || index >= active.Ref.Count)
            continue;
        const double value = active.Values[static_cast<std::size_t>(index)];
        if (std::isnan(value))
            continue;
        const std::size_t component = active.Ref.Component;
        const auto bit = static_cast<std::uint8_t>(1u << component);
        // The first record in read order with a value for a component fills kept; each further
        // value goes to the first layer still lacking it, so three records giving component 0 make
        // kept and two layers.
        if ((kept.Sample.Present & bit) == 0) {
            kept.Sample.Values[component] = value;
            kept.Sample.Present |= bit;
            if (kept.File < 0)
                kept.File = active.Ref.File;
            continue;
        }
        auto layer = std::find_if(FLayers.begin(), FLayers.end(), [bit](const TMiniSeedSweepSample& repeat) {
            return (repeat.Sample.Present & bit) == 0;
        });
        if (layer == FLayers.end()) {
            TMiniSeedSweepSample repeat;
            repeat.Sample.Second = FNext;
            repeat.Sample.Present = 0;
            repeat.Sample.FRecorded = FMeasuredF;
            repeat.Repeat = true;
            repeat.File = active.Ref.File;
            FLayers.push_back(repeat);
            layer = FLayers.end() - 1;
        }
        layer->Sample.Values[component] = value;
        layer->Sample.Present |= bit;
    }
    if (kept.Sample.Present == 0)
        return;
    if (FLayers.empty())
        FlushRepeats(); // the stretch of repeats ended before this second
    FOut.push_back(kept);
    for (TMiniSeedSweepSample& repeat : FLayers) {
        // What the later records say of this second: their values, and the first one's where they give none.
        for (std::size_t c = 0; c < SampleComponents; ++c)
            if (!repeat.Sample.Has(c))
                repeat.Sample.Values[c] = kept.Sample.Values[c];
        repeat.Sample.Present = kept.Sample.Present;
        FRepeats.push_back(repeat);
    }
    // With the first pending repeat at second 1000, they are flushed once FNext reaches 4599, 3600
    // seconds in.
    if (!FRepeats.empty() && FNext - FRepeats.front().Sample.Second + 1 >= RepeatStretch)
        FlushRepeats();
}

void TMiniSeedSweep::FlushRepeats()
{
    // The repeats keep the order they were gathered in, behind every sample already in FOut.
    FOut.insert(FOut.end(), FRepeats.begin(), FRepeats.end());
    FRepeats.clear();
}
