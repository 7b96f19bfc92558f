// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What a run wrote of the days that --days names: a day gets a file when one of
// its grid times has a value, and runs whole when its first value is at 00:00 and
// its last at the day's last grid time.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/gridvalue.h"

class TDayCoverage {
public:
    // Inclusive day numbers (day 0 is 30 December 1899); period: 60 or 5 seconds.
    TDayCoverage(std::int64_t firstDay, std::int64_t lastDay, int period);

    // Every decided grid time of the range, in time order (the run's OnGridValue).
    void Take(const TGridValue& value);

    // "2024-03-16" for each day of the range that got no file.
    std::vector<std::string> DaysWithoutFile() const;
    // "2024-03-15 written in part: first value 00:01, last value 23:59" for each day
    // that got a file but not from its first grid time to its last; not for the
    // days whose file was given up (a failure), which have none.
    std::vector<std::string> DaysInPart(const std::vector<std::int64_t>& givenUp = {}) const;

private:
    struct TDay {
        std::int64_t FirstValue = -1; // second of the day of its first value; -1: none
        std::int64_t LastValue = -1;
    };
    std::string TimeText(std::int64_t secondOfDay) const;

    std::int64_t FFirstDay;
    int FPeriod;
    std::vector<TDay> FDays;
};
