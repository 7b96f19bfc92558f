#include "cli/imfconvert_app.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "cli/inputfile.h"
#include "cli/stopsignals.h"
#include "engine/fileprocessingthread.h"
#include "datafiles/filter.h"
#include "engine/mainthread.h"
#include "settings/filterfile.h"
#include "settings/stationsettings.h"

namespace {

struct TOptions {
    std::optional<std::string> Ini;
    std::optional<std::string> Filter;
    std::optional<std::string> Out;
    std::optional<TOnError> OnError;
    bool Quiet = false;
    bool Help = false;
    std::string Input;
};

// An error before the run: of the command line itself (Usage), or of a file it names.
class EUsage : public std::runtime_error {
public:
    explicit EUsage(const std::string& message, bool usage = false)
        : std::runtime_error(message)
        , Usage(usage)
    {
    }
    bool Usage;
};

TOnError ParseOnError(const std::string& text)
{
    if (text == "ask")
        return TOnError::Ask;
    if (text == "skip")
        return TOnError::Skip;
    if (text == "abort")
        return TOnError::Abort;
    throw EUsage("--on-error takes ask, skip or abort, not \"" + text + "\"", true);
}

TOptions ParseArguments(const std::vector<std::string>& args)
{
    TOptions options;
    std::vector<std::string> inputs;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            continue;
        }
        if (arg == "--quiet" || arg == "-q") {
            options.Quiet = true;
            continue;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE".
        std::string name = arg;
        std::optional<std::string> value;
        if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name != "--ini" && name != "--filter" && name != "--out" && name != "--on-error")
            throw EUsage("unknown option " + arg, true);
        if (!value) {
            if (i + 1 >= args.size())
                throw EUsage(name + " needs a value", true);
            value = args[++i];
        }
        if (value->empty())
            throw EUsage(name + " needs a value", true);
        if (name == "--ini")
            options.Ini = *value;
        else if (name == "--filter")
            options.Filter = *value;
        else if (name == "--out")
            options.Out = *value;
        else
            options.OnError = ParseOnError(*value);
    }
    if (options.Help)
        return options;
    if (inputs.empty())
        throw EUsage("no input file given", true);
    if (inputs.size() > 1)
        throw EUsage("one input file only, not " + std::to_string(inputs.size()), true);
    options.Input = inputs.front();
    return options;
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Reads the settings (and a filter file) into the globals; exits with a message on error.
void LoadSettings(const TOptions& options, const std::string& exeDir)
{
    ResetSettings();
    const std::string ini = options.Ini ? *options.Ini : exeDir + "/imfencoder.ini";
    if (options.Ini && !IsFile(ini))
        throw EUsage("settings file " + ini + " not found");
    RestoreSettingsFromFile(ini); // a missing default file gives the defaults
    if (options.Filter) {
        if (!IsFile(*options.Filter))
            throw EUsage("filter file " + *options.Filter + " not found");
        SetFilterCoefficients(LoadFilterTexts(*options.Filter));
    }
    if (FilterCoefs.empty())
        throw EUsage("Intermagnet digital filter not defined! No filter coefficients in " +
                     (options.Filter ? *options.Filter : ini) + "; give a filter file with --filter FILE.");
}

// The console has no event loop that a step must run in: every step runs on
// the worker at once, in the order the worker asks for them. This spares the
// run a thread hand-over for every echoed line.
class TConsoleSteps final : public IMainThread {
public:
    void Run(const std::function<void()>& step) override { step(); }
};

} // namespace

std::string ImfConvertUsage()
{
    return "Usage: imfconvert [--ini FILE] [--filter FILE] [--out DIR] [--on-error ask|skip|abort] [--quiet] INPUT\n"
           "\n"
           "Converts INPUT, a text file of one-second samples (year month day hour minute\n"
           "second and three field components a line), into INTERMAGNET IMFV1.22 day files\n"
           "under DIR/INTERMAGNET/yyyy/mm/.\n"
           "\n"
           "  --ini FILE       settings file (default: imfencoder.ini beside the program,\n"
           "                   the window's own settings)\n"
           "  --filter FILE    take the filter coefficients from a *.filter file\n"
           "  --out DIR        base folder of the output tree (default: the program's folder)\n"
           "  --on-error MODE  at a line that cannot be decoded or a break in the time series:\n"
           "                   ask (default when standard input is a terminal), skip (go on),\n"
           "                   abort (default otherwise: end the run)\n"
           "  --quiet          no echo on standard output, no progress bar\n"
           "  --help           this text\n"
           "\n"
           "Standard output receives every line the window's output pane would show;\n"
           "prompts and errors go to standard error.\n"
           "Exit status: 0 all lines done, 1 a failure during the conversion,\n"
           "2 usage, settings or input errors, 3 ended by Cancel.\n";
}

int RunImfConvert(const std::vector<std::string>& args, const std::string& exeDir, const TConsoleStreams& streams,
                  TStopSignals* stopSignals)
{
    TOptions options;
    std::optional<TInputFile> input;
    int lineCount = 0;
    try {
        options = ParseArguments(args);
        if (options.Help) {
            streams.Out << ImfConvertUsage();
            streams.Out.flush();
            return ExitDone;
        }
        LoadSettings(options, exeDir);
        input.emplace(options.Input);
        lineCount = input->InputLineCount();
        if (lineCount == 0)
            throw EUsage("the input file " + options.Input + " holds no lines");
    } catch (const EUsage& e) {
        streams.Err << "imfconvert: " << e.what() << '\n';
        if (e.Usage)
            streams.Err << "Try imfconvert --help\n";
        return ExitUsage;
    } catch (const std::exception& e) {
        streams.Err << "imfconvert: " << e.what() << '\n';
        return ExitUsage;
    }

    const TOnError onError = options.OnError ? *options.OnError
                                             : (streams.InIsTerminal ? TOnError::Ask : TOnError::Abort);
    // The tree goes under DIR as given, with a separator appended: the echoed names keep it relative.
    const std::string baseDir = options.Out ? *options.Out : exeDir + "/";

    TConsoleSteps mainThread;
    TConsolePanes panes(streams, onError, !options.Quiet, !options.Quiet && streams.ErrIsTerminal, lineCount);
    TFileProcessingThread run(*input, panes, panes, panes, mainThread, baseDir);
    if (stopSignals)
        stopSignals->SetHandler([&run] { run.Terminate(); });
    run.Start();
    run.WaitFor();
    if (stopSignals)
        stopSignals->SetHandler({});
    panes.ClearProgress();
    streams.Out.flush();

    switch (run.RunEnd()) {
    case TRunEnd::AllLines:
        return ExitDone;
    case TRunEnd::Cancelled:
    case TRunEnd::Stopped:
        streams.Err << "imfconvert: conversion of " << options.Input
                    << (run.RunEnd() == TRunEnd::Stopped ? " stopped\n" : " cancelled\n");
        return ExitCancelled;
    case TRunEnd::Failed:
    case TRunEnd::NotEnded:
        break;
    }
    streams.Err << "imfconvert: " << options.Input << ": "
                << (run.Failure() ? *run.Failure() : std::string("the conversion ended without finishing")) << '\n';
    return ExitFailure;
}
