// SPDX-License-Identifier: BSD-3-Clause
// miniSEED records put in time order: channels merged a second at a time, a
// channel's gap left to its own component, overlaps given as repeats after the
// stretch they repeat, and a followed input held back to what every channel reached.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/miniseedsweep.h"

namespace {

// A record of component c from second first, its values value(i) = base + i.
struct TTestRecord {
    std::size_t Component;
    std::int64_t First;
    std::int64_t Count;
    double Base;
};

class TSweepFixture {
public:
    explicit TSweepFixture(bool measuredF = false)
        : Sweep(measuredF, [this](const TMiniSeedRecordRef& ref, std::vector<double>& values) {
            const TTestRecord& record = Records.at(ref.Order);
            for (std::int64_t i = 0; i < record.Count; ++i)
                values.push_back(Gaps.count({ref.Order, i}) ? std::nan("") : record.Base + static_cast<double>(i));
        })
    {
    }

    void Add(std::size_t component, std::int64_t first, std::int64_t count, double base, int file = 0)
    {
        const std::int64_t order = static_cast<std::int64_t>(Records.size());
        Records[order] = {component, first, count, base};
        TMiniSeedRecordRef ref;
        ref.File = file;
        ref.Component = component;
        ref.FirstSecond = first;
        ref.Count = count;
        ref.Order = order;
        Sweep.Add(ref);
    }

    // Every sample given, one line each: "=" for a repeat, the second, then the values ("-" none).
    std::vector<std::string> Drain()
    {
        std::vector<std::string> lines;
        TMiniSeedSweepSample sample;
        while (Sweep.Next(sample)) {
            std::ostringstream line;
            line << (sample.Repeat ? "= " : "") << sample.Sample.Second;
            const std::size_t components = sample.Sample.FRecorded ? 4 : 3;
            for (std::size_t c = 0; c < components; ++c) {
                if (sample.Sample.Has(c))
                    line << ' ' << sample.Sample.Values[c];
                else
                    line << " -";
            }
            line << " f" << sample.File;
            lines.push_back(line.str());
        }
        return lines;
    }

    std::map<std::int64_t, TTestRecord> Records;
    std::set<std::pair<std::int64_t, std::int64_t>> Gaps; // (record order, index): NaN there
    TMiniSeedSweep Sweep;
};

} // namespace

TEST(MiniSeedSweep, RecordsInAnyOrderGiveOneSampleASecondAndAChannelGapOnlyItsComponent)
{
    TSweepFixture f;
    // Z first, then Y, then X's later record before its earlier one; Y stops a second early.
    f.Add(2, 100, 4, 300);
    f.Add(1, 100, 3, 200);
    f.Add(0, 102, 2, 102);
    f.Add(0, 100, 2, 100);
    f.Sweep.ReleaseAll();
    EXPECT_EQ(f.Drain(), (std::vector<std::string>{"100 100 200 300 f0", "101 101 201 301 f0", "102 102 202 302 f0",
                                                   "103 103 - 303 f0"}));
}

TEST(MiniSeedSweep, ASecondWithoutAnySampleIsPassedOverAndANaNIsNoSample)
{
    TSweepFixture f(true);
    f.Add(0, 10, 2, 1);
    f.Add(3, 10, 2, 5);
    f.Add(0, 1000, 1, 7);
    f.Gaps.insert({1, 0}); // F has none at 10
    f.Sweep.ReleaseAll();
    EXPECT_EQ(f.Drain(), (std::vector<std::string>{"10 1 - - - f0", "11 2 - - 6 f0", "1000 7 - - - f0"}));
}

TEST(MiniSeedSweep, AnOverlapKeepsTheRecordReadFirstAndRepeatsTheOtherAfterItsStretch)
{
    TSweepFixture f;
    f.Add(0, 0, 5, 10, 0);  // X 0..4 from file 0
    f.Add(1, 0, 6, 20, 0);  // Y 0..5
    f.Add(0, 3, 3, 99, 1);  // X 3..5 from file 1: 3 and 4 repeat, 5 is new
    f.Add(0, 3, 1, 13, 2);  // X 3 once more, the same value as kept: a second repeat at 3
    f.Sweep.ReleaseAll();
    EXPECT_EQ(f.Drain(), (std::vector<std::string>{
                             "0 10 20 - f0", "1 11 21 - f0", "2 12 22 - f0", "3 13 23 - f0", "4 14 24 - f0",
                             // the stretch 3..4 ended: its repeats, each the kept sample with the repeated value
                             "= 3 99 23 - f1", "= 3 13 23 - f2", "= 4 100 24 - f1",
                             "5 101 25 - f0"}));
}

TEST(MiniSeedSweep, ALongOverlapIsRepeatedInStretchesOfAnHourAtMost)
{
    TSweepFixture f;
    const std::int64_t length = TMiniSeedSweep::RepeatStretch * 2 + 10;
    f.Add(0, 0, length, 0);
    f.Add(0, 0, length, 0);
    f.Sweep.ReleaseAll();
    const std::vector<std::string> lines = f.Drain();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * length));
    // kept 0..3599, their repeats, kept 3600..7199, their repeats, then the rest
    EXPECT_EQ(lines[3599], "3599 3599 - - f0");
    EXPECT_EQ(lines[3600], "= 0 0 - - f0");
    EXPECT_EQ(lines[7199], "= 3599 3599 - - f0");
    EXPECT_EQ(lines[7200], "3600 3600 - - f0");
    EXPECT_EQ(lines.back(), "= " + std::to_string(length - 1) + " " + std::to_string(length - 1) + " - - f0");
}

TEST(MiniSeedSweep, AFollowedInputGivesWhatIsReleasedAndALateRecordOnlyAsRepeats)
{
    TSweepFixture f;
    f.Add(0, 0, 4, 0);
    f.Add(1, 0, 2, 10);
    f.Sweep.ReleaseUntil(2); // Y reached second 2 only
    EXPECT_EQ(f.Drain(), (std::vector<std::string>{"0 0 10 - f0", "1 1 11 - f0"}));
    f.Sweep.ReleaseUntil(3);
    EXPECT_EQ(f.Drain(), (std::vector<std::string>{"2 2 - - f0"}));
    // Y's record for 2..4 comes late: 2 was placed without it.
    f.Add(1, 2, 3, 12);
    f.Sweep.ReleaseAll();
    EXPECT_EQ(f.Drain(), (std::vector<std::string>{"= 2 - 12 - f0", "3 3 13 - f0", "4 - 14 - f0"}));
}

TEST(MiniSeedSweep, NothingIsGivenBeforeAnyRelease)
{
    TSweepFixture f;
    f.Add(0, 0, 3, 0);
    EXPECT_TRUE(f.Drain().empty());
    EXPECT_FALSE(f.Sweep.Empty());
    f.Sweep.ReleaseAll();
    EXPECT_EQ(f.Drain().size(), 3u);
    EXPECT_TRUE(f.Sweep.Empty());
}
