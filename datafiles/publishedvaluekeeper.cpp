// SPDX-License-Identifier: BSD-3-Clause
#include "datafiles/publishedvaluekeeper.h"

#include <utility>

#include "util/datetime.h"

TPublishedValueKeeper::TPublishedValueKeeper(IGridValueSink& writer,
                                             std::function<std::string(std::int64_t day)> dayFileName,
                                             TPublishedValuesReader read)
    : FWriter(writer), FDayFileName(std::move(dayFileName)), FRead(std::move(read))
{
}

// Switching days rereads the file under the writer's name for that day and resets FSaid, so OnKept
// fires at most once per day.
void TPublishedValueKeeper::LoadDay(std::int64_t day)
{
    FDay = day;
    FFileName = FDayFileName(day);
    FPublished.clear();
    FSaid = false;
    for (const TPublishedRecord& record : FRead(FFileName))
        FPublished.emplace(record.Second, record.Values);
}

void TPublishedValueKeeper::TakeGridValue(const TGridValue& value)
{
    const std::int64_t day = DayOfSeconds(value.Second);
    // FDay starts empty, so the first grid time always loads its day.
    if (FDay != day)
        LoadDay(day);
    const auto published = FPublished.find(value.Second);
    if (published == FPublished.end()) {
        FWriter.TakeGridValue(value);
        return;
    }
    TGridValue kept = value;
    // A grid time with no value of its own becomes a record whose four components all start as
    // missing. The loop clears the bit of each component taken from the file.
    if (!kept.Present) {
        kept.Present = true;
        kept.Missing = 0b1111;
    }
    bool any = false;
    for (std::size_t j = 0; j < SampleComponents; ++j) {
        const std::optional<double>& old = published->second[j];
        // A component the run has a value for keeps it. Only the run's gaps are filled from the
        // published file.
        if (!old || value.Has(j))
            continue;
        kept.Values[j] = *old;
        kept.Missing &= static_cast<std::uint8_t>(~(1u << j));
        kept.FRecorded = kept.FRecorded || j == FComponent;
        any = true;
    }
    // When nothing was filled, the run's value goes on unchanged and nothing is reported.
    if (!any) {
        FWriter.TakeGridValue(value);
        return;
    }
    if (!FSaid && OnKept)
        OnKept(FFileName, value.Second);
    FSaid = true;
    FWriter.TakeGridValue(kept);
}
