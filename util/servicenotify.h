// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The service manager that started the program (systemd's notification
// protocol, NOTIFY_SOCKET): told how the program does. Where no manager
// listens, or the platform has none, nothing is sent and nothing fails.
#include <cstdint>
#include <string>

// Sends state ("READY=1", "STATUS=...", "WATCHDOG=1", lines joined by '\n').
void NotifyServiceManager(const std::string& state);
// How often the manager wants to hear WATCHDOG=1 (WATCHDOG_USEC), in
// microseconds; 0 when it watches nothing.
std::uint64_t ServiceWatchdogMicroseconds();
