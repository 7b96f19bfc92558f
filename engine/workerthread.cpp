// SPDX-License-Identifier: BSD-3-Clause
#include "engine/workerthread.h"

#include <stdexcept>

TWorkerThread::TWorkerThread(IMainThread& mainThread)
    : FMainThread(mainThread)
{
}

TWorkerThread::~TWorkerThread()
{
    Join();
}

void TWorkerThread::Start()
{
    if (FThread.joinable() || FFinished)
        throw std::logic_error("Worker thread started twice");
    FThread = std::thread([this] { ThreadMain(); });
}

void TWorkerThread::Join()
{
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TWorkerThread::WaitFor()
{
    Join();
}

void TWorkerThread::Terminate()
{
    {
        std::lock_guard lock(FMutex);
        FTerminated = true;
    }
    FChanged.notify_all();
}

void TWorkerThread::Pause()
{
    {
        std::lock_guard lock(FMutex);
        FPaused = true;
    }
    FChanged.notify_all();
}

void TWorkerThread::Resume()
{
    {
        std::lock_guard lock(FMutex);
        FPaused = false;
    }
    FChanged.notify_all();
}

bool TWorkerThread::WaitWhilePaused()
{
    // Asked before every line: without a pause request no lock is taken. A
    // request set meanwhile is seen at the next line, as if set a moment later.
    if (!FPaused.load(std::memory_order_acquire))
        return !FTerminated.load(std::memory_order_acquire);
    std::unique_lock lock(FMutex);
    if (FPaused && !FTerminated) {
        FResting = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return !FPaused || FTerminated; });
        FResting = false;
    }
    return !FTerminated;
}

bool TWorkerThread::WaitUntilPaused(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, timeout, [this] { return FResting || FExecuteDone; });
    return FResting;
}

void TWorkerThread::Synchronize(const std::function<void()>& step)
{
    std::exception_ptr failure;
    FMainThread.Run([&] {
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

void TWorkerThread::ThreadMain()
{
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    {
        std::lock_guard lock(FMutex);
        FExecuteDone = true;
    }
    FChanged.notify_all();
    try {
        Synchronize([this] {
            // Set on the main thread, so that a loop serving steps sees it right after this one.
            try {
                if (OnTerminate)
                    OnTerminate();
            } catch (...) {
                FFinished = true;
                throw;
            }
            FFinished = true;
        });
    } catch (...) {
        // OnTerminate failed, or no main thread is left to notify: nobody is left to tell.
        FFinished = true;
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
}
