// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Where the programs keep their settings and write their output tree.
//
// A program run from a folder of its own that it may write (the build folder,
// ./run.sh, a copy on a USB stick) keeps imfencoder.ini and the INTERMAGNET
// tree beside itself. An installed program (its shared data folder lies where
// the install puts it) or one whose folder cannot be written never writes
// there: its settings are $XDG_CONFIG_HOME/imfencoder/imfencoder.ini, first
// copied from the installed example settings, and its output goes to a folder
// of the user's.
#include <functional>
#include <optional>
#include <string>

inline constexpr const char* SettingsFileName = "imfencoder.ini";

struct TProgramPlaces {
    std::string ProgramDir;      // the folder holding the program, without a trailing separator
    bool BesideProgram = true;   // settings and output tree beside the program
    std::string SettingsFile;    // imfencoder.ini, full path; empty when no folder can be named for it
    std::string ExampleSettings; // the installed example settings; empty when the program is not installed
    std::string HomeDir;         // the user's home; empty when unknown
};

// An environment variable's value; nothing when it is not set.
using TEnvironment = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> SystemEnvironment(const std::string& name);

// The places of a program in programDir. When the program may not write beside itself
// and the user's configuration folder cannot be named (neither XDG_CONFIG_HOME nor HOME
// set, and no home in the user database), SettingsFile is empty.
// settingsName: the file's name beside the program (the window names it after itself);
// in the configuration folder it is always imfencoder.ini.
TProgramPlaces FindProgramPlaces(const std::string& programDir, const TEnvironment& environment = SystemEnvironment,
                                 const std::string& settingsName = SettingsFileName);

// Whether the folder can be written by this process. A folder without any write
// permission bit counts as read-only for every user, the superuser too.
bool FolderCanBeWritten(const std::string& dir);

// Why SettingsFile is empty, for a message.
std::string NoSettingsFolderReason(const TProgramPlaces& places);

// Makes the settings file's folder and, when the file does not exist yet, copies the
// example settings into it (an empty folder stays when there are none). True when the
// file was created. EBasicException naming the file and the reason on failure.
bool SeedSettingsFile(const TProgramPlaces& places);
