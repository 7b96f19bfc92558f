#include "cli/stopsignals.h"

#include <pthread.h>

#include <cstdlib>

TStopSignals::TStopSignals(std::ostream& notices)
    : FNotices(notices)
{
    sigemptyset(&FSignals);
    sigaddset(&FSignals, SIGINT);
    sigaddset(&FSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &FSignals, &FOldMask);
    FWaiter = std::thread([this] { Wait(); });
}

TStopSignals::~TStopSignals()
{
    FQuit = true;
    pthread_kill(FWaiter.native_handle(), SIGTERM);
    FWaiter.join();
    pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr);
}

void TStopSignals::SetHandler(std::function<void()> onStop)
{
    const std::lock_guard lock(FMutex);
    FOnStop = std::move(onStop);
}

void TStopSignals::Wait()
{
    bool stopping = false;
    for (;;) {
        int signal = 0;
        if (sigwait(&FSignals, &signal) != 0)
            continue;
        if (FQuit)
            return;
        if (stopping)
            std::_Exit(128 + signal); // the operator insists
        stopping = true;
        const std::lock_guard lock(FMutex);
        FNotices << "imfconvert: stopping after the current line (the open hour block is completed); "
                    "signal again to end at once\n";
        FNotices.flush();
        if (FOnStop)
            FOnStop();
    }
}
