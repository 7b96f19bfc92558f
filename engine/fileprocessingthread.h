#pragma once
// The conversion run: a worker that reads the input lines, checks them,
// hands every accepted sample to the IMFV1.22 writer (and the grid values it
// decides to the IAGA-2002 writer, as the output format asks) and echoes what it writes.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "datafiles/datetime.h"
#include "datafiles/gridvalue.h"
#include "datafiles/writesummary.h"
#include "engine/runpanes.h"
#include "engine/seriesjoin.h"
#include "engine/workerthread.h"

class TDataFile;
class TTextDataFile;
class TIntermagnetDataFile;
class TIaga2002DataFile;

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
    std::int64_t PromptsAnswered = 0; // prompts answered OK or Cancel
    TWriteSummary Output;             // from the writer
    TWriteSummary Iaga2002Output;     // from the IAGA-2002 writer, when the output format has one
    std::int64_t OverlapSkipped = 0;   // samples of a later input file skipped as already taken
    std::int64_t OverlapDiffering = 0; // of them, those unlike the sample taken at their time
};

// Answers to a prompt, as FAnswer holds them.
constexpr std::int32_t mrOk = 1;
constexpr std::int32_t mrCancel = 2;

class TFileProcessingThread : public TWorkerThread {
public:
    // The run reads the settings globals and the filter coefficients as they
    // stand when it begins. baseDir is where the INTERMAGNET tree goes (the
    // program's folder, or imfconvert's --out); a separator is appended when missing.
    // Nothing happens until Start(); set OnTerminate before that.
    TFileProcessingThread(ILineSource& input, IOutputSink& output, IProgressGauge& gauge, IRunPrompt& prompt,
                          IMainThread& mainThread, std::string baseDir);
    ~TFileProcessingThread() override;

    // Set these before Start().
    // With true, a day file whose final name exists replaces it on completion
    // instead of taking the next free "_N".
    void SetReplace(bool replace) { FReplace = replace; }
    // Only grid times of the days firstDay to lastDay (inclusive day numbers,
    // day 0 = 30 December 1899) are written; samples of other days still feed the filter.
    void SetDayRange(std::int64_t firstDay, std::int64_t lastDay);
    // Called on the worker for each component written as 9999999 because it
    // cannot be shown: the grid time and the component's index, 0 to 2.
    std::function<void(TDateTime time, int component)> OnComponentMissing;
    // Called on the worker for every decided grid time the writer reports
    // (inside the day range, with a value or without), in time order.
    TGridValueEvent OnGridValue;
    // Called on the worker for each input file that overlaps the ones before
    // it in time, once its skipped samples are known (see TSeriesJoin).
    std::function<void(const TInputOverlap&)> OnInputOverlap;
    // Called on the worker as each day file is opened (IMFV1.22 and IAGA-2002 alike),
    // with the name it gets once complete, as the echo gives it (a --replace run cut
    // short may put it beside under another: Summary() names those).
    std::function<void(const std::string& fileName)> OnNewFile;

    // Read these after the end (Finished() or WaitFor()).
    TRunEnd RunEnd() const { return FRunEnd; }
    const TRunSummary& Summary() const { return FSummary; }
    // The message of a failure that ended the run, naming the file and the reason.
    const std::optional<std::string>& Failure() const { return FFailure; }
    // The same with the system's reason after the message where the system gave
    // one ("... : Permission denied"); the window shows Failure() as it is.
    const std::optional<std::string>& FailureWithReason() const { return FFailureWithReason; }

    // Texts of the prompts; lineIndex is the line's number (within its file, zero-based).
    static std::string DecodeErrorMessage(std::string_view line, std::int32_t lineIndex);
    static std::string TimeErrorMessage(std::string_view line, std::int32_t lineIndex);

protected:
    void Execute() override;

private:
    void ProcessLines(TIntermagnetDataFile& writer);
    // One line read and handed on; false when the run ends at it (Cancel).
    bool ProcessLine(TIntermagnetDataFile& writer, std::string_view line);
    bool Prompt(const std::string& message, std::string_view line); // true for OK

    // Main-thread steps.
    void AddOutputLine();
    void PromptLineError();
    void UpdateProgress();

    // The writer's events, on the worker inside WriteData.
    void WriteLineHandler(TTextDataFile& sender, const std::string& line);
    void OpenFileHandler(TDataFile& sender, const std::string& fileName);

    ILineSource& FInput;
    IOutputSink& FOutput;
    IProgressGauge& FGauge;
    IRunPrompt& FPrompt;
    const std::string FBaseDir;
    bool FReplace = false;

    std::string FLine;
    std::string FMessage;
    std::int32_t FLineIndex = 0;
    std::int32_t FCharPos = 0;
    std::int32_t FAnswer = 0;
    std::int32_t FPromptLength = 0; // length of the line a prompt selects

    std::int64_t FFirstDay = std::numeric_limits<std::int64_t>::min();
    std::int64_t FLastDay = std::numeric_limits<std::int64_t>::max();
    // Continuity of the samples written: whether any was, and the last one's seconds from day 0.
    bool FWritten = false;
    std::int64_t FPreviousSeconds = 0;
    std::array<double, 3> FValues{};
    std::string FRecord;
    TSeriesJoin FJoin;

    TRunSummary FSummary;
    TRunEnd FRunEnd = TRunEnd::NotEnded;
    std::optional<std::string> FFailure;
    std::optional<std::string> FFailureWithReason;
};
