// SPDX-License-Identifier: BSD-3-Clause
// The text data file: a buffered single-byte text file with CR LF line ends
// that reports every completed line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "datafiles/textdatafile.h"
#include "util/basicexception.h"

TTextDataFile::~TTextDataFile()
{
    CloseQuietly();
}

// Closes without reporting a failure, for the destructor and before a new open. std::exchange
// nulls FFile first, so the handle is never closed twice.
void TTextDataFile::CloseQuietly() noexcept
{
    if (FFile)
        std::fclose(std::exchange(FFile, nullptr));
}

void TTextDataFile::UseBuffer()
{
    if (!FBuffer)
        FBuffer = std::make_unique<char[]>(BufferSize);
    // The 65536-byte buffer is allocated once and handed to each newly opened stream. setvbuf must
    // run before anything is written to that stream.
    std::setvbuf(FFile, FBuffer.get(), _IOFBF, BufferSize);
}

void TTextDataFile::FOpenforWrite()
{
    CloseQuietly();
    const std::string name = FullName(); // failures name the final name, whatever is written
    std::FILE* file = std::fopen(WritePath().c_str(), "wb");
    if (!file) {
        // errno is saved at once, before building the message can overwrite it.
        const int error = errno;
        throw EBasicException("Could not create file " + name + ": " + SystemErrorText(error), 0, "TTextDateFile",
                              "FOpenforWrite");
    }
    FFile = file;
    FBoundName = name;
    UseBuffer();
}

void TTextDataFile::FCloseFile()
{
    if (!FFile)
        return;
    // fclose releases the handle even when writing out the buffer fails.
    if (std::fclose(std::exchange(FFile, nullptr)) != 0) {
        const int error = errno;
        throw EBasicException("Could not close file " + FBoundName + ": " + SystemErrorText(error), 0, "TTextDateFile",
                              "FCloseFile");
    }
}

void TTextDataFile::AppendFile()
{
    OpenForAppend();
    // Only AppendFile sets FOpened, which Write and WriteLine require. ReopenFile leaves FOpened
    // as it was.
    FOpened = true;
}

void TTextDataFile::ReopenFile()
{
    // Closing first writes out the buffered text. The append handle then reuses the same buffer.
    FCloseFile();
    OpenForAppend();
}

std::uint64_t TTextDataFile::FlushedBytes()
{
    struct stat info {};
    // Any failure throws, including a missing handle, which has no errno of its own, so EBADF is
    // reported for it. st_size is read after fflush, so it counts the text written so far.
    if (!FFile || std::fflush(FFile) != 0 || ::fstat(::fileno(FFile), &info) != 0) {
        const int error = FFile ? errno : EBADF;
        throw EBasicException("Could not write file " + FBoundName + ": " + SystemErrorText(error), 0, "TTextDateFile",
                              "FlushedBytes");
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void TTextDataFile::OpenForAppend()
{
    const std::string name = FullName();
    // Without O_CREAT a missing file fails instead of being created. O_APPEND puts every write at
    // the current end.
    const int descriptor = ::open(WritePath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "ab");
    if (!file) {
        const int error = errno;
        // When fdopen fails the descriptor is still open, so it is closed here.
        if (descriptor >= 0)
            ::close(descriptor);
        throw EBasicException("Could not open file " + name + " for appending: " + SystemErrorText(error), 0,
                              "TTextDateFile", "AppendFile");
    }
    CloseQuietly(); // a handle still bound is written out before the buffer is reused
    FFile = file;
    FBoundName = name;
    UseBuffer();
}

void TTextDataFile::PutText(const char* text, std::size_t size)
{
    if (size != 0 && std::fwrite(text, 1, size, FFile) != size) {
        const int error = errno;
        throw EBasicException("Could not write file " + FBoundName + ": " + SystemErrorText(error), 0, "TTextDateFile",
                              "WriteDateFile");
    }
}

void TTextDataFile::Write(const std::string& text)
{
    if (!FOpened || !FFile)
        throw EBasicException("File is not opened for writing", 0, "TTextDateFile", "WriteDateFile");
    PutText(text.data(), text.size());
    // Partial text collects in FLineBuffer, so WriteLine reports the whole line, earlier pieces
    // included.
    FLineBuffer += text;
}

void TTextDataFile::WriteLine(const std::string& text)
{
    if (!FOpened || !FFile)
        throw EBasicException("File is not opened for writing", 0, "TTextDateFile", "WriteDateFile");
    PutText(text.data(), text.size());
    PutText("\r\n", 2);
    FLineBuffer += text;
    if (OnWriteLine)
        OnWriteLine(*this, FLineBuffer);
    // The event sees the line without CR LF; clearing it afterwards starts the next line empty.
    FLineBuffer.clear();
}
