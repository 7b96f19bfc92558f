// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// imfconvert's panes: the echo goes to standard output, the prompts to
// standard error, answered by the --on-error mode or by the operator, and a
// progress bar on standard error when that is a terminal.
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

#include "cli/options.h"
#include "engine/runpanes.h"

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
    // maximum: the gauge's full position. echo false keeps standard output quiet.
    TConsolePanes(const TConsoleStreams& streams, TOnError onError, bool echo, bool progressBar, int maximum);

    int OutputLineCount() override { return FLineCount; }
    void AppendOutputLine(const std::string& line) override;
    void SetProgress(int position) override;
    bool PromptLineError(int lineIndex, int charPos, int length, const std::string& message) override;

    // Takes the bar off the terminal at the end of a run.
    void ClearProgress();

    // A line on standard error from any thread, between the run's own lines.
    void Notice(const std::string& line);

    // When set, names the file of a prompted line on the line before the prompt.
    std::function<std::string(int lineIndex)> FileOfLine;

    // True once writing the echo failed (a closed pipe, a full disk): the echo
    // stops there and the conversion goes on.
    bool EchoCut() const { return FEchoCut; }
    // Flushes the echo; false when that fails.
    bool FlushEcho();

private:
    void DrawBar();
    void EraseBar();
    void CheckEcho();

    const TConsoleStreams& FStreams;
    const TOnError FOnError;
    bool FEcho;
    bool FEchoCut = false;
    std::mutex FErrMutex; // standard error is written by the run and by the signal waiter
    const bool FProgressBar;
    const int FMaximum;
    int FLineCount = 0;
    int FPosition = 0;
    bool FBarShown = false;
};
