#pragma once
// A settings (ini) file in the Windows profile format, held in memory and
// written back atomically by UpdateFile.
#include <optional>
#include <string>
#include <vector>

class TProfileFile {
public:
    // Reads the file when it exists; a missing file reads as a file without keys.
    // A file that exists but cannot be read raises EBasicException naming it.
    explicit TProfileFile(std::string fileName);

    const std::string& FileName() const { return FFileName; }

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // The key's decimal integer, or def when it is absent or not an integer.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Key names of a section in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    // Writes the file when anything changed: a temporary file in the same
    // folder renamed over the old one. Raises EBasicException naming the file and the reason.
    void UpdateFile();
    bool Modified() const { return FModified; }

private:
    std::string FFileName;
    std::vector<std::string> FLines; // as read, without line ends
    bool FModified = false;
};
