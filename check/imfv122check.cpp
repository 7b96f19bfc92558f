// SPDX-License-Identifier: BSD-3-Clause
// The IMFV1.22 checker: CR LF lines of 62 characters, hour blocks of a header
// and 30 data lines (360 at 5 seconds) in contiguous hours, two records a line.
#include <algorithm>
#include <map>

#include "check/dayfilecheck.h"
#include "settings/headercheck.h"
#include "util/asciitext.h"
#include "util/datetime.h"

namespace {

constexpr std::size_t LineLength = 62;
const std::string_view Reserved = "RRRRRRRRRRRRRRRR";

struct THeader {
    std::string Idc, Date, Comp;
    int Day = 0; // day number, when the date reads
    int DayOfYear = 0;
    int Hour = -1;
};

using daycheck::IsDigit;

// A right-aligned integer field: blanks, an optional sign, digits.
std::optional<std::int64_t> ReadInteger(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    if (i == field.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < field.size(); ++i) {
        if (!IsDigit(field[i]))
            return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

// "MAR1524": the month, the day of the month and the year, taken as 1900 + YY
// for 70 and above, else 2000 + YY; false when the text is not of that form.
// The day may be none of its month.
bool ReadDateForm(std::string_view text, int& year, int& month, int& day)
{
    if (text.size() != 7 || !IsDigit(text[3]) || !IsDigit(text[4]) || !IsDigit(text[5]) || !IsDigit(text[6]))
        return false;
    month = 0;
    for (int m = 1; m <= 12; ++m)
        if (AsciiUpper(MonthAbbreviation(m)) == text.substr(0, 3))
            month = m;
    if (month == 0)
        return false;
    day = (text[3] - '0') * 10 + (text[4] - '0');
    const int yy = (text[5] - '0') * 10 + (text[6] - '0');
    year = yy >= 70 ? 1900 + yy : 2000 + yy;
    return true;
}

// Checks a header line's fields; the line has its full 62 characters.
THeader ReadHeader(std::string_view line, std::int64_t number, TDayFileCheck& check)
{
    THeader header;
    header.Idc = std::string(line.substr(0, 3));
    header.Date = std::string(line.substr(4, 7));
    header.Comp = std::string(line.substr(19, 4));
    for (const std::size_t blank : {3, 11, 15, 18, 23, 25, 29, 38, 45})
        if (line[blank] != ' ') {
            check.AddError(number, "header has no blank in column " + std::to_string(blank + 1));
            return header;
        }
    if (!IsObservatoryCode(header.Idc))
        check.AddError(number, "observatory code \"" + header.Idc + "\" is not " + ObservatoryCodeRule);
    int year = 0, month = 0, dayOfMonth = 0;
    if (!ReadDateForm(header.Date, year, month, dayOfMonth))
        check.AddError(number, "date \"" + header.Date + "\" is not of the form MMMDDYY");
    else if (dayOfMonth < 1 || dayOfMonth > DaysInMonth(year, month))
        check.AddError(number, "date \"" + header.Date + "\" names no day: " + MonthAbbreviation(month) + " " +
                                   std::to_string(year) + " has " + std::to_string(DaysInMonth(year, month)) +
                                   " days");
    else
        header.Day = EncodeDate(year, month, dayOfMonth);
    const std::optional<std::int64_t> dayOfYear = ReadInteger(line.substr(12, 3));
    header.DayOfYear = dayOfYear ? static_cast<int>(*dayOfYear) : 0;
    if (header.Day != 0) {
        const int expected = DayOfYear(header.Day);
        // Year 00 may be 1900 as well, a common year.
        const bool century = year == 2000 && month > 2 && header.DayOfYear == expected - 1;
        if (header.DayOfYear != expected && !century)
            check.AddError(number, "day of the year \"" + std::string(line.substr(12, 3)) + "\" is not that of " +
                                       header.Date + " (" + std::to_string(expected) + ")");
    }
    const std::optional<std::int64_t> hour = ReadInteger(line.substr(16, 2));
    if (!hour || !IsDigit(line[16]) || *hour > 23)
        check.AddError(number, "hour \"" + std::string(line.substr(16, 2)) + "\" is not 00 to 23");
    else
        header.Hour = static_cast<int>(*hour);
    if (!IsComponentOrder(header.Comp))
        check.AddError(number, "components \"" + header.Comp + "\" are not four element letters");
    if (const std::size_t at = FirstUnprintable(line); at != std::string_view::npos)
        check.AddError(number, "header holds a character that is not printable ASCII (code " +
                                   std::to_string(static_cast<unsigned char>(line[at])) + ") in column " +
                                   std::to_string(at + 1));
    if (std::string_view("RAQD").find(line[24]) == std::string_view::npos)
        check.AddError(number, "data type \"" + std::string(1, line[24]) + "\" is not R, A, Q or D");
    if (line.substr(46) != Reserved)
        check.AddError(number, "header does not end with sixteen R");
    return header;
}

// Data lines start with a blank, a digit or a sign; a header with its observatory code.
bool IsHeader(std::string_view line)
{
    return !line.empty() && std::string_view(" +-0123456789").find(line[0]) == std::string_view::npos;
}

// A data line of another length than 62 whose records are still blank-separated
// integers: names the first field wider than its column (seven characters, six
// for F), which no reader by position can take.
void CheckFieldWidths(std::string_view text, std::int64_t number, TDayFileCheck& check)
{
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        fields.push_back(text.substr(start, end - start));
        at = end;
    }
    if (fields.size() != 4 && fields.size() != 8)
        return;
    for (const std::string_view field : fields) {
        const std::string_view digits = field.substr(field[0] == '-' || field[0] == '+' ? 1 : 0);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit))
            return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t width = i % 4 == 3 ? 6 : 7;
        if (fields[i].size() > width) {
            check.AddError(number, "record " + std::to_string(i / 4 + 1) + " field " + std::to_string(i % 4 + 1) +
                                       " \"" + std::string(fields[i]) + "\" is wider than its " +
                                       std::to_string(width) + " characters");
            return;
        }
    }
}

// Reads one 30-character record into values; false when its layout does not hold.
bool ReadRecord(std::string_view text, std::array<std::optional<std::int64_t>, 4>& values)
{
    if (text[7] != ' ' || text[15] != ' ' || text[23] != ' ')
        return false;
    const std::string_view fields[] = {text.substr(0, 7), text.substr(8, 7), text.substr(16, 7), text.substr(24, 6)};
    for (std::size_t c = 0; c < 4; ++c) {
        const std::optional<std::int64_t> value = ReadInteger(fields[c]);
        if (!value)
            return false;
        const bool missing = *value == 999999 || (c < 3 && *value == 9999999);
        values[c] = missing ? std::nullopt : value;
    }
    return true;
}

// The day and extension a name MMMDDYY[_N].IDC gives.
void CheckFileName(const std::string& path, const THeader& header, TDayFileCheck& check)
{
    const std::string name = daycheck::FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    const std::string base = name.substr(0, std::min(dot, name.find('_')));
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (AsciiUpper(base) != header.Date)
        check.AddError("header date " + header.Date + " differs from the file name " + name);
    if (AsciiUpper(ext) != header.Idc)
        check.AddError("observatory code " + header.Idc + " differs from the file name's extension \"" + ext + "\"");
}

// An hour block: the line index of its header and its count of data lines.
struct TBlock {
    std::size_t At = 0;
    std::size_t Count = 0;
};

// Every line's end and length, and the blocks the header lines begin. A file of
// LF lines gets one error, not one a line, and so do data lines before any header.
std::vector<TBlock> FindBlocks(const std::vector<daycheck::TLine>& lines, TDayFileCheck& check)
{
    std::vector<TBlock> blocks;
    std::int64_t firstLf = 0, lfLines = 0;
    std::int64_t headless = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t number = static_cast<std::int64_t>(i) + 1;
        const daycheck::TLine& line = lines[i];
        if (line.End.empty())
            check.AddError(number, "has no line end");
        else if (line.End != "\r\n" && lfLines++ == 0)
            firstLf = number;
        if (line.Text.find('\r') != std::string_view::npos)
            check.AddError(number, "holds a CR inside the line");
        if (line.Text.size() != LineLength)
            check.AddError(number, "is " + std::to_string(line.Text.size() + line.End.size()) +
                                       " bytes long, not 64 (62 characters and CR LF)");
        if (IsHeader(line.Text))
            blocks.push_back({i, 0});
        else if (blocks.empty())
            ++headless;
        else
            ++blocks.back().Count;
    }
    if (headless > 0)
        check.AddError(1, "data before the first header" +
                              (headless > 1 ? " (" + std::to_string(headless) + " lines)" : std::string()));
    if (lfLines > 0)
        check.AddError(firstLf, "ends with LF, not CR LF" +
                                    (lfLines > 1 ? " (" + std::to_string(lfLines) + " lines do)" : std::string()));
    return blocks;
}

// The rate: from the block length most blocks have, 30 data lines for 1-minute, 360 for 5-second.
int PeriodOf(const std::vector<TBlock>& blocks)
{
    std::map<std::size_t, int> lengths;
    for (const TBlock& block : blocks)
        ++lengths[block.Count];
    const std::size_t usual =
        std::max_element(lengths.begin(), lengths.end(), [](auto& a, auto& b) { return a.second < b.second; })
            ->first;
    return usual == 360 ? 5 : 60;
}

// A later header against the first: one station, one day, one set of components.
void CheckSameDay(const THeader& header, const THeader& first, std::int64_t number, TDayFileCheck& check)
{
    if (header.Idc != first.Idc)
        check.AddError(number, "observatory code " + header.Idc + " differs from the first header's " + first.Idc);
    if (header.Date != first.Date)
        check.AddError(number, "date " + header.Date + " differs from the first header's " + first.Date);
    if (header.Comp != first.Comp)
        check.AddError(number, "components " + header.Comp + " differ from the first header's " + first.Comp);
}

// The hours of a file follow each other.
void CheckHourFollows(int hour, int previousHour, std::int64_t number, TDayFileCheck& check)
{
    if (hour < 0 || previousHour < 0 || hour == previousHour + 1)
        return;
    if (hour > previousHour + 1)
        check.AddError(number, "hour " + std::to_string(hour) + " follows hour " + std::to_string(previousHour) +
                                   ": the hours between are missing");
    else
        check.AddError(number, "hour " + std::to_string(hour) + " follows hour " + std::to_string(previousHour));
}

// The data lines of a block into check.Records, two records a line, each at its
// position in the hour (of day firstDay, as the first header names it).
void ReadBlockRecords(const std::vector<daycheck::TLine>& lines, const TBlock& block, int firstDay, int hour,
                      TDayFileCheck& check)
{
    const std::int64_t number = static_cast<std::int64_t>(block.At) + 1;
    for (std::size_t k = 0; k < block.Count; ++k) {
        const std::string_view text = lines[block.At + 1 + k].Text;
        const std::int64_t lineNumber = number + 1 + static_cast<std::int64_t>(k);
        if (text.size() != LineLength) {
            CheckFieldWidths(text, lineNumber, check);
            continue;
        }
        for (std::size_t r = 0; r < 2; ++r) {
            TCheckedRecord record;
            const std::int64_t position = static_cast<std::int64_t>(2 * k + r);
            record.Second = static_cast<std::int64_t>(firstDay) * 86400 + std::max(hour, 0) * 3600 +
                            position * check.Period;
            if ((r == 1 && text.substr(30, 2) != "  ") || !ReadRecord(text.substr(r * 32, 30), record.Values)) {
                check.AddError(lineNumber, "record " + std::to_string(r + 1) + " is not of the form " +
                                               "\"%7d %7d %7d %6d\"");
                continue;
            }
            if (!record.Values[0] && !record.Values[1] && !record.Values[2])
                ++check.MissingRecords;
            check.Records.push_back(record);
        }
    }
}

} // namespace

TDayFileCheck CheckImfv122(const std::string& path, std::string_view bytes)
{
    TDayFileCheck check = daycheck::NewCheck(path, "IMFV1.22", 1);
    const std::vector<daycheck::TLine> lines = daycheck::SplitLines(bytes);
    if (lines.empty()) {
        check.AddError("the file is empty");
        return check;
    }
    const std::vector<TBlock> blocks = FindBlocks(lines, check);
    if (blocks.empty()) {
        check.AddError("no header line");
        return check;
    }
    check.Period = PeriodOf(blocks);
    const std::size_t blockLines = static_cast<std::size_t>(3600 / check.Period / 2);

    THeader first;
    int previousHour = -1;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const TBlock& block = blocks[b];
        const std::int64_t number = static_cast<std::int64_t>(block.At) + 1;
        if (block.Count != blockLines)
            check.AddError(number, "the block has " + std::to_string(block.Count) + " data lines, not " +
                                       std::to_string(blockLines));
        if (lines[block.At].Text.size() != LineLength)
            continue;
        const THeader header = ReadHeader(lines[block.At].Text, number, check);
        if (b == 0) {
            first = header;
            CheckFileName(path, header, check);
        } else {
            CheckSameDay(header, first, number, check);
        }
        CheckHourFollows(header.Hour, previousHour, number, check);
        previousHour = header.Hour;
        ReadBlockRecords(lines, block, first.Day, header.Hour, check);
    }
    check.Components = first.Comp;
    return check;
}
