#pragma once
// The digital filter: one process-wide FIR filter applied as a correlation with
// the operator's coefficients, its window placed in time.
//
// With n coefficients and h = n div 2, the value of a grid time t (whole
// seconds from day 0) is made from the samples at t - h + k, k = 0 .. n-1, C0 on
// the oldest position. With every position present it is the plain sum, x * Ck
// added in k order. With m present, 10 m >= 9 n and m < n, it is (S * W) / Wp:
// S the same sum over the present positions, Wp the sum of their coefficients,
// W that of all coefficients, each in k order. Fewer present positions, or
// Wp = 0, give no value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "datafiles/datetime.h"
#include "datafiles/gridvalue.h"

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
    static constexpr std::size_t MaxComponents = 3;

    void Clear();

    // Takes the sample at second (whole seconds from day 0) and hands every grid
    // time (a multiple of period seconds) that it decides to decided, in time
    // order. Uses FilterCoefs; with none it keeps nothing and decides nothing.
    void Take(std::int64_t second, std::span<const double> values, int period, const TGridValueEvent& decided);
    // Decides every grid time whose window holds a sample, in time order, then
    // empties the window (the end of a run, or a step back in time).
    void DecideAll(int period, const TGridValueEvent& decided);

    // Samples held.
    std::size_t Count() const;
    std::size_t Components() const { return FComponents; }

private:
    void Start(std::size_t n, std::size_t components);
    // Decides the grid times whose window ends at a position in [firstEnd, lastEnd].
    void DecideEnds(std::int64_t firstEnd, std::int64_t lastEnd, int period, const TGridValueEvent& decided);
    TGridValue ValueAt(std::int64_t gridSecond) const;
    std::size_t SlotOf(std::int64_t second) const;

    std::vector<double> FCoefs;   // a copy of FilterCoefs for the run
    double FCoefSum = 0.0;         // W: all coefficients summed in order
    std::vector<double> FValues;   // n slots of MaxComponents values
    std::vector<std::int64_t> FAt; // the second each slot holds; Empty when none
    std::size_t FComponents = 0;
    bool FHolding = false;         // a series has begun and holds its newest sample
    std::int64_t FNewest = 0;      // second of the newest sample
    std::size_t FNewestSlot = 0;   // its slot
    std::int64_t FGaplessFrom = 0; // every second from here to FNewest holds a sample
    int FPeriod = 0;               // the grid step of the series
    int FPhase = 0;                // (grid time of the window ending at FNewest) mod FPeriod
    std::int64_t FDecidedEnd = 0;  // every grid time whose window ends at or before it is decided
};

extern TFilterWindow FilterWindow;

// Feeds one sample into FilterWindow with every second a grid time; returns
// the value that the sample decides for the time at its window's middle
// position (n div 2 places before the end), when there is one. For a
// continuous series: nothing while the window fills, then one value a sample,
// the sum of the last n samples stamped with the time of position n div 2.
std::optional<TFilterValue> ApplyFilter(std::span<const double> values, TDateTime time);
void ClearFilterWindow();
