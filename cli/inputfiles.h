// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The input files of one run read in the order given as one series of lines:
// the run checks continuity across the files, the prompts number lines within
// their own file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/inputfile.h"
#include "engine/iaga2002input.h"
#include "engine/runpanes.h"

class TInputFiles final : public ILineSource {
public:
    // Opens every file at once, so that a bad name fails before anything is
    // written: std::runtime_error naming the file and the reason, also when
    // every file is empty (they hold no lines). An empty file among others is
    // read past (EmptyFiles names it).
    explicit TInputFiles(const std::vector<std::string>& fileNames);

    // UnknownCount: the lines are not counted ahead, the run reads to the end.
    int InputLineCount() override { return UnknownCount; }
    // Reading in order costs nothing extra; an earlier line rereads from the start.
    // std::runtime_error on a read error or when there is no such line.
    std::string_view ReadInputLine(int index) override;
    // False past the last line of the last file.
    bool TryReadInputLine(int index, std::string_view& line) override;
    // The zero-based number of line index within its file (a line already read).
    int LineNumberInFile(int index) override;
    int InputFileOfLine(int index) override { return static_cast<int>(FileIndexOfLine(index)); }
    int InputFileCount() override { return static_cast<int>(FFiles.size()); }
    // Line index is the line just read: whether its file gave it with its line end.
    bool LineEnded(int index) override;
    // The bytes of all files taken so far, as a whole percentage cut down; -1
    // when a file's size is unknown (not a regular file).
    int ProgressPercent() override;

    std::size_t FileCount() const { return FFiles.size(); }
    // The files that hold no byte, among others that do.
    const std::vector<std::string>& EmptyFiles() const { return FEmptyFiles; }
    const std::string& FileName(std::size_t file) const { return FFiles[file]->FileName(); }
    // The header of file when it is an IAGA-2002 file, read from its first lines
    // before the run reads any (the file is then read again from its start).
    std::optional<TIaga2002InputHeader> Iaga2002HeaderOf(std::size_t file);
    // The file that holds line index (a line already read).
    const std::string& FileNameOfLine(int index) const;

private:
    std::size_t FileIndexOfLine(int index) const;
    void Rewind();

    std::vector<std::unique_ptr<TInputFile>> FFiles;
    std::vector<std::string> FEmptyFiles;
    std::vector<int> FFirstLine; // index of the first line of each file reached so far
    std::size_t FCurrent = 0;    // the file NextLine reads from
    int FNextIndex = 0;          // index of the line the next read gives
    std::uint64_t FTotalSize = 0;
    std::uint64_t FSizeBefore = 0; // sizes of the files before FCurrent
    bool FSizesKnown = true;
    int FPercent = 0;                // the percentage last given
    std::uint64_t FNextPercentAt = 0; // the bytes done from which it is higher
};
