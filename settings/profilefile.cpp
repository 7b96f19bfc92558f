// SPDX-License-Identifier: BSD-3-Clause
#include "settings/profilefile.h"

#include <unordered_set>
#include <utility>

#include "settings/atomicfile.h"
#include "util/asciitext.h"
#include "util/basicexception.h"

namespace {

// Only space and tab count as blanks; other whitespace such as a CR or a form feed stays part of a
// name or a value.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    return TrimProfileBlanks(text);
}

} // namespace

// Strips both ends without copying, so the result points into the caller's text and is valid only
// as long as that text is; " \tab c\t" gives "ab c".
std::string_view TrimProfileBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

// Other stands for blank lines and for any line that is neither header, comment nor key, such as
// one without "=" or with an empty name; such lines are kept in FLines but never read.
enum class TLineKind { Other, Comment, Section, Key };

// Name and Value point into the line given to ParseLine, so a TLine must not outlive that element
// of FLines or be kept across a change to FLines.
struct TLine {
    TLineKind Kind = TLineKind::Other;
    std::string_view Name;  // section or key name
    std::string_view Value; // key text
};

TLine ParseLine(std::string_view line)
{
    // The mark is skipped only while parsing; FLines keeps it, so Text writes it back unchanged.
    static constexpr std::string_view bom = "\xEF\xBB\xBF"; // an editor's UTF-8 mark counts as nothing
    if (line.substr(0, bom.size()) == bom)
        line.remove_prefix(bom.size());
    const std::string_view text = Trim(line);
    TLine result;
    if (text.empty())
        return result;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        result.Kind = TLineKind::Section;
        // The name ends at the first "]" and anything after it is ignored, so "[ Main ]x" names
        // the section "Main"; with no "]" the rest of the line is the name, and "[" alone names
        // the empty section.
        result.Name = Trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return result;
    }
    if (text.front() == ';') {
        result.Kind = TLineKind::Comment;
        return result;
    }
    // The name runs only to the first "=", so the value may hold more of them: "a = b=c" gives the
    // name "a" and the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return result;
    const std::string_view name = Trim(text.substr(0, equals));
    if (name.empty())
        return result;
    result.Kind = TLineKind::Key;
    result.Name = name;
    result.Value = Trim(text.substr(equals + 1));
    return result;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Decimal integer with optional sign and nothing else, within int's range.
std::optional<int> DecimalInteger(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // The magnitude may reach 2147483648 so that "-2147483648" still reads as int's smallest
        // value; the check after the sign turns "2147483648" away. Stopping here also keeps a long
        // digit string from growing past long long.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

TProfileFile::TProfileFile(std::string fileName) : FFileName(std::move(fileName))
{
    const std::optional<std::string> bytes = ReadFileIfExists(FFileName);
    if (!bytes)
        return;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        // Lines are split at LF, and a CR is dropped only right before an LF: "a\r\nb\n" holds "a"
        // and "b", while a last line without LF keeps its CR. A final LF adds no empty line,
        // because the loop stops when nothing is left.
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        FLines.emplace_back(line);
    }
}

std::optional<TProfileFile::TRange> TProfileFile::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine line = ParseLine(FLines[i]);
        if (line.Kind != TLineKind::Section || !SameLetters(line.Name, section))
            continue;
        // The range runs to the next header of any name; a later section repeating this name is a
        // separate range that no lookup reaches.
        std::size_t end = i + 1;
        while (end < FLines.size() && ParseLine(FLines[end]).Kind != TLineKind::Section)
            ++end;
        return TRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> TProfileFile::FindKey(const TRange& range, std::string_view key) const
{
    // Only lines after the header and before End are searched, so a key of the same name in
    // another section is never found.
    for (std::size_t i = range.Header + 1; i < range.End; ++i) {
        const TLine line = ParseLine(FLines[i]);
        if (line.Kind == TLineKind::Key && SameLetters(line.Name, key))
            return i;
    }
    return std::nullopt;
}

bool TProfileFile::SectionExists(const std::string& section) const
{
    return FindSection(section).has_value();
}

bool TProfileFile::ValueExists(const std::string& section, const std::string& key) const
{
    return ReadValue(section, key).has_value();
}

std::optional<std::string> TProfileFile::ReadValue(const std::string& section, const std::string& key) const
{
    const std::optional<TRange> range = FindSection(section);
    if (!range)
        return std::nullopt;
    const std::optional<std::size_t> index = FindKey(*range, key);
    if (!index)
        return std::nullopt;
    // The line is parsed again and its value copied, since a TLine only points into FLines.
    return std::string(ParseLine(FLines[*index]).Value);
}

std::string TProfileFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& def) const
{
    return ReadValue(section, key).value_or(def);
}

int TProfileFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    const std::optional<std::string> text = ReadValue(section, key);
    if (!text)
        return def;
    return DecimalInteger(*text).value_or(def);
}

std::vector<std::string> TProfileFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    // Built on ReadSectionValues, so names come out deduplicated the same way, each with its first
    // spelling.
    for (auto& [key, value] : ReadSectionValues(section))
        keys.push_back(std::move(key));
    return keys;
}

std::vector<std::pair<std::string, std::string>> TProfileFile::ReadSectionValues(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> values;
    const std::optional<TRange> range = FindSection(section);
    if (!range)
        return values;
    // Lower-cased copies make "Key" and "KEY" one name; the first line wins, as it does in
    // FindKey.
    std::unordered_set<std::string> seen; // names in lower case
    seen.reserve(range->End - range->Header);
    for (std::size_t i = range->Header + 1; i < range->End; ++i) {
        const TLine line = ParseLine(FLines[i]);
        if (line.Kind != TLineKind::Key)
            continue;
        std::string lower(line.Name);
        for (char& c : lower)
            c = AsciiLower(c);
        if (seen.insert(std::move(lower)).second)
            values.emplace_back(std::string(line.Name), std::string(line.Value));
    }
    return values;
}

std::vector<std::string> TProfileFile::ReadSections() const
{
    std::vector<std::string> sections;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine line = ParseLine(FLines[i]);
        // A header is listed only when FindSection would return it, so "[Main]" followed later by
        // "[MAIN]" lists "Main" once.
        if (line.Kind == TLineKind::Section && FindSection(line.Name)->Header == i)
            sections.emplace_back(line.Name);
    }
    return sections;
}

void TProfileFile::CheckNames(const std::string& section, const std::string& key) const
{
    // Each rule keeps a written line reading back as the same name: a "]" or surrounding blanks
    // would change a section name, and a key starting with "[" or ";" would read as a header or a
    // comment. The empty section name passes.
    const bool sectionValid = !HasLineBreak(section) && section.find(']') == std::string::npos &&
                              Trim(section) == section;
    const bool keyValid = !key.empty() && !HasLineBreak(key) && key.find('=') == std::string::npos &&
                          Trim(key) == key && key.front() != '[' && key.front() != ';';
    if (!sectionValid || !keyValid)
        throw EBasicException("Cannot store the key \"" + key + "\" of section \"" + section + "\" in " +
                                  FFileName + ": invalid name",
                              0, "TProfileFile", "WriteString");
}

void TProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    CheckNames(section, key);
    // Blanks around a value are written as given but read back trimmed; a line break would split
    // it into two lines on the next read.
    if (HasLineBreak(value))
        throw EBasicException("Cannot store the value of key \"" + key + "\" in " + FFileName +
                                  ": it holds a line break",
                              0, "TProfileFile", "WriteString");
    const std::optional<TRange> range = FindSection(section);
    if (!range) {
        // A new section gets one blank line before it unless the file is empty or already ends in
        // a blank line.
        if (!FLines.empty() && !Trim(FLines.back()).empty())
            FLines.emplace_back();
        FLines.push_back("[" + section + "]");
        FLines.push_back(key + "=" + value);
        FModified = true;
        return;
    }
    if (const std::optional<std::size_t> index = FindKey(*range, key)) {
        const TLine line = ParseLine(FLines[*index]);
        // Compared with the text as it would read back, so writing " x " over "x" leaves the line
        // and FModified untouched.
        if (line.Value == Trim(value))
            return;
        // The name keeps the spelling already in the file; no other line changes.
        FLines[*index] = std::string(line.Name) + "=" + value;
        FModified = true;
        return;
    }
    // After the section's last key, or after the header and the comments right below it.
    std::size_t at = range->Header + 1;
    for (std::size_t i = range->Header + 1; i < range->End; ++i) {
        const TLineKind kind = ParseLine(FLines[i]).Kind;
        if (kind == TLineKind::Key)
            at = i + 1;
    }
    // With no key in the section, the new key goes below the header and the non-blank lines right
    // under it, so a comment block under the header stays on top and the key lands before the
    // first blank line.
    if (at == range->Header + 1)
        while (at < range->End && !Trim(FLines[at]).empty())
            ++at;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
    FModified = true;
}

void TProfileFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TProfileFile::DeleteKey(const std::string& section, const std::string& key)
{
    const std::optional<TRange> range = FindSection(section);
    if (!range)
        return;
    std::size_t end = range->End;
    for (std::size_t i = range->Header + 1; i < end;) {
        const TLine line = ParseLine(FLines[i]);
        // Every line of the name goes, not only the first; i stays put after an erase because the
        // next line moves into its place, and end shrinks with the section.
        if (line.Kind == TLineKind::Key && SameLetters(line.Name, key)) {
            FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            FModified = true;
        } else {
            ++i;
        }
    }
}

void TProfileFile::EraseSection(const std::string& section)
{
    // Each pass removes the first section FindSection finds, until none of the name is left.
    while (const std::optional<TRange> range = FindSection(section)) {
        std::size_t end = range->End;
        // The last section of the file is erased to its end; otherwise the trailing blanks and
        // comments are checked so a comment block stays with the next section.
        if (end < FLines.size()) {
            // Blank and comment lines right before the next section: the comments stay with it.
            std::size_t first = end;
            while (first > range->Header + 1) {
                const TLineKind kind = ParseLine(FLines[first - 1]).Kind;
                if (kind != TLineKind::Comment && !Trim(FLines[first - 1]).empty())
                    break;
                --first;
            }
            // For a section ending in "k=v", "", "; next", "", "[Next]", the walk back stops at
            // "k=v" and the end moves to "; next": the first blank goes with the section, the
            // comment and the blank after it stay. With no comment there, all trailing blanks go.
            for (std::size_t i = first; i < end; ++i)
                if (ParseLine(FLines[i]).Kind == TLineKind::Comment) {
                    end = i;
                    break;
                }
        }
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(range->Header),
                     FLines.begin() + static_cast<std::ptrdiff_t>(end));
        FModified = true;
    }
}

std::string TProfileFile::Text() const
{
    std::string text;
    for (const std::string& line : FLines) {
        text += line;
        // Every line, the last one too, ends in CR LF, so a file read with LF endings is written
        // back with CR LF throughout.
        text += "\r\n";
    }
    return text;
}

void TProfileFile::UpdateFile()
{
    if (!FModified)
        return;
    // FModified is cleared only after the write returns; when it throws, the flag stays set and a
    // later call tries again.
    WriteFileAtomically(FFileName, Text());
    FModified = false;
}
