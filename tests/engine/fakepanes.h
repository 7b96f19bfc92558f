// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Panes, gauge and prompt of a run for tests: lines in memory, the echo and
// the progress recorded, prompts answered from a script. A gate can hold the
// worker at the read of one line.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/runpanes.h"

struct TPromptRecord {
    int LineIndex;
    int CharPos;
    int Length;
    std::string Message;
};

class TFakePanes final : public ILineSource, public IOutputSink, public IProgressGauge, public IRunPrompt {
public:
    explicit TFakePanes(std::vector<std::string> lines, bool emptyPaneCountsOne = false)
        : FLines(std::move(lines))
        , FEmptyPaneCountsOne(emptyPaneCountsOne)
    {
    }

    // Answers for the coming prompts, in order; when they run out, OK.
    std::deque<bool> Answers;
    // A line whose line end was not written (the last line of a file still being written).
    std::optional<int> UnendedLine;
    // Called inside a prompt, on the main thread, before the answer (e.g. a stop request).
    std::function<void()> OnPrompt;

    int InputLineCount() override
    {
        std::lock_guard lock(FMutex);
        return static_cast<int>(FLines.size());
    }
    std::string_view ReadInputLine(int index) override
    {
        std::unique_lock lock(FMutex);
        FReads.push_back(index);
        FChanged.notify_all();
        if (FGateLine && *FGateLine == index)
            FChanged.wait(lock, [&] { return !FGateLine; });
        FCurrent = FLines.at(static_cast<std::size_t>(index));
        return FCurrent;
    }

    bool LineEnded(int index) override { return !UnendedLine || *UnendedLine != index; }

    int OutputLineCount() override
    {
        std::lock_guard lock(FMutex);
        const int count = static_cast<int>(FOutput.size());
        return count == 0 && FEmptyPaneCountsOne ? 1 : count;
    }
    void AppendOutputLine(const std::string& line) override
    {
        std::lock_guard lock(FMutex);
        FOutput.push_back(line);
    }
    void SetProgress(int position) override
    {
        std::lock_guard lock(FMutex);
        FProgress.push_back(position);
    }
    bool PromptLineError(int lineIndex, int charPos, int length, const std::string& message) override
    {
        {
            std::lock_guard lock(FMutex);
            FPrompts.push_back({lineIndex, charPos, length, message});
        }
        if (OnPrompt)
            OnPrompt();
        std::lock_guard lock(FMutex);
        if (Answers.empty())
            return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    // The worker stops at the read of this line until OpenGate().
    void CloseGateAt(int index)
    {
        std::lock_guard lock(FMutex);
        FGateLine = index;
    }
    void OpenGate()
    {
        {
            std::lock_guard lock(FMutex);
            FGateLine.reset();
        }
        FChanged.notify_all();
    }
    // Waits until the worker has begun reading line index.
    bool WaitForRead(int index, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, timeout, [&] {
            for (const int read : FReads)
                if (read == index)
                    return true;
            return false;
        });
    }

    std::vector<int> Reads() const { return Locked(FReads); }
    std::vector<std::string> Output() const { return Locked(FOutput); }
    std::vector<int> Progress() const { return Locked(FProgress); }
    std::vector<TPromptRecord> Prompts() const { return Locked(FPrompts); }

private:
    template <class T>
    T Locked(const T& value) const
    {
        std::lock_guard lock(FMutex);
        return value;
    }
    const std::vector<std::string> FLines;
    const bool FEmptyPaneCountsOne;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::optional<int> FGateLine;
    std::vector<int> FReads;
    std::string FCurrent;
    std::vector<std::string> FOutput;
    std::vector<int> FProgress;
    std::vector<TPromptRecord> FPrompts;
};
