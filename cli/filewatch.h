// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Waiting, without using the processor, until a watched file or folder changes
// (inotify) or another thread wakes the waiter.
#include <cstdint>
#include <string>

#include "cli/uniquefd.h"

class TFileWatch {
public:
    // std::runtime_error when the system gives no inotify instance.
    TFileWatch();

    // Watches path (a file or a folder) for the inotify events of mask; a path
    // already watched gets mask. The watch descriptor, or -1 with errno set
    // (a path that does not exist, say).
    int Add(const std::string& path, std::uint32_t mask);
    void Remove(int watch);

    enum class TWaitEnd { Changed, Woken, TimedOut };
    // Waits until a watch reports an event (every event waiting is taken:
    // Changed), Wake() was called (Woken, at once from then on), or timeoutMs
    // have passed (TimedOut; -1 waits without end).
    TWaitEnd Wait(int timeoutMs = -1);
    // From any thread: Wait returns false, now and from then on.
    void Wake();

private:
    TUniqueFd FInotify;
    TUniqueFd FWake; // an eventfd, written once by Wake and never read
};
