// SPDX-License-Identifier: BSD-3-Clause
// The day-file checker: any bytes as an IMFV1.22 or IAGA-2002 day file. The
// first byte chooses the file's name (and so its date, code and interval) and
// whether partial days are accepted; the rest is the file. The checker never
// fails by an exception, its report and its CSV agree with what it found, a
// file that holds is a whole day (or, partial, an unbroken stretch of one) in
// time order, and reading the bytes from a file gives the same report.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "check/dayfilecheck.h"
#include "fuzzcheck.h"

namespace {

const char* const Names[] = {"Mar1524.TST", "tst20240315vmin.min", "tst20240315vsec.sec", "Feb2924_0.TST",
                             "Jan0100.ABC", "esk20241231qmin_3.min", "day.txt", "tst20240230vmin.min"};

std::size_t Count(std::string_view text, char c)
{
    std::size_t n = 0;
    for (const char x : text)
        n += x == c;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string name = Names[data[0] % std::size(Names)];
    TCheckOptions options;
    options.Partial = (data[0] & 0x80) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const TDayFileCheck check = CheckDayFileBytes(name, bytes, options);
    FUZZ_CHECK(check.Path == name && check.ReadError.empty());
    FUZZ_CHECK(check.Holds() == (check.ErrorCount == 0));
    FUZZ_CHECK(check.Errors.size() == std::min<std::size_t>(MaxErrorsKept, static_cast<std::size_t>(check.ErrorCount)));
    FUZZ_CHECK(check.MissingRecords >= 0 && static_cast<std::size_t>(check.MissingRecords) <= check.Records.size());

    const std::string report = FormatCheckReport(check);
    FUZZ_CHECK(!report.empty() && report.back() == '\n');
    FUZZ_CHECK(report.rfind(name + ": " + (check.Format.empty() ? "unknown format" : check.Format) +
                                (check.Holds() ? ", holds\n" : ", does not hold\n"),
                            0) == 0);
    const std::string csv = FormatValuesCsv(check);
    FUZZ_CHECK(Count(csv, '\n') == check.Records.size());
    FUZZ_CHECK(Count(csv, ',') == 4 * check.Records.size());

    if (check.Holds()) {
        FUZZ_CHECK(!check.Records.empty());
        FUZZ_CHECK(check.Period > 0 && 86400 % check.Period == 0);
        for (std::size_t i = 1; i < check.Records.size(); ++i)
            FUZZ_CHECK(check.Records[i].Second == check.Records[i - 1].Second + check.Period);
        const std::int64_t first = check.Records.front().Second, last = check.Records.back().Second;
        FUZZ_CHECK(first / 86400 == last / 86400);
        if (check.Format == "IMFV1.22") {
            // Whole hour blocks: from the top of an hour to its last grid time.
            FUZZ_CHECK(first % 3600 == 0 && (last + check.Period) % 3600 == 0);
        } else if (!options.Partial) {
            FUZZ_CHECK(first % 86400 == 0 && last % 86400 == 86400 - check.Period);
            FUZZ_CHECK(check.Records.size() == static_cast<std::size_t>(86400 / check.Period));
        }
    }

    // The same bytes read from a file: the same report. Small inputs only: the
    // reading does not depend on the bytes, and a day's file costs the campaign.
    if (size > 16384)
        return 0;
    const std::filesystem::path path = ScratchDir() / name;
    WriteScratchFile(path, data + 1, size - 1);
    const TDayFileCheck fromFile = CheckDayFile(path.string(), options);
    FUZZ_CHECK(fromFile.ReadError.empty());
    std::string expected = report;
    expected.replace(0, name.size(), path.string());
    FUZZ_CHECK(FormatCheckReport(fromFile) == expected);
    std::filesystem::remove(path);
    return 0;
}
