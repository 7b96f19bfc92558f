// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "installlayout.h"
#include "settings/programplaces.h"
#include "testhelpers.h"
#include "util/basicexception.h"

namespace fs = std::filesystem;

namespace {

// An environment of the test's own.
TEnvironment Environment(std::map<std::string, std::string> values)
{
    // The lambda holds its own copy of the map, so the environment stays valid after the caller's
    // map is gone. A name missing from the map reads as unset (nullopt), which is not the same as
    // a name set to an empty value; the empty XDG_CONFIG_HOME case depends on that difference.
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

// Each test gets a fresh TempDir. Every folder made read-only is recorded in FReadOnly, so that
// TearDown can give write permission back before the temporary folder is removed.
class ProgramPlacesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Read-only folders back to writable, so the temporary folder can go.
        for (const fs::path& dir : FReadOnly)
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    }
    // Creates the nested folder under the temporary root. With readOnly set, it removes only the
    // write bits, so the folder can still be listed and entered, and it records the path for
    // TearDown.
    fs::path MakeDir(const std::string& name, bool readOnly = false)
    {
        const fs::path dir = Dir.Path() / name;
        fs::create_directories(dir);
        if (readOnly) {
            fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            FReadOnly.push_back(dir);
        }
        return dir;
    }
    // prefix/bin and prefix/share/imfencoder with the example settings, as the install lays them out.
    fs::path MakeInstalled(const std::string& prefix)
    {
        const fs::path bin = MakeDir(prefix + "/bin");
        // weakly_canonical resolves the relative InstalledDataFromProgramDir against bin. The data
        // folder is then written without dot segments and compares equal to the ExampleSettings
        // path that the test expects.
        const fs::path data = fs::weakly_canonical(bin / InstalledDataFromProgramDir);
        fs::create_directories(data);
        // These exact bytes are compared after seeding, so the example file must hold nothing
        // else.
        WriteFileBytes(data / "imfencoder.ini", "[Intermagnet]\nIDC=TST\n");
        return bin;
    }

    // Root of every folder these tests create. It is removed when the fixture is destroyed, which
    // happens after TearDown has run.
    TempDir Dir;
    // Folders whose write bits were removed. TearDown restores them.
    std::vector<fs::path> FReadOnly;
};

} // namespace

// The writable program folder has no installed data folder beside it, so everything stays beside
// the program and there are no example settings.
TEST_F(ProgramPlacesTest, AProgramInAWritableFolderOfItsOwnKeepsEverythingBesideItself)
{
    const fs::path bin = MakeDir("build/bin");
    // The trailing "/" checks that ProgramDir comes back without it.
    const TProgramPlaces places = FindProgramPlaces(bin.string() + "/", Environment({{"HOME", "/home/op"}}));
    EXPECT_TRUE(places.BesideProgram);
    EXPECT_EQ(places.ProgramDir, bin.string());
    EXPECT_EQ(places.SettingsFile, bin.string() + "/imfencoder.ini");
    EXPECT_EQ(places.ExampleSettings, "");
    EXPECT_EQ(places.HomeDir, "/home/op");
    // The window names its file after itself.
    EXPECT_EQ(FindProgramPlaces(bin.string(), Environment({}), "encoder2.ini").SettingsFile,
              bin.string() + "/encoder2.ini");
}

// Each case either has installed data beside the program or has an unwritable folder. Either one
// sends the settings to the user's configuration folder.
TEST_F(ProgramPlacesTest, AnInstalledOrReadOnlyProgramKeepsItsSettingsInTheUsersConfigurationFolder)
{
    const fs::path installed = MakeInstalled("usr");
    const fs::path readOnly = MakeDir("opt/bin", true);
    // Canonicalized the same way MakeInstalled built the folder, so the strings match exactly.
    const std::string example = fs::weakly_canonical(installed / InstalledDataFromProgramDir / "imfencoder.ini").string();
    struct Case {
        const char* what;
        fs::path dir;
        std::map<std::string, std::string> environment;
        std::string settings;
        std::string example;
    };
    // XDG_CONFIG_HOME is used only when it is absolute and non-empty; otherwise HOME/.config is
    // used. "/cfg/" gives "/cfg/imfencoder/…" with no doubled slash. The read-only folder has no
    // installed data, so its example is empty.
    const Case cases[] = {
        {"installed (writable, as for the superuser)", installed, {{"HOME", "/home/op"}},
         "/home/op/.config/imfencoder/imfencoder.ini", example},
        {"XDG_CONFIG_HOME", installed, {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/cfg/"}},
         "/cfg/imfencoder/imfencoder.ini", example},
        {"an empty XDG_CONFIG_HOME counts as unset", installed, {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", ""}},
         "/home/op/.config/imfencoder/imfencoder.ini", example},
        {"a relative XDG_CONFIG_HOME is ignored", installed, {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "cfg"}},
         "/home/op/.config/imfencoder/imfencoder.ini", example},
        {"a folder without write permission, whoever runs it", readOnly, {{"HOME", "/home/op"}},
         "/home/op/.config/imfencoder/imfencoder.ini", ""},
    };
    for (const Case& c : cases) {
        // "other.ini" is passed, yet each expected settings file is still imfencoder.ini. The name
        // given here applies only beside the program, as the first test shows.
        const TProgramPlaces places = FindProgramPlaces(c.dir.string(), Environment(c.environment), "other.ini");
        EXPECT_FALSE(places.BesideProgram) << c.what;
        EXPECT_EQ(places.SettingsFile, c.settings) << c.what;
        EXPECT_EQ(places.ExampleSettings, c.example) << c.what;
    }
    EXPECT_FALSE(FolderCanBeWritten(readOnly.string()));
    EXPECT_TRUE(FolderCanBeWritten(installed.string()));
    // A folder that does not exist counts as not writable.
    EXPECT_FALSE(FolderCanBeWritten((Dir.Path() / "none").string()));
}

TEST_F(ProgramPlacesTest, ASettingsFileIsSeededFromTheExampleOnceAndNeverOverwritten)
{
    const fs::path bin = MakeInstalled("usr");
    const fs::path config = Dir.Path() / "home/.config";
    // Only XDG_CONFIG_HOME is set, and it points inside the temporary folder, so seeding never
    // touches the real home.
    const TProgramPlaces places = FindProgramPlaces(bin.string(), Environment({{"XDG_CONFIG_HOME", config.string()}}));
    ASSERT_EQ(places.SettingsFile, (config / "imfencoder/imfencoder.ini").string());

    // The first seed copies the example and reports true.
    EXPECT_TRUE(SeedSettingsFile(places));
    EXPECT_EQ(ReadFileBytes(places.SettingsFile), "[Intermagnet]\nIDC=TST\n");
    WriteFileBytes(places.SettingsFile, "[Intermagnet]\nIDC=ABC\n");
    // The file now exists, so seeding reports false and leaves the user's edit as it is.
    EXPECT_FALSE(SeedSettingsFile(places));
    EXPECT_EQ(ReadFileBytes(places.SettingsFile), "[Intermagnet]\nIDC=ABC\n") << "the user's own settings stay";
    // The program folder must stay empty: seeding writes nothing beside the program.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 0) << "nothing beside the program";

    // Without example settings the folder is made ready for the first save, and nothing more.
    const fs::path readOnly = MakeDir("ro/bin", true);
    // This folder is read-only and has no installed data, so there is no example to copy.
    const TProgramPlaces bare =
        FindProgramPlaces(readOnly.string(), Environment({{"XDG_CONFIG_HOME", (Dir.Path() / "bare").string()}}));
    EXPECT_FALSE(SeedSettingsFile(bare));
    EXPECT_TRUE(fs::is_directory(Dir.Path() / "bare/imfencoder"));
    EXPECT_FALSE(fs::exists(bare.SettingsFile));
}

TEST_F(ProgramPlacesTest, NoFolderForTheSettingsIsSaidAndNothingIsWritten)
{
    const fs::path readOnly = MakeDir("ro/bin", true);
    // No HOME in the environment: the user database still names one.
    const TProgramPlaces fallback = FindProgramPlaces(readOnly.string(), Environment({}));
    EXPECT_FALSE(fallback.HomeDir.empty());
    EXPECT_EQ(fallback.SettingsFile, fallback.HomeDir + "/.config/imfencoder/imfencoder.ini");

    // Clearing SettingsFile stands for the case where no folder was found. SeedSettingsFile must
    // then throw, and the message names the program folder and both variables.
    TProgramPlaces none = fallback;
    none.SettingsFile.clear();
    EXPECT_THROW_MESSAGE(SeedSettingsFile(none), EBasicException,
                         "Cannot keep the settings: no folder for the settings file: the program's folder " +
                             readOnly.string() + " is not written to, and neither XDG_CONFIG_HOME nor HOME is set");
}
