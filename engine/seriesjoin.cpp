#include "engine/seriesjoin.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t NoSecond = std::numeric_limits<std::int64_t>::min();

std::size_t Slot(std::int64_t second, std::int64_t size)
{
    const std::int64_t slot = second % size;
    return static_cast<std::size_t>(slot < 0 ? slot + size : slot);
}

} // namespace

bool TSeriesJoin::Take(int file, int line, std::int64_t second, std::span<const double> values)
{
    if (FSkipping) {
        if (file == FFile && second <= FLastTaken) {
            Skip(second, values);
            return false;
        }
        EndOverlap();
    }
    const bool newFile = file != FFile;
    FFile = file;
    if (newFile && FAnyTaken && second <= FLastTaken) {
        FSkipping = true;
        FOverlap = TInputOverlap{line, second, second, 0, 0};
        Skip(second, values);
        return false;
    }
    Keep(second, values);
    return true;
}

void TSeriesJoin::Skip(std::int64_t second, std::span<const double> values)
{
    FOverlap.LastSecond = second;
    ++FOverlap.Skipped;
    ++FSkipped;
    if (!SameAsKept(second, values)) {
        ++FOverlap.Differing;
        ++FDiffering;
    }
}

void TSeriesJoin::EndOverlap()
{
    FSkipping = false;
    if (OnOverlap)
        OnOverlap(FOverlap);
}

void TSeriesJoin::Finish()
{
    if (FSkipping)
        EndOverlap();
}

void TSeriesJoin::Keep(std::int64_t second, std::span<const double> values)
{
    FAnyTaken = true;
    FLastTaken = second;
    if (FKeptAt.empty()) {
        FKeptAt.assign(static_cast<std::size_t>(KeptSeconds), NoSecond);
        FKept.resize(static_cast<std::size_t>(KeptSeconds));
    }
    const std::size_t slot = Slot(second, KeptSeconds);
    FKeptAt[slot] = second;
    std::array<double, 3>& kept = FKept[slot];
    kept.fill(0.0);
    std::copy_n(values.begin(), std::min(values.size(), kept.size()), kept.begin());
}

bool TSeriesJoin::SameAsKept(std::int64_t second, std::span<const double> values) const
{
    const std::size_t slot = Slot(second, KeptSeconds);
    if (FKeptAt.empty() || FKeptAt[slot] != second)
        return false;
    const std::array<double, 3>& kept = FKept[slot];
    for (std::size_t c = 0; c < values.size() && c < kept.size(); ++c)
        if (values[c] != kept[c])
            return false;
    return true;
}
