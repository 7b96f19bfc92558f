// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The digital filter: an FIR filter applied as a correlation with the
// operator's coefficients, its window placed in time, each component on its own.
//
// With n coefficients and h = n div 2, the value of a grid time t (whole
// seconds from day 0) is made from the samples at t - h + k, k = 0 .. n-1, C0 on
// the oldest position. A position is present for a component when a sample
// stands there with a value of that component. With every position present it
// is the plain sum, x * Ck added in k order. With m present, 10 m >= 9 n and
// m < n, it is (S * W) / Wp: S the same sum over the present positions, Wp the
// sum of their coefficients, W that of all coefficients, each in k order.
// Fewer present positions, or Wp = 0, give that component no value; a grid
// time whose components all lack one has no value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "datafiles/gridvalue.h"
#include "util/datetime.h"

struct TFilterValue {
    std::vector<double> Values;
    TDateTime Time = 0;
};

// The coefficients in use, as numbers and as typed; always of equal length.
extern std::vector<double> FilterCoefs;
extern std::vector<std::string> FilterCoefTexts;

// The samples of the last n seconds, each at its own position (a ring indexed
// by the second), and the grid times not yet decided.
//
// A grid time is decided once a sample at or after its window's last position
// has been taken: values come out in time order, and a break decides the grid
// times before it at once. A sample at the time of the newest one replaces it.
// A sample before the newest one first decides every grid time whose window
// holds a sample, then starts a new series in an empty window. Grid times whose
// window holds no sample at all (inside a long gap) are not decided: nothing
// comes out for them.
class TFilterWindow {
public:
    // Follows the process-wide FilterCoefs, taken at the first sample after Clear().
    TFilterWindow() = default;
    // A run's own window, with the run's coefficients.
    explicit TFilterWindow(std::vector<double> coefs);

    void Clear();

    // Takes the sample and hands every grid time (a multiple of period seconds)
    // that it decides to decided, in time order. With no coefficients it keeps
    // nothing and decides nothing.
    void Take(const TSample& sample, int period, const TGridValueEvent& decided);
    // The same for a sample at second (whole seconds from day 0) whose given
    // components all have a value; a fourth is a measured F.
    void Take(std::int64_t second, std::span<const double> values, int period, const TGridValueEvent& decided);
    // Decides every grid time whose window holds a sample, in time order, then
    // empties the window (the end of a run, or a step back in time).
    void DecideAll(int period, const TGridValueEvent& decided);

    // Whether a sample at second, earlier than the newest and at a position that
    // holds none, still counts: some grid time (a multiple of period) whose window
    // holds that position is not yet decided.
    bool CanPlace(std::int64_t second, int period) const;
    // Puts such a sample at its own position, deciding nothing: it joins the
    // values of the grid times still to be decided (two lines that came swapped).
    void Place(const TSample& sample, int period);

    // Samples held.
    std::size_t Count() const;
    // Taps of the filter the next sample meets.
    std::size_t Taps() const { return FFollowsSettings ? FilterCoefs.size() : FGivenCoefs.size(); }

private:
    void Start(std::size_t n);
    void Store(std::size_t slot, const TSample& sample);
    // Decides the grid times whose window ends at a position in [firstEnd, lastEnd].
    void DecideEnds(std::int64_t firstEnd, std::int64_t lastEnd, int period, const TGridValueEvent& decided);
    TGridValue ValueAt(std::int64_t gridSecond) const;
    // Component j of the window that begins at second first (slot firstSlot),
    // which holds present of its positions; false when it has no value.
    bool ComponentValue(std::size_t j, std::size_t present, std::int64_t first, std::size_t firstSlot,
                        double& value) const;
    std::size_t SlotOf(std::int64_t second) const;

    bool FFollowsSettings = true;
    std::vector<double> FGivenCoefs; // the run's own coefficients, when not following the settings

    std::vector<double> FCoefs;   // the coefficients of the run, fixed at its first sample
    double FCoefSum = 0.0;         // W: all coefficients summed in order
    std::vector<double> FValues;   // n slots of SampleComponents values
    std::vector<std::uint8_t> FMask; // per slot: the components with a value, and FRecordedBit
    std::vector<std::int64_t> FAt; // the second each slot holds; Empty when none
    bool FHolding = false;         // a series has begun and holds its newest sample
    std::int64_t FNewest = 0;      // second of the newest sample
    std::size_t FNewestSlot = 0;   // its slot
    std::int64_t FGaplessFrom = 0; // every second from here to FNewest holds a sample
    // Every sample from FMaskSince to FNewest has the mask FRunMask: a window
    // inside that stretch needs no counting of its present positions.
    std::uint8_t FRunMask = 0;
    std::int64_t FMaskSince = 0;
    int FPeriod = 0;               // the grid step of the series
    int FPhase = 0;                // (grid time of the window ending at FNewest) mod FPeriod
    std::int64_t FDecidedEnd = 0;  // every grid time whose window ends at or before it is decided
};

// The window of the process-wide filter, as ApplyFilter uses it. A run owns a
// window of its own.
extern TFilterWindow FilterWindow;

// Feeds one sample into FilterWindow with every second a grid time; returns
// the value that the sample decides for the time at its window's middle
// position (n div 2 places before the end), when there is one. For a
// continuous series: nothing while the window fills, then one value a sample,
// the sum of the last n samples stamped with the time of position n div 2.
std::optional<TFilterValue> ApplyFilter(std::span<const double> values, TDateTime time);
void ClearFilterWindow();
