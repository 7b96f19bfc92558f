#pragma once
// A stand-in for the owner's main thread: a thread of its own that serves the
// steps of workers through a TMainThreadQueue, so that the test's thread is free
// to pause, resume and stop them and to wait on conditions.
#include <atomic>
#include <future>
#include <thread>

#include "engine/mainthread.h"

class TServingThread final : public IMainThread {
public:
    TServingThread()
    {
        std::promise<void> ready;
        FThread = std::thread([this, &ready] {
            TMainThreadQueue queue;
            FQueue = &queue;
            ready.set_value();
            queue.ServeUntil([this] { return FQuit.load(); });
        });
        ready.get_future().wait();
    }
    ~TServingThread() override
    {
        FQuit = true;
        FQueue->Wake();
        FThread.join();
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
    TMainThreadQueue* FQueue = nullptr;
    std::atomic<bool> FQuit{false};
    std::atomic<int> FSteps{0};
    std::atomic<int> FStepsOffThread{0};
};
