// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Whole-file reads and crash-safe whole-file writes, for small text files
// such as the settings file and filter files.
#include <optional>
#include <string>
#include <string_view>

// The file's bytes, or nothing when it does not exist (also when a folder on its
// path is missing or is a file). Any other failure raises EBasicException naming
// the file and the reason.
std::optional<std::string> ReadFileIfExists(const std::string& fileName);

// Replaces the file's content by bytes: writes a temporary file in the same folder,
// syncs it and renames it over the file (through a symbolic link to its target).
// An existing file keeps its permission bits; a new one gets 0666 less the umask.
// On failure the old file is left as it was, the temporary file is removed, and
// EBasicException names the file and the reason.
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);

// The file name as a full path (made absolute against the current folder; links kept).
std::string FullPath(const std::string& fileName);
