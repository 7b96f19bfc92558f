// SPDX-License-Identifier: BSD-3-Clause
// imfconvert: the headless converter; everything but the process's own
// streams, signals and folder lives in imfconvert_app.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "cli/imfconvert_app.h"
#include "cli/stopsignals.h"

namespace {

// The stop signals' first handlers go in before anything else of the program
// runs, the C++ library's start-up included: a signal in the program's first
// moments then ends it with the status the README promises, not by the signal.
void StopSignalsFirst(int, char**, char**)
{
    TStopSignals::InstallAtStart(ExitCancelled);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*PreInit)(int, char**, char**) = StopSignalsFirst;

} // namespace

int main(int argc, char** argv)
{
    TStopSignals stopSignals(ExitCancelled); // before any other thread starts
    // A closed standard output ends the echo, not the conversion: writes fail instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    // A file size limit then fails the write, which the run reports, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        exe = std::filesystem::absolute(argv[0], error);
    const TConsoleStreams streams{std::cin, std::cout, std::cerr, ::isatty(0) == 1, ::isatty(1) == 1,
                                  ::isatty(2) == 1};
    return RunImfConvert(std::vector<std::string>(argv + 1, argv + argc), exe.parent_path().string(), streams,
                         &stopSignals);
}
