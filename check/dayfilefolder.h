// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The day files under a folder, as imfcheck takes a folder argument: every
// IMFV1.22 and IAGA-2002 day file in it and its subfolders, in name order.
#include <string>
#include <string_view>
#include <vector>

// An IMFV1.22 name (MMMDDYY[_N].EXT, as Mar1524.TST) or an IAGA-2002 day file
// name (cccYYYYMMDDt plus min or sec, [_N], .min or .sec, as
// tst20240315vmin.min), letters in any case. Hidden files (a writer's
// temporary ".Mar1524.part") are none.
bool IsDayFileName(std::string_view name);

struct TFolderEntry {
    std::string Path;
    std::string Error; // why the folder (or one under it) could not be read; empty for a day file
};

// The day files under folder, sorted by path (byte order), subfolders
// included; a folder that cannot be read is an entry with its Error, and the
// walk goes on beside it. Links to folders are not followed.
std::vector<TFolderEntry> DayFilesInFolder(const std::string& folder);
