#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/imfconvert_app.h"
#include "datafiles/filter.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

const std::string Data = IMF_TEST_DATA_DIR "/cli/";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct TConsoleRun {
    int Status;
    std::string Out;
    std::string Err;
};

class ImfConvertTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetSettings();
        FilterCoefs.clear();
        FilterCoefTexts.clear();
        ClearFilterWindow();
    }

    TConsoleRun Convert(const std::vector<std::string>& args, const std::string& input = "",
                        bool inIsTerminal = false, bool errIsTerminal = false, const std::string& exeDir = "")
    {
        std::istringstream in(input);
        std::ostringstream out, err;
        const TConsoleStreams streams{in, out, err, inIsTerminal, false, errIsTerminal};
        const int status = RunImfConvert(args, exeDir.empty() ? Dir.Path().string() : exeDir, streams);
        return {status, out.str(), err.str()};
    }

    // The converted file of the small input under the output folder.
    std::string Output() const { return ReadFileBytes(Dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"); }
    std::string OutDir() const { return (Dir.Path() / "out").string() + "/"; }
    std::string ExpectedStdout(const std::string& name) const
    {
        return Replaced(ReadFileBytes(Data + name), "@OUT@", OutDir());
    }

    TempDir Dir;
};

const std::string DecodePrompt = "Could not decode string:\n<2005 01 01 10 02 02 1OO.22 -5.50 40000.25>\n"
                                 "Error in line number 64\nPress OK to continue and Cancel to abort\n";

} // namespace

TEST_F(ImfConvertTest, SkipConvertsEveryLineWithExactFilesAndEcho)
{
    const TConsoleRun run =
        Convert({"--ini", Data + "station.ini", "--out", OutDir(), "--on-error", "skip", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-skip.TST"));
    EXPECT_EQ(run.Out, ExpectedStdout("small-skip.stdout"));
    EXPECT_EQ(run.Err, DecodePrompt + "OK\n");
}

TEST_F(ImfConvertTest, AbortEndsAtTheGarbledLineWithStatus3)
{
    const TConsoleRun run =
        Convert({"--ini=" + Data + "station.ini", "--out=" + OutDir(), "--on-error=abort", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitCancelled);
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-abort.TST"));
    EXPECT_EQ(run.Out, ExpectedStdout("small-abort.stdout"));
    EXPECT_EQ(run.Err, DecodePrompt + "Cancel\nimfconvert: conversion of " + Data + "small-input.txt cancelled\n");
}

TEST_F(ImfConvertTest, WithoutATerminalTheDefaultIsAbort)
{
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--out", OutDir(), Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitCancelled);
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-abort.TST"));
}

TEST_F(ImfConvertTest, AskReadsTheAnswersFromTheTerminal)
{
    struct Case {
        const char* name;
        std::vector<std::string> mode; // empty: the default for a terminal
        std::string answers;
        int status;
        const char* expected;
    };
    const Case cases[] = {
        {"ok after a word it does not know", {"--on-error", "ask"}, "maybe\nOK\n", ExitDone, "small-skip.TST"},
        {"default on a terminal is ask", {}, "o\n", ExitDone, "small-skip.TST"},
        {"cancel", {"--on-error", "ask"}, "c\n", ExitCancelled, "small-abort.TST"},
        {"end of input counts as cancel", {"--on-error", "ask"}, "", ExitCancelled, "small-abort.TST"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Dir.Path() / "out");
        std::vector<std::string> args = {"--ini", Data + "station.ini", "--out", OutDir()};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        args.push_back(Data + "small-input.txt");
        const TConsoleRun run = Convert(args, c.answers, true);
        EXPECT_EQ(run.Status, c.status) << c.name;
        EXPECT_EQ(Output(), ReadFileBytes(Data + c.expected)) << c.name;
        EXPECT_TRUE(run.Err.starts_with(DecodePrompt + "OK or Cancel? [o/c] ")) << c.name << ":\n" << run.Err;
    }
}

TEST_F(ImfConvertTest, FilterFileTakesThePlaceOfTheSettingsCoefficients)
{
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--filter", Data + "half.filter", "--out",
                                     OutDir(), "--on-error", "skip", "--quiet", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-half.TST"));
    EXPECT_EQ(run.Out, "") << "--quiet";
}

TEST_F(ImfConvertTest, DefaultsAreTheSettingsAndTheFolderOfTheProgram)
{
    fs::copy_file(Data + "station.ini", Dir.Path() / "imfencoder.ini");
    fs::create_directory(Dir.Path() / "bin");
    fs::copy_file(Data + "station.ini", Dir.Path() / "bin/imfencoder.ini");
    const std::string exeDir = (Dir.Path() / "bin").string();
    const TConsoleRun run = Convert({"--on-error", "skip", Data + "small-input.txt"}, "", false, false, exeDir);
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(ReadFileBytes(Dir.Path() / "bin/INTERMAGNET/2005/01/Jan0105.TST"), ReadFileBytes(Data + "small-skip.TST"));
    EXPECT_EQ(run.Out, Replaced(ReadFileBytes(Data + "small-skip.stdout"), "@OUT@", exeDir + "/"));
}

TEST_F(ImfConvertTest, EchoedNamesKeepARelativeOutputFolderAsGiven)
{
    const fs::path previous = fs::current_path();
    fs::current_path(Dir.Path());
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--out", "rel/out", "--on-error", "skip",
                                     Data + "small-input.txt"});
    fs::current_path(previous);
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(run.Out, Replaced(ReadFileBytes(Data + "small-skip.stdout"), "@OUT@", "rel/out/"));
    EXPECT_EQ(ReadFileBytes(Dir.Path() / "rel/out/INTERMAGNET/2005/01/Jan0105.TST"),
              ReadFileBytes(Data + "small-skip.TST"));
}

TEST_F(ImfConvertTest, AFolderThatCannotBeCreatedGivesStatus1WithTheReason)
{
    WriteFileBytes(Dir.Path() / "file", "x");
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--out", (Dir.Path() / "file/out").string(),
                                     "--on-error", "skip", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitFailure);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with("imfconvert: " + Data + "small-input.txt: Could not create directory " +
                                    (Dir.Path() / "file").string() + "/"))
        << run.Err;
}

TEST_F(ImfConvertTest, UsageAndSettingsErrorsGiveStatus2)
{
    const std::string input = Data + "small-input.txt";
    const std::string ini = Data + "station.ini";
    WriteFileBytes(Dir.Path() / "empty.txt", "");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, "imfconvert: no input file given\nTry imfconvert --help\n"},
        {{"--ini", ini, input, input}, "imfconvert: one input file only, not 2\nTry imfconvert --help\n"},
        {{"--fast", input}, "imfconvert: unknown option --fast\nTry imfconvert --help\n"},
        {{"--on-error", "never", input},
         "imfconvert: --on-error takes ask, skip or abort, not \"never\"\nTry imfconvert --help\n"},
        {{input, "--out"}, "imfconvert: --out needs a value\nTry imfconvert --help\n"},
        {{"--ini=", input}, "imfconvert: --ini needs a value\nTry imfconvert --help\n"},
        {{"--ini", Data + "none.ini", input}, "imfconvert: settings file " + Data + "none.ini not found\n"},
        {{"--ini", ini, "--filter", Data + "none.filter", input},
         "imfconvert: filter file " + Data + "none.filter not found\n"},
        {{"--ini", Data + "no-filter.ini", input},
         "imfconvert: Intermagnet digital filter not defined! No filter coefficients in " + Data +
             "no-filter.ini; give a filter file with --filter FILE.\n"},
        {{input}, "imfconvert: Intermagnet digital filter not defined! No filter coefficients in " +
                      Dir.Path().string() + "/imfencoder.ini; give a filter file with --filter FILE.\n"},
        {{"--ini", Data + "bad-key.ini", input},
         "imfconvert: Invalid filter coefficient C1 \"0,5\" in " + Data + "bad-key.ini\n"},
        {{"--ini", ini, "--filter", Data + "bad-key.ini", input},
         "imfconvert: Invalid filter coefficient C1 \"0,5\" in " + Data + "bad-key.ini\n"},
        {{"--ini", ini, Data + "none.txt"},
         "imfconvert: Cannot open " + Data + "none.txt: No such file or directory\n"},
        {{"--ini", ini, (Dir.Path() / "empty.txt").string()},
         "imfconvert: the input file " + (Dir.Path() / "empty.txt").string() + " holds no lines\n"},
    };
    for (const Case& c : cases) {
        const TConsoleRun run = Convert(c.args);
        EXPECT_EQ(run.Status, ExitUsage) << run.Err;
        EXPECT_EQ(run.Err, c.err);
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_FALSE(fs::exists(Dir.Path() / "INTERMAGNET")) << "nothing converted";
}

TEST_F(ImfConvertTest, HelpPrintsTheUsage)
{
    const TConsoleRun run = Convert({"--help"});
    EXPECT_EQ(run.Status, ExitDone);
    EXPECT_EQ(run.Out, ImfConvertUsage());
    EXPECT_TRUE(run.Out.starts_with("Usage: imfconvert [--ini FILE] [--filter FILE] [--out DIR] "
                                    "[--on-error ask|skip|abort] [--quiet] INPUT\n"));
    EXPECT_EQ(run.Err, "");
}

TEST_F(ImfConvertTest, AProgressBarOnlyWhenStandardErrorIsATerminal)
{
    const std::vector<std::string> args = {"--ini", Data + "station.ini", "--out", OutDir(), "--on-error", "skip",
                                           Data + "small-input.txt"};
    const TConsoleRun plain = Convert(args);
    EXPECT_EQ(plain.Err.find('\r'), std::string::npos);
    fs::remove_all(Dir.Path() / "out");
    const TConsoleRun terminal = Convert(args, "", false, true);
    EXPECT_EQ(terminal.Status, ExitDone);
    EXPECT_NE(terminal.Err.find("\r[" + std::string(40, ' ') + "] 0%"), std::string::npos) << terminal.Err;
    EXPECT_NE(terminal.Err.find("] 99%"), std::string::npos) << terminal.Err; // line 124 of 125
    EXPECT_TRUE(terminal.Err.ends_with("\r\033[K")) << "the bar is taken off at the end";
    EXPECT_NE(terminal.Err.find(DecodePrompt), std::string::npos);
    EXPECT_EQ(terminal.Out, plain.Out);
}

TEST(ImfConvertProcess, TheProgramReportsItsStatus)
{
    TempDir dir;
    const std::string out = (dir.Path() / "out").string();
    auto status = [&](const std::string& args) {
        const std::string command = std::string(IMFCONVERT_PATH) + " " + args + " >" +
                                    (dir.Path() / "stdout").string() + " 2>" + (dir.Path() / "stderr").string() +
                                    " </dev/null";
        const int result = std::system(command.c_str());
        return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    };
    EXPECT_EQ(status("--help"), 0);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "stdout"), ImfConvertUsage());
    EXPECT_EQ(status("--ini " + Data + "station.ini --out " + out + " " + Data + "small-input.txt"), 3);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"), ReadFileBytes(Data + "small-abort.TST"));
    fs::remove_all(dir.Path() / "out");
    EXPECT_EQ(status("--ini " + Data + "station.ini --out " + out + " --on-error skip " + Data + "small-input.txt"), 0);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "stdout"),
              Replaced(ReadFileBytes(Data + "small-skip.stdout"), "@OUT@", out + "/"));
    EXPECT_EQ(status("--bogus"), 2);
    WriteFileBytes(dir.Path() / "file", "");
    EXPECT_EQ(status("--ini " + Data + "station.ini --out " + (dir.Path() / "file/x").string() + " " + Data +
                     "small-input.txt"),
              1);
}

namespace {

// Reads from fd until text has arrived; gives everything read.
std::string ReadUntil(int fd, std::string& seen, const std::string& text)
{
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen;
}

} // namespace

TEST(ImfConvertProcess, AnInterruptStopsAfterTheLineAndCompletesTheBlock)
{
    // The run waits at the garbled line's question; an interrupt arrives, then
    // the answer OK: the stop is seen before the next line.
    TempDir dir;
    const std::string out = (dir.Path() / "out").string();
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 2);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        const std::string ini = Data + "station.ini", input = Data + "small-input.txt";
        ::execl(IMFCONVERT_PATH, IMFCONVERT_PATH, "--ini", ini.c_str(), "--out", out.c_str(), "--on-error", "ask",
                input.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    std::string err;
    ReadUntil(fromChild[0], err, "OK or Cancel? [o/c] ");
    ASSERT_NE(err.find("Error in line number 64"), std::string::npos) << err;
    ::kill(pid, SIGINT);
    ReadUntil(fromChild[0], err, "stopping after the current line");
    ASSERT_EQ(::write(toChild[1], "ok\n", 3), 3);
    ::close(toChild[1]);
    ReadUntil(fromChild[0], err, "\x01"); // to the end of the output
    ::close(fromChild[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), ExitCancelled) << err;
    EXPECT_NE(err.find("conversion of " + Data + "small-input.txt stopped"), std::string::npos) << err;
    // OK skipped the garbled line and the stop came before the next: the same
    // samples as a Cancel at that line, and the hour block is complete.
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"), ReadFileBytes(Data + "small-abort.TST"));
}
