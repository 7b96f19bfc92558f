// SPDX-License-Identifier: BSD-3-Clause
// The notifications through Debian's libsystemd.
#include "util/servicenotify.h"

#include <systemd/sd-daemon.h>

void NotifyServiceManager(const std::string& state)
{
    // A manager that went away is no reason to stop converting: the result is not looked at.
    [[maybe_unused]] const int sent = ::sd_notify(0, state.c_str());
}

std::uint64_t ServiceWatchdogMicroseconds()
{
    std::uint64_t usec = 0;
    return ::sd_watchdog_enabled(0, &usec) > 0 ? usec : 0;
}
