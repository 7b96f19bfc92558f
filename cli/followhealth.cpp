// SPDX-License-Identifier: BSD-3-Clause
#include "cli/followhealth.h"

#include <algorithm>
#include <cstdio>

#include "util/servicenotify.h"

// The watchdog interval is read once, and 0 means there is no watchdog.
TFollowHealth::TFollowHealth()
    : FWatchdogUsec(ServiceWatchdogMicroseconds())
{
}

int TFollowHealth::WakeEveryMs(int otherwiseMs) const
{
    if (FWatchdogUsec == 0)
        return otherwiseMs;
    // Half the interval in ms, at least 1, capped at otherwiseMs. For example, 30000000 µs with
    // otherwiseMs 60000 gives 15000.
    const std::uint64_t halfMs = std::max<std::uint64_t>(FWatchdogUsec / 2000, 1);
    return static_cast<int>(std::min<std::uint64_t>(halfMs, static_cast<std::uint64_t>(otherwiseMs)));
}

void TFollowHealth::CaughtUp()
{
    // READY=1 is sent once only.
    if (FReady)
        return;
    FReady = true;
    // A status stored by an earlier Published call goes with READY.
    NotifyServiceManager("READY=1" + (FStatus.empty() ? std::string() : "\nSTATUS=" + FStatus));
}

void TFollowHealth::Published(const std::string& fileName, int lastHour)
{
    // A negative lastHour marks the day as complete. Otherwise the hour is printed with two
    // digits, so 7 gives "07".
    if (lastHour < 0) {
        FStatus = "published " + fileName + ", the day complete";
    } else {
        char hour[16];
        std::snprintf(hour, sizeof hour, "%02d", lastHour);
        FStatus = "published " + fileName + " up to hour " + hour;
    }
    // Before READY the status is only stored.
    if (FReady)
        NotifyServiceManager("STATUS=" + FStatus);
}

void TFollowHealth::Alive()
{
    if (FWatchdogUsec != 0)
        NotifyServiceManager("WATCHDOG=1");
}

void TFollowHealth::Stopping()
{
    NotifyServiceManager("STOPPING=1");
}
