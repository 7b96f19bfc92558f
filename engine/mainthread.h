#pragma once
// The owner's main thread as a worker sees it: the worker hands it steps and
// waits until each is done.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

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

// A main thread without an event loop of its own (imfconvert, tests): workers
// queue steps, and the main thread serves them in ServeUntil while it waits.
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
