#pragma once
// The output data files: an abstract data file, a buffered text file that
// reports its lines, and the IMFV1.22 day-file writer built on them.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "datafiles/datetime.h"
#include "datafiles/gridvalue.h"
#include "datafiles/gridvaluesink.h"
#include "datafiles/writesummary.h"

class TDataFile;
class TTextDataFile;

using TOpenFileEvent = std::function<void(TDataFile& sender, const std::string& fileName)>;
using TWriteLineEvent = std::function<void(TTextDataFile& sender, const std::string& line)>;

// Takes the first p characters off text, p being the position of the first
// delimiter (delimiter included) or the whole text when there is none.
std::string PopToken(std::string& text, char delimiter);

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
    // False leaves the existing file, and the new one is given up.
    std::function<bool(const std::string& existing, const std::string& replacement)> MayReplace;
    // Each file put under its name by PublishMarkedHours (lastHour: the last hour
    // block it holds) or completed (lastHour -1).
    std::function<void(const std::string& fileName, int lastHour)> OnPublish;

protected:
    // Where the bytes go: the temporary file while the file is unfinished, else FullName().
    std::string WritePath() const;
    // Closes the handle, ignoring any failure.
    virtual void FCloseQuietly() noexcept = 0;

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
    bool PutPartBeside();

    std::string FTempPath;           // the unfinished file's temporary file, or empty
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

class TTextDataFile : public TDataFile {
public:
    ~TTextDataFile() override;

    void FOpenforWrite() override;
    void FCloseFile() override;
    void Write(const std::string& text) override;
    void WriteLine(const std::string& text) override;
    void AppendFile();
    // Closes the file and opens it again at its end, unfinished as it was, so
    // that what was written so far reaches the disk.
    void ReopenFile();
    // Hands the buffered text to the system; the bytes the file holds so far.
    std::uint64_t FlushedBytes();

    std::string FLineBuffer;
    TWriteLineEvent OnWriteLine;

protected:
    void FCloseQuietly() noexcept override;

    std::FILE* FFile = nullptr; // buffered; flushed only when full and at close

private:
    static constexpr std::size_t BufferSize = 1 << 16;

    void UseBuffer();
    void OpenForAppend();
    void PutText(const char* text, std::size_t size);

    std::unique_ptr<char[]> FBuffer; // the text file's buffer, shared by every open in turn
    std::string FBoundName;          // the full name the text file was bound to
};

class TTextWithTimeDataFile : public TTextDataFile {
public:
    TDateTime FLastTime = 0;
    std::int32_t FRecordCount = 0;
};

constexpr int MaxRecordsPerOpen = 800;
inline constexpr const char* MissingRecord = "9999999 9999999 9999999 999999";

// Refuses, as EBasicException, an extension (the observatory code) that could
// lead a file out of its directory: one holding '/', '\\', ".." or a control character.
void CheckFileExtension(const std::string& ext);

// The IMFV1.22 writer: an output of a run. It takes the run's decided grid
// times and writes those with a value as day files of positional hour blocks,
// two records a line; it only formats and writes.
class TIntermagnetDataFile : public TTextWithTimeDataFile, public IGridValueSink {
public:
    TIntermagnetDataFile(int period, const std::string& idc, const std::string& comp, const std::string& gin,
                         const std::string& cola, const std::string& longitude, const std::string& decbas);
    ~TIntermagnetDataFile() override; // an unfinished file is removed (DiscardFile)

    void SetBaseDir(const std::string& dir);

    // A decided grid time, in time order: one with a value is written; the
    // day's last grid time, or one of a later day, completes the day's file.
    void TakeGridValue(const TGridValue& value) override;
    // Ends the output: completes the open hour block with missing records and
    // closes the file, which puts it under its final name. Called at every
    // orderly end of a run (all lines, Cancel, Stop), before release. After
    // WriteData it first decides the grid times still open in the filter.
    void Finish() override;

    // The writer with the process-wide filter in front of it, for a caller
    // without a run of its own: filters one sample (three components) through
    // FilterWindow and writes the grid values it decides, in time order; line
    // receives the last record written by this call, or an empty text.
    void WriteData(std::span<const double> values, TDateTime time, std::string& line);
    // The same for a sample at whole seconds from day 0 (day * 86400 + second of the day).
    void WriteSample(std::span<const double> values, std::int64_t second, std::string& line);
    // For WriteData: only grid times of the days firstDay to lastDay (inclusive
    // day numbers, day 0 = 30 December 1899) are written and reported; no file
    // is opened for another day. Default: all days.
    void SetDayRange(std::int64_t firstDay, std::int64_t lastDay);
    // For WriteData: every decided grid time inside the day range, with a value
    // or without, in time order, before it is written.
    TGridValueEvent OnGridValue;
    // A grid time decided outside the run's day range: a day file whose day it passes is whole.
    void GridTimePassed(std::int64_t second) override;
    // Summary() (TDataFile): ComponentsMissing counts the components written as
    // missing in records with a value (one without a value of its own, or one
    // that cannot be shown).

    void WriteHeader(TDateTime t);
    void WriteMissingRecords(int count);

    // Each component written as missing because it cannot be shown (its tenths
    // lie outside -999999 .. 9999998, F's outside -99999 .. 999998, or it is
    // not finite): the grid time and the component's index, 0 to 3 in the
    // order of the input.
    std::function<void(TDateTime time, int component)> OnComponentMissing;

    std::int32_t FPeriod;
    std::int32_t FLineState = 0;
    std::string FIDC, FCOMP, FGIN, FCOLA, FLONG, FDECBAS;
    std::string FBaseDir;

private:
    void FilterDecided(const TGridValue& value); // WriteData's grid values
    void WriteValue(const TGridValue& value);
    // missing receives how many components are written as missing (without a
    // value, or one that cannot be shown).
    std::string FormatRecord(const TGridValue& value, int& missing);
    void PutRecord(const std::string& record);
    void WriteHeaderAt(std::int64_t second);
    // Fills the open hour block with missing records to its last position and ends its line.
    void CompleteBlock();
    // Completes the open file and puts it under its name.
    void CloseDayFile();
    // Marks the open file's hours up to its open block, completed as CompleteBlock would.
    void MarkHours();
    void OpenDayFile(std::int64_t second);
    std::string HeaderLine(TDateTime t) const;

    TGridValueEvent FFilterDecided; // hands the filter's grid values to FilterDecided
    bool FFiltered = false;            // WriteData has fed the process-wide filter
    std::string* FRecordOut = nullptr; // the line of the WriteData call in progress
    std::int64_t FFirstDay;
    std::int64_t FLastDay;

    // The hour block being written: its day, its hour (-1 when none) and the
    // second of the day of its next position.
    std::int64_t FBlockDay = 0;
    int FBlockHour = -1;
    int FNextSecond = 0;
};
