// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The IMFV1.22 day-file writer.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "datafiles/gridvalue.h"
#include "datafiles/gridvaluesink.h"
#include "datafiles/textwithtimedatafile.h"
#include "util/datetime.h"

constexpr int MaxRecordsPerOpen = 800;

// Where the writer stands on the current output line, as FLineState holds it.
enum class TLineState : std::int32_t {
    Opened = 0,    // a file just opened: nothing written on it yet
    LineStart = 1, // at the start of a line: the next record begins one
    OneRecord = 2, // a line holds one record: the next ends it
};
inline constexpr const char* MissingRecord = "9999999 9999999 9999999 999999";

// The IMFV1.22 writer: an output of a run. It takes the run's decided grid
// times and writes those with a value as day files of positional hour blocks,
// two records a line; it only formats and writes.
class TIntermagnetDataFile : public TTextWithTimeDataFile, public IGridValueSink {
public:
    TIntermagnetDataFile(int period, const std::string& idc, const std::string& comp, const std::string& gin,
                         const std::string& cola, const std::string& longitude, const std::string& decbas);
    ~TIntermagnetDataFile() override; // an unfinished file is removed (DiscardFile)

    void SetBaseDir(const std::string& dir);
    // The name the file of a day (day 0 = 30 December 1899) takes when it is opened now.
    std::string DayFileName(std::int64_t day) const;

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

    // Steps of writing a value: a header line that begins the hour block of a
    // grid time (whole seconds from day 0, filled with missing records up to
    // it), and count missing records.
    void WriteHeader(std::int64_t second);
    void WriteMissingRecords(int count);

    // Each component written as missing because it cannot be shown (its tenths
    // lie outside -999999 .. 9999998, F's outside -99999 .. 999998, or it is
    // not finite): the grid time and the component's index, 0 to 3 in the
    // order of the input.
    std::function<void(TDateTime time, int component)> OnComponentMissing;

    std::int32_t FPeriod;
    TLineState FLineState = TLineState::Opened;
    std::string FIDC, FCOMP, FGIN, FCOLA, FLONG, FDECBAS;
    std::string FBaseDir;

private:
    void FilterDecided(const TGridValue& value); // WriteData's grid values
    void WriteValue(const TGridValue& value);
    // missing receives how many components are written as missing (without a
    // value, or one that cannot be shown).
    std::string FormatRecord(const TGridValue& value, int& missing);
    void PutRecord(const std::string& record);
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
