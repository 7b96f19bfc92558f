// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// An output of a run: it takes every decided grid time, in time order, as every
// other output does. The run hands each value to all of them in turn; no output
// carries another one or the filter.
#include <cstdint>
#include <utility>

#include "datafiles/gridvalue.h"

class IGridValueSink {
public:
    virtual ~IGridValueSink() = default;
    // A decided grid time, with a value or without, in time order (a step back
    // in the input starts again at an earlier time).
    virtual void TakeGridValue(const TGridValue& value) = 0;
    // A grid time decided outside the run's day range (second: whole seconds
    // from day 0): nothing to write, but every grid time before it is decided,
    // so that an output may complete what is whole.
    virtual void GridTimePassed(std::int64_t) {}
    // The orderly end of the run's input (all lines, Cancel, Stop): complete and
    // close what is open. Not called after a failure.
    virtual void Finish() {}
};

// A listener as an output: hands each value to an event (the window's plot, a test).
class TGridValueListener final : public IGridValueSink {
public:
    explicit TGridValueListener(TGridValueEvent event) : FEvent(std::move(event)) {}
    void TakeGridValue(const TGridValue& value) override
    {
        if (FEvent)
            FEvent(value);
    }

private:
    TGridValueEvent FEvent;
};
