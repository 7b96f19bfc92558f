// SPDX-License-Identifier: BSD-3-Clause
#include "cli/inputfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The starting buffer size, 1 << 20 bytes; Fill doubles it only when one unread line without LF
// fills the whole buffer.
constexpr std::size_t ChunkSize = 1 << 20;

} // namespace

TInputFile::TInputFile(std::string fileName)
    : FFileName(std::move(fileName))
{
    FFd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0)
        Fail("Cannot open", errno);
    struct stat info {};
    // Picks one error code: fstat's errno, EISDIR for a folder, or 0; a folder can be opened
    // read-only, so it is refused here by its mode.
    const int error = ::fstat(FFd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0) {
        ::close(FFd); // the destructor does not run for a constructor that throws
        FFd = -1;
        Fail("Cannot open", error);
    }
    // Only a regular file's st_size is kept; a pipe or device leaves FSize at 0.
    FRegular = S_ISREG(info.st_mode);
    if (FRegular)
        FSize = static_cast<std::uint64_t>(info.st_size);
    ::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FBuffer.resize(ChunkSize);
}

TInputFile::~TInputFile()
{
    if (FFd >= 0)
        ::close(FFd);
}

std::size_t TInputFile::ReadSome(char* buffer, std::size_t size)
{
    for (;;) {
        // A read interrupted by a signal (EINTR) is retried; any other error throws through Fail.
        const ssize_t got = ::read(FFd, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            Fail("Cannot read", errno);
    }
}

void TInputFile::Fail(const std::string& what, int error) const
{
    throw std::runtime_error(what + " " + FFileName + ": " + std::strerror(error));
}

void TInputFile::Rewind()
{
    // Nothing has been shifted out yet, so byte 0 of the file is still at FBuffer[0] and moving
    // FBegin back is enough; this is what lets a pipe go back without a seek.
    if (FBytesBefore == 0) {
        // The buffer still holds the file from its start (a pipe too): read it again from there.
        FBegin = 0;
        return;
    }
    // lseek fails on a pipe, so a pipe read past its first buffer throws here.
    if (::lseek(FFd, 0, SEEK_SET) < 0)
        Fail("Cannot read", errno);
    FBegin = FEnd = 0;
    FBytesBefore = 0;
    FAtEnd = false;
}

bool TInputFile::Fill()
{
    if (FAtEnd)
        return false;
    // Keep the unread rest at the front; grow only for a line longer than the buffer.
    std::copy(FBuffer.begin() + static_cast<std::ptrdiff_t>(FBegin),
              FBuffer.begin() + static_cast<std::ptrdiff_t>(FEnd), FBuffer.begin());
    // Keeps FBytesBefore the file offset of FBuffer[0]: with FBytesBefore 0 and FBegin 300,
    // shifting the rest to the front makes it 300.
    FBytesBefore += FBegin;
    FEnd -= FBegin;
    FBegin = 0;
    if (FEnd == FBuffer.size())
        FBuffer.resize(FBuffer.size() * 2);
    const std::size_t got = ReadSome(FBuffer.data() + FEnd, FBuffer.size() - FEnd);
    if (got == 0) {
        FAtEnd = true;
        return false;
    }
    FEnd += got;
    return true;
}

bool TInputFile::NextLine(std::string_view& line)
{
    std::size_t searched = FBegin;
    for (;;) {
        const char* text = FBuffer.data();
        // The scan starts at searched, so bytes already checked before a Fill are not scanned
        // again.
        const void* found = std::memchr(text + searched, '\n', FEnd - searched);
        if (found) {
            const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(found) - text);
            std::size_t length = lineEnd - FBegin;
            if (length > 0 && text[lineEnd - 1] == '\r')
                --length;
            // A longer line is trimmed to MaxKeptLine, yet FBegin still moves past its LF, so the
            // rest is consumed.
            line = std::string_view(text + FBegin, std::min(length, MaxKeptLine));
            FBegin = lineEnd + 1;
            FLineEnded = true;
            return true;
        }
        const std::size_t rest = FEnd - FBegin;
        // Without an LF, more than MaxKeptLine unread bytes already prove the line too long, so
        // CutLine keeps its head instead of the buffer growing further.
        if (rest > MaxKeptLine) {
            line = CutLine();
            return true;
        }
        if (!Fill()) {
            if (rest == 0)
                return false;
            // The last line, without a break; a lone CR ends it as CR LF would.
            FLineEnded = FBuffer[FBegin + rest - 1] == '\r';
            const std::size_t length = FLineEnded ? rest - 1 : rest;
            line = std::string_view(FBuffer.data() + FBegin, length);
            FBegin = FEnd;
            return true;
        }
        // Fill moved the rest to offset 0, so the search resumes at its end, the first newly read
        // byte.
        searched = FBegin + rest;
    }
}

std::string_view TInputFile::CutLine()
{
    // The head is copied because the Fills below overwrite the buffer; the view returned points
    // into FCutLine.
    FCutLine.assign(FBuffer.data() + FBegin, MaxKeptLine);
    FBegin += MaxKeptLine;
    // The rest of the line is read past, a buffer at a time, never held.
    FLineEnded = false;
    for (;;) {
        const void* found = std::memchr(FBuffer.data() + FBegin, '\n', FEnd - FBegin);
        if (found) {
            FBegin = static_cast<std::size_t>(static_cast<const char*>(found) - FBuffer.data()) + 1;
            FLineEnded = true;
            break;
        }
        // No LF in the buffer: all of it belongs to the long line and is dropped before the next
        // read, so the buffer never grows here.
        FBegin = FEnd;
        // At the end of the file FLineEnded stays false, marking a last line cut short.
        if (!Fill())
            break;
    }
    return FCutLine;
}
