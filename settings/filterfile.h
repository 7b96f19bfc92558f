#pragma once
// Filter files: any profile file whose "Filter" section holds C0, C1, ...
#include <string>
#include <vector>

// Texts of C0, C1, ... up to the first absent key. A text that is not a number
// raises EIniFileError with the file's path and the index. A missing file gives none.
std::vector<std::string> LoadFilterTexts(const std::string& fileName);
// Writes C0..Cn-1 as given, deletes Cn, Cn+1, ... while present; other sections untouched.
// Raises EBasicException naming the file when it cannot be written.
void SaveFilterTexts(const std::string& fileName, const std::vector<std::string>& texts);
