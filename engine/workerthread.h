// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A worker thread with the requests its owner needs: terminate, pause and
// resume, waiting for the end, a termination notification on the owner's main
// thread, and synchronous steps on that main thread.
//
// How the owner drives it:
//   1. Construct the derived thread, set OnTerminate, call Start().
//   2. Pause(), Resume() and Terminate() from any thread; the worker reads the
//      requests at its own checkpoints (WaitWhilePaused) and setting either
//      request wakes a worker that rests in a pause.
//   3. To wait for the end, the owner's main thread must go on serving the
//      worker's steps (output, prompts, and last the termination notification),
//      or the worker may wait on it forever. An owner with a queue of steps:
//          worker.Terminate();
//          queue.ServeUntil([&] { return worker.Finished(); });
//          worker.WaitFor();
//      An owner whose executor runs each step at once on the worker (the
//      console) just calls WaitFor(). A Qt owner runs a local event loop that keeps serving the worker's
//      blocking queued steps until Finished() (OnTerminate can quit that loop).
//   4. Release the object only after WaitFor() has returned; never from inside
//      OnTerminate, while the worker still waits for it to return.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/mainthread.h"

class TWorkerThread {
public:
    explicit TWorkerThread(IMainThread& mainThread);
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;
    // Joins a worker that is still running (blocks until it ends); a derived
    // class whose Execute uses its own members must call Join() in its own destructor.
    virtual ~TWorkerThread();

    // Runs on the main thread once the worker has finished Execute, in every
    // case (also after an exception escaped Execute). Set it before Start().
    std::function<void()> OnTerminate;

    // Begins the worker. Once only.
    void Start();

    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    void Pause();
    void Resume();
    bool PauseRequested() const { return FPaused.load(); }

    // Waits until the worker rests in its pause wait; false when timeout passed
    // first or the worker has left Execute. The worker may need the main thread
    // on its way to the rest (a prompt of the line in progress).
    bool WaitUntilPaused(std::chrono::milliseconds timeout);

    // True once the termination notification has run on the main thread. From
    // then on the worker needs nothing of the main thread and WaitFor() is prompt.
    bool Finished() const { return FFinished.load(); }
    // Joins the worker thread. Does not serve the main thread: see above.
    void WaitFor();

    // The exception that escaped Execute, if any.
    std::exception_ptr FatalException() const { return FFatalException; }

protected:
    // The worker's body.
    virtual void Execute() = 0;

    // Worker side: runs step on the main thread and waits for it; an exception
    // inside step is raised again here.
    void Synchronize(const std::function<void()>& step);

    // Worker side: while a pause is requested and no termination, rests
    // without using the processor until either request changes. Returns
    // !Terminated().
    bool WaitWhilePaused();

    // Joins the thread if it runs; for destructors of derived classes.
    void Join();

private:
    void ThreadMain();

    IMainThread& FMainThread;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FPaused{false};
    std::atomic<bool> FFinished{false};
    std::mutex FMutex;
    std::condition_variable FChanged; // a request changed, or the worker came to rest or ended
    bool FResting = false;            // under FMutex
    bool FExecuteDone = false;        // under FMutex
    std::exception_ptr FFatalException;
};
