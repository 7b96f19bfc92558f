// SPDX-License-Identifier: BSD-3-Clause
#include "cli/imfconvert_app.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "check/replaceguard.h"
#include "cli/daycoverage.h"
#include "cli/followhealth.h"
#include "cli/followinput.h"
#include "cli/inputfiles.h"
#include "cli/miniseedfiles.h"
#include "cli/options.h"
#include "cli/staletemporaryfiles.h"
#include "cli/stopsignals.h"
#include "datafiles/filter.h"
#include "engine/fileprocessingthread.h"
#include "engine/iaga2002input.h"
#include "engine/runsettings.h"
#include "engine/mainthread.h"
#include "settings/filterfile.h"
#include "settings/headercheck.h"
#include "settings/iaga2002settings.h"
#include "settings/miniseedsettings.h"
#include "settings/programplaces.h"
#include "settings/stationsettings.h"

namespace {

const char* const StopNotice =
    "imfconvert: stopping after the current line (the open hour block is completed); signal again to end at once";
const char* const FollowStopNotice =
    "imfconvert: stopping after the current line (the complete hours stay published, the open one is left); "
    "signal again to end at once";

// Today, UT, as a day number (day 0 is 30 December 1899).
std::int64_t TodayUt()
{
    constexpr std::int64_t UnixEpochDay = 25569;
    return DayOfSeconds(static_cast<std::int64_t>(std::time(nullptr))) + UnixEpochDay;
}

// "imfconvert: published out/INTERMAGNET/2024/03/Mar1524.TST up to hour 10"
std::string PublishedText(const std::string& fileName, int lastHour)
{
    if (lastHour < 0)
        return "imfconvert: published " + fileName + ", the day complete";
    char hour[16];
    std::snprintf(hour, sizeof hour, "%02d", lastHour);
    return "imfconvert: published " + fileName + " up to hour " + hour;
}

// A file, or a pipe that gives one: anything but a folder or nothing.
bool IsFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The settings file: --ini, or the window's own. A missing one is an error: its
// header texts would otherwise go into the files as the placeholders of an empty file.
std::string SettingsFileOf(const TOptions& options, const TProgramPlaces& places, std::ostream& err)
{
    if (options.Ini) {
        if (!IsFile(*options.Ini))
            throw std::runtime_error("settings file " + *options.Ini + " not found");
        return *options.Ini;
    }
    if (places.SettingsFile.empty())
        throw std::runtime_error(NoSettingsFolderReason(places) + "; give a settings file with --ini FILE");
    const std::string& ini = places.SettingsFile;
    if (!IsFile(ini)) {
        std::string hint = "; give one with --ini FILE";
        if (!places.ExampleSettings.empty() && IsFile(places.ExampleSettings))
            hint += ", or copy the example settings " + places.ExampleSettings + " there";
        else if (places.BesideProgram)
            hint += ", or set the station and filter in the window, which keeps them there";
        throw std::runtime_error("settings file " + ini + " not found" + hint);
    }
    if (!places.BesideProgram)
        err << "imfconvert: settings from " << ini << " (nothing is written in the program's folder "
            << places.ProgramDir << ")\n";
    return ini;
}

// Reads the settings (and a filter file) into the globals, warns on err about
// settings read in a way the operator may not expect, and checks the header
// texts; std::runtime_error with a message on error. Gives the settings file's name.
std::string LoadSettings(const TOptions& options, const TProgramPlaces& places, std::ostream& err)
{
    ResetSettings();
    const std::string ini = SettingsFileOf(options, places, err);
    std::vector<TSettingsWarning> warnings;
    RestoreSettingsFromFile(ini, &warnings);
    if (options.Filter) {
        if (!IsFile(*options.Filter))
            throw std::runtime_error("filter file " + *options.Filter + " not found");
        // The filter file's coefficients take the place of the settings file's: no warning about those.
        std::erase_if(warnings, [](const TSettingsWarning& w) { return w.Key != SamplingModeKey; });
        SetFilterCoefficients(LoadFilterTexts(*options.Filter, &warnings));
    }
    for (const TSettingsWarning& warning : warnings)
        err << "imfconvert: warning: " << warning.FileName << ": " << warning.Message << '\n';
    OutputFormat = options.Format;
    try {
        CheckBeforeRun(RunSettingsFromGlobals(""), !options.Inputs.empty());
    } catch (const ENoFilterCoefficients& e) {
        throw std::runtime_error(std::string(e.what()) + " No filter coefficients in " +
                                 (options.Filter ? *options.Filter : ini) + "; give a filter file with --filter FILE.");
    } catch (const EHeaderTextsUnset& e) {
        throw std::runtime_error(std::string(e.what()) + " (" + ini + ")");
    } catch (const EHeaderTextError& e) {
        throw std::runtime_error(std::string(e.what()) + " (key " + e.Key + " in " + ini + ")");
    } catch (const ENoInput&) {
        throw EUsage("INPUT is required");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + " in " + ini);
    }
    return ini;
}

// An IAGA-2002 input of another station than the settings' is refused before
// anything is written; one whose elements differ from the settings' components
// is warned about.
void CheckInputStations(TInputFiles& input, std::ostream& err)
{
    for (std::size_t file = 0; file < input.FileCount(); ++file) {
        const std::optional<TIaga2002InputHeader> header = input.Iaga2002HeaderOf(file);
        if (!header)
            continue;
        const std::string refusal = StationMismatch(*header, HeaderIDC, input.FileName(file));
        if (!refusal.empty())
            throw std::runtime_error(refusal);
        const std::string warning = ReportedMismatch(*header, HeaderCOMP, input.FileName(file));
        if (!warning.empty())
            err << "imfconvert: warning: " << warning << '\n';
    }
}

// The inputs as messages name them: the file, or the first and the last.
std::string InputsText(const std::vector<std::string>& inputs)
{
    if (inputs.size() == 1)
        return inputs.front();
    return inputs.front() + " ... " + inputs.back();
}

// "2024-03-15 10:20:00" of a time in whole seconds from day 0.
std::string TimeText(std::int64_t seconds)
{
    const TDateParts date = DecodeDate(static_cast<int>(DayOfSeconds(seconds)));
    const int second = SecondOfDayOfSeconds(seconds);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", date.Year, date.Month, date.Day,
                  second / 3600, second / 60 % 60, second % 60);
    return stamp;
}

// "imfconvert: 2024-03-15 10:20:00 component 1 (X) cannot be shown: written as missing"
std::string ComponentMissingText(TDateTime time, int component)
{
    std::string text = "imfconvert: " + TimeText(SecondsOf(time)) + " component " + std::to_string(component + 1);
    if (component >= 0 && static_cast<std::size_t>(component) < HeaderCOMP.size())
        text += " (" + HeaderCOMP.substr(static_cast<std::size_t>(component), 1) + ")";
    return text + " cannot be shown: written as missing";
}

// The day files that a --replace run left as they were because the new day lacks values they hold.
int FilesNotReplaced(const TRunSummary& summary)
{
    int count = 0;
    for (const TWriteSummary* output : {&summary.Output, &summary.Iaga2002Output})
        for (const TKeptBeside& kept : output->KeptBeside)
            count += kept.Reason == TKeptReason::LacksValues;
    return count;
}

std::string CountsText(const TWriteSummary& output)
{
    return "files written " + std::to_string(output.FilesWritten) + ", values written " +
           std::to_string(output.ValuesWritten) + ", grid times missing " + std::to_string(output.GridTimesMissing) +
           ", components written as missing " + std::to_string(output.ComponentsMissing);
}

// IMFV1.22 counts (when those files are written), IAGA-2002 counts (when those are), then the prompts.
std::string SummaryText(const TRunSummary& summary)
{
    std::string text = "imfconvert: ";
    if (WritesImf(OutputFormat))
        text += CountsText(summary.Output);
    if (WritesIaga2002(OutputFormat)) {
        if (WritesImf(OutputFormat))
            text += "; ";
        text += "IAGA-2002 " + CountsText(summary.Iaga2002Output);
    }
    text += ", prompts answered " + std::to_string(summary.PromptsAnswered);
    if (summary.OverlapSkipped > 0)
        text += ", overlapping samples skipped " + std::to_string(summary.OverlapSkipped) + " (" +
                std::to_string(summary.OverlapDiffering) + " differed)";
    if (summary.LateSkipped > 0)
        text += ", late samples skipped " + std::to_string(summary.LateSkipped);
    if (summary.IncompleteLines > 0)
        text += ", incomplete last lines skipped " + std::to_string(summary.IncompleteLines);
    if (const int notReplaced = FilesNotReplaced(summary); notReplaced > 0)
        text += ", files not replaced " + std::to_string(notReplaced);
    // A run cut short replaces no day that it did not write whole.
    for (const TWriteSummary* output : {&summary.Output, &summary.Iaga2002Output})
        for (const TKeptBeside& kept : output->KeptBeside)
            if (kept.Reason == TKeptReason::CutShort)
                text += "\nimfconvert: " + kept.Kept +
                        " was left as it was: the run ended before that day was whole; the part written is " + kept.Part;
    return text;
}

// "imfconvert: b.txt overlaps the input before it from ... to ...: 120 samples skipped, 0 of them differ ...",
// or for a step back inside a file "imfconvert: a.txt goes back in time at line 36000: from ... to ..., ...".
std::string OverlapText(const std::string& file, int lineInFile, const TInputOverlap& overlap)
{
    std::string text = "imfconvert: " + file;
    if (overlap.NewFile)
        text += " overlaps the input before it from " + TimeText(overlap.FirstSecond) + " to " +
                TimeText(overlap.LastSecond) + ": ";
    else
        text += " goes back in time at line " + std::to_string(lineInFile) + ": from " +
                TimeText(overlap.FirstSecond) + " to " + TimeText(overlap.LastSecond) + ", ";
    if (overlap.Skipped > 0 || overlap.Late == 0)
        text += std::to_string(overlap.Skipped) + " samples skipped, " + std::to_string(overlap.Differing) +
                " of them differ from the samples kept";
    if (overlap.Late > 0)
        text += std::string(overlap.Skipped > 0 ? ", and " : "") + std::to_string(overlap.Late) +
                (overlap.Late == 1 ? " late sample skipped (its grid times were decided)"
                                   : " late samples skipped (their grid times were decided)");
    return text;
}

// The console has no event loop that a step must run in: every step runs on
// the worker at once, in the order the worker asks for them. This spares the
// run a thread hand-over for every echoed line.
class TConsoleSteps final : public IMainThread {
public:
    void Run(const std::function<void()>& step) override { step(); }
};

// The hooks of a followed input's run: each published hour told (unless quiet),
// a day file that holds values the input lacks kept and named once in keptFiles.
void ListenToFollowedDays(TFileProcessingThread& run, TFollowInput& follow, bool tell, TConsolePanes& panes,
                          std::vector<std::string>& keptFiles, TFollowHealth& health)
{
    run.OnPublish = [&panes, &health, tell](const std::string& fileName, int lastHour) {
        health.Published(fileName, lastHour);
        if (tell)
            panes.Notice(PublishedText(fileName, lastHour));
    };
    follow.WakeEveryMs = health.WakeEveryMs(follow.WakeEveryMs);
    follow.OnAlive = [&health] { health.Alive(); };
    follow.OnCaughtUp = [&health] { health.CaughtUp(); };
    // A logger that stopped writing is said even with --quiet: the service's log shows it.
    follow.OnSilence = [&panes](std::int64_t since, std::int64_t now) {
        const std::int64_t hours = (now - since) / 3600;
        panes.Notice("imfconvert: no line has come since " + TimeText(since) + " UT, for " + std::to_string(hours) +
                     (hours == 1 ? " hour" : " hours"));
    };
    run.MayReplace = [&panes, &keptFiles](const std::string& existing, const std::string& replacement) {
        if (ReplacementKeepsEveryValue(existing, replacement))
            return true;
        if (std::find(keptFiles.begin(), keptFiles.end(), existing) == keptFiles.end()) {
            keptFiles.push_back(existing);
            panes.Notice("imfconvert: " + existing + " is left as it is: it holds values that the followed input lacks");
        }
        return false;
    };
    // A restart that lacks the first grid times of a day (the day before's raw
    // file archived meanwhile) keeps what was published for them, and says so.
    run.ReadPublishedValues = PublishedValuesOf;
    run.OnPublishedValuesKept = [&panes](const std::string& fileName, std::int64_t second) {
        panes.Notice("imfconvert: " + fileName + " keeps its published values where the followed input has none, from " +
                     TimeText(second));
    };
    const std::string waiting = follow.WaitingFor();
    if (!waiting.empty())
        panes.Notice("imfconvert: waiting for " + waiting);
}

// A --replace run keeps a whole day from getting worse: a day file holding values
// that the new day lacks stays as it was, the new day goes beside it, and one
// line says so with both files' values.
void GuardReplacedDays(TFileProcessingThread& run, TConsolePanes& panes,
                       std::map<std::string, TReplacementCheck>& refusals)
{
    run.MayReplace = [&refusals](const std::string& existing, const std::string& replacement) {
        const TReplacementCheck check = CheckReplacement(existing, replacement);
        refusals[existing] = check;
        return check.KeepsEveryValue;
    };
    run.OnKeptBeside = [&panes, &refusals](const TKeptBeside& kept) {
        if (kept.Reason != TKeptReason::LacksValues)
            return;
        const TReplacementCheck& check = refusals[kept.Kept];
        const std::string why =
            check.ExistingHolds ? " (" + std::to_string(check.ExistingValues) +
                                      " values) was left as it was: the new day lacks values that it holds"
                                : " was left as it was: it does not hold as a day file (see imfcheck), so the new day "
                                  "cannot be checked against it";
        panes.Notice("imfconvert: " + kept.Kept + why + "; the new day is " + kept.Part + " (" +
                     std::to_string(kept.PartValues) + " values)");
    };
}

// The summary after a run: the counts, the days written in part, the files a followed day left as they were.
void PrintSummary(const TFileProcessingThread& run, const std::optional<TDayCoverage>& coverage, bool followed,
                  const std::vector<std::string>& keptFiles, std::ostream& err)
{
    err << SummaryText(run.Summary()) << '\n';
    // A followed run that was stopped published its complete hours only: the days are parts by nature.
    if (coverage && !(followed && run.RunEnd() != TRunEnd::AllLines)) {
        // A day whose file a failure gave up has none: it is in no part on disk.
        std::vector<std::int64_t> givenUp = run.Summary().Output.DaysGivenUp;
        const std::vector<std::int64_t>& iagaGivenUp = run.Summary().Iaga2002Output.DaysGivenUp;
        givenUp.insert(givenUp.end(), iagaGivenUp.begin(), iagaGivenUp.end());
        for (const std::string& day : coverage->DaysInPart(givenUp))
            err << "imfconvert: " << day << '\n';
    }
    for (const std::string& kept : keptFiles)
        err << "imfconvert: " << kept << " was left as it was: it holds values that the followed input lacks\n";
}

// The exit status of a run that ended, and its reason on err where it did not end well.
int ExitStatusOf(const TFileProcessingThread& run, const std::string& inputs,
                 const std::optional<TDayCoverage>& coverage, std::ostream& err)
{
    switch (run.RunEnd()) {
    case TRunEnd::AllLines: {
        // Nothing to convert is no success: an empty device, a header without data, lines that are no samples.
        if (run.Summary().SamplesTaken == 0) {
            err << "imfconvert: " << inputs << ": no line of the input is a sample ("
                << run.Summary().LinesDone << " lines read): no file written\n";
            return ExitUsage;
        }
        const std::vector<std::string> missing = coverage ? coverage->DaysWithoutFile() : std::vector<std::string>();
        for (const std::string& day : missing)
            err << "imfconvert: " << day << " (--days): no file written, the inputs give no value of that day\n";
        if (!missing.empty())
            return ExitDayMissing;
        return FilesNotReplaced(run.Summary()) > 0 ? ExitNotReplaced : ExitDone;
    }
    case TRunEnd::Cancelled:
    case TRunEnd::Stopped:
        err << "imfconvert: conversion of " << inputs
            << (run.RunEnd() == TRunEnd::Stopped ? " stopped\n" : " cancelled\n");
        return ExitCancelled;
    case TRunEnd::Failed:
    case TRunEnd::NotEnded:
        break;
    }
    err << "imfconvert: " << inputs << ": "
        << (run.FailureWithReason() ? *run.FailureWithReason() : std::string("the conversion ended without finishing"))
        << '\n';
    return ExitFailure;
}

// The inputs a run reads: the files named (text, or miniSEED), or the growing file that it follows.
struct TRunInputs {
    std::optional<TInputFiles> Files;
    std::optional<TMiniSeedFiles> MiniSeed;
    std::optional<TFollowInput> Follow;
    std::int64_t FollowFrom = 0; // the first day a followed input converts

    ILineSource& Source()
    {
        if (Follow)
            return *Follow;
        if (MiniSeed)
            return *MiniSeed;
        return *Files;
    }
    std::string FileNameOfLine(int lineIndex) const
    {
        if (Follow)
            return Follow->FileNameOfLine(lineIndex);
        return MiniSeed ? MiniSeed->FileNameOfLine(lineIndex) : Files->FileNameOfLine(lineIndex);
    }
    std::size_t FileCount() const { return MiniSeed ? MiniSeed->FileCount() : Files ? Files->FileCount() : 1; }
};

bool IsEmptyFile(const std::string& fileName)
{
    std::error_code error;
    return std::filesystem::is_regular_file(fileName, error) && std::filesystem::file_size(fileName, error) == 0;
}

// The inputs when they are miniSEED, read together (their records in any order); none when they
// are text. A run takes miniSEED or text, not both. An empty file is neither: beside miniSEED
// inputs it is left out with a warning, as it is among text inputs.
std::vector<std::string> MiniSeedInputs(const std::vector<std::string>& inputs, std::ostream& err)
{
    std::vector<std::string> miniSeed, text, empty;
    for (const std::string& input : inputs)
        (IsEmptyFile(input) ? empty : IsMiniSeedFile(input) ? miniSeed : text).push_back(input);
    if (!miniSeed.empty() && !text.empty())
        throw std::runtime_error(miniSeed.front() + " is miniSEED and " + text.front() +
                                 " is not: convert miniSEED inputs and text inputs in runs of their own");
    if (!miniSeed.empty())
        for (const std::string& name : empty)
            err << "imfconvert: warning: the input file " << name << " holds no lines\n";
    return miniSeed;
}

// The settings file's name in a message about its [MiniSEED] keys.
[[noreturn]] void RefuseMiniSeedSettings(const EMiniSeedSettingsError& e, const std::string& ini)
{
    throw std::runtime_error(std::string(e.what()) + " in " + ini + ": the miniSEED input cannot be read");
}

// Loads the settings and opens the inputs that the options name; throws where they cannot be.
void OpenInputs(const TOptions& options, const TProgramPlaces& places, std::ostream& err, TRunInputs& inputs)
{
    const std::string ini = LoadSettings(options, places, err);
    try {
        if (options.Follow) {
            // The station of an IAGA-2002 input is checked as its header is read; a miniSEED file's
            // settings as its first record is, and now when it is there already.
            inputs.FollowFrom = options.Days ? options.Days->First : TodayUt();
            inputs.Follow.emplace(options.Inputs.front(), inputs.FollowFrom,
                                  std::max(TFollowInput::DefaultSettleLines, FilterCoefs.size()));
            inputs.Follow->ReadMiniSeedWith(MiniSeedSettings, HeaderCOMP);
            if (IsMiniSeedFile(options.Inputs.front()))
                MiniSeedMappingOf(MiniSeedSettings);
        } else if (const std::vector<std::string> miniSeed = MiniSeedInputs(options.Inputs, err); !miniSeed.empty()) {
            inputs.MiniSeed.emplace(miniSeed, MiniSeedSettings, HeaderCOMP);
        } else {
            inputs.Files.emplace(options.Inputs);
            for (const std::string& empty : inputs.Files->EmptyFiles())
                err << "imfconvert: warning: the input file " << empty << " holds no lines\n";
            CheckInputStations(*inputs.Files, err);
        }
    } catch (const EMiniSeedSettingsError& e) {
        RefuseMiniSeedSettings(e, ini);
    }
}

// The tree goes under DIR as given, with a separator appended: the echoed names keep it relative.
// An installed program writes under the current folder, and its echoed names start at the tree.
std::string BaseDirOf(const TOptions& options, const TProgramPlaces& places, std::ostream& err)
{
    if (options.Out)
        return *options.Out;
    if (places.BesideProgram)
        return places.ProgramDir + "/";
    std::error_code error;
    err << "imfconvert: output under the current folder " << std::filesystem::current_path(error).string() << '\n';
    return "";
}

// The run's settings: the globals, with what the options add; coverage gets the days --days names.
TRunSettings RunSettingsOf(const TOptions& options, const TRunInputs& inputs, const std::string& baseDir,
                           std::optional<TDayCoverage>& coverage)
{
    TRunSettings settings = RunSettingsFromGlobals(baseDir);
    settings.Replace = options.Replace;
    settings.Follow = options.Follow;
    // A day that --days names and that gets no file fails the run: a daily job must not pass it by.
    if (options.Days) {
        settings.FirstDay = options.Days->First;
        settings.LastDay = options.Days->Last;
        coverage.emplace(options.Days->First, options.Days->Last, settings.Period);
    } else if (inputs.Follow) {
        settings.FirstDay = inputs.FollowFrom; // the days before only feed the filter
    }
    return settings;
}

// The notices of every run: the days covered, components written as missing, overlapping inputs.
void ListenToRun(TFileProcessingThread& run, TRunInputs& inputs, std::optional<TDayCoverage>& coverage,
                 TConsolePanes& panes)
{
    if (coverage)
        run.OnGridValue = [&coverage](const TGridValue& value) { coverage->Take(value); };
    run.OnComponentMissing = [&panes](TDateTime time, int component) {
        panes.Notice(ComponentMissingText(time, component));
    };
    run.OnIncompleteLine = [&panes, &inputs](int lineIndex, std::string_view line) {
        panes.Notice("imfconvert: " + inputs.FileNameOfLine(lineIndex) +
                     ": its last line has no line end and was not taken (a file still being written?): <" +
                     std::string(line.substr(0, TFileProcessingThread::PromptLineChars)) +
                     (line.size() > TFileProcessingThread::PromptLineChars ? "...>" : ">"));
    };
    run.OnInputOverlap = [&panes, &inputs](const TInputOverlap& overlap) {
        panes.Notice(OverlapText(inputs.FileNameOfLine(overlap.FirstLine),
                                 inputs.Source().LineNumberInFile(overlap.FirstLine), overlap));
    };
}

// Runs killed before they finished (a service stopped with kill -9) leave their
// temporary files; a followed run removes those under the trees it writes, saying so.
void RemoveFilesOfKilledRuns(const std::string& baseDir, std::ostream& err)
{
    const std::filesystem::path base = baseDir.empty() ? std::filesystem::path(".") : std::filesystem::path(baseDir);
    std::vector<std::string> trees;
    if (WritesImf(OutputFormat))
        trees.push_back("INTERMAGNET");
    if (WritesIaga2002(OutputFormat))
        trees.push_back("IAGA2002");
    for (const std::string& tree : trees)
        for (const TStaleTemporaryFile& file : RemoveStaleTemporaryFiles((base / tree).string()))
            err << "imfconvert: removed " << file.Path << ", a temporary file of process " << file.Pid
                << ", which no longer runs\n";
}

} // namespace

int RunImfConvert(const std::vector<std::string>& args, const std::string& exeDir, const TConsoleStreams& streams,
                  TStopSignals* stopSignals)
{
    return RunImfConvert(args, FindProgramPlaces(exeDir), streams, stopSignals);
}

int RunImfConvert(const std::vector<std::string>& args, const TProgramPlaces& places, const TConsoleStreams& streams,
                  TStopSignals* stopSignals)
{
    TOptions options;
    TRunInputs inputs;
    try {
        options = ParseArguments(args);
        if (options.Help || options.Version) {
            streams.Out << (options.Help ? ImfConvertUsage() : ImfConvertVersion() + '\n');
            streams.Out.flush();
            return ExitDone;
        }
        OpenInputs(options, places, streams.Err, inputs);
    } catch (const EUsage& e) {
        streams.Err << "imfconvert: " << e.what() << "\nTry imfconvert --help\n";
        return ExitUsage;
    } catch (const std::exception& e) {
        streams.Err << "imfconvert: " << e.what() << '\n';
        return ExitUsage;
    }
    const bool follow = inputs.Follow.has_value();

    // A followed input runs unattended: nobody is asked.
    const TOnError onError = options.OnError                     ? *options.OnError
                             : streams.InIsTerminal && !follow ? TOnError::Ask
                                                               : TOnError::Abort;
    const std::string baseDir = BaseDirOf(options, places, streams.Err);
    if (follow)
        RemoveFilesOfKilledRuns(baseDir, streams.Err);

    TConsoleSteps mainThread;
    // The inputs are not counted ahead: the run sets the gauge to the bytes read, in percent.
    // A followed input has no size to show progress against.
    TConsolePanes panes(streams, onError, !options.Quiet, !options.Quiet && streams.ErrIsTerminal && !follow, 100);
    if (follow || inputs.FileCount() > 1)
        panes.FileOfLine = [&inputs](int lineIndex) { return inputs.FileNameOfLine(lineIndex); };
    std::optional<TDayCoverage> coverage;
    TFileProcessingThread run(inputs.Source(), panes, panes, panes, mainThread,
                              RunSettingsOf(options, inputs, baseDir, coverage));
    // Files that a followed day did not replace, as they held more: named once each, and after the summary.
    std::vector<std::string> keptFiles;
    std::map<std::string, TReplacementCheck> refusals; // the day files that --replace found, as checked
    TFollowHealth health;
    if (follow)
        ListenToFollowedDays(run, *inputs.Follow, !options.Quiet, panes, keptFiles, health);
    else if (options.Replace && !options.ReplaceAll)
        GuardReplacedDays(run, panes, refusals);
    ListenToRun(run, inputs, coverage, panes);
    // The stop is requested before it is announced: whoever sees the notice may rely on it.
    if (stopSignals && !stopSignals->BeginRun([&run, &panes, &inputs] {
            run.Terminate();
            if (inputs.Follow)
                inputs.Follow->Stop(); // it may be waiting for the logger
            panes.Notice(inputs.Follow ? FollowStopNotice : StopNotice);
        })) {
        streams.Err << "imfconvert: stopped before the conversion began\n";
        return ExitCancelled;
    }
    run.Start();
    run.WaitFor();
    if (follow)
        health.Stopping();
    if (stopSignals)
        stopSignals->EndRun();
    panes.ClearProgress();
    if (!panes.FlushEcho())
        streams.Err << "imfconvert: writing standard output failed; the echo was cut there, the conversion went on\n";

    if (!options.Quiet)
        PrintSummary(run, coverage, follow, keptFiles, streams.Err);
    return ExitStatusOf(run, InputsText(options.Inputs), coverage, streams.Err);
}
