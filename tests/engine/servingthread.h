// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A stand-in for the owner's main thread: a thread of its own that serves the
// steps of workers through a TMainThreadQueue, so that the test's thread is free
// to pause, resume and stop them and to wait on conditions.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "mainthreadqueue.h"

class TServingThread final : public IMainThread {
public:
    TServingThread()
    {
        std::promise<void> ready;
        FThread = std::thread([this, &ready] {
            FQueue = std::make_unique<TMainThreadQueue>(); // made here: this thread is its main thread
            ready.set_value();
            FQueue->ServeUntil([this] { return FQuit.load(); });
        });
        ready.get_future().wait();
    }
    ~TServingThread() override
    {
        FQuit = true;
        FQueue->Wake();
        FThread.join(); // the queue outlives every call into it
    }
    TServingThread(const TServingThread&) = delete;
    TServingThread& operator=(const TServingThread&) = delete;

    void Run(const std::function<void()>& step) override
    {
        ++FSteps;
        FQueue->Run([&] {
            if (std::this_thread::get_id() != FQueue->MainThreadId())
                ++FStepsOffThread;
            step();
        });
    }

    std::thread::id Id() const { return FQueue->MainThreadId(); }
    int Steps() const { return FSteps; }
    int StepsOffThread() const { return FStepsOffThread; }

private:
    std::thread FThread;
    std::unique_ptr<TMainThreadQueue> FQueue;
    std::atomic<bool> FQuit{false};
    std::atomic<int> FSteps{0};
    std::atomic<int> FStepsOffThread{0};
};

// Counts a worker's termination notifications, checks that each came on the
// serving thread, and wakes a test waiting for one.
struct TNotifications {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Count = 0;
    bool OnMainThread = true;

    // The worker's OnTerminate.
    std::function<void()> Handler(const TServingThread& main)
    {
        return [this, &main] {
            std::lock_guard lock(Mutex);
            ++Count;
            OnMainThread = OnMainThread && std::this_thread::get_id() == main.Id();
            Changed.notify_all();
        };
    }
    bool WaitForOne(std::chrono::seconds patience = std::chrono::seconds(20))
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, patience, [&] { return Count > 0; });
    }
};
