// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The conversion run on a worker thread: it reads the input lines (line format
// or IAGA-2002), checks them, hands every accepted sample to the run's filter
// and each grid value that decides to every output alike (the IMFV1.22 and
// IAGA-2002 writers as the output format asks, and a listener), and echoes
// what the writers write.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "datafiles/gridvalue.h"
#include "datafiles/publishedvaluekeeper.h"
#include "datafiles/writesummary.h"
#include "engine/inputdecoder.h"
#include "engine/runpanes.h"
#include "engine/runsettings.h"
#include "engine/seriesjoin.h"
#include "engine/workerthread.h"
#include "util/datetime.h"

class TDataFile;
class TTextDataFile;
class TConversionRun;

// How a run ended.
enum class TRunEnd {
    NotEnded,  // still running, or never started
    AllLines,  // every line was processed
    Cancelled, // the operator answered Cancel
    Stopped,   // a terminate request was seen before a line
    Failed,    // a failure inside the run (Failure() tells which)
};

// What a run has done, readable after its end.
struct TRunSummary {
    std::int64_t LinesDone = 0;       // lines processed (decoded or not), i.e. FLineIndex at the end
    std::int64_t SamplesTaken = 0;    // samples handed to the filter
    std::int64_t RecordsRead = 0;     // IAGA-2002 header, comment and column-header records
    std::int64_t PromptsAnswered = 0; // prompts answered OK or Cancel
    TWriteSummary Output;             // from the IMFV1.22 writer, when the output format has one
    TWriteSummary Iaga2002Output;     // from the IAGA-2002 writer, when the output format has one
    std::int64_t OverlapSkipped = 0;   // samples skipped as taken already (a later input file, a resend)
    std::int64_t OverlapDiffering = 0; // of them, those unlike the sample taken at their time
    std::int64_t LateSkipped = 0;      // samples skipped as too late: their grid times were decided
    std::int64_t IncompleteLines = 0;  // last lines of a file without their line end, not taken
};

// The operator's answer to a prompt, as FAnswer holds it.
enum class TPromptAnswer : std::int32_t { None = 0, Ok = 1, Cancel = 2 };

class TFileProcessingThread : public TWorkerThread {
public:
    // The run works with settings, taken as they are here. settings.BaseDir is
    // where the INTERMAGNET tree goes (the program's folder, or imfconvert's
    // --out); a separator is appended when missing.
    // Nothing happens until Start(); set OnTerminate before that.
    TFileProcessingThread(ILineSource& input, IOutputSink& output, IProgressGauge& gauge, IRunPrompt& prompt,
                          IMainThread& mainThread, TRunSettings settings);
    // The same with the settings as the globals hold them now (RunSettingsFromGlobals).
    TFileProcessingThread(ILineSource& input, IOutputSink& output, IProgressGauge& gauge, IRunPrompt& prompt,
                          IMainThread& mainThread, std::string baseDir);
    ~TFileProcessingThread() override;

    // Set these before Start(); they change the run's settings.
    // With true, a day file whose final name exists replaces it on completion
    // instead of taking the next free "_N".
    void SetReplace(bool replace) { FSettings.Replace = replace; }
    // Only grid times of the days firstDay to lastDay (inclusive day numbers,
    // day 0 = 30 December 1899) are written; samples of other days still feed the filter.
    void SetDayRange(std::int64_t firstDay, std::int64_t lastDay);
    // Called on the worker for each component written as 9999999 because it
    // cannot be shown: the grid time and the component's index, 0 to 3.
    std::function<void(TDateTime time, int component)> OnComponentMissing;
    // Called on the worker for every decided grid time inside the day range,
    // with a value or without, in time order: an output of the run like the writers.
    TGridValueEvent OnGridValue;
    // Called on the worker for each stretch of samples skipped because they came
    // earlier than the newest one (an input file that overlaps the ones before it,
    // a resend, a late sample), once the stretch has ended (see TSeriesJoin).
    std::function<void(const TInputOverlap&)> OnInputOverlap;
    // Called on the worker for each last line of a file that has no line end and
    // is not taken: lineIndex as the run counts lines, and the line's text. A
    // batch run takes no such line (its file was cut, or is still being written);
    // a followed input takes it once the next file has begun, when it decodes to
    // the whole fields of a line (an IAGA-2002 record has all its columns).
    std::function<void(int lineIndex, std::string_view line)> OnIncompleteLine;
    // Called on the worker as each day file is opened (IMFV1.22 and IAGA-2002 alike),
    // with the name it gets once complete, as the echo gives it (a --replace run cut
    // short may put it beside under another: Summary() names those), and its format
    // (TOutputFormat::Imf or TOutputFormat::Iaga2002).
    std::function<void(const std::string& fileName, TOutputFormat format)> OnNewFile;
    // With Settings().Follow: called on the worker for each day file put under
    // its name, with the last hour block it holds, or -1 once it is complete.
    std::function<void(const std::string& fileName, int lastHour)> OnPublish;
    // With Settings().Replace or Follow: asked before a day file takes the name of
    // a file that the run did not put there (existing, and the path of the new
    // file's bytes); false leaves the existing file as it is, and the new day goes
    // beside it under the next free "_N" (a followed day is given up instead: its
    // hours come again). Unset: always replaced.
    std::function<bool(const std::string& existing, const std::string& replacement)> MayReplace;
    // With Settings().Follow: reads the values of a day file that stands under
    // its name, so that each writer keeps those the run has none for (see
    // TPublishedValueKeeper); OnPublishedValuesKept names the file and the first
    // grid time kept, once a day file. Unset: nothing is read.
    TPublishedValuesReader ReadPublishedValues;
    std::function<void(const std::string& fileName, std::int64_t second)> OnPublishedValuesKept;
    // Called on the worker for each day file put beside an existing file of its
    // name instead of replacing it (the run was cut short, or MayReplace said no).
    std::function<void(const TKeptBeside& kept)> OnKeptBeside;

    const TRunSettings& Settings() const { return FSettings; }

    // Read these after the end (Finished() or WaitFor()).
    TRunEnd RunEnd() const { return FRunEnd; }
    const TRunSummary& Summary() const { return FSummary; }
    // The message of a failure that ended the run, naming the file and the reason.
    const std::optional<std::string>& Failure() const { return FFailure; }
    // The same with the system's reason after the message where the system gave
    // one ("... : Permission denied"); the window shows Failure() as it is.
    const std::optional<std::string>& FailureWithReason() const { return FFailureWithReason; }

    // Texts of the prompts; lineIndex is the line's number (within its file,
    // zero-based). A line longer than PromptLineChars shows its first ones and "...".
    static constexpr std::size_t PromptLineChars = 300;
    static std::string DecodeErrorMessage(std::string_view line, std::int32_t lineIndex);
    static std::string TimeErrorMessage(std::string_view line, std::int32_t lineIndex);
    // The prompt at a miniSEED record that was not read: the fault line's message and the question.
    static std::string FaultMessage(std::string_view line);

protected:
    void Execute() override;

private:
    // With Follow: publishHours puts the complete hours under their names, called
    // before the run waits for a line; rangeDone tells that the last day of the
    // run's range is whole, which ends a followed input.
    void ProcessLines(TConversionRun& run, const std::function<void()>& publishHours,
                      const std::function<bool()>& rangeDone);
    // One line read and handed on; false when the run ends at it (Cancel).
    bool ProcessLine(TConversionRun& run, std::string_view line);
    // What the line holds: decoded by the source or by the run's decoder.
    TDecodedLine DecodeLine(std::string_view line);
    bool Prompt(const std::string& message, std::string_view line); // true for OK
    // Counts and tells a last line without its line end that is not taken.
    void SkipIncompleteLine(std::string_view line);
    // Refuses an IAGA-2002 input whose header names another station than the settings.
    void CheckStation();

    // Main-thread steps.
    void AddOutputLine();
    void PromptLineError();
    void UpdateProgress();

    // What every day-file writer of the run gets: the replace rule, the
    // open-file event named by format, and with Follow the hooks that publish hours.
    void SetUpWriter(TDataFile& writer, TOutputFormat format);
    // The writer, or with a followed day the stage that keeps its published values in front of it.
    template <class TWriter>
    IGridValueSink& KeptInFront(TWriter& writer, std::optional<TPublishedValueKeeper>& keeper);

    // The writers' events, on the worker as they write.
    void WriteLineHandler(TTextDataFile& sender, const std::string& line);
    void OpenFileHandler(TDataFile& sender, const std::string& fileName, TOutputFormat format);

    ILineSource& FInput;
    IOutputSink& FOutput;
    IProgressGauge& FGauge;
    IRunPrompt& FPrompt;
    TRunSettings FSettings;

    std::string FLine;
    std::string FMessage;
    std::int32_t FLineIndex = 0;
    std::int32_t FCharPos = 0;
    TPromptAnswer FAnswer = TPromptAnswer::None;
    std::int32_t FPromptLength = 0; // length of the line a prompt selects

    TInputDecoder FDecoder;
    unsigned FCheckedHeader = 0; // the decoder's header generation whose station was checked
    // Continuity of the samples written: whether any was, and the last one's seconds from day 0.
    bool FWritten = false;
    std::int64_t FPreviousSeconds = 0;
    TSample FSample;
    TSeriesJoin FJoin;

    TRunSummary FSummary;
    TRunEnd FRunEnd = TRunEnd::NotEnded;
    std::optional<std::string> FFailure;
    std::optional<std::string> FFailureWithReason;
};
