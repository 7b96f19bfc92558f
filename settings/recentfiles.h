// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The recent input files: at most ten names, most recent first. Names are
// compared exactly (file names on Linux are case-sensitive).
#include <cstddef>
#include <string>
#include <vector>

class TProfileFile;

inline constexpr const char* RecentFilesSection = "TIntermagnetMainForm.MRU_Data";

class TRecentFiles {
public:
    static constexpr std::size_t MaxItems = 10;

    // To the top (a present name moves there and takes the new user data);
    // an eleventh name drops the oldest.
    void Add(const std::string& fileName, int userData = 0);
    void Remove(const std::string& fileName); // an absent name does nothing
    void Clear();
    const std::vector<std::string>& Items() const { return FItems; }
    const std::vector<int>& UserData() const { return FUserData; } // beside Items, 0 when none

    // Replaces the list by keys "Item_0", "Item_1", ... (and "User_%d") of the section;
    // an absent or empty item is skipped, a repeated name counts once.
    void Load(const TProfileFile& ini, const std::string& section = RecentFilesSection);
    // Erases the section and writes it anew: "Item_%d" for every name, "User_%d" where
    // the user data is not 0, numbered from 0. A name holding a line break cannot be
    // stored in the file and is left out.
    void Save(TProfileFile& ini, const std::string& section = RecentFilesSection) const;

private:
    std::vector<std::string> FItems;
    std::vector<int> FUserData; // kept beside the names for "User_%d"
};
