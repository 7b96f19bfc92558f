// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// SIGINT and SIGTERM for imfconvert. Before the run begins (settings read,
// inputs opened) nothing has been written, so a signal ends the program at
// once. During the run a signal becomes a stop request, so that an interrupted
// conversion still completes its open hour block and closes its file, as Stop
// does in the window; a second signal ends the process at once.
#include <signal.h>

#include <functional>
#include <mutex>
#include <thread>

class TStopSignals {
public:
    // The handler that ends the program with exitStatus, for the moments before
    // any object of the program exists: call it from the program's very first
    // code. A signal the program was started to ignore stays ignored.
    static void InstallAtStart(int exitStatus);

    // Construct on the main thread before any other thread starts. From here
    // until BeginRun a signal writes a line to standard error and ends the
    // program with exitStatus. A signal the program was started to ignore stays ignored.
    explicit TStopSignals(int exitStatus);
    // The signals stay blocked: the program is ending.
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // Call on the main thread before the run's thread starts. From here on a
    // waiter thread takes the signals: the first runs onStop there (it must
    // request the stop before it says so), a second ends the process at once.
    // False, and onStop is not kept, when a signal came before: do not begin.
    bool BeginRun(std::function<void()> onStop);
    // Once EndRun returns, onStop is no longer running nor will it run again.
    void EndRun();

private:
    void Wait();

    sigset_t FSignals{};
    struct sigaction FOldActions[2]{};
    std::mutex FMutex;
    std::function<void()> FOnStop; // under FMutex
    bool FQuit = false;            // under FMutex
    std::thread FWaiter;
};
