// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A small IAGA-2002 reader for the tests, written from the format's definition
// alone: header records " label (col 2-24) value (col 25-69) |", comment
// records " # ... |", the data header "DATE TIME DOY ...|", data records
// "YYYY-MM-DD hh:mm:ss.sss DOY" and 4(1X,F9.2) from column 31. It checks what
// it reads and reports the first fault.
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// One parsed data record. A date or time field that contains a non-digit holds -1.
struct TIagaTestRecord {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, DayOfYear = 0;
    std::array<std::optional<double>, 4> Elements; // empty: 99999 (missing) or 88888 (not recorded)
    // NotRecorded is set only for 88888.00. A value of 99999.00 leaves both Elements and
    // NotRecorded empty, so the two codes can be told apart.
    std::array<bool, 4> NotRecorded{};
};

struct TIagaTestFile {
    std::map<std::string, std::string> Header; // label -> value, blanks at the end removed
    std::vector<std::string> Comments;
    std::vector<std::string> Columns; // the data header's column names
    std::vector<TIagaTestRecord> Records;
    std::string Fault; // empty when the file reads as IAGA-2002
};

// Removes trailing spaces only. Tabs and other blanks stay.
inline std::string IagaTestTrimEnd(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

inline TIagaTestFile ReadIagaTestFile(const std::string& bytes)
{
    TIagaTestFile file;
    std::vector<std::string> lines;
    // Splits the input on CR LF, and bytes after the last CR LF fail the file. Empty input gives
    // no lines and ends in "no data header record".
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            file.Fault = "a line without CR LF at the end of the file";
            return file;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() != 70) {
            file.Fault = "line " + std::to_string(i + 1) + " is not 70 characters long";
            return file;
        }
        // The data header is recognised by its first five characters before the header-record
        // checks run, since it does not start with a space.
        if (line.rfind("DATE ", 0) == 0)
            break;
        if (line[0] != ' ' || line[69] != '|') {
            file.Fault = "line " + std::to_string(i + 1) + " does not start with a space and end with |";
            return file;
        }
        // Comment text is columns 4 to 69. Other records are read as a label in columns 2 to 24
        // and a value in columns 25 to 69, with column 24 blank and column 25 not.
        if (line[1] == '#') {
            file.Comments.push_back(IagaTestTrimEnd(line.substr(3, 66)));
        } else {
            if (line[23] != ' ' || line[24] == ' ') {
                file.Fault = "line " + std::to_string(i + 1) + " has no value starting in column 25";
                return file;
            }
            // A repeated label overwrites the earlier value.
            file.Header[IagaTestTrimEnd(line.substr(1, 23))] = IagaTestTrimEnd(line.substr(24, 45));
        }
    }
    if (i == lines.size()) {
        file.Fault = "no data header record";
        return file;
    }
    if (lines[i].back() != '|' || lines[i].compare(0, 27, "DATE       TIME         DOY") != 0) {
        file.Fault = "bad data header record";
        return file;
    }
    // Column names come from columns 28 to 69, split on whitespace.
    std::istringstream columns(lines[i].substr(27, 42));
    for (std::string name; columns >> name;)
        file.Columns.push_back(name);
    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        TIagaTestRecord record;
        // Returns -1 at the first non-digit instead of reporting a fault. Only the separator
        // checks below reject a malformed record.
        const auto digits = [&](std::size_t from, std::size_t count) {
            int value = 0;
            for (std::size_t k = from; k < from + count; ++k) {
                if (line[k] < '0' || line[k] > '9')
                    return -1;
                value = value * 10 + (line[k] - '0');
            }
            return value;
        };
        // The length is checked first, so the fixed-position reads that follow stay in bounds.
        if (line.size() != 70 || line[4] != '-' || line[7] != '-' || line[10] != ' ' || line[13] != ':' ||
            line[16] != ':' || line[19] != '.' || line[23] != ' ' || line.compare(27, 3, "   ") != 0) {
            file.Fault = "line " + std::to_string(i + 1) + " is no data record";
            return file;
        }
        record.Year = digits(0, 4);
        record.Month = digits(5, 2);
        record.Day = digits(8, 2);
        record.Hour = digits(11, 2);
        record.Minute = digits(14, 2);
        record.Second = digits(17, 2);
        record.DayOfYear = digits(24, 3);
        for (std::size_t e = 0; e < 4; ++e) {
            const std::size_t column = 30 + 10 * e; // the 1X, then F9.2
            const std::string field = line.substr(column + 1, 9);
            char* end = nullptr;
            const double value = std::strtod(field.c_str(), &end);
            // strtod skips the leading blanks. The whole nine characters must be consumed and the
            // point must sit at index 6, leaving two decimals as F9.2 requires.
            if (line[column] != ' ' || end != field.c_str() + field.size() || field.find('.') != 6) {
                file.Fault = "line " + std::to_string(i + 1) + " element " + std::to_string(e + 1) + " is no F9.2";
                return file;
            }
            if (value == 88888.0)
                record.NotRecorded[e] = true;
            else if (value != 99999.0)
                record.Elements[e] = value;
        }
        file.Records.push_back(record);
    }
    return file;
}
