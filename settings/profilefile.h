// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A settings (ini) file in the Windows profile format, held in memory and
// written back atomically by UpdateFile.
//
// Our own class rather than SimpleIni: SimpleIni writes the whole file anew in
// its own layout, so it cannot keep every other line, comment and blank of the
// file byte-identical when one key is written, which this file must do.
//
// Rules: a line "[name]" opens a section; "key=value" gives a key its text;
// a line whose first non-blank character is ";" is a comment. Section and key
// names match without regard to (ASCII) case; blanks around names and values
// are not part of them. The first section of a name and the first key of a
// name in it count. Lines end in CR LF or LF when read and in CR LF when
// written. Bytes pass through unchanged (single-byte text).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A text as the settings file holds it: the blanks (spaces and tabs) around it
// are not part of it. The dialogs trim what is typed by the same rule.
std::string_view TrimProfileBlanks(std::string_view text);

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
    // The key's decimal integer (optional sign), or def when it is absent or not an integer.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Key names of a section in file order, each once.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // The keys of a section with their texts, in file order, each name once (its
    // first line counts), read in one pass over the section.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;
    // Section names in file order, each once.
    std::vector<std::string> ReadSections() const;

    // Changes only the key's own line (none when the text is the same); a new key
    // goes after the last key of its section, a new section to the end of the file.
    // A name or value that cannot be stored in a line raises EBasicException.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void DeleteKey(const std::string& section, const std::string& key);
    // Removes every section of that name with its lines; a comment block right
    // before the next section is left to that section.
    void EraseSection(const std::string& section);

    // Writes the file when anything changed: a temporary file in the same
    // folder, synced and renamed over the old one, so a failed save leaves the
    // old file as it was and no temporary file behind. Raises EBasicException
    // naming the file and the reason.
    void UpdateFile();
    bool Modified() const { return FModified; }

    // The file's bytes as UpdateFile would write them.
    std::string Text() const;

private:
    struct TRange {
        std::size_t Header; // index of the "[name]" line
        std::size_t End;    // one past the section's last line
    };
    std::optional<TRange> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const TRange& range, std::string_view key) const;
    void CheckNames(const std::string& section, const std::string& key) const;

    std::string FFileName;
    std::vector<std::string> FLines; // as read, without line ends
    bool FModified = false;
};
