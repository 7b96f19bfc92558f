// SPDX-License-Identifier: BSD-3-Clause
#include "settings/stationsettings.h"

#include <optional>
#include <system_error>

#include "datafiles/filter.h"
#include "settings/atomicfile.h"
#include "settings/filterfile.h"
#include "settings/iaga2002settings.h"
#include "settings/miniseedsettings.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"

// The values before any restore; ResetSettings puts these same values back.
int SamplingMode = 0;
std::string HeaderIDC;
std::string HeaderCOMP;
std::string HeaderGIN;
std::string HeaderCOLA;
std::string HeaderLONG;
std::string HeaderDECBAS;
std::vector<std::string> UnsetHeaderKeys;

namespace {

// Whether the arrays hold the whole "Filter" section (or coefficients the operator
// took over), so that a save may write and delete its keys. A failed or missing
// restore leaves it false: a late save then cannot lose stored coefficients.
bool GFilterSettled = false;

// Ties each header key to the global it fills and the length of its field; the restore, the save
// and SetHeaderTexts all walk HeaderKeys in its order.
struct THeaderKey {
    const char* Key; // also the default text
    std::string* Global;
    std::size_t Length;
};

// This order (IDC, COMP, GIN, COLA, LONG, DECBAS) is the order of SetHeaderTexts' arguments and of
// the keys in UnsetHeaderKeys.
const THeaderKey HeaderKeys[] = {
    {"IDC", &HeaderIDC, IDCLength},    {"COMP", &HeaderCOMP, COMPLength}, {"GIN", &HeaderGIN, GINLength},
    {"COLA", &HeaderCOLA, COLALength}, {"LONG", &HeaderLONG, LONGLength}, {"DECBAS", &HeaderDECBAS, DECBASLength},
};

std::string CoefficientDetail(int index, const std::string& text)
{
    return "Invalid filter coefficient C" + std::to_string(index) + " \"" + text + "\"";
}

} // namespace

int OutputPeriod()
{
    // Every nonzero mode, not only 1, gives 5 seconds.
    return SamplingMode == 0 ? 60 : 5;
}

std::string CutText(std::string_view text, std::size_t n)
{
    // substr clamps n to the text's size, so a shorter text stays whole: "AB" cut to 3 is "AB".
    return std::string(text.substr(0, n));
}

std::string CutHeaderText(std::string_view text, std::size_t n)
{
    // The cut comes before the trim, so a blank the cut leaves at the end goes: "AB CD" cut to 3
    // is "AB " and is kept as "AB".
    return std::string(TrimProfileBlanks(text.substr(0, n)));
}

std::optional<std::string> ReadSettingsValue(const TProfileFile& ini, const std::string& section,
                                             const std::string& key)
{
    std::optional<std::string> value = ini.ReadValue(section, key);
    // An absent key comes back as an empty optional, unchecked; only a present value is searched
    // for CR or LF.
    if (value && value->find_first_of("\r\n") != std::string::npos)
        throw EIniFileError(FullPath(ini.FileName()), -1,
                            "The value of key " + key + " of section [" + section + "] holds a line break (CR)");
    return value;
}

void SetHeaderTexts(std::string_view idc, std::string_view comp, std::string_view gin, std::string_view cola,
                    std::string_view lon, std::string_view decbas)
{
    // texts[i] goes to HeaderKeys[i], so the arguments must follow the table's order.
    const std::string_view texts[] = {idc, comp, gin, cola, lon, decbas};
    for (std::size_t i = 0; i < std::size(HeaderKeys); ++i)
        *HeaderKeys[i].Global = CutHeaderText(texts[i], HeaderKeys[i].Length);
    // All six texts are now set, so none counts as unset any more.
    UnsetHeaderKeys.clear();
}

void ResetSettings()
{
    SamplingMode = 0;
    for (const THeaderKey& header : HeaderKeys)
        header.Global->clear();
    UnsetHeaderKeys.clear();
    FilterCoefTexts.clear();
    FilterCoefs.clear();
    // False, so a save after a reset leaves the stored "Filter" section alone until a restore or
    // SetFilterCoefficients settles it.
    GFilterSettled = false;
    ResetIaga2002Settings();
    ResetMiniSeedSettings();
}

EIniFileError::EIniFileError(const std::string& fileName, int coefIndex, const std::string& detail)
    : EIniFileError(TSource::SettingsFile, fileName, coefIndex, detail)
{
}

EIniFileError::EIniFileError(TSource source, const std::string& fileName, int coefIndex, const std::string& detail)
    : EBasicException(detail + " in " + fileName, coefIndex, "TProfileFile",
                      source == TSource::SettingsFile ? "RestoreSettings" : "LoadFilterTexts"),
      FileName(fileName),
      CoefIndex(coefIndex),
      Detail(detail),
      Source(source)
{
}

std::string EIniFileError::IniFileMessage() const
{
    return "Error in ini-file:" + FileName;
}

std::string EIniFileError::WindowMessage() const
{
    if (Source == TSource::FilterFile && CoefIndex >= 0)
        return IniFileMessage() + "\r\n" + "Invalid filter coefficient C" + std::to_string(CoefIndex);
    return IniFileMessage();
}

bool ReadCoefficientTexts(const std::vector<std::string>& texts, std::vector<double>& numbers, int& badIndex)
{
    numbers.clear();
    numbers.reserve(texts.size());
    for (const std::string& text : texts) {
        double value = 0;
        if (!TryTextToNumber(text, value)) {
            // Each text read so far pushed one number, so numbers.size() is the index of the
            // failing text: {"1", "x"} gives badIndex 1 with numbers {1}.
            badIndex = static_cast<int>(numbers.size());
            return false;
        }
        numbers.push_back(value);
    }
    badIndex = -1;
    return true;
}

void SetFilterCoefficients(const std::vector<std::string>& texts)
{
    std::vector<double> numbers;
    int badIndex = -1;
    // The numbers are read into a local first, so a bad text throws before either global array or
    // the settled flag changes.
    if (!ReadCoefficientTexts(texts, numbers, badIndex))
        throw EBasicException(CoefficientDetail(badIndex, texts[static_cast<std::size_t>(badIndex)]), badIndex,
                              "", "SetFilterCoefficients");
    FilterCoefTexts = texts;
    FilterCoefs = std::move(numbers);
    GFilterSettled = true;
}

void MarkFilterSettled()
{
    GFilterSettled = true;
}

bool FilterSectionRestored()
{
    return GFilterSettled;
}

void RestoreSettings(const TProfileFile& ini, std::vector<TSettingsWarning>* warnings)
{
    // Cleared at the start, so a throw anywhere below keeps a later save from writing or deleting
    // "Filter" keys.
    GFilterSettled = false;
    SamplingMode = ini.ReadInteger(IntermagnetSection, SamplingModeKey, 0);
    const std::string keyIn = std::string(" of section [") + IntermagnetSection + "] holds \"";
    if (warnings) {
        const std::optional<std::string> rate = ini.ReadValue(IntermagnetSection, SamplingModeKey);
        // Read with the defaults 0 and 1, the results match only when the stored text reads as an
        // integer; "abc" yields 0 and then 1. The `rate &&` test below excludes an absent key,
        // which also yields the two defaults.
        const bool integer = ini.ReadInteger(IntermagnetSection, SamplingModeKey, 0) ==
                             ini.ReadInteger(IntermagnetSection, SamplingModeKey, 1);
        if (rate && !integer)
            warnings->push_back({ini.FileName(), SamplingModeKey,
                                 std::string("key ") + SamplingModeKey + keyIn + *rate +
                                     "\", not an integer: read as 0, one value a minute"});
        else if (rate && SamplingMode != 0 && SamplingMode != 1)
            warnings->push_back({ini.FileName(), SamplingModeKey,
                                 std::string("key ") + SamplingModeKey + keyIn + *rate +
                                     "\", neither 0 (one value a minute) nor 1 (every 5 seconds): read as every 5 seconds"});
    }
    UnsetHeaderKeys.clear();
    for (const THeaderKey& header : HeaderKeys) {
        // Checked before the read, because an absent key is then filled with its placeholder text.
        if (!ini.ValueExists(IntermagnetSection, header.Key))
            UnsetHeaderKeys.push_back(header.Key);
        // An absent key takes its own name as its text, e.g. "IDC" for IDC, cut to its field; a
        // value holding a line break throws from ReadSettingsValue.
        const std::string text = ReadSettingsValue(ini, IntermagnetSection, header.Key).value_or(header.Key);
        *header.Global = CutHeaderText(text, header.Length);
        // The uncut text's length is compared with the field, so the warning appears only when the
        // cut dropped characters.
        if (warnings && text.size() > header.Length)
            warnings->push_back({ini.FileName(), header.Key,
                                 std::string("key ") + header.Key + keyIn + text + "\", longer than its field of " +
                                     std::to_string(header.Length) + " characters: cut to \"" + *header.Global +
                                     "\""});
    }
    RestoreIaga2002Settings(ini);
    RestoreMiniSeedSettings(ini);

    // Cleared before the loop, so a throw leaves exactly the coefficients read up to the bad one.
    FilterCoefTexts.clear();
    FilterCoefs.clear();
    const TFilterKeys keys = ReadFilterKeys(ini); // one pass, whatever the number of keys
    FilterCoefTexts.reserve(keys.Texts.size());
    FilterCoefs.reserve(keys.Texts.size());
    for (std::size_t i = 0; i < keys.Texts.size(); ++i) {
        const std::string& text = keys.Texts[i];
        double value = 0;
        const bool number = TryTextToNumber(text, value);
        // The bad text is pushed, with 0 as its number, before the throw, so the arrays hold it as
        // RestoreSettings promises.
        FilterCoefTexts.push_back(text);
        FilterCoefs.push_back(number ? value : 0.0);
        if (!number)
            throw EIniFileError(FullPath(ini.FileName()), static_cast<int>(i),
                                CoefficientDetail(static_cast<int>(i), text));
    }
    // Reached only when every coefficient read as a number; the flag is set last, so nothing that
    // throws can leave it true.
    AddUnreadKeysWarning(ini, keys, warnings);
    GFilterSettled = true;
}

void SaveSettings(TProfileFile& ini)
{
    ini.WriteInteger(IntermagnetSection, SamplingModeKey, SamplingMode);
    for (const THeaderKey& header : HeaderKeys)
        ini.WriteString(IntermagnetSection, header.Key, *header.Global);
    SaveIaga2002Settings(ini);
    SaveMiniSeedSettings(ini);
    // Without a completed restore or taken-over coefficients, the arrays may hold only part of the
    // section; writing them could delete stored coefficients.
    if (GFilterSettled)
        WriteFilterTexts(ini, FilterCoefTexts);
}

void RestoreSettingsFromFile(const std::string& fileName, std::vector<TSettingsWarning>* warnings)
{
    // optional lets the file be constructed inside the try block and used after it.
    std::optional<TProfileFile> ini;
    try {
        ini.emplace(fileName);
    } catch (const EBasicException& e) {
        // RestoreSettings is not reached here, so the flag is cleared directly; a later save then
        // leaves "Filter" untouched.
        GFilterSettled = false;
        throw EIniFileError(FullPath(fileName), -1,
                            "Cannot read the file (" + std::system_category().message(e.ErrorCode) + ")");
    }
    RestoreSettings(*ini, warnings);
}

void SaveSettingsToFile(const std::string& fileName)
{
    // SaveSettings does no UpdateFile, so the call after it is what writes the file.
    TProfileFile ini(fileName);
    SaveSettings(ini);
    ini.UpdateFile();
}
