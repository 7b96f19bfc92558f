// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The temporary files that runs killed before they finished leave in the output
// tree: ".Mar1524.TST.4711-0.part" and ".Mar1524.TST.4711-hours.part", named
// with the id of the process that wrote them.
#include <string>
#include <vector>

struct TStaleTemporaryFile {
    std::string Path;
    long Pid = 0;
};

// Removes, under folder and its subfolders, the temporary files of this
// program's name pattern whose process no longer runs; the files removed. A
// missing folder holds none; a file that cannot be removed is left.
std::vector<TStaleTemporaryFile> RemoveStaleTemporaryFiles(const std::string& folder);
