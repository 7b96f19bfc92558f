// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What a service manager sees of a follow (systemctl status): ready once the
// follow has caught up with what the logger wrote, the last hour published as
// its status, and a watchdog ping while it reads or waits, so that a follower
// that hangs is restarted. Without a manager nothing is sent.
#include <cstdint>
#include <string>

class TFollowHealth {
public:
    TFollowHealth();

    // How often the reader must wake to keep the watchdog fed: at most
    // otherwiseMs, and at least twice in the manager's interval.
    int WakeEveryMs(int otherwiseMs) const;
    // All the logger wrote is converted and its complete hours published.
    void CaughtUp();
    void Published(const std::string& fileName, int lastHour);
    void Alive();
    void Stopping();

private:
    const std::uint64_t FWatchdogUsec;
    bool FReady = false;
    std::string FStatus;
};
