// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// imfconvert run in this process over string streams, as the in-process
// imfconvert tests call it.
#include <sstream>
#include <string>
#include <vector>

#include "cli/imfconvert_app.h"

// What a run gave: its exit status and what it wrote to standard output and error.
struct TConsoleRun {
    int Status;
    std::string Out;
    std::string Err;
};

// imfconvert with args as a program in exeDir, input on its standard input; the flags say
// whether standard input and standard error are terminals (standard output never is).
inline TConsoleRun RunConsole(const std::vector<std::string>& args, const std::string& exeDir,
                              const std::string& input = "", bool inIsTerminal = false, bool errIsTerminal = false)
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const TConsoleStreams streams{in, out, err, inIsTerminal, false, errIsTerminal};
    const int status = RunImfConvert(args, exeDir, streams);
    return {status, out.str(), err.str()};
}
