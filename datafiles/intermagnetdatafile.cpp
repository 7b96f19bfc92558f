// The IMFV1.22 writer: filtered values on the output grid, written as day files
// of complete, positional hour blocks, two records a line.
#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "datafiles/basicexception.h"
#include "datafiles/datafileu.h"
#include "datafiles/exactround.h"
#include "engine/filter.h"

namespace {

constexpr int SecondsPerHour = 3600;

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

// "%7d %7d %7d 999999" of the first three components, in tenths of nT.
std::string FormatRecord(const std::vector<double>& values)
{
    if (values.size() < 3)
        throw std::length_error("A filtered value holds fewer than three components");
    std::string record;
    record.reserve(32);
    for (std::size_t j = 0; j < 3; ++j) {
        if (j > 0)
            record += ' ';
        AppendRightAligned(record, RoundProductHalfEven(values[j], 10.0), 7);
    }
    record += " 999999";
    return record;
}

} // namespace

void CheckFileExtension(const std::string& ext)
{
    bool refused = ext.find('/') != std::string::npos || ext.find('\\') != std::string::npos ||
                   ext.find("..") != std::string::npos;
    for (const char c : ext)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            refused = true;
    if (refused)
        throw EBasicException("Observatory code \"" + ext + "\" cannot serve as a file extension", 0,
                              "TIntermagnetDataFile", "CheckFileExtension");
}

TIntermagnetDataFile::TIntermagnetDataFile(int period, const std::string& idc, const std::string& comp,
                                           const std::string& gin, const std::string& cola,
                                           const std::string& longitude, const std::string& decbas)
    : FPeriod(period),
      FIDC(idc.substr(0, 3)),
      FCOMP(comp.substr(0, 4)),
      FGIN(gin.substr(0, 3)),
      FCOLA(cola.substr(0, 4)),
      FLONG(longitude.substr(0, 4)),
      FDECBAS(decbas.substr(0, 6))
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

void TIntermagnetDataFile::PutRecord(const std::string& record)
{
    try {
        if (FLineState == 2) {
            WriteLine("  " + record);
            FLineState = 1;
        } else {
            Write(record);
            FLineState = 2;
        }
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

void TIntermagnetDataFile::WriteHeader(TDateTime t)
{
    if (FLineState == 2) {
        WriteLine(std::string("  ") + MissingRecord);
        FLineState = 1;
    }
    WriteLine(HeaderLine(t));
    FLineState = 1;
    const int second = SecondOfDay(t);
    FBlockDay = DayOf(t);
    FBlockHour = second / SecondsPerHour;
    FNextSecond = FBlockHour * SecondsPerHour;
    WriteMissingRecords(second % SecondsPerHour / FPeriod);
}

void TIntermagnetDataFile::CompleteBlock()
{
    if (FBlockHour < 0)
        return;
    WriteMissingRecords(((FBlockHour + 1) * SecondsPerHour - FNextSecond) / FPeriod);
    if (FLineState == 2) // an odd number of records a block ends on a lone record
        PutRecord(MissingRecord);
    FBlockHour = -1;
}

void TIntermagnetDataFile::WriteData(std::span<const double> values, TDateTime time, std::string& line)
{
    line.clear();
    try {
        // Only values on the grid are ever written, so only they need the filter's sums.
        const std::optional<TDateTime> filteredTime = PushFilterSample(values, time);
        if (!filteredTime)
            return;
        const TDateTime t = *filteredTime;
        const int s = SecondOfDay(t);
        if (s % FPeriod != 0)
            return;
        const std::string record = FormatRecord(FilterWindowValue().Values);
        line = record;

        // A file only moves forward in time: another day, a repeated time or a
        // step back ends it, complete, and the value goes to a new file.
        if (FOpened && FBlockHour >= 0 && (DayOf(t) != FBlockDay || s < FNextSecond)) {
            CompleteBlock();
            CloseFile();
        }
        if (!FOpened) {
            CheckFileExtension(FExt);
            const std::string dir = FBaseDir + "INTERMAGNET" + PathDelim + FormatMonthDir(t);
            SetFileName(NewFileName(FExt, dir, t, "MMMDDYY"));
            FLineState = 0;
            FBlockHour = -1;
            OpenFile();
            FRecordCount = 0;
            WriteHeader(t);
        } else if (FBlockHour < 0) {
            WriteHeader(t);
        } else if (s / SecondsPerHour != FBlockHour) {
            // The hours of a file are contiguous: whole missing blocks fill the hours skipped.
            const int lastHour = FBlockHour;
            CompleteBlock();
            for (int hour = lastHour + 1; hour < s / SecondsPerHour; ++hour) {
                WriteHeader(DayOf(t) + hour / 24.0);
                CompleteBlock();
            }
            WriteHeader(t);
        } else {
            WriteMissingRecords((s - FNextSecond) / FPeriod);
        }
        PutRecord(record);
        FNextSecond = s + FPeriod;
        FLastTime = t;
        if (++FRecordCount > MaxRecordsPerOpen) {
            ReopenFile(); // the file stays unfinished under its temporary name
            FRecordCount = 0;
        }
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TIntermagnetDataFile", "WriteDataFileT");
    }
}

void TIntermagnetDataFile::Finish()
{
    if (!FOpened)
        return;
    try {
        CompleteBlock();
        CloseFile();
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TIntermagnetDataFile", "Finish");
    }
}
