// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The window's main thread as the conversion run sees it: each step is a
// blocking queued call into the Qt event loop of the thread that owns the
// context object.
#include <QObject>
#include <atomic>
#include <functional>

#include "engine/mainthread.h"

class TQtMainThread final : public IMainThread {
public:
    // context lives on the main thread and outlives every worker that uses this executor.
    explicit TQtMainThread(QObject& context);

    // From a worker: queues step into the main thread's event loop and waits
    // until it has run; an exception inside step comes back here. From the
    // main thread: runs step at once. Throws std::runtime_error when the main
    // thread cannot run the step any more (the application is going, or the
    // queued call was dropped unrun), rather than waiting for ever.
    void Run(const std::function<void()>& step) override;

    // Workers waiting in Run right now, and steps run for workers so far (counted on the main thread as each ends).
    int WaitingSteps() const { return FWaiting.load(); }
    unsigned long StepsRun() const { return FStepsRun.load(); }
    // Steps workers have asked for so far (counted as each is asked).
    unsigned long StepsAsked() const { return FStepsAsked.load(); }

private:
    QObject& FContext;
    std::atomic<int> FWaiting{0};
    std::atomic<unsigned long> FStepsRun{0};
    std::atomic<unsigned long> FStepsAsked{0};
};
