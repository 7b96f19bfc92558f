#include "settings/filterfile.h"

#include <optional>

#include "settings/atomicfile.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"

std::string FilterKey(std::size_t index)
{
    return "C" + std::to_string(index);
}

std::vector<std::string> ReadFilterTexts(const TProfileFile& ini)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0;; ++i) {
        std::optional<std::string> text = ini.ReadValue(FilterSection, FilterKey(i));
        if (!text)
            return texts;
        double value = 0;
        if (!TryTextToNumber(*text, value))
            throw EIniFileError(EIniFileError::TSource::FilterFile, FullPath(ini.FileName()), static_cast<int>(i),
                                "Invalid filter coefficient C" + std::to_string(i) + " \"" + *text + "\"");
        texts.push_back(std::move(*text));
    }
}

std::vector<std::string> LoadFilterTexts(const std::string& fileName)
{
    return ReadFilterTexts(TProfileFile(fileName));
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
