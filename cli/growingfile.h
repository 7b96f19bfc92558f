// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A text file that another program appends to, read line by line as it grows:
// only lines whose line end has been written are given, so a line the writer
// is still writing is never taken in part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/uniquefd.h"

class TGrowingFile {
public:
    // Opens the file; std::runtime_error naming it and the reason when it cannot be read.
    explicit TGrowingFile(std::string path);

    // The next line whose LF has been read, without the LF and a CR before it.
    // A line longer than maxLine gives its first maxLine characters and the
    // rest is read past. The text stays valid until the next call.
    bool NextLine(std::string_view& line);
    // Whether NextLine has a line without reading more.
    bool HasLine() const;
    // The line ends read and not yet given.
    std::size_t LineEndsHeld() const;
    // Reads what the file holds beyond what was read; false when nothing came,
    // or when the file's first bytes are no longer those read (it was written anew).
    bool ReadMore();
    // The file is done: the text after its last LF, when there is some, as its
    // last line (a lone CR at its end dropped).
    bool TakeRest(std::string_view& line);

    // The bytes read and not yet taken, as they are (a file of records rather than lines).
    std::string_view Unread() const { return std::string_view(FBuffer.data() + FBegin, FEnd - FBegin); }
    // Takes them: the view stays valid until the next ReadMore.
    std::string_view TakeUnread();

    // The path now names another file, or the file was cut shorter than what was
    // read, or written anew (its first bytes differ from those read).
    bool Replaced() const;

    const std::string& Path() const { return FPath; }
    int Fd() const { return FFd.Get(); }

    std::size_t MaxLine = 4097;

private:
    bool HeadChanged() const;

    const std::string FPath;
    TUniqueFd FFd;
    std::uint64_t FDevice = 0, FInode = 0;
    std::vector<char> FBuffer;
    std::size_t FBegin = 0, FEnd = 0; // unread text is [FBegin, FEnd)
    std::uint64_t FBytesRead = 0;
    bool FSkipping = false; // the rest of a line too long is read past up to its LF
    std::string FHead;      // the file's first bytes as read: a file written anew shows there
    bool FRewritten = false;
    std::string FRest;
};
