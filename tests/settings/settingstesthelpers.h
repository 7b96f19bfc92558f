// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Helpers of the settings tests: folder listings and checks that need a user
// without root's power to ignore permission bits.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ErrorText(int error)
{
    return std::system_category().message(error);
}

// Runs check in a child process as an unprivileged user when the test runs as root
// (root ignores permission bits), as the current user otherwise. check returns an
// empty text when all went as expected, else what went wrong. Gives nothing when
// the child cannot drop root or then cannot reach the path reachable (the caller
// then skips), else check's text.
inline std::optional<std::string> RunUnprivileged(const std::filesystem::path& reachable,
                                                  const std::function<std::string()>& check)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0) {
            const gid_t nogroup = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
                ::_exit(77);
        }
        if (::access(reachable.c_str(), F_OK) != 0)
            ::_exit(77);
        std::string result;
        try {
            result = check();
        } catch (const std::exception& e) {
            result = std::string("unexpected exception: ") + e.what();
        }
        const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child process failed: " + result;
    return result;
}
