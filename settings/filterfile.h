#pragma once
// Filter files: any profile file whose "Filter" section holds C0, C1, ...
#include <cstddef>
#include <string>
#include <vector>

class TProfileFile;

// "C" followed by the index in decimal.
std::string FilterKey(std::size_t index);

// Texts of C0, C1, ... up to the first absent key. A text that is not a number
// raises EIniFileError (filter-file kind) with the file's full path and the index.
// A missing file, or one without a "Filter" section, gives none.
std::vector<std::string> LoadFilterTexts(const std::string& fileName);
std::vector<std::string> ReadFilterTexts(const TProfileFile& ini);

// Writes C0..Cn-1 as given, deletes Cn, Cn+1, ... while present; other sections untouched.
// SaveFilterTexts writes the file through a temporary file and raises EBasicException
// naming the file and the reason when it cannot be read or written.
void SaveFilterTexts(const std::string& fileName, const std::vector<std::string>& texts);
void WriteFilterTexts(TProfileFile& ini, const std::vector<std::string>& texts);
