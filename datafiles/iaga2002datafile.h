// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The IAGA-2002 day-file writer: every grid time of a day as one 70-character
// record, from the same decided grid values as the IMFV1.22 files.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/textdatafile.h"
#include "datafiles/gridvalue.h"
#include "datafiles/gridvaluesink.h"
#include "datafiles/writesummary.h"

// The texts of the header records, as they are written (columns 25 to 69).
struct TIaga2002Header {
    std::string SourceOfData;
    std::string StationName;
    std::string IagaCode; // upper case; its lower case starts the file names
    std::string Latitude;
    std::string Longitude;
    std::string Elevation;
    std::string Reported; // four element letters, the order of the data columns
    std::string SensorOrientation;
    std::string DigitalSampling;
    std::string DataIntervalType;
    std::string DataType; // Variation, Provisional, Quasi-definitive or Definitive
    std::vector<std::string> Comments;
};

// Widths of the texts a record can hold.
constexpr std::size_t Iaga2002ValueWidth = 45;   // columns 25 to 69 of a header record
constexpr std::size_t Iaga2002CommentWidth = 66; // columns 4 to 69 of a comment record
constexpr std::size_t Iaga2002RecordLength = 70;

inline constexpr const char* Iaga2002Missing = "99999.00";
inline constexpr const char* Iaga2002NotRecorded = "88888.00";

// The header records, comment records and the data header record, each of
// 70 characters without a line end. Raises EBasicException for a text that
// does not fit its columns or holds a character outside printable ASCII.
std::vector<std::string> Iaga2002HeaderLines(const TIaga2002Header& header);

// One data record: date, time, day of year and the four elements; a
// component that is missing or does not fit F9.2 gives 99999.00, an F that is
// not recorded 88888.00. missingComponents receives how many components of a
// record with a value are written as missing (without a value of their own, or
// one that cannot be shown).
std::string Iaga2002Record(const TGridValue& value, int& missingComponents);

// "tst20240315vmin": code in lower case, date, type letter, interval.
std::string Iaga2002BaseName(const std::string& iagaCode, std::int64_t day, const std::string& dataType,
                             int period);

// An output of a run, beside the IMFV1.22 writer: it only formats and writes.
class TIaga2002DataFile : public TTextDataFile, public IGridValueSink {
public:
    // period: 60 or 5 seconds (any positive divisor of a day).
    TIaga2002DataFile(int period, TIaga2002Header header);
    ~TIaga2002DataFile() override; // closes an open file quietly, completing nothing

    // Files go to dir + "IAGA2002/yyyy/mm/".
    void SetBaseDir(const std::string& dir);
    // The name the file of a day (day 0 = 30 December 1899) takes when it is opened now.
    std::string DayFileName(std::int64_t day) const;
    // Takes the grid values in time order. A value of another day, a repeated
    // time or a step back completes the open file and starts a new one, as the
    // IMFV1.22 writer does; a grid time without a value opens no file and
    // moves none on. The day's last grid time, or one of a later day, completes the file.
    void WriteGridValue(const TGridValue& value);
    void TakeGridValue(const TGridValue& value) override { WriteGridValue(value); }
    // A grid time decided outside the run's day range: a day it passes is whole.
    void GridTimePassed(std::int64_t second) override;
    // Completes the open day to 23:59 (or its last grid time) and closes the file.
    void Finish() override;

    // Summary() (TDataFile): ComponentsMissing counts the components of records
    // with a value written as 99999.00.

    const int FPeriod;
    const TIaga2002Header FHeader;
    std::string FBaseDir;

private:
    void OpenDay(std::int64_t day);
    void WriteRecord(const TGridValue& value);
    // Missing records for the grid times before second (whole seconds from day 0).
    void FillUpTo(std::int64_t second);
    // Fills the open day to its end and puts the file under its name.
    void CompleteDay();
    // Marks the open file's records up to last (an hour's last grid time), the
    // grid times after its last value written as missing.
    void MarkHours(std::int64_t last);

    std::vector<std::string> FHeaderLines;
    std::int64_t FDay = 0;        // the day of the open file
    std::int64_t FNextSecond = 0; // the next grid time to write in it
    bool FFRecorded = false;      // the last value carried a measured F
    std::string FRecord;
};
