// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The abstract data file of every output: directories, fresh date-based names,
// a temporary name until the file is complete, open and close.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "datafiles/writesummary.h"
#include "util/datetime.h"

class TDataFile;

using TOpenFileEvent = std::function<void(TDataFile& sender, const std::string& fileName)>;

// Refuses, as EBasicException, an extension (the observatory code) that could
// lead a file out of its directory: one holding '/', '\\', ".." or a control character.
void CheckFileExtension(const std::string& ext);

// A day file is written under a temporary name in its folder, "." + FName +
// ".part" (a leading dot, so no reader or name search takes it for a day file),
// and put under its final name, FullName(), only when it is complete. The
// temporary file also reserves the final name against other writers: it is
// created exclusively, and a writer that finds it, or a file of the final name,
// takes the next free "_N" instead.
//
// With FReplace a file replaces one of its name that existed before, never
// one that this object completed itself in the same run, and only when it is
// whole: once the run is cut short (SetCutShort) a file completed is a part of
// its day, and goes beside an existing file of its name under the next free "_N".
// A file that MayReplace refuses goes beside it too (FRefusedGoesBeside), or is
// given up.
class TDataFile {
public:
    TDataFile() = default;
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;
    virtual ~TDataFile(); // an unfinished file is removed; descendants close it quietly first

    // Creates the missing directories, reserves the final name (FName may move
    // on to the next free "_N", see above) and opens the temporary file.
    // OnOpenFile names the final name.
    void OpenFile();
    // Closes the file; a file begun by OpenFile is synced and renamed to its
    // final name. FReplace: an existing file of that name is replaced (see above).
    void CloseFile();
    // The run ends before its input does (Stop, Cancel): the files completed
    // from now on are parts of their days and replace nothing.
    void SetCutShort() { FCutShort = true; }
    // Gives an unfinished file up: closes it, ignoring any failure, and removes
    // its temporary file. Gives the final name it would have had, or an
    // empty text when no file was unfinished.
    std::string DiscardFile() noexcept;
    // After DiscardFile: the temporary file that could not be removed and why
    // (it stays on disk), or empty texts when it was removed.
    const std::string& TempFileLeft() const { return FTempLeft; }
    const std::string& TempFileLeftReason() const { return FTempLeftReason; }
    static std::string MakeFileName(const std::string& ext, const std::string& dir, TDateTime time,
                                    const std::string& format);
    // The name a new file gets: MakeFileName's, or with FReplace the date's own
    // name without "_N" (so that an existing file is replaced), unless this
    // object completed a file of that name: then MakeFileName's too.
    std::string NewFileName(const std::string& ext, const std::string& dir, TDateTime time,
                            const std::string& format) const;
    // The same rule for a base name given as it is: dir + base + "." + ext, or
    // base + "_N" with the first N that no file of any extension takes.
    static std::string MakeFreeFileName(const std::string& ext, const std::string& dir, const std::string& base);
    // NewFileName's rule for a base name given as it is.
    std::string NewFreeFileName(const std::string& ext, const std::string& dir, const std::string& base) const;
    void SetFileName(const std::string& path);
    void SetDir(const std::string& dir);
    std::string FullName() const;
    void SetReplace(bool replace) { FReplace = replace; }

    // Operations, though their F reads as a field's: the names the file classes
    // have always had. Callers use OpenFile and CloseFile.
    virtual void FOpenforWrite() = 0;
    virtual void FCloseFile() = 0;
    virtual void Write(const std::string& text) = 0;
    virtual void WriteLine(const std::string& text) = 0;

    bool FOpened = false;
    std::string FDir;
    std::string FName;
    std::string FExt;
    bool FReplace = false; // a final name that exists is replaced on completion, not avoided
    bool FPublishHours = false; // a writer marks its complete hours (MarkCompleteHours) as they come
    std::int64_t FFileDay = 0;  // the day (day number) of the file being written, as its writer opened it
    TOpenFileEvent OnOpenFile;

    // The files completed under their names so far, and what they hold.
    const TWriteSummary& Summary() const { return FSummary; }

    // A day followed as it grows (imfconvert --follow) is put under its name at
    // every complete hour. Marks the unfinished file's first bytes, then tail
    // (tailMissing missing records that complete its last hour block), as a
    // whole file of the hours up to lastHour; a later mark takes its place.
    void MarkCompleteHours(std::uint64_t bytes, std::string tail, int tailMissing, int lastHour);
    // Puts the marked hours under the final name: a copy, written under a hidden
    // temporary name of its own, synced and renamed over the name. Nothing when
    // no mark is left, the marked file is no longer unfinished, or the same
    // hours stand there already. A file of the name that this object did not put
    // there is replaced only when MayReplace allows it. The hours stand until the
    // whole file replaces them; a file given up (DiscardFile) leaves them, and
    // they count in Summary(). EBasicException when the copy cannot be made.
    void PublishMarkedHours();
    // When set, asked before a file of this object takes the name of one that it
    // did not put there: the existing file's path and the path of the new bytes.
    // False leaves the existing file; the new one goes beside it under the next
    // free "_N" when FRefusedGoesBeside (a batch run: the day is kept either way),
    // otherwise it is given up (a followed day: its hours come again).
    std::function<bool(const std::string& existing, const std::string& replacement)> MayReplace;
    bool FRefusedGoesBeside = false;
    // Each file completed beside an existing file of its name, as it is put there.
    std::function<void(const TKeptBeside& kept)> OnKeptBeside;
    // Each file put under its name by PublishMarkedHours (lastHour: the last hour
    // block it holds) or completed (lastHour -1).
    std::function<void(const std::string& fileName, int lastHour)> OnPublish;

protected:
    // Where the bytes go: the temporary file while the file is unfinished, else FullName().
    std::string WritePath() const;
    // Closes the handle, ignoring any failure.
    virtual void CloseQuietly() noexcept = 0;

    // The one rule by which every writer counts: a record with any value is a
    // value written, one without any a missing grid time. The counts of the open
    // file join Summary() when it is complete under its name; a file given up
    // (DiscardFile) counts nothing.
    void CountRecord(bool hasValue);
    void CountComponentsMissing(int count);

private:
    void ReserveName();
    void Complete();
    // The unfinished file to its name, or beside an existing file of that name under the next free "_N".
    bool PutPartBeside(TKeptReason reason);

    std::string FTempPath;           // the unfinished file's temporary file, or empty
    std::string FTempLeft;           // see TempFileLeft
    std::string FTempLeftReason;
    bool FReplacing = false;         // the unfinished file may replace one of its name
    bool FCutShort = false;          // see SetCutShort
    std::set<std::string> FRunNames; // the final names of the files this object completed
    TWriteSummary FFileCounts;       // of the unfinished file
    TWriteSummary FSummary;

    struct THoursMark {
        std::string TempPath; // the unfinished file marked
        std::uint64_t Bytes = 0;
        std::string Tail;
        TWriteSummary Counts;
        int LastHour = -1;
    };
    std::optional<THoursMark> FMark;      // the complete hours not yet put under the name
    std::optional<THoursMark> FPublished; // the hours of the unfinished file standing under its name
    std::set<std::string> FPublishedNames; // the names this object put hours under
};
