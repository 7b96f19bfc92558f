// SPDX-License-Identifier: BSD-3-Clause
#include "window/plotview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QTextOption>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "settings/stationsettings.h"
#include "util/datetime.h"
#include "window/textpane.h"

namespace {

// Room around the panels: value labels on the left, time labels below.
constexpr double LeftRoom = 64, RightRoom = 10, TopRoom = 6, BottomRoom = 34, PanelGap = 8;
constexpr double TitleRoom = 22; // a saved picture's title line above the panels
constexpr int FocusFrame = 2;     // pixels of the frame that shows the plot has the keys
constexpr double MinimumSpan = 2;     // seconds: the closest zoom
constexpr double ClickReach = 5;      // pixels between a click and the sample it picks
constexpr double DragThreshold = 4;   // pixels of movement that make a press a drag
constexpr int FontPixels = 11;
constexpr double NameColumn = FontPixels + 5; // the left room's edge, where each panel's name stands on end

const QColor RawColour(140, 165, 205);
const QColor GridColour(0, 45, 150);
const QColor MissingColour(215, 0, 0);
const QColor SkippedColour(235, 130, 0);
const QColor BreakColour(160, 0, 170);
const QColor FrameColour(120, 120, 120);
const QColor RuleColour(232, 232, 232);

// The panels' layout for a size.
struct TLayout {
    std::array<QRectF, PlotComponents> Panels;
    int Count = FieldPlotComponents; // the panels in use, from the first
    double Left = 0, Width = 1;
};

// panels stacked panels; top: the room above the first one.
TLayout LayoutFor(const QSizeF& size, int panels, double top = TopRoom)
{
    TLayout layout;
    layout.Count = panels;
    layout.Left = LeftRoom;
    layout.Width = std::max(1.0, size.width() - LeftRoom - RightRoom);
    const double height = std::max(3.0, (size.height() - top - BottomRoom - (panels - 1) * PanelGap) / panels);
    for (int c = 0; c < panels; ++c)
        layout.Panels[static_cast<std::size_t>(c)] =
            QRectF(LeftRoom, top + c * (height + PanelGap), layout.Width, height);
    return layout;
}

int ColumnsOf(const TLayout& layout)
{
    return std::max(1, static_cast<int>(std::lround(layout.Width)));
}

// A step of 1, 2 or 5 times a power of ten, at least raw.
double NiceStep(double raw)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// Time steps that read well on a clock.
double TimeStep(double span, double width)
{
    static constexpr double Steps[] = {1,    2,    5,     10,    15,    30,    60,     120,    300,    600,
                                       900,  1800, 3600,  7200,  10800, 21600, 43200,  86400,  172800, 432000,
                                       864000, 1728000};
    const double wanted = span * 80.0 / std::max(1.0, width); // a label every 80 pixels at least
    for (const double step : Steps)
        if (step >= wanted)
            return step;
    return Steps[std::size(Steps) - 1];
}

QString ClockText(std::int64_t second, bool withSeconds)
{
    const std::int64_t s = ((second % 86400) + 86400) % 86400;
    char text[16];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    else
        std::snprintf(text, sizeof text, "%02d:%02d", int(s / 3600), int(s / 60 % 60));
    return QString::fromLatin1(text);
}

QString DateText(std::int64_t second)
{
    const std::int64_t day = second >= 0 ? second / 86400 : -((-second + 86399) / 86400);
    const TDateParts parts = DecodeDate(static_cast<int>(day));
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.Year, parts.Month, parts.Day);
    return QString::fromLatin1(text);
}

// The name of component c: the input's own element letter where its header gives one (an
// IAGA-2002 file), otherwise the settings' component letters.
QString ComponentName(const TPlotData& data, int c)
{
    const std::size_t at = static_cast<std::size_t>(c);
    const char element = data.ElementOf(c);
    const QString letter = element != 0 && element != ' '                  ? QString(QLatin1Char(element))
                           : at < HeaderCOMP.size() && HeaderCOMP[at] != ' ' ? QString::fromLatin1(&HeaderCOMP[at], 1)
                           : c == static_cast<int>(FComponent)              ? QStringLiteral("F")
                                                                            : QString::number(c + 1);
    return letter + QStringLiteral(" (nT)");
}

std::pair<double, double> ScaleOf(const TPlotTrace& raw, const TPlotTrace& grid)
{
    bool any = false;
    double low = 0, high = 1;
    for (const TPlotTrace* trace : {&raw, &grid}) {
        if (!trace->HasRange)
            continue;
        low = any ? std::min(low, double(trace->Min)) : trace->Min;
        high = any ? std::max(high, double(trace->Max)) : trace->Max;
        any = true;
    }
    if (!any)
        return {0, 1};
    if (high - low < 1e-3) {
        low -= 1;
        high += 1;
    }
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
}

// Where a second lies on the time axis the three panels share.
struct TTimeScale {
    double Start = 0, Left = 0, PerSecond = 1;
    double XOf(double second) const { return Left + (second - Start) * PerSecond; }
};

// Where a value lies in one panel, whose range is [Low, High].
struct TValueScale {
    double Low = 0, High = 1, Bottom = 0, PerValue = 1;
    TValueScale(const QRectF& panel, double low, double high)
        : Low(low), High(high), Bottom(panel.bottom()), PerValue(panel.height() / (high - low))
    {
    }
    double YOf(double value) const { return Bottom - (value - Low) * PerValue; }
};

// A saved picture's title, whole however narrow the picture: on as many lines as it takes
// (a long file name broken anywhere). Drawn when draw is set; either way the room above
// the first panel, which both layers must agree on.
double DrawTitle(QPainter& painter, const QSize& size, const QString& title, bool draw)
{
    if (title.isEmpty())
        return TopRoom;
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(FontPixels + 2);
    font.setBold(true);
    painter.setFont(font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QRectF room(LeftRoom, TopRoom + 3, std::max(1.0, size.width() - LeftRoom - RightRoom), size.height());
    const QRectF used = painter.boundingRect(room, title, option);
    if (draw) {
        painter.setPen(Qt::black);
        painter.drawText(room, title, option);
    }
    painter.restore();
    return std::max(TopRoom + TitleRoom, used.bottom() + 4);
}

// Nothing to draw: a short hint instead of axes over no time at all.
void DrawHint(QPainter& painter, const QSize& size, double top, const QString& hint)
{
    QFont font = painter.font();
    font.setPixelSize(FontPixels + 1);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(FrameColour);
    painter.drawText(QRectF(0, top, size.width(), size.height() - top), Qt::AlignCenter | Qt::TextWordWrap, hint);
}

// The time ticks every step over [start, end], shared by the three panels.
std::vector<std::int64_t> TimeTicks(double start, double end, double step)
{
    std::vector<std::int64_t> ticks;
    for (double t = std::ceil(start / step) * step; t <= end && ticks.size() < 400; t += step)
        ticks.push_back(static_cast<std::int64_t>(t));
    return ticks;
}

// Stretches of missing grid times as bars on the time axis, at least a pixel or two wide;
// bars that touch are drawn as one.
std::vector<std::pair<double, double>> MissingBars(const std::vector<TPlotStretch>& stretches,
                                                   const TTimeScale& time, double end)
{
    std::vector<std::pair<double, double>> bars;
    for (const TPlotStretch& stretch : stretches) {
        if (double(stretch.Last) < time.Start || double(stretch.First) > end)
            continue;
        const double from = time.XOf(double(stretch.First)) - 1, to = time.XOf(double(stretch.Last)) + 1;
        if (!bars.empty() && from <= bars.back().second)
            bars.back().second = std::max(bars.back().second, to);
        else
            bars.emplace_back(from, to);
    }
    return bars;
}

// The x of each mark in view, one of each kind a pixel column: a month of marks costs
// no more to draw than the columns.
std::vector<std::pair<double, TPlotMarkKind>> MarkPlaces(const std::vector<TPlotMark>& marks,
                                                         const TTimeScale& time, double end, int columns)
{
    std::vector<std::pair<double, TPlotMarkKind>> places;
    std::vector<char> taken(static_cast<std::size_t>(columns) * 2, 0);
    for (const TPlotMark& mark : marks) {
        const double second = static_cast<double>(mark.Second);
        if (second < time.Start || second > end)
            continue;
        const std::size_t column = std::min<std::size_t>(
            static_cast<std::size_t>((second - time.Start) * time.PerSecond), static_cast<std::size_t>(columns - 1));
        char& seen = taken[column * 2 + (mark.Kind == TPlotMarkKind::SkippedLine ? 0 : 1)];
        if (!seen)
            places.emplace_back(time.XOf(second), mark.Kind);
        seen = 1;
    }
    return places;
}

// A panel's rules at the time ticks and at round values, the values labelled on the left.
// Only the samples' layer draws them; both layers leave the painter in the same state.
void DrawRules(QPainter& painter, const QRectF& panel, const std::vector<std::int64_t>& ticks,
               const TTimeScale& time, const TValueScale& value, bool samples)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(RuleColour, 0));
    if (!samples)
        return;
    for (const std::int64_t tick : ticks)
        painter.drawLine(QPointF(time.XOf(double(tick)), panel.top()), QPointF(time.XOf(double(tick)), panel.bottom()));
    const double valueStep = NiceStep((value.High - value.Low) / std::max(2.0, panel.height() / 28.0));
    const int decimals = valueStep >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(valueStep) - 1e-9));
    for (double v = std::ceil(value.Low / valueStep) * valueStep; v <= value.High; v += valueStep) {
        const double y = value.YOf(v);
        painter.setPen(QPen(RuleColour, 0));
        painter.drawLine(QPointF(panel.left(), y), QPointF(panel.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(NameColumn, y - FontPixels, LeftRoom - 6 - NameColumn, 2 * FontPixels),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(std::fabs(v) < valueStep / 2 ? 0.0 : v, 'f', decimals));
    }
}

// The strokes of one trace with the painter's pen; doubled: each drawn again a pixel to the right.
// polyline is storage kept from stroke to stroke.
void DrawStrokes(QPainter& painter, const TPlotTrace& trace, bool doubled, const TTimeScale& time,
                 const TValueScale& value, QPolygonF& polyline)
{
    for (std::size_t k = 0; k < trace.StrokeCount(); ++k) {
        const std::size_t from = trace.StrokeBegin(k), to = trace.StrokeEnds[k];
        polyline.resize(static_cast<qsizetype>(to - from));
        for (std::size_t i = from; i < to; ++i)
            polyline[static_cast<qsizetype>(i - from)] =
                QPointF(time.XOf(trace.Points[i].Second), value.YOf(trace.Points[i].Value));
        for (int pass = 0; pass < (doubled ? 2 : 1); ++pass) {
            if (pass == 1)
                polyline.translate(1, 0);
            if (polyline.size() == 1)
                painter.drawPoint(polyline.front());
            else
                painter.drawPolyline(polyline);
        }
    }
}

// The samples, thin and light (samples' layer); then the grid values, bold (run's layer).
// Leaves smoothing off.
void DrawTraces(QPainter& painter, const TPlotTrace& rawTrace, const TPlotTrace& gridTrace, const TTimeScale& time,
                const TValueScale& value, int columns, bool samples, bool run, QPolygonF& polyline)
{
    for (const auto& [trace, pen] :
         {std::pair<const TPlotTrace*, QPen>{&rawTrace, QPen(RawColour, 1)},
          std::pair<const TPlotTrace*, QPen>{&gridTrace, QPen(GridColour, 2.2)}}) {
        if (trace == &rawTrace ? !samples : !run)
            continue;
        // Smoothing costs a third of a day's drawing; it only shows where the points lie apart.
        const bool sparse = trace->Points.size() * 3 < std::size_t(columns);
        painter.setRenderHint(QPainter::Antialiasing, trace == &gridTrace && sparse);
        // A wide pen over thousands of points costs twenty times a thin one: a dense bold
        // line is a thin one drawn twice, a pixel apart.
        const bool doubled = trace == &gridTrace && !sparse;
        painter.setPen(doubled ? QPen(GridColour, 1) : pen);
        DrawStrokes(painter, *trace, doubled, time, value, polyline);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// Where the run went on after a break or skipped a line, and the grid times it wrote as
// missing, on the time axis.
void DrawRunMarks(QPainter& painter, const QRectF& panel, const std::vector<std::pair<double, TPlotMarkKind>>& marks,
                  const std::vector<std::pair<double, double>>& missing)
{
    for (const auto& [x, kind] : marks) {
        if (kind == TPlotMarkKind::AnsweredBreak) {
            painter.setPen(QPen(BreakColour, 1, Qt::DashLine));
            painter.drawLine(QPointF(x, panel.top()), QPointF(x, panel.bottom()));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SkippedColour);
            painter.drawPolygon(QPolygonF({QPointF(x - 4, panel.top()), QPointF(x + 4, panel.top()),
                                           QPointF(x, panel.top() + 7)}));
            painter.setBrush(Qt::NoBrush);
        }
    }
    for (const auto& [from, to] : missing)
        painter.fillRect(QRectF(from, panel.bottom() - 5, to - from, 5), MissingColour);
}

// The panel's frame, and its component's name on end at the left edge beside it, where no
// value is drawn over it and it covers none, however small the panel; without its unit where
// the panel is too short for it. font is put back after the bold name.
void DrawPanelFrame(QPainter& painter, const QRectF& panel, const QString& name, const QFont& font, const QFont& bold)
{
    painter.setPen(QPen(FrameColour, 0));
    painter.drawRect(panel);
    painter.setFont(bold);
    const QFontMetricsF metrics(bold);
    const QString shown = metrics.horizontalAdvance(name) <= panel.height() ? name : name.section(QLatin1Char(' '), 0, 0);
    painter.save();
    painter.translate(2, panel.center().y());
    painter.rotate(-90);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(-panel.height() / 2, 0, panel.height(), NameColumn - 2), Qt::AlignCenter, shown);
    painter.restore();
    painter.setFont(font);
}

// The time axis under the last panel: clock times in UT and the date where a day begins.
// The ticks go over the frame, with the run's layer; their labels with the samples'.
void DrawTimeAxis(QPainter& painter, const QSize& size, const QRectF& last, const std::vector<std::int64_t>& ticks,
                  double step, const TTimeScale& time, const QFontMetricsF& metrics, bool samples, bool run)
{
    painter.setPen(Qt::black);
    const bool withSeconds = step < 60;
    const bool daysOnly = step >= 86400;
    bool firstTick = true;
    // A label centred under its tick, moved inside the drawing at either end, clear of the
    // frame that shows the keys. A label that would run into the one before it on its row is
    // left out (a narrow plot).
    const auto label = [&](double x, double top, const QString& text, double& rowEnd) {
        const double width = metrics.horizontalAdvance(text) + 4;
        const double edge = FocusFrame + 2;
        const double left = std::clamp(x - width / 2, edge, std::max(edge, double(size.width()) - edge - width));
        if (left < rowEnd)
            return;
        painter.drawText(QRectF(left, top, width, FontPixels + 3), Qt::AlignCenter, text);
        rowEnd = left + width + 2;
    };
    const double clockTop = last.bottom() + 3, dateTop = last.bottom() + 4 + FontPixels;
    double clockEnd = -1, dateEnd = -1;
    for (const std::int64_t tick : ticks) {
        const double x = time.XOf(double(tick));
        if (run)
            painter.drawLine(QPointF(x, last.bottom()), QPointF(x, last.bottom() + 3));
        if (!samples)
            continue;
        // The first clock time says that the times are UT.
        const QString clock = daysOnly ? DateText(tick) : ClockText(tick, withSeconds);
        label(x, clockTop, firstTick ? clock + QStringLiteral(" UT") : clock, clockEnd);
        if (!daysOnly && (firstTick || tick % 86400 == 0))
            label(x, dateTop, DateText(tick), dateEnd);
        firstTick = false;
    }
}

} // namespace

bool TPlotView::TPromptWatch::PromptLineError(int lineIndex, int charPos, int length, const std::string& message)
{
    const bool ok = Inner && Inner->PromptLineError(lineIndex, charPos, length, message);
    if (!ok)
        return ok;
    if (QThread::currentThread() == FView.thread()) {
        FView.AddAnsweredLine(lineIndex);
    } else {
        const std::lock_guard<std::mutex> lock(FView.FQueue->Lock);
        FView.FQueue->AnsweredLines.push_back(lineIndex);
    }
    return ok;
}

TPlotView::TPlotView(QWidget* parent) : QWidget(parent), FQueue(std::make_shared<TQueue>())
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFeedTimer.setInterval(FeedIntervalMs);
    connect(&FFeedTimer, &QTimer::timeout, this, &TPlotView::FeedTick);
    FReloadTimer.setSingleShot(true);
    connect(&FReloadTimer, &QTimer::timeout, this, &TPlotView::StartReading);
    FReadTimer.setSingleShot(true);
    connect(&FReadTimer, &QTimer::timeout, this, [this] { ReadStep(true); });
}

TPlotView::~TPlotView() = default;

void TPlotView::WatchInput(TTextPane* pane)
{
    FInput = pane;
    FSamplesStale = true;
    FReloadTimer.start(0);
}

void TPlotView::InputChanged(bool wholeText)
{
    // A read in progress is of a text that is no more.
    FReadTimer.stop();
    FReading = false;
    FSamplesStale = true;
    if (wholeText && FData.Samples().Size() > 0) {
        FData.ClearSamples();
        Changed();
    }
    FReloadTimer.start(wholeText ? 0 : EditRestMs);
}

void TPlotView::StartReading()
{
    FReloadTimer.stop();
    FReadTimer.stop();
    FSamplesStale = true;
    FReading = true;
    FReadNext = 0;
    const int lines = FInput ? FInput->LineCount() : 0;
    // A long text's old samples go first, so that two sets of a month's are never held at once.
    if (lines > FKeepSamplesLines && FData.Samples().Size() > 0) {
        FData.ClearSamples();
        Changed();
    }
    FData.BeginSamples(static_cast<std::size_t>(lines));
    ReadStep(true);
}

void TPlotView::ReloadSamples()
{
    StartReading();
    if (FReading) {
        FReadTimer.stop();
        ReadStep(false);
    }
}

void TPlotView::TakeSamples(TPlotData&& samples)
{
    FReloadTimer.stop();
    FReadTimer.stop();
    FReading = false;
    FSamplesStale = false;
    FData.TakeSamples(std::move(samples));
    Changed();
}

void TPlotView::ReadStep(bool budgeted)
{
    if (!FReading)
        return;
    ++FReadSteps;
    // Lines between looks at the clock.
    const int chunk = FReadStepLines > 0 ? FReadStepLines : 4096;
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::milliseconds(ReadStepMs);
    const TLineText* text = FInput ? &FInput->Text() : nullptr;
    const int count = text ? text->LineCount() : 0;
    std::string line;
    while (FReadNext < count) {
        const int stop = std::min(count, FReadNext + chunk);
        for (; FReadNext < stop; ++FReadNext) {
            line.clear();
            text->AppendLatin1(FReadNext, line);
            FData.AddInputLine(FReadNext, line);
        }
        if (budgeted && FReadNext < count &&
            (FReadStepLines > 0 || std::chrono::steady_clock::now() - start >= budget)) {
            FReadTimer.start(0);
            return;
        }
    }
    FReading = false;
    FSamplesStale = false;
    FData.FinishSamples();
    Changed();
}

void TPlotView::BeginRun(int period, TDayFileSpan span)
{
    // An edit not yet read is read now, in steps as the run goes.
    if (FSamplesStale && !FReading)
        StartReading();
    {
        const std::lock_guard<std::mutex> lock(FQueue->Lock);
        FQueue->Values.clear();
        FQueue->AnsweredLines.clear();
    }
    FData.ClearRun(period, span);
    FFeedTimer.start();
    // No drawing yet: the first values, or the end, draw the cleared run, so a
    // short run costs one drawing, not two.
}

void TPlotView::EndRun()
{
    FFeedTimer.stop();
    TakeQueuedValues();
    Changed(); // also when the run gave nothing: the last run's values are gone
}

void TPlotView::DropRun()
{
    FFeedTimer.stop();
    {
        const std::lock_guard<std::mutex> lock(FQueue->Lock);
        FQueue->Values.clear();
        FQueue->AnsweredLines.clear();
    }
    FData.ClearRun(FData.Grid().Step);
    Changed();
}

TGridValueEvent TPlotView::GridValueEvent() const
{
    std::shared_ptr<TQueue> queue = FQueue;
    return [queue](const TGridValue& value) {
        const std::lock_guard<std::mutex> lock(queue->Lock);
        queue->Values.push_back(value);
    };
}

void TPlotView::AddGridValue(const TGridValue& value)
{
    FData.AddGridValue(value);
    Changed();
}

std::size_t TPlotView::TakeQueuedValues()
{
    std::vector<TGridValue> values;
    std::vector<int> answered;
    {
        const std::lock_guard<std::mutex> lock(FQueue->Lock);
        values.swap(FQueue->Values);
        answered.swap(FQueue->AnsweredLines);
    }
    for (const TGridValue& value : values)
        FData.AddGridValue(value);
    for (const int line : answered)
        FData.AddAnsweredLine(line);
    if (!values.empty() || !answered.empty())
        Changed();
    return values.size() + answered.size();
}

void TPlotView::FeedTick()
{
    TakeQueuedValues();
}

void TPlotView::AddAnsweredLine(int line)
{
    FData.AddAnsweredLine(line);
    Changed();
}

IRunPrompt& TPlotView::WatchPrompts(IRunPrompt& prompt)
{
    FPromptWatch.Inner = &prompt;
    return FPromptWatch;
}

void TPlotView::Changed()
{
    update();
}

void TPlotView::FullExtent(double& start, double& end) const
{
    std::int64_t first = 0, last = 0;
    if (!FData.Extent(first, last)) {
        start = 0;
        end = 86400;
        return;
    }
    start = static_cast<double>(first);
    end = static_cast<double>(last);
    if (end - start < MinimumSpan) {
        const double middle = (start + end) / 2;
        start = middle - MinimumSpan / 2;
        end = middle + MinimumSpan / 2;
    }
}

double TPlotView::ViewStart() const
{
    if (FZoomed)
        return FStart;
    double start = 0, end = 0;
    FullExtent(start, end);
    return start;
}

double TPlotView::ViewEnd() const
{
    if (FZoomed)
        return FEnd;
    double start = 0, end = 0;
    FullExtent(start, end);
    return end;
}

void TPlotView::SetView(double start, double end)
{
    double first = 0, last = 0;
    FullExtent(first, last);
    double span = std::max(end - start, MinimumSpan);
    if (!(span < last - first)) {
        ResetView();
        return;
    }
    // Some data stays in view.
    start = std::clamp(start, first - span / 2, last - span / 2);
    FStart = start;
    FEnd = start + span;
    FZoomed = true;
    update();
}

void TPlotView::ZoomBy(double factor, double aroundSecond)
{
    const double start = ViewStart(), end = ViewEnd();
    SetView(aroundSecond - (aroundSecond - start) * factor, aroundSecond + (end - aroundSecond) * factor);
}

void TPlotView::ZoomBy(double factor)
{
    ZoomBy(factor, (ViewStart() + ViewEnd()) / 2);
}

void TPlotView::PanBy(double fraction)
{
    const double start = ViewStart(), end = ViewEnd();
    const double shift = (end - start) * fraction;
    SetView(start + shift, end + shift);
}

void TPlotView::ResetView()
{
    FZoomed = false;
    update();
}

QRectF TPlotView::PanelRect(int component) const
{
    return LayoutFor(QSizeF(size()), FData.Components()).Panels[static_cast<std::size_t>(component)];
}

double TPlotView::XOfSecond(double second) const
{
    const TLayout layout = LayoutFor(QSizeF(size()), FData.Components());
    const double start = ViewStart(), end = ViewEnd();
    return layout.Left + (second - start) / (end - start) * layout.Width;
}

double TPlotView::SecondAtX(double x) const
{
    const TLayout layout = LayoutFor(QSizeF(size()), FData.Components());
    const double start = ViewStart(), end = ViewEnd();
    return start + (x - layout.Left) / layout.Width * (end - start);
}

template <class TSeries>
const TPlotView::TTraceCache& TPlotView::Traces(TTraceCache& cache, const TSeries& series, unsigned long generation,
                                                 double start, double end, int columns) const
{
    if (cache.Valid && cache.Start == start && cache.End == end && cache.Columns == columns &&
        cache.Generation == generation)
        return cache;
    for (int c = 0; c < PlotComponents; ++c)
        cache.Traces[static_cast<std::size_t>(c)] =
            c < series.Components() ? DecimateSeries(series, c, start, end, columns) : TPlotTrace();
    cache.Valid = true;
    cache.Start = start;
    cache.End = end;
    cache.Columns = columns;
    cache.Generation = generation;
    return cache;
}

const TPlotTrace& TPlotView::RawTrace(int component)
{
    const int columns = ColumnsOf(LayoutFor(QSizeF(size()), FData.Components()));
    return Traces(FRawCache, FData.Samples(), FData.SamplesGeneration(), ViewStart(), ViewEnd(), columns)
        .Traces[static_cast<std::size_t>(component)];
}

const TPlotTrace& TPlotView::GridTrace(int component)
{
    const int columns = ColumnsOf(LayoutFor(QSizeF(size()), FData.Components()));
    return Traces(FGridCache, FData.Grid(), FData.RunGeneration(), ViewStart(), ViewEnd(), columns)
        .Traces[static_cast<std::size_t>(component)];
}

void TPlotView::ForgetTraces()
{
    FRawCache.Valid = false;
    FGridCache.Valid = false;
    FLayerValid = false;
}

std::pair<double, double> TPlotView::ValueRange(int component)
{
    return ScaleOf(RawTrace(component), GridTrace(component));
}

void TPlotView::Render(QPainter& painter, const QSize& size, const QString& title)
{
    RenderParts(painter, size, TParts::All, title);
}

QString TPlotView::Hint() const
{
    if (FData.Samples().Size() > 0 || FData.Grid().Size() > 0)
        return {};
    const bool text = FInput && (FInput->LineCount() > 1 || FInput->Text().LineLength(0) > 0);
    if (!text)
        return QStringLiteral("No samples to plot.\nOpen a text datafile (File > Open) to see its samples here.");
    if (FSamplesStale)
        return QStringLiteral("Reading the samples...");
    return QStringLiteral("No samples to plot:\nno line of the input reads as a sample.");
}

QString TPlotView::PanelName(int c) const
{
    return ComponentName(FData, c);
}

QString TPlotView::ImageTitle(const QString& inputFileName) const
{
    QStringList parts;
    const QString station = QString::fromLatin1(HeaderIDC.data(), static_cast<qsizetype>(HeaderIDC.size())).trimmed();
    if (!station.isEmpty())
        parts << station;
    if (Hint().isEmpty()) {
        const auto first = static_cast<std::int64_t>(std::floor(ViewStart()));
        const auto last = static_cast<std::int64_t>(std::ceil(ViewEnd()));
        parts << DateText(first) + QLatin1Char(' ') + ClockText(first, true) + QStringLiteral(" to ") + DateText(last) +
                     QLatin1Char(' ') + ClockText(last, true) + QStringLiteral(" UT");
    }
    if (!inputFileName.isEmpty())
        parts << QFileInfo(inputFileName).fileName();
    return parts.join(QStringLiteral(", "));
}

std::array<std::pair<double, double>, PlotComponents> TPlotView::Scales(const QSize& size)
{
    const TLayout layout = LayoutFor(QSizeF(size), FData.Components());
    const int columns = ColumnsOf(layout);
    const double start = ViewStart(), end = ViewEnd();
    const TTraceCache& raw = Traces(FRawCache, FData.Samples(), FData.SamplesGeneration(), start, end, columns);
    const TTraceCache& grid = Traces(FGridCache, FData.Grid(), FData.RunGeneration(), start, end, columns);
    std::array<std::pair<double, double>, PlotComponents> scales;
    for (std::size_t c = 0; c < scales.size(); ++c)
        scales[c] = ScaleOf(raw.Traces[c], grid.Traces[c]);
    return scales;
}

void TPlotView::RenderParts(QPainter& painter, const QSize& size, TParts parts, const QString& title)
{
    const bool samples = parts != TParts::Run, run = parts != TParts::Samples;
    if (samples)
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const double top = DrawTitle(painter, size, title, samples);
    const QString hint = Hint();
    if (!hint.isEmpty()) {
        if (samples)
            DrawHint(painter, size, top, hint);
        return;
    }
    const TLayout layout = LayoutFor(QSizeF(size), FData.Components(), top);
    const int columns = ColumnsOf(layout);
    const double start = ViewStart(), end = ViewEnd();
    const TTimeScale time{start, layout.Left, layout.Width / (end - start)};
    const TTraceCache& raw = Traces(FRawCache, FData.Samples(), FData.SamplesGeneration(), start, end, columns);
    const TTraceCache& grid = Traces(FGridCache, FData.Grid(), FData.RunGeneration(), start, end, columns);

    QFont font = painter.font();
    font.setPixelSize(FontPixels);
    painter.setFont(font);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font);

    // What does not depend on the panel is placed once.
    const double step = TimeStep(end - start, layout.Width);
    const std::vector<std::int64_t> ticks = TimeTicks(start, end, step);
    const auto missing = MissingBars(FData.MissingStretches(), time, end);
    const auto marks = MarkPlaces(FData.Marks(), time, end, columns);

    QPolygonF polyline;
    for (int c = 0; c < layout.Count; ++c) {
        const std::size_t ci = static_cast<std::size_t>(c);
        const QRectF panel = layout.Panels[ci];
        const TPlotTrace& rawTrace = raw.Traces[ci];
        const TPlotTrace& gridTrace = grid.Traces[ci];
        const auto [low, high] = ScaleOf(rawTrace, gridTrace);
        const TValueScale value(panel, low, high);
        DrawRules(painter, panel, ticks, time, value, samples);
        painter.save();
        painter.setClipRect(panel);
        DrawTraces(painter, rawTrace, gridTrace, time, value, columns, samples, run, polyline);
        if (!run) {
            painter.restore();
            continue;
        }
        DrawRunMarks(painter, panel, marks, missing);
        painter.restore();
        DrawPanelFrame(painter, panel, ComponentName(FData, c), font, bold);
    }
    DrawTimeAxis(painter, size, layout.Panels[static_cast<std::size_t>(layout.Count - 1)], ticks, step, time, metrics,
                 samples, run);
}

void TPlotView::paintEvent(QPaintEvent*)
{
    const auto start = std::chrono::steady_clock::now();
    {
        // The samples' layer is kept as a picture while the view, the scales and the samples
        // stay: during a run a drawing puts it down and draws the run's values over it.
        const qreal ratio = devicePixelRatioF();
        const TLayerKey key{size(), ratio, ViewStart(), ViewEnd(), Scales(size()), FData.SamplesGeneration()};
        if (!(FLayerValid && key == FLayerKey)) {
            FLayer = QPixmap(size() * ratio);
            FLayer.setDevicePixelRatio(ratio);
            QPainter layer(&FLayer);
            RenderParts(layer, size(), TParts::Samples);
            FLayerKey = key;
            FLayerValid = true;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, FLayer);
        RenderParts(painter, size(), TParts::Run);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), FocusFrame));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(rect()).adjusted(FocusFrame / 2.0, FocusFrame / 2.0, -FocusFrame / 2.0,
                                                     -FocusFrame / 2.0));
        }
    }
    ++FDrawings;
    FDrawingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool TPlotView::SaveImage(const QString& fileName, const QString& title)
{
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setFileName(fileName);
        svg.setSize(size());
        svg.setResolution(96); // CSS pixels: a browser shows it at the plot's size
        svg.setViewBox(QRect(QPoint(0, 0), size()));
        svg.setTitle(title.isEmpty() ? QStringLiteral("Plot") : title);
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        Render(painter, size(), title);
        return painter.end() && QFileInfo(fileName).size() > 0;
    }
    QImage image(size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        Render(painter, size(), title);
    }
    return image.save(fileName, "PNG");
}

void TPlotView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    ZoomBy(std::pow(0.8, delta / 120.0), SecondAtX(event->position().x()));
    event->accept();
}

void TPlotView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The pointer over the plot brings the keys here, unless a button is held (a selection
    // being dragged elsewhere) or a menu is open.
    if (hasFocus() || !isActiveWindow() || QApplication::mouseButtons() != Qt::NoButton ||
        QApplication::activePopupWidget())
        return;
    FFocusBeforeHover = QApplication::focusWidget();
    setFocus(Qt::OtherFocusReason);
    FHoverFocus = hasFocus();
}

void TPlotView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!FHoverFocus)
        return;
    FHoverFocus = false;
    // Keys the pointer brought go back where they were, unless a click kept them.
    if (FClickFocus || !hasFocus())
        return;
    if (FFocusBeforeHover && FFocusBeforeHover->isVisible() && FFocusBeforeHover->isEnabled())
        FFocusBeforeHover->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

void TPlotView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        FClickFocus = true;
    update();
}

void TPlotView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // A menu or another window takes the keys for a while; anything else takes them away.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        FClickFocus = false;
        FHoverFocus = false;
    }
    update();
}

void TPlotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The click that gives the plot the keys only does that (a drag still moves the view).
    FFocusPress = !hasFocus();
    FClickFocus = true;
    setFocus(Qt::MouseFocusReason);
    FPressed = true;
    FDragging = false;
    FPressAt = event->position();
    FPressStart = ViewStart();
    FPressEnd = ViewEnd();
    event->accept();
}

void TPlotView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPressed)
        return;
    const double dx = event->position().x() - FPressAt.x();
    if (!FDragging && std::fabs(dx) < DragThreshold)
        return;
    FDragging = true;
    const double shift = dx / LayoutFor(QSizeF(size()), FData.Components()).Width * (FPressEnd - FPressStart);
    if (FZoomed || std::fabs(shift) > 0)
        SetView(FPressStart - shift, FPressEnd - shift);
    event->accept();
}

void TPlotView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FPressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    FPressed = false;
    const bool focusPress = FFocusPress;
    FFocusPress = false;
    if (FDragging || focusPress)
        return;
    const QPointF at = event->position();
    const TLayout layout = LayoutFor(QSizeF(size()), FData.Components());
    const bool inPanel = std::any_of(layout.Panels.begin(), layout.Panels.begin() + layout.Count,
                                     [&](const QRectF& panel) { return panel.contains(at); });
    if (!inPanel)
        return;
    const double reach = std::max(0.5, ClickReach * (ViewEnd() - ViewStart()) / layout.Width);
    const int line = FData.LineNear(SecondAtX(at.x()), reach);
    if (line >= 0)
        emit LineClicked(line);
}

void TPlotView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomBy(0.5);
        break;
    case Qt::Key_Minus:
        ZoomBy(2);
        break;
    case Qt::Key_Left:
        PanBy(-0.25);
        break;
    case Qt::Key_Right:
        PanBy(0.25);
        break;
    case Qt::Key_Home:
    case Qt::Key_0:
    case Qt::Key_Escape:
        ResetView();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPlotView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Reset zoom"), this, &TPlotView::ResetView)->setEnabled(FZoomed);
    menu.addSeparator();
    menu.addActions(actions());
    menu.exec(event->globalPos());
}
