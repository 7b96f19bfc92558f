// SPDX-License-Identifier: BSD-3-Clause
// The day files of the real imfconvert program when runs go wrong: killed,
// a full disk, two runs on one folder, replacing, refused settings, and
// numbers and line ends at the edges.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

const std::string Data = IMF_TEST_DATA_DIR "/cli/";
// Most runs read this station file; the header tests below write their own station.ini into the
// test's folder instead, one per case.
const std::string Ini = Data + "station.ini";

struct TProgramRun {
    // Stays -1 when fork or waitpid fails or the child ends by a signal, so a killed child never
    // passes as an exit status of 0.
    int Status = -1; // exit status, or -1 when it did not exit
    std::string Out;
    std::string Err;
};

// The returned pointers point into the strings of args, so args must outlive argv and keep its
// strings unchanged; the first entry is the program path and the null pointer ends the list, as
// execv needs.
std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(IMFCONVERT_PATH));
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs imfconvert with args, standard input from /dev/null and its output in
// files of dir; fileSizeLimit, when given, is the child's RLIMIT_FSIZE.
TProgramRun RunProgram(std::vector<std::string> args, const fs::path& dir,
                       std::optional<rlim_t> fileSizeLimit = std::nullopt)
{
    // The child's output goes to files rather than pipes, so a child that writes a lot never
    // blocks on a full pipe; both files are truncated on open, so each run's Out and Err hold only
    // that run's bytes.
    const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
    // Built before fork, so the child only opens, duplicates and executes.
    std::vector<char*> argv = Argv(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // Set in the child only, after fork and before exec, so the limit binds imfconvert and not
        // the test; the soft and hard limits are both the given number of bytes.
        if (fileSizeLimit) {
            const struct rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(IMFCONVERT_PATH, argv.data());
        ::_exit(127);
    }
    TProgramRun run;
    int status = 0;
    // Only a normal exit sets Status; a child ended by a signal keeps -1.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    // Read whether or not the child succeeded, so a failing run still shows what it said.
    run.Out = ReadFileBytes(out);
    run.Err = ReadFileBytes(err);
    return run;
}

// One sample a second from a start time on, the first component given.
std::string Samples(int day, int fromSecond, int count, const std::string& x = "100.5")
{
    std::string text;
    char line[96];
    for (int i = 0; i < count; ++i) {
        // Worked example: fromSecond 36000 and i 0 give s 36000, printed as 10 00 00; s 3661 gives
        // 01 01 01, from hours s/3600, minutes s/60%60 and seconds s%60.
        const int s = fromSecond + i;
        // Every line is in January 2005, so every day file lands under INTERMAGNET/2005/01; only
        // the first component varies between inputs, which makes two runs' files differ.
        std::snprintf(line, sizeof line, "2005 01 %02d %02d %02d %02d %s -5.50 40000.25\n", day, s / 3600,
                      s / 60 % 60, s % 60, x.c_str());
        text += line;
    }
    return text;
}

// Every file under dir, by its path relative to dir.
std::set<std::string> FilesUnder(const fs::path& dir)
{
    std::set<std::string> files;
    // A folder that does not exist gives an empty set, so a test can check that a refused run
    // created nothing; directories are left out, while hidden files such as .part files are
    // listed.
    if (fs::exists(dir))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
            if (!entry.is_directory())
                files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

// Each test gets a fresh TempDir, so output folders and names such as Jan0105_0.TST never carry
// over between tests.
class ImfConvertFiles : public ::testing::Test {
protected:
    std::string Input(const std::string& name, const std::string& text) const
    {
        WriteFileBytes(Dir.Path() / name, text);
        return (Dir.Path() / name).string();
    }
    std::string Out(const std::string& name = "out") const { return (Dir.Path() / name).string(); }
    std::string Day(const std::string& file, const std::string& out = "out") const
    {
        // The day file as written under the given output folder, for comparing runs byte for byte.
        return ReadFileBytes(Dir.Path() / out / "INTERMAGNET/2005/01" / file);
    }

    TempDir Dir;
};

// Reads from fd until text has arrived, or the end.
void ReadUntil(int fd, std::string& seen, const std::string& text)
{
    char buffer[4096];
    // The whole of seen is searched each time, so text split across two reads is still found.
    while (seen.find(text) == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of file or an error returns too, so the caller must check seen for text itself.
        if (n <= 0)
            return;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

TEST_F(ImfConvertFiles, AKilledRunLeavesItsFinishedDaysWholeAndNoBrokenFile)
{
    // A whole first day, half an hour of the second, then a garbled line: the
    // run waits at its question, with the second day's file unfinished.
    const std::string text = Samples(1, 0, 86400) + Samples(2, 0, 1800) + "garbled\n" + Samples(2, 1800, 600);
    const std::string input = Input("in.txt", text);
    // The orderly run with --on-error abort gives the files a killed run is compared against; it
    // ends with status 3 at the garbled line.
    const TProgramRun reference = RunProgram({"--ini", Ini, "--out", Out("reference"), "--on-error", "abort", "--quiet", input},
                                             Dir.Path());
    ASSERT_EQ(reference.Status, 3) << reference.Err;

    // The child's standard input stays an open pipe that the test never writes to, so the program
    // waits at its question; its standard error comes back over fromChild.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    std::vector<std::string> args = {"--ini", Ini, "--out", Out(), "--on-error", "ask", input};
    std::vector<char*> argv = Argv(args);
    const std::string devNull = "/dev/null";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Each side closes the pipe ends it does not use; the child keeps only its duplicated
    // descriptors.
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 2);
        ::dup2(::open(devNull.c_str(), O_WRONLY), 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::execv(IMFCONVERT_PATH, argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    std::string err;
    // Once the prompt has arrived, the program has reached the garbled line and stops there, so
    // the kill comes at a known point.
    ReadUntil(fromChild[0], err, "OK or Cancel? [o/c] ");
    ASSERT_NE(err.find("<garbled>"), std::string::npos) << err;
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The first day is whole and the same as an orderly run's; the second has
    // no file under its name, only the one temporary file.
    EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{"INTERMAGNET/2005/01/Jan0105.TST", "INTERMAGNET/2005/01/.Jan0205.part"}));
    EXPECT_EQ(Day("Jan0105.TST"), Day("Jan0105.TST", "reference"));
    EXPECT_FALSE(Day("Jan0105.TST").empty());

    // The next run takes the name after the one the killed run holds.
    const TProgramRun next = RunProgram({"--ini", Ini, "--out", Out(), "--on-error", "abort", "--quiet", input}, Dir.Path());
    EXPECT_EQ(next.Status, 3) << next.Err;
    EXPECT_EQ(Day("Jan0105_0.TST"), Day("Jan0105.TST", "reference"));
    EXPECT_EQ(Day("Jan0205_0.TST"), Day("Jan0205.TST", "reference"));
}

TEST_F(ImfConvertFiles, AFullDiskEndsTheRunWithItsReasonAndLeavesNoTemporaryFile)
{
    // A file size limit of 20,000 bytes: the day's file (about 48 KB) cannot be written.
    const std::string input = Input("in.txt", Samples(1, 0, 86400));
    // 20000 bytes is below the size of a full day's file, so writing it fails and the run must end
    // with status 1 and remove what it had started.
    const TProgramRun run = RunProgram({"--ini", Ini, "--out", Out(), "--quiet", input}, Dir.Path(), 20000);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Err, "imfconvert: " + input + ": Could not close file " + Out() +
                           "/INTERMAGNET/2005/01/Jan0105.TST: File too large; the unfinished day file " + Out() +
                           "/INTERMAGNET/2005/01/Jan0105.TST was discarded\n");
    EXPECT_EQ(FilesUnder(Out()), std::set<std::string>{});
}

TEST_F(ImfConvertFiles, TwoRunsStartedTogetherOnOneDayWriteTwoWholeFiles)
{
    // Both inputs cover the same 20 minutes of one day and differ only in the first component, so
    // each output file shows which run wrote it.
    const std::string inputs[2] = {Input("a.txt", Samples(1, 36000, 1200, "1.0")),
                                   Input("b.txt", Samples(1, 36000, 1200, "2.0"))};
    // The files each run writes alone.
    std::string alone[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = "alone" + std::to_string(i);
        ASSERT_EQ(RunProgram({"--ini", Ini, "--out", Out(out), "--quiet", inputs[i]}, Dir.Path()).Status, 0);
        alone[i] = Day("Jan0105.TST", out);
    }
    ASSERT_NE(alone[0], alone[1]);

    // The race between the two runs may show only sometimes, so it is repeated 50 times and every
    // round must succeed.
    constexpr int Rounds = 50;
    int whole = 0;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove_all(Out());
        // Both children wait on one pipe and start when it closes.
        int gate[2];
        // Both children block reading the gate until the parent closes its write end; the read
        // then returns 0 in both, and they start as close together as the test can make them.
        ASSERT_EQ(::pipe(gate), 0);
        pid_t pids[2];
        std::vector<std::string> args[2];
        for (int i = 0; i < 2; ++i) {
            args[i] = {"--ini", Ini, "--out", Out(), inputs[i]};
            std::vector<char*> argv = Argv(args[i]);
            const std::string echo = (Dir.Path() / ("echo" + std::to_string(i))).string();
            pids[i] = ::fork();
            ASSERT_GE(pids[i], 0);
            if (pids[i] == 0) {
                ::close(gate[1]);
                char byte;
                while (::read(gate[0], &byte, 1) > 0) {
                }
                ::dup2(::open(echo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
                ::execv(IMFCONVERT_PATH, argv.data());
                ::_exit(127);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);
        bool exitedWell = true;
        for (const pid_t pid : pids) {
            int status = 0;
            // waitpid comes first in the condition, so both children are reaped even after one of
            // them has failed.
            exitedWell = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && exitedWell;
        }
        EXPECT_TRUE(exitedWell) << "round " << round;
        // Two files, each named by its own run's echo and whole.
        const std::set<std::string> files = FilesUnder(Out());
        // Exactly one run takes the plain name and the other takes _0, whichever starts first.
        EXPECT_EQ(files, (std::set<std::string>{"INTERMAGNET/2005/01/Jan0105.TST", "INTERMAGNET/2005/01/Jan0105_0.TST"}))
            << "round " << round;
        bool both = files.size() == 2;
        for (int i = 0; i < 2; ++i) {
            const std::string echo = ReadFileBytes(Dir.Path() / ("echo" + std::to_string(i)));
            const std::string prefix = "New file : ";
            const std::size_t end = echo.find(" created\n");
            ASSERT_TRUE(echo.starts_with(prefix) && end != std::string::npos) << echo;
            const std::string name = echo.substr(prefix.size(), end - prefix.size());
            // Each file named by a run must equal what that run writes alone, so neither run wrote
            // into the other's file.
            EXPECT_EQ(ReadFileBytes(name), alone[i]) << "round " << round << ": " << name;
            both = both && ReadFileBytes(name) == alone[i];
        }
        whole += both ? 1 : 0;
    }
    EXPECT_EQ(whole, Rounds);
}

TEST_F(ImfConvertFiles, ReplaceTakesTheDaysNameOnlyWhenTheNewFileIsComplete)
{
    const std::string first = Input("a.txt", Samples(1, 36000, 1200, "1.0"));
    const std::string second = Input("b.txt", Samples(1, 36000, 1200, "2.0"));
    ASSERT_EQ(RunProgram({"--ini", Ini, "--out", Out("b"), "--quiet", second}, Dir.Path()).Status, 0);
    const std::string secondAlone = Day("Jan0105.TST", "b");

    ASSERT_EQ(RunProgram({"--ini", Ini, "--out", Out(), "--quiet", first}, Dir.Path()).Status, 0);
    const std::string firstAlone = Day("Jan0105.TST");
    // A replacement that fails leaves the old file as it was.
    const TProgramRun failed = RunProgram({"--ini", Ini, "--out", Out(), "--quiet", "--replace", second}, Dir.Path(), 1000);
    EXPECT_EQ(failed.Status, 1) << failed.Err;
    EXPECT_EQ(FilesUnder(Out()), std::set<std::string>{"INTERMAGNET/2005/01/Jan0105.TST"});
    EXPECT_EQ(Day("Jan0105.TST"), firstAlone);

    const TProgramRun replaced = RunProgram({"--ini", Ini, "--out", Out(), "--replace", second}, Dir.Path());
    EXPECT_EQ(replaced.Status, 0) << replaced.Err;
    // With --replace the new file takes the day's own name, and no _0 file appears.
    EXPECT_TRUE(replaced.Out.starts_with("New file : " + Out() + "/INTERMAGNET/2005/01/Jan0105.TST created\n"));
    EXPECT_EQ(FilesUnder(Out()), std::set<std::string>{"INTERMAGNET/2005/01/Jan0105.TST"});
    EXPECT_EQ(Day("Jan0105.TST"), secondAlone);

    // Without it, as before: the next free name.
    ASSERT_EQ(RunProgram({"--ini", Ini, "--out", Out(), "--quiet", first}, Dir.Path()).Status, 0);
    EXPECT_EQ(Day("Jan0105.TST"), secondAlone);
    EXPECT_EQ(Day("Jan0105_0.TST"), firstAlone);
}

TEST_F(ImfConvertFiles, HeaderTextsThatWouldSpoilTheFilesEndTheProgramBeforeAnythingIsWritten)
{
    struct Case {
        std::string key, text, message;
    };
    const Case cases[] = {
        {"IDC", "TS", "Observatory code \"TS\" is shorter than its field of 3 characters"},
        {"COLA", "45", "Colatitude \"45\" is shorter than its field of 4 characters"},
        {"GIN", "E", "GIN code \"E\" is shorter than its field of 3 characters"},
        {"DECBAS", "0", "Baseline declination \"0\" is shorter than its field of 6 characters"},
        {"IDC", "a.b", "Observatory code \"a.b\" is not three capital letters A to Z"},
        {"IDC", "../", "Observatory code \"../\" is not three capital letters A to Z"},
        // imfcheck refuses the files such codes give: one rule for both.
        {"IDC", "1AB", "Observatory code \"1AB\" is not three capital letters A to Z"},
        {"IDC", "-AB", "Observatory code \"-AB\" is not three capital letters A to Z"},
        {"IDC", "abc", "Observatory code \"abc\" is not three capital letters A to Z"},
        // Nor texts that imfcheck refuses in a header: one rule for both.
        {"COMP", "xyzf", "Component order \"xyzf\" is not four element letters (H, D, Z, F, X, Y, E, I, V, G)"},
        {"COMP", "AB-1", "Component order \"AB-1\" is not four element letters (H, D, Z, F, X, Y, E, I, V, G)"},
        {"DECBAS", "000\t00", "Baseline declination \"000\t00\" holds a character that is not printable ASCII (code 9)"},
        {"GIN", "\x01" "AB", "GIN code \"\x01" "AB\" holds a character that is not printable ASCII (code 1)"},
        {"COLA", "03\x7f" "9", "Colatitude \"03\x7f" "9\" holds a character that is not printable ASCII (code 127)"},
    };
    const std::string input = Input("in.txt", Samples(1, 36000, 600));
    for (const Case& c : cases) {
        const std::string ini = (Dir.Path() / "station.ini").string();
        // The key under test first (the first of a name counts), then the station's good texts.
        WriteFileBytes(ini, "[Intermagnet]\r\n" + c.key + "=" + c.text +
                                "\r\nIDC=TST\r\nCOMP=XYZF\r\nGIN=EDI\r\nCOLA=0339\r\nLONG=3567\r\nDECBAS=000000\r\n"
                                "[Filter]\r\nC0=1\r\n");
        const TProgramRun run = RunProgram({"--ini", ini, "--out", Out(), input}, Dir.Path());
        // Every case is refused with status 2, names the key and the file, writes nothing to
        // standard output and creates no output folder.
        EXPECT_EQ(run.Status, 2) << c.key;
        EXPECT_EQ(run.Err, "imfconvert: " + c.message + " (key " + c.key + " in " + ini + ")\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(fs::exists(Out())) << c.key;
    }
}

// The window's Start and imfconvert decide alike: a missing filter is named before the header texts.
TEST_F(ImfConvertFiles, WithoutAFilterTheHeaderTextsAreNotLookedAt)
{
    const std::string ini = (Dir.Path() / "station.ini").string();
    // Both faults are present, the missing filter and the short COLA, and only the filter is
    // reported.
    WriteFileBytes(ini, "[Intermagnet]\r\nCOLA=45\r\nIDC=TST\r\n");
    const TProgramRun run = RunProgram({"--ini", ini, "--out", Out(), Input("in.txt", Samples(1, 36000, 600))},
                                       Dir.Path());
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "imfconvert: Intermagnet digital filter not defined! No filter coefficients in " + ini +
                           "; give a filter file with --filter FILE.\n");
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(ImfConvertFiles, SettingsReadInAnUnexpectedWayAreWarnedAboutOnStandardError)
{
    const std::string ini = (Dir.Path() / "station.ini").string();
    // "one" is not an integer and is read as 0, and C4 is ignored because C3 is missing, so three
    // coefficients are read.
    WriteFileBytes(ini, "[Intermagnet]\r\nminuteor5seconds=one\r\nIDC=TST\r\nCOMP=XYZF\r\nGIN=EDI\r\nCOLA=0339\r\n"
                        "LONG=3567\r\nDECBAS=000000\r\n[Filter]\r\nC0=0.25\r\nC1=0.5\r\nC2=0.25\r\nC4=0.5\r\n");
    const std::string input = Input("in.txt", Samples(1, 36000, 600));
    const TProgramRun run = RunProgram({"--ini", ini, "--out", Out(), "--quiet", input}, Dir.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "imfconvert: warning: " + ini +
                           ": key minuteor5seconds of section [Intermagnet] holds \"one\", not an integer: read as 0, "
                           "one value a minute\n"
                           "imfconvert: warning: " + ini +
                           ": key C4 of section [Filter] is not read: the coefficients end at the first missing key, C3\n");
    ASSERT_EQ(RunProgram({"--ini", Ini, "--out", Out("plain"), "--quiet", input}, Dir.Path()).Status, 0);
    // Equality with the plain station file holds only if that file also gives one value a minute
    // with these three coefficients.
    EXPECT_EQ(Day("Jan0105.TST"), Day("Jan0105.TST", "plain")) << "read as one a minute, with three coefficients";
}

TEST_F(ImfConvertFiles, AHeaderTextCutToItsFieldAndARateOtherThan0Or1AreWarnedAbout)
{
    const std::string ini = (Dir.Path() / "station.ini").string();
    WriteFileBytes(ini, "[Intermagnet]\r\nminuteor5seconds=2\r\nIDC=TSTX\r\nCOMP=XYZF\r\nGIN=EDI\r\nCOLA=0339\r\n"
                        "LONG=3567\r\nDECBAS=000000\r\n[Filter]\r\nC0=0.25\r\nC1=0.5\r\nC2=0.25\r\n");
    const std::string input = Input("in.txt", Samples(1, 36000, 600));
    const TProgramRun run = RunProgram({"--ini", ini, "--out", Out(), "--quiet", input}, Dir.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "imfconvert: warning: " + ini +
                           ": key minuteor5seconds of section [Intermagnet] holds \"2\", neither 0 (one value a "
                           "minute) nor 1 (every 5 seconds): read as every 5 seconds\n"
                           "imfconvert: warning: " + ini +
                           ": key IDC of section [Intermagnet] holds \"TSTX\", longer than its field of 3 "
                           "characters: cut to \"TST\"\n");
    // A warning is not an error: the run exits with 0 and writes its day under the cut code, TST.
    EXPECT_TRUE(fs::exists(fs::path(Out()) / "INTERMAGNET/2005/01/Jan0105.TST"));
}

TEST_F(ImfConvertFiles, AComponentBelowTheSmallestSubnormalReadsAsZero)
{
    // 1e-400 is below the smallest positive double, so it can only be read as zero; the output
    // must equal that of an input of exactly 0.
    const std::string tiny = Input("tiny.txt", Samples(1, 36000, 600, "1e-400"));
    const std::string zero = Input("zero.txt", Samples(1, 36000, 600, "0"));
    const TProgramRun run = RunProgram({"--ini", Ini, "--out", Out("tiny"), "--quiet", "--on-error", "abort", tiny}, Dir.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(RunProgram({"--ini", Ini, "--out", Out("zero"), "--quiet", zero}, Dir.Path()).Status, 0);
    EXPECT_EQ(Day("Jan0105.TST", "tiny"), Day("Jan0105.TST", "zero"));
    // The expected values appear in tenths: the second component -5.50 as -55 and the third,
    // 40000.25, as 400002.
    EXPECT_NE(Day("Jan0105.TST", "tiny").find("      0     -55  400002 999999"), std::string::npos);
}

TEST_F(ImfConvertFiles, ALoneCarriageReturnEndsTheLastLine)
{
    // 121 samples run from 10:00:00 through 10:02:00, so the last line is the only one that
    // changes between the two inputs.
    std::string text = Samples(1, 36000, 121);
    text.pop_back(); // the final LF
    const std::string withCr = Input("cr.txt", text + "\r");
    const std::string withCrLf = Input("crlf.txt", text + "\r\n");
    const TProgramRun run = RunProgram({"--ini", Ini, "--out", Out("cr"), "--on-error", "abort", withCr}, Dir.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(RunProgram({"--ini", Ini, "--out", Out("crlf"), "--on-error", "abort", withCrLf}, Dir.Path()).Status, 0);
    // Equal outputs show that a final line ended by a lone CR is read just like one ended by CR
    // LF, and is not dropped.
    EXPECT_EQ(Day("Jan0105.TST", "cr"), Day("Jan0105.TST", "crlf"));
}
