// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "settings/profilefile.h"
#include "settings/settingstesthelpers.h"
#include "testhelpers.h"
#include "util/basicexception.h"

namespace {

// Every line end is written as le, so one table serves CR LF and LF files.
std::string ReadingFile(const std::string& le)
{
    // Holds each layout the read cases look up: a key before any section, padded names and values,
    // an empty value, a second "=", a commented key, a repeated key, a line without "=", a padded
    // section header, a repeat of a section in other case, and a last line without a line end.
    return "; leading comment" + le + "top=outside any section" + le + "[Intermagnet]" + le + "IDC=ABC" + le +
           "  comp  =  HDZF  " + le + "Empty=" + le + "Eq=a=b" + le + "; Hidden=1" + le + "dup=first" + le +
           "dup=second" + le + "noequals" + le + "\t[ Filter ]  " + le + "c0=+5.0e-1" + le + "C1 =\t0.5 x " + le +
           "[intermagnet]" + le + "Later=1" + le + "Last=no line end";
}

// An unset Value means the key must read as absent.
struct TReadCase {
    const char* Section;
    const char* Key;
    std::optional<std::string> Value;
};

const TReadCase ReadCases[] = {
    {"Intermagnet", "IDC", "ABC"},
    {"INTERMAGNET", "idc", "ABC"},    // names without regard to case
    {"Intermagnet", "COMP", "HDZF"},  // blanks around name and value are not part of them
    {"Intermagnet", "Empty", ""},     // present with an empty text
    {"Intermagnet", "Eq", "a=b"},     // the first "=" separates
    {"Intermagnet", "; Hidden", std::nullopt},
    {"Intermagnet", "Hidden", std::nullopt}, // a comment is no key
    {"Intermagnet", "dup", "first"},
    {"Intermagnet", "noequals", std::nullopt},
    {"Filter", "C0", "+5.0e-1"},
    {"filter", "c1", "0.5 x"},                  // inner blanks stay
    {"Intermagnet", "Later", std::nullopt},     // only the first section of a name counts
    {"Intermagnet", "Last", std::nullopt},
    {"Nope", "IDC", std::nullopt},
    {"Intermagnet", "top", std::nullopt},       // keys before the first section belong to none
};

} // namespace

TEST(ProfileFile, ReadsCrLfAndLfAlike)
{
    TempDir dir;
    // Both line ends run the same cases, so a CR must never end up in a name or value.
    for (const std::string le : {"\r\n", "\n"}) {
        WriteFileBytes(dir.Path() / "read.ini", ReadingFile(le));
        const TProfileFile ini((dir.Path() / "read.ini").string());
        for (const TReadCase& c : ReadCases) {
            const std::string where = std::string(c.Section) + "/" + c.Key + (le == "\n" ? " (LF)" : " (CR LF)");
            EXPECT_EQ(ini.ReadValue(c.Section, c.Key), c.Value) << where;
            EXPECT_EQ(ini.ValueExists(c.Section, c.Key), c.Value.has_value()) << where;
            // ReadString gives its default exactly when ReadValue gives nothing.
            EXPECT_EQ(ini.ReadString(c.Section, c.Key, "default"), c.Value.value_or("default")) << where;
        }
        EXPECT_TRUE(ini.SectionExists("FILTER"));
        EXPECT_FALSE(ini.SectionExists("Nope"));
        // Key names come in file order, spelled as in the file and once per name: the second "dup"
        // and the line "noequals" are left out.
        EXPECT_EQ(ini.ReadSection("intermagnet"), (std::vector<std::string>{"IDC", "comp", "Empty", "Eq", "dup"}));
        using TValues = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(ini.ReadSectionValues("intermagnet"),
                  (TValues{{"IDC", "ABC"}, {"comp", "HDZF"}, {"Empty", ""}, {"Eq", "a=b"}, {"dup", "first"}}));
        EXPECT_EQ(ini.ReadSectionValues("Filter"), (TValues{{"c0", "+5.0e-1"}, {"C1", "0.5 x"}}));
        EXPECT_EQ(ini.ReadSectionValues("Nope"), TValues{});
        // The later "[intermagnet]" adds no entry, and the blanks and tab of "\t[ Filter ]  " are
        // not part of the name.
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Intermagnet", "Filter"}));
        EXPECT_EQ(ini.ReadValue("intermagnet", "Last"), std::nullopt);
        // Reading alone never marks the file as modified.
        EXPECT_FALSE(ini.Modified());
    }
}

TEST(ProfileFile, MissingFileReadsAsNoKeysAndIsNotCreated)
{
    TempDir dir;
    // The second path lies in a folder that does not exist, and it reads as empty too.
    for (const std::filesystem::path& path : {dir.Path() / "none.ini", dir.Path() / "no-folder" / "none.ini"}) {
        TProfileFile ini(path.string());
        EXPECT_FALSE(ini.SectionExists("Intermagnet"));
        EXPECT_EQ(ini.ReadValue("Intermagnet", "IDC"), std::nullopt);
        EXPECT_EQ(ini.ReadString("Intermagnet", "IDC", "IDC"), "IDC");
        // ReadInteger gives its default for a missing key.
        EXPECT_EQ(ini.ReadInteger("Intermagnet", "minuteor5seconds", -4), -4);
        EXPECT_TRUE(ini.ReadSection("Intermagnet").empty());
        ini.UpdateFile(); // nothing changed: nothing written
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(ProfileFile, ReadsIntegersInDecimalOnly)
{
    struct Case {
        const char* Text;
        int Value;
    };
    // Decimal with an optional sign and surrounding blanks, leading zeros allowed, over the full
    // int range; anything beyond the range, hex, a "$" prefix, a fraction or an inner blank gives
    // the default -5.
    const Case cases[] = {
        {"1", 1},   {"-12", -12}, {"+7", 7},        {" 42 ", 42},   {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"x", -5},  {"1x", -5},   {"1.0", -5},      {"", -5},       {"+", -5}, {"-", -5},
        {"0x10", -5}, {"$10", -5}, {"1 000", -5},   {"2147483648", -5}, {"-2147483649", -5},
        {"99999999999999999999", -5},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The key is written as "k" and read as "K", so the lookup also ignores case.
        WriteFileBytes(dir.Path() / "int.ini", std::string("[S]\r\nk=") + c.Text + "\r\n");
        const TProfileFile ini((dir.Path() / "int.ini").string());
        EXPECT_EQ(ini.ReadInteger("S", "K", -5), c.Value) << '"' << c.Text << '"';
    }
}

namespace {

// One edit step: Value is the text for Write and a decimal text for WriteInt, null for Delete and
// Erase; Erase also leaves Key null.
struct TOperation {
    enum TKind { Write, WriteInt, Delete, Erase } Kind;
    const char* Section;
    const char* Key;
    const char* Value;
};

// A file's bytes before the steps and the exact bytes expected after them.
struct TEditCase {
    const char* Name;
    const char* Before;
    std::vector<TOperation> Operations;
    const char* After;
};

// Has a padded header and key, a commented key, blank lines, a comment before a section and a line
// without "=", so each edit case shows which of them survive.
const char* const OddFile = "; settings\r\n"
                            "\r\n"
                            "[ Intermagnet ]\r\n"
                            "  IDC =  ESK  \r\n"
                            ";COMP was XYZF\r\n"
                            "COMP=HDZF\r\n"
                            "\r\n"
                            "; coefficients follow\r\n"
                            "[Filter]\r\n"
                            "C0=1\r\n"
                            "junk line\r\n";

// A changed key's line is rewritten without its padding, an equal value keeps the old line, a new
// key follows its section's last key, a new section is appended after one blank line unless the
// file already ends with one, and every saved line ends with CR LF.
const std::vector<TEditCase> EditCases = {
    {"changed value changes only its line",
     OddFile,
     {{TOperation::Write, "intermagnet", "idc", "LER"}},
     "; settings\r\n\r\n[ Intermagnet ]\r\nIDC=LER\r\n;COMP was XYZF\r\nCOMP=HDZF\r\n\r\n; coefficients follow\r\n"
     "[Filter]\r\nC0=1\r\njunk line\r\n"},
    {"same value (blanks aside) changes nothing",
     OddFile,
     {{TOperation::Write, "Intermagnet", "IDC", "ESK"}, {TOperation::Write, "Intermagnet", "COMP", " HDZF "}},
     OddFile},
    {"new key after the section's last key, before blank line and comment",
     OddFile,
     {{TOperation::Write, "Intermagnet", "GIN", "EDI"}, {TOperation::WriteInt, "Intermagnet", "minuteor5seconds", "-3"}},
     "; settings\r\n\r\n[ Intermagnet ]\r\n  IDC =  ESK  \r\n;COMP was XYZF\r\nCOMP=HDZF\r\nGIN=EDI\r\n"
     "minuteor5seconds=-3\r\n\r\n; coefficients follow\r\n[Filter]\r\nC0=1\r\njunk line\r\n"},
    {"new key in a section without keys goes below the header's comments",
     "[A]\r\n; about A\r\n\r\n; about B\r\n[B]\r\nx=1\r\n",
     {{TOperation::Write, "a", "k", "v"}},
     "[A]\r\n; about A\r\nk=v\r\n\r\n; about B\r\n[B]\r\nx=1\r\n"},
    {"new section to the end, after a blank line",
     OddFile,
     {{TOperation::Write, "New", "k", "v"}},
     "; settings\r\n\r\n[ Intermagnet ]\r\n  IDC =  ESK  \r\n;COMP was XYZF\r\nCOMP=HDZF\r\n\r\n"
     "; coefficients follow\r\n[Filter]\r\nC0=1\r\njunk line\r\n\r\n[New]\r\nk=v\r\n"},
    {"new section after a blank last line gets no second one",
     "[A]\r\nx=1\r\n\r\n",
     {{TOperation::Write, "B", "y", "2"}},
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
    {"first write into an empty file",
     "",
     {{TOperation::Write, "Intermagnet", "IDC", "IDC"}, {TOperation::Write, "Intermagnet", "COMP", "COMP"}},
     "[Intermagnet]\r\nIDC=IDC\r\nCOMP=COMP\r\n"},
    {"delete key, also a repeated one; other lines stay",
     "[S]\r\na=1\r\nB=2\r\n; b=0\r\nb=3\r\n[T]\r\nb=4\r\n",
     {{TOperation::Delete, "s", "b", nullptr}},
     "[S]\r\na=1\r\n; b=0\r\n[T]\r\nb=4\r\n"},
    {"delete of an absent key or section changes nothing",
     OddFile,
     {{TOperation::Delete, "Intermagnet", "GIN", nullptr}, {TOperation::Delete, "Nope", "IDC", nullptr}},
     OddFile},
    {"erase a middle section; the comment before the next stays with it",
     OddFile,
     {{TOperation::Erase, "INTERMAGNET", nullptr, nullptr}},
     "; settings\r\n\r\n; coefficients follow\r\n[Filter]\r\nC0=1\r\njunk line\r\n"},
    {"erase the last section and every repeat of it",
     "[M]\r\nItem_0=a\r\n\r\n[A]\r\nx=1\r\n\r\n[m]\r\nItem_1=b\r\n",
     {{TOperation::Erase, "M", nullptr, nullptr}},
     "[A]\r\nx=1\r\n\r\n"},
    {"an LF file is written with CR LF",
     "[S]\na=1\n\n; c\n[T]\nb=2",
     {{TOperation::Write, "T", "b", "3"}},
     "[S]\r\na=1\r\n\r\n; c\r\n[T]\r\nb=3\r\n"},
    {"bytes beyond ASCII pass through",
     "[S]\r\nname=M\xFCnchen \xE9t\xE9\r\n",
     {{TOperation::Write, "S", "other", "\xB0\xFF"}},
     "[S]\r\nname=M\xFCnchen \xE9t\xE9\r\nother=\xB0\xFF\r\n"},
};

void Apply(TProfileFile& ini, const TOperation& op)
{
    switch (op.Kind) {
    case TOperation::Write:
        ini.WriteString(op.Section, op.Key, op.Value);
        break;
    case TOperation::WriteInt:
        // std::stoi turns the WriteInt text into an int, so "-3" is stored as minuteor5seconds=-3.
        ini.WriteInteger(op.Section, op.Key, std::stoi(op.Value));
        break;
    case TOperation::Delete:
        ini.DeleteKey(op.Section, op.Key);
        break;
    case TOperation::Erase:
        ini.EraseSection(op.Section);
        break;
    }
}

} // namespace

TEST(ProfileFile, WritesChangeOnlyTheirOwnLines)
{
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "edit.ini";
    for (const TEditCase& c : EditCases) {
        WriteFileBytes(path, c.Before);
        TProfileFile ini(path.string());
        for (const TOperation& op : c.Operations)
            Apply(ini, op);
        // Text() is the content UpdateFile writes, compared here before the save and on disk after
        // it.
        EXPECT_EQ(ini.Text(), c.After) << c.Name;
        // Modified follows a real change only: writing an equal value or deleting an absent key
        // leaves it false.
        EXPECT_EQ(ini.Modified(), std::string(c.Before) != c.After) << c.Name;
        ini.UpdateFile();
        EXPECT_EQ(ReadFileBytes(path), c.After) << c.Name;
    }
}

TEST(ProfileFile, FirstSaveCreatesTheFile)
{
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "new.ini";
    TProfileFile ini(path.string());
    ini.WriteString("Intermagnet", "IDC", "IDC");
    ini.WriteInteger("Intermagnet", "minuteor5seconds", 0);
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing on disk before UpdateFile
    ini.UpdateFile();
    // A successful UpdateFile clears Modified.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ReadFileBytes(path), "[Intermagnet]\r\nIDC=IDC\r\nminuteor5seconds=0\r\n");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"new.ini"}); // no temporary file left
    // A new object reads the saved file back, with names in any case.
    EXPECT_EQ(TProfileFile(path.string()).ReadValue("intermagnet", "idc"), "IDC");
}

TEST(ProfileFile, TheLongestFileNameStillSaves)
{
    TempDir dir;
    // With the name at 255 bytes the save still succeeds, and afterwards the folder holds the
    // target alone.
    const std::filesystem::path path = dir.Path() / (std::string(251, 'f') + ".ini"); // 255 bytes
    TProfileFile ini(path.string());
    ini.WriteString("Filter", "C0", "1");
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), "[Filter]\r\nC0=1\r\n");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{path.filename().string()});
}

TEST(ProfileFile, RefusesNamesAndValuesThatBreakTheLayout)
{
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
        const char* Message;
    };
    // A key is refused if it is empty, holds "=" or starts with a blank, ";" or "["; a section is
    // refused if it holds "]" or a line break; a value is refused if it holds a CR or LF.
    const Case cases[] = {
        {"S", "a=b", "v", "Cannot store the key \"a=b\" of section \"S\" in x.ini: invalid name"},
        {"S", "", "v", "Cannot store the key \"\" of section \"S\" in x.ini: invalid name"},
        {"S", " k", "v", "Cannot store the key \" k\" of section \"S\" in x.ini: invalid name"},
        {"S", ";k", "v", "Cannot store the key \";k\" of section \"S\" in x.ini: invalid name"},
        {"S", "[k", "v", "Cannot store the key \"[k\" of section \"S\" in x.ini: invalid name"},
        {"S]", "k", "v", "Cannot store the key \"k\" of section \"S]\" in x.ini: invalid name"},
        {"S\n", "k", "v", "Cannot store the key \"k\" of section \"S\n\" in x.ini: invalid name"},
        {"S", "k", "a\r\nb", "Cannot store the value of key \"k\" in x.ini: it holds a line break"},
        {"S", "k", "a\nb", "Cannot store the value of key \"k\" in x.ini: it holds a line break"},
    };
    for (const Case& c : cases) {
        // The message names the file as given to the constructor, and a refused write leaves
        // Modified false.
        TProfileFile ini("x.ini");
        EXPECT_THROW_MESSAGE(ini.WriteString(c.Section, c.Key, c.Value), EBasicException, c.Message);
        EXPECT_FALSE(ini.Modified()) << c.Message;
    }
}

TEST(ProfileFile, SaveKeepsPermissionsAndWritesThroughALink)
{
    TempDir dir;
    const std::filesystem::path target = dir.Path() / "target.ini";
    const std::filesystem::path link = dir.Path() / "link.ini";
    WriteFileBytes(target, "[S]\r\na=1\r\n");
    // Narrow permissions on the target, so a save that gave it other permissions would show.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(target, link);

    TProfileFile ini(link.string());
    ini.WriteString("S", "a", "2");
    ini.UpdateFile();

    // The link stays a link after the save, and the new bytes land in its target.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), "[S]\r\na=2\r\n");
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"link.ini", "target.ini"}));
}

// Failures that hold for root as well: root ignores permission bits, but not a
// file on the folder path, a folder in the file's place or the file size limit.
TEST(ProfileFile, SaveThatCannotCreateItsFileNamesFileAndReason)
{
    TempDir dir;
    WriteFileBytes(dir.Path() / "plain", "not a folder");
    const std::string name = (dir.Path() / "plain" / "settings.ini").string();
    TProfileFile ini(name); // reads as missing
    ini.WriteString("Intermagnet", "IDC", "ESK");
    // ENOTDIR because "plain" is a file on the folder path; ErrorText gives the text of that
    // errno, which the message carries.
    EXPECT_THROW_MESSAGE(ini.UpdateFile(), EBasicException, "Cannot save " + name + ": " + ErrorText(ENOTDIR));
    // A failed save keeps Modified true, so the same object can save again later.
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"plain"});
    EXPECT_EQ(ReadFileBytes(dir.Path() / "plain"), "not a folder");
}

TEST(ProfileFile, SaveThatCannotReplaceTheFileLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "settings.ini";
    TProfileFile ini(path.string());
    ini.WriteString("Intermagnet", "IDC", "ESK");
    std::filesystem::create_directory(path); // a folder now stands in the file's place
    WriteFileBytes(path / "inside", "kept");
    // EISDIR from the folder in the file's place; the folder and its file stay untouched and no
    // other entry remains beside it.
    EXPECT_THROW_MESSAGE(ini.UpdateFile(), EBasicException, "Cannot save " + path.string() + ": " + ErrorText(EISDIR));
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(ReadFileBytes(path / "inside"), "kept");
}

namespace {

// Lowers the file size limit for its lifetime; a write beyond it fails with EFBIG.
class TFileSizeLimit {
public:
    // SIGXFSZ is ignored first: by default, exceeding the limit would end the process instead of
    // failing the write with EFBIG.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit lower = FOld;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the
        // soft limit back.
        lower.rlim_cur = bytes;
        // Active is false when setrlimit fails, and the test then stops at its ASSERT rather than
        // running without the limit.
        FActive = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    // The limit is restored before the handler, so no write can exceed the lowered limit once
    // SIGXFSZ is no longer ignored.
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // Not copyable: a copy would restore the limit and handler a second time.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FActive = false;
};

} // namespace

TEST(ProfileFile, SaveInterruptedByAFullDiskLeavesTheOldFileIntact)
{
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "settings.ini";
    const std::string old = "; old settings\r\n[Intermagnet]\r\nIDC=ESK\r\n";
    WriteFileBytes(path, old);
    TProfileFile ini(path.string());
    // The 8000-byte value pushes the new text past the 1024-byte limit set below, while the old
    // file stays well under it.
    ini.WriteString("Notes", "Long", std::string(8000, 'x'));
    {
        TFileSizeLimit limit(1024);
        ASSERT_TRUE(limit.Active());
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "the save went through";
        } catch (const EBasicException& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot save " + path.string() + ": " + ErrorText(EFBIG));
            // The exception carries the errno as ErrorCode as well as in its text.
            EXPECT_EQ(e.ErrorCode, EFBIG);
        }
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"settings.ini"});
    // The limit is lifted when limit leaves its scope, and the object still holds its unsaved
    // change, so this second UpdateFile writes it.
    ini.UpdateFile(); // the same object saves once the disk has room
    // The new section is appended after a blank line, as in the edit cases.
    EXPECT_EQ(ReadFileBytes(path), old + "\r\n[Notes]\r\nLong=" + std::string(8000, 'x') + "\r\n");
}

TEST(ProfileFile, SaveIntoAReadOnlyFolderFailsAndLeavesTheOldFileIntact)
{
    TempDir dir;
    const std::filesystem::path folder = dir.Path() / "readonly";
    std::filesystem::create_directory(folder);
    const std::filesystem::path path = folder / "settings.ini";
    const std::string old = "[Intermagnet]\r\nIDC=ESK\r\n";
    WriteFileBytes(path, old);
    using std::filesystem::perms;
    // The test folder is opened to group and others, so an unprivileged user can reach the inner
    // folder.
    std::filesystem::permissions(dir.Path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                 perms::others_read | perms::others_exec);
    // The file itself stays writable by its owner, so the refusal must come from the folder.
    std::filesystem::permissions(path, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    // The folder loses write permission for everyone.
    std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read | perms::others_exec);

    // RunUnprivileged runs the lambda as another user and returns its text: empty when every check
    // passed, and no value when it could not run, which the skip below handles.
    const std::optional<std::string> problems = RunUnprivileged(path, [&] {
        TProfileFile ini(path.string());
        if (ini.ReadValue("Intermagnet", "IDC") != "ESK")
            return std::string("old file not read");
        ini.WriteString("Intermagnet", "IDC", "LER");
        try {
            ini.UpdateFile();
            return std::string("the save went through");
        } catch (const EBasicException& e) {
            const std::string expected = "Cannot save " + path.string() + ": " + ErrorText(EACCES);
            if (e.what() != expected)
                return "message \"" + std::string(e.what()) + "\", expected \"" + expected + "\"";
        }
        return std::string();
    });
    if (!problems)
        GTEST_SKIP() << "runs as root, which ignores permission bits, and no unprivileged user can reach the folder";
    EXPECT_EQ(*problems, "");
    // Back with full rights, the old bytes are unchanged and the folder holds only the file.
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"settings.ini"});
}

TEST(ProfileFile, FileThatCannotBeReadNamesFileAndReason)
{
    TempDir dir;
    const std::filesystem::path folder = dir.Path() / "folder.ini";
    std::filesystem::create_directory(folder);
    // A folder opened as a settings file fails in the constructor with EISDIR, reported as "Cannot
    // read".
    EXPECT_THROW_MESSAGE(TProfileFile(folder.string()), EBasicException,
                         "Cannot read " + folder.string() + ": " + ErrorText(EISDIR));

    const std::filesystem::path locked = dir.Path() / "locked.ini";
    WriteFileBytes(locked, "[S]\r\na=1\r\n");
    // Others get only search permission on the test folder, enough to open the locked file by its
    // path.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    // No permission bits on the file, so only a user that ignores them could read it.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::optional<std::string> problems = RunUnprivileged(locked, [&] {
        try {
            TProfileFile ini(locked.string());
            return std::string("an unreadable file was read");
        } catch (const EBasicException& e) {
            const std::string expected = "Cannot read " + locked.string() + ": " + ErrorText(EACCES);
            // An empty text means the constructor threw with exactly the EACCES message.
            return e.what() == expected ? std::string() : "message \"" + std::string(e.what()) + "\"";
        }
    });
    if (!problems)
        GTEST_SKIP() << "runs as root, which ignores permission bits, and no unprivileged user can reach the folder";
    EXPECT_EQ(*problems, "");
}
