// SPDX-License-Identifier: BSD-3-Clause
#include "cli/inputfiles.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

TInputFiles::TInputFiles(const std::vector<std::string>& fileNames)
{
    for (const std::string& name : fileNames) {
        FFiles.push_back(std::make_unique<TInputFile>(name));
        const TInputFile& file = *FFiles.back();
        // One input that is not a regular file makes the sizes unknown for the whole run, so
        // ProgressPercent gives -1.
        if (!file.IsRegular())
            FSizesKnown = false;
        else if (file.Size() == 0)
            FEmptyFiles.push_back(name);
        FTotalSize += file.Size();
    }
    // Only inputs that are all empty are an error: a day's neighbour may be empty.
    if (!FFiles.empty() && FEmptyFiles.size() == FFiles.size())
        throw std::runtime_error(FFiles.size() == 1
                                     ? "the input file " + fileNames.front() + " holds no lines"
                                     : "the input files " + fileNames.front() + " ... " + fileNames.back() +
                                           " hold no lines");
    FFirstLine.push_back(0);
}

void TInputFiles::Rewind()
{
    // Only files up to FCurrent have been read from; later ones are still at their start. FCurrent
    // equals the file count after the last file, hence the second bound.
    for (std::size_t i = 0; i <= FCurrent && i < FFiles.size(); ++i)
        FFiles[i]->Rewind();
    FCurrent = 0;
    FNextIndex = 0;
    FSizeBefore = 0;
    FFirstLine.assign(1, 0);
    FPercent = 0;
    FNextPercentAt = 0;
}

bool TInputFiles::TryReadInputLine(int index, std::string_view& line)
{
    if (index < 0)
        throw std::out_of_range("Line index " + std::to_string(index) + " out of range in the input");
    // A line before the next one restarts at the first file and reads forward; reading in order
    // never rewinds.
    if (index < FNextIndex)
        Rewind();
    while (FCurrent < FFiles.size()) {
        // An ended file adds its size to FSizeBefore. File 0 with 5 lines, then an empty file 1,
        // gives FFirstLine {0, 5, 5}.
        if (!FFiles[FCurrent]->NextLine(line)) {
            FSizeBefore += FFiles[FCurrent]->Size();
            if (++FCurrent < FFiles.size())
                FFirstLine.push_back(FNextIndex);
            continue;
        }
        // Checked before the increment, so FNextIndex never overflows int.
        if (FNextIndex == std::numeric_limits<int>::max())
            throw std::runtime_error("Too many lines in the input: more than 2147483647");
        // Lines before index are read and dropped; the post-increment compares the index of the
        // line just read.
        if (FNextIndex++ == index)
            return true;
    }
    return false;
}

std::optional<TIaga2002InputHeader> TInputFiles::Iaga2002HeaderOf(std::size_t file)
{
    TInputFile& input = *FFiles.at(file);
    const std::optional<TIaga2002InputHeader> header =
        ReadIaga2002InputHeader([&input](std::string_view& line) { return input.NextLine(line); });
    // Goes back through TInputFile::Rewind, which for a pipe works only within its first buffer.
    input.Rewind();
    return header;
}

std::string_view TInputFiles::ReadInputLine(int index)
{
    std::string_view line;
    if (!TryReadInputLine(index, line))
        throw std::runtime_error("Line " + std::to_string(index) + " is beyond the end of the input");
    return line;
}

std::size_t TInputFiles::FileIndexOfLine(int index) const
{
    const auto after = std::upper_bound(FFirstLine.begin(), FFirstLine.end(), index);
    // upper_bound finds the first file starting after index, and the file before it holds the
    // line. With {0, 5, 5} and index 5, it points past both 5s, so empty file 1 is skipped and
    // file 2 is given.
    return static_cast<std::size_t>(after - FFirstLine.begin()) - 1;
}

int TInputFiles::LineNumberInFile(int index)
{
    // A line of the file being read, what the run asks at every line, needs no search.
    if (index >= FFirstLine.back())
        return index - FFirstLine.back();
    return index - FFirstLine[FileIndexOfLine(index)];
}

const std::string& TInputFiles::FileNameOfLine(int index) const
{
    return FFiles[std::min(FileIndexOfLine(index), FFiles.size() - 1)]->FileName();
}

int TInputFiles::ProgressPercent()
{
    if (!FSizesKnown || FTotalSize == 0)
        return -1;
    // Whole sizes of the finished files plus the bytes taken from the current one.
    const std::uint64_t done = FSizeBefore + (FCurrent < FFiles.size() ? FFiles[FCurrent]->BytesDone() : 0);
    if (done < FNextPercentAt)
        return FPercent; // asked every line: divide only when the percentage moves
    FPercent = static_cast<int>(std::min<std::uint64_t>(done * 100 / FTotalSize, 100));
    // The least bytes done that give FPercent + 1: ceil((FPercent + 1) * total / 100).
    FNextPercentAt = (static_cast<std::uint64_t>(FPercent + 1) * FTotalSize + 99) / 100;
    return FPercent;
}

bool TInputFiles::LineEnded(int index)
{
    // Only the line just read is asked of its file, as TInputFile keeps the line-end state of its
    // last line only.
    return index != FNextIndex - 1 || FCurrent >= FFiles.size() || FFiles[FCurrent]->LineEnded();
}
