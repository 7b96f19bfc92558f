// SPDX-License-Identifier: BSD-3-Clause
// What both day-file checkers share: reading the file, lines, the report and the CSV.
#include "check/dayfilecheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "engine/iaga2002input.h"
#include "util/asciitext.h"
#include "util/datetime.h"

void TDayFileCheck::AddError(std::int64_t line, const std::string& text)
{
    AddError("line " + std::to_string(line) + ": " + text);
}

void TDayFileCheck::AddError(const std::string& text)
{
    // ErrorCount counts every error, but Errors keeps only the first MaxErrorsKept (10) texts.
    // Holds() goes by the count, so an error past the tenth still makes the file fail, and the
    // report prints the rest as "and N more errors".
    ++ErrorCount;
    if (Errors.size() < MaxErrorsKept)
        Errors.push_back(text);
}

namespace daycheck {

TDayFileCheck NewCheck(const std::string& path, const char* format, int decimals)
{
    // Only Path, Format and Decimals are set; Period, the errors and the records start at their
    // defaults for the checker to fill.
    TDayFileCheck check;
    check.Path = path;
    check.Format = format;
    check.Decimals = decimals;
    return check;
}

std::vector<TLine> SplitLines(std::string_view bytes)
{
    std::vector<TLine> lines;
    std::size_t start = 0;
    // Empty bytes give no lines, and bytes ending in "\n" give no empty last line. "A\r\nB" gives
    // {"A", "\r\n"} and {"B", ""}.
    while (start < bytes.size()) {
        const std::size_t feed = bytes.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back({bytes.substr(start), {}});
            break;
        }
        std::size_t end = feed;
        // The end > start test keeps an empty line ("\n" alone) from looking at the byte before
        // it, which at start 0 would be outside the bytes. A line that is only "\r\n" gets empty
        // Text and End "\r\n".
        if (end > start && bytes[end - 1] == '\r')
            --end;
        lines.push_back({bytes.substr(start, end - start), bytes.substr(end, feed + 1 - end)});
        start = feed + 1;
    }
    return lines;
}

std::string FormatTime(std::int64_t second)
{
    // Division rounds toward zero, so a negative second is moved to the day before. For -1: day 0
    // becomes -1, ofDay = -1 + 86400 = 86399, printed as 23:59:59.
    std::int64_t day = second / 86400;
    if (second % 86400 < 0)
        --day;
    const int ofDay = static_cast<int>(second - day * 86400);
    const TDateParts date = DecodeDate(static_cast<int>(day));
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.Year, date.Month, date.Day,
                  ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    return text;
}

std::string FormatValue(std::int64_t value, int decimals)
{
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool negative = value < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative int64 is negated without
    // overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string fraction = std::to_string(magnitude % static_cast<std::uint64_t>(scale));
    // Pads the fraction with leading zeros to the number of decimals. For -5 with 2 decimals:
    // fraction "5" becomes "05", whole part "0", text "-0.05".
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / static_cast<std::uint64_t>(scale));
    if (decimals > 0)
        text += "." + fraction;
    return text;
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // Only '/' separates folders. A path without one is returned whole, and a path ending in '/'
    // gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace daycheck

TDayFileCheck CheckDayFileBytes(const std::string& path, std::string_view bytes, const TCheckOptions& options)
{
    // Told as imfconvert tells its input: a file that opens with an IAGA-2002 header,
    // comment or column-header record (in any case, past a byte-order mark) is one.
    const std::string_view first = WithoutByteOrderMark(bytes.substr(0, bytes.find('\n')));
    // One CR before the first LF is dropped before the test. Anything else, empty bytes included,
    // goes to the IMFV1.22 checker.
    if (IsIaga2002HeaderLine(first.substr(0, first.size() - (first.ends_with('\r') ? 1 : 0))))
        return CheckIaga2002(path, bytes, options);
    return CheckImfv122(path, bytes);
}

namespace {

struct TFileBytes {
    std::string Bytes;
    std::string Error; // why they cannot be had; empty when Bytes holds the file
};

// The file's bytes, never more than MaxDayFileBytes + 1 of them read.
TFileBytes ReadDayFileBytes(const std::string& path)
{
    // A failure carries no bytes, only the reason, which CheckDayFile turns into ReadError.
    const auto failure = [](std::string text) { return TFileBytes{{}, std::move(text)}; };
    const std::string tooLarge =
        "is larger than any day file can be (more than " + std::to_string(MaxDayFileBytes) + " bytes)";
    // Not waiting at the open: a FIFO would hold it until some program writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failure("cannot be read: " + std::string(std::strerror(errno)));
    // Closes the descriptor on every return below, the failures included.
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};
    // fstat looks at the descriptor, so the type and size checked are those of the file that was
    // opened, not of whatever the path names later.
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failure("cannot be read: " + std::string(std::strerror(errno)));
    if (S_ISDIR(status.st_mode))
        return failure("is a folder");
    if (!S_ISREG(status.st_mode))
        return failure(std::string("is not a regular file (") +
                       (S_ISFIFO(status.st_mode)                                 ? "a FIFO"
                        : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                        : S_ISSOCK(status.st_mode)                               ? "a socket"
                                                                                 : "of another kind") +
                       ")");
    // Rejects a file already too large by its size, before any byte is read.
    if (static_cast<std::uint64_t>(status.st_size) > MaxDayFileBytes)
        return failure(tooLarge);
    // A file may grow while it is read: never more than one byte beyond what a day file may have.
    TFileBytes file;
    file.Bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
    char buffer[65536];
    // The loop stops once more than MaxDayFileBytes are held. want shrinks the last read so that
    // at most one byte past the limit is taken: a file of exactly the limit reads 1 more byte,
    // gets 0 and is returned, while a file that grew gets that extra byte and ends the loop.
    while (file.Bytes.size() <= MaxDayFileBytes) {
        const std::size_t want = std::min(sizeof buffer, MaxDayFileBytes + 1 - file.Bytes.size());
        const ssize_t n = ::read(fd, buffer, want);
        // A read cut short by a signal is tried again rather than taken as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure("cannot be read: " + std::string(std::strerror(errno)));
        if (n == 0)
            return file;
        file.Bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // Reached only with MaxDayFileBytes + 1 bytes held, the file having grown past the size fstat
    // gave.
    return failure(tooLarge);
}

} // namespace

TDayFileCheck CheckDayFile(const std::string& path, const TCheckOptions& options)
{
    const TFileBytes file = ReadDayFileBytes(path);
    // With a read error, only Path and ReadError are set; Format stays empty and there are no
    // records.
    if (!file.Error.empty()) {
        TDayFileCheck check;
        check.Path = path;
        check.ReadError = file.Error;
        return check;
    }
    return CheckDayFileBytes(path, file.Bytes, options);
}

std::string FormatCheckReport(const TDayFileCheck& check)
{
    if (!check.ReadError.empty())
        return check.Path + ": " + check.ReadError + "\n";
    std::ostringstream out;
    out << check.Path << ": " << (check.Format.empty() ? "unknown format" : check.Format) << ", "
        << (check.Holds() ? "holds" : "does not hold") << "\n";
    for (const std::string& error : check.Errors)
        out << "  " << error << "\n";
    // The errors counted past the kept texts, so that the report shows how many were left out.
    if (check.ErrorCount > static_cast<std::int64_t>(check.Errors.size()))
        out << "  and " << check.ErrorCount - static_cast<std::int64_t>(check.Errors.size()) << " more errors\n";
    // Without a known format, the report ends after the errors, with no counts or ranges.
    if (check.Format.empty())
        return out.str();
    const std::int64_t records = static_cast<std::int64_t>(check.Records.size());
    // "values" counts records with at least one of the first three elements; MissingRecords are
    // those with none of them.
    out << "  values " << records - check.MissingRecords << ", missing " << check.MissingRecords;
    if (check.Period > 0)
        out << ", every " << check.Period << " s";
    out << "\n";
    if (!check.Records.empty())
        out << "  first " << daycheck::FormatTime(check.Records.front().Second) << ", last "
            << daycheck::FormatTime(check.Records.back().Second) << "\n";
    // One line per column for four columns, none when Components is empty, and '?' where
    // Components has fewer than four letters. low and high are set by the same record, so high is
    // present whenever low is.
    for (std::size_t c = 0; c < 4 && !check.Components.empty(); ++c) {
        std::optional<std::int64_t> low, high;
        for (const TCheckedRecord& record : check.Records) {
            if (!record.Values[c])
                continue;
            if (!low || *record.Values[c] < *low)
                low = record.Values[c];
            if (!high || *record.Values[c] > *high)
                high = record.Values[c];
        }
        const char letter = c < check.Components.size() ? check.Components[c] : '?';
        out << "  " << letter << " ";
        if (low)
            out << "min " << daycheck::FormatValue(*low, check.Decimals) << ", max "
                << daycheck::FormatValue(*high, check.Decimals) << "\n";
        else
            out << "no values\n";
    }
    return out.str();
}

std::string FormatValuesCsv(const TDayFileCheck& check)
{
    std::string csv;
    for (const TCheckedRecord& record : check.Records) {
        csv += daycheck::FormatTime(record.Second);
        // Each of the four values is preceded by a comma even when missing, so every line has five
        // fields. For example: "2024-03-15 00:01:00,1234.5,,4500.0,".
        for (const std::optional<std::int64_t>& value : record.Values) {
            csv += ',';
            if (value)
                csv += daycheck::FormatValue(*value, check.Decimals);
        }
        csv += '\n';
    }
    return csv;
}
