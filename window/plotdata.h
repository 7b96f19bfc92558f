// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What the plot view draws: the input's one-second samples, the grid values of
// a run and the places where the run skipped a line or went on after a break,
// all at whole seconds from day 0; and their reduction to the pixel columns of
// a view. No widget here, so that tests read what is drawn as numbers.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "datafiles/gridvalue.h"
#include "engine/inputdecoder.h"

// The components a plot can show: the three field components, and F where the input measured it.
constexpr int PlotComponents = 4;
constexpr int FieldPlotComponents = 3;

// Values of the three components at whole seconds, in time order.
struct TPlotSeries {
    std::vector<std::int64_t> Seconds;
    std::array<std::vector<float>, PlotComponents> Values; // NaN: no value for that component
    std::vector<int> Lines; // input line of each value (samples only)
    std::int64_t Step = 1;  // seconds between neighbours of one stretch; more is a gap
    bool HasF = false;      // a value came with a measured F (the fourth component)

    // Summaries of BlockSize neighbours each, so that a long zoomed-out view reads a block at
    // a time: the least and greatest value of each component, whether each component is all
    // values, and whether the block has no gap inside. Valid while BlocksFor equals Size().
    static constexpr std::size_t BlockSize = 64;
    struct TBlock {
        std::array<float, PlotComponents> Min{}, Max{};
        std::array<bool, PlotComponents> AllValues{};
        bool Continuous = false;
    };
    std::vector<TBlock> Blocks;
    std::size_t BlocksFor = 0;

    std::size_t Size() const { return Seconds.size(); }
    // The components shown: three, or four with F.
    int Components() const { return HasF ? PlotComponents : FieldPlotComponents; }
    std::int64_t Second(std::size_t i) const { return Seconds[i]; }
    float Value(int component, std::size_t i) const
    {
        return component < Components() ? Values[static_cast<std::size_t>(component)][i]
                                        : std::numeric_limits<float>::quiet_NaN();
    }
    void Clear();
    void BuildBlocks();
};

// The input's samples, compact enough for a month of one-second lines: each
// component's values as 16-bit steps above the least value of their block of
// BlockSize (steps of a hundredth of a nanotesla, finer than any pixel, or wider
// where a block spans more than 655 nT), and the times and input lines as
// stretches that go on by one second and one line at a time. Built by Append in
// input order; read as values at whole seconds, as a TPlotSeries is.
class TSampleSeries {
public:
    using TBlock = TPlotSeries::TBlock;
    static constexpr std::size_t BlockSize = TPlotSeries::BlockSize;

    std::int64_t Step = 1; // seconds between neighbours of one stretch; more is a gap

    std::size_t Size() const { return FSize; }
    // Three components, or four once a sample carried a measured F (kept only then).
    int Components() const { return FHasF ? PlotComponents : FieldPlotComponents; }
    void KeepF();
    std::int64_t Second(std::size_t i) const;
    // NaN: no value for that component.
    float Value(int component, std::size_t i) const;
    // The input line of sample i.
    int Line(std::size_t i) const;
    // Samples in time order, and in line order.
    bool SecondsAscending() const { return FSecondsAscending; }
    bool LinesAscending() const { return FLinesAscending; }

    void Reserve(std::size_t samples);
    void Append(std::int64_t second, const std::array<float, PlotComponents>& values, int line);

    // Summaries of each whole block, as TPlotSeries keeps them; valid while BlocksFor equals Size().
    std::vector<TBlock> Blocks;
    std::size_t BlocksFor = 0;
    void BuildBlocks();

private:
    // A stretch of samples from First on whose seconds and lines go on by one.
    struct TRun {
        std::size_t First = 0;
        std::int64_t Second = 0;
        int Line = 0;
    };
    const TRun& RunOf(std::size_t i) const;
    void EncodeBlock();

    std::size_t FSize = 0;
    std::vector<TRun> FRuns;
    std::array<std::vector<std::uint16_t>, PlotComponents> FCodes;
    // Each whole block's least value and step, per component.
    std::array<std::vector<float>, PlotComponents> FBase;
    std::array<std::vector<double>, PlotComponents> FStepOf;
    // The block being filled, as floats until it is whole.
    std::array<std::array<float, BlockSize>, PlotComponents> FPending{};
    bool FSecondsAscending = true;
    bool FLinesAscending = true;
    bool FHasF = false;
};

enum class TPlotMarkKind { SkippedLine, AnsweredBreak };

// A line the run asked about and went on after (OK).
struct TPlotMark {
    TPlotMarkKind Kind = TPlotMarkKind::SkippedLine;
    int Line = 0;            // the input line
    std::int64_t Second = 0; // where it shows: the line's own time, or just after the last decoded line before it
};

// Which grid times of a day with a value its file holds: all of them (IAGA-2002), or those of
// the hours from its first value's to its last value's (IMFV1.22).
enum class TDayFileSpan { WholeDay, HoursWithValues };

// Grid times First, First + period, ..., Last, all written as missing.
struct TPlotStretch {
    std::int64_t First = 0;
    std::int64_t Last = 0;
};

struct TPlotPoint {
    double Second = 0;
    float Value = 0;
};

// One component of a series as drawn over a time range: strokes of joined
// points, never joined to each other. Zoomed out, a pixel column holds its
// first, least, greatest and last value at the column's middle time.
struct TPlotTrace {
    std::vector<TPlotPoint> Points;
    std::vector<std::size_t> StrokeEnds; // stroke k: Points[StrokeEnds[k-1] (0 for k = 0), StrokeEnds[k])
    bool HasRange = false;               // values inside the time range: Min and Max hold
    float Min = 0, Max = 0;

    std::size_t StrokeCount() const { return StrokeEnds.size(); }
    std::size_t StrokeBegin(std::size_t k) const { return k == 0 ? 0 : StrokeEnds[k - 1]; }
};

// Reduces component of series to [start, end] at columns pixel columns: every
// value when there are at most two per column, otherwise one column's worth at
// a time. The value just outside each end is kept, so that lines run to the edge.
TPlotTrace DecimateSeries(const TPlotSeries& series, int component, double start, double end, int columns);
TPlotTrace DecimateSeries(const TSampleSeries& series, int component, double start, double end, int columns);


// What a text read as samples holds: its format, what its header says, and its lines by kind.
struct TInputSummary {
    TInputFormat Format = TInputFormat::Lines;
    TIaga2002InputHeader Header; // of an IAGA-2002 text
    std::int64_t Lines = 0;
    std::int64_t Samples = 0;
    std::int64_t Records = 0;     // header, comment and column-header records
    std::int64_t Undecodable = 0; // lines that read as neither
};

class TPlotData {
public:
    // No samples at all.
    void ClearSamples();
    // A new set of samples begins, of about lines input lines; the current set stays
    // until FinishSamples takes the new one in its place.
    void BeginSamples(std::size_t lines);
    // Into the new set: every decoded input line (line format or IAGA-2002, the
    // lines in order from the first); the others are left out, and a component
    // without a value has none in the plot.
    void AddInputLine(int line, std::string_view text);
    // After the last line: the new set, in time order, replaces the samples.
    void FinishSamples();
    // A new set is being read.
    bool ReadingSamples() const { return FReading; }
    // What the samples' text held, as of the last FinishSamples.
    const TInputSummary& Summary() const { return FSummary; }
    // The panels to show: three, or four with a measured F.
    int Components() const { return std::max(FSamples.Components(), FGrid.Components()); }
    // The letter naming component c as the input's own header gives it (IAGA-2002), or 0.
    char ElementOf(int c) const;
    // The samples that other (read elsewhere, e.g. on a loading thread) holds replace these.
    void TakeSamples(TPlotData&& other);

    // A run begins: no grid values or marks yet; period is the seconds between grid times,
    // span what of a day its file holds (what the run's account counts).
    void ClearRun(int period, TDayFileSpan span = TDayFileSpan::WholeDay);
    void AddGridValue(const TGridValue& value);
    // The run went on after asking about input line line.
    void AddAnsweredLine(int line);

    const TSampleSeries& Samples() const { return FSamples; }
    const TPlotSeries& Grid() const { return FGrid; }
    // Grid times written as missing: those that came without a value, and those
    // between two values that the filter left undecided (inside a gap); only
    // on days with a value, as a day without any gets no file.
    const std::vector<TPlotStretch>& MissingStretches() const;
    // The same, time by time.
    std::vector<std::int64_t> MissingGridTimes() const;
    // The answered lines placed at the samples' times (placed again whenever the samples change).
    const std::vector<TPlotMark>& Marks() const { return FMarks; }

    // First and last second of samples and grid times together; false when there are none.
    bool Extent(std::int64_t& first, std::int64_t& last) const;
    // The input line of the sample nearest to second, at most tolerance seconds away; -1 when none is.
    int LineNear(double second, double tolerance) const;

    // Bumped at every change of the samples, and of the run's values and marks.
    unsigned long SamplesGeneration() const { return FSamplesGeneration; }
    unsigned long RunGeneration() const { return FRunGeneration; }

private:
    // Index of the sample of input line line, or of the last one before it (-1: none before).
    std::ptrdiff_t SampleAtOrBefore(int line) const;
    // Where an answered line shows among the samples; false when there are none.
    bool PlaceMark(int line, TPlotMark& mark) const;
    void PlaceMarks();
    void AddMissing(std::int64_t first, std::int64_t last);

    TSampleSeries FSamples;
    TSampleSeries FNewSamples; // being read
    TInputDecoder FDecoder;    // of the new set
    bool FReading = false;
    TInputSummary FSummary, FNewSummary;
    bool FLastLineEmpty = false; // of the new set, so far
    TPlotSeries FGrid;

    std::vector<TPlotStretch> FMissing; // in time order, on any day
    TDayFileSpan FDaySpan = TDayFileSpan::WholeDay;
    std::map<std::int64_t, TPlotStretch> FDaysWithValue; // each day's first and last grid time with a value
    mutable std::vector<TPlotStretch> FMissingOnDays; // FMissing on FDaysWithValue, made for FMissingOnDaysFor
    mutable unsigned long FMissingOnDaysFor = 0;
    std::vector<int> FAnswered;         // the run's answered lines, in the order asked
    std::vector<TPlotMark> FMarks;
    bool FLinesAscending = true; // samples in line order too (the input was in time order)
    unsigned long FSamplesGeneration = 0;
    unsigned long FRunGeneration = 0;
};
