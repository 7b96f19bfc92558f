// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Filter files: any profile file whose "Filter" section holds C0, C1, ...
#include <cstddef>
#include <string>
#include <vector>

class TProfileFile;
struct TSettingsWarning;

// "C" followed by the index in decimal.
std::string FilterKey(std::size_t index);

// The "Filter" section, read in one pass: the texts of C0, C1, ... up to the
// first absent key, unchecked, and the coefficient keys ("C" and digits) that
// this leaves unread, such as C3 after a gap at C2.
struct TFilterKeys {
    std::vector<std::string> Texts;
    std::vector<std::string> Unread;
};
TFilterKeys ReadFilterKeys(const TProfileFile& ini);
// The warning for keys left unread, when there are any: names the file, the
// first such key and the first absent key.
void AddUnreadKeysWarning(const TProfileFile& ini, const TFilterKeys& keys, std::vector<TSettingsWarning>* warnings);

// Texts of C0, C1, ... up to the first absent key. A text that is not a number
// raises EIniFileError (filter-file kind) with the file's full path and the index.
// A missing file, or one without a "Filter" section, gives none. Keys after a
// gap add a warning to warnings, when given.
std::vector<std::string> LoadFilterTexts(const std::string& fileName,
                                         std::vector<TSettingsWarning>* warnings = nullptr);
std::vector<std::string> ReadFilterTexts(const TProfileFile& ini, std::vector<TSettingsWarning>* warnings = nullptr);

// Writes C0..Cn-1 as given, deletes Cn, Cn+1, ... while present; other sections untouched.
// SaveFilterTexts writes the file through a temporary file and raises EBasicException
// naming the file and the reason when it cannot be read or written.
void SaveFilterTexts(const std::string& fileName, const std::vector<std::string>& texts);
void WriteFilterTexts(TProfileFile& ini, const std::vector<std::string>& texts);
