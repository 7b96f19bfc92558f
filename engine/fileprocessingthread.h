#pragma once
// The conversion run: a worker that reads the input lines, checks them,
// hands every accepted sample to the IMFV1.22 writer and echoes what it writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runpanes.h"
#include "engine/workerthread.h"

class TDataFile;
class TTextDataFile;
class TIntermagnetDataFile;

// How a run ended.
enum class TRunEnd {
    NotEnded,  // still running, or never started
    AllLines,  // every line was processed
    Cancelled, // the operator answered Cancel
    Stopped,   // a terminate request was seen before a line
    Failed,    // a failure inside the run (Failure() tells which)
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

    // With true, a day file whose final name exists replaces it on completion
    // instead of taking the next free "_N". Set before Start().
    void SetReplace(bool replace) { FReplace = replace; }

    // Read these after the end (Finished() or WaitFor()).
    TRunEnd RunEnd() const { return FRunEnd; }
    // The message of a failure that ended the run, naming the file and the reason.
    const std::optional<std::string>& Failure() const { return FFailure; }
    // The same with the system's reason after the message where the system gave
    // one ("... : Permission denied"); the window shows Failure() as it is.
    const std::optional<std::string>& FailureWithReason() const { return FFailureWithReason; }

    // Texts of the prompts; lineIndex is the zero-based line number.
    static std::string DecodeErrorMessage(std::string_view line, std::int32_t lineIndex);
    static std::string TimeErrorMessage(std::string_view line, std::int32_t lineIndex);

protected:
    void Execute() override;

private:
    void ProcessLines(TIntermagnetDataFile& writer);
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

    TRunEnd FRunEnd = TRunEnd::NotEnded;
    std::optional<std::string> FFailure;
    std::optional<std::string> FFailureWithReason;
};
