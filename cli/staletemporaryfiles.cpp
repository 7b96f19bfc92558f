// SPDX-License-Identifier: BSD-3-Clause
#include "cli/staletemporaryfiles.h"

#include <filesystem>
#include <system_error>

#include "util/processes.h"

namespace {

// At most nine digits, so std::stol can never overflow even a 32-bit long.
bool AllDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The process id in a temporary file's name ".NAME.EXT.PID-N.part" or
// ".NAME.EXT.PID-hours.part"; 0 for any other name.
long PidOfTemporaryName(const std::string& name)
{
    // ".Mar1524.TST.4711-0.part" gives the stem "Mar1524.TST.4711-0". Its last dot starts the tail
    // "4711-0", so the id is 4711.
    const std::string prefix = ".", suffix = ".part";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return 0;
    const std::string stem = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dot = stem.rfind('.');
    // The name and its extension before the id, each of them not empty.
    if (dot == std::string::npos || dot == 0)
        return 0;
    const std::size_t extensionDot = stem.rfind('.', dot - 1);
    // extensionDot + 1 == dot means an empty extension, as in ".NAME..4711-0.part", which is
    // refused.
    if (extensionDot == std::string::npos || extensionDot == 0 || extensionDot + 1 == dot)
        return 0;
    const std::string tail = stem.substr(dot + 1);
    const std::size_t dash = tail.find('-');
    if (dash == std::string::npos)
        return 0;
    const std::string pid = tail.substr(0, dash), attempt = tail.substr(dash + 1);
    if (!AllDigits(pid) || (attempt != "hours" && !AllDigits(attempt)))
        return 0;
    return std::stol(pid);
}

} // namespace

std::vector<TStaleTemporaryFile> RemoveStaleTemporaryFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<TStaleTemporaryFile> removed;
    std::error_code error;
    // A folder that cannot be opened sets error here, so the loop never runs and the list comes
    // back empty.
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    // Any error while advancing ends the walk, returning the files removed so far.
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        if (!entries->is_regular_file(error))
            continue;
        const long pid = PidOfTemporaryName(entries->path().filename().string());
        // Zero stands for every name that does not match. A file is removed only when its process
        // no longer runs, so a live run's temporary file stays.
        if (pid <= 0 || ProcessRuns(pid))
            continue;
        std::error_code removeError;
        // Only files actually removed are listed; one that cannot be removed is left without an
        // error.
        if (fs::remove(entries->path(), removeError))
            removed.push_back({entries->path().string(), pid});
    }
    return removed;
}
