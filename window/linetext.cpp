// SPDX-License-Identifier: BSD-3-Clause
#include "window/linetext.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::string_view CrLf = "\r\n", Lf = "\n", Cr = "\r";

} // namespace

// Starts as Clear leaves it: one empty line at offset 0.
TLineText::TLineText()
{
    Clear();
}

void TLineText::Clear()
{
    FBytes.clear();
    // shrink_to_fit hands back the memory of a large text, which clear alone would keep.
    FBytes.shrink_to_fit();
    // One line at offset 0, so an empty text still has one empty line and the line table is never
    // empty.
    FLines.assign(1, 0);
    FLines.shrink_to_fit();
    FOwn.clear();
    FFreeOwn.clear();
    FLoaded = 0;
    FLoneCR = false;
    FOpenEnd = true;
    // CR LF stays the break until a scan meets a first break of another kind.
    FBreak = CrLf;
    FScanned = 0;
    FScanning = false;
    FMaxLength = 0;
}

void TLineText::Assign(std::string bytes)
{
    BeginAssign(std::move(bytes));
    // Each call scans at least 2^30 bytes; the loop repeats until ScanSome reports the end.
    while (!ScanSome(std::size_t(1) << 30)) {
    }
}

void TLineText::BeginAssign(std::string bytes)
{
    if (bytes.size() > MaxBytes)
        throw std::length_error("The text is too large for a pane");
    Clear();
    // Clear leaves one line in the table, but the scan pushes every line itself, the last
    // included, so the table starts empty here.
    FLines.clear();
    FBytes = std::move(bytes);
    FLoaded = FBytes.size();
    FScanning = true;
    FSized = false;
}

// Scans at least bytes bytes (one at minimum) from where the last call stopped, recording each
// line's start. A line is never split between calls, because the inner search runs past stop to
// the next break. Returns true once the whole text is scanned.
bool TLineText::ScanSome(std::size_t bytes)
{
    if (!FScanning)
        return true;
    const char* const data = FBytes.data();
    const std::size_t size = FBytes.size();
    const std::size_t stop = std::min(size, FScanned + std::max<std::size_t>(bytes, 1));
    std::size_t i = FScanned;
    while (i < stop) {
        // Most bytes are no line break: one comparison each.
        while (i < size && static_cast<unsigned char>(data[i]) > '\r')
            ++i;
        if (i >= size)
            break;
        const char c = data[i];
        // Only bytes up to CR (13) get here; those other than CR and LF, such as a tab, belong to
        // the line.
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        const std::size_t length = i - FScanned;
        FLines.push_back(static_cast<TLineRef>(FScanned));
        FMaxLength = std::max(FMaxLength, static_cast<int>(length));
        // A CR directly followed by LF is one break of two bytes. A CR alone sets FLoneCR, so
        // EndOf can no longer search for LF only.
        const bool crLf = c == '\r' && i + 1 < size && data[i + 1] == '\n';
        if (c == '\r' && !crLf)
            FLoneCR = true;
        // The first break sets FBreak, which the last line, owned lines and appended lines later
        // report.
        if (FLines.size() == 1)
            FBreak = crLf ? CrLf : c == '\n' ? Lf : Cr;
        i += crLf ? 2 : 1;
        FScanned = i;
    }
    if (i < size) {
        // The table is sized from the lines seen so far, instead of growing (and copying) as it fills.
        if (!FSized && !FLines.empty() && FScanned > 0) {
            FSized = true;
            const double perLine = static_cast<double>(FScanned) / static_cast<double>(FLines.size());
            // Example: 20,000 lines in the first 1,000,000 bytes give 50 bytes a line, so a
            // 10,000,000-byte text reserves 200,000 × 1.05 + 16 = 210,016 entries.
            FLines.reserve(static_cast<std::size_t>(static_cast<double>(size) / perLine * 1.05) + 16);
        }
        return false;
    }
    // The last line: what follows the last break, empty after a final break or in an empty text.
    FLines.push_back(static_cast<TLineRef>(FScanned));
    FMaxLength = std::max(FMaxLength, static_cast<int>(size - FScanned));
    FScanned = size;
    FScanning = false;
    return true;
}

double TLineText::ScanFraction() const
{
    // When no scan is running, or there is nothing to scan, the scan counts as done.
    if (!FScanning || FBytes.empty())
        return 1.0;
    return static_cast<double>(FScanned) / static_cast<double>(FBytes.size());
}

std::size_t TLineText::EndOf(std::size_t start) const
{
    const char* const data = FBytes.data();
    const std::size_t size = FBytes.size();
    if (!FLoneCR) {
        // Every break holds a LF: the fast search, then a CR before it belongs to the break.
        const void* lf = std::memchr(data + start, '\n', size - start);
        if (!lf)
            return size;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
        // The end > start test keeps a LF found at start from looking before the line. Example: in
        // "ab\r\ncd" the line at 0 finds LF at 3 and ends at 2.
        return end > start && data[end - 1] == '\r' ? end - 1 : end;
    }
    // With a lone CR somewhere in the text, each byte is checked, so that either CR or LF ends the
    // line.
    std::size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r')
        ++end;
    return end;
}

int TLineText::LineLength(int line) const
{
    const TLineRef ref = FLines[static_cast<std::size_t>(line)];
    // A reference with OwnFlag set indexes FOwn; otherwise it is the line's byte offset in FBytes.
    if (ref & OwnFlag)
        return static_cast<int>(FOwn[ref & ~OwnFlag].size());
    return static_cast<int>(EndOf(ref) - ref);
}

QString TLineText::Line(int line) const
{
    const TLineRef ref = FLines[static_cast<std::size_t>(line)];
    if (ref & OwnFlag)
        return FOwn[ref & ~OwnFlag];
    // Stored bytes are read as Latin-1, one character each.
    return QString::fromLatin1(FBytes.data() + ref, static_cast<qsizetype>(EndOf(ref) - ref));
}

int TLineText::Find(int line, const QString& what, int from, bool forward, Qt::CaseSensitivity cs) const
{
    const TLineRef ref = FLines[static_cast<std::size_t>(line)];
    // An empty search string finds nothing.
    if (what.isEmpty())
        return -1;
    if (ref & OwnFlag) {
        const QString& text = FOwn[ref & ~OwnFlag];
        if (forward)
            return static_cast<int>(text.indexOf(what, std::max(from, 0), cs));
        // A backward search with a negative from finds nothing, on both kinds of line.
        return from < 0 ? -1 : static_cast<int>(text.lastIndexOf(what, from, cs));
    }
    // A loaded line is single-byte text: the search compares bytes, folded for the case.
    static const std::array<unsigned char, 256> folded = [] {
        std::array<unsigned char, 256> table{};
        for (int c = 0; c < 256; ++c) {
            // Each byte maps to its lower case when that stays within one byte, as 'A' to 'a';
            // otherwise it maps to itself.
            const char16_t lower = QChar(static_cast<char16_t>(c)).toLower().unicode();
            table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(lower <= 0xff ? lower : c);
        }
        return table;
    }();
    std::string needle;
    for (const QChar c : what) {
        // A character above 0xff cannot occur in single-byte text, so the search ends without a
        // match.
        if (c.unicode() > 0xff)
            return -1;
        needle += static_cast<char>(c.unicode());
    }
    const std::string_view text(FBytes.data() + ref, EndOf(ref) - ref);
    const int length = static_cast<int>(text.size()), size = static_cast<int>(needle.size());
    if (cs == Qt::CaseSensitive) {
        const std::size_t at = forward ? text.find(needle, static_cast<std::size_t>(std::max(from, 0)))
                                       : (from < 0 ? std::string_view::npos
                                                   : text.rfind(needle, static_cast<std::size_t>(from)));
        return at == std::string_view::npos ? -1 : static_cast<int>(at);
    }
    const auto matches = [&](int at) {
        for (int k = 0; k < size; ++k)
            if (folded[static_cast<unsigned char>(text[static_cast<std::size_t>(at + k)])] !=
                folded[static_cast<unsigned char>(needle[static_cast<std::size_t>(k)])])
                return false;
        return true;
    };
    if (forward) {
        for (int at = std::max(from, 0); at + size <= length; ++at)
            if (matches(at))
                return at;
    } else {
        // The backward search starts no later than length - size, so a match never runs past the
        // line's end.
        for (int at = std::min(from, length - size); at >= 0; --at)
            if (matches(at))
                return at;
    }
    return -1;
}

TLineText::TLineRef TLineText::OwnLine(const QString& text)
{
    std::int32_t slot;
    // Freed slots are reused before FOwn grows.
    if (!FFreeOwn.empty()) {
        slot = FFreeOwn.back();
        FFreeOwn.pop_back();
        FOwn[static_cast<std::size_t>(slot)] = text;
    } else {
        slot = static_cast<std::int32_t>(FOwn.size());
        FOwn.push_back(text);
    }
    // FMaxLength only grows until the next Clear or BeginAssign; releasing or replacing a line
    // does not lower it.
    FMaxLength = std::max(FMaxLength, static_cast<int>(text.size()));
    return OwnFlag | static_cast<TLineRef>(slot);
}

void TLineText::Release(TLineRef ref)
{
    // A loaded line's bytes stay in FBytes; only owned slots are cleared and listed for reuse.
    if (!(ref & OwnFlag))
        return;
    FOwn[ref & ~OwnFlag].clear();
    FFreeOwn.push_back(static_cast<std::int32_t>(ref & ~OwnFlag));
}

void TLineText::ReplaceLines(int first, int count, const QStringList& lines)
{
    const auto at = FLines.begin() + first;
    // Lines are released before the new ones are made, so their slots can serve the new lines in
    // the same call. first and count must lie inside the table.
    for (auto it = at; it != at + count; ++it)
        Release(*it);
    const qsizetype common = std::min<qsizetype>(count, lines.size());
    for (qsizetype i = 0; i < common; ++i)
        at[i] = OwnLine(lines[i]);
    if (lines.size() < count) {
        FLines.erase(at + common, at + count);
    } else if (lines.size() > count) {
        std::vector<TLineRef> added;
        added.reserve(static_cast<std::size_t>(lines.size() - common));
        for (qsizetype i = common; i < lines.size(); ++i)
            added.push_back(OwnLine(lines[i]));
        FLines.insert(FLines.begin() + first + common, added.begin(), added.end());
    }
    // Replacing every line with none leaves one empty owned line, so the table keeps at least one
    // line.
    if (FLines.empty())
        FLines.push_back(OwnLine(QString()));
}

void TLineText::AppendLine(const QString& line)
{
    // A text of one empty line takes the appended line in its place, so appending to an empty text
    // gives one line, not two.
    const bool replacesEmpty = FLines.size() == 1 && LineLength(0) == 0;
    if (replacesEmpty)
        Release(FLines.front());
    // Appended bytes end in LF; a character of the line that would read as a break keeps it a line of its own.
    const bool bytesLine = std::all_of(line.begin(), line.end(), [](QChar c) {
        return c.unicode() <= 0xff && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    });
    TLineRef ref;
    // The 2 counts a break that may go before the line and the LF after it. A line that does not
    // fit under MaxBytes, or is not a plain byte line, becomes owned.
    if (bytesLine && FBytes.size() + static_cast<std::size_t>(line.size()) + 2 <= MaxBytes) {
        // A line that ends where the bytes end gets its break first, so that it keeps its end.
        if (FOpenEnd && !FBytes.empty())
            FBytes += '\n';
        // After an append the bytes end in LF, so the next append adds no break before its line.
        FOpenEnd = false;
        ref = static_cast<TLineRef>(FBytes.size());
        const QByteArray bytes = line.toLatin1();
        FBytes.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        FBytes += '\n';
        FMaxLength = std::max(FMaxLength, static_cast<int>(bytes.size()));
    } else {
        ref = OwnLine(line);
    }
    if (replacesEmpty)
        FLines.front() = ref;
    else
        FLines.push_back(ref);
}

void TLineText::AppendLatin1(int line, std::string& out) const
{
    const TLineRef ref = FLines[static_cast<std::size_t>(line)];
    if (!(ref & OwnFlag)) {
        out.append(FBytes.data() + ref, EndOf(ref) - ref);
        return;
    }
    // toLatin1 cannot carry characters above 0xff; FindNonLatin1 locates the lines that hold them.
    const QByteArray bytes = FOwn[ref & ~OwnFlag].toLatin1();
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool TLineText::FindNonLatin1(int& line, int& pos) const
{
    // Only lines of their own can hold such characters.
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (!(FLines[i] & OwnFlag))
            continue;
        const QString& text = FOwn[FLines[i] & ~OwnFlag];
        for (qsizetype j = 0; j < text.size(); ++j)
            if (text[j].unicode() > 0xff) {
                // Reports the first such character by line and position; when none is found, line
                // and pos are left as they were.
                line = static_cast<int>(i);
                pos = static_cast<int>(j);
                return true;
            }
    }
    return false;
}

std::string_view TLineText::BreakAt(std::size_t end) const
{
    // end is the offset where a line's text ends. Lines ending at or past the loaded bytes, such
    // as the last loaded line and each appended line, report the document's break instead of the
    // LF they are stored with.
    if (end >= FLoaded)
        return FBreak;
    if (FBytes[end] == '\n')
        return Lf;
    // Example: in "a\rb" the line ending at 1 meets a CR followed by 'b' and reports Cr.
    return end + 1 < FLoaded && FBytes[end + 1] == '\n' ? CrLf : Cr;
}

std::string_view TLineText::LineBreak(int line) const
{
    const TLineRef ref = FLines[static_cast<std::size_t>(line)];
    // Owned lines store no break of their own, so they report the document's break.
    if (ref & OwnFlag)
        return FBreak;
    return BreakAt(EndOf(ref));
}
