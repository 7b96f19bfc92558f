// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/filterfile.h"
#include "settings/profilefile.h"
#include "settings/settingstesthelpers.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

// Each case writes or removes the file and compares the loaded texts: keys C0, C1 and so on are
// read in order until the first missing index.
TEST(FilterFile, LoadsKeysUpToTheFirstGap)
{
    struct Case {
        const char* Name;
        std::optional<std::string> File; // none: the file does not exist
        std::vector<std::string> Texts;
    };
    const Case cases[] = {
        {"no file", std::nullopt, {}},
        {"no Filter section", "[Intermagnet]\r\nC0=1\r\n", {}},
        {"empty Filter section", "[Filter]\r\n", {}},
        {"C0, C1 and C3", "[Filter]\r\nC0=0.25\r\nC1=0.5\r\nC3=0.25\r\n", {"0.25", "0.5"}},
        {"no C0", "[Filter]\r\nC1=0.5\r\n", {}},
        {"names without regard to case, LF lines", "[FILTER]\nc1=2\nc0=1\n", {"1", "2"}},
        {"texts as written", "[Filter]\r\nC0=1.0E-2\r\nC1 =  +5.0e-1 \r\nC2=.5\r\n", {"1.0E-2", "+5.0e-1", ".5"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::filesystem::path path = dir.Path() / "load.filter";
        // The file is removed first so the previous case cannot leak into the no-file case.
        std::filesystem::remove(path);
        if (c.File)
            WriteFileBytes(path, *c.File);
        EXPECT_EQ(LoadFilterTexts(path.string()), c.Texts) << c.Name;
    }
}

// A coefficient that does not parse as a number fails the load with EIniFileError carrying the
// file and index; the cases cover a comma decimal, an empty value and nan.
TEST(FilterFile, CoefficientThatIsNoNumberNamesFileAndIndex)
{
    struct Case {
        const char* File;
        int Index;
        const char* Text;
    };
    const Case cases[] = {
        {"[Filter]\r\nC0=0.25\r\nC1=0,5\r\nC2=0.25\r\n", 1, "0,5"},
        {"[Filter]\r\nC0=\r\n", 0, ""},
        {"[Filter]\r\nC0=1\r\nC1=2\r\nC2=3\r\nC3=nan\r\n", 3, "nan"},
    };
    TempDir dir;
    const std::string name = (dir.Path() / "bad.filter").string();
    for (const Case& c : cases) {
        WriteFileBytes(name, c.File);
        try {
            LoadFilterTexts(name);
            ADD_FAILURE() << c.File << ": no error";
        } catch (const EIniFileError& e) {
            EXPECT_EQ(e.Source, EIniFileError::TSource::FilterFile);
            EXPECT_EQ(e.FileName, name);
            EXPECT_EQ(e.CoefIndex, c.Index);
            // The window message names the file and index on two CRLF lines, while what() also
            // quotes the bad text.
            EXPECT_EQ(e.WindowMessage(),
                      "Error in ini-file:" + name + "\r\n" + "Invalid filter coefficient C" + std::to_string(c.Index));
            EXPECT_EQ(std::string(e.what()), "Invalid filter coefficient C" + std::to_string(c.Index) + " \"" +
                                                 c.Text + "\" in " + name);
        }
    }
}

// Saving three texts over five keys rewrites C0 to C2 and removes C3 and C4; the rest of the file
// must match the expected file byte for byte.
TEST(FilterFile, ThreeOverFiveLeavesExactlyC0ToC2AndTheRestUntouched)
{
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "esk.filter";
    WriteFileBytes(path, ReadFileBytes(IMF_TEST_DATA_DIR "/settings/five.filter"));
    ASSERT_EQ(LoadFilterTexts(path.string()).size(), 5u);

    SaveFilterTexts(path.string(), {"0.25", "0.5", "+2.5E-1"});

    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(IMF_TEST_DATA_DIR "/settings/five-saved-three.filter"));
    EXPECT_EQ(TProfileFile(path.string()).ReadSection("Filter"), (std::vector<std::string>{"C0", "C1", "C2"}));
    EXPECT_EQ(LoadFilterTexts(path.string()), (std::vector<std::string>{"0.25", "0.5", "+2.5E-1"}));
    // The folder holds only the filter afterwards, so saving leaves no other file beside it.
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"esk.filter"});
}

TEST(FilterFile, SaveWritesAsGiven)
{
    struct Case {
        const char* Name;
        std::optional<std::string> Before;
        std::vector<std::string> Texts;
        std::string After;
    };
    const Case cases[] = {
        {"new file", std::nullopt, {"1.0E-2", "0.5"}, "[Filter]\r\nC0=1.0E-2\r\nC1=0.5\r\n"},
        {"keys beyond a gap stay", "[Filter]\r\nC0=1\r\nC1=2\r\nC3=4\r\n", {"9"}, "[Filter]\r\nC0=9\r\nC3=4\r\n"},
        {"longer filter, lower-case keys kept", "[filter]\r\nc0=1\r\n; end\r\n[Other]\r\nC0=7\r\n", {"1", "2"},
         "[filter]\r\nc0=1\r\nC1=2\r\n; end\r\n[Other]\r\nC0=7\r\n"},
        {"section added after others", "[Intermagnet]\r\nIDC=ESK\r\n", {"1"},
         "[Intermagnet]\r\nIDC=ESK\r\n\r\n[Filter]\r\nC0=1\r\n"},
    };
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "save.filter";
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.Before)
            WriteFileBytes(path, *c.Before);
        SaveFilterTexts(path.string(), c.Texts);
        EXPECT_EQ(ReadFileBytes(path), c.After) << c.Name;
    }
}

// A path under a plain file fails with ENOTDIR; a folder given as the path fails at the read that
// comes first, with EISDIR.
TEST(FilterFile, SaveThatCannotWriteNamesFileAndReason)
{
    TempDir dir;
    WriteFileBytes(dir.Path() / "plain", "x");
    const std::string name = (dir.Path() / "plain" / "esk.filter").string();
    EXPECT_THROW_MESSAGE(SaveFilterTexts(name, {"1"}), EBasicException, "Cannot save " + name + ": " + ErrorText(ENOTDIR));

    const std::filesystem::path folder = dir.Path() / "folder.filter";
    std::filesystem::create_directory(folder);
    EXPECT_THROW_MESSAGE(SaveFilterTexts(folder.string(), {"1"}), EBasicException,
                         "Cannot read " + folder.string() + ": " + ErrorText(EISDIR));
}

TEST(FilterFile, KeysLeftUnreadAreNamedInOneWarning)
{
    struct Case {
        const char* Name;
        std::string File;
        std::vector<std::string> Texts;
        std::string Warning; // empty: none
    };
    const Case cases[] = {
        {"no gap", "[Filter]\r\nC0=1\r\nC1=2\r\nOther=3\r\n", {"1", "2"}, ""},
        {"C0 and C2", "[Filter]\r\nC0=1\r\nC2=2\r\n", {"1"},
         "key C2 of section [Filter] is not read: the coefficients end at the first missing key, C1"},
        {"no C0", "[Filter]\r\nc1=1\r\n", {},
         "key c1 of section [Filter] is not read: the coefficients end at the first missing key, C0"},
        {"several, in file order", "[Filter]\r\nC9=1\r\nC0=1\r\nC01=2\r\nC1=3\r\nC3=4\r\n", {"1", "3"},
         "keys C9 and 2 more of section [Filter] are not read: the coefficients end at the first missing key, C2"},
        {"the first of a name counts", "[Filter]\r\nC0=1\r\nc0=5\r\nC1=2\r\n", {"1", "2"}, ""},
        {"only the first Filter section", "[Filter]\r\nC0=1\r\n[Filter]\r\nC1=2\r\n", {"1"}, ""},
    };
    TempDir dir;
    const std::string path = (dir.Path() / "gap.filter").string();
    for (const Case& c : cases) {
        WriteFileBytes(path, c.File);
        std::vector<TSettingsWarning> warnings;
        EXPECT_EQ(LoadFilterTexts(path, &warnings), c.Texts) << c.Name;
        if (c.Warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << c.Name;
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << c.Name;
        EXPECT_EQ(warnings[0].FileName, path);
        EXPECT_EQ(warnings[0].Message, c.Warning) << c.Name;
        // Loading without a warnings vector gives the same texts.
        EXPECT_EQ(LoadFilterTexts(path), c.Texts) << "no warnings asked for";
    }
}

TEST(FilterFile, ALongFilterReadsEveryCoefficientInOrder)
{
    // Keys written backwards and in mixed case: order and case do not matter.
    TempDir dir;
    const std::string path = (dir.Path() / "long.filter").string();
    std::string file = "[Filter]\r\n";
    std::vector<std::string> expected(20000);
    // Counts down from 19999 to 0 so the keys are written backwards, with odd indices in upper
    // case and even ones in lower case.
    for (std::size_t i = expected.size(); i-- > 0;) {
        expected[i] = std::to_string(i) + "e-5";
        file += (i % 2 ? "C" : "c") + std::to_string(i) + "=" + expected[i] + "\r\n";
    }
    WriteFileBytes(path, file);
    EXPECT_EQ(LoadFilterTexts(path), expected);
}
