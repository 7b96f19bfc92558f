// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The text data file: a buffered single-byte text file with CR LF line ends
// that reports every completed line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "datafiles/datafile.h"

class TTextDataFile;

using TWriteLineEvent = std::function<void(TTextDataFile& sender, const std::string& line)>;

class TTextDataFile : public TDataFile {
public:
    ~TTextDataFile() override;

    void FOpenforWrite() override;
    void FCloseFile() override;
    void Write(const std::string& text) override;
    void WriteLine(const std::string& text) override;
    void AppendFile();
    // Closes the file and opens it again at its end, unfinished as it was, so
    // that what was written so far reaches the disk.
    void ReopenFile();
    // Hands the buffered text to the system; the bytes the file holds so far.
    std::uint64_t FlushedBytes();

    std::string FLineBuffer;
    TWriteLineEvent OnWriteLine;

protected:
    void CloseQuietly() noexcept override;

    std::FILE* FFile = nullptr; // buffered; flushed only when full and at close

private:
    static constexpr std::size_t BufferSize = 1 << 16;

    void UseBuffer();
    void OpenForAppend();
    void PutText(const char* text, std::size_t size);

    std::unique_ptr<char[]> FBuffer; // the text file's buffer, shared by every open in turn
    std::string FBoundName;          // the full name the text file was bound to
};
