// SPDX-License-Identifier: BSD-3-Clause
#include "cli/filewatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// Both descriptors are close-on-exec and non-blocking, so Wait's read of the inotify descriptor
// never blocks.
TFileWatch::TFileWatch()
    : FInotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    , FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // The message carries errno as the failing call left it.
    if (!FInotify.Valid() || !FWake.Valid())
        throw std::runtime_error(std::string("Cannot watch the input for changes: ") + std::strerror(errno));
}

int TFileWatch::Add(const std::string& path, std::uint32_t mask)
{
    // Returns inotify_add_watch's result unchanged, so a failure gives -1 with errno set.
    return ::inotify_add_watch(FInotify.Get(), path.c_str(), mask);
}

void TFileWatch::Remove(int watch)
{
    // A negative descriptor is ignored, so removing a watch that was never added (-1) does
    // nothing.
    if (watch >= 0)
        ::inotify_rm_watch(FInotify.Get(), watch);
}

TFileWatch::TWaitEnd TFileWatch::Wait(int timeoutMs)
{
    // The wake descriptor comes first, so a wake wins when it and a change are ready together.
    pollfd fds[2] = {{FWake.Get(), POLLIN, 0}, {FInotify.Get(), POLLIN, 0}};
    for (;;) {
        const int polled = ::poll(fds, 2, timeoutMs);
        if (polled < 0) {
            // A signal restarts the poll, and the timeout then runs again in full.
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("Cannot wait for the input: ") + std::strerror(errno));
        }
        if (polled == 0)
            return TWaitEnd::TimedOut;
        // The eventfd is never read, so once written it stays readable and every later Wait
        // returns Woken.
        if (fds[0].revents != 0)
            return TWaitEnd::Woken;
        // Wakes with no readiness on the inotify descriptor poll again.
        if (fds[1].revents == 0)
            continue;
        // What changed is looked at by the caller; the events only wake it.
        // Events left over (more than fit) only wake the next wait at once.
        alignas(inotify_event) char events[4096];
        // Drains up to 4096 bytes of events; their contents and the count read go unused.
        [[maybe_unused]] const ssize_t taken = ::read(FInotify.Get(), events, sizeof events);
        return TWaitEnd::Changed;
    }
}

void TFileWatch::Wake()
{
    const std::uint64_t one = 1;
    // Adding 1 to the eventfd counter makes it readable for every poll from then on; the write's
    // result is not checked.
    [[maybe_unused]] const ssize_t written = ::write(FWake.Get(), &one, sizeof one);
}
