#pragma once
// The text of a pane as a list of lines, compact enough for a month of
// one-second samples: the loaded bytes stay as they are (one byte, one Latin-1
// character) with a table of where each line starts; a line changed since
// keeps its own text. A text always has at least one line; a final line break
// is followed by an empty last line, as an editor shows it.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TLineText {
public:
    TLineText();

    // One empty line.
    void Clear();
    // Takes the bytes over and splits them at CR LF, LF or CR, all at once ...
    void Assign(std::string bytes);
    // ... or in steps: BeginAssign, then ScanSome until it gives true.
    void BeginAssign(std::string bytes);
    bool ScanSome(std::size_t bytes);
    // The part of the bytes scanned so far, 0 to 1.
    double ScanFraction() const;

    int LineCount() const { return static_cast<int>(FLines.size()); }
    int LineLength(int line) const { return FLines[static_cast<std::size_t>(line)].Length; }
    QString Line(int line) const;
    // The longest line's length, or more: lines only lengthen it.
    int MaxLineLength() const { return FMaxLength; }

    // Replaces count lines from first on by lines (at least one line remains in the text).
    void ReplaceLines(int first, int count, const QStringList& lines);
    // A new last line; an empty text (one empty line) takes it as its only line.
    void AppendLine(const QString& line);

    // Appends the line as single-byte text; a character beyond Latin-1 becomes "?".
    void AppendLatin1(int line, std::string& out) const;
    // The first character beyond Latin-1: false when there is none.
    bool FindNonLatin1(int& line, int& pos) const;

private:
    struct TLineRef {
        std::uint64_t Start = 0; // in FBytes, for a line of its own text: 0
        std::int32_t Length = 0;
        std::int32_t Own = -1; // index into FOwn, or -1: the line lies in FBytes
    };
    TLineRef OwnLine(const QString& text);
    void Release(const TLineRef& ref);

    std::string FBytes;
    std::vector<TLineRef> FLines;
    std::vector<QString> FOwn;
    std::vector<std::int32_t> FFreeOwn;
    std::size_t FScanned = 0; // bytes split into lines so far; FBytes.size() when done
    bool FScanning = false;
    bool FSized = false; // the line table was reserved from the first step's lines
    int FMaxLength = 0;
};
