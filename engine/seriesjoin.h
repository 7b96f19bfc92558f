// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Input files that overlap in time, joined into one series: a later file that
// begins at or before the last sample taken from the files before it has its
// samples skipped up to that sample, so that the run sees the same series as
// from the files without the overlap. A step back inside one file is the
// run's to ask about; only the start of a file joins.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "datafiles/gridvalue.h"

// One overlap: the samples of a later file that were skipped.
struct TInputOverlap {
    int FirstLine = 0;             // the run's index of the first line skipped
    std::int64_t FirstSecond = 0;  // its time, whole seconds from day 0
    std::int64_t LastSecond = 0;   // the time of the last sample skipped
    std::int64_t Skipped = 0;      // samples skipped
    std::int64_t Differing = 0;    // of them, those unlike the sample taken at their time (or with none taken there)

    bool operator==(const TInputOverlap&) const = default;
};

class TSeriesJoin {
public:
    // Whether the sample of input file file (numbered in the order read), line
    // line, goes on to the run; false when it is skipped as already taken.
    bool Take(int file, int line, const TSample& sample);
    // The same for a sample whose given components all have a value (a fourth is a measured F).
    bool Take(int file, int line, std::int64_t second, std::span<const double> values);
    // Ends an overlap still being skipped (the end of a run), telling it.
    void Finish();

    // Each overlap, once its last sample has been skipped.
    std::function<void(const TInputOverlap&)> OnOverlap;
    std::int64_t Skipped() const { return FSkipped; }
    std::int64_t Differing() const { return FDiffering; }

private:
    // The samples taken are kept for a day back, so that a skipped one is compared with its own time's.
    static constexpr std::int64_t KeptSeconds = 86400;

    void Keep(const TSample& sample);
    bool SameAsKept(const TSample& sample) const;
    void Skip(const TSample& sample);
    void EndOverlap();

    bool FAnyTaken = false;
    int FFile = 0;              // the file of the last sample taken or skipped
    std::int64_t FLastTaken = 0; // the time of the last sample taken
    bool FSkipping = false;
    TInputOverlap FOverlap;
    std::int64_t FSkipped = 0;
    std::int64_t FDiffering = 0;
    std::vector<std::int64_t> FKeptAt; // by second mod KeptSeconds: the second held, if any
    std::vector<std::array<double, SampleComponents>> FKept;
    std::vector<std::uint8_t> FKeptPresent; // the components with a value; bit 7: a measured F
};
