// SPDX-License-Identifier: BSD-3-Clause
#include "mainthreadqueue.h"

TMainThreadQueue::TMainThreadQueue()
    : FMainThreadId(std::this_thread::get_id())
{
}

void TMainThreadQueue::Run(const std::function<void()>& step)
{
    if (std::this_thread::get_id() == FMainThreadId) {
        step();
        return;
    }
    TRequest request{&step, nullptr, false};
    std::unique_lock lock(FMutex);
    FRequests.push_back(&request);
    lock.unlock();
    FChanged.notify_all(); // outside the lock, so that the main thread does not wake into a held mutex
    lock.lock();
    FChanged.wait(lock, [&] { return request.Done; });
    if (request.Failure)
        std::rethrow_exception(request.Failure);
}

void TMainThreadQueue::ServeUntil(const std::function<bool()>& done)
{
    unsigned long seenWakes;
    {
        std::lock_guard lock(FMutex);
        seenWakes = FWakeCount; // taken before done() so that no Wake() after it is missed
    }
    while (!done()) {
        TRequest* request = nullptr;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return !FRequests.empty() || FWakeCount != seenWakes; });
            seenWakes = FWakeCount;
            if (FRequests.empty())
                continue; // woken: look at the condition again
            request = FRequests.front();
            FRequests.pop_front();
        }
        try {
            (*request->Step)();
        } catch (...) {
            request->Failure = std::current_exception(); // goes back to the thread that asked
        }
        {
            std::lock_guard lock(FMutex);
            request->Done = true;
        }
        FChanged.notify_all();
    }
}

void TMainThreadQueue::Wake()
{
    // Notified under the lock: the main thread may leave ServeUntil and
    // destroy the queue as soon as it sees the wake-up.
    std::lock_guard lock(FMutex);
    ++FWakeCount;
    FChanged.notify_all();
}
