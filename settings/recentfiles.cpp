// SPDX-License-Identifier: BSD-3-Clause
#include "settings/recentfiles.h"

#include <algorithm>
#include <optional>

#include "settings/profilefile.h"

namespace {

std::string IndexedKey(const char* name, std::size_t index)
{
    return std::string(name) + "_" + std::to_string(index);
}

} // namespace

void TRecentFiles::Add(const std::string& fileName, int userData)
{
    // Removing first keeps the names unique, so a name already present moves to the top instead of
    // appearing twice.
    Remove(fileName);
    FItems.insert(FItems.begin(), fileName);
    FUserData.insert(FUserData.begin(), userData);
    // Each call adds one name, so at most the oldest one falls off; both vectors are cut together
    // so that index i of each still belongs to the same file.
    if (FItems.size() > MaxItems) {
        FItems.resize(MaxItems);
        FUserData.resize(MaxItems);
    }
}

void TRecentFiles::Remove(const std::string& fileName)
{
    const auto found = std::find(FItems.begin(), FItems.end(), fileName);
    if (found == FItems.end())
        return;
    // The user data at the found name's index is erased before the name itself, while the iterator
    // still marks that index.
    FUserData.erase(FUserData.begin() + (found - FItems.begin()));
    FItems.erase(found);
}

void TRecentFiles::Clear()
{
    FItems.clear();
    FUserData.clear();
}

void TRecentFiles::Load(const TProfileFile& ini, const std::string& section)
{
    Clear();
    for (std::size_t i = 0; i < MaxItems; ++i) {
        const std::optional<std::string> name = ini.ReadValue(section, IndexedKey("Item", i));
        // A skipped key leaves no gap: with Item_3 absent, Item_4 lands at position 3 and takes
        // User_4 as its data.
        if (!name || name->empty() || std::find(FItems.begin(), FItems.end(), *name) != FItems.end())
            continue;
        FItems.push_back(*name);
        FUserData.push_back(ini.ReadInteger(section, IndexedKey("User", i), 0));
    }
}

void TRecentFiles::Save(TProfileFile& ini, const std::string& section) const
{
    ini.EraseSection(section);
    // index counts only the names written, so a name left out for its line break shifts the later
    // ones down and the keys stay numbered 0, 1, 2 without a hole.
    std::size_t index = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].find_first_of("\r\n") != std::string::npos)
            continue;
        ini.WriteString(section, IndexedKey("Item", index), FItems[i]);
        if (FUserData[i] != 0)
            ini.WriteInteger(section, IndexedKey("User", index), FUserData[i]);
        ++index;
    }
}
