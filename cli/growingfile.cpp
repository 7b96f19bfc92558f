// SPDX-License-Identifier: BSD-3-Clause
#include "cli/growingfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t ChunkSize = 1 << 16;
constexpr std::size_t HeadSize = 4096; // more than a header and the first sample lines

} // namespace

TGrowingFile::TGrowingFile(std::string path)
    : FPath(std::move(path))
    , FFd(::open(FPath.c_str(), O_RDONLY | O_CLOEXEC))
{
    struct stat info {};
    const int error = !FFd.Valid() ? errno : ::fstat(FFd.Get(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0)
        throw std::runtime_error("Cannot open " + FPath + ": " + std::strerror(error));
    FDevice = info.st_dev;
    FInode = info.st_ino;
    FBuffer.resize(ChunkSize);
}

bool TGrowingFile::HasLine() const
{
    const char* text = FBuffer.data();
    std::size_t begin = FBegin;
    if (FSkipping) {
        // The LF that ends a line too long ends no line of its own: the line after it counts.
        const void* end = std::memchr(text + begin, '\n', FEnd - begin);
        if (!end)
            return false;
        begin = static_cast<std::size_t>(static_cast<const char*>(end) - text) + 1;
    }
    return std::memchr(text + begin, '\n', FEnd - begin) != nullptr || FEnd - begin > MaxLine;
}

std::size_t TGrowingFile::LineEndsHeld() const
{
    return static_cast<std::size_t>(std::count(FBuffer.begin() + static_cast<std::ptrdiff_t>(FBegin),
                                               FBuffer.begin() + static_cast<std::ptrdiff_t>(FEnd), '\n'));
}

bool TGrowingFile::NextLine(std::string_view& line)
{
    for (;;) {
        const char* text = FBuffer.data();
        const void* found = std::memchr(text + FBegin, '\n', FEnd - FBegin);
        if (FSkipping) {
            // The rest of a line too long to hold: dropped up to its LF.
            if (!found) {
                FBegin = FEnd;
                return false;
            }
            FBegin = static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1;
            FSkipping = false;
            continue;
        }
        if (found) {
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text);
            std::size_t length = end - FBegin;
            if (length > 0 && text[end - 1] == '\r')
                --length;
            line = std::string_view(text + FBegin, std::min(length, MaxLine));
            FBegin = end + 1;
            return true;
        }
        if (FEnd - FBegin > MaxLine) {
            line = std::string_view(text + FBegin, MaxLine);
            FBegin += MaxLine;
            FSkipping = true;
            return true;
        }
        return false;
    }
}

bool TGrowingFile::ReadMore()
{
    if (FRewritten)
        return false; // taken up anew from its start by the owner
    // Keep the unread rest at the front; it is never longer than a line that is held.
    std::copy(FBuffer.begin() + static_cast<std::ptrdiff_t>(FBegin), FBuffer.begin() + static_cast<std::ptrdiff_t>(FEnd),
              FBuffer.begin());
    FEnd -= FBegin;
    FBegin = 0;
    if (FEnd == FBuffer.size())
        FBuffer.resize(FBuffer.size() * 2);
    for (;;) {
        const ssize_t got = ::read(FFd.Get(), FBuffer.data() + FEnd, FBuffer.size() - FEnd);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error("Cannot read " + FPath + ": " + std::strerror(errno));
        if (got > 0 && HeadChanged()) {
            // Cut and written anew, longer than before: what came is no continuation.
            FRewritten = true;
            return false;
        }
        if (FHead.size() < HeadSize)
            FHead.append(FBuffer.data() + FEnd, std::min(static_cast<std::size_t>(got), HeadSize - FHead.size()));
        FEnd += static_cast<std::size_t>(got);
        FBytesRead += static_cast<std::uint64_t>(got);
        return got > 0;
    }
}

bool TGrowingFile::TakeRest(std::string_view& line)
{
    if (FSkipping || FBegin == FEnd) {
        FBegin = FEnd;
        return false;
    }
    FRest.assign(FBuffer.data() + FBegin, std::min(FEnd - FBegin, MaxLine));
    FBegin = FEnd;
    if (!FRest.empty() && FRest.back() == '\r')
        FRest.pop_back();
    line = FRest;
    return true;
}

std::string_view TGrowingFile::TakeUnread()
{
    const std::string_view bytes = Unread();
    FBegin = FEnd;
    return bytes;
}

bool TGrowingFile::HeadChanged() const
{
    if (FHead.empty())
        return false;
    std::string now(FHead.size(), '\0');
    const ssize_t got = ::pread(FFd.Get(), now.data(), now.size(), 0);
    if (got < 0)
        return false; // no position to read at (a pipe): only appended to
    return static_cast<std::size_t>(got) != now.size() || now != FHead;
}

bool TGrowingFile::Replaced() const
{
    if (FRewritten)
        return true;
    struct stat open {};
    if (::fstat(FFd.Get(), &open) == 0 && static_cast<std::uint64_t>(open.st_size) < FBytesRead)
        return true; // cut shorter: what is there now is a new file
    struct stat named {};
    if (::stat(FPath.c_str(), &named) != 0)
        return false; // gone for now: what was written to it is still read from it
    return named.st_dev != FDevice || named.st_ino != FInode;
}
