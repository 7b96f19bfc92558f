#include "window/linetext.h"

#include <algorithm>
#include <utility>

TLineText::TLineText()
{
    Clear();
}

void TLineText::Clear()
{
    FBytes.clear();
    FBytes.shrink_to_fit();
    FLines.assign(1, TLineRef{});
    FOwn.clear();
    FFreeOwn.clear();
    FScanned = 0;
    FScanning = false;
    FMaxLength = 0;
}

void TLineText::Assign(std::string bytes)
{
    BeginAssign(std::move(bytes));
    while (!ScanSome(std::size_t(1) << 30)) {
    }
}

void TLineText::BeginAssign(std::string bytes)
{
    Clear();
    FLines.clear();
    FBytes = std::move(bytes);
    FScanning = true;
    FSized = false;
}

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
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        const std::size_t length = i - FScanned;
        FLines.push_back({FScanned, static_cast<std::int32_t>(length), -1});
        FMaxLength = std::max(FMaxLength, static_cast<int>(length));
        i += c == '\r' && i + 1 < size && data[i + 1] == '\n' ? 2 : 1;
        FScanned = i;
    }
    if (i < size) {
        // The table is sized from the lines seen so far, instead of growing (and copying) as it fills.
        if (!FSized && !FLines.empty() && FScanned > 0) {
            FSized = true;
            const double perLine = static_cast<double>(FScanned) / static_cast<double>(FLines.size());
            FLines.reserve(static_cast<std::size_t>(static_cast<double>(size) / perLine * 1.05) + 16);
        }
        return false;
    }
    // The last line: what follows the last break, empty after a final break or in an empty text.
    const std::size_t length = size - FScanned;
    FLines.push_back({FScanned, static_cast<std::int32_t>(length), -1});
    FMaxLength = std::max(FMaxLength, static_cast<int>(length));
    FScanned = size;
    FScanning = false;
    return true;
}

double TLineText::ScanFraction() const
{
    if (!FScanning || FBytes.empty())
        return 1.0;
    return static_cast<double>(FScanned) / static_cast<double>(FBytes.size());
}

QString TLineText::Line(int line) const
{
    const TLineRef& ref = FLines[static_cast<std::size_t>(line)];
    if (ref.Own >= 0)
        return FOwn[static_cast<std::size_t>(ref.Own)];
    return QString::fromLatin1(FBytes.data() + ref.Start, ref.Length);
}

TLineText::TLineRef TLineText::OwnLine(const QString& text)
{
    std::int32_t slot;
    if (!FFreeOwn.empty()) {
        slot = FFreeOwn.back();
        FFreeOwn.pop_back();
        FOwn[static_cast<std::size_t>(slot)] = text;
    } else {
        slot = static_cast<std::int32_t>(FOwn.size());
        FOwn.push_back(text);
    }
    FMaxLength = std::max(FMaxLength, static_cast<int>(text.size()));
    return {0, static_cast<std::int32_t>(text.size()), slot};
}

void TLineText::Release(const TLineRef& ref)
{
    if (ref.Own < 0)
        return;
    FOwn[static_cast<std::size_t>(ref.Own)].clear();
    FFreeOwn.push_back(ref.Own);
}

void TLineText::ReplaceLines(int first, int count, const QStringList& lines)
{
    const auto at = FLines.begin() + first;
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
    if (FLines.empty())
        FLines.push_back(TLineRef{});
}

void TLineText::AppendLine(const QString& line)
{
    TLineRef ref;
    bool latin1 = true;
    for (const QChar c : line)
        if (c.unicode() > 0xff) {
            latin1 = false;
            break;
        }
    if (latin1) {
        const QByteArray bytes = line.toLatin1();
        ref = {FBytes.size(), static_cast<std::int32_t>(bytes.size()), -1};
        FBytes.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        FMaxLength = std::max(FMaxLength, static_cast<int>(bytes.size()));
    } else {
        ref = OwnLine(line);
    }
    if (FLines.size() == 1 && FLines.front().Length == 0) {
        Release(FLines.front());
        FLines.front() = ref;
    } else {
        FLines.push_back(ref);
    }
}

void TLineText::AppendLatin1(int line, std::string& out) const
{
    const TLineRef& ref = FLines[static_cast<std::size_t>(line)];
    if (ref.Own < 0) {
        out.append(FBytes.data() + ref.Start, static_cast<std::size_t>(ref.Length));
        return;
    }
    const QByteArray bytes = FOwn[static_cast<std::size_t>(ref.Own)].toLatin1();
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool TLineText::FindNonLatin1(int& line, int& pos) const
{
    // Only lines of their own can hold such characters.
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Own < 0)
            continue;
        const QString& text = FOwn[static_cast<std::size_t>(FLines[i].Own)];
        for (qsizetype j = 0; j < text.size(); ++j)
            if (text[j].unicode() > 0xff) {
                line = static_cast<int>(i);
                pos = static_cast<int>(j);
                return true;
            }
    }
    return false;
}
