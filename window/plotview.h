// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The plot of the loaded day or days: three stacked panels sharing one UT time
// axis, one per component, with the input's one-second samples (thin, light)
// and the grid values a run writes (bold). Zoom and pan act on the time axis
// of all three; the value axes scale to what is shown. Clicking a sample asks
// for its input line (LineClicked). The context menu offers a reset of the
// zoom and the widget's own actions.
//
// The plot takes the keyboard while the pointer is over it and keeps it once
// clicked; a frame shows that it has it. Drawing reduces every series to the
// pixel columns of the view, so a month draws as fast as a day. Grid values and answered prompts that a worker
// reports are queued and taken in on the main thread a few times a second.
// The samples are read from the input pane in steps of a few tens of
// milliseconds, the event loop turning between them, so that a month never
// holds the window up.
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/runpanes.h"
#include "window/plotdata.h"

class TTextPane;

class TPlotView : public QWidget {
    Q_OBJECT
public:
    // Queued values are taken in this often during a run.
    static constexpr int FeedIntervalMs = 250;
    // An edit of the input pane is read again once typing rests this long.
    static constexpr int EditRestMs = 1000;
    // The main thread's time in one step of reading the samples.
    static constexpr int ReadStepMs = 40;

    explicit TPlotView(QWidget* parent = nullptr);
    ~TPlotView() override;

    const TPlotData& Data() const { return FData; }

    // The pane whose lines are the samples; read soon.
    void WatchInput(TTextPane* pane);
    // The watched pane's text changed: a whole new text (a load) is read at once, its
    // predecessor's samples dropped; an edit once typing rests.
    void InputChanged(bool wholeText);
    // Starts reading the samples from the watched pane in steps, the first at once.
    void StartReading();
    // Reads the samples from the watched pane now, in one go.
    void ReloadSamples();
    // The samples of a whole new text, read where it was loaded, in place of reading the pane again.
    void TakeSamples(TPlotData&& samples);
    // From a change of the pane until its samples are all read.
    bool SamplesStale() const { return FSamplesStale; }
    // Steps taken to read the samples so far.
    int ReadSteps() const { return FReadSteps; }
    // At most lines input lines a step (0: as many as ReadStepMs allows).
    void SetReadStepLines(int lines) { FReadStepLines = lines; }
    // Texts of up to this many lines keep their samples drawn while they are read again;
    // longer ones show the hint until the new samples are in.
    static constexpr int KeepSamplesLines = 400000;
    void SetKeepSamplesLines(int lines) { FKeepSamplesLines = lines; }

    // A run begins (the samples are read again first when the pane changed):
    // no grid values or marks yet; period is the seconds between grid times.
    void BeginRun(int period, TDayFileSpan span = TDayFileSpan::WholeDay);
    // The run has ended: what is queued is taken in.
    void EndRun();
    // Another text comes in (a file loaded): the last run's values and marks go with the old one.
    void DropRun();
    // For the worker: queues each value for the main thread. Safe from any thread, and after this view is gone.
    TGridValueEvent GridValueEvent() const;
    // On the main thread: takes one value in at once.
    void AddGridValue(const TGridValue& value);
    // Takes the queued values and answered lines in now; the number taken.
    std::size_t TakeQueuedValues();
    // The run went on after asking about input line line (a skipped line or a break).
    void AddAnsweredLine(int line);
    // Wraps the run's prompt: answers pass through, and every OK is marked here (asked on
    // the worker, the mark comes in with the queued values).
    IRunPrompt& WatchPrompts(IRunPrompt& prompt);

    // The time range shown, in seconds from day 0. Unzoomed it is all the data.
    double ViewStart() const;
    double ViewEnd() const;
    bool Zoomed() const { return FZoomed; }
    void SetView(double start, double end);
    // factor < 1 zooms in, keeping aroundSecond at its place.
    void ZoomBy(double factor, double aroundSecond);
    void ZoomBy(double factor);
    // Moves the view by fraction of its width (positive: later).
    void PanBy(double fraction);
    void ResetView();

    // Geometry at the widget's size: the panel of component c, and the time at and of an x (the same for all three).
    QRectF PanelRect(int component) const;
    double XOfSecond(double second) const;
    double SecondAtX(double x) const;
    // The value range panel c shows, as the last drawing (or the next) scales it.
    std::pair<double, double> ValueRange(int component);

    // The traces drawn at the widget's width.
    const TPlotTrace& RawTrace(int component);
    const TPlotTrace& GridTrace(int component);

    // Drawings on the screen so far and the time they took (what the plot costs the main thread).
    int Drawings() const { return FDrawings; }
    double DrawingSeconds() const { return FDrawingSeconds; }

    // The next drawing reduces the series and draws the samples again, as after new data
    // (benchmarks time whole drawings).
    void ForgetTraces();

    // Draws the whole plot at size (the widget, an image or an SVG), with a title line above
    // the panels when title is not empty.
    void Render(QPainter& painter, const QSize& size, const QString& title = QString());
    // Writes the plot at the widget's size with the title: SVG when the name ends in ".svg", PNG otherwise.
    bool SaveImage(const QString& fileName, const QString& title = QString());
    // The title of a saved picture: the station code, the time range shown and the input file's name.
    QString ImageTitle(const QString& inputFileName) const;
    // What an empty plot says instead of axes; empty while there is something to draw.
    QString Hint() const;
    // The name over panel c: the input's own element (IAGA-2002), or the settings' component.
    QString PanelName(int c) const;

signals:
    void LineClicked(int line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TQueue {
        std::mutex Lock;
        std::vector<TGridValue> Values;
        std::vector<int> AnsweredLines;
    };
    struct TTraceCache {
        bool Valid = false;
        double Start = 0, End = 0;
        int Columns = 0;
        unsigned long Generation = 0;
        std::array<TPlotTrace, PlotComponents> Traces;
    };
    class TPromptWatch final : public IRunPrompt {
    public:
        explicit TPromptWatch(TPlotView& view) : FView(view) {}
        IRunPrompt* Inner = nullptr;
        bool PromptLineError(int lineIndex, int charPos, int length, const std::string& message) override;

    private:
        TPlotView& FView;
    };

    enum class TParts { All, Samples, Run };
    // What a drawing of the samples' layer depends on.
    struct TLayerKey {
        QSize Size;
        qreal Ratio = 1;
        double Start = 0, End = 0;
        std::array<std::pair<double, double>, PlotComponents> Scales{};
        unsigned long Generation = 0;
        bool operator==(const TLayerKey&) const = default;
    };

    // The samples' layer (background, rules, labels, samples, time axis), the run's layer
    // (grid values, marks, frames, names) or both.
    void RenderParts(QPainter& painter, const QSize& size, TParts parts, const QString& title = QString());
    // The value range of each panel at size.
    std::array<std::pair<double, double>, PlotComponents> Scales(const QSize& size);
    void FullExtent(double& start, double& end) const;
    template <class TSeries>
    const TTraceCache& Traces(TTraceCache& cache, const TSeries& series, unsigned long generation, double start,
                              double end, int columns) const;
    // One step of reading: all of it when budgeted is false.
    void ReadStep(bool budgeted);
    void FeedTick();
    void Changed();

    TPlotData FData;
    std::shared_ptr<TQueue> FQueue;
    QTimer FFeedTimer;
    QTimer FReloadTimer;
    QTimer FReadTimer;
    QPointer<TTextPane> FInput;
    bool FSamplesStale = false;
    bool FReading = false;
    int FReadNext = 0; // the next input line to read
    int FReadSteps = 0;
    int FReadStepLines = 0;
    int FKeepSamplesLines = KeepSamplesLines;
    TPromptWatch FPromptWatch{*this};

    bool FZoomed = false;
    double FStart = 0, FEnd = 1;

    mutable TTraceCache FRawCache, FGridCache;
    QPixmap FLayer;
    TLayerKey FLayerKey;
    bool FLayerValid = false;
    int FDrawings = 0;
    double FDrawingSeconds = 0;

    // The keys: the plot takes them while the pointer is over it (and gives them back as it
    // leaves), and keeps them once clicked. The click that gives them selects no input line.
    QPointer<QWidget> FFocusBeforeHover;
    bool FHoverFocus = false;  // the pointer brought the keys here
    bool FClickFocus = false;  // a click (or Tab) did: they stay
    bool FFocusPress = false;  // the press under way gave the keys, and picks no line

    // A press of the left button: a click unless it moves, then a drag.
    bool FPressed = false;
    bool FDragging = false;
    QPointF FPressAt;
    double FPressStart = 0, FPressEnd = 0;
};
