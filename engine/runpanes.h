// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What a conversion run sees of its window: the input pane, the output pane,
// the progress gauge and the go-on-or-abort prompt. The Qt window and
// imfconvert implement these over their own panes; the names differ so that one
// object may implement them all.
#include <string>
#include <string_view>

#include "datafiles/gridvalue.h"

// The input lines. Called on the worker thread; an implementation over a
// widget fetches on its main thread itself and gives a consistent answer.
class ILineSource {
public:
    // What InputLineCount gives for a source that does not know its count up front.
    static constexpr int UnknownCount = -1;

    virtual ~ILineSource() = default;
    // Number of lines; a line break that ends the last line starts no further
    // line. UnknownCount: the run reads until TryReadInputLine says false.
    virtual int InputLineCount() = 0;
    // Line index (0-based) without its line break. The text stays valid until
    // the next call. A run reads its lines in order, each once.
    virtual std::string_view ReadInputLine(int index) = 0;
    // Line index into line, or false past the last line. The run uses it only
    // for a source of UnknownCount.
    virtual bool TryReadInputLine(int index, std::string_view& line)
    {
        if (index >= InputLineCount())
            return false;
        line = ReadInputLine(index);
        return true;
    }
    // Whether line index can be given at once; false when TryReadInputLine would
    // wait for it (a file that grows while the run reads it).
    virtual bool LineReady(int) { return true; }
    // Progress of a source of UnknownCount, 0 to 100; -1 when it cannot tell.
    virtual int ProgressPercent() { return -1; }
    // The number the prompts give for line index: a source made of several
    // files numbers the lines within their own file.
    virtual int LineNumberInFile(int index) { return index; }
    // The file, numbered from 0 in the order read, that holds line index (a
    // line already read); a source of one file gives 0.
    virtual int InputFileOfLine(int) { return 0; }
    // The number of input files; a source of one file gives 1.
    virtual int InputFileCount() { return 1; }
    // Whether line index (the line just read) ended with its line end: the last
    // line of a file may lack one, when it is cut or still being written.
    virtual bool LineEnded(int) { return true; }
    // A source that decodes its input itself (miniSEED records) gives the sample of line index
    // here (the line just read), and whether it repeats a time given before. False: the run
    // decodes the line. The line read of such a sample may be left empty (a month of lines
    // would be made for nothing): a prompt at it shows PromptLine.
    virtual bool DecodedSample(int, TSample&, bool&) { return false; }
    // The text a prompt at line index (the line just read, as line) shows: the line itself,
    // or a decoded sample's whole line.
    virtual std::string PromptLine(int, std::string_view line) { return std::string(line); }
};

// The output pane. OutputLineCount is called on the worker thread (same rule
// as ILineSource); AppendOutputLine only inside a main-thread step.
class IOutputSink {
public:
    virtual ~IOutputSink() = default;
    // Lines the pane holds. An empty pane may say 0 or 1 (an empty
    // QPlainTextEdit has one empty block): the run only asks whether it holds
    // more than one line, and a pane that has had one line appended must say 1.
    virtual int OutputLineCount() = 0;
    // Appends line as the new last line.
    virtual void AppendOutputLine(const std::string& line) = 0;
};

// The progress gauge: its range is 0 to the input's line count, set by the
// owner before the run; for a source of UnknownCount the position is the
// source's percent (0 to 100). Called inside main-thread steps.
class IProgressGauge {
public:
    virtual ~IProgressGauge() = default;
    virtual void SetProgress(int position) = 0;
};

// The go-on-or-abort question. Called inside a main-thread step.
class IRunPrompt {
public:
    virtual ~IRunPrompt() = default;
    // Selects the characters [charPos, charPos + length) of the input pane's
    // text (line lineIndex) and asks message with the buttons OK and Cancel.
    // True for OK; Cancel, and a box closed without a button, give false.
    virtual bool PromptLineError(int lineIndex, int charPos, int length, const std::string& message) = 0;
};
