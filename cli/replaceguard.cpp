// SPDX-License-Identifier: BSD-3-Clause
#include "cli/replaceguard.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "check/dayfilecheck.h"

// Each value the old file holds must be present in the new one at the same second and component.
// If old has X and Y at second 3600 and new lacks Y there, the result is false. Values only the
// new file has never matter.
bool ReplacementKeepsEveryValue(const std::string& existing, const std::string& replacement)
{
    const TDayFileCheck old = CheckDayFile(existing, {.Partial = true});
    if (!old.Holds())
        return false;
    std::ifstream in(replacement, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A stream stopped by anything but reaching the end counts as unreadable, and the old file is
    // kept.
    if (!in.good() && !in.eof())
        return false;
    // Read under the existing file's name: the replacement's own is a temporary one.
    const TDayFileCheck now = CheckDayFileBytes(existing, bytes, {.Partial = true});
    std::map<std::int64_t, const TCheckedRecord*> records;
    for (const TCheckedRecord& record : now.Records)
        records.emplace(record.Second, &record);
    for (const TCheckedRecord& record : old.Records) {
        const auto found = records.find(record.Second);
        for (std::size_t j = 0; j < record.Values.size(); ++j)
            if (record.Values[j] && (found == records.end() || !found->second->Values[j]))
                return false;
    }
    return true;
}

std::vector<TPublishedRecord> PublishedValuesOf(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    const TDayFileCheck published = CheckDayFile(path, {.Partial = true});
    if (!published.Holds())
        return {};
    // Decimals of 2 means hundredths and anything else tenths: a stored 12345 becomes 123.45 nT
    // with two decimals, or 1234.5 otherwise.
    const double unit = published.Decimals == 2 ? 100.0 : 10.0;
    std::vector<TPublishedRecord> records;
    records.reserve(published.Records.size());
    for (const TCheckedRecord& checked : published.Records) {
        TPublishedRecord record{checked.Second, {}};
        // Limited by both sizes; components the check gives no value for stay as the record's
        // defaults.
        for (std::size_t j = 0; j < record.Values.size() && j < checked.Values.size(); ++j)
            if (checked.Values[j])
                record.Values[j] = static_cast<double>(*checked.Values[j]) / unit;
        records.push_back(record);
    }
    return records;
}
