// SPDX-License-Identifier: BSD-3-Clause
#include "settings/atomicfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/basicexception.h"

namespace {

// Joins what, the file name as the caller gave it and the system's text for error into one
// message, and throws it with error as its code; every failure in this file ends here.
[[noreturn]] void Fail(const char* what, const std::string& fileName, int error, const char* method)
{
    throw EBasicException(std::string(what) + fileName + ": " + std::system_category().message(error), error,
                          "", method);
}

// Closes the descriptor and, unless kept, removes the temporary file on every way out.
class TTempFile {
public:
    TTempFile() = default;
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile()
    {
        if (Fd >= 0)
            ::close(Fd);
        if (!Path.empty() && !Kept)
            ::unlink(Path.c_str());
    }
    // -1 means there is nothing to close.
    int Fd = -1;
    // Empty means there is nothing to remove, as in ReadFileIfExists, which only needs the
    // descriptor closed.
    std::string Path;
    // Set only once the rename has given the file its final name, so the destructor leaves that
    // name alone.
    bool Kept = false;
};

// For a symbolic link that realpath resolves, returns the path it leads to, so the save replaces
// that file and the link stays. A dangling link or any other name comes back unchanged, and then
// the rename replaces the name itself.
std::string ResolvedTarget(const std::string& fileName)
{
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return fileName;
}

// A fresh file beside target, opened for writing; its name starts with "." and ends in ".tmp-XXXXXX".
void CreateTempBeside(const std::string& target, TTempFile& temp, const std::string& fileName)
{
    // Example: "/data/a.ini" gives folder "/data/" and base "a.ini", so the temporary file is
    // named like "/data/.a.ini.tmp-k3x9q0". A name with no slash puts it in the current folder.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Kept short of the longest file name, so a long target name still gets its temporary file.
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Mixing in the process id keeps two processes started together from trying the same names.
    std::minstd_rand random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    int error = EEXIST;
    // O_EXCL makes open fail with EEXIST on a taken name. Only that error leads to another try, up
    // to 100 names. Any other error, or 100 clashes, ends in Fail with the last errno.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string name = folder + "." + base + ".tmp-";
        for (int i = 0; i < 6; ++i)
            name += letters[random() % (sizeof letters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp.Fd = fd;
            temp.Path = name;
            return;
        }
        error = errno;
    }
    Fail("Cannot save ", fileName, error, "WriteFileAtomically");
}

void WriteAll(int fd, std::string_view bytes, const std::string& fileName)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR
    // tries again.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot save ", fileName, errno, "WriteFileAtomically");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SyncFolderOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    // "a.ini" gives ".", "/a.ini" gives "/", and "/data/a.ini" gives "/data".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // makes the rename itself durable; a file system that cannot sync a folder loses nothing
        ::close(fd);
    }
}

} // namespace

// Gives nullopt only when the file, or a folder on its path, is missing; an empty file gives an
// empty string. Any other error throws.
std::optional<std::string> ReadFileIfExists(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        Fail("Cannot read ", fileName, error, "ReadFileIfExists");
    }
    TTempFile guard; // closes fd only: it has no path to remove
    guard.Fd = fd;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot read ", fileName, errno, "ReadFileIfExists");
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// Writes, syncs and closes the temporary file, then renames it over the target, so a reader sees
// either the whole old text or the whole new one. A failure before the rename leaves the target as
// it was, and the guard removes the temporary file.
void WriteFileAtomically(const std::string& fileName, std::string_view bytes)
{
    const std::string target = ResolvedTarget(fileName);
    TTempFile temp;
    CreateTempBeside(target, temp, fileName);
    // Only an existing regular file lends its mode; a new file keeps the 0666 of open under the
    // umask.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(temp.Fd, old.st_mode & 07777); // keeps a private file private; failing here loses no data
    WriteAll(temp.Fd, bytes, fileName);
    if (::fsync(temp.Fd) != 0)
        Fail("Cannot save ", fileName, errno, "WriteFileAtomically");
    // Fd is cleared before close, so the guard never closes it a second time, even when close
    // fails.
    const int fd = temp.Fd;
    temp.Fd = -1;
    if (::close(fd) != 0)
        Fail("Cannot save ", fileName, errno, "WriteFileAtomically");
    if (::rename(temp.Path.c_str(), target.c_str()) != 0)
        Fail("Cannot save ", fileName, errno, "WriteFileAtomically");
    temp.Kept = true;
    SyncFolderOf(target);
}

// When absolute fails, the name comes back as given.
std::string FullPath(const std::string& fileName)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? fileName : path.string();
}
