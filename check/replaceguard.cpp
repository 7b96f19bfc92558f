// SPDX-License-Identifier: BSD-3-Clause
#include "check/replaceguard.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "check/dayfilecheck.h"

namespace {

// Counts the records that hold a value: the record count less those the check counts as missing.
// For example, 1440 records with 40 missing give 1400.
std::int64_t ValuesOf(const TDayFileCheck& check)
{
    return static_cast<std::int64_t>(check.Records.size()) - check.MissingRecords;
}

} // namespace

TReplacementCheck CheckReplacement(const std::string& existing, const std::string& replacement)
{
    // KeepsEveryValue starts false, so each early return below answers that the existing file
    // stays.
    TReplacementCheck result;
    // Both files are checked with the same Partial option, so their value counts compare alike.
    const TDayFileCheck old = CheckDayFile(existing, {.Partial = true});
    result.ExistingValues = ValuesOf(old);
    result.ExistingHolds = old.Holds();
    std::ifstream in(replacement, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An existing file that does not hold, or a replacement whose read failed before its end,
    // returns here with ReplacementValues still 0.
    if (!old.Holds() || (!in.good() && !in.eof()))
        return result;
    // The replacement's bytes are checked under the existing file's path, so the check expects the
    // same day of both.
    const TDayFileCheck now = CheckDayFileBytes(existing, bytes, {.Partial = true});
    result.ReplacementValues = ValuesOf(now);
    // Maps the replacement's records by their second. emplace keeps the first record of a second
    // that comes twice.
    std::map<std::int64_t, const TCheckedRecord*> records;
    for (const TCheckedRecord& record : now.Records)
        records.emplace(record.Second, &record);
    // Each value of an existing record needs a replacement record at the same second with that
    // slot set. For example, a value in slot 2 at second 3600, against an empty slot 2 or no
    // record at 3600, rejects the replacement.
    for (const TCheckedRecord& record : old.Records) {
        const auto found = records.find(record.Second);
        for (std::size_t j = 0; j < record.Values.size(); ++j)
            if (record.Values[j] && (found == records.end() || !found->second->Values[j]))
                return result;
    }
    // Reached only when no value was lost. Values the replacement adds do not matter, and an
    // existing file with no values passes.
    result.KeepsEveryValue = true;
    return result;
}

bool ReplacementKeepsEveryValue(const std::string& existing, const std::string& replacement)
{
    return CheckReplacement(existing, replacement).KeepsEveryValue;
}

std::vector<TPublishedRecord> PublishedValuesOf(const std::string& path)
{
    std::error_code error;
    // A missing path, a folder, or a failing status check (reported through error, not thrown)
    // gives no records.
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    const TDayFileCheck published = CheckDayFile(path, {.Partial = true});
    if (!published.Holds())
        return {};
    // Decimals 2 stores hundredths, and any other count tenths. For example, a stored 12345 gives
    // 123.45 with Decimals 2 and 1234.5 otherwise.
    const double unit = published.Decimals == 2 ? 100.0 : 10.0;
    std::vector<TPublishedRecord> records;
    records.reserve(published.Records.size());
    for (const TCheckedRecord& checked : published.Records) {
        TPublishedRecord record{checked.Second, {}};
        // Copies only as many slots as both arrays have; the other slots stay unset.
        for (std::size_t j = 0; j < record.Values.size() && j < checked.Values.size(); ++j)
            if (checked.Values[j])
                record.Values[j] = static_cast<double>(*checked.Values[j]) / unit;
        records.push_back(record);
    }
    return records;
}
