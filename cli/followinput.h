// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The input of imfconvert --follow: the file that a logger appends to, or a
// pattern with strftime fields naming one file a day (UT), read as it grows.
// At the end of what is written the reader waits for more on inotify (the file
// and the folders where a next file would appear), without polling.
//
// A next file is taken up once the one being read is read to its end: with a
// pattern, the file of a later day (the next day's, or, after days without a
// file, the first later one that exists); and for any file, a new file
// under its name (the logger started it anew, or it was cut shorter). The run
// joins the files as it joins several inputs, so samples that a new file repeats
// are skipped.
//
// A logger may open the next day's file before it has written out the day
// before. The day before's file is therefore read on until it has settled: the
// next file has held SettleLines more lines since it last grew (the next file's
// lines that the reader had not seen when it saw the day before grow count as
// come after). Only then is a last line without its line end given (the run
// takes it when it decodes to a whole line), and the next file's lines: a late
// line of the day before still goes to the run ahead of the next day's.
//
// A file whose first bytes are miniSEED records is read record by record (see
// TFollowedMiniSeed); its logger appends whole records, so it is done once it
// is read to its end and the next file exists.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/filewatch.h"
#include "cli/followedminiseed.h"
#include "cli/growingfile.h"
#include "engine/runpanes.h"
#include "settings/miniseedsettings.h"

class TFollowInput final : public ILineSource {
public:
    // With a pattern, the file of firstDay - 1 is read first when it exists (its
    // last samples make firstDay's first values); otherwise the reader starts at
    // the file of firstDay, or of a later day, and waits for it when there is none
    // yet. A plain file must exist: std::runtime_error naming it and the reason.
    // settleLines: more than half the filter's window, so that a line of the
    // day before that comes later could change no value the run has decided.
    TFollowInput(std::string pattern, std::int64_t firstDay, std::size_t settleLines = DefaultSettleLines);

    static constexpr std::size_t DefaultSettleLines = 60; // a minute of one-second samples

    int InputLineCount() override { return UnknownCount; }
    std::string_view ReadInputLine(int index) override;
    // Waits for line index until it is written; false once Stop() was called.
    bool TryReadInputLine(int index, std::string_view& line) override;
    bool LineReady(int index) override;
    int LineNumberInFile(int index) override;
    int InputFileOfLine(int index) override;
    int InputFileCount() override { return static_cast<int>(FFileNames.size()); }
    // False for the last line of a file that is done (the next one began) when it has no line end.
    bool LineEnded(int index) override { return index != FNextIndex - 1 || FLastLineEnded; }
    bool DecodedSample(int index, TSample& sample, bool& repeat) override;
    std::string PromptLine(int index, std::string_view line) override;

    // A file that turns out to hold miniSEED records is read with these settings (comp:
    // COMP, which the lines' header names the columns by); without them it cannot be read.
    void ReadMiniSeedWith(TMiniSeedSettings settings, std::string comp);

    // From any thread: a reader that waits returns false, and so does every later read.
    void Stop() { FWatch.Wake(); }

    // Today's day number, UT: after an outage of more than DaysAhead days, a
    // pattern looks for a file up to the day after it.
    std::function<std::int64_t()> Today;
    // The time now, UT, in whole seconds from day 0; a test drives it.
    std::function<std::int64_t()> Now;
    // While it waits, the reader wakes this often (milliseconds) to look at the
    // clock and call OnAlive; as it reads, it calls OnAlive as often.
    int WakeEveryMs = 60'000;
    // On the reader's thread: it is alive (a service manager's watchdog).
    std::function<void()> OnAlive;
    // On the reader's thread, each time it has read all that is written and begins to wait.
    std::function<void()> OnCaughtUp;
    // When no line has come for SilenceNoticeSeconds, and again each day after:
    // since is the time of the last line (or of the first wait, before any).
    std::function<void(std::int64_t since, std::int64_t now)> OnSilence;
    static constexpr std::int64_t SilenceNoticeSeconds = 3600;

    // The file that holds line index (a line already read).
    const std::string& FileNameOfLine(int index) const;
    // The file that the reader waits to appear, or empty when it reads one.
    std::string WaitingFor() const;

    // A pattern: a name with a strftime field, other than "%%".
    static bool IsDayPattern(const std::string& pattern);
    // The pattern's file of day (day 0 is 30 December 1899), UT.
    static std::string DayFileName(const std::string& pattern, std::int64_t day);

private:
    static constexpr int DaysAhead = 7; // how far a pattern looks for a later day's file

    void Open(const std::string& path, std::int64_t day);
    void Open(std::unique_ptr<TGrowingFile> file, std::int64_t day);
    // The first file of a later day that exists, when there is one; its day in day.
    std::string NextDayFile(std::int64_t& day) const;
    // Reads what has come and takes up the next file where it is due, without
    // waiting; true when a line can be given.
    bool Ready();
    bool ReadMoreOfFile();
    // True when the next file was taken up, or the last line of the file read is to be given first.
    bool TakeUpNextFile();
    bool Settled();
    // Whether the current file has a line to give without reading more.
    bool HasLineOfFile();
    // The current file's next line, text or miniSEED, once its first bytes have told which.
    bool NextLineOfFile(std::string_view& line);
    // The current file is done: a last text line without its line end, or miniSEED samples held back.
    bool TakeRestOfFile(std::string_view& line);
    // Tells the file's kind from its first bytes; false while they do not tell yet.
    bool KnowKind(bool fileDone);
    void WatchFolders();
    // The last day a pattern looks at for a next file.
    std::int64_t LastDayToLookAt() const;
    std::size_t FileIndexOfLine(int index) const;
    // A line is given: the silence begins anew; OnAlive when it is due.
    void LineGiven();
    // The reader woke while waiting: OnAlive, and OnSilence when it is due.
    void WokeWaiting();

    const std::string FPattern;
    const bool FDaily;
    const std::size_t FSettleLines;
    TFileWatch FWatch;
    std::unique_ptr<TGrowingFile> FFile; // none while waiting for the first file
    std::int64_t FDay;                   // with a pattern: the day of FFile (or the day before the first)
    int FFileWatch = -1;
    std::unique_ptr<TGrowingFile> FNextFile; // a later day's file, read ahead while FFile settles
    std::int64_t FNextDay = 0;
    int FNextFileWatch = -1;
    std::size_t FNextLinesWhenGrown = 0; // FNextFile's lines when FFile last grew
    std::string FLastLine;               // FFile's rest once it is done, to be given first
    bool FLastLineDue = false;
    std::vector<std::string> FWatched; // folders watched for a next file
    std::vector<std::string> FFileNames;
    std::vector<int> FFirstLine; // index of the first line of each file
    int FNextIndex = 0;
    bool FLastLineEnded = true; // the line last given ended with its line end
    bool FStopped = false;
    std::optional<std::int64_t> FSilentSince; // the time of the last line given, or of the first wait
    std::int64_t FNextSilenceNotice = 0;
    std::chrono::steady_clock::time_point FNextAlive;
    enum class TKind { Unknown, Text, MiniSeed };
    TKind FKind = TKind::Unknown; // of FFile
    std::unique_ptr<TFollowedMiniSeed> FMiniSeed; // while FFile holds miniSEED records
    std::optional<TMiniSeedSettings> FMiniSeedSettings;
    std::string FComp;
};
