// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <time.h>

#include "engine/workerthread.h"
#include "servingthread.h"
#include "testhelpers.h"

using namespace std::chrono_literals;

namespace {

// Guards the waits of a test against a hang; never reached when things work.
constexpr auto Patience = 20s;

// Counts checkpoints: each one honours the requests and runs one step on the main thread.
class TCountingWorker final : public TWorkerThread {
public:
    // The worker hands each step to mainThread, and checkpoints is how many times Execute loops,
    // so a run that is never stopped ends with Passed equal to it.
    TCountingWorker(IMainThread& mainThread, int checkpoints)
        : TWorkerThread(mainThread)
        , FCheckpoints(checkpoints)
    {
    }
    // Join is called here, before this class's own members are destroyed, because Execute uses
    // FMutex, FPassedChanged and the public counters until it returns.
    ~TCountingWorker() override { Join(); }

    // Raised under FMutex after a step has returned, so a step that throws is never counted here;
    // it is atomic so tests can read it without the lock.
    std::atomic<int> Passed{0};
    // Raised on the main thread before Step runs, so a throwing Step has already counted itself:
    // the failure test sees it at 3 while Passed stays at 2.
    std::atomic<int> StepsRun{0};
    // Set only when WaitWhilePaused returns false, which means the loop was left before all
    // checkpoints were passed.
    std::atomic<bool> Stopped{false};
    std::function<void()> Step; // runs on the main thread at every checkpoint
    // Filled in by Execute on the worker thread, so it names that thread's CPU-time clock.
    clockid_t CpuClock{};

    // Waits until the worker has passed n checkpoints.
    bool WaitForPassed(int n, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(FMutex);
        // The predicate is checked under the same mutex Execute holds to raise Passed, so an
        // increment between the check and the wait is not missed; false means the timeout came
        // with Passed still below n.
        return FPassedChanged.wait_for(lock, timeout, [&] { return Passed >= n; });
    }

protected:
    void Execute() override
    {
        pthread_getcpuclockid(pthread_self(), &CpuClock);
        for (int i = 0; i < FCheckpoints; ++i) {
            // A false return ends the run early, and the terminate test expects Passed to stay
            // where the pause left it.
            if (!WaitWhilePaused()) {
                Stopped = true;
                return;
            }
            // An exception thrown by Step comes back out of Synchronize here and ends Execute
            // before Passed is raised.
            Synchronize([this] {
                ++StepsRun;
                if (Step)
                    Step();
            });
            {
                std::lock_guard lock(FMutex);
                ++Passed;
            }
            // The notify comes after the lock is released; Passed was already changed under it, so
            // a waiter cannot miss the change.
            FPassedChanged.notify_all();
        }
    }

private:
    const int FCheckpoints;
    std::mutex FMutex;
    std::condition_variable FPassedChanged;
};

double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // Whole seconds plus nanoseconds as a fraction: for example, 2 s and 500000000 ns give 2.5.
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

} // namespace

TEST(WorkerThread, StepsRunOnTheMainThreadAndTheNotificationComesOnce)
{
    TServingThread main;
    TNotifications notes;
    TCountingWorker worker(main, 50);
    worker.OnTerminate = notes.Handler(main);
    worker.Start();
    // The assertion ends the test if no notification arrives within the patience, rather than
    // letting it go on to WaitFor.
    ASSERT_TRUE(notes.WaitForOne());
    worker.WaitFor();
    EXPECT_EQ(worker.Passed, 50);
    EXPECT_EQ(worker.StepsRun, 50);
    EXPECT_EQ(main.StepsOffThread(), 0);
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(notes.Count, 1);
    EXPECT_TRUE(notes.OnMainThread);
    EXPECT_FALSE(worker.FatalException());
}

TEST(WorkerThread, AFailureInsideAStepIsRaisedAgainInTheWorker)
{
    TServingThread main;
    TNotifications notes;
    TCountingWorker worker(main, 10);
    worker.Step = [&] {
        // StepsRun was raised just before this call, so the throw happens in the third step, after
        // two checkpoints have passed.
        if (worker.StepsRun == 3)
            throw std::runtime_error("pane gone");
    };
    worker.OnTerminate = notes.Handler(main);
    worker.Start();
    ASSERT_TRUE(notes.WaitForOne());
    worker.WaitFor();
    EXPECT_EQ(worker.Passed, 2); // the third step failed inside the worker's Synchronize
    ASSERT_TRUE(worker.FatalException());
    EXPECT_THROW_MESSAGE(std::rethrow_exception(worker.FatalException()), std::runtime_error, "pane gone");
    EXPECT_EQ(notes.Count, 1);
}

TEST(WorkerThread, PauseRestsWithoutProgressOrProcessorAndResumeGoesOn)
{
    TServingThread main;
    TNotifications notes;
    TCountingWorker worker(main, 1000);
    // Pausing before Start makes the worker rest at its first checkpoint with nothing passed.
    worker.Pause(); // before the first checkpoint
    worker.OnTerminate = notes.Handler(main);
    worker.Start();
    ASSERT_TRUE(worker.WaitUntilPaused(Patience));
    EXPECT_EQ(worker.Passed, 0);

    // The worker's CPU time is measured across a 300 ms wait that must time out; less than 0.05 s
    // means it blocked instead of polling.
    const double cpuBefore = CpuSeconds(worker.CpuClock);
    EXPECT_FALSE(worker.WaitForPassed(1, 300ms)); // waits for progress that must not come
    const double cpuUsed = CpuSeconds(worker.CpuClock) - cpuBefore;
    EXPECT_LT(cpuUsed, 0.05) << "a paused worker must not spin";
    EXPECT_EQ(worker.Passed, 0);

    worker.Resume();
    ASSERT_TRUE(worker.WaitForPassed(10, Patience));
    // A second pause, this time in the middle of the run: once paused, Passed must not move for
    // 100 ms.
    worker.Pause();
    ASSERT_TRUE(worker.WaitUntilPaused(Patience));
    const int passed = worker.Passed;
    EXPECT_FALSE(worker.WaitForPassed(passed + 1, 100ms));
    worker.Resume();
    ASSERT_TRUE(notes.WaitForOne());
    worker.WaitFor();
    // After the resumes, all 1000 checkpoints pass and Stopped stays false, so the pauses only
    // held the loop up.
    EXPECT_EQ(worker.Passed, 1000);
    EXPECT_FALSE(worker.Stopped);
    EXPECT_EQ(notes.Count, 1);
}

TEST(WorkerThread, TerminateWakesAPausedWorker)
{
    TServingThread main;
    TNotifications notes;
    TCountingWorker worker(main, 1000);
    worker.OnTerminate = notes.Handler(main);
    worker.Start();
    ASSERT_TRUE(worker.WaitForPassed(5, Patience));
    worker.Pause();
    ASSERT_TRUE(worker.WaitUntilPaused(Patience));
    const int passed = worker.Passed;
    // Terminate is called while the worker rests in its pause; the test expects it to leave at
    // that checkpoint without running another step.
    worker.Terminate();
    ASSERT_TRUE(notes.WaitForOne());
    worker.WaitFor();
    EXPECT_TRUE(worker.Stopped);
    EXPECT_EQ(worker.Passed, passed);
    EXPECT_TRUE(worker.Terminated());
    EXPECT_EQ(notes.Count, 1);
    // A worker that has finished does not report paused, even with no wait at all.
    EXPECT_FALSE(worker.WaitUntilPaused(0ms));
}

TEST(WorkerThread, AnExceptionEscapingExecuteIsKeptAndStillNotified)
{
    class TFailingWorker final : public TWorkerThread {
    public:
        using TWorkerThread::TWorkerThread;
        ~TFailingWorker() override { Join(); }

    protected:
        // Execute throws at once; the exception must be kept as FatalException and OnTerminate
        // must still be called once.
        void Execute() override { throw std::runtime_error("no memory"); }
    };
    TServingThread main;
    TNotifications notes;
    TFailingWorker worker(main);
    worker.OnTerminate = notes.Handler(main);
    worker.Start();
    ASSERT_TRUE(notes.WaitForOne());
    worker.WaitFor();
    EXPECT_THROW_MESSAGE(std::rethrow_exception(worker.FatalException()), std::runtime_error, "no memory");
    EXPECT_EQ(notes.Count, 1);
    // A worker that has already run must refuse a second Start with std::logic_error.
    EXPECT_THROW(worker.Start(), std::logic_error);
}

TEST(MainThreadQueue, TheOwnerServesStepsWhileItWaitsForTheEnd)
{
    // There is no serving thread, so steps and the notification can run only while this thread is
    // inside ServeUntil.
    TMainThreadQueue queue; // this test's thread is the main thread
    int notifications = 0;
    std::thread::id notifiedOn;
    TCountingWorker worker(queue, 20);
    std::vector<std::thread::id> stepThreads;
    worker.Step = [&] { stepThreads.push_back(std::this_thread::get_id()); };
    worker.OnTerminate = [&] {
        ++notifications;
        notifiedOn = std::this_thread::get_id();
    };
    worker.Start();
    // Because Terminate can land before any checkpoint, the test checks only that the step count
    // matches Passed, never a fixed number.
    worker.Terminate(); // the owner's stop: the worker may have run some checkpoints
    queue.ServeUntil([&] { return worker.Finished(); });
    worker.WaitFor();
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(notifiedOn, std::this_thread::get_id());
    for (const std::thread::id id : stepThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // Each passed checkpoint ran exactly one step, so the two counts agree whatever the race
    // produced.
    EXPECT_EQ(static_cast<int>(stepThreads.size()), worker.Passed.load());
}

TEST(MainThreadQueue, RunOnTheMainThreadItselfRunsAtOnceAndPassesAFailureOn)
{
    TMainThreadQueue queue;
    int ran = 0;
    // Run called on the main thread itself runs the step at once, without queueing it.
    queue.Run([&] { ++ran; });
    EXPECT_EQ(ran, 1);

    std::atomic<bool> done{false};
    std::thread other([&] {
        // Called from another thread, Run waits for the step to be served, and the step's
        // exception is thrown again here, in the caller.
        EXPECT_THROW_MESSAGE(queue.Run([] { throw std::runtime_error("step failed"); }), std::runtime_error,
                             "step failed");
        done = true;
        // Wake lets ServeUntil check done again once the other thread has finished.
        queue.Wake();
    });
    queue.ServeUntil([&] { return done.load(); }); // serves the failing step, then is woken
    other.join();
}

TEST(WorkerThread, AFailingNotificationOrAMissingMainThreadStillEndsTheWorker)
{
    {
        TMainThreadQueue queue;
        TCountingWorker worker(queue, 3);
        // A throwing OnTerminate still lets the worker finish: all 3 checkpoints pass and the
        // handler's exception becomes FatalException.
        worker.OnTerminate = [] { throw std::runtime_error("handler failed"); };
        worker.Start();
        queue.ServeUntil([&] { return worker.Finished(); });
        worker.WaitFor();
        EXPECT_EQ(worker.Passed, 3);
        EXPECT_THROW_MESSAGE(std::rethrow_exception(worker.FatalException()), std::runtime_error, "handler failed");
    }
    {
        class TGoneMainThread final : public IMainThread {
        public:
            // Every Run throws, so no step ever reaches a main thread.
            void Run(const std::function<void()>&) override { throw std::runtime_error("main loop has ended"); }
        } gone;
        TCountingWorker worker(gone, 3);
        worker.Start();
        // The first Synchronize throws, so Passed stays 0 and the worker ends holding that
        // failure.
        worker.WaitFor(); // nothing to serve: the first step fails in the worker
        EXPECT_TRUE(worker.Finished());
        EXPECT_EQ(worker.Passed, 0);
        EXPECT_THROW_MESSAGE(std::rethrow_exception(worker.FatalException()), std::runtime_error,
                             "main loop has ended");
    }
}
