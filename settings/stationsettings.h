#pragma once
// The station and filter settings: process-wide globals, their restore from
// and save to the settings file.
#include <cstddef>
#include <string>
#include <string_view>

#include "datafiles/basicexception.h"

class TProfileFile;

extern int SamplingMode; // 0: one value a minute; any other: one every 5 seconds
extern std::string HeaderIDC;
extern std::string HeaderCOMP;
extern std::string HeaderGIN;
extern std::string HeaderCOLA;
extern std::string HeaderLONG;
extern std::string HeaderDECBAS;
// FilterCoefs and FilterCoefTexts live with the filter (engine/filter.h).

constexpr std::size_t IDCLength = 3, COMPLength = 4, GINLength = 3, COLALength = 4, LONGLength = 4,
                      DECBASLength = 6;

inline constexpr const char* IntermagnetSection = "Intermagnet";
inline constexpr const char* FilterSection = "Filter";

// Cuts a text to its first n characters.
std::string CutText(std::string_view text, std::size_t n);

// Puts the values before any restore back (empty texts, rate 0, no coefficients).
void ResetSettings();

// A settings or filter file whose content cannot be used. Message: the file's full path
// (for "Error in ini-file:" + path); CoefIndex is the bad coefficient's index, or -1.
class EIniFileError : public EBasicException {
public:
    EIniFileError(const std::string& fileName, int coefIndex, const std::string& detail);
    std::string FileName;
    int CoefIndex;
    std::string Detail;
};

// Restore steps 1 to 4 into the globals. A coefficient that is not a number
// keeps what was read so far (the bad text with 0 as its number) and raises EIniFileError.
void RestoreSettings(const TProfileFile& ini);
// Save steps 1 to 4. After a restore that did not complete, the "Filter" section is left untouched.
void SaveSettings(TProfileFile& ini);
// True once a restore read the whole "Filter" section.
bool FilterSectionRestored();
