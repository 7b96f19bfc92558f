// SPDX-License-Identifier: BSD-3-Clause
#include "datafiles/filter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

std::vector<double> FilterCoefs;
std::vector<std::string> FilterCoefTexts;
TFilterWindow FilterWindow;

namespace {

constexpr std::int64_t Empty = std::numeric_limits<std::int64_t>::min();
constexpr std::uint8_t PresentBits = (1u << SampleComponents) - 1;
constexpr std::uint8_t FRecordedBit = 1u << SampleComponents;

// value mod period, 0 to period - 1 also for a value below 0.
int FlooredMod(std::int64_t value, int period)
{
    const int remainder = static_cast<int>(value % period);
    return remainder < 0 ? remainder + period : remainder;
}

// The smallest multiple of period at or above value.
std::int64_t GridAtOrAfter(std::int64_t value, int period)
{
    const int remainder = FlooredMod(value, period);
    return remainder == 0 ? value : value - remainder + period;
}

// From the end of a window to its grid time: the window of t ends at t - h + n - 1.
std::int64_t EndToTime(std::size_t n)
{
    return static_cast<std::int64_t>(n / 2) - static_cast<std::int64_t>(n - 1);
}

std::uint8_t MaskOf(const TSample& sample)
{
    std::uint8_t mask = sample.Present & PresentBits;
    if (sample.FRecorded)
        mask |= FRecordedBit;
    else
        mask &= static_cast<std::uint8_t>(~(1u << FComponent)); // an F that is not recorded has no value
    return mask;
}

} // namespace

TFilterWindow::TFilterWindow(std::vector<double> coefs)
    : FFollowsSettings(false)
    , FGivenCoefs(std::move(coefs))
{
}

void TFilterWindow::Clear()
{
    FCoefs.clear();
    FCoefSum = 0.0;
    FValues.clear();
    FMask.clear();
    FAt.clear();
    FHolding = false;
    FNewest = 0;
    FDecidedEnd = 0;
}

std::size_t TFilterWindow::Count() const
{
    return static_cast<std::size_t>(std::count_if(FAt.begin(), FAt.end(), [](std::int64_t at) { return at != Empty; }));
}

void TFilterWindow::Start(std::size_t n)
{
    if (FCoefs.empty()) {
        FCoefs = FFollowsSettings ? FilterCoefs : FGivenCoefs;
        FCoefSum = 0.0;
        for (const double c : FCoefs)
            FCoefSum = FCoefSum + c;
    } else if (n != FCoefs.size()) {
        throw std::length_error("Filter length changed within a run");
    }
    FValues.assign(n * SampleComponents, 0.0);
    FMask.assign(n, 0);
    FAt.assign(n, Empty);
    FHolding = false;
}

std::size_t TFilterWindow::SlotOf(std::int64_t second) const
{
    return static_cast<std::size_t>(FlooredMod(second, static_cast<int>(FAt.size())));
}

void TFilterWindow::Store(std::size_t slot, const TSample& sample)
{
    std::copy(sample.Values.begin(), sample.Values.end(),
              FValues.begin() + static_cast<std::ptrdiff_t>(slot * SampleComponents));
    const std::uint8_t mask = MaskOf(sample);
    FMask[slot] = mask;
    FAt[slot] = sample.Second;
    if (mask != FRunMask) {
        FRunMask = mask;
        FMaskSince = sample.Second;
    }
}

void TFilterWindow::Take(std::int64_t second, std::span<const double> values, int period,
                         const TGridValueEvent& decided)
{
    if (values.size() > SampleComponents)
        throw std::length_error("Filter sample with more than four components");
    TSample sample;
    sample.Second = second;
    std::copy(values.begin(), values.end(), sample.Values.begin());
    sample.Present = static_cast<std::uint8_t>((1u << values.size()) - 1);
    sample.FRecorded = values.size() > FComponent;
    Take(sample, period, decided);
}

void TFilterWindow::Take(const TSample& sample, int period, const TGridValueEvent& decided)
{
    const std::size_t n = Taps();
    if (n == 0)
        return;
    const std::int64_t second = sample.Second;
    if (FHolding && second == FNewest + 1 && period == FPeriod && n == FAt.size()) {
        // The common case, the next second of a series: one store and, once a grid step, one value.
        FNewestSlot = FNewestSlot + 1 == n ? 0 : FNewestSlot + 1;
        Store(FNewestSlot, sample);
        FNewest = second;
        FDecidedEnd = second;
        FPhase = FPhase + 1 == period ? 0 : FPhase + 1;
        if (FPhase == 0)
            decided(ValueAt(second + EndToTime(n)));
        return;
    }
    if (FAt.empty() || n != FCoefs.size())
        Start(n); // the first sample of a run, or a length that changed (throws)
    const std::int64_t span = static_cast<std::int64_t>(n) - 1;

    if (FHolding && second == FNewest) {
        // A repeated time replaces the newest sample; what it decided stays decided.
        Store(SlotOf(second), sample);
        return;
    }
    if (FHolding && second < FNewest)
        DecideAll(period, decided); // a step back: a new series begins
    if (FHolding) {
        // The windows that end inside the gap and still hold a sample (their start at or before the newest).
        DecideEnds(FDecidedEnd + 1, std::min(second - 1, FNewest + span), period, decided);
    }
    FDecidedEnd = second - 1; // windows ending before a series' first sample hold nothing

    const std::size_t slot = SlotOf(second);
    FMaskSince = second; // a stretch of equal masks starts with the series
    FRunMask = MaskOf(sample);
    Store(slot, sample);
    FNewest = second;
    FGaplessFrom = second;
    FNewestSlot = slot;
    FHolding = true;
    FPeriod = period;
    FPhase = FlooredMod(second + EndToTime(n), period);

    DecideEnds(second, second, period, decided);
}

void TFilterWindow::DecideAll(int period, const TGridValueEvent& decided)
{
    if (FHolding) {
        const std::int64_t span = static_cast<std::int64_t>(FAt.size()) - 1;
        DecideEnds(FDecidedEnd + 1, FNewest + span, period, decided);
    }
    FHolding = false;
    std::fill(FAt.begin(), FAt.end(), Empty);
}

bool TFilterWindow::CanPlace(std::int64_t second, int period) const
{
    const std::size_t n = FAt.size();
    if (!FHolding || n == 0 || second >= FNewest || second <= FNewest - static_cast<std::int64_t>(n) ||
        FAt[SlotOf(second)] == second)
        return false;
    // The grid times whose window holds second: t - h <= second <= t - h + n - 1; still open:
    // their window ends after FDecidedEnd.
    const std::int64_t h = static_cast<std::int64_t>(n / 2);
    const std::int64_t span = static_cast<std::int64_t>(n) - 1;
    const std::int64_t first = std::max(second + h - span, FDecidedEnd + 1 + h - span);
    return GridAtOrAfter(first, period) <= second + h;
}

void TFilterWindow::Place(const TSample& sample, int period)
{
    if (!CanPlace(sample.Second, period))
        throw std::logic_error("A sample placed where no grid time is open");
    // Before the gapless stretch that ends at the newest sample (it fills a hole),
    // so the stretches that spare the counting stay as they are.
    const std::size_t slot = SlotOf(sample.Second);
    std::copy(sample.Values.begin(), sample.Values.end(),
              FValues.begin() + static_cast<std::ptrdiff_t>(slot * SampleComponents));
    FMask[slot] = MaskOf(sample);
    FAt[slot] = sample.Second;
}

void TFilterWindow::DecideEnds(std::int64_t firstEnd, std::int64_t lastEnd, int period,
                               const TGridValueEvent& decided)
{
    if (lastEnd < firstEnd)
        return;
    const std::int64_t endToTime = EndToTime(FAt.size());
    const std::int64_t last = lastEnd + endToTime;
    // Marked decided first, so that a failure of decided() never hands the same times out twice.
    const std::int64_t firstTime = GridAtOrAfter(firstEnd + endToTime, period);
    FDecidedEnd = lastEnd;
    for (std::int64_t t = firstTime; t <= last; t += period)
        decided(ValueAt(t));
}

TGridValue TFilterWindow::ValueAt(std::int64_t gridSecond) const
{
    const std::size_t n = FAt.size();
    const std::int64_t first = gridSecond - static_cast<std::int64_t>(n / 2);
    const std::size_t firstSlot = SlotOf(first);
    TGridValue value;
    value.Second = gridSecond;

    std::array<std::size_t, SampleComponents> present{};
    std::uint8_t recorded = 0;
    // The common window: inside a gapless stretch of samples that all have the same components.
    if (first >= FGaplessFrom && first >= FMaskSince && first + static_cast<std::int64_t>(n) - 1 <= FNewest) {
        for (std::size_t j = 0; j < SampleComponents; ++j)
            present[j] = (FRunMask >> j & 1) != 0 ? n : 0;
        recorded = FRunMask;
    } else {
        for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1) {
            if (FAt[slot] != first + static_cast<std::int64_t>(k))
                continue;
            const std::uint8_t mask = FMask[slot];
            for (std::size_t j = 0; j < SampleComponents; ++j)
                present[j] += mask >> j & 1;
            recorded |= mask;
        }
    }
    // F counts when a sample of the window carries it: a measured F, with values or without.
    value.FRecorded = (recorded & FRecordedBit) != 0;
    const std::size_t components = value.FRecorded ? SampleComponents : FieldComponents;
    for (std::size_t j = 0; j < components; ++j) {
        if (ComponentValue(j, present[j], first, firstSlot, value.Values[j]))
            value.Present = true;
        else
            value.Missing |= static_cast<std::uint8_t>(1u << j);
    }
    if (!value.Present)
        value.Missing = 0; // nothing at all: the grid time is missing as a whole
    return value;
}

bool TFilterWindow::ComponentValue(std::size_t j, std::size_t present, std::int64_t first, std::size_t firstSlot,
                                   double& value) const
{
    const std::size_t n = FAt.size();
    if (present == n) {
        double sum = 0.0;
        for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1) {
            const double product = FValues[slot * SampleComponents + j] * FCoefs[k];
            sum = sum + product;
        }
        value = sum;
        return true;
    }
    if (10 * present < 9 * n)
        return false;

    // Renormalised to the coefficients of the positions present for this component.
    const auto holds = [&](std::size_t k, std::size_t slot) {
        return FAt[slot] == first + static_cast<std::int64_t>(k) && (FMask[slot] >> j & 1) != 0;
    };
    double weight = 0.0;
    for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1)
        if (holds(k, slot))
            weight = weight + FCoefs[k];
    if (weight == 0.0)
        return false;
    double sum = 0.0;
    for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1) {
        if (!holds(k, slot))
            continue;
        const double product = FValues[slot * SampleComponents + j] * FCoefs[k];
        sum = sum + product;
    }
    const double scaled = sum * FCoefSum;
    value = scaled / weight;
    return true;
}

std::optional<TFilterValue> ApplyFilter(std::span<const double> values, TDateTime time)
{
    const std::size_t n = FilterCoefs.size();
    if (n == 0)
        return std::nullopt;
    const std::int64_t second = SecondsOf(time);
    std::optional<TGridValue> own;
    FilterWindow.Take(second, values, 1, [&](const TGridValue& value) { own = value; });
    const std::int64_t middle = second - static_cast<std::int64_t>(n - 1) + static_cast<std::int64_t>(n / 2);
    if (!own || !own->Present || own->Second != middle)
        return std::nullopt;
    TFilterValue result;
    result.Values.assign(own->Values.begin(), own->Values.begin() + static_cast<std::ptrdiff_t>(values.size()));
    result.Time = DateTimeOfSeconds(middle);
    return result;
}

void ClearFilterWindow()
{
    FilterWindow.Clear();
}
