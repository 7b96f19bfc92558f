// SPDX-License-Identifier: BSD-3-Clause
#include "engine/iaga2002input.h"

#include "engine/miniseedtext.h"
#include "engine/parseline.h"
#include "util/asciitext.h"
#include "util/datetime.h"

namespace {

// Values from here on are the format's codes for missing (99999) and not recorded (88888).
constexpr double ReservedFrom = 88888.0;

// Strips spaces only, not tabs; an empty or all-space text gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A header record's text without the leading spaces and the closing "|".
std::string_view RecordText(std::string_view line)
{
    std::string_view text = Trimmed(line);
    // The closing bar is cut after the outer trim and the rest trimmed again, so " IAGA Code   XYZ
    // |" gives "IAGA Code   XYZ".
    if (!text.empty() && text.back() == '|')
        text = Trimmed(text.substr(0, text.size() - 1));
    return text;
}

// text begins with label (any case) followed by a space or nothing; takes both off.
bool TakeLabel(std::string_view& text, std::string_view label)
{
    if (text.size() < label.size() || !SameLetters(text.substr(0, label.size()), label))
        return false;
    // The label must end at a space or at the text's end: "Elevations" does not take the label
    // "Elevation".
    if (text.size() > label.size() && text[label.size()] != ' ')
        return false;
    text = Trimmed(text.substr(label.size()));
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exactly count digits.
bool ReadDigits(const char*& p, const char* end, int count, int& value)
{
    // On failure p is left inside the digits; every caller then gives up the whole line.
    int result = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p == end || !IsDigit(*p))
            return false;
        result = result * 10 + (*p - '0');
    }
    value = result;
    return true;
}

bool ReadChar(const char*& p, const char* end, char c)
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

// One or more spaces.
bool SkipSpaces(const char*& p, const char* end)
{
    const char* const start = p;
    while (p != end && *p == ' ')
        ++p;
    return p != start;
}

// The last date decoded and its day number and day of the year: a file holds 86400 records of each date.
struct TDateCache {
    int Year = 0, Month = 0, Day = 0;
    std::int64_t DayNumber = 0;
    int DayOfYear = 0;
};
// Per thread, so decoders on different threads share no state; a record with the same date as the
// last one skips the date check and encoding.
thread_local TDateCache LastDate;

bool DateOf(int year, int month, int day, TDateCache& date)
{
    if (year == LastDate.Year && month == LastDate.Month && day == LastDate.Day) {
        date = LastDate;
        return true;
    }
    if (!IsDate(year, month, day))
        return false;
    const int number = EncodeDate(year, month, day);
    // Only a valid date enters the cache.
    LastDate = {year, month, day, number, DayOfYear(static_cast<TDateTime>(number))};
    date = LastDate;
    return true;
}

} // namespace

std::string TIaga2002InputHeader::Elements() const
{
    // The column-header record's letters win over the Reported record.
    if (!Columns.empty())
        return Columns;
    std::string letters;
    if (Reported.empty())
        return letters;
    // Four letters, or four groups of equal length whose last letters name the elements.
    const std::size_t groups = Reported.size() % 4 == 0 ? 4 : Reported.size() % 3 == 0 ? 3 : 0;
    // A length divisible by neither 4 nor 3, such as 5, is taken whole in upper case.
    if (groups == 0)
        return AsciiUpper(Reported);
    // With 12 letters, 12 % 4 == 0 gives four groups of width 3, and "xxHxxDxxZxxF" yields the
    // letters at 2, 5, 8 and 11: "HDZF".
    const std::size_t width = Reported.size() / groups;
    for (std::size_t g = 0; g < groups; ++g)
        letters += AsciiUpper(Reported[g * width + width - 1]);
    return letters;
}

bool TIaga2002InputHeader::MeasuredF() const
{
    const std::string elements = Elements();
    // False when there are fewer than FComponent + 1 elements, as with no Reported or
    // column-header record at all.
    return elements.size() > FComponent && elements[FComponent] == 'F';
}

bool IsIaga2002FormatRecord(std::string_view line)
{
    // A format record must begin with a space; only the first nine letters after the label are
    // compared, in any case, so whatever follows them does not matter.
    if (line.empty() || line.front() != ' ')
        return false;
    std::string_view text = RecordText(line);
    return TakeLabel(text, "Format") && SameLetters(text.substr(0, 9), "IAGA-2002");
}

bool IsIaga2002HeaderLine(std::string_view line)
{
    // "Format" counts only where it names IAGA-2002.
    static constexpr std::string_view Labels[] = {
        "Source of Data",     "Station Name",     "IAGA Code",          "Geodetic Latitude",
        "Geodetic Longitude", "Elevation",        "Reported",           "Sensor Orientation",
        "Digital Sampling",   "Data Interval Type", "Data Type",        "Publication Date"};
    switch (ClassifyIaga2002Line(line)) {
    case TIaga2002Line::Comment:
        // A comment tells the format only when it starts with a space; an unindented "#" line does
        // not.
        return line.front() == ' ';
    case TIaga2002Line::ColumnHeader: {
        // The column header must open with the fields DATE, TIME and DOY, in any case.
        std::string_view rest = RecordText(line);
        return SameLetters(PopField(rest), "DATE") && SameLetters(PopField(rest), "TIME") &&
               SameLetters(PopField(rest), "DOY");
    }
    case TIaga2002Line::HeaderRecord: {
        if (IsIaga2002FormatRecord(line))
            return true;
        const std::string_view text = RecordText(line);
        for (const std::string_view label : Labels)
            if (std::string_view rest = text; TakeLabel(rest, label))
                return true;
        return false;
    }
    default:
        return false;
    }
}

TIaga2002Line ClassifyIaga2002Line(std::string_view line)
{
    // The order of the tests matters: a leading digit makes a data line before anything else, a
    // "#" after leading spaces a comment, "DATE" in the first four characters a column header, and
    // only then an indented non-blank line a header record; an all-space line is Other.
    if (line.empty())
        return TIaga2002Line::Other;
    if (IsDigit(line.front()))
        return TIaga2002Line::Data;
    const std::string_view text = Trimmed(line);
    if (!text.empty() && text.front() == '#')
        return TIaga2002Line::Comment;
    if (line.size() >= 4 && SameLetters(line.substr(0, 4), "DATE"))
        return TIaga2002Line::ColumnHeader;
    if (line.front() == ' ' && !text.empty())
        return TIaga2002Line::HeaderRecord;
    return TIaga2002Line::Other;
}

void ReadIaga2002HeaderLine(std::string_view line, TIaga2002InputHeader& header)
{
    switch (ClassifyIaga2002Line(line)) {
    case TIaga2002Line::HeaderRecord: {
        std::string_view text = RecordText(line);
        // Only the IAGA Code and Reported records are kept; any other header record leaves header
        // unchanged.
        if (TakeLabel(text, "IAGA Code"))
            header.IagaCode = std::string(text);
        else if (TakeLabel(text, "Reported"))
            header.Reported = std::string(text);
        break;
    }
    case TIaga2002Line::ColumnHeader: {
        // "DATE TIME DOY" and a name a column (the IAGA code and the element), perhaps a closing "|".
        std::string_view rest = RecordText(line);
        std::string letters;
        for (int field = 0; !rest.empty(); ++field) {
            const std::string_view name = PopField(rest);
            // The first three fields are DATE, TIME and DOY; from the fourth on each gives its
            // last letter, so "DATE TIME DOY XYZH XYZD |" gives "HD". Columns is replaced, not
            // appended to.
            if (field >= 3 && name != "|")
                letters += AsciiUpper(name.back());
        }
        header.Columns = letters;
        break;
    }
    default:
        break;
    }
}

// Accepts only "YYYY-MM-DD", spaces, "hh:mm:ss" with an optional fraction, spaces, a day of the
// year of one to three digits, then SampleComponents values each after spaces, and optional
// trailing spaces. sample is written only when the result is Sample.
TIaga2002Record DecodeIaga2002Record(std::string_view line, bool measuredF, TSample& sample) noexcept
{
    const char* p = line.data();
    const char* const end = p + line.size();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(p, end, 4, year) || !ReadChar(p, end, '-') || !ReadDigits(p, end, 2, month) ||
        !ReadChar(p, end, '-') || !ReadDigits(p, end, 2, day) || !SkipSpaces(p, end) ||
        !ReadDigits(p, end, 2, hour) || !ReadChar(p, end, ':') || !ReadDigits(p, end, 2, minute) ||
        !ReadChar(p, end, ':') || !ReadDigits(p, end, 2, second))
        return TIaga2002Record::Undecodable;
    bool fraction = false;
    if (p != end && *p == '.') {
        // A dot needs at least one digit after it; only a nonzero digit marks a fraction, so
        // "12:00:00.000" is a whole second. FractionOfSecond is returned only once the rest of the
        // record has passed too.
        const char* const digits = ++p;
        for (; p != end && IsDigit(*p); ++p)
            fraction = fraction || *p != '0';
        if (p == digits)
            return TIaga2002Record::Undecodable;
    }
    int dayOfYear = 0;
    if (!SkipSpaces(p, end))
        return TIaga2002Record::Undecodable;
    const char* const doy = p;
    // At most three digits are read; a fourth leaves p on a digit, so the following SkipSpaces
    // fails and the record is refused.
    while (p != end && IsDigit(*p) && p - doy < 3)
        dayOfYear = dayOfYear * 10 + (*p++ - '0');
    if (p == doy)
        return TIaga2002Record::Undecodable;

    std::array<double, SampleComponents> values{};
    for (double& value : values) {
        if (!SkipSpaces(p, end))
            return TIaga2002Record::Undecodable;
        const char* const token = p;
        // The fast reader is tried first; otherwise the field up to the next space goes to
        // TryFieldToNumber.
        if (ReadShortDecimal(p, end, value))
            continue;
        // Another form of number: the general rule over the whole field.
        while (p != end && *p != ' ')
            ++p;
        if (!TryFieldToNumber(std::string_view(token, static_cast<std::size_t>(p - token)), value))
            return TIaga2002Record::Undecodable;
    }
    while (p != end && *p == ' ')
        ++p;
    // Anything but spaces after the last value refuses the record, so an extra column is an error
    // rather than ignored.
    if (p != end)
        return TIaga2002Record::Undecodable;

    TDateCache date;
    // Second 60 is refused, and the day of the year must agree with the date: 2020-03-01 needs 61,
    // as 2020 is a leap year.
    if (hour > 23 || minute > 59 || second > 59 || !DateOf(year, month, day, date) || dayOfYear != date.DayOfYear)
        return TIaga2002Record::Undecodable;
    if (fraction)
        return TIaga2002Record::FractionOfSecond;

    // At 12:00:30 the day's DayNumber * 86400 gets 43230 added.
    sample.Second = date.DayNumber * SecondsPerDay + hour * 3600 + minute * 60 + second;
    sample.Values = values;
    sample.Present = 0;
    for (std::size_t j = 0; j < SampleComponents; ++j)
        if (values[j] < ReservedFrom)
            sample.Present |= static_cast<std::uint8_t>(1u << j);
    // An F that the record marks not recorded (88888.00) is as an F the file does not
    // measure: it goes out as not recorded, never as missing.
    sample.FRecorded = measuredF && values[FComponent] != ReservedFrom;
    if (!sample.FRecorded) {
        // This also clears F when the value was an ordinary number but the header does not report
        // F.
        sample.Present &= static_cast<std::uint8_t>(~(1u << FComponent));
        sample.Values[FComponent] = 0.0;
    }
    return TIaga2002Record::Sample;
}

// nextLine hands the next line through its argument and returns false at the end of input. The
// first stage allows MaxLinesBeforeTheFormat lines to find one that tells IAGA-2002; the
// byte-order mark is taken off the first line only, and a miniSEED text header or a sample of the
// line format ends the search with nothing.
std::optional<TIaga2002InputHeader> ReadIaga2002InputHeader(const std::function<bool(std::string_view&)>& nextLine)
{
    std::string_view line;
    // The format first: the lines before one that tells it are passed over, as the run passes them.
    bool told = false;
    for (int i = 0; !told; ++i) {
        if (i == MaxLinesBeforeTheFormat || !nextLine(line))
            return std::nullopt;
        if (i == 0) {
            line = WithoutByteOrderMark(line);
            if (IsMiniSeedTextHeader(line))
                return std::nullopt; // the text records of a miniSEED input
        }
        std::int64_t second = 0;
        std::array<double, 3> values{};
        if (ParseLineSeconds(line, second, values))
            return std::nullopt; // a sample of the line format
        told = IsIaga2002HeaderLine(line);
    }
    // Then the whole header, up to the data.
    TIaga2002InputHeader header;
    // The line that told the format is read into the header too. Reading stops before a data line,
    // after the column header, or at the end of input, with whatever header was gathered.
    do {
        const TIaga2002Line kind = ClassifyIaga2002Line(line);
        if (kind == TIaga2002Line::Data)
            break;
        ReadIaga2002HeaderLine(line, header);
        if (kind == TIaga2002Line::ColumnHeader)
            break;
    } while (nextLine(line));
    return header;
}

std::string StationMismatch(const TIaga2002InputHeader& header, const std::string& idc, const std::string& inputName)
{
    // An empty result means no mismatch. A header without an IAGA Code passes; otherwise the codes
    // are compared trimmed and in any case.
    const std::string_view code = Trimmed(header.IagaCode);
    if (code.empty() || SameLetters(code, Trimmed(idc)))
        return {};
    return inputName + " holds IAGA-2002 data of station " + std::string(code) +
           ", not of the observatory of the settings, " + idc +
           " (IDC): refused, so that no station's data goes out under another's code";
}

std::string ReportedMismatch(const TIaga2002InputHeader& header, const std::string& comp,
                             const std::string& inputName)
{
    const std::string elements = header.Elements();
    // As in StationMismatch, an empty result means agreement; here the message tells that the
    // values still go out, in the file's order.
    if (elements.empty() || SameLetters(elements, Trimmed(comp)))
        return {};
    return inputName + " reports the elements " + elements + ", the settings' components (COMP) are " + comp +
           ": the values are written in the file's order under " + comp;
}
