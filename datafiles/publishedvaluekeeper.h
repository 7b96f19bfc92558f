// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A stage in front of one writer of a followed day: where the run has no value
// for a grid time that the day file standing under its name has, the value
// published there is kept. A follower restarted without the day before's raw
// file (archived meanwhile) lacks the first grid times of the day, which the
// filter made from the day before's last samples; both runs read the same
// logger, so the published values stand, and publishing goes on.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/gridvalue.h"
#include "datafiles/gridvaluesink.h"

// One grid time of a day file as it stands: the values of its components, in nT.
struct TPublishedRecord {
    std::int64_t Second = 0; // whole seconds from day 0
    std::array<std::optional<double>, SampleComponents> Values;
};
// The records of the day file at a path; none when there is no such file, or
// none that holds as a day file.
using TPublishedValuesReader = std::function<std::vector<TPublishedRecord>(const std::string& path)>;

class TPublishedValueKeeper final : public IGridValueSink {
public:
    // dayFileName: the name the writer gives the day's file (day number, day 0 = 30 December 1899).
    TPublishedValueKeeper(IGridValueSink& writer, std::function<std::string(std::int64_t day)> dayFileName,
                          TPublishedValuesReader read);

    void TakeGridValue(const TGridValue& value) override;
    void GridTimePassed(std::int64_t second) override { FWriter.GridTimePassed(second); }
    void Finish() override { FWriter.Finish(); }

    // Once a day file: the first grid time whose published value was kept.
    std::function<void(const std::string& fileName, std::int64_t second)> OnKept;

private:
    void LoadDay(std::int64_t day);

    IGridValueSink& FWriter;
    std::function<std::string(std::int64_t)> FDayFileName;
    TPublishedValuesReader FRead;
    std::optional<std::int64_t> FDay; // the day whose published values are loaded
    std::string FFileName;
    std::map<std::int64_t, std::array<std::optional<double>, SampleComponents>> FPublished;
    bool FSaid = false;
};
