#include "datafiles/filter.h"

#include <limits>
#include <stdexcept>

std::vector<double> FilterCoefs;
std::vector<std::string> FilterCoefTexts;
TFilterWindow FilterWindow;

namespace {

constexpr std::int64_t Empty = std::numeric_limits<std::int64_t>::min();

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

} // namespace

void TFilterWindow::Clear()
{
    FCoefs.clear();
    FCoefSum = 0.0;
    FValues.clear();
    FAt.clear();
    FComponents = 0;
    FHolding = false;
    FNewest = 0;
    FDecidedEnd = 0;
}

std::size_t TFilterWindow::Count() const
{
    std::size_t count = 0;
    for (const std::int64_t at : FAt)
        count += at != Empty ? 1 : 0;
    return count;
}

void TFilterWindow::Start(std::size_t n, std::size_t components)
{
    if (components > MaxComponents)
        throw std::length_error("Filter sample with more than three components");
    if (FCoefs.empty()) {
        FCoefs = FilterCoefs;
        FCoefSum = 0.0;
        for (const double c : FCoefs)
            FCoefSum = FCoefSum + c;
        FComponents = components;
    } else if (n != FCoefs.size()) {
        throw std::length_error("Filter length changed within a run");
    } else if (components != FComponents) {
        throw std::length_error("Filter sample with a different number of components");
    }
    FValues.assign(n * MaxComponents, 0.0);
    FAt.assign(n, Empty);
    FHolding = false;
}

std::size_t TFilterWindow::SlotOf(std::int64_t second) const
{
    return static_cast<std::size_t>(FlooredMod(second, static_cast<int>(FAt.size())));
}

void TFilterWindow::Take(std::int64_t second, std::span<const double> values, int period,
                         const TGridValueEvent& decided)
{
    const std::size_t n = FilterCoefs.size();
    if (n == 0)
        return;
    if (FHolding && second == FNewest + 1 && period == FPeriod && n == FAt.size() && values.size() == FComponents) {
        // The common case, the next second of a series: one store and, once a grid step, one value.
        FNewestSlot = FNewestSlot + 1 == n ? 0 : FNewestSlot + 1;
        std::copy(values.begin(), values.end(),
                  FValues.begin() + static_cast<std::ptrdiff_t>(FNewestSlot * MaxComponents));
        FAt[FNewestSlot] = second;
        FNewest = second;
        FDecidedEnd = second;
        FPhase = FPhase + 1 == period ? 0 : FPhase + 1;
        if (FPhase == 0)
            decided(ValueAt(second + EndToTime(n)));
        return;
    }
    if (FAt.empty()) {
        Start(n, values.size());
    } else if (n != FCoefs.size() || values.size() != FComponents) {
        Start(n, values.size()); // throws
    }
    const std::int64_t span = static_cast<std::int64_t>(n) - 1;

    if (FHolding && second == FNewest) {
        // A repeated time replaces the newest sample; what it decided stays decided.
        std::copy(values.begin(), values.end(),
                  FValues.begin() + static_cast<std::ptrdiff_t>(SlotOf(second) * MaxComponents));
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
    std::copy(values.begin(), values.end(), FValues.begin() + static_cast<std::ptrdiff_t>(slot * MaxComponents));
    FAt[slot] = second;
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

    std::size_t present = n; // inside the gapless run that ends at the newest sample
    if (first < FGaplessFrom || first + static_cast<std::int64_t>(n) - 1 > FNewest) {
        present = 0;
        for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1)
            present += FAt[slot] == first + static_cast<std::int64_t>(k) ? 1 : 0;
    }

    if (present == n) {
        for (std::size_t j = 0; j < FComponents; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1) {
                const double product = FValues[slot * MaxComponents + j] * FCoefs[k];
                sum = sum + product;
            }
            value.Values[j] = sum;
        }
        value.Present = true;
        return value;
    }
    if (10 * present < 9 * n)
        return value;

    // Renormalised to the coefficients of the present positions.
    double weight = 0.0;
    for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1)
        if (FAt[slot] == first + static_cast<std::int64_t>(k))
            weight = weight + FCoefs[k];
    if (weight == 0.0)
        return value;
    for (std::size_t j = 0; j < FComponents; ++j) {
        double sum = 0.0;
        for (std::size_t k = 0, slot = firstSlot; k < n; ++k, slot = slot + 1 == n ? 0 : slot + 1) {
            if (FAt[slot] != first + static_cast<std::int64_t>(k))
                continue;
            const double product = FValues[slot * MaxComponents + j] * FCoefs[k];
            sum = sum + product;
        }
        const double scaled = sum * FCoefSum;
        value.Values[j] = scaled / weight;
    }
    value.Present = true;
    return value;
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
