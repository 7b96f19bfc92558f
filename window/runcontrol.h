// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The run control: starting a conversion of the input document after the
// checks that refuse it, pausing, resuming and stopping it, the worker's end
// with the account of the run in the status bar, and the release of ended
// workers. The main window owns it and keeps the handlers that the menus call.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "check/replaceguard.h"
#include "settings/iaga2002settings.h"

class QAction;
class QLabel;
class QMenu;
class TFileProcessingThread;
class TInputDocument;
class TPlotView;
class TQtMainThread;
class TStatusGauge;
class TTextPane;
class TWindowRunPanes;

class TRunControl : public QObject {
    Q_OBJECT
public:
    // The widgets a run uses and sets; they outlive the run control.
    struct TWidgets {
        QAction* Start = nullptr;
        QAction* Pause = nullptr; // its caption says "&Pause" or "&Resume"
        QAction* Stop = nullptr;
        QMenu* FileMenu = nullptr; // disabled during a run, as Options is
        QAction* Options = nullptr;
        QAction* ShowOutputFolder = nullptr; // enabled once a run has written a file
        TTextPane* Output = nullptr;
        TPlotView* Plot = nullptr;
        QLabel* RunEndPanel = nullptr; // the account of how the last run ended
    };
    TRunControl(const TInputDocument& input, TStatusGauge& gauge, const TWidgets& widgets, QObject* parent = nullptr);
    // Stops a run still going and waits for every worker.
    ~TRunControl() override;
    TRunControl(const TRunControl&) = delete;
    TRunControl& operator=(const TRunControl&) = delete;

    bool Running() const { return FRunning; }
    // The worker of the current run; none while idle.
    TFileProcessingThread* RunThread() const { return FThread.get(); }
    // Workers whose runs have ended and that wait for their release.
    std::size_t PendingReleases() const { return FFinishedRuns.size(); }
    // The main thread as the run's workers see it.
    TQtMainThread& MainThreadExecutor() const { return *FMainThread; }
    // Input lines a run fetches in one main-thread step (1: every line is a step of its own).
    void SetFetchLines(int lines) { FFetchLines = lines; }
    // The files the last run wrote, full names in the order opened.
    const QStringList& LastRunFiles() const { return FLastRunFiles; }

    // Converts the input document into an INTERMAGNET tree under baseDir (with a trailing
    // separator). Refused with a box, before any thread starts, for a missing filter, no
    // input, a bad header text or an IAGA-2002 input of another station.
    void Start(const QString& baseDir);
    // Pauses a running conversion, or resumes a paused one.
    void PauseOrResume();
    // Stops the run and waits for its worker, serving the main thread's events meanwhile.
    void Stop();
    void ClearRunEnd();
    // The line the run goes on with (counting from 0), while it runs.
    int CurrentLine() const;

signals:
    // A run has begun (after Start's checks, with the worker started).
    void RunStarted();

private:
    // The names of the day files a run opens and their formats, gathered on its worker.
    struct TRunFiles {
        std::mutex Lock;
        std::vector<std::pair<std::string, TOutputFormat>> Names;
        // Of each day file that a replacing run found under a day's name: what the check found.
        std::map<std::string, TReplacementCheck> Checked;
    };
    // A run's worker with the panes it reads and writes; the worker goes first.
    struct TFinishedRun {
        std::unique_ptr<TWindowRunPanes> Panes;
        std::unique_ptr<TFileProcessingThread> Thread;
    };

    // An IAGA-2002 input's header against the settings: false (after an Error box naming
    // both codes) for another station; a box, and true, for other elements.
    bool CheckInputStation(int lineCount);
    void SetRunningState(bool running);
    void StopAndWait();
    void ThreadDone();
    void ShowRunEnd();
    // The status while paused: the line the run goes on with.
    void ShowPaused();
    void ReleaseFinishedRuns();

    const TInputDocument& FInput;
    TStatusGauge& FGauge;
    const TWidgets FWidgets;
    bool FRunning = false;
    std::unique_ptr<TQtMainThread> FMainThread;
    std::unique_ptr<TWindowRunPanes> FRunPanes; // outlives FThread
    std::unique_ptr<TFileProcessingThread> FThread;
    std::vector<TFinishedRun> FFinishedRuns;
    int FStopWaits = 0;  // Stop waits in progress: ended workers stay until they return
    int FFetchLines = 0; // 0: the panes' default
    std::shared_ptr<TRunFiles> FRunFiles; // the current run's
    QStringList FLastRunFiles;
    QTimer FPausedLook; // while paused and the worker not yet resting
};
