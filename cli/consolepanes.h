#pragma once
// imfconvert's panes: the echo goes to standard output, the prompts to
// standard error, answered by the --on-error mode or by the operator, and a
// progress bar on standard error when that is a terminal.
#include <iosfwd>
#include <string>

#include "engine/runpanes.h"

enum class TOnError { Ask, Skip, Abort };

struct TConsoleStreams {
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
    bool InIsTerminal = false;
    bool OutIsTerminal = false;
    bool ErrIsTerminal = false;
};

class TConsolePanes final : public IOutputSink, public IProgressGauge, public IRunPrompt {
public:
    // lineCount is the gauge's maximum. echo false keeps standard output quiet.
    TConsolePanes(const TConsoleStreams& streams, TOnError onError, bool echo, bool progressBar, int lineCount);

    int OutputLineCount() override { return FLineCount; }
    void AppendOutputLine(const std::string& line) override;
    void SetProgress(int position) override;
    bool PromptLineError(int lineIndex, int charPos, int length, const std::string& message) override;

    // Takes the bar off the terminal at the end of a run.
    void ClearProgress();

private:
    void DrawBar();
    void EraseBar();

    const TConsoleStreams& FStreams;
    const TOnError FOnError;
    const bool FEcho;
    const bool FProgressBar;
    const int FMaximum;
    int FLineCount = 0;
    int FPosition = 0;
    bool FBarShown = false;
};
