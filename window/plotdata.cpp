#include "window/plotdata.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "datafiles/datetime.h"

namespace {

constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();

// A value as the plot keeps it: what a float cannot hold counts as no value.
float PlotValue(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return NoValue;
    return static_cast<float>(value);
}

// Builds a trace point by point, and column by column when zoomed out.
class TTraceBuilder {
public:
    TTraceBuilder(TPlotTrace& trace, double start, double end) : FTrace(trace), FStart(start), FEnd(end) {}

    void Point(double second, float value)
    {
        FTrace.Points.push_back({second, value});
        FOpen = true;
        Range(second, value);
    }
    void Column(double middle, float first, float least, float greatest, float last)
    {
        FTrace.Points.push_back({middle, first});
        FTrace.Points.push_back({middle, least});
        FTrace.Points.push_back({middle, greatest});
        FTrace.Points.push_back({middle, last});
        FOpen = true;
    }
    void EndStroke()
    {
        if (FOpen)
            FTrace.StrokeEnds.push_back(FTrace.Points.size());
        FOpen = false;
    }
    void Range(double second, float value)
    {
        if (second < FStart || second > FEnd)
            return;
        if (!FTrace.HasRange) {
            FTrace.Min = FTrace.Max = value;
            FTrace.HasRange = true;
        } else {
            FTrace.Min = std::min(FTrace.Min, value);
            FTrace.Max = std::max(FTrace.Max, value);
        }
    }

private:
    TPlotTrace& FTrace;
    double FStart, FEnd;
    bool FOpen = false;
};

} // namespace

void TPlotSeries::Clear()
{
    Seconds.clear();
    for (std::vector<float>& values : Values)
        values.clear();
    Lines.clear();
    Blocks.clear();
    BlocksFor = 0;
}

void TPlotSeries::BuildBlocks()
{
    Blocks.assign(Seconds.size() / BlockSize, TBlock{});
    for (std::size_t b = 0; b < Blocks.size(); ++b) {
        TBlock& block = Blocks[b];
        const std::size_t first = b * BlockSize, last = first + BlockSize;
        block.Continuous = true;
        for (std::size_t i = first + 1; i < last; ++i)
            block.Continuous = block.Continuous && Seconds[i] - Seconds[i - 1] <= Step;
        for (std::size_t c = 0; c < PlotComponents; ++c) {
            const std::vector<float>& values = Values[c];
            block.AllValues[c] = true;
            block.Min[c] = block.Max[c] = values[first];
            for (std::size_t i = first; i < last; ++i) {
                block.AllValues[c] = block.AllValues[c] && !std::isnan(values[i]);
                block.Min[c] = std::min(block.Min[c], values[i]);
                block.Max[c] = std::max(block.Max[c], values[i]);
            }
        }
    }
    BlocksFor = Seconds.size();
}

TPlotTrace DecimateSeries(const TPlotSeries& series, int component, double start, double end, int columns)
{
    TPlotTrace trace;
    if (series.Seconds.empty() || !(end > start) || columns <= 0)
        return trace;
    const std::vector<std::int64_t>& seconds = series.Seconds;
    const std::vector<float>& values = series.Values[static_cast<std::size_t>(component)];
    auto first = std::lower_bound(seconds.begin(), seconds.end(), static_cast<std::int64_t>(std::ceil(start)));
    if (first != seconds.begin())
        --first;
    auto last = std::upper_bound(first, seconds.end(), static_cast<std::int64_t>(std::floor(end)));
    if (last != seconds.end())
        ++last;
    const std::size_t from = static_cast<std::size_t>(first - seconds.begin());
    const std::size_t to = static_cast<std::size_t>(last - seconds.begin());
    TTraceBuilder builder(trace, start, end);

    if (to - from <= 2 * static_cast<std::size_t>(columns)) {
        trace.Points.reserve(to - from);
        std::int64_t previous = 0;
        for (std::size_t i = from; i < to; ++i) {
            const float value = values[i];
            if (std::isnan(value)) {
                builder.EndStroke();
                continue;
            }
            if (i > from && seconds[i] - previous > series.Step)
                builder.EndStroke();
            builder.Point(static_cast<double>(seconds[i]), value);
            previous = seconds[i];
        }
        builder.EndStroke();
        return trace;
    }

    // Zoomed out: each pixel column draws its values as one vertical part of the stroke.
    const double width = (end - start) / columns;
    trace.Points.reserve(4 * static_cast<std::size_t>(columns) + 8);
    bool have = false; // a column is being gathered
    std::int64_t column = 0;
    float firstValue = 0, least = 0, greatest = 0, lastValue = 0;
    const auto flush = [&] {
        if (!have)
            return;
        const double middle = start + (static_cast<double>(column) + 0.5) * width;
        builder.Column(middle, firstValue, least, greatest, lastValue);
        have = false;
    };
    const std::size_t blockSize = TPlotSeries::BlockSize;
    const bool blocks = series.BlocksFor == series.Size() && width >= static_cast<double>(blockSize * series.Step);
    const auto columnOf = [&](std::int64_t second) {
        return static_cast<std::int64_t>(std::floor((static_cast<double>(second) - start) / width));
    };
    std::int64_t previous = 0;
    for (std::size_t i = from; i < to; ++i) {
        // A whole block without gaps inside the open column: its summary stands for its values.
        if (blocks && have && i % blockSize == 0 && i + blockSize <= to && column >= 0 && column < columns) {
            const TPlotSeries::TBlock& block = series.Blocks[i / blockSize];
            const std::size_t c = static_cast<std::size_t>(component);
            const std::size_t last = i + blockSize - 1;
            if (block.Continuous && block.AllValues[c] && seconds[i] - previous <= series.Step &&
                columnOf(seconds[last]) == column) {
                least = std::min(least, block.Min[c]);
                greatest = std::max(greatest, block.Max[c]);
                lastValue = values[last];
                builder.Range(static_cast<double>(seconds[i]), block.Min[c]);
                builder.Range(static_cast<double>(seconds[i]), block.Max[c]);
                previous = seconds[last];
                i = last;
                continue;
            }
        }
        const float value = values[i];
        if (std::isnan(value)) {
            flush();
            builder.EndStroke();
            continue;
        }
        const std::int64_t second = seconds[i];
        if (i > from && second - previous > series.Step) {
            flush();
            builder.EndStroke();
        }
        previous = second;
        const std::int64_t at = columnOf(second);
        if (have && at != column)
            flush();
        if (!have) {
            column = at;
            firstValue = least = greatest = value;
            have = true;
        } else {
            least = std::min(least, value);
            greatest = std::max(greatest, value);
        }
        lastValue = value;
        builder.Range(static_cast<double>(second), value);
    }
    flush();
    builder.EndStroke();
    return trace;
}

void TPlotData::ClearSamples()
{
    FSamples = TPlotSeries();
    FNewSamples = TPlotSeries();
    FReading = false;
    FLinesAscending = true;
    ++FSamplesGeneration;
    PlaceMarks();
}

void TPlotData::BeginSamples(std::size_t lines)
{
    FNewSamples = TPlotSeries();
    // Sized once: a month's samples would otherwise be copied as they grow.
    FNewSamples.Seconds.reserve(lines);
    for (std::vector<float>& values : FNewSamples.Values)
        values.reserve(lines);
    FNewSamples.Lines.reserve(lines);
    FDecoder.Restart();
    FReading = true;
}

void TPlotData::AddInputLine(int line, std::string_view text)
{
    TSample sample;
    if (FDecoder.Decode(text, sample) != TDecodedLine::Sample)
        return;
    FNewSamples.Seconds.push_back(sample.Second);
    for (std::size_t c = 0; c < static_cast<std::size_t>(PlotComponents); ++c)
        FNewSamples.Values[c].push_back(sample.Has(c) ? PlotValue(sample.Values[c]) : NoValue);
    FNewSamples.Lines.push_back(line);
}

void TPlotData::FinishSamples()
{
    FSamples = std::move(FNewSamples);
    FNewSamples = TPlotSeries();
    FReading = false;
    ++FSamplesGeneration;
    std::vector<std::int64_t>& seconds = FSamples.Seconds;
    FLinesAscending = std::is_sorted(FSamples.Lines.begin(), FSamples.Lines.end());
    if (!std::is_sorted(seconds.begin(), seconds.end())) {
        // Lines out of time order: the plot draws them in time order, and finds a line by searching.
        std::vector<std::size_t> order(seconds.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return seconds[a] < seconds[b]; });
        const auto permute = [&](auto& items) {
            std::remove_reference_t<decltype(items)> sorted;
            sorted.reserve(items.size());
            for (const std::size_t i : order)
                sorted.push_back(items[i]);
            items.swap(sorted);
        };
        permute(seconds);
        for (std::vector<float>& values : FSamples.Values)
            permute(values);
        permute(FSamples.Lines);
        FLinesAscending = false;
    }
    FSamples.BuildBlocks();
    PlaceMarks();
}

void TPlotData::ClearRun(int period)
{
    FGrid.Clear();
    FGrid.Step = period > 0 ? period : 60;
    FMissing.clear();
    FDaysWithValue.clear();
    FAnswered.clear();
    FMarks.clear();
    ++FRunGeneration;
}

void TPlotData::AddGridValue(const TGridValue& value)
{
    ++FRunGeneration;
    std::vector<std::int64_t>& seconds = FGrid.Seconds;
    const std::int64_t step = FGrid.Step;
    // Values come in time order, but a step back in the input starts again earlier: such a value goes to its place.
    const bool after = seconds.empty() || seconds.back() < value.Second;
    if (after && !seconds.empty() && value.Second - seconds.back() > step) {
        // The grid times in between had no sample in their window: written as missing.
        const std::int64_t first = seconds.back() + step;
        AddMissing(first, first + (value.Second - first - 1) / step * step);
    }
    const std::size_t at = after ? seconds.size()
                                 : static_cast<std::size_t>(
                                       std::upper_bound(seconds.begin(), seconds.end(), value.Second) - seconds.begin());
    seconds.insert(seconds.begin() + static_cast<std::ptrdiff_t>(at), value.Second);
    for (int c = 0; c < PlotComponents; ++c) {
        std::vector<float>& values = FGrid.Values[static_cast<std::size_t>(c)];
        const float v = value.Has(static_cast<std::size_t>(c)) ? PlotValue(value.Values[static_cast<std::size_t>(c)]) : NoValue;
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), v);
    }
    if (!value.Present)
        AddMissing(value.Second, value.Second);
    else
        FDaysWithValue.insert(DayOfSeconds(value.Second));
}

const std::vector<TPlotStretch>& TPlotData::MissingStretches() const
{
    if (FMissingOnDaysFor == FRunGeneration)
        return FMissingOnDays;
    FMissingOnDays.clear();
    const std::int64_t step = FGrid.Step;
    for (const TPlotStretch& stretch : FMissing) {
        // Each day's part of the stretch, where that day has a value.
        for (std::int64_t first = stretch.First; first <= stretch.Last;) {
            const std::int64_t day = DayOfSeconds(first);
            const std::int64_t dayEnd = (day + 1) * SecondsPerDay;
            const std::int64_t last = std::min(stretch.Last, first + (dayEnd - 1 - first) / step * step);
            if (FDaysWithValue.contains(day))
                FMissingOnDays.push_back({first, last});
            first = last + step;
        }
    }
    FMissingOnDaysFor = FRunGeneration;
    return FMissingOnDays;
}

void TPlotData::AddMissing(std::int64_t first, std::int64_t last)
{
    if (!FMissing.empty() && FMissing.back().Last < first) {
        if (FMissing.back().Last + FGrid.Step == first) {
            FMissing.back().Last = last;
            return;
        }
        FMissing.push_back({first, last});
        return;
    }
    const auto at = std::upper_bound(FMissing.begin(), FMissing.end(), first,
                                     [](std::int64_t second, const TPlotStretch& stretch) { return second < stretch.First; });
    FMissing.insert(at, {first, last});
}

std::vector<std::int64_t> TPlotData::MissingGridTimes() const
{
    std::vector<std::int64_t> times;
    for (const TPlotStretch& stretch : MissingStretches())
        for (std::int64_t t = stretch.First; t <= stretch.Last; t += FGrid.Step)
            times.push_back(t);
    return times;
}

std::ptrdiff_t TPlotData::SampleAtOrBefore(int line) const
{
    const std::vector<int>& lines = FSamples.Lines;
    if (FLinesAscending) {
        const auto it = std::upper_bound(lines.begin(), lines.end(), line);
        return (it - lines.begin()) - 1;
    }
    std::ptrdiff_t best = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] <= line && (best < 0 || lines[i] > lines[static_cast<std::size_t>(best)]))
            best = static_cast<std::ptrdiff_t>(i);
    return best;
}

bool TPlotData::PlaceMark(int line, TPlotMark& mark) const
{
    const std::ptrdiff_t at = SampleAtOrBefore(line);
    mark.Line = line;
    if (at >= 0 && FSamples.Lines[static_cast<std::size_t>(at)] == line) {
        mark.Kind = TPlotMarkKind::AnsweredBreak;
        mark.Second = FSamples.Seconds[static_cast<std::size_t>(at)];
    } else if (at >= 0) {
        mark.Kind = TPlotMarkKind::SkippedLine;
        mark.Second = FSamples.Seconds[static_cast<std::size_t>(at)] + 1;
    } else if (!FSamples.Seconds.empty()) {
        // Before the first decoded line: shown at the first sample.
        mark.Kind = TPlotMarkKind::SkippedLine;
        mark.Second = FLinesAscending ? FSamples.Seconds.front()
                                      : FSamples.Seconds[static_cast<std::size_t>(
                                            std::min_element(FSamples.Lines.begin(), FSamples.Lines.end()) -
                                            FSamples.Lines.begin())];
    } else {
        return false; // nothing decoded: no time to show it at
    }
    return true;
}

void TPlotData::PlaceMarks()
{
    FMarks.clear();
    for (const int line : FAnswered) {
        TPlotMark mark;
        if (PlaceMark(line, mark))
            FMarks.push_back(mark);
    }
    ++FRunGeneration;
}

void TPlotData::AddAnsweredLine(int line)
{
    FAnswered.push_back(line);
    TPlotMark mark;
    if (PlaceMark(line, mark))
        FMarks.push_back(mark);
    ++FRunGeneration;
}

bool TPlotData::Extent(std::int64_t& first, std::int64_t& last) const
{
    bool any = false;
    for (const TPlotSeries* series : {&FSamples, &FGrid}) {
        if (series->Seconds.empty())
            continue;
        const std::int64_t a = series->Seconds.front(), b = series->Seconds.back();
        first = any ? std::min(first, a) : a;
        last = any ? std::max(last, b) : b;
        any = true;
    }
    return any;
}

int TPlotData::LineNear(double second, double tolerance) const
{
    const std::vector<std::int64_t>& seconds = FSamples.Seconds;
    if (seconds.empty())
        return -1;
    const auto it = std::lower_bound(seconds.begin(), seconds.end(), static_cast<std::int64_t>(std::ceil(second)));
    std::size_t best = static_cast<std::size_t>(it - seconds.begin());
    if (best == seconds.size() ||
        (best > 0 && second - static_cast<double>(seconds[best - 1]) <= static_cast<double>(seconds[best]) - second))
        --best;
    if (std::fabs(static_cast<double>(seconds[best]) - second) > tolerance)
        return -1;
    return FSamples.Lines[best];
}
