// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The samples of a run placed at their own times, whatever order the input
// gives them in: input files that overlap in time, a logger that resends a
// stretch, two lines that came swapped. A sample newer than every sample taken
// goes on; an earlier one whose time was taken already is skipped (and compared
// with the one kept); one whose time is new is placed in the filter's window
// when a grid time it counts for is still open, and skipped as late otherwise.
// The skipped samples are told a stretch at a time.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "datafiles/gridvalue.h"

// One stretch of samples skipped, in one file.
struct TInputOverlap {
    int FirstLine = 0;             // the run's index of the first line skipped
    std::int64_t FirstSecond = 0;  // its time, whole seconds from day 0
    std::int64_t LastSecond = 0;   // the time of the last sample skipped
    std::int64_t Skipped = 0;      // samples skipped whose time was taken already
    std::int64_t Differing = 0;    // of them, those unlike the sample taken at their time (or kept no longer)
    std::int64_t Late = 0;         // samples skipped whose time was new, but whose grid times were decided
    bool NewFile = false;          // the stretch lies in a file that has not gone past the files before it: it overlaps them

    bool operator==(const TInputOverlap&) const = default;
};

// What becomes of a sample.
enum class TJoinStep {
    Next,  // newer than every sample taken: it goes on to the run
    Place, // earlier, at a time that none was taken at, and still counted: placed at its own time
    Skip,  // taken already, or too late
};

class TSeriesJoin {
public:
    // The sample of input file file (numbered in the order read), line line.
    // placeable tells whether the run still counts a sample at its time when it
    // is earlier than the newest (a grid time whose window holds it is open).
    TJoinStep Take(int file, int line, const TSample& sample, bool placeable);
    // The same for a sample whose given components all have a value (a fourth is a measured F).
    TJoinStep Take(int file, int line, std::int64_t second, std::span<const double> values, bool placeable = false);
    // Ends a stretch still being skipped (the end of a run), telling it.
    void Finish();

    // The newest sample taken so far, when there is one.
    bool AnyTaken() const { return FAnyTaken; }
    std::int64_t NewestTaken() const { return FLastTaken; }

    // Each stretch of skipped samples, once its last sample has been skipped.
    std::function<void(const TInputOverlap&)> OnOverlap;
    std::int64_t Skipped() const { return FSkipped; }
    std::int64_t Differing() const { return FDiffering; }
    std::int64_t Late() const { return FLate; }

private:
    // The samples taken are kept for a day back, so that a skipped one is compared with its own time's.
    static constexpr std::int64_t KeptSeconds = 86400;

    void Keep(const TSample& sample);
    bool IsKept(std::int64_t second) const;
    bool SameAsKept(const TSample& sample) const;
    void Skip(int file, int line, const TSample& sample, bool late);
    void EndStretch();

    bool FAnyTaken = false;
    int FFile = 0;              // the file of the newest sample taken
    std::int64_t FLastTaken = 0; // the time of the newest sample taken
    bool FSkipping = false;
    int FStretchFile = 0;
    TInputOverlap FStretch;
    std::int64_t FSkipped = 0;
    std::int64_t FDiffering = 0;
    std::int64_t FLate = 0;
    std::vector<std::int64_t> FKeptAt; // by second mod KeptSeconds: the second held, if any
    std::vector<std::array<double, SampleComponents>> FKept;
    std::vector<std::uint8_t> FKeptPresent; // the components with a value; bit 7: a measured F
};
