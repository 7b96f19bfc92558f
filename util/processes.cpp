// SPDX-License-Identifier: BSD-3-Clause
#include "util/processes.h"

#include <signal.h>

#include <cerrno>

bool ProcessRuns(long pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only tests existence; EPERM means it exists under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
