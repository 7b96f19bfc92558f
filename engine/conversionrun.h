// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The heart of a conversion run: its own filter window, fed by the input
// sources sample by sample as they come, and the outputs that every decided
// grid time goes to, each alike (IMFV1.22 and IAGA-2002 writers, the window's
// plot, a test's listener).
#include <cstdint>
#include <limits>
#include <vector>

#include "datafiles/filter.h"
#include "datafiles/gridvaluesink.h"

class TConversionRun {
public:
    // period: seconds between grid times (a divisor of an hour).
    TConversionRun(std::vector<double> coefs, int period);
    TConversionRun(const TConversionRun&) = delete;
    TConversionRun& operator=(const TConversionRun&) = delete;

    // Only grid times of the days firstDay to lastDay (inclusive day numbers,
    // day 0 = 30 December 1899) reach the outputs as values; the others only
    // tell them that time has passed (GridTimePassed). Samples of other days
    // still feed the filter. Default: every day.
    void SetDayRange(std::int64_t firstDay, std::int64_t lastDay);
    // Every grid time the run decides goes to each output, in the order added.
    // The outputs outlive the run's use of them.
    void AddOutput(IGridValueSink& output);

    // One sample, in time order; what it decides goes out before it returns.
    void Take(const TSample& sample);
    // A sample earlier than the newest one, at a second that holds none: whether
    // a grid time it counts for is still open (TFilterWindow::CanPlace), and then
    // putting it at its own position.
    bool CanPlace(std::int64_t second) const { return FWindow.CanPlace(second, FPeriod); }
    void Place(const TSample& sample) { FWindow.Place(sample, FPeriod); }
    // The end of the input: decides the grid times still open, then lets each
    // output finish, the last added first.
    void Finish();

    int Period() const { return FPeriod; }

private:
    void Decided(const TGridValue& value);

    TFilterWindow FWindow;
    const int FPeriod;
    const TGridValueEvent FDecided; // hands the window's values to Decided without a new function each sample
    std::vector<IGridValueSink*> FOutputs;
    std::int64_t FFirstDay = std::numeric_limits<std::int64_t>::min();
    std::int64_t FLastDay = std::numeric_limits<std::int64_t>::max();
};
