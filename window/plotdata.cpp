// SPDX-License-Identifier: BSD-3-Clause
#include "window/plotdata.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "util/datetime.h"

namespace {

// A missing value throughout the plot's arrays; being NaN it must be tested with std::isnan, never
// with ==.
constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();
constexpr std::int64_t SecondsPerHour = 3600;

// A value as the plot keeps it: what a float cannot hold counts as no value.
float PlotValue(double value)
{
    // A value beyond the float range, such as 1e39, becomes no value rather than an infinity.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return NoValue;
    return static_cast<float>(value);
}

// Builds a trace point by point, and column by column when zoomed out.
class TTraceBuilder {
public:
    // start and end are the shown window in seconds; only points inside it widen the trace's value
    // range.
    TTraceBuilder(TPlotTrace& trace, double start, double end) : FTrace(trace), FStart(start), FEnd(end) {}

    void Point(double second, float value)
    {
        FTrace.Points.push_back({second, value});
        FOpen = true;
        Range(second, value);
    }
    // Four points at one time draw the column as a vertical line; the caller widens the range
    // itself with Range.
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
        // StrokeEnds holds the index one past each stroke's last point; nothing is added when no
        // point came since the last end, so several gaps in a row make no empty strokes.
        if (FOpen)
            FTrace.StrokeEnds.push_back(FTrace.Points.size());
        FOpen = false;
    }
    void Range(double second, float value)
    {
        // The samples drawn just outside the window to reach its edges do not widen the range.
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
    // BlocksFor 0 keeps the reducer from using summaries of samples cleared away.
    BlocksFor = 0;
    HasF = false;
}

namespace {

// Steps of a hundredth of a nanotesla hold a block's values exactly to the input's two decimals.
constexpr double FineStep = 0.01;
// Codes run from 0 to MaxCode, one below NoCode, so a value's code can never read as missing.
constexpr std::uint16_t NoCode = 0xffff;
constexpr double MaxCode = 65534;

// The summaries of the whole blocks of series, read through its values.
template <class TSeries>
void BuildBlockSummaries(const TSeries& series, std::vector<TPlotSeries::TBlock>& blocks)
{
    constexpr std::size_t blockSize = TPlotSeries::BlockSize;
    // Only whole blocks get a summary: a series of two and a half blocks gets two.
    blocks.assign(series.Size() / blockSize, TPlotSeries::TBlock{});
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        TPlotSeries::TBlock& block = blocks[b];
        const std::size_t first = b * blockSize, last = first + blockSize;
        block.Continuous = true;
        std::int64_t previous = series.Second(first);
        for (std::size_t i = first + 1; i < last; ++i) {
            const std::int64_t second = series.Second(i);
            // A step larger than series.Step anywhere inside the block breaks its continuity.
            block.Continuous = block.Continuous && second - previous <= series.Step;
            previous = second;
        }
        for (int c = 0; c < series.Components(); ++c) {
            const std::size_t ci = static_cast<std::size_t>(c);
            block.AllValues[ci] = true;
            // The reducer reads Min and Max only when AllValues holds, so a NaN never reaches the
            // values it uses.
            block.Min[ci] = block.Max[ci] = series.Value(c, first);
            for (std::size_t i = first; i < last; ++i) {
                const float value = series.Value(c, i);
                block.AllValues[ci] = block.AllValues[ci] && !std::isnan(value);
                block.Min[ci] = std::min(block.Min[ci], value);
                block.Max[ci] = std::max(block.Max[ci], value);
            }
        }
    }
}

} // namespace

void TPlotSeries::BuildBlocks()
{
    BuildBlockSummaries(*this, Blocks);
    // Summaries hold only for this size; once a sample is added the reducer stops using them.
    BlocksFor = Seconds.size();
}

const TSampleSeries::TRun& TSampleSeries::RunOf(std::size_t i) const
{
    // FRuns is ordered by First and begins at 0, so the run before the first one starting after i
    // holds i. With runs starting at 0 and 10, i = 12 gives the run at 10.
    const auto after = std::upper_bound(FRuns.begin(), FRuns.end(), i,
                                        [](std::size_t index, const TRun& run) { return index < run.First; });
    return *(after - 1);
}

std::int64_t TSampleSeries::Second(std::size_t i) const
{
    const TRun& run = RunOf(i);
    // Within a run seconds and lines both rise by one per sample: a run at second 100 starting at
    // index 10 gives second 102 for index 12.
    return run.Second + static_cast<std::int64_t>(i - run.First);
}

int TSampleSeries::Line(std::size_t i) const
{
    const TRun& run = RunOf(i);
    return run.Line + static_cast<int>(i - run.First);
}

float TSampleSeries::Value(int component, std::size_t i) const
{
    const std::size_t c = static_cast<std::size_t>(component);
    // Without a kept F the F component reads as missing.
    if (component >= Components())
        return NoValue;
    const std::size_t block = i / BlockSize;
    // Samples of the unfinished last block are still plain floats in FPending.
    if (block >= FBase[c].size())
        return FPending[c][i % BlockSize];
    const std::uint16_t code = FCodes[c][i];
    if (code == NoCode)
        return NoValue;
    // Decodes base plus code times step: base 20000.5, code 37 and step 0.01 give 20000.87.
    return static_cast<float>(static_cast<double>(FBase[c][block]) + code * FStepOf[c][block]);
}

void TSampleSeries::KeepF()
{
    if (FHasF)
        return;
    // The blocks before have no F.
    constexpr std::size_t f = FieldPlotComponents;
    // The encoded blocks get missing F codes, so F's codes stay index for index with the other
    // components.
    FCodes[f].assign(FBase[0].size() * BlockSize, NoCode);
    FCodes[f].reserve(FCodes[0].capacity());
    FBase[f].assign(FBase[0].size(), 0.0f);
    // Base 0 and the fine step for those blocks; their codes are all NoCode, so these values never
    // decode.
    FStepOf[f].assign(FStepOf[0].size(), FineStep);
    // The open block's earlier samples had no F; Append writes the current sample's F after this.
    FPending[f].fill(NoValue);
    FHasF = true;
}

void TSampleSeries::Reserve(std::size_t samples)
{
    for (std::size_t c = 0; c < static_cast<std::size_t>(Components()); ++c) {
        FCodes[c].reserve(samples);
        // One base and step per block, plus one for the block still open.
        FBase[c].reserve(samples / BlockSize + 1);
        FStepOf[c].reserve(samples / BlockSize + 1);
    }
}

void TSampleSeries::Append(std::int64_t second, const std::array<float, PlotComponents>& values, int line)
{
    if (FSize > 0) {
        const std::int64_t lastSecond = Second(FSize - 1);
        const int lastLine = Line(FSize - 1);
        FSecondsAscending = FSecondsAscending && second >= lastSecond;
        FLinesAscending = FLinesAscending && line >= lastLine;
        if (second != lastSecond + 1 || line != lastLine + 1)
            FRuns.push_back({FSize, second, line});
    } else {
        FRuns.push_back({0, second, line});
    }
    // F is switched on before storing, so the first sample with F keeps its value.
    if (!FHasF && !std::isnan(values[FieldPlotComponents]))
        KeepF();
    for (std::size_t c = 0; c < static_cast<std::size_t>(Components()); ++c)
        FPending[c][FSize % BlockSize] = values[c];
    ++FSize;
    if (FSize % BlockSize == 0)
        EncodeBlock();
}

void TSampleSeries::EncodeBlock()
{
    for (std::size_t c = 0; c < static_cast<std::size_t>(Components()); ++c) {
        const std::array<float, BlockSize>& pending = FPending[c];
        bool any = false;
        float least = 0, greatest = 0;
        for (const float value : pending) {
            if (std::isnan(value))
                continue;
            // least and greatest cover only the present values; an all-missing block keeps 0 for
            // both.
            least = any ? std::min(least, value) : value;
            greatest = any ? std::max(greatest, value) : value;
            any = true;
        }
        const double span = static_cast<double>(greatest) - static_cast<double>(least);
        // A span up to 655.34 (65534 hundredths) keeps the 0.01 step and its exact two decimals. A
        // wider span spreads over all codes: 1310.68 gives a step of 0.02.
        const double step = span <= FineStep * MaxCode ? FineStep : span / MaxCode;
        for (const float value : pending) {
            // The clamp keeps float rounding from pushing a code below 0 or past MaxCode.
            const double code = std::round((static_cast<double>(value) - least) / step);
            FCodes[c].push_back(std::isnan(value) ? NoCode : static_cast<std::uint16_t>(std::clamp(code, 0.0, MaxCode)));
        }
        FBase[c].push_back(least);
        FStepOf[c].push_back(step);
    }
}

void TSampleSeries::BuildBlocks()
{
    BuildBlockSummaries(*this, Blocks);
    BlocksFor = FSize;
}

namespace {

// The first sample at or after second (series in time order).
template <class TSeries>
std::size_t FirstFrom(const TSeries& series, std::int64_t second)
{
    // Binary search for the lower bound, valid only while seconds ascend.
    std::size_t low = 0, high = series.Size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (series.Second(middle) < second)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The samples a drawing of [start, end] needs: those inside and one just outside each end.
template <class TSeries>
std::pair<std::size_t, std::size_t> IndicesToDraw(const TSeries& series, double start, double end)
{
    // The first whole second at or after start, then one sample earlier: with start 99.5, from is
    // the sample before second 100.
    std::size_t from = FirstFrom(series, static_cast<std::int64_t>(std::ceil(start)));
    if (from > 0)
        --from;
    // The first sample after end's whole second, taken one further: with end 200.7 the search
    // starts at 201, and the sample there is included.
    std::size_t to = FirstFrom(series, static_cast<std::int64_t>(std::floor(end)) + 1);
    if (to < series.Size())
        ++to;
    return {from, to};
}

// Zoomed in: every value a point, a stroke ending at each gap or missing value.
template <class TSeries>
void DrawEveryValue(const TSeries& series, int component, std::size_t from, std::size_t to, TTraceBuilder& builder)
{
    std::int64_t previous = 0;
    for (std::size_t i = from; i < to; ++i) {
        const float value = series.Value(component, i);
        if (std::isnan(value)) {
            builder.EndStroke();
            continue;
        }
        const std::int64_t second = series.Second(i);
        // The i > from test keeps the first sample from being compared with the 0 that previous
        // starts with; with Step 1, seconds 10 then 13 split the stroke.
        if (i > from && second - previous > series.Step)
            builder.EndStroke();
        builder.Point(static_cast<double>(second), value);
        previous = second;
    }
    builder.EndStroke();
}

// Zoomed out: each pixel column draws its values as one vertical part of the stroke, its
// first, least, greatest and last value at the column's middle time.
template <class TSeries>
class TColumnReducer {
public:
    // FWidth is seconds per column. Blocks are used only when their summaries match the current
    // size and one block spans no more seconds than a column.
    TColumnReducer(const TSeries& series, int component, double start, double end, int columns,
                   TTraceBuilder& builder)
        : FSeries(series), FComponent(component), FStart(start), FWidth((end - start) / columns), FColumns(columns),
          FBuilder(builder),
          FBlocks(series.BlocksFor == series.Size() &&
                  FWidth >= static_cast<double>(static_cast<std::int64_t>(BlockSize) * series.Step))
    {
    }

    void Reduce(std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i)
            if (!TakeBlock(i, to))
                TakeValue(i, from);
        Flush();
        FBuilder.EndStroke();
    }

private:
    static constexpr std::size_t BlockSize = TPlotSeries::BlockSize;

    std::int64_t ColumnOf(std::int64_t second) const
    {
        // Samples outside the window get columns below 0 or from FColumns on.
        return static_cast<std::int64_t>(std::floor((static_cast<double>(second) - FStart) / FWidth));
    }

    // A whole block without gaps inside the open column: its summary stands for its values
    // (a month then costs its blocks, not its seconds). On success i is the block's last sample.
    bool TakeBlock(std::size_t& i, std::size_t to)
    {
        // A block joins only a column already opened by a single value, starts on a block
        // boundary, lies wholly before to, and falls in a column inside the window.
        if (!(FBlocks && FOpen && i % BlockSize == 0 && i + BlockSize <= to && FColumn >= 0 && FColumn < FColumns))
            return false;
        const TPlotSeries::TBlock& block = FSeries.Blocks[i / BlockSize];
        const std::size_t c = static_cast<std::size_t>(FComponent);
        const std::size_t last = i + BlockSize - 1;
        const std::int64_t first = FSeries.Second(i), lastSecond = FSeries.Second(last);
        // The block must follow the previous value without a gap and end in the open column;
        // otherwise its values are taken one by one.
        if (!(block.Continuous && block.AllValues[c] && first - FPrevious <= FSeries.Step &&
              ColumnOf(lastSecond) == FColumn))
            return false;
        FLeast = std::min(FLeast, block.Min[c]);
        FGreatest = std::max(FGreatest, block.Max[c]);
        FLast = FSeries.Value(FComponent, last);
        // Both extremes are ranged at the block's first second, and Range's window check looks at
        // that second only.
        FBuilder.Range(static_cast<double>(first), block.Min[c]);
        FBuilder.Range(static_cast<double>(first), block.Max[c]);
        FPrevious = lastSecond;
        i = last;
        return true;
    }

    void TakeValue(std::size_t i, std::size_t from)
    {
        const float value = FSeries.Value(FComponent, i);
        if (std::isnan(value)) {
            Flush();
            FBuilder.EndStroke();
            return;
        }
        const std::int64_t second = FSeries.Second(i);
        // A gap ends the stroke after drawing the column gathered before it.
        if (i > from && second - FPrevious > FSeries.Step) {
            Flush();
            FBuilder.EndStroke();
        }
        FPrevious = second;
        const std::int64_t at = ColumnOf(second);
        // A value in another column closes the open one; the stroke goes on into the new column.
        if (FOpen && at != FColumn)
            Flush();
        if (!FOpen) {
            FColumn = at;
            FFirst = FLeast = FGreatest = value;
            FOpen = true;
        } else {
            FLeast = std::min(FLeast, value);
            FGreatest = std::max(FGreatest, value);
        }
        FLast = value;
        FBuilder.Range(static_cast<double>(second), value);
    }

    // Draws the open column, if any.
    void Flush()
    {
        if (!FOpen)
            return;
        // With start 0 and width 60 s, column 2 is drawn at 150.
        const double middle = FStart + (static_cast<double>(FColumn) + 0.5) * FWidth;
        FBuilder.Column(middle, FFirst, FLeast, FGreatest, FLast);
        FOpen = false;
    }

    const TSeries& FSeries;
    const int FComponent;
    const double FStart, FWidth;
    const int FColumns;
    TTraceBuilder& FBuilder;
    const bool FBlocks; // block summaries are there and narrower than a column
    bool FOpen = false; // a column is being gathered
    std::int64_t FColumn = 0;
    float FFirst = 0, FLeast = 0, FGreatest = 0, FLast = 0;
    std::int64_t FPrevious = 0; // the second of the value before
};

template <class TSeries>
TPlotTrace Decimate(const TSeries& series, int component, double start, double end, int columns)
{
    TPlotTrace trace;
    // An empty series, an empty, inverted or NaN window, or no columns give an empty trace.
    if (series.Size() == 0 || !(end > start) || columns <= 0)
        return trace;
    const auto [from, to] = IndicesToDraw(series, start, end);
    TTraceBuilder builder(trace, start, end);
    // Up to two samples per column are drawn as they are; more are reduced to four points per
    // column.
    if (to - from <= 2 * static_cast<std::size_t>(columns)) {
        trace.Points.reserve(to - from);
        DrawEveryValue(series, component, from, to, builder);
    } else {
        trace.Points.reserve(4 * static_cast<std::size_t>(columns) + 8);
        TColumnReducer<TSeries>(series, component, start, end, columns, builder).Reduce(from, to);
    }
    return trace;
}

} // namespace

TPlotTrace DecimateSeries(const TPlotSeries& series, int component, double start, double end, int columns)
{
    return Decimate(series, component, start, end, columns);
}

TPlotTrace DecimateSeries(const TSampleSeries& series, int component, double start, double end, int columns)
{
    return Decimate(series, component, start, end, columns);
}

void TPlotData::ClearSamples()
{
    // Run data such as the grid and the answered lines stay; PlaceMarks then finds no samples and
    // so clears every mark.
    FSummary = TInputSummary();
    FSamples = TSampleSeries();
    FNewSamples = TSampleSeries();
    FReading = false;
    FLinesAscending = true;
    ++FSamplesGeneration;
    PlaceMarks();
}

void TPlotData::BeginSamples(std::size_t lines)
{
    FNewSummary = TInputSummary();
    FLastLineEmpty = false;
    // The new series fills apart from FSamples, which stays until FinishSamples replaces it.
    FNewSamples = TSampleSeries();
    // Sized once: a month's samples would otherwise be copied as they grow.
    FNewSamples.Reserve(lines);
    FDecoder.Restart();
    FReading = true;
}

void TPlotData::AddInputLine(int line, std::string_view text)
{
    TSample sample;
    ++FNewSummary.Lines;
    FLastLineEmpty = text.empty();
    const TDecodedLine decoded = FDecoder.Decode(text, sample);
    if (decoded == TDecodedLine::Record)
        ++FNewSummary.Records;
    if (decoded != TDecodedLine::Sample) {
        // A record line is counted as a record, not as undecodable; every other line that is not a
        // sample is undecodable.
        FNewSummary.Undecodable += decoded == TDecodedLine::Record ? 0 : 1;
        return;
    }
    ++FNewSummary.Samples;
    // A measured F gets its panel, also where its first values are missing.
    if (sample.FRecorded)
        FNewSamples.KeepF();
    std::array<float, PlotComponents> values{};
    for (std::size_t c = 0; c < values.size(); ++c)
        values[c] = sample.Has(c) ? PlotValue(sample.Values[c]) : NoValue;
    FNewSamples.Append(sample.Second, values, line);
}

char TPlotData::ElementOf(int c) const
{
    // Element letters come only from an IAGA-2002 header; 0 for other formats and for a component
    // past the letters.
    if (FSummary.Format != TInputFormat::Iaga2002)
        return 0;
    const std::string elements = FSummary.Header.Elements();
    return static_cast<std::size_t>(c) < elements.size() ? elements[static_cast<std::size_t>(c)] : 0;
}

void TPlotData::FinishSamples()
{
    FNewSummary.Format = FDecoder.Format();
    FNewSummary.Header = FDecoder.Header();
    // The empty line after a final line break is no line of the file.
    if (FLastLineEmpty && FNewSummary.Lines > 0) {
        --FNewSummary.Lines;
        --FNewSummary.Undecodable;
    }
    FLastLineEmpty = false;
    FSummary = std::move(FNewSummary);
    FNewSummary = TInputSummary();
    // Both new parts are moved in and then reset, so a later read starts from empty ones.
    FSamples = std::move(FNewSamples);
    FNewSamples = TSampleSeries();
    FReading = false;
    ++FSamplesGeneration;
    FLinesAscending = FSamples.LinesAscending();
    if (!FSamples.SecondsAscending()) {
        // Lines out of time order: the plot draws them in time order, and finds a line by searching.
        const TSampleSeries& read = FSamples;
        std::vector<std::size_t> order(read.Size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // A stable sort keeps samples of equal seconds in line order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return read.Second(a) < read.Second(b); });
        TSampleSeries sorted;
        // More components than FieldPlotComponents means F was kept; it must be kept before
        // appending, as an all-missing F would not switch it on.
        if (read.Components() > FieldPlotComponents)
            sorted.KeepF();
        sorted.Reserve(read.Size());
        for (const std::size_t i : order)
            sorted.Append(read.Second(i), {read.Value(0, i), read.Value(1, i), read.Value(2, i), read.Value(3, i)},
                          read.Line(i));
        FSamples = std::move(sorted);
        // Time order scrambles line order, so SampleAtOrBefore scans instead of searching.
        FLinesAscending = false;
    }
    // Summaries are built for the final order and size.
    FSamples.BuildBlocks();
    PlaceMarks();
}

void TPlotData::TakeSamples(TPlotData&& other)
{
    FSummary = std::move(other.FSummary);
    FSamples = std::move(other.FSamples);
    // The source's series is reset, so no two TPlotData share the moved samples.
    other.FSamples = TSampleSeries();
    FNewSamples = TSampleSeries();
    FReading = false;
    FLinesAscending = other.FLinesAscending;
    ++FSamplesGeneration;
    PlaceMarks();
}

void TPlotData::ClearRun(int period, TDayFileSpan span)
{
    FDaySpan = span;
    FGrid.Clear();
    // A period of 0 or less takes a 60-second grid.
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
    // Grid times skipped between the last and this value are missing: step 60, last 120 and value
    // 400 give 180 to 360, as 420 is past 400.
    if (after && !seconds.empty() && value.Second - seconds.back() > step) {
        // The grid times in between had no sample in their window: written as missing.
        const std::int64_t first = seconds.back() + step;
        AddMissing(first, first + (value.Second - first - 1) / step * step);
    }
    const std::size_t at = after ? seconds.size()
                                 : static_cast<std::size_t>(
                                       std::upper_bound(seconds.begin(), seconds.end(), value.Second) - seconds.begin());
    seconds.insert(seconds.begin() + static_cast<std::ptrdiff_t>(at), value.Second);
    FGrid.HasF = FGrid.HasF || value.FRecorded;
    for (int c = 0; c < PlotComponents; ++c) {
        std::vector<float>& values = FGrid.Values[static_cast<std::size_t>(c)];
        const float v = value.Has(static_cast<std::size_t>(c)) ? PlotValue(value.Values[static_cast<std::size_t>(c)]) : NoValue;
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), v);
    }
    // An absent value keeps its place in the grid but is marked missing and gives its day no
    // value.
    if (!value.Present) {
        AddMissing(value.Second, value.Second);
        return;
    }
    // A new day starts its stretch at this second; for a day already there, min and max widen it.
    const auto [day, added] = FDaysWithValue.try_emplace(DayOfSeconds(value.Second), TPlotStretch{value.Second, value.Second});
    day->second.First = std::min(day->second.First, value.Second);
    day->second.Last = std::max(day->second.Last, value.Second);
}

const std::vector<TPlotStretch>& TPlotData::MissingStretches() const
{
    // Each change to the run bumps FRunGeneration, so the stretches are recomputed only after a
    // change.
    if (FMissingOnDaysFor == FRunGeneration)
        return FMissingOnDays;
    FMissingOnDays.clear();
    const std::int64_t step = FGrid.Step;
    for (const TPlotStretch& stretch : FMissing) {
        // Each day's part of the stretch, where that day has a value.
        for (std::int64_t first = stretch.First; first <= stretch.Last;) {
            const std::int64_t day = DayOfSeconds(first);
            const std::int64_t dayEnd = (day + 1) * SecondsPerDay;
            // The last grid time of this day in the stretch: step 60 and first 86340 give 86340,
            // so the next part starts at 86400 on the next day.
            const std::int64_t last = std::min(stretch.Last, first + (dayEnd - 1 - first) / step * step);
            // A day without any value shows none of its missing times.
            if (const auto values = FDaysWithValue.find(day); values != FDaysWithValue.end()) {
                TPlotStretch held{first, last};
                // The hours from the first value's hour to the last value's hour: first 7500 clips
                // from 7200, last 36120 clips to 39540.
                if (FDaySpan == TDayFileSpan::HoursWithValues && SecondsPerHour % step == 0) {
                    // The hours from the day's first value's to its last value's.
                    held.First = std::max(held.First, values->second.First - values->second.First % SecondsPerHour);
                    held.Last = std::min(held.Last, values->second.Last - values->second.Last % SecondsPerHour +
                                                        SecondsPerHour - step);
                }
                if (held.First <= held.Last)
                    FMissingOnDays.push_back(held);
            }
            first = last + step;
        }
    }
    FMissingOnDaysFor = FRunGeneration;
    return FMissingOnDays;
}

void TPlotData::AddMissing(std::int64_t first, std::int64_t last)
{
    // Appending after the last stretch merges it when it follows at once; otherwise it is inserted
    // by its first second, with no merging.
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
    const TSampleSeries& samples = FSamples;
    if (FLinesAscending) {
        std::size_t low = 0, high = samples.Size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (samples.Line(middle) <= line)
                low = middle + 1;
            else
                high = middle;
        }
        return static_cast<std::ptrdiff_t>(low) - 1;
    }
    std::ptrdiff_t best = -1;
    int bestLine = 0;
    // Lines out of order: a scan keeps the earliest sample with the greatest line at or before
    // line.
    for (std::size_t i = 0; i < samples.Size(); ++i) {
        const int at = samples.Line(i);
        if (at <= line && (best < 0 || at > bestLine)) {
            best = static_cast<std::ptrdiff_t>(i);
            bestLine = at;
        }
    }
    return best;
}

bool TPlotData::PlaceMark(int line, TPlotMark& mark) const
{
    const std::ptrdiff_t at = SampleAtOrBefore(line);
    mark.Line = line;
    // A line holding a sample is marked at its second; another line is marked one second after the
    // sample before it.
    if (at >= 0 && FSamples.Line(static_cast<std::size_t>(at)) == line) {
        mark.Kind = TPlotMarkKind::AnsweredBreak;
        mark.Second = FSamples.Second(static_cast<std::size_t>(at));
    } else if (at >= 0) {
        mark.Kind = TPlotMarkKind::SkippedLine;
        mark.Second = FSamples.Second(static_cast<std::size_t>(at)) + 1;
    } else if (FSamples.Size() > 0) {
        // Before the first decoded line: shown at the first sample.
        std::size_t first = 0;
        // Lines out of order: the sample of the smallest line stands for the first decoded line.
        if (!FLinesAscending)
            for (std::size_t i = 1; i < FSamples.Size(); ++i)
                if (FSamples.Line(i) < FSamples.Line(first))
                    first = i;
        mark.Kind = TPlotMarkKind::SkippedLine;
        mark.Second = FSamples.Second(first);
    } else {
        return false; // nothing decoded: no time to show it at
    }
    return true;
}

void TPlotData::PlaceMarks()
{
    FMarks.clear();
    // Every answered line is placed again against the current samples.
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
    const auto take = [&](std::int64_t a, std::int64_t b) {
        first = any ? std::min(first, a) : a;
        last = any ? std::max(last, b) : b;
        any = true;
    };
    if (FSamples.Size() > 0)
        take(FSamples.Second(0), FSamples.Second(FSamples.Size() - 1));
    if (!FGrid.Seconds.empty())
        take(FGrid.Seconds.front(), FGrid.Seconds.back());
    return any;
}

int TPlotData::LineNear(double second, double tolerance) const
{
    const TSampleSeries& samples = FSamples;
    const std::size_t count = samples.Size();
    if (count == 0)
        return -1;
    // Lower bound of the whole second at or after second; then the nearer of that sample and the
    // one before is taken.
    const auto target = static_cast<std::int64_t>(std::ceil(second));
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (samples.Second(middle) < target)
            low = middle + 1;
        else
            high = middle;
    }
    std::size_t best = low;
    // A tie goes to the earlier sample: seconds 10 and 12 with second 11 give 10.
    if (best == count ||
        (best > 0 && second - static_cast<double>(samples.Second(best - 1)) <=
                         static_cast<double>(samples.Second(best)) - second))
        --best;
    // Nothing within tolerance gives -1.
    if (std::fabs(static_cast<double>(samples.Second(best)) - second) > tolerance)
        return -1;
    return samples.Line(best);
}
