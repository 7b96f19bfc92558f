// SPDX-License-Identifier: BSD-3-Clause
#include "cli/daycoverage.h"

#include <algorithm>
#include <cstdio>

#include "util/datetime.h"

namespace {

// The day number goes through DecodeDate to YYYY-MM-DD; the 16-byte buffer holds that with room to
// spare.
std::string DateText(std::int64_t day)
{
    const TDateParts date = DecodeDate(static_cast<int>(day));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return text;
}

} // namespace

// One entry per day of the inclusive range: days 10 to 12 give 3 entries.
TDayCoverage::TDayCoverage(std::int64_t firstDay, std::int64_t lastDay, int period)
    : FFirstDay(firstDay), FPeriod(period), FDays(static_cast<std::size_t>(lastDay - firstDay + 1))
{
}

void TDayCoverage::Take(const TGridValue& value)
{
    // An absent value does not count, so a day whose grid times are all absent counts as a day
    // without a file.
    if (!value.Present)
        return;
    const std::int64_t day = DayOfSeconds(value.Second);
    // Values outside the range are ignored.
    if (day < FFirstDay || day - FFirstDay >= static_cast<std::int64_t>(FDays.size()))
        return;
    TDay& entry = FDays[static_cast<std::size_t>(day - FFirstDay)];
    const std::int64_t second = SecondOfDayOfSeconds(value.Second);
    // The first present value sets FirstValue. LastValue is overwritten each time, so with
    // time-ordered input it ends at the latest value.
    if (entry.FirstValue < 0)
        entry.FirstValue = second;
    entry.LastValue = second;
}

std::vector<std::string> TDayCoverage::DaysWithoutFile() const
{
    std::vector<std::string> days;
    for (std::size_t i = 0; i < FDays.size(); ++i)
        if (FDays[i].FirstValue < 0)
            days.push_back(DateText(FFirstDay + static_cast<std::int64_t>(i)));
    return days;
}

std::vector<std::string> TDayCoverage::DaysInPart(const std::vector<std::int64_t>& givenUp) const
{
    std::vector<std::string> texts;
    // The day's last grid time is 86340 (23:59) for a period of 60, and 86395 (23:59:55) for a
    // period of 5.
    const std::int64_t lastGridTime = SecondsPerDay - FPeriod;
    for (std::size_t i = 0; i < FDays.size(); ++i) {
        const TDay& day = FDays[i];
        // Skips days without a value and whole days. A day with a gap between 00:00 and its last
        // grid time still counts as whole.
        if (day.FirstValue < 0 || (day.FirstValue == 0 && day.LastValue == lastGridTime))
            continue;
        // Days listed in givenUp are skipped, found by a linear search.
        if (std::find(givenUp.begin(), givenUp.end(), FFirstDay + static_cast<std::int64_t>(i)) != givenUp.end())
            continue;
        texts.push_back(DateText(FFirstDay + static_cast<std::int64_t>(i)) + " written in part: first value " +
                        TimeText(day.FirstValue) + ", last value " + TimeText(day.LastValue));
    }
    return texts;
}

std::string TDayCoverage::TimeText(std::int64_t secondOfDay) const
{
    const int s = static_cast<int>(secondOfDay);
    char text[16];
    // A period of whole minutes prints HH:MM, and any other HH:MM:SS. For example, 3725 with a
    // period of 5 gives 01:02:05.
    if (FPeriod % 60 == 0)
        std::snprintf(text, sizeof text, "%02d:%02d", s / 3600, s / 60 % 60);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return text;
}
