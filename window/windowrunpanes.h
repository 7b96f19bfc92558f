#pragma once
// What a conversion run sees of the main window: the input pane's lines, the
// output pane, the progress gauge and the go-on-or-abort box.
//
// The worker never touches a widget. It reads the input pane in blocks of
// lines, each block fetched in one main-thread step into a cache; every change
// of the pane's text bumps a generation counter, and a read whose cached block
// is older than the pane's text fetches again. A run thus converts what the
// pane holds when it reaches each line, at one main-thread step per block
// rather than per line.
#include <QMetaObject>
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/mainthread.h"
#include "engine/runpanes.h"

class TIntermagnetMainForm;

class TWindowRunPanes final : public ILineSource, public IOutputSink, public IProgressGauge, public IRunPrompt {
public:
    // Lines fetched in one step, at most; a block also ends once it holds FetchBytes characters.
    static constexpr int DefaultFetchLines = 4096;
    static constexpr std::size_t FetchBytes = std::size_t(1) << 20;

    // On the main thread. The window and the executor outlive this object.
    TWindowRunPanes(TIntermagnetMainForm& form, IMainThread& mainThread, int fetchLines = DefaultFetchLines);
    ~TWindowRunPanes() override;
    TWindowRunPanes(const TWindowRunPanes&) = delete;
    TWindowRunPanes& operator=(const TWindowRunPanes&) = delete;

    // Worker side: each a main-thread step (a read of the line cache needs none).
    int InputLineCount() override;
    // A line that the pane no longer holds (deleted during the run) reads as an empty line.
    std::string_view ReadInputLine(int index) override;
    int OutputLineCount() override;

    // Inside main-thread steps.
    void AppendOutputLine(const std::string& line) override;
    void SetProgress(int position) override;
    // Selects the pane's line lineIndex (the whole line, whatever the text model counts for
    // a line break) and asks message in an Error box with OK and Cancel.
    bool PromptLineError(int lineIndex, int charPos, int length, const std::string& message) override;

    // Main-thread steps taken for input-line blocks so far.
    int Fetches() const { return FFetches; }
    // Lines up to the furthest one the worker has read, and the new files the run has echoed.
    int LinesReached() const { return FLinesReached.load(); }
    int FilesAnnounced() const { return FFilesAnnounced; }

private:
    void Fetch(int index); // on the main thread

    TIntermagnetMainForm& FForm;
    IMainThread& FMainThread;
    const int FFetchLines;
    QMetaObject::Connection FChangeConnection;
    std::atomic<unsigned long> FGeneration{0}; // bumped by every change of the input pane's text

    // The cache: lines FCacheFirst ... as Latin-1 text, line i ending at FCacheEnds[i - FCacheFirst].
    // Written on the main thread inside a step, read by the worker between steps.
    unsigned long FCacheGeneration = 0;
    int FCacheFirst = 0;
    std::string FCacheText;
    std::vector<std::size_t> FCacheEnds;
    bool FCacheValid = false;
    int FFetches = 0;
    std::atomic<int> FLinesReached{0};
    int FFilesAnnounced = 0;
};

// A text of the core (UTF-8, or single-byte where it is not valid UTF-8) for a widget.
QString CoreText(const std::string& text);
