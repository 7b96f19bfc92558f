// SPDX-License-Identifier: BSD-3-Clause
#include "cli/consolepanes.h"

#include <cctype>
#include <istream>
#include <ostream>

namespace {

constexpr int BarWidth = 40;

// The prompt's text with the line ends of this system.
std::string ConsoleText(const std::string& message)
{
    std::string text;
    text.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
            continue;
        text += message[i];
    }
    return text;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TConsolePanes::TConsolePanes(const TConsoleStreams& streams, TOnError onError, bool echo, bool progressBar,
                             int maximum)
    : FStreams(streams)
    , FOnError(onError)
    , FEcho(echo)
    , FProgressBar(progressBar)
    , FMaximum(maximum)
{
    if (FProgressBar)
        DrawBar();
}

void TConsolePanes::AppendOutputLine(const std::string& line)
{
    ++FLineCount;
    if (!FEcho)
        return;
    // The lock only while the bar shares the terminal: a stop notice need not
    // wait for a standard output that blocks.
    std::unique_lock lock(FErrMutex);
    const bool sharesTerminal = FBarShown && FStreams.OutIsTerminal;
    if (sharesTerminal)
        EraseBar();
    else
        lock.unlock();
    FStreams.Out << line << '\n';
    if (sharesTerminal) {
        FStreams.Out.flush();
        DrawBar();
    }
    CheckEcho();
}

void TConsolePanes::CheckEcho()
{
    if (FStreams.Out)
        return;
    FEcho = false;
    FEchoCut = true;
}

bool TConsolePanes::FlushEcho()
{
    if (FEcho) {
        FStreams.Out.flush();
        CheckEcho();
    }
    return !FEchoCut;
}

void TConsolePanes::SetProgress(int position)
{
    FPosition = position;
    if (FProgressBar) {
        const std::lock_guard lock(FErrMutex);
        DrawBar();
    }
}

void TConsolePanes::Notice(const std::string& line)
{
    const std::lock_guard lock(FErrMutex);
    const bool bar = FBarShown;
    EraseBar();
    FStreams.Err << line << '\n';
    FStreams.Err.flush();
    if (bar)
        DrawBar();
}

void TConsolePanes::DrawBar()
{
    // As the window's gauge: the part done, cut to a whole percentage.
    const long long percent = FMaximum > 0 ? static_cast<long long>(FPosition) * 100 / FMaximum : 0;
    const int filled = static_cast<int>(percent * BarWidth / 100);
    FStreams.Err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                 << std::string(static_cast<std::size_t>(BarWidth - filled), ' ') << "] " << percent << '%';
    FStreams.Err.flush();
    FBarShown = true;
}

void TConsolePanes::EraseBar()
{
    if (!FBarShown)
        return;
    FStreams.Err << "\r\033[K";
    FStreams.Err.flush();
    FBarShown = false;
}

void TConsolePanes::ClearProgress()
{
    const std::lock_guard lock(FErrMutex);
    EraseBar();
}

bool TConsolePanes::PromptLineError(int lineIndex, int, int, const std::string& message)
{
    FlushEcho(); // the echo so far stands before the question
    std::unique_lock lock(FErrMutex);
    const bool bar = FBarShown;
    EraseBar();
    if (FileOfLine)
        FStreams.Err << "In " << FileOfLine(lineIndex) << ":\n";
    FStreams.Err << ConsoleText(message) << '\n';
    bool ok = FOnError == TOnError::Skip;
    if (FOnError == TOnError::Ask) {
        ok = false; // the end of the input counts as Cancel, as a box closed without a button
        std::string answer;
        for (;;) {
            FStreams.Err << "OK or Cancel? [o/c] ";
            FStreams.Err.flush();
            lock.unlock(); // a stop notice may come while the operator thinks
            const bool answered = static_cast<bool>(std::getline(FStreams.In, answer));
            lock.lock();
            if (!answered)
                break;
            answer = Lowered(answer);
            if (answer == "o" || answer == "ok") {
                ok = true;
                break;
            }
            if (answer == "c" || answer == "cancel")
                break;
        }
    }
    FStreams.Err << (ok ? "OK" : "Cancel") << '\n';
    FStreams.Err.flush();
    if (bar)
        DrawBar();
    return ok;
}
