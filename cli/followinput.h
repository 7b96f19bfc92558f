// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The input of imfconvert --follow: the file that a logger appends to, or a
// pattern with strftime fields naming one file a day (UT), read as it grows.
// At the end of what is written the reader waits for more on inotify (the file
// and the folders where a next file would appear), without polling.
//
// A next file is taken up once the one being read is read to its end: with a
// pattern, the file of a later day (the next day's, or, after days without a
// file, the first of the next week that exists); and for any file, a new file
// under its name (the logger started it anew, or it was cut shorter). The run
// joins the files as it joins several inputs, so samples that a new file repeats
// are skipped.
#include <cstdint>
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
    TFollowInput(std::string pattern, std::int64_t firstDay);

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
    // The current file's next line, text or miniSEED, once its first bytes have told which.
    bool NextLineOfFile(std::string_view& line);
    // The current file is done: a last text line without its line end, or miniSEED samples held back.
    bool TakeRestOfFile(std::string_view& line);
    // Tells the file's kind from its first bytes; false while they do not tell yet.
    bool KnowKind(bool fileDone);
    // The next file to take up, when there is one; its day in day.
    std::string NextFile(std::int64_t& day) const;
    void WatchFolders();
    std::size_t FileIndexOfLine(int index) const;

    const std::string FPattern;
    const bool FDaily;
    TFileWatch FWatch;
    std::unique_ptr<TGrowingFile> FFile; // none while waiting for the first file
    std::int64_t FDay;                   // with a pattern: the day of FFile (or the day before the first)
    int FFileWatch = -1;
    std::vector<std::string> FWatched; // folders watched for a next file
    std::vector<std::string> FFileNames;
    std::vector<int> FFirstLine; // index of the first line of each file
    int FNextIndex = 0;
    bool FLastLineEnded = true; // the line last given ended with its line end
    bool FStopped = false;
    enum class TKind { Unknown, Text, MiniSeed };
    TKind FKind = TKind::Unknown; // of FFile
    std::unique_ptr<TFollowedMiniSeed> FMiniSeed; // while FFile holds miniSEED records
    std::optional<TMiniSeedSettings> FMiniSeedSettings;
    std::string FComp;
};
