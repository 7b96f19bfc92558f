// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A main thread without an event loop of its own, for tests: workers queue
// steps, and the test's main thread serves them in ServeUntil while it waits.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/mainthread.h"

// The thread that constructs the queue is its main thread.
class TMainThreadQueue final : public IMainThread {
public:
    TMainThreadQueue();

    // From another thread: queues the step and waits until the main thread has
    // run it. From the main thread itself: runs the step at once.
    void Run(const std::function<void()>& step) override;

    // Main thread only: serves queued steps, sleeping while there are none,
    // until done() holds. done() is checked first, after every step and after
    // every Wake().
    void ServeUntil(const std::function<bool()>& done);
    // Any thread: makes ServeUntil look at its condition again.
    void Wake();

    std::thread::id MainThreadId() const { return FMainThreadId; }

private:
    struct TRequest {
        const std::function<void()>* Step;
        std::exception_ptr Failure;
        bool Done = false;
    };

    const std::thread::id FMainThreadId;
    std::mutex FMutex;
    std::condition_variable FChanged; // a request queued, served, or a wake-up
    std::deque<TRequest*> FRequests;
    unsigned long FWakeCount = 0;
};
