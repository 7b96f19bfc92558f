#pragma once
// The filter's output: one decided time of the output grid, as every day-file
// writer and the window's plot take it.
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
