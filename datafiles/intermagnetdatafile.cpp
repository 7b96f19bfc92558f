// SPDX-License-Identifier: BSD-3-Clause
// The IMFV1.22 writer: filtered values on the output grid, written as day files
// of complete, positional hour blocks, two records a line.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "datafiles/filter.h"
#include "datafiles/intermagnetdatafile.h"
#include "util/basicexception.h"
#include "util/exactround.h"

namespace {

constexpr int SecondsPerHour = 3600;
constexpr std::int64_t LowestTenths = -999999;  // the widest that fits seven characters
constexpr std::int64_t HighestTenths = 9999998; // 9999999 marks a missing value
constexpr std::int64_t LowestFTenths = -99999;   // F has six characters
constexpr std::int64_t HighestFTenths = 999998;

// Right-aligns an integer in a field of width characters; a longer number widens the field.
void AppendRightAligned(std::string& out, std::int64_t value, std::size_t width)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const std::size_t length = static_cast<std::size_t>(result.ptr - digits);
    if (length < width)
        out.append(width - length, ' ');
    out.append(digits, length);
}

// The tenths of nT of a component, or nothing when they do not fit the record's field.
std::optional<std::int64_t> Tenths(double value, std::int64_t lowest, std::int64_t highest)
{
    const double product = value * 10.0;
    if (!std::isfinite(product) || std::fabs(product) > 1e8)
        return std::nullopt;
    const std::int64_t tenths = RoundProductHalfEven(value, 10.0);
    if (tenths < lowest || tenths > highest)
        return std::nullopt;
    return tenths;
}

} // namespace

TIntermagnetDataFile::TIntermagnetDataFile(int period, const std::string& idc, const std::string& comp,
                                           const std::string& gin, const std::string& cola,
                                           const std::string& longitude, const std::string& decbas)
    : FPeriod(period),
      FIDC(idc.substr(0, 3)),
      FCOMP(comp.substr(0, 4)),
      FGIN(gin.substr(0, 3)),
      FCOLA(cola.substr(0, 4)),
      FLONG(longitude.substr(0, 4)),
      FDECBAS(decbas.substr(0, 6)),
      FFilterDecided([this](const TGridValue& value) { FilterDecided(value); }),
      FFirstDay(std::numeric_limits<std::int64_t>::min()),
      FLastDay(std::numeric_limits<std::int64_t>::max())
{
    if (period <= 0 || SecondsPerHour % period != 0)
        throw EBasicException("An output period of " + std::to_string(period) +
                                  " seconds does not divide an hour",
                              0, "TIntermagnetDataFile", "Create");
}

TIntermagnetDataFile::~TIntermagnetDataFile() = default;

void TIntermagnetDataFile::SetBaseDir(const std::string& dir)
{
    FBaseDir = dir;
    if (!FBaseDir.empty() && FBaseDir.back() != PathDelim)
        FBaseDir += PathDelim;
}

std::string TIntermagnetDataFile::HeaderLine(TDateTime t) const
{
    std::string header;
    header.reserve(64);
    header += FIDC;
    header += ' ';
    header += FormatHeaderDate(t);
    header += ' ';
    AppendRightAligned(header, DayOfYear(t), 3);
    header += ' ';
    header += FormatHour(t);
    header += ' ';
    header += FCOMP;
    header += " R ";
    header += FGIN;
    header += ' ';
    header += FCOLA;
    header += FLONG;
    header += ' ';
    header += FDECBAS;
    header += " RRRRRRRRRRRRRRRR";
    return header;
}

void TIntermagnetDataFile::SetDayRange(std::int64_t firstDay, std::int64_t lastDay)
{
    FFirstDay = firstDay;
    FLastDay = lastDay;
}

// "%7d %7d %7d %6d": the three components and F in tenths of nT; 9999999
// (999999 for F) for a component without a value, for one that cannot be shown,
// and for an F that is not recorded.
std::string TIntermagnetDataFile::FormatRecord(const TGridValue& value, int& missing)
{
    missing = 0;
    std::string record;
    record.reserve(32);
    for (std::size_t j = 0; j < SampleComponents; ++j) {
        const bool f = j == FComponent;
        if (j > 0)
            record += ' ';
        if (f && !value.FRecorded) {
            record += "999999";
            continue;
        }
        const std::optional<std::int64_t> tenths =
            value.Has(j) ? Tenths(value.Values[j], f ? LowestFTenths : LowestTenths, f ? HighestFTenths : HighestTenths)
                         : std::nullopt;
        if (tenths) {
            AppendRightAligned(record, *tenths, f ? 6 : 7);
            continue;
        }
        record += f ? "999999" : "9999999";
        ++missing;
        if (value.Has(j) && OnComponentMissing)
            OnComponentMissing(DateTimeOfSeconds(value.Second), static_cast<int>(j));
    }
    return record;
}

void TIntermagnetDataFile::PutRecord(const std::string& record)
{
    try {
        if (FLineState == TLineState::OneRecord) {
            WriteLine("  " + record);
            FLineState = TLineState::LineStart;
        } else {
            Write(record);
            FLineState = TLineState::OneRecord;
        }
        CountRecord(record != MissingRecord); // three components that cannot be shown make a missing record too
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TIntermagnetDateFile", "WriteDateFile");
    }
}

void TIntermagnetDataFile::WriteMissingRecords(int count)
{
    const std::string missing = MissingRecord;
    for (int i = 0; i < count; ++i) {
        PutRecord(missing);
        FNextSecond += FPeriod;
    }
}

void TIntermagnetDataFile::WriteHeader(std::int64_t second)
{
    if (FLineState == TLineState::OneRecord) {
        WriteLine(std::string("  ") + MissingRecord);
        FLineState = TLineState::LineStart;
        CountRecord(false);
    }
    WriteLine(HeaderLine(DateTimeOfSeconds(second)));
    FLineState = TLineState::LineStart;
    const int secondOfDay = SecondOfDayOfSeconds(second);
    FBlockDay = DayOfSeconds(second);
    FBlockHour = secondOfDay / SecondsPerHour;
    FNextSecond = FBlockHour * SecondsPerHour;
    WriteMissingRecords(secondOfDay % SecondsPerHour / FPeriod);
}

void TIntermagnetDataFile::CompleteBlock()
{
    if (FBlockHour < 0)
        return;
    WriteMissingRecords(((FBlockHour + 1) * SecondsPerHour - FNextSecond) / FPeriod);
    if (FLineState == TLineState::OneRecord) // an odd number of records a block ends on a lone record
        PutRecord(MissingRecord);
    FBlockHour = -1;
}

void TIntermagnetDataFile::CloseDayFile()
{
    CompleteBlock();
    CloseFile();
}

void TIntermagnetDataFile::WriteData(std::span<const double> values, TDateTime time, std::string& line)
{
    std::int64_t second = 0;
    try {
        second = SecondsOf(time);
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TIntermagnetDataFile", "WriteDataFileT");
    }
    WriteSample(values, second, line);
}

void TIntermagnetDataFile::WriteSample(std::span<const double> values, std::int64_t second, std::string& line)
{
    line.clear();
    try {
        if (values.size() != FieldComponents)
            throw std::length_error("A sample holds " + std::to_string(values.size()) +
                                    " components instead of three");
        FRecordOut = &line;
        FFiltered = true;
        FilterWindow.Take(second, values, FPeriod, FFilterDecided);
        FRecordOut = nullptr;
    } catch (const std::exception& e) {
        FRecordOut = nullptr;
        throw EBasicException(e, 0, "TIntermagnetDataFile", "WriteDataFileT");
    }
}

void TIntermagnetDataFile::FilterDecided(const TGridValue& value)
{
    const std::int64_t day = DayOfSeconds(value.Second);
    if (day < FFirstDay || day > FLastDay) {
        GridTimePassed(value.Second);
        return;
    }
    if (OnGridValue)
        OnGridValue(value);
    TakeGridValue(value);
}

void TIntermagnetDataFile::GridTimePassed(std::int64_t second)
{
    // A day is whole once a grid time of a later day is decided: its file goes under its name then.
    if (FOpened && FBlockHour >= 0 && DayOfSeconds(second) > FBlockDay)
        CloseDayFile();
}

void TIntermagnetDataFile::TakeGridValue(const TGridValue& value)
{
    GridTimePassed(value.Second);
    if (value.Present)
        WriteValue(value);
    // The day's last grid time: the day is whole.
    if (FOpened && FBlockHour >= 0 && DayOfSeconds(value.Second) == FBlockDay &&
        SecondOfDayOfSeconds(value.Second) + FPeriod >= SecondsPerDay)
        CloseDayFile();
    // An hour's last grid time: the hours of the day so far are complete.
    if (FPublishHours && FOpened && FBlockHour >= 0 && DayOfSeconds(value.Second) == FBlockDay &&
        (SecondOfDayOfSeconds(value.Second) + FPeriod) % SecondsPerHour == 0)
        MarkHours();
}

void TIntermagnetDataFile::MarkHours()
{
    // The records CompleteBlock would write, without writing them: the file
    // goes on from where it is, as if the hour had not been marked.
    std::string tail;
    int missing = 0;
    TLineState lineState = FLineState;
    const auto put = [&] {
        if (lineState == TLineState::OneRecord) {
            tail += "  ";
            tail += MissingRecord;
            tail += "\r\n";
            lineState = TLineState::LineStart;
        } else {
            tail += MissingRecord;
            lineState = TLineState::OneRecord;
        }
        ++missing;
    };
    for (int second = FNextSecond; second < (FBlockHour + 1) * SecondsPerHour; second += FPeriod)
        put();
    if (lineState == TLineState::OneRecord)
        put();
    MarkCompleteHours(FlushedBytes(), std::move(tail), missing, FBlockHour);
}

std::string TIntermagnetDataFile::DayFileName(std::int64_t day) const
{
    const TDateTime t = DateTimeOfSeconds(day * SecondsPerDay);
    return NewFileName(FExt, FBaseDir + "INTERMAGNET" + PathDelim + FormatMonthDir(t), t, "MMMDDYY");
}

void TIntermagnetDataFile::OpenDayFile(std::int64_t second)
{
    CheckFileExtension(FExt);
    SetFileName(DayFileName(DayOfSeconds(second)));
    FLineState = TLineState::Opened;
    FBlockHour = -1;
    FFileDay = DayOfSeconds(second);
    OpenFile();
    FRecordCount = 0;
    WriteHeader(second);
}

void TIntermagnetDataFile::WriteValue(const TGridValue& value)
{
    const std::int64_t day = DayOfSeconds(value.Second);
    const int s = SecondOfDayOfSeconds(value.Second);
    int missing = 0;
    const std::string record = FormatRecord(value, missing);
    if (FRecordOut)
        *FRecordOut = record;

    // A file only moves forward in time: another day, a repeated time or a
    // step back ends it, complete, and the value goes to a new file.
    if (FOpened && FBlockHour >= 0 && (day != FBlockDay || s < FNextSecond))
        CloseDayFile();
    if (!FOpened) {
        OpenDayFile(value.Second);
    } else if (FBlockHour < 0) {
        WriteHeader(value.Second);
    } else if (s / SecondsPerHour != FBlockHour) {
        // The hours of a file are contiguous: whole missing blocks fill the hours skipped.
        const int lastHour = FBlockHour;
        CompleteBlock();
        for (int hour = lastHour + 1; hour < s / SecondsPerHour; ++hour) {
            WriteHeader(day * SecondsPerDay + hour * SecondsPerHour);
            CompleteBlock();
        }
        WriteHeader(value.Second);
    } else {
        WriteMissingRecords((s - FNextSecond) / FPeriod);
    }
    PutRecord(record);
    CountComponentsMissing(missing);
    FNextSecond = s + FPeriod;
    FLastTime = DateTimeOfSeconds(value.Second);
    if (++FRecordCount > MaxRecordsPerOpen) {
        ReopenFile(); // the file stays unfinished under its temporary name
        FRecordCount = 0;
    }
}

void TIntermagnetDataFile::Finish()
{
    try {
        if (FFiltered) {
            std::string line;
            FRecordOut = &line;
            FilterWindow.DecideAll(FPeriod, FFilterDecided);
            FRecordOut = nullptr;
        }
        if (FOpened)
            CloseDayFile();
    } catch (const std::exception& e) {
        FRecordOut = nullptr;
        throw EBasicException(e, 0, "TIntermagnetDataFile", "Finish");
    }
}
