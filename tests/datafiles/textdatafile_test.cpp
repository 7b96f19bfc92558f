// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <set>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "basicexceptioncheck.h"
#include "datafiles/textdatafile.h"
#include "testhelpers.h"
#include "util/basicexception.h"

namespace fs = std::filesystem;

namespace {

// A text data file that records its events.
class RecordingFile {
public:
    // Each handler first checks that the sender is this object's File, so an event raised with any
    // other object as sender fails the test; it then records the name or line in order of arrival.
    RecordingFile()
    {
        File.OnOpenFile = [this](TDataFile& sender, const std::string& name) {
            EXPECT_EQ(&sender, &File);
            Opened.push_back(name);
        };
        File.OnWriteLine = [this](TTextDataFile& sender, const std::string& line) {
            EXPECT_EQ(&sender, &File);
            Lines.push_back(line);
        };
    }

    // File is the object under test. Opened gets each name passed to OnOpenFile, which may differ
    // from the requested name when that one is taken. Lines gets each whole line passed to
    // OnWriteLine, not each Write call.
    TTextDataFile File;
    std::vector<std::string> Opened;
    std::vector<std::string> Lines;
};

} // namespace

// SetFileName splits at the last dot and the last slash: "/a/b.c.d" gives directory "/a/", name
// "b.c" and extension "d". SetDir adds a missing trailing slash, keeps an existing one and leaves
// an empty directory empty.
TEST(DataFile, SetFileNameAndSetDir)
{
    TTextDataFile file;
    file.SetFileName("/a/b.c.d");
    EXPECT_EQ(file.FDir, "/a/");
    EXPECT_EQ(file.FName, "b.c");
    EXPECT_EQ(file.FExt, "d");
    EXPECT_EQ(file.FullName(), "/a/b.c.d");

    file.SetDir("/a");
    EXPECT_EQ(file.FDir, "/a/");
    file.SetDir("/a/");
    EXPECT_EQ(file.FDir, "/a/");
    file.SetDir("");
    EXPECT_EQ(file.FDir, "");

    file.SetFileName("readme");
    EXPECT_EQ(file.FullName(), "readme."); // the dot is there with an empty extension
}

// A second OpenFile raises but leaves the first open file in use: the later WriteLine still
// reaches the file, and only one open event is reported.
TEST(DataFile, OpenTwiceRaisesAndTheFileStaysOpen)
{
    TempDir tmp;
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "a.txt");
    f.File.OpenFile();
    EXPECT_BASIC_EXCEPTION(f.File.OpenFile(), "File is already opened", "TDataFile", "OpenFile");
    EXPECT_TRUE(f.File.FOpened);
    f.File.WriteLine("still open");
    f.File.CloseFile();
    // WriteLine ends each line with CR LF, whatever the platform.
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "still open\r\n");
    EXPECT_EQ(f.Opened, std::vector<std::string>{tmp.Dir() + "a.txt"});
}

TEST(DataFile, CloseOnANewFileRaises)
{
    TTextDataFile file;
    // A file that was never opened cannot be closed; the check comes before any file work, so the
    // state stays closed.
    EXPECT_BASIC_EXCEPTION(file.CloseFile(), "File is already closed", "TDataFile", "CloseFile");
    EXPECT_FALSE(file.FOpened);
}

// Write and WriteLine both raise on a closed file, with the class and method names as given in the
// expectations. They leave the pending FLineBuffer unchanged, report no line and create no file on
// disk.
TEST(TextDataFile, WritingToAClosedFileRaisesAndWritesNothing)
{
    TempDir tmp;
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "a.txt");
    f.File.FLineBuffer = "pending";
    EXPECT_BASIC_EXCEPTION(f.File.Write("AB"), "File is not opened for writing", "TTextDateFile", "WriteDateFile");
    EXPECT_BASIC_EXCEPTION(f.File.WriteLine("CD"), "File is not opened for writing", "TTextDateFile",
                           "WriteDateFile");
    EXPECT_EQ(f.File.FLineBuffer, "pending");
    EXPECT_TRUE(f.Lines.empty());
    EXPECT_FALSE(fs::exists(tmp.Path() / "a.txt"));

    // After an open and close with nothing written, the completed file exists and is empty, and
    // writes still raise because the file is closed again.
    f.File.OpenFile();
    f.File.CloseFile();
    EXPECT_BASIC_EXCEPTION(f.File.Write("AB"), "File is not opened for writing", "TTextDateFile", "WriteDateFile");
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "");
}

// Write only appends to FLineBuffer and reports nothing. WriteLine appends its text, reports the
// joined line "ABCD" once and then empties the buffer.
TEST(TextDataFile, WriteThenWriteLineMakeOneReportedLine)
{
    TempDir tmp;
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "a.txt");
    f.File.OpenFile();
    f.File.Write("AB");
    EXPECT_TRUE(f.Lines.empty());
    EXPECT_EQ(f.File.FLineBuffer, "AB");
    f.File.WriteLine("CD");
    EXPECT_EQ(f.Lines, std::vector<std::string>{"ABCD"});
    EXPECT_EQ(f.File.FLineBuffer, "");
    f.File.CloseFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "ABCD\r\n");
}

// FLineBuffer outlives CloseFile and the next OpenFile. The bytes go to whichever file is open
// when they are written, "AB" to the first and "CD\r\n" to the second, but the event reports the
// joined line "ABCD" once.
TEST(TextDataFile, ALineBegunInOneFileIsReportedWithItsEndInTheNext)
{
    TempDir tmp;
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "first.txt");
    f.File.OpenFile();
    f.File.Write("AB");
    f.File.CloseFile();
    f.File.SetFileName(tmp.Dir() + "second.txt");
    f.File.OpenFile();
    f.File.WriteLine("CD");
    f.File.CloseFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "first.txt"), "AB");
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "second.txt"), "CD\r\n");
    EXPECT_EQ(f.Lines, std::vector<std::string>{"ABCD"});
    EXPECT_EQ(f.Opened, (std::vector<std::string>{tmp.Dir() + "first.txt", tmp.Dir() + "second.txt"}));
}

// While open, the data goes to a hidden temporary file named dot, base name and ".part" in the
// same directory. 100 lines of 10 characters plus CR LF make 1200 bytes, well under the buffer, so
// the temporary file stays at 0 bytes until CloseFile writes it out and renames it to a.txt.
TEST(TextDataFile, LinesStayInTheBufferUntilClose)
{
    TempDir tmp;
    TTextDataFile file;
    file.SetFileName(tmp.Dir() + "a.txt");
    file.OpenFile();
    for (int i = 0; i < 100; ++i)
        file.WriteLine("0123456789");
    EXPECT_EQ(fs::file_size(tmp.Path() / ".a.part"), 0u); // no flush per line
    EXPECT_FALSE(fs::exists(tmp.Path() / "a.txt"));
    file.CloseFile();
    EXPECT_EQ(fs::file_size(tmp.Path() / "a.txt"), 1200u);
    EXPECT_FALSE(fs::exists(tmp.Path() / ".a.part"));
}

// 5000 lines with lengths varied by i % 97 fill the buffer many times over, so each byte must keep
// its order across many flushes.
TEST(TextDataFile, LongTextPassesTheBufferWhole)
{
    TempDir tmp;
    TTextDataFile file;
    file.SetFileName(tmp.Dir() + "a.txt");
    file.OpenFile();
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        file.WriteLine(line);
        expected += line + "\r\n";
    }
    file.CloseFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), expected);
}

// Writes at and across the size of the text file's buffer (64 KiB): every byte
// reaches the file in its order, every line is reported whole, and no more than
// one buffer's worth waits in memory before the close.
TEST(TextDataFile, WritesAroundTheBufferSizeReachTheFileWhole)
{
    // Buffer is the text file's buffer size named in the comment above; the cases and the size
    // bound below are built from it.
    constexpr std::size_t Buffer = 64 * 1024;
    struct Case {
        const char* name;
        std::vector<std::size_t> writes; // Write of this many characters; the last one a WriteLine
    };
    // With CR LF adding two bytes: Buffer - 3 ends one byte short of the buffer, Buffer - 2 fills
    // it exactly, Buffer - 1 leaves the LF for the next buffer. The Buffer / 2 pair ends exactly
    // at the buffer's end before one more byte arrives.
    const Case cases[] = {
        {"one line a byte short of the buffer with its CR LF", {Buffer - 3}},
        {"one line filling the buffer with its CR LF", {Buffer - 2}},
        {"one line whose CR LF straddles the buffer's end", {Buffer - 1}},
        {"one line of the buffer's size", {Buffer}},
        {"one line of three buffers and a bit", {3 * Buffer + 5}},
        {"a small text, then one larger than the buffer", {10, Buffer + 10, 7}},
        {"texts that end exactly at the buffer's end, then more", {Buffer / 2, Buffer / 2, 1}},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        RecordingFile f;
        f.File.SetFileName(tmp.Dir() + "a.txt");
        f.File.OpenFile();
        const std::string unfinished = (tmp.Path() / ".a.part").string();
        std::string expected;
        std::string line;
        char next = 'a';
        for (std::size_t w = 0; w < c.writes.size(); ++w) {
            std::string text(c.writes[w], next);
            text.back() = '|'; // each text's end shows in the file
            // Consecutive texts use consecutive letters, wrapping from 'z' to 'a', so bytes that
            // are swapped or lost between texts change the file's content.
            next = next == 'z' ? 'a' : static_cast<char>(next + 1);
            line += text;
            if (w + 1 < c.writes.size()) {
                f.File.Write(text);
                expected += text;
            } else {
                f.File.WriteLine(text);
                expected += text + "\r\n";
            }
            // After each call, the temporary file never holds more than was written, and at most
            // Buffer bytes wait in memory. For {Buffer/2, Buffer/2, 1}, after the last WriteLine
            // expected is Buffer + 3, so at least 3 bytes must already be on disk.
            const std::uintmax_t onDisk = fs::file_size(unfinished);
            EXPECT_LE(onDisk, expected.size()) << c.name;
            EXPECT_LT(expected.size() - onDisk, Buffer + 1) << c.name << ": at most a buffer waits";
        }
        f.File.CloseFile();
        EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), expected) << c.name;
        // Only the last text goes through WriteLine, so exactly one line is reported: every text
        // joined in order.
        EXPECT_EQ(f.Lines, std::vector<std::string>{line}) << c.name;
    }
}

// OpenFile creates each missing directory of the path. The open event reports the requested name,
// since nothing in the fresh directories can take it.
TEST(DataFile, OpenCreatesMissingDirectoriesOutermostFirst)
{
    TempDir tmp;
    RecordingFile f;
    const std::string dir = tmp.Dir() + "one/two/three";
    f.File.SetFileName(dir + "/deep.OBS");
    f.File.OpenFile();
    EXPECT_TRUE(fs::is_directory(tmp.Path() / "one/two/three"));
    f.File.WriteLine("x");
    f.File.CloseFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "one/two/three/deep.OBS"), "x\r\n");
    EXPECT_EQ(f.Opened, std::vector<std::string>{dir + "/deep.OBS"});
}

// A regular file named "blocker" stands where a directory is needed. Creating the path then fails
// with a plain std::runtime_error, not EBasicException. The message names the first directory that
// cannot be made, with its trailing slash. No file is opened and no event is reported.
TEST(DataFile, ADirectoryThatCannotBeCreatedIsAPlainError)
{
    TempDir tmp;
    WriteFileBytes(tmp.Path() / "blocker", "a file where a directory should be");
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "blocker/sub/a.OBS");
    // raised stays false if OpenFile throws nothing or throws EBasicException, so either case
    // fails the test.
    bool raised = false;
    try {
        f.File.OpenFile();
    } catch (const EBasicException& e) {
        ADD_FAILURE() << "expected a plain error, got EBasicException: " << e.what();
    } catch (const std::runtime_error& e) {
        raised = true;
        EXPECT_EQ(std::string(e.what()), "Could not create directory " + tmp.Dir() + "blocker/");
    }
    EXPECT_TRUE(raised);
    EXPECT_FALSE(f.File.FOpened);
    EXPECT_TRUE(f.Opened.empty());
}

TEST(TextDataFile, AFileThatCannotBeCreatedNamesFileAndReason)
{
    TempDir tmp;
    // A 300-character file name is rejected by the file system with ENAMETOOLONG. The message
    // joins the full name and IoReason's text for that errno, and the temporary directory stays
    // empty, so no temporary file is left behind.
    const std::string name = tmp.Dir() + std::string(300, 'n') + ".OBS";
    RecordingFile f;
    f.File.SetFileName(name);
    EXPECT_BASIC_EXCEPTION(f.File.OpenFile(), "Could not create file " + name + ": " + IoReason(ENAMETOOLONG),
                           "TDataFile", "OpenFile");
    EXPECT_FALSE(f.File.FOpened);
    EXPECT_TRUE(f.Opened.empty());
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

// A directory holding the exact final name makes OpenFile move on to "taken_0.OBS". The open event
// reports that shifted name, and the directory itself is untouched.
TEST(DataFile, AFolderOfTheFinalNameTakesTheNameToo)
{
    TempDir tmp;
    fs::create_directory(tmp.Path() / "taken.OBS");
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "taken.OBS");
    f.File.OpenFile();
    f.File.WriteLine("x");
    f.File.CloseFile();
    EXPECT_EQ(f.Opened, std::vector<std::string>{tmp.Dir() + "taken_0.OBS"});
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "taken_0.OBS"), "x\r\n");
    EXPECT_TRUE(fs::is_directory(tmp.Path() / "taken.OBS"));
}

TEST(TextDataFile, AnUnwritableDirectoryNamesFileAndReason)
{
    // Permission bits do not stop the superuser, so the expected EACCES could not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any directory";
    TempDir tmp;
    fs::create_directory(tmp.Path() / "locked");
    // Read and execute without write: the directory can be listed but no file can be created in
    // it.
    fs::permissions(tmp.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    TTextDataFile file;
    file.SetFileName(tmp.Dir() + "locked/a.OBS");
    EXPECT_BASIC_EXCEPTION(file.OpenFile(), "Could not create file " + tmp.Dir() + "locked/a.OBS: " + IoReason(EACCES),
                           "TDataFile", "OpenFile");
    // Write permission is restored so TempDir can remove the directory. EXPECT failures do not
    // return early, so this line runs even when the check above fails.
    fs::permissions(tmp.Path() / "locked", fs::perms::owner_all);
}

TEST(DataFile, AnExistingFileIsLeftAloneOrWithReplaceReplacedWhenTheNewOneIsComplete)
{
    struct Case {
        bool replace;
        std::string written; // the name the new file gets
    };
    // Without replace, the existing a.txt moves the new file to "a_0.txt" at open, as the open
    // event shows. With replace, the new file takes "a.txt" itself, but only at close.
    for (const Case& c : {Case{false, "a_0.txt"}, Case{true, "a.txt"}}) {
        TempDir tmp;
        WriteFileBytes(tmp.Path() / "a.txt", "old content that is longer");
        RecordingFile f;
        f.File.SetReplace(c.replace);
        f.File.SetFileName(tmp.Dir() + "a.txt");
        f.File.OpenFile();
        f.File.WriteLine("new");
        // ReopenFile does not cut the file short: "new" and "more" both end up in the completed
        // file.
        f.File.ReopenFile();
        f.File.WriteLine("more");
        // Before CloseFile the old a.txt is unchanged in both cases, because all writing goes to
        // the temporary file.
        EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "old content that is longer") << c.replace;
        f.File.CloseFile();
        EXPECT_EQ(f.Opened, std::vector<std::string>{tmp.Dir() + c.written}) << c.replace;
        EXPECT_EQ(ReadFileBytes(tmp.Path() / c.written), "new\r\nmore\r\n") << c.replace;
        if (!c.replace) {
            EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "old content that is longer");
        }
        // One entry means the old file was replaced; two means the new one sits beside it. Any
        // leftover temporary file would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), c.replace ? 1 : 2)
            << "no temporary file left";
    }
}

TEST(DataFile, AFailedOrUnfinishedReplacementLeavesTheOldFile)
{
    TempDir tmp;
    WriteFileBytes(tmp.Path() / "a.txt", "old");
    {
        TTextDataFile file;
        file.SetReplace(true);
        file.SetFileName(tmp.Dir() + "a.txt");
        file.OpenFile();
        file.WriteLine("new");
        // DiscardFile closes without completing and returns the name the file would have taken.
        // Called again with nothing open, it returns an empty string.
        EXPECT_EQ(file.DiscardFile(), tmp.Dir() + "a.txt");
        EXPECT_FALSE(file.FOpened);
        EXPECT_EQ(file.DiscardFile(), "") << "nothing more to discard";
        file.OpenFile();
        file.WriteLine("newer");
    } // released unfinished
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

TEST(DataFile, AReplacementCutShortGoesBesideTheFileItWouldReplace)
{
    // Stop or Cancel: the part written replaces nothing; it takes the next free "_N".
    struct Case {
        std::vector<std::string> existing;
        std::string written;
    };
    // Cases: with no existing file, the cut-short part takes a.txt. If a.txt exists, it goes to
    // a_0.txt. If a_0.dat also exists, _0 is taken whatever the extension, giving a_1.txt.
    for (const Case& c : {Case{{}, "a.txt"}, Case{{"a.txt"}, "a_0.txt"}, Case{{"a.txt", "a_0.dat"}, "a_1.txt"}}) {
        TempDir tmp;
        for (const std::string& name : c.existing)
            WriteFileBytes(tmp.Path() / name, "old " + name);
        RecordingFile f;
        f.File.SetReplace(true);
        f.File.SetFileName(tmp.Dir() + "a.txt");
        f.File.OpenFile();
        f.File.WriteLine("part");
        // SetCutShort is called before CloseFile, so the close places the part beside the old file
        // instead of replacing it.
        f.File.SetCutShort();
        f.File.CloseFile();
        // The open event still reports a.txt, while FullName afterwards gives the name the part
        // actually took.
        EXPECT_EQ(f.Opened, std::vector<std::string>{tmp.Dir() + "a.txt"}) << c.written;
        EXPECT_EQ(f.File.FullName(), tmp.Dir() + c.written);
        EXPECT_EQ(ReadFileBytes(tmp.Path() / c.written), "part\r\n");
        for (const std::string& name : c.existing)
            EXPECT_EQ(ReadFileBytes(tmp.Path() / name), "old " + name);
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(c.existing.size() + 1))
            << "no temporary file left";
        // Summary().KeptBeside records a Kept/Part pair only when an existing file made the part
        // move; FilesWritten counts the part as one file.
        const std::vector<TKeptBeside>& kept = f.File.Summary().KeptBeside;
        // ASSERT ends the case on a wrong size, before kept[0] could be read from an empty vector.
        ASSERT_EQ(kept.size(), c.existing.empty() ? 0u : 1u) << c.written;
        if (!kept.empty()) {
            EXPECT_EQ(kept[0].Kept, tmp.Dir() + "a.txt");
            EXPECT_EQ(kept[0].Part, tmp.Dir() + c.written);
        }
        EXPECT_EQ(f.File.Summary().FilesWritten, 1);
    }
}

TEST(DataFile, APartKeptBesideNeverTakesTheDaysOwnName)
{
    // SetPartsBeside (the window's runs): a file cut short goes to the next free "_N" even
    // where no file has the day's name, replacing or not; one not cut short takes its name.
    struct Case {
        bool replace;
        bool cutShort;
        std::vector<std::string> existing;
        std::string written;
        bool moved; // from the day's own name
    };
    // With SetPartsBeside, a cut-short file moves off the day's name even when that name is free
    // (the first two cases). In the third case NewFreeFileName already chose a_0.txt because a.txt
    // exists, so nothing moves. The last case is not cut short and keeps a.txt.
    for (const Case& c :
         {Case{false, true, {}, "a_0.txt", true}, Case{true, true, {}, "a_0.txt", true},
          Case{false, true, {"a.txt"}, "a_0.txt", false}, Case{true, true, {"a.txt", "a_0.dat"}, "a_1.txt", true},
          Case{false, false, {}, "a.txt", false}}) {
        TempDir tmp;
        for (const std::string& name : c.existing)
            WriteFileBytes(tmp.Path() / name, "old " + name);
        RecordingFile f;
        f.File.SetReplace(c.replace);
        f.File.SetPartsBeside(true);
        // With replace the day's name is set directly. Without it, NewFreeFileName picks the first
        // name no existing file or temporary file holds.
        f.File.SetFileName(c.replace ? tmp.Dir() + "a.txt" : f.File.NewFreeFileName("txt", tmp.Dir(), "a"));
        f.File.OpenFile();
        f.File.WriteLine("part");
        if (c.cutShort)
            f.File.SetCutShort();
        f.File.CloseFile();
        EXPECT_EQ(f.File.FullName(), tmp.Dir() + c.written) << c.replace << c.cutShort;
        EXPECT_EQ(ReadFileBytes(tmp.Path() / c.written), "part\r\n");
        for (const std::string& name : c.existing)
            EXPECT_EQ(ReadFileBytes(tmp.Path() / name), "old " + name);
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(c.existing.size() + 1))
            << "no temporary file left";
        const std::vector<TKeptBeside>& kept = f.File.Summary().KeptBeside;
        ASSERT_EQ(kept.size(), c.moved ? 1u : 0u) << c.written;
        if (!kept.empty()) {
            EXPECT_EQ(kept[0].Kept, tmp.Dir() + "a.txt");
            EXPECT_EQ(kept[0].Part, tmp.Dir() + c.written);
        }
    }
}

TEST(DataFile, AFileThatTheSameObjectCompletedIsNeverReplaced)
{
    // --replace replaces what was there before the run, never a file of the run itself.
    TempDir tmp;
    WriteFileBytes(tmp.Path() / "a.txt", "before the run");
    RecordingFile f;
    f.File.SetReplace(true);
    // With replace, NewFreeFileName returns "a.txt" even though a file of that name exists before
    // the run.
    f.File.SetFileName(f.File.NewFreeFileName("txt", tmp.Dir(), "a"));
    f.File.OpenFile();
    f.File.WriteLine("first");
    f.File.CloseFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "first\r\n");
    // Once this object has completed a.txt, NewFreeFileName skips it and returns a_0.txt, even
    // with replace set.
    EXPECT_EQ(f.File.NewFreeFileName("txt", tmp.Dir(), "a"), tmp.Dir() + "a_0.txt");
    // Named by hand, the same: the next free name.
    f.File.SetFileName(tmp.Dir() + "a.txt");
    f.File.OpenFile();
    f.File.WriteLine("second");
    f.File.CloseFile();
    EXPECT_EQ(f.Opened, (std::vector<std::string>{tmp.Dir() + "a.txt", tmp.Dir() + "a_0.txt"}));
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "first\r\n");
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a_0.txt"), "second\r\n");
    EXPECT_EQ(f.File.Summary().FilesWritten, 2);
}

TEST(DataFile, TheTemporaryFileReservesTheNameAndNeverCountsAsAFile)
{
    // A temporary file left by a killed run still holds its name; the next file takes the next one.
    TempDir tmp;
    // A leftover ".a.part" reserves the name "a" as if a file were being written under it.
    WriteFileBytes(tmp.Path() / ".a.part", "half a file");
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "a.txt");
    f.File.OpenFile();
    // The new file reserves its own name with ".a_0.part" at open, leaves the stale part file
    // untouched, and completes as an empty a_0.txt.
    EXPECT_TRUE(fs::exists(tmp.Path() / ".a_0.part"));
    f.File.CloseFile();
    EXPECT_EQ(f.Opened, std::vector<std::string>{tmp.Dir() + "a_0.txt"});
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a_0.txt"), "");
    EXPECT_EQ(ReadFileBytes(tmp.Path() / ".a.part"), "half a file");
    EXPECT_FALSE(fs::exists(tmp.Path() / "a.txt"));
}

TEST(DataFile, ANameTakenWhileTheFileWasWrittenIsNotOverwritten)
{
    TempDir tmp;
    TTextDataFile file;
    file.SetFileName(tmp.Dir() + "a.txt");
    file.OpenFile();
    file.WriteLine("mine");
    // This writer creates a.txt after OpenFile, without a temporary file, so the reservation does
    // not stop it.
    WriteFileBytes(tmp.Path() / "a.txt", "someone else's"); // a writer that reserves nothing
    // CloseFile will not overwrite the newcomer and raises with EEXIST. The file is left closed,
    // and DiscardFile then removes the temporary file and returns the name it would have taken.
    EXPECT_BASIC_EXCEPTION(file.CloseFile(), "Could not complete file " + tmp.Dir() + "a.txt: " + IoReason(EEXIST),
                           "TDataFile", "CloseFile");
    EXPECT_FALSE(file.FOpened);
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "someone else's");
    EXPECT_EQ(file.DiscardFile(), tmp.Dir() + "a.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

TEST(DataFile, WritersRacingForOneNameEachGetANameOfTheirOwn)
{
    // Both writers chose the same free name; the reservation sends one on to the next.
    constexpr int Rounds = 50;
    // The race is timing-dependent, so it is repeated in 50 fresh directories to cover different
    // interleavings.
    for (int round = 0; round < Rounds; ++round) {
        TempDir tmp;
        // As the set check below shows, 2005-01-01 with "MMMDDYY" gives "Jan0105.OBS".
        const std::string chosen = TDataFile::MakeFileName("OBS", tmp.Dir(), EncodeDateTime(2005, 1, 1, 0, 0, 0),
                                                           "MMMDDYY");
        std::atomic<int> ready{0};
        std::vector<std::string> opened(2);
        auto write = [&](int writer) {
            TTextDataFile file;
            // Each handler writes only its own slot of opened, so the two threads never write the
            // same element.
            file.OnOpenFile = [&, writer](TDataFile&, const std::string& name) { opened[static_cast<std::size_t>(writer)] = name; };
            file.SetFileName(chosen);
            ++ready;
            // Busy-waiting until both threads have set their name makes the two OpenFile calls
            // start as close together as possible, both on the same chosen name.
            while (ready.load() < 2) {
            }
            file.OpenFile();
            for (int line = 0; line < 100; ++line)
                file.WriteLine("writer " + std::to_string(writer) + " line " + std::to_string(line));
            file.CloseFile();
        };
        std::thread first(write, 0), second(write, 1);
        first.join();
        second.join();
        // The reservation gives one writer the chosen name and sends the other on to the _0 name,
        // so both names appear and each file holds only its own writer's lines.
        ASSERT_NE(opened[0], opened[1]) << "round " << round;
        for (int writer = 0; writer < 2; ++writer) {
            std::string expected;
            for (int line = 0; line < 100; ++line)
                expected += "writer " + std::to_string(writer) + " line " + std::to_string(line) + "\r\n";
            EXPECT_EQ(ReadFileBytes(opened[static_cast<std::size_t>(writer)]), expected) << "round " << round;
        }
        EXPECT_EQ(std::set<std::string>({opened[0], opened[1]}),
                  std::set<std::string>({tmp.Dir() + "Jan0105.OBS", tmp.Dir() + "Jan0105_0.OBS"}));
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 2);
    }
}

// AppendFile reopens the last completed file at its end and raises no open event. The "AB" kept in
// FLineBuffer joins "CD", so the event reports "ABCD" while the bytes "AB" and "CD\r\n" land in
// the same file.
TEST(TextDataFile, AppendContinuesTheSameFileWithoutAnOpenEvent)
{
    TempDir tmp;
    RecordingFile f;
    f.File.SetFileName(tmp.Dir() + "a.txt");
    f.File.OpenFile();
    f.File.Write("AB");
    f.File.CloseFile();
    f.File.AppendFile();
    EXPECT_TRUE(f.File.FOpened);
    f.File.WriteLine("CD");
    f.File.CloseFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "ABCD\r\n");
    EXPECT_EQ(f.Opened.size(), 1u);
    EXPECT_EQ(f.Lines, std::vector<std::string>{"ABCD"});
}

TEST(TextDataFile, AppendToAMissingFileFailsAndLeavesTheStateAlone)
{
    TempDir tmp;
    TTextDataFile file;
    file.SetFileName(tmp.Dir() + "missing.txt");
    // Appending needs an existing file: a missing one gives ENOENT, nothing is created and the
    // file stays closed.
    EXPECT_BASIC_EXCEPTION(file.AppendFile(),
                           "Could not open file " + tmp.Dir() + "missing.txt for appending: " + IoReason(ENOENT),
                           "TTextDateFile", "AppendFile");
    EXPECT_FALSE(file.FOpened);
    EXPECT_FALSE(fs::exists(tmp.Path() / "missing.txt"));
}

TEST(TextDataFile, DestroyingAnUnfinishedFileRemovesItWithoutEvents)
{
    TempDir tmp;
    std::vector<std::string> events;
    {
        TTextDataFile file;
        file.OnOpenFile = [&](TDataFile&, const std::string& name) { events.push_back("open " + name); };
        file.OnWriteLine = [&](TTextDataFile&, const std::string& line) { events.push_back("line " + line); };
        file.SetFileName(tmp.Dir() + "a.txt");
        file.OpenFile();
        file.WriteLine("one");
        // "pending" is never ended by a WriteLine, so it is never reported; the destructor raises
        // no further events.
        file.Write("pending");
    }
    EXPECT_TRUE(fs::is_empty(tmp.Path())) << "neither the final nor the temporary file";
    EXPECT_EQ(events, (std::vector<std::string>{"open " + tmp.Dir() + "a.txt", "line one"}));
}

TEST(TextDataFile, AFailingLineHandlerKeepsTheLine)
{
    TempDir tmp;
    TTextDataFile file;
    // The handler runs after the line's bytes are written: WriteLine throws the handler's error,
    // FLineBuffer still holds "ABCD", and the file still gets "ABCD\r\n" exactly once.
    file.OnWriteLine = [](TTextDataFile&, const std::string&) { throw std::runtime_error("handler failed"); };
    file.SetFileName(tmp.Dir() + "a.txt");
    file.OpenFile();
    file.Write("AB");
    EXPECT_THROW_MESSAGE(file.WriteLine("CD"), std::runtime_error, "handler failed");
    EXPECT_EQ(file.FLineBuffer, "ABCD");
    file.CloseFile();
    EXPECT_EQ(ReadFileBytes(tmp.Path() / "a.txt"), "ABCD\r\n");
}

TEST(TextDataFile, AFullDiskShowsWhenTheBufferIsWrittenOut)
{
    // A file size limit acts as a full disk for this process alone.
    TempDir tmp;
    const std::string name = tmp.Dir() + "full.OBS";
    TTextDataFile file;
    file.SetFileName(name);
    file.OpenFile();
    struct rlimit previous {};
    // RLIMIT_FSIZE caps the size of files this process writes. With SIGXFSZ ignored, a write past
    // the cap fails with EFBIG instead of ending the process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = previous;
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // 2000 characters plus CR LF are 2002 bytes, over the 1000-byte cap but under the 64 KiB
    // buffer, so nothing reaches the disk until CloseFile.
    file.WriteLine(std::string(2000, 'x')); // fits the buffer
    // The flush at close fails with EFBIG. The file stays open and the final name is not created,
    // so DiscardFile is needed to clean up.
    EXPECT_BASIC_EXCEPTION(file.CloseFile(), "Could not close file " + name + ": " + IoReason(EFBIG),
                           "TTextDateFile", "FCloseFile");
    EXPECT_TRUE(file.FOpened); // the failed close leaves the file open ...
    EXPECT_FALSE(fs::exists(name)) << "not whole, so not under its name";
    file.DiscardFile();
    EXPECT_FALSE(file.FOpened);

    file.OpenFile();
    file.FLineBuffer = "kept";
    // 1 MiB exceeds the buffer, so Write must flush at once and the error surfaces during the
    // Write itself. FLineBuffer keeps "kept", so the failed text is not added to it.
    const std::string big(1 << 20, 'x');
    EXPECT_BASIC_EXCEPTION(file.Write(big), "Could not write file " + name + ": " + IoReason(EFBIG),
                           "TTextDateFile", "WriteDateFile");
    EXPECT_EQ(file.FLineBuffer, "kept");
    file.DiscardFile();
    // The original limit and signal handler are restored so later tests run without the cap.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(fs::is_empty(tmp.Path())) << "no temporary file left";
}

TEST(DataFile, MakeFileNameAvoidsEveryExistingExtension)
{
    struct Case {
        std::vector<std::string> present; // files; a trailing '/' makes a directory
        std::string expected;
    };
    // Any file with the base name blocks it, whatever its extension or none ("Jan0105",
    // "Jan0105.XYZ"). The "_N" suffixes run from 0 and are also blocked by any extension. A free
    // base name wins over a gap in the numbers. Directories, longer names such as "Jan01050.ABC",
    // and hidden files other than ".<name>.part" or ".<name>.<more>.part" do not count. After _9
    // comes _10.
    const Case cases[] = {
        {{}, "Jan0105.ABC"},
        {{"Jan0105.ABC"}, "Jan0105_0.ABC"},
        {{"Jan0105.XYZ"}, "Jan0105_0.ABC"},
        {{"Jan0105"}, "Jan0105_0.ABC"},
        {{"Jan0105.ABC", "Jan0105_0.XYZ", "Jan0105_1"}, "Jan0105_2.ABC"},
        {{"Jan0105_1.ABC"}, "Jan0105.ABC"},
        {{"Jan0105.ABC/"}, "Jan0105.ABC"}, // a directory does not count
        {{"Jan01050.ABC", "Jan0105x"}, "Jan0105.ABC"},
        // Temporary files of unfinished files hold their names; other hidden files do not count.
        {{".Jan0105.part"}, "Jan0105_0.ABC"},
        {{"Jan0105.ABC", ".Jan0105_0.part"}, "Jan0105_1.ABC"},
        {{".Jan0105.ABC.77-0.part"}, "Jan0105_0.ABC"},
        {{".Jan0105", ".Jan0105.ABC", ".part", "..part", ".Jan0105x.part"}, "Jan0105.ABC"},
        {{"Jan0105.ABC", "Jan0105_0.ABC", "Jan0105_1.ABC", "Jan0105_2.ABC", "Jan0105_3.ABC", "Jan0105_4.ABC",
          "Jan0105_5.ABC", "Jan0105_6.ABC", "Jan0105_7.ABC", "Jan0105_8.ABC", "Jan0105_9.ABC"},
         "Jan0105_10.ABC"},
    };
    // Only the date appears in "MMMDDYY" names, so the minute set here does not show in the
    // result.
    const TDateTime t = EncodeDateTime(2005, 1, 1, 0, 1, 0);
    for (const Case& c : cases) {
        TempDir tmp;
        for (const std::string& name : c.present) {
            // A trailing '/' in a case entry marks a directory to create instead of a file.
            if (name.back() == '/')
                fs::create_directory(tmp.Path() / name.substr(0, name.size() - 1));
            else
                WriteFileBytes(tmp.Path() / name, "x");
        }
        EXPECT_EQ(TDataFile::MakeFileName("ABC", tmp.Dir(), t, "MMMDDYY"), tmp.Dir() + c.expected)
            << ::testing::PrintToString(c.present);
        // The directory gets its separator when it lacks one.
        EXPECT_EQ(TDataFile::MakeFileName("ABC", tmp.Path().string(), t, "MMMDDYY"), tmp.Dir() + c.expected);
    }
}

TEST(DataFile, MakeFileNameEdges)
{
    TempDir tmp;
    const TDateTime t = EncodeDateTime(2005, 2, 3, 14, 0, 0);
    // An empty extension still gives the trailing dot. A directory that does not exist is neither
    // checked nor created, and an empty directory gives a bare name. An unknown date format
    // raises, quoting the format.
    EXPECT_EQ(TDataFile::MakeFileName("", tmp.Dir(), t, "MMMDDYY"), tmp.Dir() + "Feb0305.");
    EXPECT_EQ(TDataFile::MakeFileName("ABC", tmp.Dir() + "not/there", t, "MMMDDYY"),
              tmp.Dir() + "not/there/Feb0305.ABC");
    EXPECT_EQ(TDataFile::MakeFileName("ABC", "", t, "MMMDDYY"), "Feb0305.ABC");
    EXPECT_BASIC_EXCEPTION(TDataFile::MakeFileName("ABC", tmp.Dir(), t, "yyyy"),
                           "Unknown file name date format \"yyyy\"", "TDataFile", "MakeFileName");
}
