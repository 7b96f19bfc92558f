// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The text of a pane as a list of lines, compact enough for a month of
// one-second samples: the loaded bytes stay as they are (one byte, one Latin-1
// character) with a table of where each line starts, four bytes a line; a line
// changed since keeps its own text. A text always has at least one line; a
// final line break is followed by an empty last line, as an editor shows it.
// The line breaks of the loaded bytes are kept, so that a save can write them
// back as they were.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TLineText {
public:
    // Texts of more bytes than this cannot be taken over (the line table holds 31-bit offsets).
    static constexpr std::size_t MaxBytes = 0x7fffffff;

    TLineText();

    // One empty line.
    void Clear();
    // Takes the bytes over and splits them at CR LF, LF or CR, all at once ...
    void Assign(std::string bytes);
    // ... or in steps: BeginAssign, then ScanSome until it gives true.
    // Throws std::length_error for more than MaxBytes.
    void BeginAssign(std::string bytes);
    bool ScanSome(std::size_t bytes);
    // The part of the bytes scanned so far, 0 to 1.
    double ScanFraction() const;

    int LineCount() const { return static_cast<int>(FLines.size()); }
    int LineLength(int line) const;
    QString Line(int line) const;
    // The longest line's length, or more: lines only lengthen it.
    int MaxLineLength() const { return FMaxLength; }

    // Replaces count lines from first on by lines (at least one line remains in the text).
    void ReplaceLines(int first, int count, const QStringList& lines);
    // A new last line; an empty text (one empty line) takes it as its only line.
    void AppendLine(const QString& line);

    // Where what occurs in line: the first place at or after from (forward), or the last one
    // starting at or before from; -1 when nowhere.
    int Find(int line, const QString& what, int from, bool forward, Qt::CaseSensitivity cs) const;

    // Appends the line as single-byte text; a character beyond Latin-1 becomes "?".
    void AppendLatin1(int line, std::string& out) const;
    // The first character beyond Latin-1: false when there is none.
    bool FindNonLatin1(int& line, int& pos) const;

    // The break that ends line in the loaded bytes (CR LF, LF or CR); for a line
    // typed or changed since, and for the last loaded line when no break followed
    // it, the text's own break: the first one of the loaded bytes, CR LF when they had none.
    std::string_view LineBreak(int line) const;

private:
    // A line: its start in FBytes, or OwnFlag with the index of its own text in FOwn.
    using TLineRef = std::uint32_t;
    static constexpr TLineRef OwnFlag = 0x80000000u;

    TLineRef OwnLine(const QString& text);
    void Release(TLineRef ref);
    // End of the bytes line that starts at start: its break, or the end of FBytes.
    std::size_t EndOf(std::size_t start) const;
    // A byte line's break.
    std::string_view BreakAt(std::size_t end) const;

    std::string FBytes;
    std::vector<TLineRef> FLines;
    std::vector<QString> FOwn;
    std::vector<std::int32_t> FFreeOwn;
    std::size_t FLoaded = 0;   // bytes taken over by Assign; later bytes are appended lines
    bool FLoneCR = false;      // a CR without LF ends some line: line ends cannot be found by LF alone
    bool FOpenEnd = true;      // some line ends at the end of FBytes, with no break after it
    std::string_view FBreak = "\r\n";
    std::size_t FScanned = 0; // bytes split into lines so far; FBytes.size() when done
    bool FScanning = false;
    bool FSized = false; // the line table was reserved from the first step's lines
    int FMaxLength = 0;
};
