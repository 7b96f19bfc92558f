// SPDX-License-Identifier: BSD-3-Clause
// The plot beside the output pane, through the real window: the samples after
// a load, grid values and the run's marks, gaps, a click selecting its input
// line, zoom and pan on the shared time axis, saving as PNG and SVG, and the
// splitter's placement after a restart.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSplitter>
#include <QSvgRenderer>
#include <QTest>
#include <cmath>
#include <thread>

#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/stationsettings.h"
#include "window/intermagnetmainform.h"
#include "window/runcontrol.h"
#include "window/plotview.h"
#include "window/textpane.h"
#include "windowfixture.h"
#include "windowtesthelpers.h"

namespace {

constexpr int RunTimeout = 30000; // ms

// 15 March 2024, 00:00:00, in seconds from day 0.
const std::int64_t Midnight = std::int64_t(45366) * 86400;

// Lines 0-2 at seconds 0-2, line 3 cannot be decoded, line 4 at second 3,
// then seconds 4-6 are missing: lines 5 and 6 at seconds 7 and 8.
const QStringList GapLines = {
    QStringLiteral("2024 03 15 00 00 00 100.0 -20.0 300.5"),
    QStringLiteral("2024 03 15 00 00 01 101.0 -21.0 301.5"),
    QStringLiteral("2024 03 15 00 00 02 102.0 -22.0 302.5"),
    QStringLiteral("2024 03 15 00 00 0x 103.0 -23.0 303.5"),
    QStringLiteral("2024 03 15 00 00 03 104.0 -24.0 304.5"),
    QStringLiteral("2024 03 15 00 00 07 150.0 -50.0 350.5"),
    QStringLiteral("2024 03 15 00 00 08 151.0 -51.0 351.5"),
};

QByteArray FileText(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

TGridValue Grid(std::int64_t second, bool present, double x = 0, double y = 0, double z = 0)
{
    TGridValue value;
    value.Second = second;
    value.Present = present;
    value.Values = {x, y, z};
    return value;
}

// The strokes of a trace as lists of (second, value).
std::vector<std::vector<std::pair<double, float>>> Strokes(const TPlotTrace& trace)
{
    std::vector<std::vector<std::pair<double, float>>> strokes;
    for (std::size_t k = 0; k < trace.StrokeCount(); ++k) {
        strokes.emplace_back();
        for (std::size_t i = trace.StrokeBegin(k); i < trace.StrokeEnds[k]; ++i)
            strokes.back().emplace_back(trace.Points[i].Second, trace.Points[i].Value);
    }
    return strokes;
}

using TStrokes = std::vector<std::vector<std::pair<double, float>>>;

// A compact series read out sample by sample.
std::vector<std::int64_t> SecondsOf(const TSampleSeries& series)
{
    std::vector<std::int64_t> seconds;
    for (std::size_t i = 0; i < series.Size(); ++i)
        seconds.push_back(series.Second(i));
    return seconds;
}

std::vector<int> LinesOf(const TSampleSeries& series)
{
    std::vector<int> lines;
    for (std::size_t i = 0; i < series.Size(); ++i)
        lines.push_back(series.Line(i));
    return lines;
}

std::vector<float> ValuesOf(const TSampleSeries& series, int component)
{
    std::vector<float> values;
    for (std::size_t i = 0; i < series.Size(); ++i)
        values.push_back(series.Value(component, i));
    return values;
}

} // namespace

class PlotViewTest : public QObject, protected TWindowFixture {
    Q_OBJECT

private:
    TPlotView& Plot() { return *Form().PlotView; }

    // The window at a known size with GapLines loaded and read by the plot.
    void LoadGapLines()
    {
        CreateWindows();
        Form().SetRunBaseDir(Path(QStringLiteral("out/")));
        QVERIFY(ShowMainWindow());
        Form().resize(1000, 600);
        const QString file = Path(QStringLiteral("gap.txt"));
        QVERIFY(WriteBytes(file, FileText(GapLines)));
        Form().LoadInputFile(file);
        QTRY_COMPARE(Plot().Data().Samples().Size(), std::size_t(6));
        QVERIFY(!Plot().SamplesStale());
    }

private slots:
    void init() { QVERIFY(SetUpFixture()); }
    void cleanup() { TearDownFixture(); }

    void samplesAfterALoadLeaveOutTheUndecodedLine()
    {
        LoadGapLines();
        const TSampleSeries& samples = Plot().Data().Samples();
        QCOMPARE(SecondsOf(samples), (std::vector<std::int64_t>{Midnight, Midnight + 1, Midnight + 2, Midnight + 3,
                                                                Midnight + 7, Midnight + 8}));
        QCOMPARE(LinesOf(samples), (std::vector<int>{0, 1, 2, 4, 5, 6}));
        QCOMPARE(ValuesOf(samples, 0), (std::vector<float>{100, 101, 102, 104, 150, 151}));
        QCOMPARE(ValuesOf(samples, 1), (std::vector<float>{-20, -21, -22, -24, -50, -51}));
        QCOMPARE(ValuesOf(samples, 2), (std::vector<float>{300.5f, 301.5f, 302.5f, 304.5f, 350.5f, 351.5f}));
        // Nothing of a run yet.
        QCOMPARE(Plot().Data().Grid().Size(), std::size_t(0));
        QVERIFY(Plot().Data().Marks().empty());
    }

    void anIaga2002TextGivesItsSamplesWithAComponentMissingAlone()
    {
        CreateWindows();
        QVERIFY(ShowMainWindow());
        QStringList lines = {QStringLiteral(" Format                 IAGA-2002                                    |"),
                             QStringLiteral(" IAGA CODE              TST                                          |"),
                             QStringLiteral(" # a comment record                                                 |"),
                             QStringLiteral("DATE       TIME         DOY     TSTX      TSTY      TSTZ      TSTF   |")};
        lines << QStringLiteral("2024-03-15 00:00:00.000 075        100.00    -20.00    300.50  50000.00")
              << QStringLiteral("2024-03-15 00:00:01.000 075        101.00    -21.00  99999.00  50000.00")
              << QStringLiteral("2024-03-15 00:00:02.500 075        102.00    -22.00    302.50  50000.00")
              << QStringLiteral("2024-03-15 00:00:03.000 075      88888.00    -23.00    303.50  50000.00");
        const QString file = Path(QStringLiteral("tst20240315vsec.sec"));
        QVERIFY(WriteBytes(file, FileText(lines)));
        Form().LoadInputFile(file);
        QTRY_COMPARE(Plot().Data().Samples().Size(), std::size_t(3));
        const TSampleSeries& samples = Plot().Data().Samples();
        QCOMPARE(SecondsOf(samples), (std::vector<std::int64_t>{Midnight, Midnight + 1, Midnight + 3}));
        QCOMPARE(LinesOf(samples), (std::vector<int>{4, 5, 7}));
        QCOMPARE(ValuesOf(samples, 1), (std::vector<float>{-20, -21, -23}));
        QVERIFY(std::isnan(samples.Value(2, 1))); // Z missing alone
        QCOMPARE(samples.Value(2, 0), 300.5f);
        QVERIFY(std::isnan(samples.Value(0, 2))); // X not recorded
    }

    void aGapBreaksTheLineAtEveryZoom()
    {
        LoadGapLines();
        const TSampleSeries& samples = Plot().Data().Samples();
        const double start = double(Midnight), end = double(Midnight + 8);
        // Every sample drawn: two strokes, none across seconds 4 to 6.
        const TStrokes wide = Strokes(DecimateSeries(samples, 1, start, end, 800));
        QCOMPARE(wide, (TStrokes{{{start, -20.f}, {start + 1, -21.f}, {start + 2, -22.f}, {start + 3, -24.f}},
                                 {{start + 7, -50.f}, {start + 8, -51.f}}}));
        // Two pixel columns: each stretch stays a stroke of its own, holding its extremes.
        const TPlotTrace narrow = DecimateSeries(samples, 1, start, end, 2);
        QCOMPARE(narrow.StrokeCount(), std::size_t(2));
        QVERIFY(narrow.HasRange);
        QCOMPARE(narrow.Min, -51.f);
        QCOMPARE(narrow.Max, -20.f);
        // The view draws the same at its size.
        QCOMPARE(Strokes(Plot().RawTrace(1)), wide);
    }

    void blockSummariesDrawWhatEverySampleDraws()
    {
        // 20,000 samples with gaps of several lengths, a repeated second and values missing in one component.
        TPlotSeries series;
        std::int64_t second = Midnight;
        for (int i = 0; i < 20000; ++i) {
            second += i % 4999 == 0 ? 90 : i % 777 == 0 ? 2 : i % 3001 == 0 ? 0 : 1;
            series.Seconds.push_back(second);
            series.Values[0].push_back(float(std::sin(i / 50.0) * 100));
            series.Values[1].push_back(i % 2500 == 7 ? std::nanf("") : float((i * 37) % 101));
            series.Values[2].push_back(float(i % 5000));
            series.Lines.push_back(i);
        }
        TPlotSeries summarised = series;
        summarised.BuildBlocks();
        QCOMPARE(summarised.Blocks.size(), std::size_t(20000 / TPlotSeries::BlockSize));
        const double first = double(series.Seconds.front()), last = double(series.Seconds.back());
        for (const auto& [start, end, columns] :
             {std::tuple{first, last, 100}, std::tuple{first - 500, last + 500, 37}, std::tuple{first + 1234.5, last - 3000.25, 250},
              std::tuple{first, first + 5000, 20}}) {
            for (int c = 0; c < PlotComponents; ++c) {
                const TPlotTrace plain = DecimateSeries(series, c, start, end, columns);
                const TPlotTrace quick = DecimateSeries(summarised, c, start, end, columns);
                QCOMPARE(Strokes(quick), Strokes(plain));
                QCOMPARE(quick.HasRange, plain.HasRange);
                QCOMPARE(quick.Min, plain.Min);
                QCOMPARE(quick.Max, plain.Max);
            }
        }
        QVERIFY(DecimateSeries(series, 1, first, last, 100).StrokeCount() > 4); // the gaps and missing values break it
    }

    // A month of samples is kept in about six bytes each: times and lines as stretches, values
    // as steps of a hundredth of a nanotesla within a block (or finer parts of a wider block).
    void compactSamplesKeepTimesLinesAndValues()
    {
        TPlotSeries plain;
        TSampleSeries compact;
        std::int64_t second = Midnight;
        int line = 0;
        for (int i = 0; i < 20000; ++i) {
            second += i % 4999 == 0 ? 90 : i % 777 == 0 ? 2 : i % 3001 == 0 ? 0 : 1;
            line += i % 1234 == 0 ? 3 : 1;
            const std::array<float, PlotComponents> values = {
                float(17310.25 + std::round(std::sin(i / 50.0) * 10000) / 100), // two decimals
                i % 2500 == 7 ? std::nanf("") : float((i * 37) % 101) - 0.5f,
                i == 12345 ? 1.0e30f : float(i % 5000) / 3, // one block spans far more than 655 nT
                i < 3000 ? std::nanf("") : float(48000.0 + (i % 100) * 0.01)}; // F comes in the middle of a block
            plain.Seconds.push_back(second);
            plain.Lines.push_back(line);
            for (std::size_t c = 0; c < values.size(); ++c)
                plain.Values[c].push_back(values[c]);
            compact.Append(second, values, line);
        }
        QCOMPARE(compact.Size(), plain.Size());
        QCOMPARE(compact.Components(), PlotComponents);
        QCOMPARE(SecondsOf(compact), plain.Seconds);
        QCOMPARE(LinesOf(compact), plain.Lines);
        QCOMPARE(compact.SecondsAscending(), std::is_sorted(plain.Seconds.begin(), plain.Seconds.end()));
        QVERIFY(compact.LinesAscending());
        for (int c = 0; c < PlotComponents; ++c) {
            const std::vector<float>& values = plain.Values[std::size_t(c)];
            for (std::size_t i = 0; i < plain.Size(); ++i) {
                const float want = values[i], got = compact.Value(c, i);
                if (std::isnan(want)) {
                    QVERIFY(std::isnan(got));
                    continue;
                }
                // Within half a step of the value (a hundredth of a nanotesla, or a 65,534th of a block
                // that spans more than 655 nT), and a float's own step (0.002 nT at 17,000 nT).
                const std::size_t block = i / TSampleSeries::BlockSize * TSampleSeries::BlockSize;
                float least = want, greatest = want;
                for (std::size_t k = block; k < std::min(plain.Size(), block + TSampleSeries::BlockSize); ++k)
                    if (!std::isnan(values[k])) {
                        least = std::min(least, values[k]);
                        greatest = std::max(greatest, values[k]);
                    }
                const double span = double(greatest) - double(least);
                const double step = span <= 655.34 ? 0.01 : span / 65534;
                const double tolerance = step / 2 + std::fabs(double(want)) * 1.2e-7;
                QVERIFY2(std::fabs(double(got) - double(want)) <= tolerance,
                         qPrintable(QStringLiteral("component %1, sample %2: %3 for %4")
                                        .arg(c)
                                        .arg(i)
                                        .arg(got, 0, 'f', 4)
                                        .arg(want, 0, 'f', 4)));
                // Two decimals come back as read, to a float's step.
                if (c == 0)
                    QVERIFY(std::fabs(double(got) - double(want)) <= std::fabs(double(want)) * 1.2e-7);
            }
        }
        // The block summaries draw what every sample draws, as for a plain series.
        TSampleSeries summarised = compact;
        summarised.BuildBlocks();
        QCOMPARE(summarised.Blocks.size(), std::size_t(20000 / TSampleSeries::BlockSize));
        const double first = double(plain.Seconds.front()), last = double(plain.Seconds.back());
        for (const auto& [start, end, columns] : {std::tuple{first, last, 100}, std::tuple{first + 1234.5, last - 3000.25, 250}}) {
            for (int c = 0; c < PlotComponents; ++c) {
                const TPlotTrace each = DecimateSeries(compact, c, start, end, columns);
                const TPlotTrace quick = DecimateSeries(summarised, c, start, end, columns);
                QCOMPARE(Strokes(quick), Strokes(each));
                QCOMPARE(quick.Min, each.Min);
                QCOMPARE(quick.Max, each.Max);
            }
        }
    }

    void samplesOutOfTimeOrderAreDrawnInTimeOrder()
    {
        TPlotData data;
        data.BeginSamples(4);
        data.AddInputLine(0, "2024 03 15 00 00 02 102.0 -22.0 302.5");
        data.AddInputLine(1, "2024 03 15 00 00 00 100.0 -20.0 300.5");
        data.AddInputLine(2, "not a sample");
        data.AddInputLine(3, "2024 03 15 00 00 01 101.0 -21.0 301.5");
        data.FinishSamples();
        QCOMPARE(SecondsOf(data.Samples()), (std::vector<std::int64_t>{Midnight, Midnight + 1, Midnight + 2}));
        QCOMPARE(LinesOf(data.Samples()), (std::vector<int>{1, 3, 0}));
        QCOMPARE(ValuesOf(data.Samples(), 0), (std::vector<float>{100, 101, 102}));
        QCOMPARE(data.LineNear(double(Midnight + 2), 0.5), 0);
        QCOMPARE(data.LineNear(double(Midnight), 0.5), 1);
    }

    void gridValuesAndMissingGridTimes()
    {
        LoadGapLines();
        Plot().BeginRun(5);
        Plot().AddGridValue(Grid(Midnight, true, 100.5, -20.5, 300.25));
        Plot().AddGridValue(Grid(Midnight + 5, false));
        Plot().AddGridValue(Grid(Midnight + 10, true, 150.5, -50.5, 350.25));
        const TPlotSeries& grid = Plot().Data().Grid();
        QCOMPARE(grid.Seconds, (std::vector<std::int64_t>{Midnight, Midnight + 5, Midnight + 10}));
        QCOMPARE(grid.Values[0][0], 100.5f);
        QVERIFY(std::isnan(grid.Values[0][1]));
        QCOMPARE(grid.Values[2][2], 350.25f);
        QCOMPARE(Plot().Data().MissingGridTimes(), std::vector<std::int64_t>{Midnight + 5});
        // No line across the missing time: two strokes of one point each.
        QCOMPARE(Strokes(Plot().GridTrace(0)),
                 (TStrokes{{{double(Midnight), 100.5f}}, {{double(Midnight + 10), 150.5f}}}));
        // Grid times skipped over lie in a gap: written as missing, joined to a missing one next to them.
        Plot().AddGridValue(Grid(Midnight + 25, false));
        Plot().AddGridValue(Grid(Midnight + 40, true, 1, 2, 3));
        QCOMPARE(Plot().Data().MissingGridTimes(),
                 (std::vector<std::int64_t>{Midnight + 5, Midnight + 15, Midnight + 20, Midnight + 25, Midnight + 30,
                                            Midnight + 35}));
        QCOMPARE(Plot().Data().MissingStretches().size(), std::size_t(2));
        Plot().BeginRun(5);
        Plot().AddGridValue(Grid(Midnight, true, 100.5, -20.5, 300.25));
        Plot().AddGridValue(Grid(Midnight + 5, false));
        Plot().AddGridValue(Grid(Midnight + 10, true, 150.5, -50.5, 350.25));
        // A value that cannot be shown breaks its own component only.
        Plot().AddGridValue(Grid(Midnight + 15, true, 151.5, std::nan(""), 1e300));
        QCOMPARE(Plot().Data().MissingGridTimes().size(), std::size_t(1));
        QCOMPARE(Plot().GridTrace(0).StrokeCount(), std::size_t(2));
        QCOMPARE(Plot().GridTrace(1).StrokeCount(), std::size_t(2));
        QCOMPARE(Plot().GridTrace(2).StrokeCount(), std::size_t(2));
        // A new run starts empty.
        Plot().BeginRun(60);
        QCOMPARE(Plot().Data().Grid().Size(), std::size_t(0));
        QVERIFY(Plot().Data().MissingGridTimes().empty());
    }

    void missingGridTimesShowOnlyOnDaysThatGetAFile()
    {
        // A value at 23:58 of one day, a gap over the whole next day, a value at
        // 00:02 of the day after: the day between has no value, so no file and no mark.
        const std::int64_t day = 86400;
        LoadGapLines();
        Plot().BeginRun(60);
        Plot().AddGridValue(Grid(Midnight - 120, true, 1, 2, 3));
        Plot().AddGridValue(Grid(Midnight - 60, false));
        Plot().AddGridValue(Grid(Midnight + 300, false)); // a day without a value, so far
        QCOMPARE(Plot().Data().MissingGridTimes(), std::vector<std::int64_t>{Midnight - 60});
        Plot().AddGridValue(Grid(Midnight + day + 120, true, 1, 2, 3));
        QCOMPARE(Plot().Data().MissingGridTimes(),
                 (std::vector<std::int64_t>{Midnight - 60, Midnight + day, Midnight + day + 60}));
        QCOMPARE(Plot().Data().MissingStretches().size(), std::size_t(2));
        // A value on the day between (a step back) gives it a file, and the marks of
        // its grid times that the first series left without a value: all 1440.
        Plot().AddGridValue(Grid(Midnight + 600, true, 1, 2, 3));
        QCOMPARE(Plot().Data().MissingGridTimes().size(), std::size_t(1 + 1440 + 2));
    }

    void missingGridTimesShowOnlyInTheHoursAnImfFileHolds()
    {
        // An hour of input from 22:59:15: the filter leaves 22:59 without a value. An IMFV1.22
        // file holds the hours from its first value's to its last value's, so 22:59 is in no
        // file and gets no mark; a missing time inside those hours does. An IAGA-2002 file holds
        // the whole day, and its missing times all show.
        const std::int64_t h23 = Midnight + 23 * 3600;
        const auto run = [this, h23](TDayFileSpan span) {
            LoadGapLines();
            Plot().BeginRun(60, span);
            Plot().AddGridValue(Grid(h23 - 60, false));
            Plot().AddGridValue(Grid(h23, true, 1, 2, 3));
            Plot().AddGridValue(Grid(h23 + 60, false));
            Plot().AddGridValue(Grid(h23 + 120, true, 1, 2, 3));
            return Plot().Data().MissingGridTimes();
        };
        QCOMPARE(run(TDayFileSpan::HoursWithValues), std::vector<std::int64_t>{h23 + 60});
        QCOMPARE(run(TDayFileSpan::WholeDay), (std::vector<std::int64_t>{h23 - 60, h23 + 60}));
    }

    void valuesFromAWorkerArriveOnTheMainThread()
    {
        LoadGapLines();
        Plot().BeginRun(60);
        const TGridValueEvent event = Plot().GridValueEvent();
        std::thread worker([&] {
            for (int i = 0; i < 100; ++i)
                event(Grid(Midnight + 60 * i, i % 10 != 3, i, -i, 2 * i));
        });
        worker.join();
        QTRY_COMPARE(Plot().Data().Grid().Size(), std::size_t(100));
        QCOMPARE(Plot().Data().MissingGridTimes().size(), std::size_t(10));
        QCOMPARE(Plot().Data().Grid().Values[2][99], 198.f);
        Plot().EndRun();
        QCOMPARE(Plot().TakeQueuedValues(), std::size_t(0));
    }

    void theRunsSkippedLineAndAnsweredBreakAreMarked()
    {
        LoadGapLines();
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        SamplingMode = 1;
        SetFilterCoefficients({"1"});
        FDialogs->Answers = {TDialogAnswer::Ok, TDialogAnswer::Ok};
        Form().Start1Click();
        QVERIFY(Form().RunControl().Running());
        QTRY_VERIFY_WITH_TIMEOUT(!Form().RunControl().Running(), RunTimeout);
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(2));
        const std::vector<TPlotMark>& marks = Plot().Data().Marks();
        QCOMPARE(marks.size(), std::size_t(2));
        QCOMPARE(marks[0].Kind, TPlotMarkKind::SkippedLine);
        QCOMPARE(marks[0].Line, 3);
        QCOMPARE(marks[0].Second, Midnight + 3);
        QCOMPARE(marks[1].Kind, TPlotMarkKind::AnsweredBreak);
        QCOMPARE(marks[1].Line, 5);
        QCOMPARE(marks[1].Second, Midnight + 7);
        // With one coefficient the grid value is the sample; 00:00:05 had none and the filter left it undecided.
        QCOMPARE(Plot().Data().Grid().Seconds, std::vector<std::int64_t>{Midnight});
        QCOMPARE(Plot().Data().Grid().Values[2], std::vector<float>{300.5f});
    }

    void theRunsGridValuesFillThePlotAndGapsShowAsMissing()
    {
        // Seconds 0-12, then 22-31: the grid times 00:00:15 and 00:00:20 lie in the gap.
        QStringList lines;
        for (int s = 0; s < 32; ++s)
            if (s < 13 || s >= 22)
                lines << QString::asprintf("2024 03 15 00 00 %02d %d.5 %d %d", s, 100 + s, -s, 300 + 2 * s);
        CreateWindows();
        Form().SetRunBaseDir(Path(QStringLiteral("out/")));
        QVERIFY(ShowMainWindow());
        const QString file = Path(QStringLiteral("run.txt"));
        QVERIFY(WriteBytes(file, FileText(lines)));
        Form().LoadInputFile(file);
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        SamplingMode = 1;
        SetFilterCoefficients({"1"});
        FDialogs->Answers = {TDialogAnswer::Ok};
        Form().Start1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Form().RunControl().Running(), RunTimeout);
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1)); // the break
        const TPlotSeries& grid = Plot().Data().Grid();
        QCOMPARE(grid.Seconds, (std::vector<std::int64_t>{Midnight, Midnight + 5, Midnight + 10, Midnight + 25,
                                                          Midnight + 30}));
        QCOMPARE(grid.Values[0], (std::vector<float>{100.5f, 105.5f, 110.5f, 125.5f, 130.5f}));
        QCOMPARE(grid.Values[1], (std::vector<float>{0, -5, -10, -25, -30}));
        QCOMPARE(Plot().Data().MissingGridTimes(), (std::vector<std::int64_t>{Midnight + 15, Midnight + 20}));
        QCOMPARE(Plot().Data().MissingStretches().size(), std::size_t(1));
        QCOMPARE(Strokes(Plot().GridTrace(2)),
                 (TStrokes{{{double(Midnight), 300.f}, {double(Midnight + 5), 310.f}, {double(Midnight + 10), 320.f}},
                           {{double(Midnight + 25), 350.f}, {double(Midnight + 30), 360.f}}}));
    }

    void aCancelledPromptIsNotMarked()
    {
        LoadGapLines();
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        SetFilterCoefficients({"1"});
        FDialogs->Answers = {TDialogAnswer::Cancel};
        Form().Start1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Form().RunControl().Running(), RunTimeout);
        QVERIFY(Plot().Data().Marks().empty());
    }

    void anEditIsReadAgainBeforeARun()
    {
        LoadGapLines();
        Form().InputMemo->MoveToEnd();
        Form().InputMemo->InsertText(QStringLiteral("2024 03 15 00 00 09 152.0 -52.0 352.5\n"));
        QVERIFY(Plot().SamplesStale());
        Plot().BeginRun(60);
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(7));
        QCOMPARE(LinesOf(Plot().Data().Samples()).back(), 7);
    }

    void samplesAreReadInStepsAndAnEditStartsTheReadingAgain()
    {
        QStringList lines;
        for (int s = 0; s < 100; ++s)
            lines << QString::asprintf("2024 03 15 00 %02d %02d %d.5 %d %d", s / 60, s % 60, 100 + s, -s, 300 + s);
        CreateWindows();
        QVERIFY(ShowMainWindow());
        const QString file = Path(QStringLiteral("hundred.txt"));
        QVERIFY(WriteBytes(file, FileText(lines)));
        Form().LoadInputFile(file);
        QTRY_COMPARE(Plot().Data().Samples().Size(), std::size_t(100));
        QVERIFY(!Plot().SamplesStale());

        // Ten lines a step: the samples shown stay those of the text before until the new set is whole.
        Plot().SetReadStepLines(10);
        TTextPane& input = *Form().InputMemo;
        input.ReplaceRange({0, 0}, {0, 4}, QStringLiteral("20x4"));
        QVERIFY(Plot().SamplesStale());
        const int steps = Plot().ReadSteps();
        Plot().StartReading(); // as a run's start does
        QCOMPARE(Plot().ReadSteps(), steps + 1);
        QVERIFY(Plot().SamplesStale());
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(100));
        QCOMPARE(Plot().Data().Samples().Line(0), 0);
        // Another edit before the reading is done: read again from the start, once typing rests.
        input.ReplaceRange({99, 0}, {100, 0}, QString());
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(100));
        QTRY_VERIFY(!Plot().SamplesStale());
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(98));
        QCOMPARE(Plot().Data().Samples().Line(0), 1);
        QCOMPARE(SecondsOf(Plot().Data().Samples()).back(), Midnight + 98);
        QVERIFY(Plot().ReadSteps() >= steps + 1 + 10);
    }

    // A long text is read again without its old samples, so that no two sets of a month's are held.
    void aLongTextIsReadAgainWithoutItsOldSamples()
    {
        QStringList lines;
        for (int s = 0; s < 100; ++s)
            lines << QString::asprintf("2024 03 15 00 %02d %02d %d.5 %d %d", s / 60, s % 60, 100 + s, -s, 300 + s);
        CreateWindows();
        QVERIFY(ShowMainWindow());
        const QString file = Path(QStringLiteral("hundred.txt"));
        QVERIFY(WriteBytes(file, FileText(lines)));
        Form().LoadInputFile(file);
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(100));
        Plot().SetKeepSamplesLines(50);
        Plot().SetReadStepLines(10);
        Form().InputMemo->ReplaceRange({0, 0}, {0, 4}, QStringLiteral("20x4"));
        Plot().StartReading();
        QVERIFY(Plot().SamplesStale());
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(0));
        QCOMPARE(Plot().Hint(), QStringLiteral("Reading the samples..."));
        QTRY_VERIFY(!Plot().SamplesStale());
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(99));
        QCOMPARE(Plot().Hint(), QString());
    }

    void aNewFileDropsTheOldSamplesAndMarksArePlacedOnceItsSamplesAreRead()
    {
        LoadGapLines();
        Plot().BeginRun(60);
        int calls = 0;
        std::size_t samplesMeanwhile = 99, marksMeanwhile = 99;
        const QMetaObject::Connection hook = connect(&Form(), &TIntermagnetMainForm::LoadProgress, this, [&](int) {
            if (calls++ > 0)
                return;
            samplesMeanwhile = Plot().Data().Samples().Size();
            // Answered before the samples are in: no time to show it at yet.
            Plot().AddAnsweredLine(5);
            marksMeanwhile = Plot().Data().Marks().size();
        });
        Form().LoadInputFile(Path(QStringLiteral("gap.txt")));
        disconnect(hook);
        QVERIFY(calls > 0);
        QCOMPARE(samplesMeanwhile, std::size_t(0));
        QCOMPARE(marksMeanwhile, std::size_t(0));
        // The new file's samples come in with its text, read where it was loaded.
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(6));
        QVERIFY(!Plot().SamplesStale());
        QCOMPARE(Plot().Data().Marks().size(), std::size_t(1));
        QCOMPARE(Plot().Data().Marks()[0].Kind, TPlotMarkKind::AnsweredBreak);
        QCOMPARE(Plot().Data().Marks()[0].Second, Midnight + 7);
    }

    // The last run's values, missing times and marks belong to the text it ran over: another
    // file loaded drops them (they once stayed, and a month loaded after a day's run was drawn
    // squeezed beside the day's values, on an axis two months long).
    void aNewFileDropsTheLastRunsValues()
    {
        LoadGapLines();
        Plot().BeginRun(5);
        Plot().AddGridValue(Grid(Midnight, true, 100.5, -20.5, 300.25));
        Plot().AddGridValue(Grid(Midnight + 5, false));
        Plot().AddAnsweredLine(5);
        Plot().EndRun();
        QCOMPARE(Plot().Data().Grid().Size(), std::size_t(2));
        QCOMPARE(Plot().Data().Marks().size(), std::size_t(1));
        const QString other = Path(QStringLiteral("other.txt"));
        QVERIFY(WriteBytes(other, FileText({QStringLiteral("2024 01 10 12 00 00 1.0 2.0 3.0"),
                                            QStringLiteral("2024 01 10 12 00 01 1.5 2.5 3.5")})));
        Form().LoadInputFile(other);
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(2));
        QCOMPARE(Plot().Data().Grid().Size(), std::size_t(0));
        QVERIFY(Plot().Data().MissingGridTimes().empty());
        QVERIFY(Plot().Data().Marks().empty());
        QVERIFY(Plot().GridTrace(0).Points.empty());
    }

    void aClickSelectsTheSamplesInputLine()
    {
        LoadGapLines();
        const QRectF panel = Plot().PanelRect(2);
        // The pointer over the plot gives it the keys: the first click selects as the next ones do.
        Form().SelectInputLine(1);
        for (const auto& [second, line] : {std::pair{Midnight + 7, 5}, std::pair{Midnight + 3, 4}}) {
            const QPoint at(int(std::lround(Plot().XOfSecond(double(second)))), int(panel.center().y()));
            QTest::mouseClick(&Plot(), Qt::LeftButton, {}, at);
            QCOMPARE(Form().InputMemo->SelectedText(), GapLines[line]);
        }
        // Far from any sample (inside the gap): the selection stays.
        const QPoint gap(int(std::lround(Plot().XOfSecond(double(Midnight + 5)))), int(panel.center().y()));
        QTest::mouseClick(&Plot(), Qt::LeftButton, {}, gap);
        QCOMPARE(Form().InputMemo->SelectedText(), GapLines[4]);
    }

    // The pointer over the plot brings it the keys, and leaving gives them back; a click keeps
    // them, without moving the input's selection; a frame shows that the plot has them.
    void thePlotTakesTheKeysWhenThePointerIsOverItOrItWasClicked()
    {
        LoadGapLines();
        QVERIFY(QTest::qWaitForWindowActive(&Form()));
        const auto frameShown = [&] {
            const QImage image = Plot().grab().toImage();
            return QColor(image.pixel(0, image.height() / 2)) ==
                   Plot().palette().color(QPalette::Active, QPalette::Highlight);
        };
        Form().InputMemo->setFocus();
        Form().SelectInputLine(2);
        QVERIFY(Form().InputMemo->hasFocus());
        QVERIFY(!frameShown());
        const int y = int(Plot().PanelRect(1).center().y());
        const QPoint sample(int(std::lround(Plot().XOfSecond(double(Midnight + 7)))), y);

        QTest::mouseMove(&Plot(), QPoint(Plot().width() / 2, y));
        QTRY_VERIFY(Plot().hasFocus());
        QVERIFY(frameShown());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
        QVERIFY(Plot().Zoomed());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QVERIFY(!Plot().Zoomed());
        QCOMPARE(Form().DocState(), dsUnchanged); // no key reached the pane

        QTest::mouseMove(Form().InputMemo->viewport(), QPoint(20, 20));
        QTRY_VERIFY(Form().InputMemo->hasFocus());
        QVERIFY(!frameShown());

        // The pointer brought the keys: the first click picks a line, as the next one does.
        QTest::mouseMove(&Plot(), sample);
        QTRY_VERIFY(Plot().hasFocus());
        QTest::mouseClick(&Plot(), Qt::LeftButton, {}, sample);
        QCOMPARE(Form().InputMemo->SelectedText(), GapLines[5]);
        QTest::mouseMove(Form().InputMemo->viewport(), QPoint(20, 20));
        QVERIFY(Plot().hasFocus()); // kept once clicked
        QVERIFY(frameShown());
        Form().SelectInputLine(2);
        QTest::mouseClick(&Plot(), Qt::LeftButton, {}, sample);
        QCOMPARE(Form().InputMemo->SelectedText(), GapLines[5]);

        // Another widget takes the keys while the pointer is over the plot: a click there takes
        // them back and picks the line, as any click on the plot under the pointer does.
        Form().InputMemo->setFocus(Qt::MouseFocusReason);
        QVERIFY(!Plot().hasFocus());
        Form().SelectInputLine(0);
        QTest::mouseClick(&Plot(), Qt::LeftButton, {}, sample);
        QVERIFY(Plot().hasFocus());
        QCOMPARE(Form().InputMemo->SelectedText(), GapLines[5]);
    }

    // The time labels at either end stay clear of the frame that shows the keys (an end label
    // once ran under it, its last digit cut off).
    void theEndTimeLabelsStayInsideTheKeyFrame()
    {
        CreateWindows();
        QVERIFY(ShowMainWindow());
        Form().resize(1000, 600);
        // A whole day and the next midnight, whose label lies under the right edge of the panels.
        const QString file = Path(QStringLiteral("day.txt"));
        QVERIFY(WriteBytes(file, FileText({QStringLiteral("2024 03 15 00 00 00 100.0 -20.0 300.5"),
                                           QStringLiteral("2024 03 15 12 00 00 101.0 -21.0 301.5"),
                                           QStringLiteral("2024 03 15 23 59 59 102.0 -22.0 302.5"),
                                           QStringLiteral("2024 03 16 00 00 00 102.0 -22.0 302.5")})));
        Form().LoadInputFile(file);
        QTRY_COMPARE(Plot().Data().Samples().Size(), std::size_t(4));
        const int total = Form().Splitter2->width();
        Form().Splitter2->setSizes({total / 3, total - total / 3 - 3});
        QVERIFY(QTest::qWaitForWindowActive(&Form()));
        QTest::mouseMove(&Plot(), Plot().PanelRect(1).center().toPoint());
        QTRY_VERIFY(Plot().hasFocus());
        const QImage image = Plot().grab().toImage();
        const QColor frame = Plot().palette().color(QPalette::Active, QPalette::Highlight);
        const int top = int(std::ceil(Plot().PanelRect(2).bottom())) + 2;
        constexpr int Clearance = 4; // the frame's two pixels and two of room
        int labelled = 0;
        for (int y = top; y < image.height() - Clearance; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel(image.pixel(x, y));
                const bool ink = pixel != frame && pixel.lightness() < 160;
                labelled += ink;
                const bool nearEdge = x < Clearance || x >= image.width() - Clearance;
                QVERIFY2(!(ink && nearEdge), qPrintable(QStringLiteral("label ink at %1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY(labelled > 0); // the labels are there
    }

    void anEmptyPlotShowsAHintInsteadOfAnAxis()
    {
        CreateWindows();
        QVERIFY(ShowMainWindow());
        Form().resize(1000, 600);
        const QString empty = QStringLiteral("No samples to plot.\nOpen a text datafile (File > Open) to see its samples here.");
        QCOMPARE(Plot().Hint(), empty);
        const QString svg = Path(QStringLiteral("empty.svg"));
        QVERIFY(Plot().SaveImage(svg, Plot().ImageTitle(QString())));
        const QByteArray drawn = ReadBytes(svg);
        QVERIFY(drawn.contains("No samples to plot."));
        for (const char* axis : {"1899", " UT", "00:00", "(nT)"})
            QVERIFY2(!drawn.contains(axis), axis);
        // A text with no sample in it says so; a file with samples draws them.
        const QString garbage = Path(QStringLiteral("garbage.txt"));
        QVERIFY(WriteBytes(garbage, "not a sample\r\nnor this\r\n"));
        Form().LoadInputFile(garbage);
        QCOMPARE(Plot().Hint(), QStringLiteral("No samples to plot:\nno line of the input reads as a sample."));
        const QString file = Path(QStringLiteral("gap.txt"));
        QVERIFY(WriteBytes(file, FileText(GapLines)));
        Form().LoadInputFile(file);
        QCOMPARE(Plot().Hint(), QString());
        QVERIFY(Plot().SaveImage(svg, Plot().ImageTitle(file)));
        QVERIFY(ReadBytes(svg).contains(" UT"));
    }

    // An input with a measured F gets a fourth panel; an IAGA-2002 file's panels are named by
    // its own elements, the line format's by the settings' components.
    void theInputsOwnElementsNameThePanels()
    {
        CreateWindows();
        QVERIFY(ShowMainWindow());
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        const QString iaga = Path(QStringLiteral("bou.sec"));
        QVERIFY(WriteBytes(iaga, ReadBytes(QStringLiteral(IMF_SOURCE_DIR "/tests/data/iaga2002input/BOU20180901vsec.sec"))));
        Form().LoadInputFile(iaga);
        QCOMPARE(Plot().Data().Samples().Size(), std::size_t(3631));
        QCOMPARE(Plot().Data().Components(), 4);
        QStringList names;
        for (int c = 0; c < Plot().Data().Components(); ++c)
            names << Plot().PanelName(c);
        QCOMPARE(names, (QStringList{"H (nT)", "E (nT)", "Z (nT)", "F (nT)"}));
        // The panels stack down the plot, each under the one before, the time axis under the last.
        for (int c = 1; c < 4; ++c)
            QVERIFY(Plot().PanelRect(c).top() > Plot().PanelRect(c - 1).bottom());
        QVERIFY(Plot().PanelRect(3).bottom() < Plot().height());
        QVERIFY(Plot().RawTrace(3).HasRange);
        QVERIFY(std::fabs(Plot().RawTrace(3).Min - 51965.0f) < 20);

        LoadGapLines();
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        QCOMPARE(Plot().Data().Components(), 3);
        names.clear();
        for (int c = 0; c < Plot().Data().Components(); ++c)
            names << Plot().PanelName(c);
        QCOMPARE(names, (QStringList{"X (nT)", "Y (nT)", "Z (nT)"}));
    }

    // A panel's name stands beside it, on end at the plot's left edge: the bold values a run
    // draws never cover it, and it covers none of them, also where the panel is small.
    void thePanelNamesStayReadableBesideTheValues_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("roomy") << QSize(1000, 600);
        QTest::newRow("small, as at scale 2") << QSize(683, 384);
    }
    void thePanelNamesStayReadableBesideTheValues()
    {
        QFETCH(QSize, size);
        LoadGapLines();
        Form().resize(size);
        const int plotWidth = Form().Splitter2->width() / 3;
        Form().Splitter2->setSizes({Form().Splitter2->width() - plotWidth - 3, plotWidth});
        QTRY_COMPARE(Plot().width(), plotWidth);
        Plot().BeginRun(1);
        // Values at the top of each panel's range, where a name inside the panel would stand.
        for (std::int64_t s = Midnight; s <= Midnight + 8; ++s)
            Plot().AddGridValue(Grid(s, true, s == Midnight + 4 ? 100.0 : 151.0, s == Midnight + 4 ? -51.0 : -20.0,
                                     s == Midnight + 4 ? 300.5 : 351.5));
        Plot().EndRun();
        const QImage image = Plot().grab().toImage();
        const auto isValue = [](const QColor& colour) {
            return colour.blue() > 100 && colour.red() < 60 && colour.green() < 90;
        };
        for (int c = 0; c < Plot().Data().Components(); ++c) {
            const QRect panel = Plot().PanelRect(c).toRect();
            int namePixels = 0, valuePixelsBeside = 0, valuePixelsAtTheTop = 0;
            for (int y = panel.top(); y <= panel.bottom(); ++y)
                for (int x = 1; x < 16; ++x) {
                    const QColor colour(image.pixel(x, y));
                    namePixels += qGray(colour.rgb()) < 80 ? 1 : 0;
                    valuePixelsBeside += isValue(colour) ? 1 : 0;
                }
            for (int y = panel.top() + 1; y < panel.top() + 14; ++y)
                for (int x = panel.left() + 2; x < panel.left() + 40; ++x)
                    valuePixelsAtTheTop += isValue(QColor(image.pixel(x, y))) ? 1 : 0;
            QVERIFY2(namePixels > 10, qPrintable(Plot().PanelName(c)));
            QCOMPARE(valuePixelsBeside, 0);
            QVERIFY2(valuePixelsAtTheTop > 10, qPrintable(Plot().PanelName(c))); // not hidden under a name
        }
    }

    void zoomAndPanMoveTheThreeAxesTogether()
    {
        LoadGapLines();
        const double start = double(Midnight), end = double(Midnight + 8);
        QCOMPARE(Plot().ViewStart(), start);
        QCOMPARE(Plot().ViewEnd(), end);
        const auto aligned = [&] {
            for (int c = 1; c < Plot().Data().Components(); ++c) {
                if (Plot().PanelRect(c).left() != Plot().PanelRect(0).left() ||
                    Plot().PanelRect(c).width() != Plot().PanelRect(0).width())
                    return false;
            }
            return true;
        };
        QVERIFY(aligned());
        // Zoomed into the first three seconds (the wheel, about the mouse): every value axis
        // scales to what is shown there, not to the later, larger values.
        const QPoint first(int(std::lround(Plot().XOfSecond(start))), int(Plot().PanelRect(0).center().y()));
        QWheelEvent wheel(first, Plot().mapToGlobal(first), QPoint(), QPoint(0, 120 * 3), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Plot(), &wheel);
        QVERIFY(Plot().Zoomed());
        QCOMPARE(Plot().ViewStart(), start);
        QVERIFY(Plot().ViewEnd() < end);
        QVERIFY(aligned());
        const double shownEnd = Plot().ViewEnd();
        QVERIFY(shownEnd >= start + 3 && shownEnd < start + 7);
        for (const auto& [c, low, high] : {std::tuple{0, 100.0, 104.0}, std::tuple{1, -24.0, -20.0},
                                           std::tuple{2, 300.5, 304.5}}) {
            const auto [shownLow, shownHigh] = Plot().ValueRange(c);
            QVERIFY2(shownLow < low && shownLow > low - 1 && shownHigh > high && shownHigh < high + 1,
                     qPrintable(QStringLiteral("component %1: %2 to %3").arg(c).arg(shownLow).arg(shownHigh)));
        }
        // Keys: + halves the span, - doubles it back; a drag moves the span; Home shows everything.
        Plot().setFocus();
        const double span = Plot().ViewEnd() - Plot().ViewStart();
        QTest::keyClick(&Plot(), Qt::Key_Plus);
        QVERIFY(std::fabs(Plot().ViewEnd() - Plot().ViewStart() - span / 2) < 1e-3);
        QTest::keyClick(&Plot(), Qt::Key_Minus);
        const double before = Plot().ViewStart();
        const int y = int(Plot().PanelRect(1).center().y());
        QTest::mousePress(&Plot(), Qt::LeftButton, {}, QPoint(500, y));
        QTest::mouseMove(&Plot(), QPoint(400, y));
        QTest::mouseRelease(&Plot(), Qt::LeftButton, {}, QPoint(400, y));
        QVERIFY(Plot().ViewStart() > before);
        QVERIFY(aligned());
        QTest::keyClick(&Plot(), Qt::Key_Home);
        QVERIFY(!Plot().Zoomed());
        QCOMPARE(Plot().ViewStart(), start);
        QCOMPARE(Plot().ViewEnd(), end);
    }

    void theScreenDrawsWhatASavedPlotHoldsAsTheRunGoes()
    {
        LoadGapLines();
        const auto whole = [&] {
            QImage image(Plot().size(), QImage::Format_RGB32);
            QPainter painter(&image);
            Plot().Render(painter, Plot().size());
            return image;
        };
        const auto screen = [&] { return Plot().grab().toImage().convertToFormat(QImage::Format_RGB32); };
        // Without the keys: the frame that shows them is the screen's own.
        QTest::mouseMove(Form().InputMemo->viewport(), QPoint(10, 10));
        Form().InputMemo->setFocus();
        QTRY_VERIFY(!Plot().hasFocus());
        Plot().BeginRun(5);
        QCOMPARE(screen(), whole());
        // The samples' layer is kept: values, a missing time, a mark and a value beyond the samples'
        // range (the scales change) are drawn over it as a whole drawing draws them.
        Plot().AddGridValue(Grid(Midnight, true, 100.5, -20.5, 300.25));
        Plot().AddGridValue(Grid(Midnight + 5, false));
        Plot().AddAnsweredLine(3);
        QCOMPARE(screen(), whole());
        Plot().AddGridValue(Grid(Midnight + 10, true, 170, -60, 320));
        QCOMPARE(screen(), whole());
        Plot().ZoomBy(0.5);
        QCOMPARE(screen(), whole());
    }

    // A saved picture's title stays whole on a narrow plot (it goes on to a second line instead of
    // running off the edge, the file's name cut), and the labels under it are drawn as on the
    // screen (the title's bold font once ran on into every label).
    void aSavedPicturesTitleStaysWholeAndLeavesTheLabelsAsTheyAre()
    {
        LoadGapLines();
        const int total = Form().Splitter2->width();
        Form().Splitter2->setSizes({total - 303, 300});
        QTRY_COMPARE(Plot().width(), 300);
        const QSize size = Plot().size();
        const QString title = Plot().ImageTitle(Path(QStringLiteral("a-long-name-for-the-days-input-file.txt")));
        QImage titled(size, QImage::Format_RGB32), plain(size, QImage::Format_RGB32);
        {
            QPainter painter(&titled);
            Plot().Render(painter, size, title);
        }
        {
            QPainter painter(&plain);
            Plot().Render(painter, size);
        }
        // The time labels under the panels, where a title moves nothing.
        const int labels = int(std::ceil(Plot().PanelRect(2).bottom())) + 2;
        QCOMPARE(titled.copy(0, labels, size.width(), size.height() - labels),
                 plain.copy(0, labels, size.width(), size.height() - labels));
        // The title's lines keep clear of the right edge.
        int ink = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const bool dark = QColor(titled.pixel(x, y)).lightness() < 128;
                ink += dark;
                QVERIFY2(!(dark && x >= size.width() - 4), qPrintable(QStringLiteral("title ink at %1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY(ink > 0);
    }

    void savePlotAsWritesPngAndSvgAtThePlotsSize()
    {
        LoadGapLines();
        Plot().BeginRun(5);
        Plot().AddGridValue(Grid(Midnight, true, 100.5, -20.5, 300.25));
        Plot().AddGridValue(Grid(Midnight + 5, false));
        const QSize size = Plot().size();
        QVERIFY(size.width() > 100 && size.height() > 100);
        const QString png = Path(QStringLiteral("plot.png")), svg = Path(QStringLiteral("plot.svg"));
        FDialogs->FileAnswers = {png, svg};
        Form().SavePlotAs1->trigger();
        Form().SavePlotAs1->trigger();
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(2));
        QCOMPARE(FDialogs->FileDialogs[0].Name, QStringLiteral("SavePlotDialog"));
        // A name of the station and the day shown, in the output folder; then in the folder last chosen.
        const QString station = QString::fromStdString(HeaderIDC);
        QCOMPARE(FDialogs->FileDialogs[0].FileName,
                 QDir(Form().RunBaseDir()).filePath(station + QStringLiteral("_2024-03-15.png")));
        QCOMPARE(FDialogs->FileDialogs[1].FileName, Path(station + QStringLiteral("_2024-03-15.png")));
        QVERIFY(FDialogs->Boxes.empty());
        const QImage image(png);
        QCOMPARE(image.size(), size);
        // Not blank: the plot is drawn in it, and a title line above the panels.
        const auto drawnIn = [&](const QRect& area) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (image.pixel(x, y) != image.pixel(0, 0))
                        return true;
            return false;
        };
        QVERIFY(drawnIn(QRect(80, size.height() / 3, size.width() - 100, size.height() / 3)));
        QVERIFY(drawnIn(QRect(64, 6, 200, 22)));
        // The station code (IDC), the time shown and the file's name.
        const QString title = Plot().ImageTitle(Path(QStringLiteral("gap.txt")));
        QCOMPARE(title, QStringLiteral("%1, 2024-03-15 00:00:00 to 2024-03-15 00:00:08 UT, gap.txt")
                            .arg(QString::fromStdString(HeaderIDC)));
        QVERIFY(ReadBytes(svg).contains(("<title>" + title + "</title>").toUtf8()));

        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
        // Its width and height at 96 pixels to the inch, as browsers count them.
        const QString head = QString::fromLatin1(ReadBytes(svg).left(400));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"")).match(head);
        QVERIFY2(match.hasMatch(), qPrintable(head));
        QCOMPARE(std::lround(match.captured(1).toDouble() * 96 / 25.4), long(size.width()));
        QCOMPARE(std::lround(match.captured(2).toDouble() * 96 / 25.4), long(size.height()));
        // A file that cannot be written: a box, not a crash.
        FDialogs->FileAnswers = {Path(QStringLiteral("no/such/folder/plot.png"))};
        Form().SavePlotAs1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QVERIFY(FDialogs->Boxes[0].Text.startsWith(QStringLiteral("Could not save ")));
    }

    void theSplitterPlacementComesBackAfterARestart()
    {
        int plotWidth = 0;
        {
            CreateWindows();
            QVERIFY(ShowMainWindow());
            Form().setGeometry(100, 120, 640, 420); // frame and all on the 800-pixel screen
            QTRY_COMPARE(Form().geometry(), QRect(100, 120, 640, 420));
            const int total = Form().Splitter2->width();
            Form().Splitter2->setSizes({440, total - 443});
            plotWidth = Form().PlotView->width();
            QCOMPARE(plotWidth, total - 443);
            QVERIFY(Form().close());
        }
        FWindows.reset();
        ResetSettings();
        CreateWindows();
        QVERIFY(ShowMainWindow());
        QTRY_COMPARE(Form().geometry(), QRect(100, 120, 640, 420));
        QTRY_COMPARE(Form().PlotView->width(), plotWidth);
        QCOMPARE(Form().Panel2->parentWidget(), static_cast<QWidget*>(Form().Splitter2));
    }
};

IMF_QT_TEST_MAIN(PlotViewTest)
#include "plotview_test.moc"
