#pragma once
// One input text data file read in order through a fixed buffer: memory stays
// flat whatever the size of the file, and each line is found by one scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // line. The text stays valid until the next call. False at the end of the
    // file; std::runtime_error on a read error.
    bool NextLine(std::string_view& line);
    // Back to the first line.
    void Rewind();

    const std::string& FileName() const { return FFileName; }
    // A regular file has a size; a pipe or a device has none.
    bool IsRegular() const { return FRegular; }
    // The size when the file was opened; 0 when it is not a regular file.
    std::uint64_t Size() const { return FSize; }
    // Bytes of the file taken by the lines given so far (line breaks included).
    std::uint64_t BytesDone() const { return FBytesBefore + FBegin; }

private:
    bool Fill(); // reads more after the unread rest; false at the end of the file
    std::size_t ReadSome(char* buffer, std::size_t size); // 0 at the end of the file
    [[noreturn]] void Fail(const std::string& what, int error) const;

    const std::string FFileName;
    int FFd = -1;
    bool FRegular = false;
    std::uint64_t FSize = 0;
    std::vector<char> FBuffer;
    std::size_t FBegin = 0; // unread text is [FBegin, FEnd)
    std::size_t FEnd = 0;
    std::uint64_t FBytesBefore = 0; // file offset of FBuffer[0]
    bool FAtEnd = false;
};
