// SPDX-License-Identifier: BSD-3-Clause
// The real imfconvert program: exit statuses, signals and pipes. Every wait is
// on what the program says or on its end, never on time.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "childprocess.h"
#include "cli/imfconvert_app.h"
#include "cli/options.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

const std::string Data = IMF_TEST_DATA_DIR "/cli/";
const std::string Examples = IMF_SOURCE_DIR "/examples/";
const std::string Program = IMFCONVERT_PATH;

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A file descriptor the test opens for a child's stream.
class TFd {
public:
    TFd(const char* path, int flags)
        : Fd(::open(path, flags | O_CLOEXEC))
    {
    }
    ~TFd() { TChildProcess::Close(Fd); }
    int Fd;
};

} // namespace

TEST(ImfConvertProcess, TheProgramReportsItsStatus)
{
    TempDir dir;
    const std::string out = (dir.Path() / "out").string();
    auto status = [&](const std::string& args) {
        const std::string command = Program + " " + args + " >" + (dir.Path() / "stdout").string() + " 2>" +
                                    (dir.Path() / "stderr").string() + " </dev/null";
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

TEST(ImfConvertProcess, AnInterruptStopsAfterTheLineAndCompletesTheBlock)
{
    // The run waits at the garbled line's question; an interrupt arrives, then
    // the answer OK: the stop is seen before the next line.
    TempDir dir;
    const TFd devNull("/dev/null", O_WRONLY);
    TChildProcess child({Program, "--ini", Data + "station.ini", "--out", (dir.Path() / "out").string(),
                         "--on-error", "ask", Data + "small-input.txt"},
                        {.Out = devNull.Fd});
    std::string err;
    ASSERT_TRUE(TChildProcess::ReadUntil(child.Err, err, "OK or Cancel? [o/c] ")) << err;
    ASSERT_NE(err.find("Error in line number 64"), std::string::npos) << err;
    ::kill(child.Pid, SIGINT);
    // The notice comes after the stop was requested: answering now cannot outrun it.
    ASSERT_TRUE(TChildProcess::ReadUntil(child.Err, err, "stopping after the current line")) << err;
    ASSERT_EQ(::write(child.In, "ok\n", 3), 3);
    TChildProcess::Close(child.In);
    err += TChildProcess::ReadAll(child.Err);
    EXPECT_EQ(child.Wait(), ExitCancelled) << err;
    EXPECT_EQ(Occurrences(err, "stopping after the current line"), 1u) << err;
    EXPECT_NE(err.find("conversion of " + Data + "small-input.txt stopped"), std::string::npos) << err;
    // OK skipped the garbled line and the stop came before the next: the same
    // samples as a Cancel at that line, and the hour block is complete.
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"), ReadFileBytes(Data + "small-abort.TST"));
}

TEST(ImfConvertProcess, ASignalWhileTheSettingsAreReadEndsAtOnceWithNothingWritten)
{
    // The settings file is a pipe: the program waits in it for as long as the
    // test holds its other end, and the signal comes then.
    for (const int signal : {SIGINT, SIGTERM}) {
        TempDir dir;
        const fs::path ini = dir.Path() / "station.ini";
        ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
        const TFd devNull("/dev/null", O_WRONLY);
        TChildProcess child({Program, "--ini", ini.string(), "--out", (dir.Path() / "out").string(), "--on-error",
                             "skip", Data + "small-input.txt"},
                            {.Out = devNull.Fd});
        const int settings = ::open(ini.c_str(), O_WRONLY | O_CLOEXEC); // returns once the program opened it
        ASSERT_GE(settings, 0);
        ::kill(child.Pid, signal);
        // Had the signal not ended it, these settings would let the conversion run.
        const std::string text = ReadFileBytes(Data + "station.ini");
        const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
        [[maybe_unused]] const ssize_t written = ::write(settings, text.data(), text.size());
        ::close(settings);
        std::signal(SIGPIPE, oldPipe);
        const std::string err = TChildProcess::ReadAll(child.Err);
        EXPECT_EQ(child.Wait(), ExitCancelled) << signal << ": " << err;
        EXPECT_EQ(err, "imfconvert: stopped before the conversion began\n") << signal;
        EXPECT_FALSE(fs::exists(dir.Path() / "out")) << signal << ": nothing written";
    }
}

namespace {

// An environment variable set for the children a test starts, put back after.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const std::string& value)
        : FName(name)
    {
        if (const char* old = std::getenv(name))
            FOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~TEnvironmentVariable()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

} // namespace

TEST(ImfConvertProcess, ASignalInTheProgramsFirstMomentsEndsItWithStatus3)
{
    // The signal comes while the program's libraries start, before its main
    // (a preloaded library raises it there): the program's own handler takes it.
    TempDir dir;
    const TFd devNull("/dev/null", O_WRONLY);
    const TEnvironmentVariable preload("LD_PRELOAD", RAISEATSTART_PATH);
    // Under AddressSanitizer its runtime would otherwise insist on coming first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const TEnvironmentVariable asanOptions("ASAN_OPTIONS",
                                           (asan ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0");
    TChildProcess child({Program, "--ini", Data + "station.ini", "--out", (dir.Path() / "out").string(), "--on-error",
                         "skip", Data + "small-input.txt"},
                        {.Out = devNull.Fd});
    TChildProcess::Close(child.In);
    const std::string err = TChildProcess::ReadAll(child.Err);
    EXPECT_EQ(child.Wait(), ExitCancelled) << "-1 is an end by the signal; " << err;
    EXPECT_EQ(err, "imfconvert: stopped before the conversion began\n");
    EXPECT_FALSE(fs::exists(dir.Path() / "out")) << "nothing written";
}

namespace {

// The example day converted with its echo thrown away: the files a cut echo must leave.
std::string ExampleDayFile(const fs::path& out)
{
    const TFd devNull("/dev/null", O_WRONLY);
    TChildProcess child({Program, "--ini", Examples + "imfencoder.ini", "--out", out.string(), "--on-error", "skip",
                         "--quiet", Examples + "example-day.txt"},
                        {.Out = devNull.Fd});
    TChildProcess::Close(child.In);
    TChildProcess::ReadAll(child.Err);
    EXPECT_EQ(child.Wait(), ExitDone);
    return ReadFileBytes(out / "INTERMAGNET/2024/03/Mar1524.TST");
}

const std::string EchoCut = "imfconvert: writing standard output failed; the echo was cut there, the conversion went on\n";

} // namespace

TEST(ImfConvertProcess, AClosedPipeEndsTheEchoNotTheConversion)
{
    // As "imfconvert ... | head -1": the reader takes one line and goes. The
    // pipe holds far less than a day's echo, so the program is still echoing then.
    TempDir dir;
    const std::string expected = ExampleDayFile(dir.Path() / "whole");
    ASSERT_EQ(expected.size(), 24u * 31u * 64u);
    TChildProcess child({Program, "--ini", Examples + "imfencoder.ini", "--out", (dir.Path() / "out").string(),
                         "--on-error", "skip", Examples + "example-day.txt"},
                        {.OutPipeSize = 4096});
    TChildProcess::Close(child.In);
    std::string firstLine;
    ASSERT_TRUE(TChildProcess::ReadUntil(child.Out, firstLine, "\n"));
    TChildProcess::Close(child.Out);
    const std::string err = TChildProcess::ReadAll(child.Err);
    EXPECT_EQ(child.Wait(), ExitDone) << err;
    EXPECT_TRUE(firstLine.starts_with("New file : " + dir.Path().string() + "/out/INTERMAGNET/2024/03/Mar1524.TST"))
        << firstLine;
    EXPECT_EQ(Occurrences(err, EchoCut), 1u) << err;
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out/INTERMAGNET/2024/03/Mar1524.TST"), expected);
}

TEST(ImfConvertProcess, AFullOutputEndsTheEchoNotTheConversion)
{
    TempDir dir;
    const std::string expected = ExampleDayFile(dir.Path() / "whole");
    const TFd full("/dev/full", O_WRONLY);
    ASSERT_GE(full.Fd, 0);
    TChildProcess child({Program, "--ini", Examples + "imfencoder.ini", "--out", (dir.Path() / "out").string(),
                         "--on-error", "skip", Examples + "example-day.txt"},
                        {.Out = full.Fd});
    TChildProcess::Close(child.In);
    const std::string err = TChildProcess::ReadAll(child.Err);
    EXPECT_EQ(child.Wait(), ExitDone) << err;
    EXPECT_EQ(Occurrences(err, EchoCut), 1u) << err;
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out/INTERMAGNET/2024/03/Mar1524.TST"), expected);
}

namespace {

std::string DecodeText()
{
    return "Could not decode string:\n<2005 01 01 10 02 02 1OO.22 -5.50 40000.25>\nError in line number 64\n"
           "Press OK to continue and Cancel to abort\nOK\n";
}

std::string SummaryLine(int files, int values, int gridTimesMissing, int componentsMissing, int prompts)
{
    return "imfconvert: files written " + std::to_string(files) + ", values written " + std::to_string(values) +
           ", grid times missing " + std::to_string(gridTimesMissing) + ", components written as missing " +
           std::to_string(componentsMissing) + ", prompts answered " + std::to_string(prompts) + "\n";
}

// One day of one-second samples as a raw daily file: a slow variation, two decimals.
void WriteRawDay(const fs::path& path, int day)
{
    std::string text;
    text.reserve(86400 * 44);
    char line[80];
    for (int s = 0; s < 86400; ++s) {
        const int t = (day - 14) * 86400 + s;
        std::snprintf(line, sizeof line, "2024 03 %02d %02d %02d %02d %.2f %.2f %.2f\n", day, s / 3600, s / 60 % 60,
                      s % 60, 17300.0 + 20.0 * std::sin(t / 20000.0), -410.0 + 5.0 * std::cos(t / 7000.0),
                      46480.0 + 0.001 * (t % 1000));
        text += line;
    }
    WriteFileBytes(path, text);
}

// Every file under folder, relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder).string());
    return files;
}

// Runs the program to its end with standard input closed.
struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

TRun RunToEnd(const std::vector<std::string>& args)
{
    TChildProcess child(args, {});
    TChildProcess::Close(child.In);
    TRun run{0, "", ""};
    child.ReadBoth(run.Out, run.Err);
    run.Status = child.Wait();
    return run;
}

} // namespace

TEST(ImfConvertProcess, ThreeDailyFilesAndDaysGiveTheMiddleDayWholeAndNoOtherFile)
{
    TempDir dir;
    std::vector<std::string> args = {Program, "--ini", Examples + "imfencoder.ini", "--out",
                                     (dir.Path() / "out").string(), "--on-error", "abort", "--quiet",
                                     "--days", "2024-03-15"};
    for (const int day : {14, 15, 16}) {
        const fs::path raw = dir.Path() / ("202403" + std::to_string(day) + ".txt");
        WriteRawDay(raw, day);
        args.push_back(raw.string());
    }
    const TRun quiet = RunToEnd(args);
    EXPECT_EQ(quiet.Status, ExitDone) << quiet.Err;
    EXPECT_EQ(quiet.Err, "") << "--quiet: no summary";
    EXPECT_EQ(FilesUnder(dir.Path() / "out"), std::vector<std::string>{"INTERMAGNET/2024/03/Mar1524.TST"});
    const std::string file = ReadFileBytes(dir.Path() / "out/INTERMAGNET/2024/03/Mar1524.TST");
    EXPECT_EQ(file.size(), 24u * 31u * 64u);
    EXPECT_EQ(file.find("9999999"), std::string::npos) << "1440 values, 00:00 and 23:59 included";

    // Without --quiet the summary says so too; --replace keeps the one file.
    args.erase(std::find(args.begin(), args.end(), "--quiet"));
    args.insert(args.begin() + 1, "--replace");
    TChildProcess child(args, {});
    TChildProcess::Close(child.In);
    std::string echo;
    ASSERT_TRUE(TChildProcess::ReadUntil(child.Out, echo, "RRRRRRRRRRRRRRRR\n"));
    EXPECT_TRUE(echo.starts_with("New file : " + dir.Path().string() + "/out/INTERMAGNET/2024/03/Mar1524.TST created\n"))
        << echo;
    TChildProcess::ReadAll(child.Out);
    const std::string err = TChildProcess::ReadAll(child.Err);
    EXPECT_EQ(child.Wait(), ExitDone) << err;
    EXPECT_EQ(err, SummaryLine(1, 1440, 0, 0, 0));
    EXPECT_EQ(FilesUnder(dir.Path() / "out"), std::vector<std::string>{"INTERMAGNET/2024/03/Mar1524.TST"});
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out/INTERMAGNET/2024/03/Mar1524.TST"), file);
}

TEST(ImfConvertProcess, APromptInTheSecondInputNamesItsFileAndItsOwnLineNumber)
{
    // The small input cut in two after its 60th line: the garbled line 64 is line 4 of the second file.
    TempDir dir;
    const std::string whole = ReadFileBytes(Data + "small-input.txt");
    std::size_t cut = 0;
    for (int i = 0; i < 60; ++i)
        cut = whole.find('\n', cut) + 1;
    const std::string first = (dir.Path() / "first.txt").string(), second = (dir.Path() / "second.txt").string();
    WriteFileBytes(first, whole.substr(0, cut));
    WriteFileBytes(second, whole.substr(cut));
    const TRun run = RunToEnd({Program, "--ini", Data + "station.ini", "--out", (dir.Path() / "out").string(),
                               "--on-error", "skip", first, second});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(run.Err, "In " + second + ":\nCould not decode string:\n<2005 01 01 10 02 02 1OO.22 -5.50 40000.25>\n"
                       "Error in line number 4\nPress OK to continue and Cancel to abort\nOK\n" +
                           SummaryLine(1, 3, 57, 0, 1));
    // One series: the same file and echo as the input in one piece.
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"), ReadFileBytes(Data + "small-skip.TST"));
    EXPECT_EQ(run.Out, Replaced(ReadFileBytes(Data + "small-skip.stdout"), "@OUT@", (dir.Path() / "out").string() + "/"));
}

TEST(ImfConvertProcess, AComponentThatCannotBeShownIsToldAndCounted)
{
    TempDir dir;
    const std::string input = (dir.Path() / "spike.txt").string();
    WriteFileBytes(input, Replaced(ReadFileBytes(Data + "small-input.txt"), "2005 01 01 10 01 00 100.60",
                                   "2005 01 01 10 01 00 9.9e9"));
    const TRun run = RunToEnd({Program, "--ini", Data + "station.ini", "--out", (dir.Path() / "out").string(),
                               "--on-error", "skip", input});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    // 10:01 is decided before the garbled line at 10:02:02 is reached.
    EXPECT_EQ(run.Err, "imfconvert: 2005-01-01 10:01:00 component 1 (X) cannot be shown: written as missing\n" +
                           DecodeText() + SummaryLine(1, 3, 57, 1, 1));
    EXPECT_NE(run.Out.find("9999999     -55  400002 999999"), std::string::npos) << run.Out;
}
