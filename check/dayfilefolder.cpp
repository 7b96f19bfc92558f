// SPDX-License-Identifier: BSD-3-Clause
#include "check/dayfilefolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "util/asciitext.h"
#include "util/datetime.h"

namespace fs = std::filesystem;

namespace {

bool Digits(std::string_view text)
{
    // Empty text is not digits, so "_" without a number fails as a suffix. Only ASCII digits
    // count.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Letters(std::string_view text)
{
    // Unlike Digits, empty text passes here, so callers check the length themselves.
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// What may follow the fixed part of a name: "_N" (a copy beside a day file), then the extension.
bool SuffixAndExtension(std::string_view rest, std::string_view& extension)
{
    // Splits at the first dot, so "Mar1524.TST.bak" has the extension "TST.bak" and fails the
    // three-letter test.
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view suffix = rest.substr(0, dot);
    if (!suffix.empty() && (suffix[0] != '_' || !Digits(suffix.substr(1))))
        return false;
    extension = rest.substr(dot + 1);
    return true;
}

bool IsImfName(std::string_view name)
{
    // 11 = seven fixed characters, a dot and a three-letter extension. The four digits are not
    // checked as a day and year, only as digits.
    if (name.size() < 11 || !Digits(name.substr(3, 4)))
        return false;
    bool month = false;
    for (int m = 1; m <= 12; ++m)
        month = month || SameLetters(name.substr(0, 3), MonthAbbreviation(m));
    std::string_view extension;
    return month && SuffixAndExtension(name.substr(7), extension) && extension.size() == 3 && Letters(extension);
}

bool IsIagaName(std::string_view name)
{
    // 19 = code 3, date 8, type 1, interval 3, a dot and three letters. The extension must be the
    // same letters as the interval, so "min" names end in ".min".
    if (name.size() < 19 || !Letters(name.substr(0, 3)) || !Digits(name.substr(3, 8)) || !Letters(name.substr(11, 1)))
        return false;
    const std::string_view interval = name.substr(12, 3);
    std::string_view extension;
    return (SameLetters(interval, "min") || SameLetters(interval, "sec")) &&
           SuffixAndExtension(name.substr(15), extension) && SameLetters(extension, interval);
}

void Walk(const fs::path& folder, std::vector<TFolderEntry>& entries)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<fs::path> folders;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        // is_directory follows links, so is_symlink keeps links to folders out of the walk. An
        // entry whose type cannot be read is tested by its name.
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError))
            folders.push_back(entry.path());
        else if (IsDayFileName(entry.path().filename().string()))
            entries.push_back({entry.path().string(), {}});
    }
    // Covers failing both at the open and while listing. The files already found stay, and the
    // folder becomes one error entry without its subfolders.
    if (error) {
        entries.push_back({folder.string(), "cannot be read: " + error.message()});
        return;
    }
    for (const fs::path& sub : folders)
        Walk(sub, entries);
}

} // namespace

bool IsDayFileName(std::string_view name)
{
    // Names starting with a dot are never day files, whatever follows.
    return !name.empty() && name[0] != '.' && (IsImfName(name) || IsIagaName(name));
}

std::vector<TFolderEntry> DayFilesInFolder(const std::string& folder)
{
    std::vector<TFolderEntry> entries;
    Walk(fs::path(folder), entries);
    // Sorting after the whole walk mixes error entries in among the files by their path.
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.Path < b.Path; });
    return entries;
}
