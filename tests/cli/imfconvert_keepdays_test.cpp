// SPDX-License-Identifier: BSD-3-Clause
// No run loses a day: a --replace run that is stopped or cancelled, input files
// that overlap in time, a step back in the input; and the summary's figures are
// what imfcheck counts in the files written. The real imfconvert and imfcheck
// as child processes; every wait is on what the program says or on its end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "childprocess.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

const std::string Data = IMF_TEST_DATA_DIR "/cli/";
const std::string Examples = IMF_SOURCE_DIR "/examples/";

struct TRun {
    int Status = -2;
    std::string Out;
    std::string Err;
};

// Runs program with args to its end, standard input closed.
TRun RunToEnd(const std::string& program, const std::vector<std::string>& args, rlim_t fileSizeLimit = 0)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    TChildProcess child(argv, {.FileSizeLimit = fileSizeLimit});
    TChildProcess::Close(child.In);
    TRun run;
    child.ReadBoth(run.Out, run.Err);
    run.Status = child.Wait();
    return run;
}

TRun Convert(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0)
{
    return RunToEnd(IMFCONVERT_PATH, args, fileSizeLimit);
}

// One-second samples of March 2024 from second `from` of day firstDay on (it may run into
// the next days). The values depend on the time alone, so that two files holding the same
// time hold the same sample; level moves the first component, so that two runs differ.
std::string Samples(int firstDay, std::int64_t from, std::int64_t count, double level = 17300.0)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 48);
    char line[96];
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t t = from + i;
        const int day = firstDay + static_cast<int>(t / 86400);
        const int s = static_cast<int>(t % 86400);
        const double a = static_cast<double>((day - 1) * 86400 + s);
        std::snprintf(line, sizeof line, "2024 03 %02d %02d %02d %02d %.2f %.2f %.2f\n", day, s / 3600, s / 60 % 60,
                      s % 60, level + 20.0 * std::sin(a / 20000.0), -410.0 + 5.0 * std::cos(a / 7000.0),
                      46480.0 + 0.001 * std::fmod(a, 1000.0));
        text += line;
    }
    return text;
}

// Two files' bytes alike; else where they first differ (a day file is too long to print whole).
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << at << ": \"" << actual.substr(at, 40)
                                         << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

// Every file under folder, relative to it.
std::set<std::string> FilesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

// The example day's settings (the 91-tap filter) with the IAGA-2002 station values.
std::string IagaIni(const TempDir& dir)
{
    const fs::path ini = dir.Path() / "iaga.ini";
    WriteFileBytes(ini, ReadFileBytes(Examples + "imfencoder.ini") +
                            "\n[IAGA2002]\nSourceOfData=Test Institute\nStationName=Teststation\nElevation=120\n"
                            "SensorOrientation=HDZ\nDigitalSampling=1 second\nDataType=Variation\n");
    return ini.string();
}

// What imfcheck counts in a file: values and missing values.
struct TCounts {
    long long Values = -1;
    long long Missing = -1;
};

TCounts CheckedCounts(const std::string& file)
{
    const TRun run = RunToEnd(IMFCHECK_PATH, {file});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    TCounts counts;
    const std::size_t at = run.Out.find("  values ");
    if (at == std::string::npos ||
        std::sscanf(run.Out.c_str() + at, "  values %lld, missing %lld", &counts.Values, &counts.Missing) != 2)
        ADD_FAILURE() << "no counts in: " << run.Out;
    return counts;
}

// The records imfcheck reads in a file: time and the first three values (nothing for a missing one).
std::map<std::string, std::vector<std::optional<double>>> CheckedRecords(const std::string& file)
{
    const TRun run = RunToEnd(IMFCHECK_PATH, {"--values", file});
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::map<std::string, std::vector<std::optional<double>>> records;
    std::istringstream lines(run.Out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string time, field;
        std::getline(fields, time, ',');
        std::vector<std::optional<double>>& values = records[time];
        for (int c = 0; c < 3 && std::getline(fields, field, ','); ++c)
            values.push_back(field.empty() ? std::nullopt : std::optional<double>(std::stod(field)));
    }
    return records;
}

// The summary's counts of one format, as imfconvert prints them.
std::string CountsText(int files, const TCounts& counts)
{
    return "files written " + std::to_string(files) + ", values written " + std::to_string(counts.Values) +
           ", grid times missing " + std::to_string(counts.Missing) + ", components written as missing 0";
}

// The line of standard error that starts with start, or empty.
std::string LineStarting(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(start))
            return line;
    return {};
}

// Runs imfconvert with args (--on-error ask) until it asks about the garbled line;
// then stops it by SIGTERM (signal) or answers Cancel. Gives its standard error.
std::string EndAtTheQuestion(const std::vector<std::string>& args, bool signal)
{
    std::vector<std::string> argv{IMFCONVERT_PATH, "--on-error", "ask"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    TChildProcess child(argv, {.Out = devNull});
    ::close(devNull);
    std::string err;
    EXPECT_TRUE(TChildProcess::ReadUntil(child.Err, err, "OK or Cancel? [o/c] ")) << err;
    EXPECT_NE(err.find("<garbled>"), std::string::npos) << err;
    if (signal) {
        ::kill(child.Pid, SIGTERM);
        EXPECT_TRUE(TChildProcess::ReadUntil(child.Err, err, "stopping after the current line")) << err;
        EXPECT_EQ(::write(child.In, "ok\n", 3), 3); // the stop comes before the next line
    } else {
        EXPECT_EQ(::write(child.In, "c\n", 2), 2);
    }
    TChildProcess::Close(child.In);
    err += TChildProcess::ReadAll(child.Err);
    EXPECT_EQ(child.Wait(), 3) << err;
    return err;
}

class ImfConvertKeepsDays : public ::testing::Test {
protected:
    std::string Input(const std::string& name, const std::string& text) const
    {
        WriteFileBytes(Dir.Path() / name, text);
        return (Dir.Path() / name).string();
    }
    std::string Out(const std::string& name = "out") const { return (Dir.Path() / name).string(); }
    std::string File(const std::string& out, const std::string& relative) const
    {
        return ReadFileBytes(Dir.Path() / out / relative);
    }

    TempDir Dir;
};

const std::string Imf1 = "INTERMAGNET/2024/03/Mar0124.TST";
const std::string Imf2 = "INTERMAGNET/2024/03/Mar0224.TST";
const std::string Imf2Beside = "INTERMAGNET/2024/03/Mar0224_0.TST";
const std::string Iaga1 = "IAGA2002/2024/03/tst20240301vmin.min";
const std::string Iaga2 = "IAGA2002/2024/03/tst20240302vmin.min";
const std::string Iaga2Beside = "IAGA2002/2024/03/tst20240302vmin_0.min";

} // namespace

TEST_F(ImfConvertKeepsDays, AStoppedOrCancelledReplaceRunLeavesTheWholeDayAndPutsItsPartBeside)
{
    // Both days exist whole. The new run replaces the first day, then waits at a
    // garbled line an hour into the second: there it is stopped, or cancelled.
    const std::string ini = Data + "station-iaga.ini";
    const std::string old = Input("old.txt", Samples(1, 0, 2 * 86400, 17000.0));
    const std::string input = Input("new.txt", Samples(1, 0, 86400 + 3600) + "garbled\n" + Samples(2, 3600, 82800));
    const TRun reference = Convert({"--ini", ini, "--out", Out("reference"), "--format", "both", "--on-error", "abort",
                                    "--quiet", input});
    ASSERT_EQ(reference.Status, 3) << reference.Err;
    ASSERT_NE(File("reference", Imf2), "");

    for (const bool signal : {true, false}) {
        fs::remove_all(Out());
        ASSERT_EQ(Convert({"--ini", ini, "--out", Out(), "--format", "both", "--quiet", old}).Status, 0);
        const std::map<std::string, std::string> before = {{Imf1, File("out", Imf1)}, {Imf2, File("out", Imf2)},
                                                           {Iaga1, File("out", Iaga1)}, {Iaga2, File("out", Iaga2)}};
        ASSERT_NE(before.at(Imf1), File("reference", Imf1));

        const std::string err =
            EndAtTheQuestion({"--ini", ini, "--out", Out(), "--format", "both", "--replace", input}, signal);

        // The first day was whole: replaced. The second keeps its old file, byte
        // for byte; the part written goes beside it, as a run without --replace writes it.
        EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{Imf1, Imf2, Imf2Beside, Iaga1, Iaga2, Iaga2Beside}))
            << signal;
        EXPECT_TRUE(SameBytes(File("out", Imf1), File("reference", Imf1))) << signal;
        EXPECT_TRUE(SameBytes(File("out", Iaga1), File("reference", Iaga1))) << signal;
        EXPECT_TRUE(SameBytes(File("out", Imf2), before.at(Imf2))) << signal;
        EXPECT_TRUE(SameBytes(File("out", Iaga2), before.at(Iaga2))) << signal;
        EXPECT_TRUE(SameBytes(File("out", Imf2Beside), File("reference", Imf2))) << signal;
        EXPECT_TRUE(SameBytes(File("out", Iaga2Beside), File("reference", Iaga2))) << signal;
        for (const auto& [kept, beside] : {std::pair{Imf2, Imf2Beside}, std::pair{Iaga2, Iaga2Beside}}) {
            EXPECT_NE(err.find("imfconvert: " + Out() + "/" + kept +
                               " was left as it was: the run ended before that day was whole; the part written is " +
                               Out() + "/" + beside + "\n"),
                      std::string::npos)
                << err;
        }
    }
}

TEST_F(ImfConvertKeepsDays, AStopInTheNextDayStillReplacesTheDayWrittenWhole)
{
    // --days the first day; the run is stopped an hour into the second, whose
    // samples only fed the filter: the first day was whole by then, and is replaced.
    const std::string ini = Data + "station-iaga.ini";
    const std::string input = Input("new.txt", Samples(1, 0, 86400 + 3600) + "garbled\n" + Samples(2, 3600, 82800));
    const TRun reference = Convert({"--ini", ini, "--out", Out("reference"), "--format", "both", "--days",
                                    "2024-03-01", "--on-error", "abort", "--quiet", input});
    ASSERT_EQ(reference.Status, 3) << reference.Err;
    ASSERT_EQ(Convert({"--ini", ini, "--out", Out(), "--format", "both", "--quiet",
                       Input("old.txt", Samples(1, 0, 86400, 17000.0))})
                  .Status,
              0);
    ASSERT_NE(File("out", Imf1), File("reference", Imf1));
    const std::string err = EndAtTheQuestion(
        {"--ini", ini, "--out", Out(), "--format", "both", "--replace", "--days", "2024-03-01", input}, true);
    EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{Imf1, Iaga1}));
    EXPECT_TRUE(SameBytes(File("out", Imf1), File("reference", Imf1)));
    EXPECT_TRUE(SameBytes(File("out", Iaga1), File("reference", Iaga1)));
    EXPECT_EQ(err.find("was left as it was"), std::string::npos) << err;
}

TEST_F(ImfConvertKeepsDays, TheDailyJobWithAnOverlappingNeighbourWritesOneWholeDay)
{
    // The README's daily job: the day and both neighbours, --days the middle one.
    // The next day's raw file begins two minutes before midnight.
    const std::string ini = IagaIni(Dir);
    const std::string d14 = Input("20240314.txt", Samples(14, 0, 86400));
    const std::string d15 = Input("20240315.txt", Samples(15, 0, 86400));
    const std::string d16 = Input("20240316-plain.txt", Samples(16, 0, 86400));
    const TRun reference = Convert({"--ini", ini, "--out", Out("reference"), "--format", "both", "--quiet", "--days",
                                    "2024-03-15", d14, d15, d16});
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    const std::string imf = "INTERMAGNET/2024/03/Mar1524.TST", iaga = "IAGA2002/2024/03/tst20240315vmin.min";

    struct Case {
        const char* Name;
        std::vector<std::string> Options;
        bool OldFile;      // the day has a file from an earlier run
        double Overlap;    // the level of the overlapping samples: 17300 as the day before has them
        int Differing;
    };
    const Case cases[] = {
        {"plain", {}, false, 17300.0, 0},
        {"replace", {"--replace"}, false, 17300.0, 0},
        {"replace an earlier run's file, the overlap differing", {"--replace"}, true, 17301.0, 120},
        {"both formats", {"--format", "both", "--replace"}, true, 17300.0, 0},
    };
    for (const Case& c : cases) {
        fs::remove_all(Out());
        const std::string next =
            Input("20240316.txt", Samples(15, 86400 - 120, 120, c.Overlap) + Samples(16, 0, 86400));
        if (c.OldFile) {
            const std::string other = Input("other.txt", Samples(15, 0, 86400, 17000.0));
            ASSERT_EQ(Convert({"--ini", ini, "--out", Out(), "--format", "both", "--quiet", other}).Status, 0);
        }
        std::vector<std::string> args = {"--ini", ini, "--out", Out(), "--on-error", "skip", "--days", "2024-03-15"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), {d14, d15, next});
        const TRun run = Convert(args);
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        const bool both = !c.Options.empty() && c.Options.front() == "--format";
        std::set<std::string> files = {imf};
        if (both || c.OldFile)
            files.insert(iaga);
        EXPECT_EQ(FilesUnder(Out()), files) << c.Name;
        EXPECT_TRUE(SameBytes(File("out", imf), File("reference", imf))) << c.Name;
        if (both || c.OldFile) {
            EXPECT_EQ(File("out", iaga) == File("reference", iaga), both) << c.Name;
        }
        // The overlap is told on standard error and counted in the summary.
        const std::string counts = "files written 1, values written 1440, grid times missing 0, components written "
                                   "as missing 0";
        EXPECT_EQ(run.Err, "imfconvert: " + next +
                               " overlaps the input before it from 2024-03-15 23:58:00 to 2024-03-15 23:59:59: "
                               "120 samples skipped, " + std::to_string(c.Differing) +
                               " of them differ from the samples kept\n"
                               "imfconvert: " + counts + (both ? "; IAGA-2002 " + counts : std::string()) +
                               ", prompts answered 0, overlapping samples skipped 120 (" +
                               std::to_string(c.Differing) + " differed)\n")
            << c.Name;
    }
}

TEST_F(ImfConvertKeepsDays, AStepBackKeepsOneIagaFileThatFollowsItsImfTwin)
{
    // Five seconds sent again at 16:20:10: they are skipped as taken already, and
    // 16:20 keeps its value (it used to be decided twice, missing both times). The
    // IMFV1.22 day stays one file; the IAGA-2002 day follows it record for record.
    const std::int64_t back = 16 * 3600 + 20 * 60 + 5;
    const std::string input = Input("in.txt", Samples(15, 0, back + 5) + Samples(15, back, 86400 - back));
    const TRun run = Convert({"--ini", IagaIni(Dir), "--out", Out(), "--format", "both", "--on-error", "skip", input});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string imf = Out() + "/INTERMAGNET/2024/03/Mar1524.TST";
    const std::string iaga = Out() + "/IAGA2002/2024/03/tst20240315vmin.min";
    EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{"INTERMAGNET/2024/03/Mar1524.TST",
                                                        "IAGA2002/2024/03/tst20240315vmin.min"}));
    const auto imfRecords = CheckedRecords(imf);
    const auto iagaRecords = CheckedRecords(iaga);
    ASSERT_EQ(imfRecords.size(), 1440u);
    ASSERT_EQ(iagaRecords.size(), 1440u);
    std::vector<std::string> missing;
    for (const auto& [time, values] : imfRecords) {
        ASSERT_EQ(iagaRecords.count(time), 1u) << time;
        const std::vector<std::optional<double>>& twin = iagaRecords.at(time);
        ASSERT_EQ(values.size(), 3u) << time;
        ASSERT_EQ(twin.size(), 3u) << time;
        if (!values[0])
            missing.push_back(time);
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(values[c].has_value(), twin[c].has_value()) << time << " component " << c;
            if (values[c]) {
                EXPECT_NEAR(*values[c], *twin[c], 0.0501) << time << " component " << c; // tenths against hundredths
            }
        }
    }
    EXPECT_EQ(missing, (std::vector<std::string>{"2024-03-15 00:00:00"}));
}

TEST_F(ImfConvertKeepsDays, AResendInOneRunWritesOneFileThatReplacesTheEarlierRunsFile)
{
    // Twenty minutes, then back to 10:05 (a resend): the samples sent again are
    // skipped, so the run writes one file of the day, with --replace-all as
    // without, and it replaces the earlier run's file (twenty minutes in place of
    // a whole day: --replace-all replaces whatever the new day lacks).
    const std::string ini = Data + "station-iaga.ini";
    const std::string input = Input("in.txt", Samples(1, 36000, 1200) + Samples(1, 36300, 600));
    const TRun reference = Convert({"--ini", ini, "--out", Out("reference"), "--format", "both", "--on-error", "skip",
                                    "--quiet", input});
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    ASSERT_EQ(FilesUnder(Out("reference")), (std::set<std::string>{Imf1, Iaga1}));

    ASSERT_EQ(Convert({"--ini", ini, "--out", Out(), "--format", "both", "--quiet",
                       Input("old.txt", Samples(1, 0, 86400, 17000.0))})
                  .Status,
              0);
    const TRun run = Convert({"--ini", ini, "--out", Out(), "--format", "both", "--on-error", "skip", "--quiet",
                              "--replace-all", input});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{Imf1, Iaga1}));
    for (const std::string& file : {Imf1, Iaga1})
        EXPECT_TRUE(SameBytes(File("out", file), File("reference", file))) << file;
}

TEST_F(ImfConvertKeepsDays, TheSummaryCountsWhatImfcheckFindsInTheFiles)
{
    {
        // The example day: 00:00 lacks the day before, the minute's gap takes 03:17 and 03:18.
        const TRun run = Convert({"--ini", IagaIni(Dir), "--out", Out("example"), "--format", "both", "--on-error",
                                  "skip", Examples + "example-day.txt"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        const TCounts imf = CheckedCounts(Out("example") + "/INTERMAGNET/2024/03/Mar1524.TST");
        const TCounts iaga = CheckedCounts(Out("example") + "/IAGA2002/2024/03/tst20240315vmin.min");
        EXPECT_EQ(imf.Missing, 3);
        EXPECT_EQ(LineStarting(run.Err, "imfconvert: files written"),
                  "imfconvert: " + CountsText(1, imf) + "; IAGA-2002 " + CountsText(1, iaga) + ", prompts answered 3");
    }
    {
        // Half a day from 12:00:30 (12:00 has no value), then a whole day that
        // the disk cannot hold: the second day's file is given up and not counted.
        const std::string input = Input("in.txt", Samples(1, 12 * 3600 + 30, 12 * 3600 - 30) + Samples(2, 0, 86400));
        const TRun run = Convert({"--ini", Data + "station.ini", "--out", Out("full"), input}, 30000);
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_EQ(FilesUnder(Out("full")), std::set<std::string>{Imf1});
        const TCounts imf = CheckedCounts(Out("full") + "/" + Imf1);
        EXPECT_EQ(imf.Values, 719);
        EXPECT_EQ(LineStarting(run.Err, "imfconvert: files written"),
                  "imfconvert: " + CountsText(1, imf) + ", prompts answered 0");
    }
}

TEST_F(ImfConvertKeepsDays, ADailyRerunWithLessDataLeavesTheWholeDayAndEndsNonZero)
{
    // The day written whole by the daily job (the day before, the day, the day after);
    // then the job runs again over less: the day's raw file cut mid-line at noon, or
    // without the day before (00:00 loses its window). The whole day stays byte for
    // byte, the new day goes beside it, and the status tells cron.
    const std::string ini = IagaIni(Dir);
    const std::string d14 = Input("20240314.txt", Samples(14, 0, 86400));
    const std::string whole15 = Samples(15, 0, 86400);
    const std::string d15 = Input("20240315.txt", whole15);
    const std::string cut15 = Input("20240315-cut.txt", whole15.substr(0, whole15.size() / 2 + 17));
    const std::string d16 = Input("20240316.txt", Samples(16, 0, 86400));
    const std::string imf = "INTERMAGNET/2024/03/Mar1524.TST", iaga = "IAGA2002/2024/03/tst20240315vmin.min";
    const std::string imfBeside = "INTERMAGNET/2024/03/Mar1524_0.TST";
    const std::string iagaBeside = "IAGA2002/2024/03/tst20240315vmin_0.min";
    const std::vector<std::string> job = {"--ini", ini, "--on-error", "skip", "--format", "both", "--days",
                                          "2024-03-15"};

    struct Case {
        const char* Name;
        std::vector<std::string> Inputs;
        long long NewValues; // what the new day holds; -1: fewer than 1440, as imfcheck counts them
    };
    const Case cases[] = {
        {"the raw file cut mid-line", {d14, cut15, d16}, -1},
        {"without the day before", {d15, d16}, 1439},
    };
    for (const Case& c : cases) {
        fs::remove_all(Out());
        std::vector<std::string> first = job;
        first.insert(first.end(), {"--out", Out(), "--quiet", d14, d15, d16});
        ASSERT_EQ(Convert(first).Status, 0) << c.Name;
        const std::string imfBefore = File("out", imf), iagaBefore = File("out", iaga);
        ASSERT_EQ(CheckedCounts(Out() + "/" + imf).Values, 1440) << c.Name;

        std::vector<std::string> rerun = job;
        rerun.insert(rerun.end(), {"--out", Out(), "--replace"});
        rerun.insert(rerun.end(), c.Inputs.begin(), c.Inputs.end());
        const TRun run = Convert(rerun);
        EXPECT_EQ(run.Status, 5) << c.Name << ": " << run.Err;
        EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{imf, iaga, imfBeside, iagaBeside})) << c.Name;
        EXPECT_TRUE(SameBytes(File("out", imf), imfBefore)) << c.Name;
        EXPECT_TRUE(SameBytes(File("out", iaga), iagaBefore)) << c.Name;
        const long long newValues = CheckedCounts(Out() + "/" + imfBeside).Values;
        EXPECT_LT(newValues, 1440) << c.Name;
        if (c.NewValues >= 0) {
            EXPECT_EQ(newValues, c.NewValues) << c.Name;
        }
        for (const auto& [kept, beside] : {std::pair{imf, imfBeside}, std::pair{iaga, iagaBeside}})
            EXPECT_EQ(LineStarting(run.Err, "imfconvert: " + Out() + "/" + kept),
                      "imfconvert: " + Out() + "/" + kept +
                          " (1440 values) was left as it was: the new day lacks values that it holds; the new day is " +
                          Out() + "/" + beside + " (" + std::to_string(newValues) + " values)")
                << c.Name << ": " << run.Err;
        EXPECT_NE(LineStarting(run.Err, "imfconvert: files written").find(", files not replaced 2"), std::string::npos)
            << c.Name << ": " << run.Err;
    }

    // A deliberate re-processing that removes values says so, and replaces.
    std::vector<std::string> rerun = job;
    rerun.insert(rerun.end(), {"--out", Out(), "--replace-all", "--quiet", d15, d16});
    const TRun run = Convert(rerun);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{imf, iaga, imfBeside, iagaBeside}));
    EXPECT_TRUE(SameBytes(File("out", imf), File("out", imfBeside)));
    EXPECT_TRUE(SameBytes(File("out", iaga), File("out", iagaBeside)));
}

TEST_F(ImfConvertKeepsDays, ARerunWithAsMuchDataStillReplaces)
{
    // The rule keeps a day from getting worse, not from getting better: a rerun
    // that holds a value wherever the old file does replaces it, status 0.
    const std::string ini = IagaIni(Dir);
    const std::string d15 = Input("20240315.txt", Samples(15, 0, 86400));
    const std::string d16 = Input("20240316.txt", Samples(16, 0, 86400));
    const std::string d14 = Input("20240314.txt", Samples(14, 0, 86400));
    const std::string imf = "INTERMAGNET/2024/03/Mar1524.TST";
    ASSERT_EQ(Convert({"--ini", ini, "--out", Out(), "--quiet", "--days", "2024-03-15", d15, d16}).Status, 0);
    const TRun run = Convert({"--ini", ini, "--out", Out(), "--quiet", "--replace", "--days", "2024-03-15", d14, d15,
                              d16});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FilesUnder(Out()), std::set<std::string>{imf});
    EXPECT_EQ(CheckedCounts(Out() + "/" + imf).Values, 1440);
}

TEST_F(ImfConvertKeepsDays, AStepBackInOneFilePlacesEachSampleAtItsOwnTime)
{
    // Within one file as between files: two lines swapped, a 20 s block sent twice
    // and a logger's resend of ten minutes give the day file of the clean input,
    // one file a day, the repeated samples skipped and told.
    const std::string ini = IagaIni(Dir);
    const std::int64_t swap = 23 * 3600 + 30 * 60 + 10;     // 23:30:10 and 23:30:11
    const std::int64_t block = 12 * 3600 + 30 * 60;         // 12:30:00 to 12:30:19, twice
    const std::int64_t resend = 9 * 3600 + 55 * 60;         // 09:55:00 to 10:04:59 again after 10:04:59
    const std::string clean = Samples(15, 0, 86400);
    const TRun reference = Convert({"--ini", ini, "--out", Out("reference"), "--format", "both", "--quiet",
                                    Input("clean.txt", clean)});
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    const std::string imf = "INTERMAGNET/2024/03/Mar1524.TST", iaga = "IAGA2002/2024/03/tst20240315vmin.min";

    struct Case {
        const char* Name;
        std::string Text;
        std::string Told; // the line that tells the step back, or empty
        std::string Counts; // what the summary adds after the prompts
    };
    const Case cases[] = {
        {"two lines swapped",
         Samples(15, 0, swap) + Samples(15, swap + 1, 1) + Samples(15, swap, 1) + Samples(15, swap + 2, 86400 - swap - 2),
         "", ", prompts answered 1"},
        {"a 20 s block sent twice",
         Samples(15, 0, block + 20) + Samples(15, block, 86400 - block),
         "in.txt goes back in time at line 45020: from 2024-03-15 12:30:00 to 2024-03-15 12:30:19, 20 samples "
         "skipped, 0 of them differ from the samples kept",
         ", prompts answered 0, overlapping samples skipped 20 (0 differed)"},
        {"a logger's resend",
         Samples(15, 0, resend + 600) + Samples(15, resend, 86400 - resend),
         "in.txt goes back in time at line 36300: from 2024-03-15 09:55:00 to 2024-03-15 10:04:59, 600 samples "
         "skipped, 0 of them differ from the samples kept",
         ", prompts answered 0, overlapping samples skipped 600 (0 differed)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Out());
        const std::string input = Input("in.txt", c.Text);
        const TRun run = Convert({"--ini", ini, "--out", Out(), "--format", "both", "--on-error", "skip", input});
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(FilesUnder(Out()), (std::set<std::string>{imf, iaga})) << c.Name;
        EXPECT_TRUE(SameBytes(File("out", imf), File("reference", imf))) << c.Name;
        EXPECT_TRUE(SameBytes(File("out", iaga), File("reference", iaga))) << c.Name;
        if (!c.Told.empty()) {
            EXPECT_EQ(LineStarting(run.Err, "imfconvert: " + input), "imfconvert: " + Dir.Path().string() + "/" + c.Told)
                << c.Name << ": " << run.Err;
        }
        const std::string counts = "files written 1, values written 1439, grid times missing 1, components written "
                                   "as missing 0";
        EXPECT_EQ(LineStarting(run.Err, "imfconvert: files written"),
                  "imfconvert: " + counts + "; IAGA-2002 " + counts + c.Counts)
            << c.Name;
    }
}

TEST_F(ImfConvertKeepsDays, ASampleTooLateForItsGridTimesIsSkippedAndCounted)
{
    // 10:00:30 comes only after 10:20: its minute's value was written without it
    // (90 of 91 positions), so the run cannot use it; it is skipped, told and counted,
    // and the day stays one file.
    const std::int64_t late = 10 * 3600 + 30;
    const std::string input =
        Input("in.txt", Samples(15, 0, late) + Samples(15, late + 1, 1200) + Samples(15, late, 1) +
                            Samples(15, late + 1201, 86400 - late - 1201));
    const TRun run = Convert({"--ini", IagaIni(Dir), "--out", Out(), "--on-error", "skip", input});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FilesUnder(Out()), std::set<std::string>{"INTERMAGNET/2024/03/Mar1524.TST"});
    EXPECT_EQ(LineStarting(run.Err, "imfconvert: " + input),
              "imfconvert: " + input + " goes back in time at line 37230: from 2024-03-15 10:00:30 to 2024-03-15 "
              "10:00:30, 1 late sample skipped (its grid times were decided)")
        << run.Err;
    EXPECT_NE(LineStarting(run.Err, "imfconvert: files written").find(", prompts answered 1, late samples skipped 1"),
              std::string::npos)
        << run.Err;
}

TEST_F(ImfConvertKeepsDays, AHalfWrittenLastLineIsNotTaken)
{
    // The day before's raw file ends in "23 59 59 17300.12 -414.63 464" without a line
    // end (cut, or still being written): taken, its Z would pull the next day's 00:00
    // far down. It is not taken, and it is said; the day is the one without that line.
    const std::string ini = IagaIni(Dir);
    const std::string whole15 = Samples(15, 0, 86400);
    const std::string without = whole15.substr(0, whole15.rfind('\n', whole15.size() - 2) + 1);
    const std::string cut = whole15.substr(0, whole15.size() - 6);
    const std::string d16 = Input("20240316.txt", Samples(16, 0, 86400));
    const std::string cutInput = Input("20240315-cut.txt", cut);
    const TRun reference = Convert({"--ini", ini, "--out", Out("reference"), "--on-error", "skip", "--days",
                                    "2024-03-16", Input("20240315.txt", without), d16});
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    const TRun run = Convert({"--ini", ini, "--out", Out(), "--on-error", "skip", "--days", "2024-03-16", cutInput, d16});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string imf = "INTERMAGNET/2024/03/Mar1624.TST";
    EXPECT_TRUE(SameBytes(File("out", imf), File("reference", imf)));
    const std::string lastLine = cut.substr(cut.rfind('\n') + 1);
    ASSERT_TRUE(lastLine.starts_with("2024 03 15 23 59 59 ")) << lastLine;
    EXPECT_EQ(LineStarting(run.Err, "imfconvert: " + cutInput),
              "imfconvert: " + cutInput + ": its last line has no line end and was not taken (a file still being "
              "written?): <" + lastLine + ">")
        << run.Err;
    EXPECT_EQ(LineStarting(run.Err, "imfconvert: files written"),
              LineStarting(reference.Err, "imfconvert: files written") + ", incomplete last lines skipped 1");
}

TEST_F(ImfConvertKeepsDays, AnEmptyNeighbourDoesNotStopTheDailyJob)
{
    // The day before's raw file is there but empty (the logger failed that day):
    // the day is still converted, as without that file, and the empty file is named.
    const std::string ini = IagaIni(Dir);
    const std::string d14 = Input("20240314.txt", "");
    const std::string d15 = Input("20240315.txt", Samples(15, 0, 86400));
    const std::string d16 = Input("20240316.txt", Samples(16, 0, 86400));
    const TRun reference =
        Convert({"--ini", ini, "--out", Out("reference"), "--on-error", "skip", "--days", "2024-03-15", d15, d16});
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    const TRun run =
        Convert({"--ini", ini, "--out", Out(), "--on-error", "skip", "--replace", "--days", "2024-03-15", d14, d15, d16});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "imfconvert: warning: the input file " + d14 + " holds no lines\n" + reference.Err);
    const std::string imf = "INTERMAGNET/2024/03/Mar1524.TST";
    EXPECT_TRUE(SameBytes(File("out", imf), File("reference", imf)));
}

TEST_F(ImfConvertKeepsDays, AfterAFailureTheMessagesSayWhatIsOnDisk)
{
    // The last six hours of the first day, then a second day that the disk cannot
    // hold (its file fails as it is first written out, in the afternoon): the second
    // day's file is given up. The summary names the first day, which stands written
    // in part, and not the second, which is not on disk at all.
    const std::string input = Input("in.txt", Samples(1, 18 * 3600 + 30, 6 * 3600 - 30) + Samples(2, 0, 86400));
    const TRun run = Convert({"--ini", Data + "station.ini", "--out", Out("full"), "--days", "2024-03-01..2024-03-02",
                              input},
                             20000);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(FilesUnder(Out("full")), std::set<std::string>{Imf1});
    EXPECT_EQ(LineStarting(run.Err, "imfconvert: 2024-03-01"),
              "imfconvert: 2024-03-01 written in part: first value 18:01, last value 23:59")
        << run.Err;
    EXPECT_EQ(LineStarting(run.Err, "imfconvert: 2024-03-02"), "") << run.Err;
    EXPECT_NE(run.Err.find("; the unfinished day file " + Out("full") + "/" + Imf2 + " was discarded\n"),
              std::string::npos)
        << run.Err;
}
