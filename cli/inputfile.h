// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// One input text data file read in order through a fixed buffer: memory stays
// flat whatever the size of the file, and each line is found by one scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/inputdecoder.h"

class TInputFile {
public:
    // Opens the file; std::runtime_error naming the file and the reason when it
    // cannot be read (missing, a folder, no permission).
    explicit TInputFile(std::string fileName);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The next line: lines end at LF; a CR before the LF is not part of the
    // line, nor a lone CR that ends the file; a final LF starts no further
    // line. A line longer than MaxKeptLine gives its first MaxKeptLine
    // characters, and the rest is read past without being held. The text
    // stays valid until the next call. False at the end of the file;
    // std::runtime_error on a read error.
    bool NextLine(std::string_view& line);
    // Whether the line NextLine gave last ended with its line end (a lone CR
    // that ends the file counts as one); false for a last line cut short or
    // still being written.
    bool LineEnded() const { return FLineEnded; }
    // Back to the first line. A pipe can go back as long as no more than the
    // first buffer's worth (a megabyte) was read.
    void Rewind();

    const std::string& FileName() const { return FFileName; }
    // A regular file has a size; a pipe or a device has none.
    bool IsRegular() const { return FRegular; }
    // The size when the file was opened; 0 when it is not a regular file.
    std::uint64_t Size() const { return FSize; }
    // Bytes of the file taken by the lines given so far (line breaks included).
    std::uint64_t BytesDone() const { return FBytesBefore + FBegin; }

    // One more than any line can hold that the run decodes: a longer line
    // is still seen to be too long.
    static constexpr std::size_t MaxKeptLine = TInputDecoder::MaxLineLength + 1;

private:
    bool Fill(); // reads more after the unread rest; false at the end of the file
    std::size_t ReadSome(char* buffer, std::size_t size); // 0 at the end of the file
    [[noreturn]] void Fail(const std::string& what, int error) const;
    std::string_view CutLine(); // the head of a line longer than MaxKeptLine; the rest skipped

    const std::string FFileName;
    int FFd = -1;
    bool FRegular = false;
    std::uint64_t FSize = 0;
    std::vector<char> FBuffer;
    std::size_t FBegin = 0; // unread text is [FBegin, FEnd)
    std::size_t FEnd = 0;
    std::uint64_t FBytesBefore = 0; // file offset of FBuffer[0]
    bool FAtEnd = false;
    bool FLineEnded = true;
    std::string FCutLine; // the head of the last line that was cut
};
