// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What a conversion run sees of the window: the input document's lines, the
// output pane, the progress gauge and the go-on-or-abort box.
//
// The worker never touches a widget. It reads the input pane in blocks of
// lines, each block fetched in one main-thread step into a cache; every change
// of the pane's text bumps a generation counter, and a read whose cached block
// is older than the pane's text fetches again. A run thus converts what the
// pane holds when it reaches each line, at one main-thread step per block
// rather than per line.
//
// The run's own steps (Steps()) run at once on the worker: each pane hands
// over to the main thread itself. Output lines and the progress are queued and
// posted to the main thread without waiting, since a hand-over per echoed line
// would cost more than the conversion; queued lines are shown at most every
// FlushIntervalMs, so that the pane (and the window around it) is drawn a few
// times a second rather than for every handful of lines. A prompt waits for the
// operator's answer on the main thread, after every line queued before it has been shown.
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "engine/mainthread.h"
#include "engine/runpanes.h"

class TInputDocument;
class TStatusGauge;
class TTextPane;

class TWindowRunPanes final : public ILineSource, public IOutputSink, public IProgressGauge, public IRunPrompt {
public:
    // Lines fetched in one step, at most; a block also ends once it holds FetchBytes characters.
    static constexpr int DefaultFetchLines = 4096;
    static constexpr std::size_t FetchBytes = std::size_t(1) << 20;
    // Lines queued by the worker wait at most this long to be shown.
    static constexpr int FlushIntervalMs = 100;

    // On the main thread. The document, the output pane, the gauge and the executor outlive this object.
    TWindowRunPanes(const TInputDocument& input, TTextPane& output, TStatusGauge& gauge, IMainThread& mainThread,
                    int fetchLines = DefaultFetchLines);
    ~TWindowRunPanes() override;
    TWindowRunPanes(const TWindowRunPanes&) = delete;
    TWindowRunPanes& operator=(const TWindowRunPanes&) = delete;

    // The executor for the run's steps: each at once, on the thread that asks.
    IMainThread& Steps() { return FSteps; }

    // Worker side: each a main-thread step (a read of the line cache needs none).
    int InputLineCount() override;
    // A line that the pane no longer holds (deleted during the run) reads as an empty line.
    std::string_view ReadInputLine(int index) override;
    // The lines the pane holds once every queued line is shown; no step.
    int OutputLineCount() override;

    // From the worker: queued for the main thread. On the main thread: at once.
    void AppendOutputLine(const std::string& line) override;
    void SetProgress(int position) override;
    // Selects the pane's line lineIndex (the whole line, whatever the text model counts for
    // a line break) and asks message in an Error box with OK and Cancel; from the worker,
    // as a main-thread step.
    bool PromptLineError(int lineIndex, int charPos, int length, const std::string& message) override;

    // On the main thread: shows the queued output lines.
    void FlushOutput();

    // Main-thread steps taken for input-line blocks so far.
    int Fetches() const { return FFetches; }
    // The line the run goes to next once the one it read last is done (0 before any).
    int NextLine() const { return FLineRead.load() + 1; }

private:
    class TAtOnce final : public IMainThread {
    public:
        void Run(const std::function<void()>& step) override { step(); }
    };

    void Fetch(int index); // on the main thread
    bool OnMainThread() const;
    void CountOutputLine(const std::string& line); // under FOutputLock
    void ShowOutputLine(const std::string& line);  // on the main thread

    const TInputDocument& FInput;
    TTextPane& FOutput;
    TStatusGauge& FGauge;
    IMainThread& FMainThread;
    TAtOnce FSteps;
    const int FFetchLines;
    QMetaObject::Connection FChangeConnection;
    std::atomic<unsigned long> FGeneration{0}; // bumped by every change of the input pane's text
    std::atomic<int> FLineRead{-1};            // the line the worker read last

    // The cache: lines FCacheFirst ... as Latin-1 text, line i ending at FCacheEnds[i - FCacheFirst].
    // Written on the main thread inside a step, read by the worker between steps.
    unsigned long FCacheGeneration = 0;
    int FCacheFirst = 0;
    std::string FCacheText;
    std::vector<std::size_t> FCacheEnds;
    bool FCacheValid = false;
    int FFetches = 0;

    // Output lines on their way to the pane, and the pane's line count once they are shown.
    std::mutex FOutputLock;
    std::vector<std::string> FPending;
    bool FFlushPosted = false;
    int FOutputCount = 1;
    bool FOutputEmpty = true; // the pane is one empty line: the next line takes its place
    std::atomic<int> FProgress{0};
    std::atomic<bool> FProgressPosted{false};
    QObject FPostContext; // posted calls die with this object
    QTimer FFlushTimer;   // on the main thread: shows the queued lines
};

// A text of the core (UTF-8, or single-byte where it is not valid UTF-8) for a widget.
QString CoreText(const std::string& text);
