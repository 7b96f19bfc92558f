// SPDX-License-Identifier: BSD-3-Clause
// The samples of a run at their own times: a later input file that overlaps the
// ones before it, a stretch sent twice, two lines swapped, a late sample. Those
// whose time was taken are skipped and compared, those that fill a hole still
// open are placed, the others are late; the skipped ones are told a stretch at a time.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/seriesjoin.h"

namespace {

struct TJoinSample {
    int File;
    std::int64_t Second;
    double X = 1.0;         // the first component; the others are fixed
    bool Placeable = false; // a grid time that the sample counts for is still open
};

constexpr TJoinStep N = TJoinStep::Next, P = TJoinStep::Place, S = TJoinStep::Skip;

} // namespace

// Beside the types, where the test framework looks for them.
void PrintTo(const TInputOverlap& o, std::ostream* out)
{
    *out << "{line " << o.FirstLine << ", " << o.FirstSecond << ".." << o.LastSecond << ", skipped " << o.Skipped
         << ", differing " << o.Differing << ", late " << o.Late << (o.NewFile ? ", a new file" : ", within a file")
         << "}";
}

void PrintTo(TJoinStep step, std::ostream* out)
{
    *out << (step == N ? "Next" : step == P ? "Place" : "Skip");
}

TEST(SeriesJoin, EachSampleIsTakenPlacedOrSkippedByItsTime)
{
    struct Case {
        const char* Name;
        std::vector<TJoinSample> Samples;
        std::vector<TJoinStep> Steps;
        std::vector<TInputOverlap> Overlaps; // told as they end, the last at Finish
    };
    const Case cases[] = {
        {"files that follow each other", {{0, 10}, {0, 11}, {1, 12}, {1, 13}}, {N, N, N, N}, {}},
        {"a later file two seconds early, the same samples",
         {{0, 10}, {0, 11}, {0, 12}, {1, 11}, {1, 12}, {1, 13}},
         {N, N, N, S, S, N},
         {{3, 11, 12, 2, 0, 0, true}}},
        {"the overlap differs in one sample",
         {{0, 10}, {0, 11}, {0, 12}, {1, 11, 1.5}, {1, 12}, {1, 13}},
         {N, N, N, S, S, N},
         {{3, 11, 12, 2, 1, 0, true}}},
        {"a time the earlier file lacks fills its hole while a grid time is open, else it is late",
         {{0, 10}, {0, 13}, {1, 11, 1.0, true}, {1, 12}, {1, 13}, {1, 14}},
         {N, N, P, S, S, N},
         {{3, 12, 13, 1, 0, 1, true}}},
        {"a stretch sent twice inside one file",
         {{0, 10}, {0, 11}, {0, 12}, {0, 11}, {0, 12, 1.5}, {0, 13}},
         {N, N, N, S, S, N},
         {{3, 11, 12, 2, 1, 0, false}}},
        {"two lines swapped: the earlier one is placed, nothing told",
         {{0, 10}, {0, 12}, {0, 11, 1.0, true}, {0, 13}},
         {N, N, P, N},
         {}},
        {"a late sample inside one file",
         {{0, 10}, {0, 11}, {0, 12}, {0, 9}, {0, 13}},
         {N, N, N, S, N},
         {{3, 9, 9, 0, 0, 1, false}}},
        {"a file inside the overlap, then one after it",
         {{0, 10}, {0, 11}, {0, 12}, {1, 11}, {1, 12}, {2, 13}},
         {N, N, N, S, S, N},
         {{3, 11, 12, 2, 0, 0, true}}},
        {"two files that each overlap",
         {{0, 10}, {0, 11}, {1, 11}, {1, 12}, {2, 12}, {2, 13}},
         {N, N, S, N, S, N},
         {{2, 11, 11, 1, 0, 0, true}, {4, 12, 12, 1, 0, 0, true}}},
        {"a stretch lies in one file",
         {{0, 10}, {0, 11}, {1, 10}, {2, 11}, {2, 12}},
         {N, N, S, S, N},
         {{2, 10, 10, 1, 0, 0, true}, {3, 11, 11, 1, 0, 0, true}}},
        {"an overlap still open at the end is told at Finish",
         {{0, 10}, {0, 11}, {0, 12}, {1, 10}, {1, 11}},
         {N, N, N, S, S},
         {{3, 10, 11, 2, 0, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSeriesJoin join;
        std::vector<TInputOverlap> told;
        join.OnOverlap = [&](const TInputOverlap& o) { told.push_back(o); };
        std::vector<TJoinStep> steps;
        for (std::size_t i = 0; i < c.Samples.size(); ++i) {
            const TJoinSample& s = c.Samples[i];
            const std::array<double, 3> values = {s.X, 2.0, 3.0};
            steps.push_back(join.Take(s.File, static_cast<int>(i), s.Second, values, s.Placeable));
        }
        join.Finish();
        EXPECT_EQ(steps, c.Steps);
        EXPECT_EQ(told, c.Overlaps);
        std::int64_t skipped = 0, differing = 0, late = 0;
        for (const TInputOverlap& o : c.Overlaps) {
            skipped += o.Skipped;
            differing += o.Differing;
            late += o.Late;
        }
        EXPECT_EQ(join.Skipped(), skipped);
        EXPECT_EQ(join.Differing(), differing);
        EXPECT_EQ(join.Late(), late);
    }
}

TEST(SeriesJoin, ASkippedSampleIsComparedWithTheOneKeptADayBack)
{
    // The samples taken are kept for a day: one a day and a second back is no
    // longer known to be taken, and counts as late.
    TSeriesJoin join;
    const std::array<double, 3> values = {1.0, 2.0, 3.0};
    for (std::int64_t s = 0; s <= 86400; ++s)
        ASSERT_EQ(join.Take(0, 0, s, values), N);
    EXPECT_EQ(join.Take(1, 1, 0, values), S);  // 86,400 s back: replaced in the ring by second 86400
    EXPECT_EQ(join.Take(1, 2, 1, values), S);  // still kept
    EXPECT_EQ(join.Take(1, 3, 86400, values), S);
    join.Finish();
    EXPECT_EQ(join.Skipped(), 2);
    EXPECT_EQ(join.Differing(), 0);
    EXPECT_EQ(join.Late(), 1);
}
