#pragma once
// The digital filter: one process-wide FIR filter applied as a correlation with
// the operator's coefficients (C0 on the oldest sample of the window).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "datafiles/datetime.h"

struct TFilterValue {
    std::vector<double> Values;
    TDateTime Time = 0;
};

// The coefficients in use, as numbers and as typed; always of equal length.
extern std::vector<double> FilterCoefs;
extern std::vector<std::string> FilterCoefTexts;

// The last n samples, oldest first, kept in a ring so that a sample costs no allocation.
class TFilterWindow {
public:
    void Clear();
    // Appends a sample (dropping the oldest beyond capacity) and says whether the window is full.
    bool Push(std::span<const double> values, TDateTime time, std::size_t capacity);
    std::size_t Count() const { return FCount; }
    std::size_t Components() const { return FComponents; }
    // Record at position k, 0 being the oldest.
    const double* ValuesAt(std::size_t k) const;
    TDateTime TimeAt(std::size_t k) const;

private:
    std::size_t Slot(std::size_t k) const;

    std::vector<double> FValues; // capacity * components, slot-major
    std::vector<TDateTime> FTimes;
    std::size_t FCapacity = 0;
    std::size_t FComponents = 0;
    std::size_t FOldest = 0;
    std::size_t FCount = 0;
};

extern TFilterWindow FilterWindow;

// Feeds one sample; returns the filtered value once the window holds as many
// samples as there are coefficients, stamped with the time of position n div 2.
std::optional<TFilterValue> ApplyFilter(std::span<const double> values, TDateTime time);
void ClearFilterWindow();

// The two halves of ApplyFilter, for a caller that needs the sum only for some
// times: PushFilterSample gives the time the result would carry (nothing while
// the window fills), and FilterWindowValue computes the same sums ApplyFilter would.
std::optional<TDateTime> PushFilterSample(std::span<const double> values, TDateTime time);
TFilterValue FilterWindowValue();
