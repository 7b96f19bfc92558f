// SPDX-License-Identifier: BSD-3-Clause
// The abstract data file: directories, fresh date-based names, open and close.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "datafiles/datafile.h"
#include "util/basicexception.h"
#include "util/pathtext.h"

namespace {

// An empty dir stays empty, meaning the current directory, so FullName gives a bare name;
// otherwise one PathDelim ends it, e.g. "out" and "out/" both give "out/" when PathDelim is '/'.
std::string WithTrailingDelim(const std::string& dir)
{
    if (dir.empty() || dir.back() == PathDelim)
        return dir;
    return dir + PathDelim;
}

// Any error, such as a missing path, reads as no directory rather than throwing.
bool DirectoryExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// False with errno set when the directory cannot be made.
bool CreateDirectory(const std::string& path)
{
    // Mode 0777 is narrowed by the process umask. EEXIST counts as success only when the entry is
    // a directory; a plain file of that name fails with errno EEXIST restored, since
    // DirectoryExists may change errno.
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST && DirectoryExists(path))
        return true; // made by someone else meanwhile
    errno = error;
    return false;
}

// Only "MMMDDYY" is known; any other format throws std::invalid_argument, which the callers wrap
// into EBasicException.
std::string FormatDate(TDateTime time, const std::string& format)
{
    if (format == "MMMDDYY")
        return FormatFileDate(time);
    throw std::invalid_argument("Unknown file name date format \"" + format + "\"");
}

constexpr const char* TempPrefix = ".";
constexpr const char* TempSuffix = ".part";

// The name a temporary file stands for: ".Jan0105.part" for Jan0105; empty for
// any other name.
std::string ReservedName(const std::string& name)
{
    // At least one character must lie between the parts, so ".part" or "..part" give empty. A
    // replacing writer's name such as ".Jan0105.imf.123-0.part" gives "Jan0105.imf.123-0", which
    // Matches still ties to base Jan0105.
    const std::string prefix = TempPrefix, suffix = TempSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

// Names that start with prefix and so may take it: the entries of folder that
// are no directory, and the names that temporary files stand for (another
// writer's unfinished file, or one left by a run that was killed). The entry
// named skip does not count. A missing folder holds none.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix,
                                           const std::string& skip = {})
{
    namespace fs = std::filesystem;
    const fs::path where = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code error;
    fs::directory_iterator entries(where, error);
    if (error) {
        // Other errors, such as a denied permission, throw, so a name is never chosen from an
        // unreadable listing.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return {};
        throw std::runtime_error("Could not read directory " + where.string() + ": " + error.message());
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        std::string name = entry.path().filename().string();
        if (name == skip)
            continue;
        // Temporary names are tested first, so a hidden reservation counts under the final name it
        // stands for; other entries are kept unless they are directories, and a failed directory
        // check keeps them.
        if (std::string reserved = ReservedName(name); !reserved.empty())
            name = std::move(reserved);
        else if (std::error_code ignored; entry.is_directory(ignored))
            continue;
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(std::move(name));
    }
    return names;
}

// Whether a name matches the pattern base + ".*": the base itself, or the base, a dot and anything.
bool Matches(const std::string& name, const std::string& base)
{
    // With base Jan0105: "Jan0105" and "Jan0105.imf" match, "Jan0105_0.imf" and "Jan01050" do not,
    // so a base is taken by a file of any extension but not by its numbered siblings.
    return name.size() >= base.size() && name.compare(0, base.size(), base) == 0 &&
           (name.size() == base.size() || name[base.size()] == '.');
}

bool AnyMatches(const std::vector<std::string>& names, const std::string& base)
{
    for (const std::string& name : names)
        if (Matches(name, base))
            return true;
    return false;
}

// The name after name in the "_N" row: Jan0105 gives Jan0105_0, Jan0105_0 gives Jan0105_1.
std::string NextNumberedName(const std::string& name)
{
    const std::size_t underscore = name.rfind('_');
    // A suffix counts only with one to eight digits after the last underscore, which keeps stoul
    // in range: Jan0105_9 gives Jan0105_10, while nine digits or a non-digit get "_0" appended,
    // e.g. Jan01_05a gives Jan01_05a_0.
    if (underscore != std::string::npos && underscore + 1 < name.size() && underscore + 10 > name.size() &&
        name.find_first_not_of("0123456789", underscore + 1) == std::string::npos)
        return name.substr(0, underscore + 1) + std::to_string(std::stoul(name.substr(underscore + 1)) + 1);
    return name + "_0";
}


bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

// Writes the first bytes of the file from, then tail, to a new file to, and syncs it;
// false with errno set on a failure (to is then removed).
bool CopyHours(const std::string& from, const std::string& to, std::uint64_t bytes, const std::string& tail)
{
    // The source is read at explicit offsets with pread, so no file position is moved.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    // Loops over short writes and retries on EINTR; a zero-byte write counts as failure so the
    // loop cannot spin.
    const auto writeAll = [out](const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t put = ::write(out, data, size);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            data += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    };
    std::vector<char> buffer(1 << 16);
    bool done = true;
    std::uint64_t copied = 0;
    // Up to 64 KiB per pass: bytes 150000 take reads of 65536, 65536 and 18928 before tail is
    // appended.
    while (done && copied < bytes) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes - copied));
        const ssize_t got = ::pread(in, buffer.data(), want, static_cast<off_t>(copied));
        if (got < 0 && errno == EINTR)
            continue;
        // A source shorter than marked ends the copy with EIO rather than writing a shorter file.
        if (got == 0)
            errno = EIO; // the marked bytes are no longer there
        done = got > 0 && writeAll(buffer.data(), static_cast<std::size_t>(got));
        copied += got > 0 ? static_cast<std::uint64_t>(got) : 0;
    }
    // The tail is written, and the copy synced, only when every marked byte was copied.
    done = done && writeAll(tail.data(), tail.size()) && ::fdatasync(out) == 0;
    // errno is kept before close can change it; a close failure after an otherwise complete copy
    // is reported as EIO.
    const int error = errno;
    const bool closed = ::close(out) == 0;
    ::close(in);
    if (done && closed)
        return true;
    ::unlink(to.c_str());
    errno = done ? EIO : error;
    return false;
}

// Renames without replacing: fails with EEXIST when to exists.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    // With RENAME_NOREPLACE the check and the rename are one step, so two writers cannot both take
    // to.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only errors meaning the flag or call is unsupported fall through; EEXIST and other failures
    // return at once.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without that rename: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

void CheckFileExtension(const std::string& ext)
{
    // Refused: any slash or backslash, ".." anywhere, and bytes below 32 or DEL, e.g. "a/b" or
    // "x..y"; an empty extension passes.
    bool refused = ext.find('/') != std::string::npos || ext.find('\\') != std::string::npos ||
                   ext.find("..") != std::string::npos;
    for (const char c : ext)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            refused = true;
    if (refused)
        throw EBasicException("Observatory code \"" + ext + "\" cannot serve as a file extension", 0,
                              "TIntermagnetDataFile", "CheckFileExtension");
}

TDataFile::~TDataFile()
{
    if (!FTempPath.empty())
        ::unlink(FTempPath.c_str());
}

void TDataFile::OpenFile()
{
    if (FOpened)
        throw EBasicException("File is already opened", 0, "TDataFile", "OpenFile");
    // Each piece PopToken takes off rest is appended to path, and each path reached that is not
    // yet a directory is made in turn, outermost first.
    std::string rest = FDir;
    std::string path;
    while (!rest.empty()) {
        path += PopToken(rest, PathDelim);
        if (!path.empty() && !DirectoryExists(path) && !CreateDirectory(path)) {
            const int error = errno; // before the message is built
            throw ESystemFailure("Could not create directory " + path, error);
        }
    }
    // Counts start fresh for the file about to be reserved.
    FFileCounts = {};
    ReserveName();
    // If the descendant cannot open the temporary file, the reservation is given up so no hidden
    // file stays behind.
    try {
        FOpenforWrite();
    } catch (...) {
        DiscardFile();
        throw;
    }
    // Set only after opening succeeded, so a throw leaves the object closed.
    FOpened = true;
    if (OnOpenFile)
        OnOpenFile(*this, FullName());
}

void TDataFile::ReserveName()
{
    if (!FTempPath.empty()) // an earlier file that was never finished
        DiscardFile();
    // Decided once per file: a name this object completed in the run is never replaced, so a
    // second file of that name goes to the next free "_N".
    FReplacing = FReplace && !FRunNames.contains(FullName());
    for (unsigned attempt = 0;; ++attempt) {
        // Replacing reserves nothing: a name of its own for each writer, renamed over the old file.
        const std::string temp = FDir + TempPrefix + FName +
                                 (FReplacing ? "." + FExt + "." + std::to_string(::getpid()) + "-" +
                                                   std::to_string(attempt)
                                             : std::string()) +
                                 TempSuffix;
        // O_EXCL makes the creation the reservation: only one writer can create a given temporary
        // name.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        // EEXIST means another writer holds this temporary name and leads to the next attempt; any
        // other failure throws.
        if (fd < 0 && error != EEXIST)
            throw EBasicException("Could not create file " + FullName() + ": " + SystemErrorText(error), 0, "TDataFile",
                                  "OpenFile");
        if (fd >= 0) {
            ::close(fd);
            FTempPath = temp;
            // A replacing writer checks no names: its temporary name is its own and the final
            // rename replaces.
            if (FReplacing)
                return;
            // Reserved; still taken when a file of the name was finished before.
            const std::vector<std::string> taken =
                NamesStartingWith(FDir, FName, temp.substr(FDir.size())); // not the reservation just made
            struct stat info {};
            // The reservation holds only if no other entry takes the base (a finished file of any
            // extension, or another writer's reservation) and the final path is absent; otherwise
            // it is removed and the next name tried.
            if (!AnyMatches(taken, FName) && ::lstat(FullName().c_str(), &info) != 0)
                return;
            DiscardFile();
        }
        // Without replacing, both EEXIST and a taken name move FName on, Jan0105 to Jan0105_0 to
        // Jan0105_1; a replacing writer keeps FName and only the attempt number in its temporary
        // name grows.
        if (!FReplacing)
            FName = NextNumberedName(FName);
    }
}

void TDataFile::CloseFile()
{
    if (!FOpened)
        throw EBasicException("File is already closed", 0, "TDataFile", "CloseFile");
    FCloseFile();
    FOpened = false;
    // If Complete throws, FTempPath stays set, so the destructor or DiscardFile still removes the
    // temporary file.
    if (!FTempPath.empty())
        Complete();
}

void TDataFile::Complete()
{
    const std::string name = FullName();
    // The bytes reach the disk before the name does, so that no crash leaves a
    // final name on a file that is not whole.
    const int fd = ::open(FTempPath.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is taken at once, before close can change it; a failed open or sync throws and leaves
    // the temporary file in place.
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    const int syncError = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw EBasicException("Could not complete file " + name + ": " + SystemErrorText(syncError), 0, "TDataFile",
                              "CloseFile");
    // MayReplace is asked only when the file would replace one this object did not put there:
    // replacing, not cut short, a callback set, no hours published under the name, and a file of
    // the name present.
    const bool refused = FReplacing && !FCutShort && MayReplace && !FPublishedNames.contains(name) && Exists(name) &&
                         !MayReplace(name, FTempPath);
    if (refused && !FRefusedGoesBeside) {
        // The file of the name holds what this one lacks: it stays, this one is given up.
        ::unlink(FTempPath.c_str());
        FTempPath.clear();
        FFileCounts = {};
        FMark.reset();
        return;
    }
    // A reserved name is taken without replacing; a cut-short file, or a refused one when
    // FRefusedGoesBeside, goes beside under a free "_N"; otherwise rename replaces any file there.
    const bool renamed = !FReplacing ? RenameNoReplace(FTempPath, name)
                         : FCutShort ? PutPartBeside(TKeptReason::CutShort)
                         : refused   ? PutPartBeside(TKeptReason::LacksValues)
                                     : ::rename(FTempPath.c_str(), name.c_str()) == 0;
    const int renameError = errno;
    if (!renamed)
        throw EBasicException("Could not complete file " + name + ": " + SystemErrorText(renameError), 0, "TDataFile",
                              "CloseFile");
    // Complete from here: FullName, perhaps moved by PutPartBeside, joins FRunNames so no later
    // file of this object replaces it, and the file's counts join the summary.
    FTempPath.clear();
    FRunNames.insert(FullName());
    ++FSummary.FilesWritten;
    FSummary.ValuesWritten += FFileCounts.ValuesWritten;
    FSummary.GridTimesMissing += FFileCounts.GridTimesMissing;
    FSummary.ComponentsMissing += FFileCounts.ComponentsMissing;
    FFileCounts = {};
    FMark.reset();
    FPublished.reset(); // the whole file took the place of its hours
    if (OnPublish)
        OnPublish(FullName(), -1);
}

void TDataFile::MarkCompleteHours(std::uint64_t bytes, std::string tail, int tailMissing, int lastHour)
{
    // Nothing to mark before OpenFile or after the file was completed or given up.
    if (FTempPath.empty())
        return;
    // Counts are a snapshot of the file so far; FilesWritten 1 lets the hours count as one whole
    // file, and tailMissing 60 adds 60 to GridTimesMissing.
    THoursMark mark{FTempPath, bytes, std::move(tail), FFileCounts, lastHour};
    mark.Counts.FilesWritten = 1;
    mark.Counts.GridTimesMissing += tailMissing;
    FMark = std::move(mark);
}

void TDataFile::PublishMarkedHours()
{
    if (!FMark)
        return;
    // The mark is taken before any check, so each mark is tried once, published or not.
    THoursMark mark = std::move(*FMark);
    FMark.reset();
    if (FTempPath.empty() || mark.TempPath != FTempPath)
        return; // the file was completed or given up since: its hours are no longer the news
    // The same bytes and tail as the hours already standing: nothing new to put there.
    if (FPublished && FPublished->Bytes == mark.Bytes && FPublished->Tail == mark.Tail)
        return;
    const std::string name = FullName();
    // One copy name per process, of the ".name.ext.pid-hours.part" shape that ReservedName ties to
    // the final name, so other writers see the name as taken.
    const std::string copy =
        FDir + TempPrefix + FName + "." + FExt + "." + std::to_string(::getpid()) + "-hours" + TempSuffix;
    if (!CopyHours(FTempPath, copy, mark.Bytes, mark.Tail)) {
        const int error = errno;
        throw EBasicException("Could not publish file " + name + ": " + SystemErrorText(error), 0, "TDataFile",
                              "PublishMarkedHours");
    }
    // Asked only the first time this object puts hours under a name; once FPublishedNames holds
    // it, later hours replace their own copy unasked. A refusal removes the copy and leaves
    // FPublished as it was.
    if (MayReplace && !FPublishedNames.contains(name) && Exists(name) && !MayReplace(name, copy)) {
        ::unlink(copy.c_str());
        return;
    }
    // rename swaps the name in one step, so a reader sees either the old file or the whole copy.
    if (::rename(copy.c_str(), name.c_str()) != 0) {
        const int error = errno;
        ::unlink(copy.c_str());
        throw EBasicException("Could not publish file " + name + ": " + SystemErrorText(error), 0, "TDataFile",
                              "PublishMarkedHours");
    }
    FPublishedNames.insert(name);
    FPublished = std::move(mark);
    if (OnPublish)
        OnPublish(name, FPublished->LastHour);
}

bool TDataFile::PutPartBeside(TKeptReason reason)
{
    // kept is the name first tried; base stays the unnumbered FName, so each retry picks the first
    // free "_N" of it.
    const std::string kept = FullName();
    const std::string base = FName;
    // Retried because another writer may take the free name between MakeFreeFileName and the
    // rename; each EEXIST picks anew, any other error gives false with errno set.
    while (!RenameNoReplace(FTempPath, FullName())) {
        if (errno != EEXIST)
            return false;
        SetFileName(MakeFreeFileName(FExt, FDir, base)); // the name is held: the next free one beside it
    }
    // Only a file that really went beside another is reported; if the name was free after all,
    // nothing is recorded.
    if (FullName() != kept) {
        const TKeptBeside beside{kept, FullName(), reason, FFileCounts.ValuesWritten};
        FSummary.KeptBeside.push_back(beside);
        if (OnKeptBeside)
            OnKeptBeside(beside);
    }
    return true;
}

void TDataFile::CountRecord(bool hasValue)
{
    ++(hasValue ? FFileCounts.ValuesWritten : FFileCounts.GridTimesMissing);
}

void TDataFile::CountComponentsMissing(int count)
{
    FFileCounts.ComponentsMissing += count;
}

std::string TDataFile::DiscardFile() noexcept
{
    // The handle is closed first, so nothing writes to the temporary file as it is removed.
    CloseQuietly();
    FOpened = false;
    FFileCounts = {};
    FMark.reset();
    FTempLeft.clear();
    FTempLeftReason.clear();
    // Taken before FPublished is reset: standing hours keep the day out of DaysGivenUp.
    const bool hoursStand = FPublished.has_value();
    if (FPublished) {
        // The hours put under the name stand: a whole file of their own.
        const TWriteSummary hours = FPublished->Counts;
        FPublished.reset();
        ++FSummary.FilesWritten;
        FSummary.ValuesWritten += hours.ValuesWritten;
        FSummary.GridTimesMissing += hours.GridTimesMissing;
        FSummary.ComponentsMissing += hours.ComponentsMissing;
    }
    if (FTempPath.empty())
        return {};
    // The method is noexcept, so a throw while building texts is caught and the temporary path is
    // just forgotten.
    try {
        // ENOENT means the file is gone already and is not reported as left.
        if (::unlink(FTempPath.c_str()) != 0 && errno != ENOENT) {
            FTempLeftReason = SystemErrorText(errno);
            FTempLeft = FTempPath;
        }
        FTempPath.clear();
        if (!hoursStand)
            FSummary.DaysGivenUp.push_back(FFileDay);
        return FullName();
    } catch (...) {
        FTempPath.clear();
        return {};
    }
}

std::string TDataFile::WritePath() const
{
    return FTempPath.empty() ? FullName() : FTempPath;
}

std::string TDataFile::MakeFileName(const std::string& ext, const std::string& dir, TDateTime time,
                                    const std::string& format)
{
    try {
        return MakeFreeFileName(ext, dir, FormatDate(time, format));
    } catch (const EBasicException&) {
        throw;
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TDataFile", "MakeFileName");
    }
}

std::string TDataFile::MakeFreeFileName(const std::string& ext, const std::string& dir, const std::string& base)
{
    try {
        const std::string suffix = "." + ext;
        const std::string dirPart = WithTrailingDelim(dir);
        // One listing serves every candidate: base, then base_0, base_1 and on; with Jan0105.imf
        // and Jan0105_0.bin present the result is dir + "Jan0105_1." + ext.
        const std::vector<std::string> taken = NamesStartingWith(dirPart, base);
        if (!AnyMatches(taken, base))
            return dirPart + base + suffix;
        for (unsigned long n = 0;; ++n) {
            const std::string numbered = base + "_" + std::to_string(n);
            if (!AnyMatches(taken, numbered))
                return dirPart + numbered + suffix;
        }
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TDataFile", "MakeFileName");
    }
}

std::string TDataFile::NewFileName(const std::string& ext, const std::string& dir, TDateTime time,
                                   const std::string& format) const
{
    // Without FReplace the name is always the first free one.
    if (!FReplace)
        return MakeFileName(ext, dir, time, format);
    std::string own;
    try {
        own = WithTrailingDelim(dir) + FormatDate(time, format) + "." + ext;
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TDataFile", "MakeFileName");
    }
    // A name this object completed in the run is never reused: a second file of the same date gets
    // MakeFileName's free "_N" name.
    return FRunNames.contains(own) ? MakeFileName(ext, dir, time, format) : own;
}

std::string TDataFile::NewFreeFileName(const std::string& ext, const std::string& dir, const std::string& base) const
{
    const std::string own = WithTrailingDelim(dir) + base + "." + ext;
    if (!FReplace || FRunNames.contains(own))
        return MakeFreeFileName(ext, dir, base);
    return own;
}

void TDataFile::SetFileName(const std::string& path)
{
    const TFileNameParts parts = SplitFileName(path);
    FName = parts.Name;
    FExt = parts.Ext;
    // SetDir adds the trailing delimiter, so FullName can join FDir and FName directly.
    SetDir(parts.Dir);
}

void TDataFile::SetDir(const std::string& dir)
{
    FDir = WithTrailingDelim(dir);
}

// FDir "out/", FName "Jan0105" and FExt "imf" give "out/Jan0105.imf"; an empty FDir gives a bare
// name.
std::string TDataFile::FullName() const
{
    return FDir + FName + "." + FExt;
}
