// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/imfconvert_app.h"
#include "consolerun.h"
#include "cli/options.h"
#include "datafiles/filter.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

// Folder of this test's data files. The trailing slash lets a file name be appended directly, as
// in Data + "station.ini".
const std::string Data = IMF_TEST_DATA_DIR "/cli/";

// Returns text with every occurrence of from replaced by to. The recorded stdout files hold @OUT@
// where the output folder goes, so Replaced(file, "@OUT@", "/tmp/x/out/") gives the exact echo of
// a run writing under /tmp/x/out/.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The next search starts just past the inserted text, so a replacement that itself contains
    // from is never matched again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Fixture that gives every test a fresh temporary folder and calls ResetSettingsAndFilter after
// each test, so whatever state that call clears does not carry from one run into the next.
class ImfConvertTest : public ::testing::Test {
protected:
    // Runs after each test body, whether its expectations passed or failed.
    void TearDown() override
    {
        ResetSettingsAndFilter();
    }

    // Runs the program through RunConsole. The program's folder is the test's temporary folder
    // unless exeDir is given, so default settings and default output are looked for there.
    // inIsTerminal makes --on-error default to ask and answers prompts from input. errIsTerminal
    // turns on the progress bar.
    TConsoleRun Convert(const std::vector<std::string>& args, const std::string& input = "",
                        bool inIsTerminal = false, bool errIsTerminal = false, const std::string& exeDir = "")
    {
        // An empty exeDir stands for the temporary folder, so callers pass exeDir only when they
        // want another program folder.
        return RunConsole(args, exeDir.empty() ? Dir.Path().string() : exeDir, input, inIsTerminal, errIsTerminal);
    }

    // The converted file of the small input under the output folder.
    std::string Output() const { return ReadFileBytes(Dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"); }
    // The trailing slash matches how the echo writes the folder, so OutDir() can replace @OUT@ as
    // it stands.
    std::string OutDir() const { return (Dir.Path() / "out").string() + "/"; }
    // The recorded stdout file name, with @OUT@ replaced by this test's output folder.
    std::string ExpectedStdout(const std::string& name) const
    {
        return Replaced(ReadFileBytes(Data + name), "@OUT@", OutDir());
    }

    // A new folder for each test, since gtest builds a new fixture object per test.
    TempDir Dir;
};

// The summary line the program writes last on standard error. Summary(1, 3, 57, 0, 1) is the small
// input with its garbled line skipped: one file, three values, 57 grid times without a value, no
// component written as missing, and one prompt answered.
std::string Summary(int files, int values, int gridTimesMissing, int componentsMissing, int prompts)
{
    return "imfconvert: files written " + std::to_string(files) + ", values written " + std::to_string(values) +
           ", grid times missing " + std::to_string(gridTimesMissing) + ", components written as missing " +
           std::to_string(componentsMissing) + ", prompts answered " + std::to_string(prompts) + "\n";
}

const std::string DecodePrompt = "Could not decode string:\n<2005 01 01 10 02 02 1OO.22 -5.50 40000.25>\n"
                                 "Error in line number 64\nPress OK to continue and Cancel to abort\n";

} // namespace

// Skip: the day file, the echo on stdout and the whole of stderr are compared byte for byte with
// recorded results.
TEST_F(ImfConvertTest, SkipConvertsEveryLineWithExactFilesAndEcho)
{
    const TConsoleRun run =
        Convert({"--ini", Data + "station.ini", "--out", OutDir(), "--on-error", "skip", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-skip.TST"));
    EXPECT_EQ(run.Out, ExpectedStdout("small-skip.stdout"));
    EXPECT_EQ(run.Err, DecodePrompt + "OK\n" + Summary(1, 3, 57, 0, 1));
}

TEST_F(ImfConvertTest, AbortEndsAtTheGarbledLineWithStatus3)
{
    const TConsoleRun run =
        Convert({"--ini=" + Data + "station.ini", "--out=" + OutDir(), "--on-error=abort", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitCancelled);
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-abort.TST"));
    EXPECT_EQ(run.Out, ExpectedStdout("small-abort.stdout"));
    EXPECT_EQ(run.Err, DecodePrompt + "Cancel\n" + Summary(1, 2, 58, 0, 1) + "imfconvert: conversion of " + Data +
                           "small-input.txt cancelled\n");
}

// Neither --on-error nor a terminal is given: the run ends like the explicit abort above, with
// status 3 and the same file.
TEST_F(ImfConvertTest, WithoutATerminalTheDefaultIsAbort)
{
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--out", OutDir(), Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitCancelled);
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-abort.TST"));
}

// Each case gives the answers typed at the terminal. An empty mode leaves --on-error out to test
// the terminal default. An unknown word such as "maybe" is not taken as an answer, and empty input
// ends the run as Cancel would.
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
        // Clears the previous case's file, so this run writes Jan0105.TST again rather than a copy
        // beside it.
        fs::remove_all(Dir.Path() / "out");
        std::vector<std::string> args = {"--ini", Data + "station.ini", "--out", OutDir()};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        args.push_back(Data + "small-input.txt");
        // The third argument marks standard input as a terminal: that is what allows ask as the
        // default and the [o/c] question.
        const TConsoleRun run = Convert(args, c.answers, true);
        EXPECT_EQ(run.Status, c.status) << c.name;
        EXPECT_EQ(Output(), ReadFileBytes(Data + c.expected)) << c.name;
        // With ask, the question follows the decode text on stderr; the rest of stderr depends on
        // the answer and is not checked.
        EXPECT_TRUE(run.Err.starts_with(DecodePrompt + "OK or Cancel? [o/c] ")) << c.name << ":\n" << run.Err;
    }
}

// The coefficients of half.filter are used instead of those in station.ini, giving small-half.TST.
// --quiet leaves stdout empty.
TEST_F(ImfConvertTest, FilterFileTakesThePlaceOfTheSettingsCoefficients)
{
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--filter", Data + "half.filter", "--out",
                                     OutDir(), "--on-error", "skip", "--quiet", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-half.TST"));
    EXPECT_EQ(run.Out, "") << "--quiet";
}

// Three runs on one output folder. Without --replace a second run of the same day writes
// Jan0105_0.TST beside the first file. With --replace it writes over Jan0105.TST.
TEST_F(ImfConvertTest, ReplaceWritesOverADayFileOfTheSameName)
{
    const std::vector<std::string> skip = {"--ini", Data + "station.ini", "--out", OutDir(), "--on-error", "skip",
                                           "--quiet", Data + "small-input.txt"};
    std::vector<std::string> half = skip;
    // --filter goes in front; the order of options does not change the result.
    half.insert(half.begin(), {"--filter", Data + "half.filter"});
    std::vector<std::string> halfReplace = half;
    halfReplace.insert(halfReplace.begin(), "--replace");
    // Folder of the 2005-01-01 day file under the output folder.
    const fs::path day = Dir.Path() / "out/INTERMAGNET/2005/01";

    ASSERT_EQ(Convert(skip).Status, ExitDone);
    ASSERT_EQ(Convert(half).Status, ExitDone);
    EXPECT_EQ(ReadFileBytes(day / "Jan0105.TST"), ReadFileBytes(Data + "small-skip.TST"));
    EXPECT_EQ(ReadFileBytes(day / "Jan0105_0.TST"), ReadFileBytes(Data + "small-half.TST")) << "without: a copy";

    // The copy is removed first, so the single entry counted below shows that --replace itself
    // left neither a copy nor a leftover file.
    fs::remove(day / "Jan0105_0.TST");
    const TConsoleRun replaced = Convert(halfReplace);
    EXPECT_EQ(replaced.Status, ExitDone) << replaced.Err;
    EXPECT_EQ(ReadFileBytes(day / "Jan0105.TST"), ReadFileBytes(Data + "small-half.TST"));
    // Exactly one entry in the day folder: the replaced Jan0105.TST.
    EXPECT_EQ(std::distance(fs::directory_iterator(day), fs::directory_iterator()), 1) << "no copy, no leftover";
}

// Without --ini and --out, settings and output come from the program's folder. The settings are
// copied both to the temporary folder and to bin, and exeDir is bin, so output found under bin
// shows that the folder passed as the program's is the one used.
TEST_F(ImfConvertTest, DefaultsAreTheSettingsAndTheFolderOfTheProgram)
{
    fs::copy_file(Data + "station.ini", Dir.Path() / "imfencoder.ini");
    fs::create_directory(Dir.Path() / "bin");
    fs::copy_file(Data + "station.ini", Dir.Path() / "bin/imfencoder.ini");
    const std::string exeDir = (Dir.Path() / "bin").string();
    const TConsoleRun run = Convert({"--on-error", "skip", Data + "small-input.txt"}, "", false, false, exeDir);
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_EQ(ReadFileBytes(Dir.Path() / "bin/INTERMAGNET/2005/01/Jan0105.TST"), ReadFileBytes(Data + "small-skip.TST"));
    // The echo names files under the program folder followed by a slash.
    EXPECT_EQ(run.Out, Replaced(ReadFileBytes(Data + "small-skip.stdout"), "@OUT@", exeDir + "/"));
}

// A relative --out is resolved against the current folder, here the temporary one.
TEST_F(ImfConvertTest, EchoedNamesKeepARelativeOutputFolderAsGiven)
{
    const fs::path previous = fs::current_path();
    // Changes the process-wide current folder; it is restored right after the run, before any
    // check.
    fs::current_path(Dir.Path());
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--out", "rel/out", "--on-error", "skip",
                                     Data + "small-input.txt"});
    fs::current_path(previous);
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    // The echo keeps the folder as typed, rel/out/, not an absolute path.
    EXPECT_EQ(run.Out, Replaced(ReadFileBytes(Data + "small-skip.stdout"), "@OUT@", "rel/out/"));
    EXPECT_EQ(ReadFileBytes(Dir.Path() / "rel/out/INTERMAGNET/2005/01/Jan0105.TST"),
              ReadFileBytes(Data + "small-skip.TST"));
}

// A regular file named "file" stands where a folder is needed, so file/out cannot be created. The
// status is ExitFailure (1), stdout stays empty, and stderr names the input, the folder and the
// system's reason.
TEST_F(ImfConvertTest, AFolderThatCannotBeCreatedGivesStatus1WithTheReason)
{
    WriteFileBytes(Dir.Path() / "file", "x");
    const TConsoleRun run = Convert({"--ini", Data + "station.ini", "--out", (Dir.Path() / "file/out").string(),
                                     "--on-error", "skip", "--quiet", Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitFailure);
    EXPECT_EQ(run.Out, "");
    // The system's reason follows the message.
    EXPECT_EQ(run.Err, "imfconvert: " + Data + "small-input.txt: Could not create directory " +
                           (Dir.Path() / "file").string() + "/: File exists\n");
}

// Each case must end with ExitUsage, the exact message and nothing on stdout. The temporary folder
// holds no imfencoder.ini, so the cases without --ini report it missing from there.
TEST_F(ImfConvertTest, UsageAndSettingsErrorsGiveStatus2)
{
    const std::string input = Data + "small-input.txt";
    const std::string ini = Data + "station.ini";
    // An input file with no lines at all.
    WriteFileBytes(Dir.Path() / "empty.txt", "");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The --days cases cover a date that does not exist (February 30), a date that is not in
    // YYYY-MM-DD form, and a range whose last day comes before its first.
    const Case cases[] = {
        {{}, "imfconvert: INPUT is required\nTry imfconvert --help\n"},
        {{"--fast", input}, "imfconvert: The following argument was not expected: --fast\nTry imfconvert --help\n"},
        {{"--on-error", "never", input},
         "imfconvert: --on-error: never not in {ask,skip,abort}\nTry imfconvert --help\n"},
        {{input, "--out"}, "imfconvert: --out: 1 required DIR missing\nTry imfconvert --help\n"},
        {{"--ini=", input}, "imfconvert: --ini: needs a value\nTry imfconvert --help\n"},
        {{"--filter", "", input}, "imfconvert: --filter: needs a value\nTry imfconvert --help\n"},
        {{"--days", "2024-02-30", input},
         "imfconvert: --days: takes FIRST or FIRST..LAST, dates as YYYY-MM-DD, not \"2024-02-30\"\n"
         "Try imfconvert --help\n"},
        {{"--days=2024-3-1", input},
         "imfconvert: --days: takes FIRST or FIRST..LAST, dates as YYYY-MM-DD, not \"2024-3-1\"\n"
         "Try imfconvert --help\n"},
        {{"--days", "2024-03-02..2024-03-01", input},
         "imfconvert: --days: the last day 2024-03-01 is before the first 2024-03-02\nTry imfconvert --help\n"},
        {{"--ini", Data + "none.ini", input}, "imfconvert: settings file " + Data + "none.ini not found\n"},
        {{"--ini", ini, "--filter", Data + "none.filter", input},
         "imfconvert: filter file " + Data + "none.filter not found\n"},
        {{"--ini", Data + "no-filter.ini", input},
         "imfconvert: Intermagnet digital filter not defined! No filter coefficients in " + Data +
             "no-filter.ini; give a filter file with --filter FILE.\n"},
        // No settings file beside the program: never placeholder header texts in the files.
        {{input}, "imfconvert: settings file " + Dir.Path().string() +
                      "/imfencoder.ini not found; give one with --ini FILE, or set the station and filter in the "
                      "window, which keeps them there\n"},
        {{"--filter", Data + "half.filter", input},
         "imfconvert: settings file " + Dir.Path().string() +
             "/imfencoder.ini not found; give one with --ini FILE, or set the station and filter in the "
             "window, which keeps them there\n"},
        {{"--ini", Data + "bad-key.ini", input},
         "imfconvert: Invalid filter coefficient C1 \"0,5\" in " + Data + "bad-key.ini\n"},
        {{"--ini", ini, "--filter", Data + "bad-key.ini", input},
         "imfconvert: Invalid filter coefficient C1 \"0,5\" in " + Data + "bad-key.ini\n"},
        {{"--ini", ini, Data + "none.txt"},
         "imfconvert: Cannot open " + Data + "none.txt: No such file or directory\n"},
        {{"--ini", ini, (Dir.Path() / "empty.txt").string()},
         "imfconvert: the input file " + (Dir.Path() / "empty.txt").string() + " holds no lines\n"},
        {{"--ini", ini, input, Data + "none.txt"},
         "imfconvert: Cannot open " + Data + "none.txt: No such file or directory\n"},
    };
    // The cases share the temporary folder; none may convert anything.
    for (const Case& c : cases) {
        const TConsoleRun run = Convert(c.args);
        EXPECT_EQ(run.Status, ExitUsage) << run.Err;
        EXPECT_EQ(run.Err, c.err);
        EXPECT_EQ(run.Out, "");
    }
    // Without --out the output would go under the program folder, the temporary one; no
    // INTERMAGNET there means no case started a conversion.
    EXPECT_FALSE(fs::exists(Dir.Path() / "INTERMAGNET")) << "nothing converted";
}

// --help prints exactly ImfConvertUsage() on stdout, with status 0.
TEST_F(ImfConvertTest, HelpPrintsTheUsage)
{
    const TConsoleRun run = Convert({"--help"});
    EXPECT_EQ(run.Status, ExitDone);
    EXPECT_EQ(run.Out, ImfConvertUsage());
    EXPECT_TRUE(run.Out.starts_with("Usage: imfconvert [OPTIONS] INPUT...\n")) << run.Out;
    // Each option must start a line indented by two spaces, as the "\n  " prefix requires.
    for (const char* option : {"--ini FILE", "--filter FILE", "--out DIR", "--on-error MODE:{ask,skip,abort}",
                               "--days FIRST[..LAST]", "--replace", "-q,--quiet", "-h,--help"})
        EXPECT_NE(run.Out.find("\n  " + std::string(option)), std::string::npos) << option;
    EXPECT_EQ(run.Err, "");
}

// Runs once with stderr not a terminal and once with it a terminal. Only the second may draw the
// bar, and stdout must be the same in both runs.
TEST_F(ImfConvertTest, AProgressBarOnlyWhenStandardErrorIsATerminal)
{
    const std::vector<std::string> args = {"--ini", Data + "station.ini", "--out", OutDir(), "--on-error", "skip",
                                           Data + "small-input.txt"};
    const TConsoleRun plain = Convert(args);
    // No carriage return at all: without a terminal no bar is drawn.
    EXPECT_EQ(plain.Err.find('\r'), std::string::npos);
    // Removes the first run's file, so the second writes Jan0105.TST and not a copy beside it.
    fs::remove_all(Dir.Path() / "out");
    const TConsoleRun terminal = Convert(args, "", false, true);
    EXPECT_EQ(terminal.Status, ExitDone);
    // The bar is 40 columns wide; each redraw starts with a carriage return, beginning empty at
    // 0%.
    EXPECT_NE(terminal.Err.find("\r[" + std::string(40, ' ') + "] 0%"), std::string::npos) << terminal.Err;
    // The bar counts the bytes read: full once the last line is read.
    EXPECT_NE(terminal.Err.find("\r[" + std::string(40, '#') + "] 100%"), std::string::npos) << terminal.Err;
    // "\r\033[K" returns to the start of the line and clears it to the end, so the summary
    // replaces the bar instead of following it.
    EXPECT_TRUE(terminal.Err.ends_with("\r\033[K" + Summary(1, 3, 57, 0, 1))) << "the bar is taken off at the end";
    EXPECT_NE(terminal.Err.find(DecodePrompt), std::string::npos);
    EXPECT_EQ(terminal.Out, plain.Out);
}

// --version prints the project version on stdout, and --quiet does not suppress it.
TEST_F(ImfConvertTest, VersionIsTheProjects)
{
    for (const char* option : {"--version", "--version --quiet"}) {
        std::vector<std::string> args;
        // Splits the option string on spaces into separate arguments.
        std::istringstream words(option);
        for (std::string word; words >> word;)
            args.push_back(word);
        const TConsoleRun run = Convert(args);
        EXPECT_EQ(run.Status, ExitDone) << option;
        EXPECT_EQ(run.Out, std::string("imfconvert ") + IMF_VERSION + "\n") << option;
        EXPECT_EQ(run.Err, "") << option;
    }
}

// The daily job's contract: a day that --days names and that gets no file is a failure, and a
// day written only in part says so with its first and last value.
TEST_F(ImfConvertTest, ADayOfDaysWithoutAFileEndsWithStatus4)
{
    // The small input covers 2005-01-01 10:00:58 to 10:03:01. So 2005-01-02 gets no file, and the
    // 2005-01-01 file holds values only from 10:01 to 10:03.
    const std::string input = Data + "small-input.txt"; // 2005-01-01 10:00:58 to 10:03:01
    const std::string noFile =
        "imfconvert: 2005-01-02 (--days): no file written, the inputs give no value of that day\n";
    const std::string inPart = "imfconvert: 2005-01-01 written in part: first value 10:01, last value 10:03\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        bool written;
    };
    // Notices follow the summary. --quiet drops the summary but keeps the notices. The "in part"
    // notice appears only for a day that --days names. Even without a file the summary counts the
    // one prompt answered.
    const Case cases[] = {
        {{"--days", "2005-01-02"}, ExitDayMissing, Summary(0, 0, 0, 0, 1) + noFile, false},
        {{"--days", "2005-01-02", "--quiet"}, ExitDayMissing, noFile, false},
        {{"--days", "2005-01-01..2005-01-02"}, ExitDayMissing, Summary(1, 3, 57, 0, 1) + inPart + noFile, true},
        {{"--days", "2005-01-01"}, ExitDone, Summary(1, 3, 57, 0, 1) + inPart, true},
        {{"--days", "2005-01-01", "--quiet"}, ExitDone, "", true},
        {{}, ExitDone, Summary(1, 3, 57, 0, 1), true}, // without --days no day is named
    };
    for (const Case& c : cases) {
        fs::remove_all(Dir.Path() / "out");
        // Skip answers the garbled line's prompt by itself, so every case shows the same prompt
        // first.
        std::vector<std::string> args = {"--ini", Data + "station.ini", "--out", OutDir(), "--on-error", "skip",
                                         "--replace"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(input);
        const TConsoleRun run = Convert(args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(run.Status, c.status) << what;
        EXPECT_EQ(run.Err, DecodePrompt + "OK\n" + c.err) << what; // the skipped line's prompt first
        EXPECT_EQ(fs::exists(Dir.Path() / "out/INTERMAGNET/2005/01/Jan0105.TST"), c.written) << what;
        // A day without values never leaves a file, not even an empty one.
        EXPECT_FALSE(fs::exists(Dir.Path() / "out/INTERMAGNET/2005/01/Jan0205.TST")) << what;
    }
}

// Installed, or in a folder it cannot write: the user's settings file and the current folder, said on
// standard error, and never a file beside the program.
TEST_F(ImfConvertTest, AnInstalledProgramReadsTheUsersSettingsAndWritesInTheCurrentFolder)
{
    // Program places as for an installed program: not beside the program, with settings in a
    // per-user file. It is called three times: before that file exists, after it is copied, and
    // with --ini and --out given.
    fs::create_directories(Dir.Path() / "usr/bin");
    fs::create_directories(Dir.Path() / "work");
    // BesideProgram false: settings come from SettingsFile and output goes under the current
    // folder, not ProgramDir.
    TProgramPlaces places;
    places.ProgramDir = (Dir.Path() / "usr/bin").string();
    places.BesideProgram = false;
    places.SettingsFile = (Dir.Path() / "config/imfencoder/imfencoder.ini").string();
    places.ExampleSettings = Data + "station.ini";
    const fs::path previous = fs::current_path();
    // The current folder is changed so that output under the current folder lands in work.
    fs::current_path(Dir.Path() / "work");
    const auto convert = [&](std::vector<std::string> args) {
        std::istringstream in;
        std::ostringstream out, err;
        // Calls the program directly with string streams and the chosen places, instead of through
        // RunConsole.
        const int status = RunImfConvert(args, places, {in, out, err, false, false, false});
        return TConsoleRun{status, out.str(), err.str()};
    };
    // Run before the settings file exists: the message points to ExampleSettings as the file to
    // copy.
    const TConsoleRun missing = convert({"--on-error", "skip", Data + "small-input.txt"});
    fs::create_directories(Dir.Path() / "config/imfencoder");
    fs::copy_file(Data + "station.ini", places.SettingsFile);
    const TConsoleRun run = convert({"--on-error", "skip", Data + "small-input.txt"});
    const TConsoleRun given = convert({"--ini", Data + "station.ini", "--out", "given", "--on-error", "skip",
                                       "--quiet", Data + "small-input.txt"});
    // Restored before the checks.
    fs::current_path(previous);

    EXPECT_EQ(missing.Status, ExitUsage);
    EXPECT_EQ(missing.Err, "imfconvert: settings file " + places.SettingsFile +
                               " not found; give one with --ini FILE, or copy the example settings " + Data +
                               "station.ini there\n");
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    // With default places the program first says where the settings came from and where the output
    // goes; then come the prompt and the summary.
    EXPECT_EQ(run.Err, "imfconvert: settings from " + places.SettingsFile +
                           " (nothing is written in the program's folder " + places.ProgramDir + ")\n"
                           "imfconvert: output under the current folder " + (Dir.Path() / "work").string() + "\n" +
                           DecodePrompt + "OK\n" + Summary(1, 3, 57, 0, 1));
    // With output under the current folder, the echo names the files relative to it, so @OUT@
    // becomes nothing.
    EXPECT_EQ(run.Out, Replaced(ReadFileBytes(Data + "small-skip.stdout"), "@OUT@", ""));
    EXPECT_EQ(ReadFileBytes(Dir.Path() / "work/INTERMAGNET/2005/01/Jan0105.TST"), ReadFileBytes(Data + "small-skip.TST"));
    // Given folders are used as they are, without a word.
    EXPECT_EQ(given.Status, ExitDone) << given.Err;
    // With --ini and --out given, neither place is announced, and --quiet drops the summary: only
    // the prompt is left.
    EXPECT_EQ(given.Err, DecodePrompt + "OK\n");
    EXPECT_EQ(ReadFileBytes(Dir.Path() / "work/given/INTERMAGNET/2005/01/Jan0105.TST"),
              ReadFileBytes(Data + "small-skip.TST"));
    // Nothing is written in the program's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(places.ProgramDir), fs::directory_iterator()), 0);
}

// Cases give the input, the lines read and the prompts answered. /dev/null reads 0 lines. The
// header-only file reads 3 lines with no prompt. In garbled.txt each of the 2 lines is prompted
// and skipped. Every case ends with ExitUsage and writes nothing.
TEST_F(ImfConvertTest, AnInputWithoutASampleEndsWithStatus2NamingWhy)
{
    // Nothing to convert is no success: /dev/null, an IAGA-2002 header without
    // data, lines none of which decodes (answered skip).
    const std::string ini = Data + "station.ini";
    const std::string headerOnly = (Dir.Path() / "header.sec").string();
    WriteFileBytes(headerOnly, " Format                 IAGA-2002                                    |\n"
                               " IAGA CODE              TST                                          |\n"
                               "DATE       TIME         DOY     TSTX      TSTY      TSTZ      TSTF   |\n");
    const std::string garbled = (Dir.Path() / "garbled.txt").string();
    // A line with tabs and a line of words: neither decodes as a sample.
    WriteFileBytes(garbled, "2005\t01\t01 10 00 00 1 2 3\nnot a line\n");
    struct Case {
        std::string input;
        int lines;
        int prompts;
    };
    const Case cases[] = {{"/dev/null", 0, 0}, {headerOnly, 3, 0}, {garbled, 2, 2}};
    for (const Case& c : cases) {
        const TConsoleRun run = Convert({"--ini", ini, "--out", OutDir(), "--on-error", "skip", c.input});
        EXPECT_EQ(run.Status, ExitUsage) << c.input << ": " << run.Err;
        // Only the end of stderr is checked, since the prompts before it vary by case.
        EXPECT_TRUE(run.Err.ends_with(Summary(0, 0, 0, 0, c.prompts) + "imfconvert: " + c.input +
                                      ": no line of the input is a sample (" + std::to_string(c.lines) +
                                      " lines read): no file written\n"))
            << c.input << ": " << run.Err;
        EXPECT_FALSE(fs::exists(Dir.Path() / "out")) << c.input;
    }
}

// An empty file next to an input with samples only warns, and the conversion succeeds. If all
// inputs are empty the run fails, naming the first and last of them joined by "...".
TEST_F(ImfConvertTest, AnEmptyInputAmongOthersIsAWarningOnlyAllEmptyAnError)
{
    const std::string ini = Data + "station.ini";
    const std::string empty = (Dir.Path() / "empty.txt").string();
    const std::string empty2 = (Dir.Path() / "empty2.txt").string();
    WriteFileBytes(empty, "");
    WriteFileBytes(empty2, "");
    const TConsoleRun run = Convert({"--ini", ini, "--out", OutDir(), "--on-error", "skip", "--quiet", empty,
                                     Data + "small-input.txt"});
    EXPECT_EQ(run.Status, ExitDone) << run.Err;
    EXPECT_TRUE(run.Err.starts_with("imfconvert: warning: the input file " + empty + " holds no lines\nIn " + Data +
                                    "small-input.txt:\n" + DecodePrompt))
        << run.Err;
    EXPECT_EQ(Output(), ReadFileBytes(Data + "small-skip.TST"));

    const TConsoleRun none = Convert({"--ini", ini, "--out", OutDir(), empty, empty2});
    EXPECT_EQ(none.Status, ExitUsage);
    EXPECT_EQ(none.Err, "imfconvert: the input files " + empty + " ... " + empty2 + " hold no lines\n");
}

// Each case writes a settings file and lists the missing [Intermagnet] keys in the order the
// message gives them. With no [Intermagnet] section, all six keys are named.
TEST_F(ImfConvertTest, ASettingsFileWithoutTheStationKeysEndsWithStatus2NamingThem)
{
    // Placeholder headers ("IDC MAR1524 ... COMP R GIN COLALONG") are refused before anything is written.
    struct Case {
        std::string ini;
        std::string keys;
    };
    const Case cases[] = {
        {"[Filter]\nC0=1\n", "IDC, COMP, GIN, COLA, LONG, DECBAS"},
        {"[Intermagnet]\nIDC=TST\nCOMP=XYZF\nCOLA=0339\nLONG=3567\n[Filter]\nC0=1\n", "GIN, DECBAS"},
    };
    // Both cases reuse partial.ini, and no --out folder may appear.
    for (const Case& c : cases) {
        const std::string ini = (Dir.Path() / "partial.ini").string();
        WriteFileBytes(ini, c.ini);
        const TConsoleRun run = Convert({"--ini", ini, "--out", OutDir(), Data + "small-input.txt"});
        EXPECT_EQ(run.Status, ExitUsage) << run.Err;
        EXPECT_EQ(run.Err, "imfconvert: The settings lack the keys " + c.keys +
                               " of section [Intermagnet]: the day files' headers would hold placeholders (" + ini +
                               ")\n");
        EXPECT_FALSE(fs::exists(Dir.Path() / "out"));
    }
}

// The usage's first paragraph and the manual page's DESCRIPTION must both name the input formats.
TEST_F(ImfConvertTest, TheHelpSaysWhichInputsItReads)
{
    // The first paragraph names every input format, as the manual page does.
    const std::string usage = ImfConvertUsage();
    // Skips the first blank-line break (after the Usage line) and cuts at the second, so first is
    // the Usage line plus the paragraph after it.
    const std::string first = usage.substr(0, usage.find("\n\n", usage.find("\n\n") + 2));
    EXPECT_NE(first.find("IAGA-2002 one-second files"), std::string::npos) << first;
    EXPECT_NE(first.find("year month day hour minute second"), std::string::npos) << first;
    EXPECT_NE(first.find("miniSEED"), std::string::npos) << first;
    const std::string page = ReadFileBytes(IMF_SOURCE_DIR "/doc/man/imfconvert.1");
    // Takes the text from .SH DESCRIPTION up to the first .PP anywhere in the page.
    const std::string description = page.substr(page.find(".SH DESCRIPTION"), page.find(".PP") - page.find(".SH DESCRIPTION"));
    EXPECT_NE(description.find("IAGA-2002 one-second files"), std::string::npos) << description;
    EXPECT_NE(description.find("miniSEED"), std::string::npos) << description;
}
