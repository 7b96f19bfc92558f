// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// imfconvert: converts an input text data file into IMFV1.22 day files with
// the window's settings, without a window.
#include <string>
#include <vector>

#include "cli/consolepanes.h"
#include "settings/programplaces.h"

class TStopSignals;

// Exit statuses.
constexpr int ExitDone = 0;      // all lines done
constexpr int ExitFailure = 1;   // a failure inside the run
constexpr int ExitUsage = 2;     // usage, settings or input errors before the run
constexpr int ExitCancelled = 3; // ended by Cancel at a prompt, or stopped by a signal
constexpr int ExitDayMissing = 4; // all lines done, but a day that --days names got no file
constexpr int ExitNotReplaced = 5; // all lines done, but a day file that the new day lacks values of was kept

// args: the arguments after the program name. places: where the default settings file
// is and where the output goes by default (the program's folder, or for an installed
// program the user's settings file and the current folder).
// stopSignals, when given, turns SIGINT and SIGTERM into a stop request of the run.
int RunImfConvert(const std::vector<std::string>& args, const TProgramPlaces& places, const TConsoleStreams& streams,
                  TStopSignals* stopSignals = nullptr);
// The same for a program in exeDir, with the process's environment.
int RunImfConvert(const std::vector<std::string>& args, const std::string& exeDir, const TConsoleStreams& streams,
                  TStopSignals* stopSignals = nullptr);
