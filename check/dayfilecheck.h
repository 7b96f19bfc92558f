// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Reading and checking day files as an observatory sends them: IMFV1.22
// (1-minute, and 5-second as this program writes them) and IAGA-2002.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One record of a day file. Values are kept as integers in the file's own
// unit (tenths of nT for IMFV1.22, hundredths for IAGA-2002), so that they
// print back exactly as written; empty for missing or not recorded.
struct TCheckedRecord {
    std::int64_t Second = 0; // whole seconds from day 0 (30 December 1899)
    std::array<std::optional<std::int64_t>, 4> Values;
};

// How strict the check is about the span of the day a file covers.
struct TCheckOptions {
    // IAGA-2002: accept a file whose records start after 00:00 or end before
    // the day's last grid time (records between still on every grid time).
    // IMFV1.22 files hold whole hour blocks from any hour to any later one
    // either way, as this program writes the part of a day its input covers.
    bool Partial = false;
};

// More than any day file can hold: a 1-second IAGA-2002 day is 86,400 records
// of 72 bytes (6.2 MB) and a header; the largest IMFV1.22 day (5-second) 0.55 MB.
constexpr std::size_t MaxDayFileBytes = 8 * 1024 * 1024;

struct TDayFileCheck {
    std::string Path;
    // Why the file could not be read at all ("cannot be read: Is a directory");
    // then nothing else is known of it.
    std::string ReadError;
    std::string Format;     // "IMFV1.22", "IAGA-2002", or empty when the file is neither
    std::string Components; // the four element letters, from the header
    int Decimals = 1;       // of the values' unit: 1 for IMFV1.22, 2 for IAGA-2002
    int Period = 0;         // seconds between grid times, when known

    std::vector<std::string> Errors; // the first errors, "line N: ..." where a line is known
    std::int64_t ErrorCount = 0;

    std::vector<TCheckedRecord> Records;
    std::int64_t MissingRecords = 0; // records without any of the first three values

    bool Holds() const { return ReadError.empty() && ErrorCount == 0; }
    void AddError(std::int64_t line, const std::string& text);
    void AddError(const std::string& text);
};

constexpr std::size_t MaxErrorsKept = 10;

// Reads and checks one file. A file that cannot be read (a folder, no rights,
// anything but a regular file: a device, a FIFO, which is never waited on)
// gets its ReadError; no more than MaxDayFileBytes + 1 bytes are ever read.
TDayFileCheck CheckDayFile(const std::string& path, const TCheckOptions& options = {});
// The same for the bytes of a file; path names it (its name carries the date).
TDayFileCheck CheckDayFileBytes(const std::string& path, std::string_view bytes, const TCheckOptions& options = {});

TDayFileCheck CheckImfv122(const std::string& path, std::string_view bytes);
TDayFileCheck CheckIaga2002(const std::string& path, std::string_view bytes, const TCheckOptions& options = {});

// The report: the format and whether it holds, the first errors, then the
// number of values and missing values, the first and last time and each
// component's minimum and maximum. A file that could not be read: one line,
// the path and its ReadError.
std::string FormatCheckReport(const TDayFileCheck& check);
// Every record as "time,X,Y,Z,F": "2024-03-15 00:01:00" and the four values in
// the order of the file's columns, a missing value as an empty field; one line
// each, LF ended, no heading line (so that the output of several files joins).
std::string FormatValuesCsv(const TDayFileCheck& check);

// Helpers shared by the two readers.
namespace daycheck {
// A check of the file at path begun: its format ("IMFV1.22", "IAGA-2002") and its values' decimals.
TDayFileCheck NewCheck(const std::string& path, const char* format, int decimals);
// An ASCII digit, whatever the locale.
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
struct TLine {
    std::string_view Text; // without its line end
    std::string_view End;  // "\r\n", "\n", or empty at the end of the file
};
std::vector<TLine> SplitLines(std::string_view bytes);
// "2024-03-15 00:01:00" of a second from day 0.
std::string FormatTime(std::int64_t second);
// The value in the file's unit as text, e.g. 12345 with 1 decimal gives "1234.5".
std::string FormatValue(std::int64_t value, int decimals);
// The file name without folder.
std::string FileNameOf(const std::string& path);
} // namespace daycheck
