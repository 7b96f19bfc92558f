/*
 * Holds one process-wide FIR filter: the coefficients in FilterCoefs and the latest samples in the
 * ring FilterWindow. PushFilterSample adds a sample to a window as long as the coefficient list
 * and, once it is full, gives the time of its middle position. FilterWindowValue then sums, for
 * each component, the sample at position k (0 the oldest) times FilterCoefs[k]. The window keeps
 * its samples between calls until ClearFilterWindow.
 */
#include "engine/filter.h"

#include <stdexcept>

std::vector<double> FilterCoefs;
std::vector<std::string> FilterCoefTexts;
TFilterWindow FilterWindow;

void TFilterWindow::Clear()
{
    FValues.clear();
    FTimes.clear();
    FCapacity = 0;
    FComponents = 0;
    FOldest = 0;
    FCount = 0;
}

std::size_t TFilterWindow::Slot(std::size_t k) const
{
    // Wraps at most once, so k must stay below FCapacity: with capacity 5 and FOldest 3, k 4 gives
    // slot 7, then 2.
    const std::size_t slot = FOldest + k;
    return slot >= FCapacity ? slot - FCapacity : slot;
}

bool TFilterWindow::Push(std::span<const double> values, TDateTime time, std::size_t capacity)
{
    // An empty window takes the new shape; a window holding samples refuses a change of component
    // count or length, since its records would no longer line up.
    if (FCount == 0 || capacity != FCapacity || values.size() != FComponents) {
        if (FCount != 0 && values.size() != FComponents)
            throw std::length_error("Filter sample with a different number of components");
        if (FCount != 0 && capacity != FCapacity)
            throw std::length_error("Filter length changed within a run");
        FCapacity = capacity;
        FComponents = values.size();
        FValues.assign(FCapacity * FComponents, 0.0);
        FTimes.assign(FCapacity, 0.0);
        FOldest = 0;
    }
    std::size_t slot;
    if (FCount < FCapacity) {
        slot = Slot(FCount);
        ++FCount;
    } else {
        slot = FOldest; // the oldest record is dropped
        // The new sample took the oldest slot, so advancing FOldest makes it position capacity -
        // 1, the newest.
        FOldest = FOldest + 1 == FCapacity ? 0 : FOldest + 1;
    }
    std::copy(values.begin(), values.end(), FValues.begin() + static_cast<std::ptrdiff_t>(slot * FComponents));
    FTimes[slot] = time;
    return FCount == FCapacity;
}

const double* TFilterWindow::ValuesAt(std::size_t k) const
{
    return FValues.data() + Slot(k) * FComponents;
}

TDateTime TFilterWindow::TimeAt(std::size_t k) const
{
    return FTimes[Slot(k)];
}

std::optional<TDateTime> PushFilterSample(std::span<const double> values, TDateTime time)
{
    const std::size_t n = FilterCoefs.size();
    if (n == 0)
        return std::nullopt;
    if (!FilterWindow.Push(values, time, n))
        return std::nullopt;
    // With 5 coefficients this is position 2, the middle; with 4 it is also 2, the later of the
    // two middle samples.
    return FilterWindow.TimeAt(n / 2);
}

TFilterValue FilterWindowValue()
{
    const std::size_t n = FilterCoefs.size();
    const std::size_t components = FilterWindow.Components();
    TFilterValue result;
    result.Values.assign(components, 0.0);
    for (std::size_t j = 0; j < components; ++j) {
        double sum = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double product = FilterWindow.ValuesAt(k)[j] * FilterCoefs[k];
            sum = sum + product;
        }
        result.Values[j] = sum;
    }
    result.Time = FilterWindow.TimeAt(n / 2);
    return result;
}

std::optional<TFilterValue> ApplyFilter(std::span<const double> values, TDateTime time)
{
    if (!PushFilterSample(values, time))
        return std::nullopt;
    return FilterWindowValue();
}

void ClearFilterWindow()
{
    FilterWindow.Clear();
}
