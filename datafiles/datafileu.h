#pragma once
// The output data files: an abstract data file, a buffered text file that
// reports its lines, and the IMFV1.22 day-file writer built on them.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "datafiles/datetime.h"
#include "datafiles/gridvalue.h"
#include "datafiles/writesummary.h"

class TDataFile;
class TTextDataFile;

using TOpenFileEvent = std::function<void(TDataFile& sender, const std::string& fileName)>;
using TWriteLineEvent = std::function<void(TTextDataFile& sender, const std::string& line)>;

// Takes the first p characters off text, p being the position of the first
// delimiter (delimiter included) or the whole text when there is none.
std::string PopToken(std::string& text, char delimiter);

class TDataFile {
public:
    TDataFile() = default;
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;
    virtual ~TDataFile() = default; // descendants close an open file quietly

    void OpenFile();
    void CloseFile();
    static std::string MakeFileName(const std::string& ext, const std::string& dir, TDateTime time,
                                    const std::string& format);
    void SetFileName(const std::string& path);
    void SetDir(const std::string& dir);
    std::string FullName() const;

    virtual void FOpenforWrite() = 0;
    virtual void FCloseFile() = 0;
    virtual void Write(const std::string& text) = 0;
    virtual void WriteLine(const std::string& text) = 0;

    bool FOpened = false;
    std::string FDir;
    std::string FName;
    std::string FExt;
    TOpenFileEvent OnOpenFile;
};

class TTextDataFile : public TDataFile {
public:
    ~TTextDataFile() override;

    void FOpenforWrite() override;
    void FCloseFile() override;
    void Write(const std::string& text) override;
    void WriteLine(const std::string& text) override;
    void AppendFile();

    std::string FLineBuffer;
    TWriteLineEvent OnWriteLine;

protected:
    std::FILE* FFile = nullptr; // buffered; flushed only when full and at close

private:
    static constexpr std::size_t BufferSize = 1 << 16;

    void UseBuffer();
    void PutText(const char* text, std::size_t size);
    void CloseQuietly() noexcept;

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

class TIntermagnetDataFile : public TTextWithTimeDataFile {
public:
    TIntermagnetDataFile(int period, const std::string& idc, const std::string& comp, const std::string& gin,
                         const std::string& cola, const std::string& longitude, const std::string& decbas);
    ~TIntermagnetDataFile() override; // closes an open file quietly, completing nothing

    void SetBaseDir(const std::string& dir);
    // Filters one sample (three components) and writes the grid values it
    // decides, in time order; line receives the last record written by this
    // call, or an empty text.
    void WriteData(std::span<const double> values, TDateTime time, std::string& line);
    // The same for a sample at whole seconds from day 0 (day * 86400 + second of the day).
    void WriteSample(std::span<const double> values, std::int64_t second, std::string& line);
    // Ends the run's output: decides the grid times still open, completes the
    // open hour block with missing records and closes the file. Called at every
    // orderly end of a run (all lines, Cancel, Stop), before release.
    void Finish();

    // Only grid times of the days firstDay to lastDay (inclusive day numbers,
    // day 0 = 30 December 1899) are written and reported; no file is opened for
    // another day. Samples of other days still feed the filter. Default: all days.
    void SetDayRange(std::int64_t firstDay, std::int64_t lastDay);
    const TWriteSummary& Summary() const { return FSummary; }

    void WriteHeader(TDateTime t);
    void WriteMissingRecords(int count);

    // Every decided grid time inside the day range, with a value or without,
    // in time order, before it is written.
    TGridValueEvent OnGridValue;
    // Each component written as 9999999 because it cannot be shown (its tenths
    // lie outside -999999 .. 9999998, or it is not finite): the grid time and
    // the component's index, 0 to 2 in the order of the input line.
    std::function<void(TDateTime time, int component)> OnComponentMissing;

    std::int32_t FPeriod;
    std::int32_t FLineState = 0;
    std::string FIDC, FCOMP, FGIN, FCOLA, FLONG, FDECBAS;
    std::string FBaseDir;

private:
    void TakeGridValue(const TGridValue& value);
    void WriteValue(const TGridValue& value);
    std::string FormatRecord(const TGridValue& value);
    void PutRecord(const std::string& record);
    void WriteHeaderAt(std::int64_t second);
    // Fills the open hour block with missing records to its last position and ends its line.
    void CompleteBlock();
    void OpenDayFile(std::int64_t second);
    std::string HeaderLine(TDateTime t) const;

    TGridValueEvent FDecided; // hands the filter's grid values to TakeGridValue
    std::string* FRecordOut = nullptr; // the line of the WriteData call in progress
    std::int64_t FFirstDay;
    std::int64_t FLastDay;
    TWriteSummary FSummary;
    bool FFileHasRecord = false;          // the open file holds a record with a value
    std::int64_t FMissingSinceRecord = 0; // missing records since the file's last record

    // The hour block being written: its day, its hour (-1 when none) and the
    // second of the day of its next position.
    std::int64_t FBlockDay = 0;
    int FBlockHour = -1;
    int FNextSecond = 0;
};
