// SPDX-License-Identifier: BSD-3-Clause
// The IAGA-2002 checker: records of 70 characters, the twelve header records
// in their columns, optional comments, the data header and data records of
// date, time, day of year and four F9.2 elements.
#include <array>
#include <vector>
#include <cstdlib>

#include "check/dayfilecheck.h"
#include "settings/headercheck.h"
#include "settings/numbertext.h"
#include "util/asciitext.h"
#include "util/datetime.h"

namespace {

using daycheck::IsDigit;

constexpr std::size_t RecordLength = 70;

const char* const Labels[] = {"Format",           "Source of Data",    "Station Name",     "IAGA Code",
                              "Geodetic Latitude", "Geodetic Longitude", "Elevation",       "Reported",
                              "Sensor Orientation", "Digital Sampling",  "Data Interval Type", "Data Type"};
constexpr std::size_t LabelCount = std::size(Labels);

std::string_view TrimEnd(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

int Digits(std::string_view text)
{
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<double> ReadNumber(std::string_view text)
{
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size())
        return std::nullopt;
    return value;
}

// "  12345.68" as hundredths: a blank, then F9.2 right-aligned.
std::optional<std::int64_t> ReadElement(std::string_view field)
{
    if (field.size() != 10 || field[0] != ' ' || field[7] != '.' || !IsDigit(field[8]) || !IsDigit(field[9]))
        return std::nullopt;
    std::size_t i = 1;
    while (i < 7 && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < 7 && field[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == 7)
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < 10; ++i) {
        if (i == 7)
            continue;
        if (!IsDigit(field[i]))
            return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

struct TName {
    std::string Code;
    bool Dated = false; // the name holds a date (of the years the system reads)
    int Day = 0;        // its day number
    char Type = 0;
    std::string Interval; // "min", "sec" (lower case), or what stands there
};

// "tst20240315vmin.min" (a suffix after "_" allowed): code, date, type letter, interval.
TName ReadName(const std::string& path)
{
    TName name;
    const std::string file = daycheck::FileNameOf(path);
    if (file.size() < 12)
        return name;
    const int year = Digits(std::string_view(file).substr(3, 4));
    const int month = Digits(std::string_view(file).substr(7, 2));
    const int day = Digits(std::string_view(file).substr(9, 2));
    if (!IsDate(year, month, day))
        return name;
    name.Code = file.substr(0, 3);
    name.Dated = true;
    name.Day = EncodeDate(year, month, day);
    name.Type = file[11];
    name.Interval = AsciiLower(std::string_view(file).substr(12, 3));
    return name;
}

// "00:01:00" of a second from day 0.
std::string TimeOfDay(std::int64_t second)
{
    return daycheck::FormatTime(second).substr(11);
}

// A record as the grid checks see it: its time and its line.
struct TTimedLine {
    std::int64_t Second;
    std::int64_t Line;
};

// The spacing of the records against the name's interval: the period of the
// grid, the closest spacing of the records, or what the name says.
std::int64_t GridPeriod(const TName& name, const std::vector<TTimedLine>& records, TDayFileCheck& check)
{
    std::int64_t spacing = 0, spacingLine = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::int64_t step = records[i].Second - records[i - 1].Second;
        if (step > 0 && (spacing == 0 || step < spacing)) {
            spacing = step;
            spacingLine = records[i].Line;
        }
    }
    std::int64_t period = spacing > 0 ? spacing : 60;
    if (name.Interval == "min") {
        period = 60;
        if (spacing > 0 && spacing % 60 != 0)
            check.AddError(spacingLine, "the records are " + std::to_string(spacing) +
                                            " s apart, not whole minutes as \"min\" in the file name says");
    } else if (name.Interval == "sec") {
        period = spacing > 0 ? spacing : 1;
        if (spacing >= 60)
            check.AddError(spacingLine, "the records are " + std::to_string(spacing) +
                                            " s apart, not seconds as \"sec\" in the file name says");
        else if (spacing > 0 && 60 % spacing != 0)
            check.AddError(spacingLine, "the records are " + std::to_string(spacing) +
                                            " s apart, which does not divide a minute");
    } else if (name.Dated) {
        check.AddError("the file name's interval \"" + name.Interval + "\" is neither min nor sec");
    }
    return period;
}

// The grid the records keep, and every grid time of the day (or, partial,
// between the first and the last record) having its record: the first missing
// one is reported, with the count.
void CheckGrid(const TName& name, const std::vector<TTimedLine>& records, const TCheckOptions& options,
               TDayFileCheck& check)
{
    const std::int64_t period = GridPeriod(name, records, check);
    check.Period = static_cast<int>(period);
    if (records.empty()) {
        check.AddError("no data records");
        return;
    }

    const std::int64_t dayStart = (name.Dated ? name.Day : DayOfSeconds(records.front().Second)) * std::int64_t{86400};
    std::vector<TTimedLine> onGrid;
    for (const TTimedLine& record : records) {
        if (record.Second < dayStart || record.Second >= dayStart + 86400)
            continue; // another day: reported with its date
        if ((record.Second - dayStart) % period != 0)
            check.AddError(record.Line, "time " + TimeOfDay(record.Second) + " is off the grid of every " +
                                            std::to_string(period) + " s");
        else
            onGrid.push_back(record);
    }
    if (onGrid.empty())
        return;
    std::int64_t expected = options.Partial ? onGrid.front().Second : dayStart;
    const std::int64_t last = options.Partial ? onGrid.back().Second : dayStart + 86400 - period;
    std::int64_t missing = 0, firstMissing = -1, firstLine = 0;
    for (const TTimedLine& record : onGrid) {
        if (record.Second < expected)
            continue;
        if (record.Second > expected) {
            if (firstMissing < 0) {
                firstMissing = expected;
                firstLine = record.Line;
            }
            missing += (record.Second - expected) / period;
        }
        expected = record.Second + period;
    }
    if (expected <= last) {
        if (firstMissing < 0)
            firstMissing = expected;
        missing += (last - expected) / period + 1;
    }
    if (missing == 0)
        return;
    const std::string text = "no record for " + daycheck::FormatTime(firstMissing) + ", the first of " +
                             std::to_string(missing) + " grid time" + (missing > 1 ? "s" : "") + " without one";
    if (firstLine > 0)
        check.AddError(firstLine, text);
    else
        check.AddError(text + " (the records end at " + TimeOfDay(onGrid.back().Second) + ")");
}

// Line ends: the format leaves CR LF or LF to the machine, but one file keeps to one.
// Every line is a record of 70 characters.
void CheckLines(const std::vector<daycheck::TLine>& lines, TDayFileCheck& check)
{
    const std::string_view end = lines.empty() ? std::string_view("\r\n") : lines.front().End;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t number = static_cast<std::int64_t>(i) + 1;
        if (lines[i].End.empty())
            check.AddError(number, "has no line end");
        else if (lines[i].End != end)
            check.AddError(number, "ends otherwise than the first line");
        if (lines[i].Text.size() != RecordLength)
            check.AddError(number, "is " + std::to_string(lines[i].Text.size()) + " characters long, not 70");
    }
}

// The elements that Reported names: four letters, or four names of equal length
// that end in the element's letter ("MVHMVEMVZMSF": MVH, MVE, MVZ, MSF); none when
// it is neither.
std::vector<std::string> ReportedElements(std::string_view reported)
{
    if (reported.empty() || reported.size() % 4 != 0)
        return {};
    const std::size_t width = reported.size() / 4;
    std::vector<std::string> elements;
    for (std::size_t e = 0; e < 4; ++e) {
        const std::string_view name = reported.substr(e * width, width);
        for (const char c : name)
            if (c < 'A' || c > 'Z')
                return {};
        if (!IsElementLetter(name.back()))
            return {};
        elements.emplace_back(name);
    }
    return elements;
}

// The names of the data header's columns after DATE, TIME and DOY: each "  " and
// a name left-aligned in eight characters, the last column closed by "|" in
// column 70; none when the header is not of that layout.
std::vector<std::string> ColumnNames(std::string_view text)
{
    if (text.size() != RecordLength || text.substr(0, 30) != "DATE       TIME         DOY   " || text.back() != '|')
        return {};
    std::vector<std::string> names;
    for (std::size_t at = 30; at < RecordLength; at += 10) {
        std::string_view column = text.substr(at, 10);
        if (at + 10 == RecordLength)
            column.remove_suffix(1);
        if (column.substr(0, 2) != "  ")
            return {};
        const std::string_view name = TrimEnd(column.substr(2));
        if (name.empty() || name.find(' ') != std::string_view::npos)
            return {};
        names.emplace_back(name);
    }
    return names;
}

// The header records, as far as they were found in their order.
struct THeaderRecords {
    std::size_t DataHeader = 0; // the line index of the data header, or the count of lines without one
    std::size_t Found = 0;      // how many of the Labels were found, in order
    std::array<std::string, LabelCount> Values;

    // The value of Labels[label], when that record was found.
    const std::string* Value(std::size_t label) const { return label < Found ? &Values[label] : nullptr; }
};

// Header and comment records up to the data header: each label in its order, its value from column 25.
THeaderRecords ReadHeaderRecords(const std::vector<daycheck::TLine>& lines, TDayFileCheck& check)
{
    THeaderRecords header;
    std::size_t& label = header.Found;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view text = lines[i].Text;
        const std::int64_t number = static_cast<std::int64_t>(i) + 1;
        if (text.substr(0, 5) == "DATE ")
            break;
        if (text.size() != RecordLength)
            continue;
        if (text[0] != ' ' || text[69] != '|') {
            check.AddError(number, "does not start with a blank and end with | in column 70");
            continue;
        }
        if (text[1] == '#')
            continue;
        const std::string_view name = TrimEnd(text.substr(1, 23));
        const std::string_view value = TrimEnd(text.substr(24, 45));
        if (label < LabelCount && SameLetters(name, Labels[label])) {
            if (text[23] != ' ' || text[24] == ' ')
                check.AddError(number, "the value of \"" + std::string(name) + "\" does not start in column 25");
            header.Values[label++] = std::string(value);
        } else if (const std::size_t size = label < LabelCount ? std::string_view(Labels[label]).size() : 0;
                   label < LabelCount && SameLetters(text.substr(1, size), Labels[label]) && text[1 + size] == ' ') {
            // The label is there, its value in another column.
            check.AddError(number, "the value of \"" + std::string(Labels[label]) + "\" does not start in column 25");
            std::string& moved = header.Values[label];
            moved = std::string(TrimEnd(text.substr(1 + size, 68 - size)));
            while (!moved.empty() && moved.front() == ' ')
                moved.erase(0, 1);
            ++label;
        } else if (label == LabelCount && SameLetters(name, "Publication Date")) {
            continue;
        } else {
            check.AddError(number, "\"" + std::string(name) + "\" where \"" +
                                       (label < LabelCount ? Labels[label] : "DATE") + "\" belongs");
        }
    }
    if (label < LabelCount)
        check.AddError("header record \"" + std::string(Labels[label]) + "\" is missing");
    header.DataHeader = i;
    return header;
}

// The values of the header records that were found.
void CheckHeaderValues(const THeaderRecords& header, TDayFileCheck& check)
{
    if (const std::string* format = header.Value(0); format && *format != "IAGA-2002")
        check.AddError("Format is \"" + *format + "\", not IAGA-2002");
    if (const std::string* code = header.Value(3); code && !IsObservatoryCode(*code))
        check.AddError("IAGA Code \"" + *code + "\" is not " + ObservatoryCodeRule);
    if (const std::string* text = header.Value(4)) {
        const std::optional<double> latitude = ReadNumber(*text);
        if (!latitude || *latitude < -90 || *latitude > 90)
            check.AddError("Geodetic Latitude \"" + *text + "\" is not a number from -90 to 90");
    }
    if (const std::string* text = header.Value(5)) {
        const std::optional<double> longitude = ReadNumber(*text);
        if (!longitude || *longitude < -180 || *longitude > 360)
            check.AddError("Geodetic Longitude \"" + *text + "\" is not a number from -180 to 360");
    }
    if (double metres = 0; header.Value(6) && !TryTextToNumber(*header.Value(6), metres))
        check.AddError("Elevation \"" + *header.Value(6) + "\" is not a number");
    if (const std::string* reported = header.Value(7); reported && ReportedElements(*reported).empty())
        check.AddError("Reported \"" + *reported + "\" is not four element letters");
    if (const std::string* type = header.Value(11);
        type && !SameLetters(*type, "Variation") && !SameLetters(*type, "Provisional") &&
        !SameLetters(*type, "Quasi-definitive") && !SameLetters(*type, "Definitive"))
        check.AddError("Data Type \"" + *type + "\" is not Variation, Provisional, Quasi-definitive or Definitive");
}

// The file name against the header: its code, and its type letter against the data type.
void CheckName(const std::string& path, const TName& name, const THeaderRecords& header, TDayFileCheck& check)
{
    const std::string* code = header.Value(3);
    const std::string* type = header.Value(11);
    if (!name.Dated)
        check.AddError("the file name " + daycheck::FileNameOf(path) + " does not start with code and yyyymmdd");
    else if (code && !SameLetters(name.Code, *code))
        check.AddError("IAGA Code " + *code + " differs from the file name " + daycheck::FileNameOf(path));
    if (name.Dated && type && !type->empty() && AsciiLower(type->front()) != name.Type)
        check.AddError("Data Type " + *type + " differs from the type letter of the file name");
}

// The data header: DATE, TIME, DOY and a column for each reported element, named
// by the IAGA code and the element's name as Reported gives it (or its letter
// alone: "BOUH" for "MVH"). Gives the element letters its columns name, the
// last letter of each name, or nothing when it is not such a header.
std::string CheckDataHeader(std::string_view text, std::int64_t number, const THeaderRecords& header,
                            TDayFileCheck& check)
{
    const std::string& code = header.Values[3];
    const std::vector<std::string> elements = ReportedElements(header.Values[7]);
    std::string expected = "DATE       TIME         DOY   ";
    for (const std::string& element : elements)
        expected += "  " + (code + element) + std::string(8 - std::min<std::size_t>(8, code.size() + element.size()), ' ');
    if (!elements.empty())
        expected.back() = '|';
    const std::vector<std::string> names = ColumnNames(text);
    std::string letters;
    bool named = names.size() == elements.size() && !elements.empty();
    for (std::size_t c = 0; named && c < names.size(); ++c) {
        letters += names[c].back();
        named = names[c].size() > code.size() && SameLetters(std::string_view(names[c]).substr(0, code.size()), code);
    }
    std::string reportedLetters;
    for (const std::string& element : elements)
        reportedLetters += element.back();
    bool asReported = named;
    for (std::size_t c = 0; asReported && c < names.size(); ++c) {
        const std::string rest = names[c].substr(code.size());
        asReported = rest == elements[c] || rest == elements[c].substr(elements[c].size() - 1);
    }
    if (asReported)
        return letters;
    if (named && letters != reportedLetters)
        check.AddError(number, "the columns name the elements " + letters + ", Reported \"" + header.Values[7] +
                                   "\" " + reportedLetters);
    else
        check.AddError(number, "data header is not \"" + expected + "\"");
    return {};
}

// One data record's date and time, as whole seconds from day 0; nothing (and
// an error) when it is not "YYYY-MM-DD hh:mm:ss.000 DOY   " on a whole second.
std::optional<std::int64_t> ReadRecordTime(std::string_view text, std::int64_t number, const TName& name,
                                           TDayFileCheck& check)
{
    const int year = Digits(text.substr(0, 4)), month = Digits(text.substr(5, 2)), day = Digits(text.substr(8, 2));
    const int hour = Digits(text.substr(11, 2)), minute = Digits(text.substr(14, 2)),
              second = Digits(text.substr(17, 2)), millisecond = Digits(text.substr(20, 3));
    const int dayOfYear = Digits(text.substr(24, 3));
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        text[19] != '.' || text[23] != ' ' || text.substr(27, 3) != "   " || !IsDate(year, month, day) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0) {
        check.AddError(number, "is not a record \"YYYY-MM-DD hh:mm:ss.000 DOY   \" and four elements");
        return std::nullopt;
    }
    if (millisecond != 0) {
        check.AddError(number, "time " + std::string(text.substr(11, 12)) + " is not on a whole second");
        return std::nullopt;
    }
    const int dayNumber = EncodeDate(year, month, day);
    if (dayOfYear != DayOfYear(dayNumber))
        check.AddError(number, "day of the year " + std::string(text.substr(24, 3)) + " is not that of " +
                                   std::string(text.substr(0, 10)));
    if (name.Dated && dayNumber != name.Day)
        check.AddError(number, "date " + std::string(text.substr(0, 10)) + " differs from the file name");
    return static_cast<std::int64_t>(dayNumber) * 86400 + hour * 3600 + minute * 60 + second;
}

// A data record's four elements into values (empty for 99999.00 missing and
// 88888.00 not recorded); false, with an error, when one is not F9.2 after a blank.
bool ReadElements(std::string_view text, std::int64_t number, std::array<std::optional<std::int64_t>, 4>& values,
                  TDayFileCheck& check)
{
    for (std::size_t c = 0; c < 4; ++c) {
        const std::optional<std::int64_t> value = ReadElement(text.substr(30 + 10 * c, 10));
        if (!value) {
            check.AddError(number, "element " + std::to_string(c + 1) + " is not F9.2 after a blank");
            return false;
        }
        // 99999 is missing, 88888 not recorded: neither is a value. Readers take
        // anything at or above 88888 for one of them, so no other value may stand there.
        if (*value >= 8888800 && *value != 9999900 && *value != 8888800)
            check.AddError(number, "element " + std::to_string(c + 1) + " is " + daycheck::FormatValue(*value, 2) +
                                       ", at or above 88888 but neither 88888.00 nor 99999.00");
        else if (*value != 9999900 && *value != 8888800)
            values[c] = value;
    }
    return true;
}

// The data records from line index first on into check.Records; gives the
// times of those that follow the record before, for the grid check.
std::vector<TTimedLine> ReadDataRecords(const std::vector<daycheck::TLine>& lines, std::size_t first,
                                        const TName& name, TDayFileCheck& check)
{
    std::int64_t previous = 0;
    bool any = false;
    std::vector<TTimedLine> times;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string_view text = lines[i].Text;
        const std::int64_t number = static_cast<std::int64_t>(i) + 1;
        if (text.size() != RecordLength)
            continue;
        const std::optional<std::int64_t> second = ReadRecordTime(text, number, name, check);
        if (!second)
            continue;
        TCheckedRecord record;
        record.Second = *second;
        const bool follows = !any || record.Second > previous;
        if (!follows)
            check.AddError(number, "time does not follow the record before");
        if (!ReadElements(text, number, record.Values, check))
            continue;
        if (!record.Values[0] && !record.Values[1] && !record.Values[2])
            ++check.MissingRecords;
        check.Records.push_back(record);
        if (follows) {
            times.push_back({record.Second, number});
            previous = record.Second;
            any = true;
        }
    }
    return times;
}

} // namespace

TDayFileCheck CheckIaga2002(const std::string& path, std::string_view bytes, const TCheckOptions& options)
{
    TDayFileCheck check = daycheck::NewCheck(path, "IAGA-2002", 2);
    const std::vector<daycheck::TLine> lines = daycheck::SplitLines(bytes);
    CheckLines(lines, check);
    const THeaderRecords header = ReadHeaderRecords(lines, check);
    for (const std::string& element : ReportedElements(header.Values[7]))
        check.Components += element.back();
    if (check.Components.empty())
        check.Components = header.Values[7];
    CheckHeaderValues(header, check);
    const TName name = ReadName(path);
    CheckName(path, name, header, check);
    if (header.DataHeader == lines.size()) {
        check.AddError("no data header record");
        return check;
    }
    // The elements as the columns name them, where they do.
    const std::string columns =
        CheckDataHeader(lines[header.DataHeader].Text, static_cast<std::int64_t>(header.DataHeader) + 1, header, check);
    if (!columns.empty())
        check.Components = columns;
    CheckGrid(name, ReadDataRecords(lines, header.DataHeader + 1, name, check), options, check);
    return check;
}
