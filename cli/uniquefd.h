// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A file descriptor owned by one object and closed with it.
#include <unistd.h>

#include <utility>

// Owns one POSIX file descriptor, with -1 meaning none, and closes it on destruction or Reset. A
// move hands the descriptor over and leaves the source at -1, so the source never closes it too.
class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : FFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept
    {
        // The self-move check keeps Reset from closing the very descriptor about to be kept.
        if (this != &other) {
            Reset();
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    void Reset(int fd = -1)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd = -1;
};
