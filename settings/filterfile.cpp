// SPDX-License-Identifier: BSD-3-Clause
#include "settings/filterfile.h"

#include <optional>
#include <utility>

#include "settings/atomicfile.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"

// Coefficient keys are always written in upper case with no leading zeros, so FilterKey(12) gives
// "C12", which is the only spelling that indexOf reads back as index 12.
std::string FilterKey(std::size_t index)
{
    return "C" + std::to_string(index);
}

// Reads the section in one pass. Each value goes into the slot of its key's index, and Texts then
// takes slots 0, 1, ... up to the first empty one. For example, with keys C0, C1 and C3 there are
// three values, so the slots are 0 to 2. C3's index 3 is out of range and gives -1. Texts is then
// C0 and C1, and Unread is C3.
TFilterKeys ReadFilterKeys(const TProfileFile& ini)
{
    const std::vector<std::pair<std::string, std::string>> values = ini.ReadSectionValues(FilterSection);
    // The index a key is read under: "C" and the index in decimal without
    // leading zeros, in either case; -1 for any other key.
    const auto indexOf = [&values](const std::string& key) -> long long {
        // Allowing at most 11 digits keeps std::stoll far from overflow. A key with a leading
        // zero, such as "C01", is never read, but it still counts as a coefficient key and so
        // lands in Unread.
        if (key.size() < 2 || key.size() > 12 || (key[0] != 'C' && key[0] != 'c') ||
            key.find_first_not_of("0123456789", 1) != std::string::npos || (key[1] == '0' && key.size() > 2))
            return -1;
        const long long index = std::stoll(key.substr(1));
        // An index at or beyond the number of keys cannot be part of an unbroken run from C0.
        // Dropping it also keeps the byIndex writes in bounds.
        return index < static_cast<long long>(values.size()) ? index : -1; // no more than all keys can be read
    };
    const auto isCoefficientKey = [](const std::string& key) {
        return key.size() > 1 && (key[0] == 'C' || key[0] == 'c') &&
               key.find_first_not_of("0123456789", 1) == std::string::npos;
    };
    std::vector<const std::string*> byIndex(values.size(), nullptr); // names are unique ignoring case
    for (const auto& [key, value] : values)
        if (const long long index = indexOf(key); index >= 0)
            byIndex[static_cast<std::size_t>(index)] = &value;
    TFilterKeys keys;
    // Stops at the first empty slot, so the first gap ends the coefficients even when later slots
    // are filled.
    while (keys.Texts.size() < byIndex.size() && byIndex[keys.Texts.size()])
        keys.Texts.push_back(*byIndex[keys.Texts.size()]);
    for (const auto& [key, value] : values) {
        const long long index = indexOf(key);
        // A coefficient-shaped key is unread when indexOf refuses it (leading zero, too many
        // digits, index too large) or when its index lies at or after the gap.
        if (isCoefficientKey(key) && (index < 0 || static_cast<std::size_t>(index) >= keys.Texts.size()))
            keys.Unread.push_back(key);
    }
    return keys;
}

void AddUnreadKeysWarning(const TProfileFile& ini, const TFilterKeys& keys, std::vector<TSettingsWarning>* warnings)
{
    if (!warnings || keys.Unread.empty())
        return;
    // The first absent key is the one after the last text read. For example, two texts give "C2".
    const std::string absent = FilterKey(keys.Texts.size());
    const std::string message =
        keys.Unread.size() == 1
            ? "key " + keys.Unread.front() + " of section [" + FilterSection + "] is not read"
            : "keys " + keys.Unread.front() + " and " + std::to_string(keys.Unread.size() - 1) + " more of section [" +
                  FilterSection + "] are not read";
    warnings->push_back({ini.FileName(), keys.Unread.front(),
                         message + ": the coefficients end at the first missing key, " + absent});
}

std::vector<std::string> ReadFilterTexts(const TProfileFile& ini, std::vector<TSettingsWarning>* warnings)
{
    TFilterKeys keys = ReadFilterKeys(ini);
    // Every text is checked before the warning is added, so a bad coefficient raises the error and
    // no warning is appended. The index i goes into the error as its position.
    for (std::size_t i = 0; i < keys.Texts.size(); ++i) {
        double value = 0;
        if (!TryTextToNumber(keys.Texts[i], value))
            throw EIniFileError(EIniFileError::TSource::FilterFile, FullPath(ini.FileName()), static_cast<int>(i),
                                "Invalid filter coefficient C" + std::to_string(i) + " \"" + keys.Texts[i] + "\"");
    }
    AddUnreadKeysWarning(ini, keys, warnings);
    return std::move(keys.Texts);
}

std::vector<std::string> LoadFilterTexts(const std::string& fileName, std::vector<TSettingsWarning>* warnings)
{
    return ReadFilterTexts(TProfileFile(fileName), warnings);
}

void WriteFilterTexts(TProfileFile& ini, const std::vector<std::string>& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        ini.WriteString(FilterSection, FilterKey(i), texts[i]);
    // Deletion climbs from the first index past the new texts and stops at the first key that is
    // absent. Writing two texts over C0..C4 deletes C2, C3 and C4, while a key after a gap stays.
    for (std::size_t i = texts.size(); ini.ValueExists(FilterSection, FilterKey(i)); ++i)
        ini.DeleteKey(FilterSection, FilterKey(i));
}

void SaveFilterTexts(const std::string& fileName, const std::vector<std::string>& texts)
{
    TProfileFile ini(fileName);
    WriteFilterTexts(ini, texts);
    // The changes made by WriteFilterTexts stay in ini until UpdateFile writes the file.
    ini.UpdateFile();
}
