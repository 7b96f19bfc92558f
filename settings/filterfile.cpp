#include "settings/filterfile.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "settings/atomicfile.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"

std::string FilterKey(std::size_t index)
{
    return "C" + std::to_string(index);
}

TFilterKeys ReadFilterKeys(const TProfileFile& ini)
{
    const std::vector<std::pair<std::string, std::string>> values = ini.ReadSectionValues(FilterSection);
    const auto isCoefficientKey = [](const std::string& key) {
        return key.size() > 1 && (key[0] == 'C' || key[0] == 'c') &&
               key.find_first_not_of("0123456789", 1) == std::string::npos;
    };
    // The coefficient keys by the digits after their "C" (the names are unique ignoring case).
    std::unordered_map<std::string, const std::string*> byDigits;
    for (const auto& [key, value] : values)
        if (isCoefficientKey(key))
            byDigits.emplace(key.substr(1), &value);
    TFilterKeys keys;
    for (std::size_t n = 0;; ++n) {
        const auto found = byDigits.find(std::to_string(n));
        if (found == byDigits.end())
            break;
        keys.Texts.push_back(*found->second);
        byDigits.erase(found);
    }
    for (const auto& [key, value] : values)
        if (isCoefficientKey(key) && byDigits.contains(key.substr(1)))
            keys.Unread.push_back(key);
    return keys;
}

void AddUnreadKeysWarning(const TProfileFile& ini, const TFilterKeys& keys, std::vector<TSettingsWarning>* warnings)
{
    if (!warnings || keys.Unread.empty())
        return;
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
    for (std::size_t i = texts.size(); ini.ValueExists(FilterSection, FilterKey(i)); ++i)
        ini.DeleteKey(FilterSection, FilterKey(i));
}

void SaveFilterTexts(const std::string& fileName, const std::vector<std::string>& texts)
{
    TProfileFile ini(fileName);
    WriteFilterTexts(ini, texts);
    ini.UpdateFile();
}
