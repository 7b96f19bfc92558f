// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The owner's main thread as a worker sees it: the worker hands it steps and
// waits until each is done.
#include <functional>

class IMainThread {
public:
    virtual ~IMainThread() = default;
    // Runs step on the main thread and returns once it has run. Called by a
    // worker thread, which waits meanwhile; a Qt executor can use a blocking
    // queued invocation. The steps that TWorkerThread hands over never throw:
    // Synchronize catches inside the step and raises the failure again in the
    // worker. An executor that can no longer run steps (its main loop has gone)
    // should throw rather than block forever.
    virtual void Run(const std::function<void()>& step) = 0;
};
