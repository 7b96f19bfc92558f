#pragma once
// The grid values a run decides, as the plot takes them. The core's own
// declaration is used where the core has one.
#if __has_include("datafiles/gridvalue.h")
#include "datafiles/gridvalue.h"
#else
#include <array>
#include <cstdint>
#include <functional>

// One decided time of the output grid.
struct TGridValue {
    std::int64_t Second = 0;        // whole seconds from day 0: day * 86400 + second of the day
    bool Present = false;           // false: no value (too few samples in its window)
    std::array<double, 3> Values{}; // the filtered sums (unrounded), when Present; may be huge or not finite
};
using TGridValueEvent = std::function<void(const TGridValue&)>;
#endif
