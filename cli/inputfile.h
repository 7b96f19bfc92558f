#pragma once
// An input text data file read as a stream: a first pass counts the lines,
// then the run reads them in order through a fixed buffer, so memory stays
// flat whatever the size of the file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runpanes.h"

class TInputFile final : public ILineSource {
public:
    // Opens the file; std::runtime_error naming the file and the reason when it
    // cannot be read (missing, a folder, no permission).
    explicit TInputFile(std::string fileName);
    ~TInputFile() override;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // Lines end at LF; a CR before the LF is not part of the line, nor a lone
    // CR that ends the file. A final LF starts no further line. Counted once,
    // by a pass over the whole file; std::runtime_error beyond 2^31 - 1 lines
    // or on a read error.
    int InputLineCount() override;
    // Reading in order costs nothing extra; an earlier line rereads from the start.
    // std::runtime_error on a read error or when the file has no such line (any more).
    std::string_view ReadInputLine(int index) override;

    const std::string& FileName() const { return FFileName; }

private:
    void Rewind();
    bool Fill(); // reads more after the unread rest; false at the end of the file
    std::size_t ReadSome(char* buffer, std::size_t size); // 0 at the end of the file
    std::string_view NextLine();
    [[noreturn]] void Fail(const std::string& what, int error) const;

    const std::string FFileName;
    int FFd = -1;
    std::vector<char> FBuffer;
    std::size_t FBegin = 0; // unread text is [FBegin, FEnd)
    std::size_t FEnd = 0;
    bool FAtEnd = false;
    int FNextIndex = 0; // index of the line NextLine gives
    int FCount = -1;
};
