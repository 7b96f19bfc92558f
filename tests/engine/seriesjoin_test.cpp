// SPDX-License-Identifier: BSD-3-Clause
// Input files that overlap in time: the samples of a later file at or before
// the last one taken are skipped, told and counted.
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
    double X = 1.0; // the first component; the others are fixed
};

} // namespace

// Beside the type, where the test framework looks for it.
void PrintTo(const TInputOverlap& o, std::ostream* out)
{
    *out << "{line " << o.FirstLine << ", " << o.FirstSecond << ".." << o.LastSecond << ", skipped " << o.Skipped
         << ", differing " << o.Differing << "}";
}

TEST(SeriesJoin, ALaterFileIsSkippedUpToTheLastSampleTaken)
{
    struct Case {
        const char* Name;
        std::vector<TJoinSample> Samples;
        std::vector<bool> Taken;
        std::vector<TInputOverlap> Overlaps; // told as they end, the last at Finish
    };
    const Case cases[] = {
        {"files that follow each other", {{0, 10}, {0, 11}, {1, 12}, {1, 13}}, {true, true, true, true}, {}},
        {"a later file two seconds early, the same samples",
         {{0, 10}, {0, 11}, {0, 12}, {1, 11}, {1, 12}, {1, 13}},
         {true, true, true, false, false, true},
         {{3, 11, 12, 2, 0}}},
        {"the overlap differs in one sample",
         {{0, 10}, {0, 11}, {0, 12}, {1, 11, 1.5}, {1, 12}, {1, 13}},
         {true, true, true, false, false, true},
         {{3, 11, 12, 2, 1}}},
        {"a time the earlier file lacks counts as differing",
         {{0, 10}, {0, 13}, {1, 11}, {1, 12}, {1, 13}, {1, 14}},
         {true, true, false, false, false, true},
         {{2, 11, 13, 3, 2}}},
        {"a step back inside one file passes, for the run to ask about",
         {{0, 10}, {0, 11}, {0, 12}, {0, 11}, {0, 12}},
         {true, true, true, true, true},
         {}},
        {"a file inside the overlap, then one after it",
         {{0, 10}, {0, 11}, {0, 12}, {1, 11}, {1, 12}, {2, 13}},
         {true, true, true, false, false, true},
         {{3, 11, 12, 2, 0}}},
        {"two files that each overlap",
         {{0, 10}, {0, 11}, {1, 11}, {1, 12}, {2, 12}, {2, 13}},
         {true, true, false, true, false, true},
         {{2, 11, 11, 1, 0}, {4, 12, 12, 1, 0}}},
        {"an overlap still open at the end is told at Finish",
         {{0, 10}, {0, 11}, {0, 12}, {1, 10}, {1, 11}},
         {true, true, true, false, false},
         {{3, 10, 11, 2, 0}}},
        {"a later file that starts after a step back continues it",
         {{0, 10}, {0, 11}, {0, 12}, {0, 8}, {1, 9}},
         {true, true, true, true, true},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSeriesJoin join;
        std::vector<TInputOverlap> told;
        join.OnOverlap = [&](const TInputOverlap& o) { told.push_back(o); };
        std::vector<bool> taken;
        for (std::size_t i = 0; i < c.Samples.size(); ++i) {
            const TJoinSample& s = c.Samples[i];
            const std::array<double, 3> values = {s.X, 2.0, 3.0};
            taken.push_back(join.Take(s.File, static_cast<int>(i), s.Second, values));
        }
        join.Finish();
        EXPECT_EQ(taken, c.Taken);
        EXPECT_EQ(told, c.Overlaps);
        std::int64_t skipped = 0, differing = 0;
        for (const TInputOverlap& o : c.Overlaps) {
            skipped += o.Skipped;
            differing += o.Differing;
        }
        EXPECT_EQ(join.Skipped(), skipped);
        EXPECT_EQ(join.Differing(), differing);
    }
}

TEST(SeriesJoin, ASkippedSampleIsComparedWithTheOneKeptADayBack)
{
    // The samples taken are kept for a day: one a day and a second back is no longer there to compare.
    TSeriesJoin join;
    const std::array<double, 3> values = {1.0, 2.0, 3.0};
    for (std::int64_t s = 0; s <= 86400; ++s)
        ASSERT_TRUE(join.Take(0, 0, s, values));
    EXPECT_FALSE(join.Take(1, 1, 0, values));  // 86,400 s back: replaced in the ring by second 86400
    EXPECT_FALSE(join.Take(1, 2, 1, values));  // still kept
    EXPECT_FALSE(join.Take(1, 3, 86400, values));
    join.Finish();
    EXPECT_EQ(join.Skipped(), 3);
    EXPECT_EQ(join.Differing(), 1);
}
