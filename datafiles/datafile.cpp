// The abstract data file: directories, fresh date-based names, open and close.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "datafiles/basicexception.h"
#include "datafiles/datafileu.h"
#include "datafiles/myutils.h"

namespace {

std::string WithTrailingDelim(const std::string& dir)
{
    if (dir.empty() || dir.back() == PathDelim)
        return dir;
    return dir + PathDelim;
}

bool DirectoryExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

bool CreateDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && DirectoryExists(path); // made by someone else meanwhile
}

std::string FormatDate(TDateTime time, const std::string& format)
{
    if (format == "MMMDDYY")
        return FormatFileDate(time);
    throw std::invalid_argument("Unknown file name date format \"" + format + "\"");
}

// Names of the entries of folder that start with prefix and are no directory;
// a missing folder holds none.
std::vector<std::string> FileNamesStartingWith(const std::string& folder, const std::string& prefix)
{
    namespace fs = std::filesystem;
    const fs::path where = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code error;
    fs::directory_iterator entries(where, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return {};
        throw std::runtime_error("Could not read directory " + where.string() + ": " + error.message());
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code ignored;
        if (!entry.is_directory(ignored))
            names.push_back(std::move(name));
    }
    return names;
}

// Whether a name matches the pattern base + ".*": the base itself, or the base, a dot and anything.
bool AnyMatches(const std::vector<std::string>& names, const std::string& base)
{
    for (const std::string& name : names)
        if (name.size() >= base.size() && name.compare(0, base.size(), base) == 0 &&
            (name.size() == base.size() || name[base.size()] == '.'))
            return true;
    return false;
}

} // namespace

std::string PopToken(std::string& text, char delimiter)
{
    const std::size_t position = text.find(delimiter);
    const std::size_t length = position == std::string::npos ? text.size() : position + 1;
    std::string token = text.substr(0, length);
    text.erase(0, length);
    return token;
}

void TDataFile::OpenFile()
{
    if (FOpened)
        throw EBasicException("File is already opened", 0, "TDataFile", "OpenFile");
    std::string rest = FDir;
    std::string path;
    while (!rest.empty()) {
        path += PopToken(rest, PathDelim);
        if (!path.empty() && !DirectoryExists(path) && !CreateDirectory(path))
            throw std::runtime_error("Could not create directory " + path);
    }
    FOpenforWrite();
    FOpened = true;
    if (OnOpenFile)
        OnOpenFile(*this, FullName());
}

void TDataFile::CloseFile()
{
    if (!FOpened)
        throw EBasicException("File is already closed", 0, "TDataFile", "CloseFile");
    FCloseFile();
    FOpened = false;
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
        const std::vector<std::string> taken = FileNamesStartingWith(dirPart, base);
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

void TDataFile::SetFileName(const std::string& path)
{
    const TFileNameParts parts = SplitFileName(path);
    FName = parts.Name;
    FExt = parts.Ext;
    SetDir(parts.Dir);
}

void TDataFile::SetDir(const std::string& dir)
{
    FDir = WithTrailingDelim(dir);
}

std::string TDataFile::FullName() const
{
    return FDir + FName + "." + FExt;
}
