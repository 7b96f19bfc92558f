// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The station and filter settings: process-wide globals, their restore from
// and save to the settings file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/basicexception.h"

class TProfileFile;

extern int SamplingMode; // 0: one value a minute; any other: one every 5 seconds
// Seconds between the grid times that SamplingMode asks for: 60, or 5.
int OutputPeriod();
extern std::string HeaderIDC;
extern std::string HeaderCOMP;
extern std::string HeaderGIN;
extern std::string HeaderCOLA;
extern std::string HeaderLONG;
extern std::string HeaderDECBAS;
// FilterCoefs and FilterCoefTexts live with the filter (datafiles/filter.h).

constexpr std::size_t IDCLength = 3, COMPLength = 4, GINLength = 3, COLALength = 4, LONGLength = 4,
                      DECBASLength = 6;

inline constexpr const char* IntermagnetSection = "Intermagnet";
inline constexpr const char* FilterSection = "Filter";
inline constexpr const char* SamplingModeKey = "minuteor5seconds";

// Cuts a text to its first n characters.
std::string CutText(std::string_view text, std::size_t n);
// A header text cut to its field of n characters as the settings keep it: a
// blank the cut leaves at its end is dropped, as no settings file keeps it, so
// that the text cut and the text saved and restored are the same.
std::string CutHeaderText(std::string_view text, std::size_t n);

// The keys of the six header texts that the last restore did not find in the
// settings file (IDC, COMP, GIN, COLA, LONG, DECBAS, in that order): their
// texts are the placeholders, which no run may write. SetHeaderTexts sets them all.
extern std::vector<std::string> UnsetHeaderKeys;

// Assigns the six header texts, each cut to its length (3, 4, 3, 4, 4, 6).
void SetHeaderTexts(std::string_view idc, std::string_view comp, std::string_view gin, std::string_view cola,
                    std::string_view lon, std::string_view decbas);

// Puts the values before any restore back (empty texts, rate 0, no coefficients)
// and marks the "Filter" section as not restored.
void ResetSettings();

// A settings or filter file whose content cannot be used.
// what(): the reason and the file, e.g. Invalid filter coefficient C1 "0,5" in /opt/imf/imfencoder.ini
class EIniFileError : public EBasicException {
public:
    enum class TSource { SettingsFile, FilterFile };
    // An error of the settings file.
    EIniFileError(const std::string& fileName, int coefIndex, const std::string& detail);
    EIniFileError(TSource source, const std::string& fileName, int coefIndex, const std::string& detail);

    // The text of the window's error box: "Error in ini-file:" + FileName for the settings
    // file; for a filter file with a bad coefficient, followed by
    // "\r\n" "Invalid filter coefficient C" + CoefIndex.
    std::string WindowMessage() const;
    // "Error in ini-file:" + FileName.
    std::string IniFileMessage() const;

    std::string FileName; // full path
    int CoefIndex;        // the bad coefficient's index, or -1
    std::string Detail;   // the reason, without the file name
    TSource Source;
};

// Reads the coefficient texts as numbers. True when all read; otherwise false with
// badIndex the first text that is not a number and numbers holding those before it.
bool ReadCoefficientTexts(const std::vector<std::string>& texts, std::vector<double>& numbers, int& badIndex);

// Takes new coefficients over (the parameters dialog's OK): FilterCoefTexts := texts,
// FilterCoefs := their numbers, and the "Filter" section is written at the next save.
// A text that is not a number raises EBasicException ("Invalid filter coefficient C" + i,
// ErrorCode i) and changes nothing.
void SetFilterCoefficients(const std::vector<std::string>& texts);
// Lets the next save write the "Filter" section from the arrays as they stand.
void MarkFilterSettled();

// A setting read as the rules say, but perhaps not as the operator expects:
// "Filter" keys after a gap, a rate other than 0 and 1, a header text longer
// than its field (cut).
struct TSettingsWarning {
    std::string FileName; // as given
    std::string Key;
    std::string Message;  // names the key and how it was read
};

// A key's text in the settings file; EIniFileError naming the key (and the
// file) when it holds a line break, such as a lone CR, which no save could
// write back.
std::optional<std::string> ReadSettingsValue(const TProfileFile& ini, const std::string& section,
                                             const std::string& key);

// Restore steps 1 to 4 into the globals. A coefficient that is not a number
// keeps what was read so far (the bad text with 0 as its number) and raises
// EIniFileError with the settings file's full path and the index. Settings
// read in a way the operator may not expect add to warnings, when given.
void RestoreSettings(const TProfileFile& ini, std::vector<TSettingsWarning>* warnings = nullptr);
// Save steps 1 to 4 (no UpdateFile). After a restore that did not complete, the
// "Filter" section is left untouched: no key written, none deleted.
void SaveSettings(TProfileFile& ini);
// True once a restore read the whole "Filter" section, or new coefficients were taken over.
bool FilterSectionRestored();

// Opens the settings file and restores from it; a file that cannot be read also
// raises EIniFileError (CoefIndex -1).
void RestoreSettingsFromFile(const std::string& fileName, std::vector<TSettingsWarning>* warnings = nullptr);
// Opens the settings file, saves into it and writes it (EBasicException when it cannot be written).
void SaveSettingsToFile(const std::string& fileName);
