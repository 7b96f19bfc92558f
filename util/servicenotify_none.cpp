// SPDX-License-Identifier: BSD-3-Clause
// A platform without systemd: no manager listens.
#include "util/servicenotify.h"

void NotifyServiceManager(const std::string&) {}

std::uint64_t ServiceWatchdogMicroseconds()
{
    return 0;
}
