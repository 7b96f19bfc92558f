// SPDX-License-Identifier: BSD-3-Clause
#include "cli/stopsignals.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr int StopSignals[2] = {SIGINT, SIGTERM};

volatile sig_atomic_t ExitBeforeRun = 1;

// Only async-signal-safe calls: nothing has been written, so ending here is whole.
extern "C" void EndBeforeRun(int)
{
    static const char text[] = "imfconvert: stopped before the conversion began\n";
    [[maybe_unused]] const ssize_t written = ::write(2, text, sizeof text - 1);
    ::_exit(ExitBeforeRun);
}

// EndBeforeRun for each stop signal that is not ignored; those go into installed
// and the old actions into old, when given. Only calls that need no start-up of
// the C++ library: this also runs before it.
void InstallEndBeforeRun(int exitStatus, sigset_t& installed, struct sigaction* old)
{
    ExitBeforeRun = exitStatus;
    sigemptyset(&installed);
    for (int i = 0; i < 2; ++i) {
        struct sigaction action {};
        action.sa_handler = EndBeforeRun;
        sigemptyset(&action.sa_mask);
        struct sigaction before {};
        sigaction(StopSignals[i], nullptr, &before);
        if (old)
            old[i] = before;
        if (before.sa_handler == SIG_IGN)
            continue; // started in the background by a shell that wants it so
        sigaction(StopSignals[i], &action, nullptr);
        sigaddset(&installed, StopSignals[i]);
    }
}

} // namespace

void TStopSignals::InstallAtStart(int exitStatus)
{
    sigset_t installed;
    InstallEndBeforeRun(exitStatus, installed, nullptr);
}

TStopSignals::TStopSignals(int exitStatus)
{
    InstallEndBeforeRun(exitStatus, FSignals, FOldActions);
    pthread_sigmask(SIG_UNBLOCK, &FSignals, nullptr);
}

TStopSignals::~TStopSignals()
{
    EndRun();
    if (FWaiter.joinable()) {
        {
            const std::lock_guard lock(FMutex);
            FQuit = true;
        }
        for (const int signal : StopSignals)
            if (sigismember(&FSignals, signal)) {
                pthread_kill(FWaiter.native_handle(), signal); // wakes the waiter
                break;
            }
        FWaiter.join();
    }
}

bool TStopSignals::BeginRun(std::function<void()> onStop)
{
    // Blocked here, a signal that has not yet reached the handler stays pending:
    // then it came before the run, and the run must not begin.
    pthread_sigmask(SIG_BLOCK, &FSignals, nullptr);
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : StopSignals)
        if (sigismember(&FSignals, signal) && sigismember(&pending, signal))
            return false;
    {
        const std::lock_guard lock(FMutex);
        FOnStop = std::move(onStop);
    }
    if (!FWaiter.joinable() && !sigisemptyset(&FSignals))
        FWaiter = std::thread([this] { Wait(); }); // inherits the blocked signals
    return true;
}

void TStopSignals::EndRun()
{
    const std::lock_guard lock(FMutex);
    FOnStop = nullptr;
}

void TStopSignals::Wait()
{
    bool stopping = false;
    for (;;) {
        int signal = 0;
        if (sigwait(&FSignals, &signal) != 0)
            continue;
        const std::lock_guard lock(FMutex);
        if (FQuit)
            return;
        if (stopping)
            std::_Exit(128 + signal); // the operator insists
        stopping = true;
        if (FOnStop)
            FOnStop();
    }
}
