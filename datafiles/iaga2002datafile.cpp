// SPDX-License-Identifier: BSD-3-Clause
// The IAGA-2002 day-file writer.
#include "datafiles/iaga2002datafile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "util/asciitext.h"
#include "util/basicexception.h"
#include "util/datetime.h"

namespace {

// The leading space, this 23-column label, the 45-column value and the closing "|" make up the 70
// characters of a header record.
constexpr std::size_t LabelWidth = 23; // columns 2 to 24
// Each element takes ten columns: one separating space and nine characters. Four of them after the
// 30 columns of date, time and day of year make the 70-character record.
constexpr std::size_t ElementWidth = 9; // F9.2

// Pairs a header label with the member that holds its text, so that Iaga2002HeaderLines writes the
// fields in this table's order.
struct THeaderField {
    const char* Label;
    std::string TIaga2002Header::*Text;
};

const THeaderField HeaderFields[] = {
    {"Source of Data", &TIaga2002Header::SourceOfData},
    {"Station Name", &TIaga2002Header::StationName},
    {"IAGA Code", &TIaga2002Header::IagaCode},
    {"Geodetic Latitude", &TIaga2002Header::Latitude},
    {"Geodetic Longitude", &TIaga2002Header::Longitude},
    {"Elevation", &TIaga2002Header::Elevation},
    {"Reported", &TIaga2002Header::Reported},
    {"Sensor Orientation", &TIaga2002Header::SensorOrientation},
    {"Digital Sampling", &TIaga2002Header::DigitalSampling},
    {"Data Interval Type", &TIaga2002Header::DataIntervalType},
    {"Data Type", &TIaga2002Header::DataType},
};

// An empty text passes. A text longer than width, or one holding any byte outside 32 to 126,
// raises EBasicException naming the label.
void CheckText(const std::string& label, const std::string& text, std::size_t width)
{
    if (text.size() > width)
        throw EBasicException("IAGA-2002 \"" + label + "\" is longer than " + std::to_string(width) +
                                  " characters: " + text,
                              0, "TIaga2002DataFile", "HeaderLines");
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            throw EBasicException("IAGA-2002 \"" + label + "\" holds a character other than printable ASCII",
                                  0, "TIaga2002DataFile", "HeaderLines");
}

// Pads on the right only. A text already at or over width comes back unchanged.
std::string Padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// One space, the label padded to 23 and the text padded to 45, then "|": 1 + 23 + 45 + 1 = 70
// characters.
std::string HeaderLine(const std::string& label, const std::string& text)
{
    CheckText(label, text, Iaga2002ValueWidth);
    return " " + Padded(label, LabelWidth) + Padded(text, Iaga2002ValueWidth) + "|";
}

// Holds only for 0 to 99. The callers pass hours, minutes and seconds of a day.
void AppendTwoDigits(std::string& out, int value)
{
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// " " + the value in F9.2, or false when it does not fit or would read as one
// of the format's codes: from 88888 on (not recorded, missing) or below -88888.
bool AppendElement(std::string& out, double value)
{
    // A NaN or an infinity fails here, so the record writes 99999.00 for it.
    if (!std::isfinite(value))
        return false;
    char digits[64];
    // Rounds to two decimals. A value whose fixed form exceeds the 64-character buffer makes
    // to_chars report an error, and the element is refused.
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return false;
    std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    // A small negative such as -0.004 rounds to "-0.00". It is written as "0.00".
    if (text == "-0.00")
        text = "0.00";
    // Nine characters at most: "123456.78" fits, while "-123456.78" is refused.
    if (text.size() > ElementWidth)
        return false;
    // As written, to the hundredth: 88887.996 goes out as 88888.00.
    const std::string_view whole = text.substr(0, text.find('.'));
    const bool negative = whole.front() == '-';
    const std::string_view digitsOnly = whole.substr(negative ? 1 : 0);
    // Texts of equal length compare as numbers do. So an integer part of five digits from "88888"
    // up, or any six-digit part, reaches the code range.
    const bool fromCode = digitsOnly.size() > 5 || (digitsOnly.size() == 5 && digitsOnly >= "88888");
    // Positive values in the code range are refused. Negative ones fail only beyond -88888.00:
    // -88888.00 is written, -88888.01 is not.
    if (fromCode && (!negative || text.substr(1) > "88888.00"))
        return false;
    // Right-aligns the text within the element's ten columns.
    out.append(1 + ElementWidth - text.size(), ' ');
    out += text;
    return true;
}

// Two spaces plus the eight-character code fill the same ten columns as a value.
void AppendFixedElement(std::string& out, const char* text)
{
    out += "  ";
    out += text; // eight characters
}

} // namespace

// All lines are built, or the first bad text raises. The order is the "Format" line, then the
// fields in table order, then the comments, then the column header.
std::vector<std::string> Iaga2002HeaderLines(const TIaga2002Header& header)
{
    if (header.Reported.size() != 4)
        throw EBasicException("IAGA-2002 \"Reported\" must name four elements: " + header.Reported, 0,
                              "TIaga2002DataFile", "HeaderLines");
    std::vector<std::string> lines;
    lines.push_back(HeaderLine("Format", "IAGA-2002"));
    for (const THeaderField& field : HeaderFields)
        lines.push_back(HeaderLine(field.Label, header.*field.Text));
    for (const std::string& comment : header.Comments) {
        CheckText("Comment", comment, Iaga2002CommentWidth);
        lines.push_back(" # " + Padded(comment, Iaga2002CommentWidth) + "|");
    }
    std::string columns = "DATE       TIME         DOY   ";
    // Each column is two spaces plus code and element letter padded to 8. With a three-letter
    // code, "TST" and 'X' give "TSTX    ".
    for (const char element : header.Reported)
        columns += "  " + Padded(header.IagaCode + element, 8);
    // The last padding space becomes the closing "|". A code too long for its columns makes the
    // line exceed 70, caught just below.
    columns.back() = '|';
    if (columns.size() != Iaga2002RecordLength)
        throw EBasicException("IAGA-2002 data header does not fit 70 characters: " + columns, 0,
                              "TIaga2002DataFile", "HeaderLines");
    lines.push_back(std::move(columns));
    return lines;
}

// The count is reset first, so it reflects only this record.
std::string Iaga2002Record(const TGridValue& value, int& missingComponents)
{
    missingComponents = 0;
    const std::int64_t day = DayOfSeconds(value.Second);
    const int second = static_cast<int>(value.Second - day * SecondsPerDay);
    // The year is checked before formatting, because %04d only gives four digits for years 0 to
    // 9999.
    const TDateParts date = DecodeDate(static_cast<int>(day));
    if (date.Year < 0 || date.Year > 9999)
        throw EBasicException("Year " + std::to_string(date.Year) + " has no four-digit IAGA-2002 date", 0,
                              "TIaga2002DataFile", "Record");
    std::string record;
    record.reserve(Iaga2002RecordLength);
    char head[40];
    std::snprintf(head, sizeof head, "%04d-%02d-%02d ", date.Year, date.Month, date.Day);
    record += head;
    // Second of day 45296 gives 12:34:56: 45296 / 3600 = 12, then 45296 / 60 % 60 = 34, and 45296
    // % 60 = 56.
    AppendTwoDigits(record, second / 3600);
    record += ':';
    AppendTwoDigits(record, second / 60 % 60);
    record += ':';
    AppendTwoDigits(record, second % 60);
    record += ".000 ";
    std::snprintf(head, sizeof head, "%03d", DayOfYear(static_cast<TDateTime>(day)));
    record += head;
    record += "   ";
    for (std::size_t j = 0; j < SampleComponents; ++j) {
        // A grid time without a value writes only codes and adds nothing to missingComponents:
        // 88888.00 for an unrecorded F, 99999.00 otherwise.
        if (!value.Present) {
            AppendFixedElement(record, j == FComponent && !value.FRecorded ? Iaga2002NotRecorded : Iaga2002Missing);
        } else if (j == FComponent && !value.FRecorded) {
            AppendFixedElement(record, Iaga2002NotRecorded);
        } else if (!value.Has(j) || !AppendElement(record, value.Values[j])) {
            AppendFixedElement(record, Iaga2002Missing);
            ++missingComponents;
        }
    }
    return record;
}

// The name is the code in lower case, the date as yyyymmdd, the lower-cased first letter of the
// data type if there is one, and the interval. A period of 5 gives "sec", 60 gives "min", and 3600
// or more gives "hor".
std::string Iaga2002BaseName(const std::string& iagaCode, std::int64_t day, const std::string& dataType,
                             int period)
{
    std::string name = AsciiLower(iagaCode);
    const TDateParts date = DecodeDate(static_cast<int>(day));
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d", date.Year, date.Month, date.Day);
    name += digits;
    if (!dataType.empty()) {
        name += AsciiLower(dataType.front());
    }
    name += period < 60 ? "sec" : period < 3600 ? "min" : "hor";
    return name;
}

TIaga2002DataFile::TIaga2002DataFile(int period, TIaga2002Header header)
    : FPeriod(period), FHeader(std::move(header))
{
    // The period must divide 86400, so every day starts on a grid time and has a whole number of
    // them.
    if (period <= 0 || SecondsPerDay % period != 0)
        throw EBasicException("An output period of " + std::to_string(period) + " seconds does not divide a day",
                              0, "TIaga2002DataFile", "Create");
    // The header lines are built once, so a header that does not fit raises here at construction,
    // not at the first file.
    FHeaderLines = Iaga2002HeaderLines(FHeader);
    CheckFileExtension(FHeader.IagaCode); // it names the files
}

TIaga2002DataFile::~TIaga2002DataFile() = default;

void TIaga2002DataFile::SetBaseDir(const std::string& dir)
{
    FBaseDir = dir;
    // A delimiter is appended unless the directory is empty or already ends in one.
    if (!FBaseDir.empty() && FBaseDir.back() != PathDelim)
        FBaseDir += PathDelim;
}

std::string TIaga2002DataFile::DayFileName(std::int64_t day) const
{
    const std::string dir = FBaseDir + "IAGA2002" + PathDelim + FormatMonthDir(static_cast<TDateTime>(day));
    const std::string base = Iaga2002BaseName(FHeader.IagaCode, day, FHeader.DataType, FPeriod);
    // The last three characters of the base name, the interval suffix, go as NewFreeFileName's
    // first argument.
    return NewFreeFileName(base.substr(base.size() - 3), dir, base);
}

void TIaga2002DataFile::OpenDay(std::int64_t day)
{
    SetFileName(DayFileName(day));
    FFileDay = day;
    OpenFile();
    FDay = day;
    // The next grid time to write is the day's first one. The header records go out before any
    // data record.
    FNextSecond = day * SecondsPerDay;
    for (const std::string& line : FHeaderLines)
        WriteLine(line);
}

void TIaga2002DataFile::WriteRecord(const TGridValue& value)
{
    int missing = 0;
    FRecord = Iaga2002Record(value, missing);
    WriteLine(FRecord);
    // A record whose components that could hold a value all lack one is a missing record.
    const int components = static_cast<int>(value.FRecorded ? SampleComponents : FieldComponents);
    CountRecord(value.Present && missing < components);
    CountComponentsMissing(missing);
    // This advances from the written time, not from the previous FNextSecond.
    FNextSecond = value.Second + FPeriod;
}

void TIaga2002DataFile::FillUpTo(std::int64_t second)
{
    TGridValue missing;
    // Fill records take F's flag from the last value. The F column of the filled times then reads
    // 88888.00 or 99999.00 as that value's F did.
    missing.FRecorded = FFRecorded;
    while (FNextSecond < second) {
        missing.Second = FNextSecond;
        WriteRecord(missing);
    }
}

// Fills up to the next day's first second. With a period of 60, the last record written is second
// 86340 of the day.
void TIaga2002DataFile::CompleteDay()
{
    FillUpTo((FDay + 1) * SecondsPerDay);
    CloseFile();
}

void TIaga2002DataFile::MarkHours(std::int64_t last)
{
    std::string tail;
    int records = 0;
    TGridValue missing;
    missing.FRecorded = FFRecorded;
    // Builds, without writing, the missing records from FNextSecond through last, each ending in
    // CRLF. The missing-component counts they produce are discarded.
    for (std::int64_t second = FNextSecond; second <= last; second += FPeriod) {
        missing.Second = second;
        int components = 0;
        tail += Iaga2002Record(missing, components);
        tail += "\r\n";
        ++records;
    }
    // The hour passed is that of last: second of day 3540 with a period of 60 gives hour 0.
    MarkCompleteHours(FlushedBytes(), std::move(tail), records, SecondOfDayOfSeconds(last) / 3600);
}

void TIaga2002DataFile::WriteGridValue(const TGridValue& value)
{
    try {
        const std::int64_t day = DayOfSeconds(value.Second);
        // The second of the day must be a multiple of the period. With a period of 60, second 90
        // of a day is refused.
        if ((value.Second - day * SecondsPerDay) % FPeriod != 0)
            throw std::invalid_argument("A value off the output grid");
        // The file follows its IMFV1.22 twin: only values move it on. A grid time
        // without one is written where the next value, or the day's end, fills
        // up to it; so a step back that repeats missing grid times splits no day.
        if (FOpened && day > FDay)
            CompleteDay();
        // Only a value with Present opens a file or moves it on.
        if (value.Present) {
            // Another day, a repeated time or an earlier time (Second below FNextSecond) completes
            // the open file first. The value then starts a new file.
            if (FOpened && (day != FDay || value.Second < FNextSecond))
                CompleteDay();
            // A day without any value gets no file, as with IMFV1.22; a day with one gets all its grid times.
            if (!FOpened)
                OpenDay(day);
            // The grid times without a value before it say F as it does: missing, or not recorded.
            FFRecorded = value.FRecorded;
            FillUpTo(value.Second);
            WriteRecord(value);
        }
        // The day's last grid time: the day is whole.
        if (FOpened && day == FDay && value.Second + FPeriod >= (FDay + 1) * SecondsPerDay)
            CompleteDay();
        // An hour's last grid time: the records of the day so far are complete.
        if (FPublishHours && FOpened && day == FDay && (SecondOfDayOfSeconds(value.Second) + FPeriod) % 3600 == 0)
            MarkHours(value.Second);
    } catch (const std::exception& e) {
        // Each std::exception raised above, from formatting or from the file, is raised again as
        // EBasicException naming this method.
        throw EBasicException(e, 0, "TIaga2002DataFile", "WriteGridValue");
    }
}

void TIaga2002DataFile::GridTimePassed(std::int64_t second)
{
    try {
        // A grid time of a later day: the open day is whole, as its IMFV1.22 twin is.
        if (FOpened && DayOfSeconds(second) > FDay)
            CompleteDay();
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TIaga2002DataFile", "GridTimePassed");
    }
}

void TIaga2002DataFile::Finish()
{
    // With no open file there is nothing to complete.
    if (!FOpened)
        return;
    try {
        CompleteDay();
    } catch (const std::exception& e) {
        throw EBasicException(e, 0, "TIaga2002DataFile", "Finish");
    }
}
