#pragma once
// Turns SIGINT and SIGTERM into a stop request, so that an interrupted
// conversion still completes its open hour block and closes its file, as Stop
// does in the window. A second signal ends the process at once.
#include <signal.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

class TStopSignals {
public:
    // Construct on the main thread before any other thread starts: the signals
    // are blocked there and in every thread started later, and one waiter
    // thread takes them. notices receives a line at the first signal.
    explicit TStopSignals(std::ostream& notices);
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // onStop runs on the waiter thread at the first signal. Once SetHandler
    // returns, the previous handler is no longer running nor will it run again.
    void SetHandler(std::function<void()> onStop);

private:
    void Wait();

    std::ostream& FNotices;
    sigset_t FSignals{};
    sigset_t FOldMask{};
    std::mutex FMutex;
    std::function<void()> FOnStop;
    std::atomic<bool> FQuit{false};
    std::thread FWaiter;
};
