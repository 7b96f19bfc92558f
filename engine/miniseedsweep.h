// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// miniSEED records put in time order: each record holds one channel's samples
// from its start time on, and records come in any order, from several files,
// overlapping, with gaps. The sweep goes through the seconds once and gives a
// sample a second with the components that some record gives there (the rest
// without a value), so a channel's gap leaves only its own component empty.
//
// Where two records give a channel's sample at the same second, the record read
// first counts; the other's sample is given as a repeat, after the samples of
// the stretch it repeats, so that the run skips and counts it as it skips the
// samples of an input file that overlaps the ones before it.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

#include "datafiles/gridvalue.h"

// A record as the sweep places it.
struct TMiniSeedRecordRef {
    int File = 0;                 // the input file, numbered in the order read
    std::uint64_t Offset = 0;     // its byte offset there
    std::uint32_t Length = 0;     // its bytes
    std::size_t Component = 0;    // 0 to 2 in the order of COMP, 3 for F
    std::int64_t FirstSecond = 0; // its first sample's time, whole seconds from day 0
    std::int64_t Count = 0;       // its samples, one a second
    std::int64_t Order = 0;       // the order it was read in
};

struct TMiniSeedSweepSample {
    TSample Sample;
    bool Repeat = false; // a time given before, by a record read earlier
    int File = 0;        // the file of the (first) record that gave it
};

class TMiniSeedSweep {
public:
    // Gives a record's values, one a second (NaN: no sample there); called as the sweep reaches it.
    using TDecode = std::function<void(const TMiniSeedRecordRef&, std::vector<double>& values)>;
    // Repeats are given after at most this many seconds of the stretch they repeat, so that
    // the samples they are compared with are still at hand.
    static constexpr std::int64_t RepeatStretch = 3600;

    // measuredF: the samples carry F (component 3) as measured, with a value or not.
    TMiniSeedSweep(bool measuredF, TDecode decode);

    void Add(const TMiniSeedRecordRef& record);
    // Seconds before limit may be given; later ones wait for records that may still come.
    void ReleaseUntil(std::int64_t limit);
    // Every record is in: all may be given.
    void ReleaseAll() { ReleaseUntil(std::numeric_limits<std::int64_t>::max()); }

    // The next sample, in time order (a repeat after the samples it repeats); false when none can be given yet.
    bool Next(TMiniSeedSweepSample& sample);

    // The first and the last second that any record added gives, and the next second to be placed.
    std::int64_t FirstSecond() const { return FFirst; }
    std::int64_t LastSecond() const { return FLast; }
    std::int64_t Reached() const { return FNext; }
    bool Empty() const { return FPending.empty() && FActive.empty() && FOut.empty() && FRepeats.empty(); }

private:
    struct TActive {
        TMiniSeedRecordRef Ref;
        std::vector<double> Values;
    };
    struct TLaterStart {
        bool operator()(const TMiniSeedRecordRef& a, const TMiniSeedRecordRef& b) const
        {
            return a.FirstSecond != b.FirstSecond ? a.FirstSecond > b.FirstSecond : a.Order > b.Order;
        }
    };

    bool Step();
    void Activate();
    void Place();
    // Seconds from FNext on through which each record active gives its own component and
    // none begins: placed all at once (the common case, which Place would place one by one).
    std::int64_t PlainStretch() const;
    void PlaceStretch(std::int64_t seconds);
    void FlushRepeats();

    const bool FMeasuredF;
    const TDecode FDecode;
    std::priority_queue<TMiniSeedRecordRef, std::vector<TMiniSeedRecordRef>, TLaterStart> FPending;
    std::vector<TActive> FActive; // in the order read
    std::deque<TMiniSeedSweepSample> FOut;
    std::vector<TMiniSeedSweepSample> FRepeats; // of the stretch being placed
    std::vector<TMiniSeedSweepSample> FLayers;  // the repeats of the second being placed
    bool FStarted = false;
    std::int64_t FNext = 0;
    std::int64_t FLimit = std::numeric_limits<std::int64_t>::min();
    std::int64_t FFirst = std::numeric_limits<std::int64_t>::max();
    std::int64_t FLast = std::numeric_limits<std::int64_t>::min();
};
