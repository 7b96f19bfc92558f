// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Loads an input file on a thread of its own: its bytes (a miniSEED file's
// records as their text records), their lines and the plot's samples, so that a month of one-second lines comes in while the
// window goes on answering. The main thread learns of the progress and of the
// end through queued calls; it takes the results once the loader has finished.
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

#include "settings/miniseedsettings.h"
#include "window/linetext.h"
#include "window/plotdata.h"

class TInputLoader {
public:
    // Starts at once. progress (whole percent, as it changes) and done are called on the
    // thread of context, through its event loop, unless the loader or context is gone first.
    TInputLoader(const QString& fileName, QObject& context, std::function<void(int)> progress,
                 std::function<void()> done);
    // Stops a load that still runs and waits for its thread.
    ~TInputLoader();
    TInputLoader(const TInputLoader&) = delete;
    TInputLoader& operator=(const TInputLoader&) = delete;

    // The thread has ended (done is on its way).
    bool Finished() const { return FFinished.load(); }
    // After the end: whether the file was read whole.
    bool Succeeded() const { return FSucceeded; }
    // After a successful end: the text and the plot's samples of it (each once).
    TLineText TakeText() { return std::move(FText); }
    TPlotData TakeSamples() { return std::move(FSamples); }
    // After a successful end: the file holds miniSEED records, and the text is theirs (miniseedtext.h).
    bool MiniSeed() const { return FMiniSeed; }
    // After a failed end: why, when there is more to say than that the file could not be read.
    const std::string& Failure() const { return FFailure; }

private:
    void Load(const QString& fileName);
    // Tells the main thread the part done, when its whole percent changed; false once stopped.
    bool Report(double part);

    QPointer<QObject> FContext;
    QObject FPostContext; // queued calls die with the loader
    std::function<void(int)> FProgress;
    std::function<void()> FDone;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FFinished{false};
    int FPercent = -1; // on the loading thread
    bool FSucceeded = false;
    // A miniSEED file is read as the settings stand when the load begins.
    TMiniSeedSettings FMiniSeedSettings;
    std::string FComp;
    bool FMiniSeed = false;
    std::string FFailure;
    TLineText FText;
    TPlotData FSamples;
    std::thread FThread;
};
