// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What flows through a run: one-second samples into the filter, and decided
// times of the output grid out of it, to every output alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// X (or H), Y (or E, D), Z, and the total field F as the input measured it.
constexpr std::size_t SampleComponents = 4;
constexpr std::size_t FieldComponents = 3; // the first three, always written (a value or missing)
constexpr std::size_t FComponent = 3;

// One input sample at whole seconds from day 0. A component without a value
// (the input marked it missing) leaves its position in the filter empty; the
// others stay.
struct TSample {
    std::int64_t Second = 0;
    std::array<double, SampleComponents> Values{};
    std::uint8_t Present = 0b0111; // bit j: component j has a value
    bool FRecorded = false;        // the input carries a measured F (component 3), with a value or not

    bool Has(std::size_t j) const { return (Present >> j & 1) != 0; }
};

// One decided time of the output grid.
struct TGridValue {
    std::int64_t Second = 0;         // whole seconds from day 0: day * 86400 + second of the day
    bool Present = false;            // false: no component has a value (too few samples in its window)
    std::array<double, SampleComponents> Values{}; // the filtered sums (unrounded), where present; may be huge or not finite
    std::uint8_t Missing = 0;        // with Present: bit j set for a component without a value of its own
    bool FRecorded = false;          // F is measured: Values[3] and bit 3 count; otherwise F is not recorded

    // Component j has a value.
    bool Has(std::size_t j) const
    {
        return Present && (j < FieldComponents || (j == FComponent && FRecorded)) && (Missing >> j & 1) == 0;
    }
};
using TGridValueEvent = std::function<void(const TGridValue&)>;
