// SPDX-License-Identifier: BSD-3-Clause
#include "settings/programplaces.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installlayout.h"
#include "settings/atomicfile.h"
#include "util/basicexception.h"

namespace fs = std::filesystem;

namespace {

std::string WithoutTrailingSlash(std::string dir)
{
    // A lone "/" is kept so the root stays a path; "/opt/x//" becomes "/opt/x".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool IsDirectory(const std::string& path)
{
    // An error such as a missing permission reads as "not a folder" instead of throwing.
    std::error_code error;
    return fs::is_directory(path, error);
}

// A set, non-empty value; XDG base folders must moreover be absolute paths.
std::optional<std::string> Usable(const std::optional<std::string>& value, bool mustBeAbsolute)
{
    // A relative value such as "cfg" is ignored as if unset, and so is an empty one.
    if (!value || value->empty() || (mustBeAbsolute && value->front() != '/'))
        return std::nullopt;
    return WithoutTrailingSlash(*value);
}

std::string HomeFolder(const TEnvironment& environment)
{
    if (const std::optional<std::string> home = Usable(environment("HOME"), false))
        return *home;
    // Without a usable HOME, the home comes from the user database entry of the effective user;
    // with neither, the result is empty.
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir && *user->pw_dir)
        return WithoutTrailingSlash(user->pw_dir);
    return {};
}

} // namespace

std::optional<std::string> SystemEnvironment(const std::string& name)
{
    // A variable set to the empty text yields an empty string, not nothing; Usable then treats it
    // as unset.
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

bool FolderCanBeWritten(const std::string& dir)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is judged by that folder.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The superuser passes access() on any folder; a folder with no write bit was made read-only on purpose.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    // Search permission is asked along with write permission, since making a file in a folder
    // needs both.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

TProgramPlaces FindProgramPlaces(const std::string& programDir, const TEnvironment& environment,
                                 const std::string& settingsName)
{
    TProgramPlaces places;
    places.ProgramDir = WithoutTrailingSlash(programDir);
    places.HomeDir = HomeFolder(environment);
    const std::string dataDir = places.ProgramDir + "/" + InstalledDataFromProgramDir;
    // Whether the program is installed is decided only by the shared data folder existing at that
    // path below its folder.
    const bool installed = IsDirectory(dataDir);
    if (installed)
        places.ExampleSettings = WithoutTrailingSlash(fs::path(dataDir).lexically_normal().string()) + "/" +
                                 SettingsFileName;
    // An installed program never writes beside itself, even when its folder can be written.
    places.BesideProgram = !installed && FolderCanBeWritten(places.ProgramDir);
    if (places.BesideProgram) {
        // Only this branch uses settingsName; the configuration folder always uses
        // SettingsFileName.
        places.SettingsFile = places.ProgramDir + "/" + settingsName;
        return places;
    }
    std::optional<std::string> configHome = Usable(environment("XDG_CONFIG_HOME"), true);
    // With HOME=/home/u/ and XDG_CONFIG_HOME unset or relative, the file is
    // /home/u/.config/imfencoder/imfencoder.ini.
    if (!configHome && !places.HomeDir.empty())
        configHome = places.HomeDir + "/.config";
    if (configHome)
        places.SettingsFile = *configHome + "/imfencoder/" + SettingsFileName;
    return places;
}

std::string NoSettingsFolderReason(const TProgramPlaces& places)
{
    return "no folder for the settings file: the program's folder " + places.ProgramDir +
           " is not written to, and neither XDG_CONFIG_HOME nor HOME is set";
}

bool SeedSettingsFile(const TProgramPlaces& places)
{
    if (places.SettingsFile.empty())
        throw EBasicException("Cannot keep the settings: " + NoSettingsFolderReason(places), 0, "",
                              "SeedSettingsFile");
    const fs::path file(places.SettingsFile);
    std::error_code error;
    // Folders that already exist are no error, so this can run on every start.
    fs::create_directories(file.parent_path(), error);
    if (error)
        throw EBasicException("Cannot create the settings folder " + file.parent_path().string() + ": " +
                                  error.message(),
                              error.value(), "", "SeedSettingsFile");
    // symlink_status makes even a dangling symbolic link count as an existing file, so it is not
    // replaced by the example.
    if (places.ExampleSettings.empty() || fs::exists(fs::symlink_status(file, error)))
        return false;
    const std::optional<std::string> example = ReadFileIfExists(places.ExampleSettings);
    if (!example)
        return false;
    // Written atomically, so a failed copy leaves no partial settings file behind.
    WriteFileAtomically(places.SettingsFile, *example);
    return true;
}
