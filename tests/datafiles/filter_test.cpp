// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <vector>

#include "datafiles/filter.h"

namespace {

// Second i of 1 January 2005.
TDateTime T(int i)
{
    return EncodeDateTime(2005, 1, 1, 0, 0, i);
}

// FilterCoefs, FilterCoefTexts and FilterWindow are shared by all tests, so SetUp starts each test
// with an empty window and TearDown also clears the coefficients, leaving nothing for the next
// test.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override { ClearFilterWindow(); }
    void TearDown() override
    {
        FilterCoefs.clear();
        FilterCoefTexts.clear();
        ClearFilterWindow();
    }
    // Sample i has components (i, 10 i, 100 i) and the time of second i.
    std::optional<TFilterValue> Feed(int i)
    {
        // The components stand in a ratio of 1 : 10 : 100, so a result whose components come from
        // different samples shows in the ratio of Values[0] to Values[2].
        const std::vector<double> values = {double(i), 10.0 * i, 100.0 * i};
        return ApplyFilter(values, T(i));
    }
};

} // namespace

TEST_F(FilterTest, NoCoefficientsNeverReturnsAndKeepsNothing)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Feed(i));
    // With no coefficients, nothing is held between calls either.
    EXPECT_EQ(FilterWindow.Count(), 0u);
}

TEST_F(FilterTest, OneTapReturnsEverySampleWithItsTime)
{
    FilterCoefs = {1.0};
    for (int i = 1; i < 4; ++i) {
        const auto v = Feed(i);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->Values, (std::vector<double>{double(i), 10.0 * i, 100.0 * i}));
        EXPECT_EQ(v->Time, T(i));
    }
}

// With n taps the result weighs the newest n samples, tap k applying to sample 6 - n + 1 + k, and
// carries the time of sample n / 2 of that window (integer division). For n = 3 the window is
// 4..6: {1, 0, 0} picks 4, and the time is 5. For n = 2 the window is 5..6 and the time is 6. For
// n = 4 the window is 3..6: tap 2 picks 5, and the time is 5.
TEST_F(FilterTest, CorrelationWithTheMiddleTime)
{
    struct Case {
        std::vector<double> coefs;
        int expectedValueOf; // which sample comes back (offset from the newest)
        int expectedTimeOffset;
    };
    // Feeding samples 1..6; the last result concerns window 6-n+1..6.
    const Case cases[] = {
        {{1.0, 0.0, 0.0}, -2, -1}, // oldest of three, middle time
        {{0.0, 0.0, 1.0}, 0, -1},  // newest of three, middle time
        {{0.0, 1.0}, -0, 0},       // two taps: time of the newer
        {{0.0, 0.0, 1.0, 0.0}, -1, -1}, // four taps: time of the third oldest
    };
    for (const Case& c : cases) {
        ClearFilterWindow();
        FilterCoefs = c.coefs;
        const std::size_t n = c.coefs.size();
        std::optional<TFilterValue> last;
        for (int i = 1; i <= 6; ++i) {
            last = Feed(i);
            // A value comes back only once the window holds n samples.
            EXPECT_EQ(last.has_value(), static_cast<std::size_t>(i) >= n) << i;
        }
        ASSERT_TRUE(last);
        const int expected = 6 + c.expectedValueOf;
        EXPECT_EQ(last->Values[0], expected);
        EXPECT_EQ(last->Values[2], 100.0 * expected);
        EXPECT_EQ(last->Time, T(6 + c.expectedTimeOffset));
    }
}

TEST_F(FilterTest, SumNotMeanInCoefficientOrder)
{
    FilterCoefs = {1.0, 1.0, 1.0};
    Feed(1);
    Feed(2);
    const auto v = Feed(3);
    ASSERT_TRUE(v);
    // The taps are summed, not averaged: 1 + 2 + 3 = 6, not 2.
    EXPECT_EQ(v->Values[0], 6.0);
    // The order of the additions is visible in the last bit: ((0 + a) + b) + c.
    ClearFilterWindow();
    FilterCoefs = {1.0, 1.0, 1.0};
    // Doubles near 1e16 are spaced 2 apart, so 1e16 + 1 rounds back to 1e16. Adding the ones one
    // by one therefore leaves 1e16, while 1e16 + 2 is exact and differs.
    const std::vector<double> a = {1e16}, b = {1.0}, c = {1.0};
    ApplyFilter(a, T(0));
    ApplyFilter(b, T(1));
    const auto sum = ApplyFilter(c, T(2));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->Values[0], ((0.0 + 1e16) + 1.0) + 1.0);
    EXPECT_NE(sum->Values[0], 1e16 + (1.0 + 1.0));
}

TEST_F(FilterTest, CopiesTheCallersValuesAndClearsPerRun)
{
    FilterCoefs = {1.0, 0.0};
    std::vector<double> values = {5.0, 6.0, 7.0};
    // With taps {1, 0} the first call only fills the window. The next result is the older sample's
    // value, 5.0, although the caller changed its vector in between.
    EXPECT_FALSE(ApplyFilter(values, T(1)));
    values[0] = -1.0;
    const std::vector<double> next = {0.0, 0.0, 0.0};
    const auto v = ApplyFilter(next, T(2));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Values[0], 5.0);

    ClearFilterWindow();
    // After ClearFilterWindow the window must fill again: two samples before a result.
    EXPECT_FALSE(ApplyFilter(next, T(3))); // the second run fills the window again
    EXPECT_TRUE(ApplyFilter(next, T(4)));
}

namespace {

using TXyz = std::array<double, 3>;
using TSeries = std::map<std::int64_t, TXyz>;

// The three field components of a grid value.
TXyz Xyz(const TGridValue& value)
{
    return {value.Values[0], value.Values[1], value.Values[2]};
}

// 10:00:00 of 1 January 2005 plus offset seconds, as whole seconds from day 0.
std::int64_t At(int offset)
{
    return EncodeSeconds(2005, 1, 1, 10, 0, 0) + offset;
}

// Seconds from..to of a series, values varying from one second to the next.
TSeries Series(int from, int to, double base = 17300.0)
{
    // The modular steps make each second's components differ from those of their neighbours, so a
    // sample weighed at the wrong position changes the result.
    TSeries series;
    for (int i = from; i <= to; ++i)
        series[At(i)] = {base + (i * 37 % 101) * 0.173, -300.0 + (i * 13 % 89) * 0.311, 45000.0 - (i * 7 % 53) * 0.057};
    return series;
}

// The INTERMAGNET Gaussian for one-minute values: 91 taps, summing to 1.
std::vector<double> Gaussian91()
{
    // Weights exp(-k^2 / (2 sigma^2)) for k = -45..45, then divided by their sum so the 91 taps
    // total 1.
    const double pi = std::acos(-1.0);
    const double sigma = 60.0 * std::sqrt(std::log(2.0)) / pi;
    std::vector<double> coefs;
    double sum = 0.0;
    for (int k = -45; k <= 45; ++k) {
        coefs.push_back(std::exp(-(k * k) / (2.0 * sigma * sigma)));
        sum += coefs.back();
    }
    for (double& c : coefs)
        c /= sum;
    return coefs;
}

// The value of grid time t from a series, by the rules written out plainly.
std::optional<TXyz> Reference(const TSeries& series, const std::vector<double>& coefs, std::int64_t t)
{
    const std::size_t n = coefs.size();
    // The window of t starts n / 2 seconds before it: t - 45 .. t + 45 for 91 taps, t - 5 .. t + 4
    // for 10 taps.
    const std::int64_t first = t - static_cast<std::int64_t>(n / 2);
    double all = 0.0;
    for (const double c : coefs)
        all = all + c;
    std::size_t present = 0;
    for (std::size_t k = 0; k < n; ++k)
        present += series.count(first + static_cast<std::int64_t>(k));
    // At least 90 % of the positions must hold a sample. For 91 taps, 82 present passes (820 >=
    // 819) and 81 fails. For 11 taps, 10 passes and 9 fails. For 10 taps, 9 is just enough.
    if (10 * present < 9 * n)
        return std::nullopt;
    TXyz value{};
    for (std::size_t j = 0; j < 3; ++j) {
        double sum = 0.0, weight = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const auto found = series.find(first + static_cast<std::int64_t>(k));
            if (found == series.end())
                continue;
            const double product = found->second[j] * coefs[k];
            sum = sum + product;
            weight = weight + coefs[k];
        }
        // A partial window whose present taps weigh nothing in total gives no value rather than
        // dividing by zero.
        if (present < n && weight == 0.0)
            return std::nullopt;
        // A full window gives the plain tap sum S. Otherwise the value is (S * W) / Wp, with W the
        // sum of all taps and Wp that of the present taps, each summed in tap order, so exact
        // equality can be required.
        value[j] = present == n ? sum : (sum * all) / weight;
    }
    return value;
}

struct TDecided {
    int Offset; // grid time, seconds after 10:00:00
    bool Present;
    bool operator==(const TDecided&) const = default;
};

// Lets gtest print a decision as {offset, value} or {offset, none} when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TDecided& d)
{
    return out << "{" << d.Offset << (d.Present ? ", value}" : ", none}");
}

class TimePlacedWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ClearFilterWindow(); }
    void TearDown() override
    {
        FilterCoefs.clear();
        FilterCoefTexts.clear();
        ClearFilterWindow();
    }

    // Feeds the samples in the order given and ends the run; checks every value against the reference
    // of its series (samples since the last step back) and returns what was decided.
    std::vector<TDecided> Feed(const std::vector<std::pair<std::int64_t, TXyz>>& samples, int period)
    {
        std::vector<TDecided> decided;
        TSeries series;
        const auto check = [&](const TGridValue& value) {
            // Every decision is recorded and then compared with the reference value computed over
            // the series collected since the last step back.
            decided.push_back({static_cast<int>(value.Second - At(0)), value.Present});
            const std::optional<TXyz> expected = Reference(series, FilterCoefs, value.Second);
            EXPECT_EQ(value.Present, expected.has_value()) << value.Second - At(0);
            if (value.Present && expected) {
                for (std::size_t j = 0; j < 3; ++j)
                    EXPECT_EQ(value.Values[j], (*expected)[j]) << value.Second - At(0) << " component " << j;
            }
        };
        std::int64_t newest = std::numeric_limits<std::int64_t>::min();
        for (const auto& [second, sample] : samples) {
            // A time earlier than the newest so far is a step back. What is still open is decided
            // here, with the old series, before it is dropped.
            if (second < newest) {
                FilterWindow.DecideAll(period, check); // what the step back will decide, with the old series
                series.clear();
            }
            series[second] = sample;
            newest = second;
            // The reference series gets the sample before Take runs, because Take may decide a
            // grid time whose window this sample ends.
            FilterWindow.Take(second, sample, period, check);
        }
        // The end of the run decides every grid time still open.
        FilterWindow.DecideAll(period, check);
        return decided;
    }

    static std::vector<std::pair<std::int64_t, TXyz>> InOrder(const TSeries& series)
    {
        return {series.begin(), series.end()};
    }
};

TSeries Without(TSeries series, int from, int to)
{
    for (int i = from; i <= to; ++i)
        series.erase(At(i));
    return series;
}

} // namespace

TEST_F(TimePlacedWindowTest, PositionsInTimeDecideEachMinute)
{
    FilterCoefs = Gaussian91();
    const TSeries whole = Series(-120, 180); // 09:58:00 to 10:03:00
    struct Case {
        const char* name;
        TSeries series;
        std::vector<TDecided> decided;
    };
    // With 91 taps, t's window is t - 45 .. t + 45. 10:00-02 holds only -120..-75, 46 of 91, so no
    // value; 10:03 likewise holds 46 (135..180).
    const std::vector<TDecided> everyMinute = {{-120, false}, {-60, true}, {0, true}, {60, true}, {120, true},
                                               {180, false}};
    // The holes trace the 82-of-91 rule. Seconds 50..58 lie only in 10:01's window (15..105),
    // leaving 82, enough. Seconds 50..59 leave 81, none. Seconds 80..89 lie in both 15..105 and
    // 75..165, so 10:01 and 10:02 each lose 10. For the series from -40: 10:00 holds -40..45, 86
    // present; 09:59 holds -40..-15, 26; 10:02 holds 75..130, 56. 10:00-02 and 10:03 are not
    // decided at all, since their windows hold no sample.
    const Case cases[] = {
        {"continuous", whole, everyMinute},
        {"a skipped line: 90 of 91", Without(whole, 70, 70), everyMinute},
        {"a 9-second hole: 82 of 91", Without(whole, 50, 58), everyMinute},
        {"a 10-second hole inside one window: 81 of 91",
         Without(whole, 50, 59),
         {{-120, false}, {-60, true}, {0, true}, {60, false}, {120, true}, {180, false}}},
        {"a 10-second hole shared by two windows", Without(whole, 80, 89),
         {{-120, false}, {-60, true}, {0, true}, {60, false}, {120, false}, {180, false}}},
        {"a series starting at 09:59:20: 10:00 from 86 of 91", Series(-40, 130),
         {{-60, false}, {0, true}, {60, true}, {120, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFilterWindow();
        EXPECT_EQ(Feed(InOrder(c.series), 60), c.decided);
        EXPECT_EQ(FilterWindow.Count(), 0u) << "the end of a run empties the window";
    }
}

TEST_F(TimePlacedWindowTest, ABreakDecidesTheTimesBeforeItAtOnce)
{
    FilterCoefs = Gaussian91();
    std::vector<TDecided> decided;
    const auto collect = [&](const TGridValue& v) {
        decided.push_back({static_cast<int>(v.Second - At(0)), v.Present});
    };
    for (const auto& [second, sample] : Series(-120, 80))
        FilterWindow.Take(second, sample, 60, collect);
    // A grid time is decided once a sample after its window's last second is taken. 10:00 closes
    // at 45, but 10:01 (to 105) is still open at 80.
    EXPECT_EQ(decided, (std::vector<TDecided>{{-120, false}, {-60, true}, {0, true}}));
    // Nothing from 10:01:21 to 10:19:59: 10:01 and 10:02 are decided by the first sample after the gap;
    // the minutes whose window holds no sample are not decided at all.
    FilterWindow.Take(At(1200), Series(1200, 1200).begin()->second, 60, collect);
    // The sample at 1200 is past the ends of 10:01 (105) and 10:02 (165). 10:01 holds 15..80, 66
    // present; 10:02 holds 75..80, 6 present: both missing. 10:03 to 10:19, whose windows are
    // empty, produce nothing.
    EXPECT_EQ(decided, (std::vector<TDecided>{{-120, false}, {-60, true}, {0, true}, {60, false}, {120, false}}));
    FilterWindow.DecideAll(60, collect);
    // 10:20 alone holds 1 of 91, so it has no value, and six decisions in all.
    EXPECT_EQ(decided.back(), (TDecided{1200, false}));
    EXPECT_EQ(decided.size(), 6u);
}

TEST_F(TimePlacedWindowTest, ARepeatedTimeReplacesTheNewestSample)
{
    FilterCoefs = Gaussian91();
    // 10:01:45 ends the window of 10:01, which it decides at once; its repetition
    // replaces it for the window of 10:02, still open.
    const TSeries first = Series(-120, 180);
    TSeries second = first;
    second[At(105)] = {1.0, 2.0, 3.0};
    std::vector<std::pair<std::int64_t, TXyz>> samples;
    for (const auto& sample : first) {
        samples.push_back(sample);
        // The repeat goes straight after the first 10:01:45, before any later second.
        if (sample.first == At(105))
            samples.emplace_back(At(105), second[At(105)]);
    }
    std::map<int, TGridValue> values;
    for (const auto& [s, sample] : samples)
        FilterWindow.Take(s, sample, 60, [&](const TGridValue& v) { values[static_cast<int>(v.Second - At(0))] = v; });
    FilterWindow.DecideAll(60, [&](const TGridValue& v) { values[static_cast<int>(v.Second - At(0))] = v; });
    ASSERT_EQ(values.size(), 6u);
    const std::vector<double> coefs = FilterCoefs;
    EXPECT_EQ(Xyz(values[60]), *Reference(first, coefs, At(60)));
    EXPECT_EQ(Xyz(values[120]), *Reference(second, coefs, At(120)));
    // The replacement changes 10:02's value, so a window that ignored it would fail here.
    EXPECT_NE(Xyz(values[120]), *Reference(first, coefs, At(120)));
}

TEST_F(TimePlacedWindowTest, AStepBackDecidesWhatIsOpenAndStartsANewSeries)
{
    FilterCoefs = Gaussian91();
    std::vector<std::pair<std::int64_t, TXyz>> samples = InOrder(Series(0, 120));
    const auto back = InOrder(Series(-60, 180, 20000.0));
    samples.insert(samples.end(), back.begin(), back.end());
    // The first run holds 0..120. 10:00 holds 0..45, 46 present; 10:02 holds 75..120, 46 present.
    // 10:02 is decided at the step back, before the new series starts at -60. Its 09:59 holds
    // -60..-15, 46 present, and 10:03 holds 135..180.
    EXPECT_EQ(Feed(samples, 60), (std::vector<TDecided>{{0, false},
                                                        {60, true},
                                                        {120, false},
                                                        {-60, false},
                                                        {0, true},
                                                        {60, true},
                                                        {120, true},
                                                        {180, false}}));
}

TEST_F(TimePlacedWindowTest, ASampleThatCameLateIsPlacedWhileAGridTimeOfItIsOpen)
{
    // 10:01:10 comes after 10:01:40 (lines swapped or sent late): 10:01, whose window
    // ends at 10:01:45, is still open and gets the value of the whole series.
    FilterCoefs = Gaussian91();
    const TSeries whole = Series(-120, 180);
    std::map<int, TGridValue> values;
    const auto keep = [&](const TGridValue& v) { values[static_cast<int>(v.Second - At(0))] = v; };
    // Every second up to 100 is fed except 70, so the newest is 100.
    for (const auto& [second, sample] : whole)
        if (second != At(70) && second <= At(100))
            FilterWindow.Take(second, sample, 60, keep);
    // 10 lies only in 10:00's window, -45..45, which closed when 46 was taken.
    EXPECT_FALSE(FilterWindow.CanPlace(At(10), 60)) << "only in the window of 10:00, decided";
    EXPECT_FALSE(FilterWindow.CanPlace(At(50), 60)) << "held already";
    EXPECT_FALSE(FilterWindow.CanPlace(At(101), 60)) << "not earlier than the newest";
    EXPECT_FALSE(FilterWindow.CanPlace(At(100 - 91), 60)) << "outside the window";
    // 70 lies in 10:01's window, 15..105, still open while the newest is 100.
    ASSERT_TRUE(FilterWindow.CanPlace(At(70), 60));
    TSample late;
    late.Second = At(70);
    std::copy(whole.at(At(70)).begin(), whole.at(At(70)).end(), late.Values.begin());
    // Place inserts the sample at its time among those held; once held, the same time can no
    // longer be placed.
    FilterWindow.Place(late, 60);
    EXPECT_FALSE(FilterWindow.CanPlace(At(70), 60)) << "held now";
    for (const auto& [second, sample] : whole)
        if (second > At(100))
            FilterWindow.Take(second, sample, 60, keep);
    FilterWindow.DecideAll(60, keep);
    ASSERT_EQ(values.count(60), 1u);
    // 10:01 comes out as if 70 had arrived in order, and 10:00, decided earlier, is unaffected.
    EXPECT_EQ(Xyz(values[60]), *Reference(whole, FilterCoefs, At(60)));
    EXPECT_EQ(Xyz(values[0]), *Reference(whole, FilterCoefs, At(0)));
}

TEST_F(TimePlacedWindowTest, FiveSecondsWithElevenTaps)
{
    FilterCoefs = {0.01, 0.03, 0.08, 0.15, 0.2, 0.06, 0.2, 0.15, 0.08, 0.03, 0.01};
    const TSeries whole = Series(0, 30);
    struct Case {
        const char* name;
        TSeries series;
        std::vector<TDecided> decided;
    };
    // Eleven taps every 5 s give t's window t - 5 .. t + 5, with 10 of 11 needed. 10:00 holds
    // 0..5, 6 present; 10:00:30 holds 25..30. One missing second costs 10:00:10 and 10:00:15 one
    // each, 10 left. Two cost both, 9 left. For the run 0..29, 10:00:30 holds 25..29, and
    // 10:00:35's window holds nothing, so it is not decided.
    const Case cases[] = {
        {"continuous", whole,
         {{-5, false}, {0, false}, {5, true}, {10, true}, {15, true}, {20, true}, {25, true}, {30, false}, {35, false}}},
        {"one second missing: 10 of 11", Without(whole, 12, 12),
         {{-5, false}, {0, false}, {5, true}, {10, true}, {15, true}, {20, true}, {25, true}, {30, false}, {35, false}}},
        {"two seconds missing: 9 of 11", Without(whole, 12, 13),
         {{-5, false}, {0, false}, {5, true}, {10, false}, {15, false}, {20, true}, {25, true}, {30, false}, {35, false}}},
        {"a run ending at 10:00:29: the last window lacks one", Series(0, 29),
         {{-5, false}, {0, false}, {5, true}, {10, true}, {15, true}, {20, true}, {25, true}, {30, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFilterWindow();
        EXPECT_EQ(Feed(InOrder(c.series), 5), c.decided);
    }
}

TEST_F(TimePlacedWindowTest, PresentCoefficientsSummingToZeroGiveNoValue)
{
    FilterCoefs = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; // ten taps: nine present are enough, but weigh nothing
    const TSeries series = Without(Series(0, 20), 14, 14);
    const std::vector<TDecided> decided = Feed(InOrder(series), 5);
    // Ten taps: t's window is t - 5 .. t + 4, with the weight 1 at t + 4. 10:00:10 holds 9 of 10
    // but lacks 14, its only weighted position, so it has no value. 10:00:15 also holds 9, with 14
    // at a zero tap, and its present weight is 1. 10:00:20 holds 15..20, 6 present.
    EXPECT_EQ(decided, (std::vector<TDecided>{{0, false}, {5, true}, {10, false}, {15, true}, {20, false}, {25, false}}));
}

TEST_F(TimePlacedWindowTest, DaysBeforeDayZeroKeepTheirGrid)
{
    FilterCoefs = {0.25, 0.5, 0.25};
    const std::int64_t start = EncodeSeconds(1850, 6, 1, 9, 59, 58);
    std::vector<std::int64_t> times;
    // The grid keeps 5-second steps within the day: 10:00:00 (offset 2) is decided by 10:00:01 and
    // 10:00:05 (offset 7) by 10:00:06. 09:59:55, whose window 54..56 holds nothing, is not
    // decided.
    for (int i = 0; i < 9; ++i) // to 10:00:06, the end of the window of 10:00:05
        FilterWindow.Take(start + i, std::vector<double>{1.0, 2.0, 3.0}, 5,
                          [&](const TGridValue& v) { times.push_back(v.Second - start); });
    EXPECT_EQ(times, (std::vector<std::int64_t>{2, 7}));
}

TEST_F(TimePlacedWindowTest, AGapAfterASampleAtTheFirstPositionOfAWindowStillDecidesThatTimeAsMissing)
{
    // The window of 10:01 runs from 10:00:15 to 10:01:45: 10:00:15, the newest sample
    // before the gap (or the end), stands at its first position, alone.
    FilterCoefs = Gaussian91();
    std::vector<std::pair<std::int64_t, TXyz>> gap = InOrder(Series(-120, 15));
    const auto after = InOrder(Series(300, 420));
    gap.insert(gap.end(), after.begin(), after.end());
    // 10:00's window -45..45 holds -45..15, 61 present, none. 10:01 holds 15 alone. 10:02 to 10:04
    // hold nothing and are skipped. 10:05 holds 300..345 and 10:07 holds 375..420, 46 each.
    EXPECT_EQ(Feed(gap, 60), (std::vector<TDecided>{{-120, false}, {-60, true}, {0, false}, {60, false},
                                                    {300, false}, {360, true}, {420, false}}));
    ClearFilterWindow();
    EXPECT_EQ(Feed(InOrder(Series(-120, 15)), 60),
              (std::vector<TDecided>{{-120, false}, {-60, true}, {0, false}, {60, false}}));

    // Five seconds and eleven taps: the window of 10:00:10 runs from 10:00:05 to 10:00:15.
    FilterCoefs = {0.01, 0.03, 0.08, 0.15, 0.2, 0.06, 0.2, 0.15, 0.08, 0.03, 0.01};
    ClearFilterWindow();
    std::vector<std::pair<std::int64_t, TXyz>> five = InOrder(Series(-10, 5));
    const auto later = InOrder(Series(60, 70));
    five.insert(five.end(), later.begin(), later.end());
    // Windows are t - 5 .. t + 5. 10:00:05 holds 0..5, 6 present. 10:00:10 holds only 5, at its
    // first position, and still comes out missing. 10:00:55 holds only 60.
    EXPECT_EQ(Feed(five, 5), (std::vector<TDecided>{{-15, false}, {-10, false}, {-5, true}, {0, true}, {5, false},
                                                    {10, false}, {55, false}, {60, false}, {65, true}, {70, false},
                                                    {75, false}}));
}

namespace {

// A sample whose components all have a value, but for those in absent.
TSample SampleAt(std::int64_t second, double x, double y, double z, std::uint8_t absent = 0)
{
    TSample sample;
    sample.Second = second;
    sample.Values = {x, y, z, 0.0};
    // Bits 0..2 mark X, Y and Z. Bit 3, F, is never set here. absent = 0b0100 gives 0b0011.
    sample.Present = static_cast<std::uint8_t>(0b0111 & ~absent);
    return sample;
}

} // namespace

TEST(FilterExactBits, ARenormalisedValueIsSTimesWOverWpEachSummedInCoefficientOrder)
{
    struct Case {
        const char* name;
        std::vector<double> coefs;
        std::vector<double> values; // of Z, one a position
        std::size_t missing;        // the position without Z
        bool zAlone;                // only Z lacks there; otherwise the sample is absent
        bool reverseSumsDiffer;     // W summed backwards differs from W in its last bit
    };
    const Case cases[] = {
        {"integer coefficients, a skipped second", {3, 1, 4, 1, 5, 9, 2, 6, 5, 3},
         {17282.38, 17265.08, 17315.09, 17257.24, 17303.59, 17286.57, 17255.8, 17300.74, 17253.75, 17293.36}, 4,
         false, false},
        {"eleven taps summing to 60, Z alone missing", {2.7, 5.4, 3.9, 0.8, 0.8, 3.2, 3.0, 7.1, 9.6, 4.7, 18.8},
         {46043.7, 46048.8, 46045.5, 45986.46, 45972.05, 45972.68, 45969.67, 45970.44, 46012.41, 46040.03, 46034.04},
         7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.coefs.size();
        const std::int64_t t = At(0);
        // With period 1 every second is a grid time, and t's window runs from first to first + n -
        // 1: t - 5 .. t + 4 for 10 taps, t - 5 .. t + 5 for 11.
        const std::int64_t first = t - static_cast<std::int64_t>(n / 2);
        TFilterWindow window(c.coefs);
        std::map<std::int64_t, TGridValue> decided;
        const auto collect = [&](const TGridValue& v) { decided[v.Second] = v; };
        for (std::size_t k = 0; k < n; ++k) {
            // Without zAlone the whole sample at the missing position is left out. With it, the
            // sample comes with Z flagged absent, its value still held.
            if (k == c.missing && !c.zAlone)
                continue;
            const double z = c.values[k];
            // X and Y are shifted from Z so the three components carry different sums.
            window.Take(SampleAt(first + static_cast<std::int64_t>(k), z - 1000.0, z + 0.5, z,
                                 k == c.missing ? 0b0100 : 0),
                        1, collect);
        }
        window.DecideAll(1, collect);
        ASSERT_EQ(decided.count(t), 1u);
        const TGridValue& value = decided.at(t);
        ASSERT_TRUE(value.Has(2));

        // The rule written out, and the faults it must tell apart.
        double all = 0.0, allBackwards = 0.0, present = 0.0, presentBackwards = 0.0, sum = 0.0;
        for (std::size_t k = 0; k < n; ++k)
            all = all + c.coefs[k];
        for (std::size_t k = n; k-- > 0;)
            allBackwards = allBackwards + c.coefs[k];
        for (std::size_t k = 0; k < n; ++k) {
            if (k == c.missing)
                continue;
            const double product = c.values[k] * c.coefs[k];
            sum = sum + product;
            present = present + c.coefs[k];
        }
        for (std::size_t k = n; k-- > 0;)
            if (k != c.missing)
                presentBackwards = presentBackwards + c.coefs[k];
        // In the integer case W = 39 and the missing tap is 5, so Wp = 34 and the value is S * 39
        // / 34.
        const double expected = (sum * all) / present;
        ASSERT_NE(expected, (sum / present) * all) << "the case cannot tell (S/Wp)*W from (S*W)/Wp";
        if (c.reverseSumsDiffer) {
            ASSERT_NE(expected, (sum * allBackwards) / present) << "the case cannot tell W summed backwards";
            ASSERT_NE(expected, (sum * all) / presentBackwards) << "the case cannot tell Wp summed backwards";
        }
        EXPECT_EQ(value.Values[2], expected);
        // Only Z lacks a position, so X and Y are full and keep their plain sums. Z still has 10
        // of 11, so nothing is marked missing.
        if (c.zAlone) {
            // X and Y have every position: their plain sums, not renormalised.
            double x = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                const double product = (c.values[k] - 1000.0) * c.coefs[k];
                x = x + product;
            }
            EXPECT_EQ(value.Values[0], x);
            EXPECT_EQ(value.Missing, 0);
        }
    }
}

TEST(FilterComponents, AComponentWithoutValuesLeavesOnlyItsOwnPositionsEmpty)
{
    // 91 taps: Z lacks from 10:00:50 on, inside the window of 10:01 (10:00:15 to 10:01:45) alone.
    struct Case {
        const char* name;
        int zLacking; // seconds without Z from 10:00:50
        bool zAt60;   // 10:01 has a Z
    };
    const Case cases[] = {{"nine seconds: 82 of 91, renormalised", 9, true},
                          {"ten seconds: 81 of 91, none", 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> coefs = Gaussian91();
        TFilterWindow window(coefs);
        std::map<int, TGridValue> decided;
        const auto collect = [&](const TGridValue& v) { decided[static_cast<int>(v.Second - At(0))] = v; };
        TSeries series = Series(-120, 180);
        for (const auto& [second, xyz] : series) {
            const int offset = static_cast<int>(second - At(0));
            // The lacking seconds hold 99999 with Z flagged absent, so any use of that value would
            // show in the sum.
            const bool noZ = offset >= 50 && offset < 50 + c.zLacking;
            window.Take(SampleAt(second, xyz[0], xyz[1], noZ ? 99999.0 : xyz[2], noZ ? 0b0100 : 0), 60, collect);
        }
        window.DecideAll(60, collect);
        ASSERT_EQ(decided.size(), 6u);
        // The lacking seconds fall only in 10:01's window, 15..105, so the other minutes match the
        // full series exactly.
        for (const int minute : {-60, 0, 120}) {
            EXPECT_EQ(decided[minute].Missing, 0) << minute;
            EXPECT_EQ(Xyz(decided[minute]), *Reference(series, coefs, At(minute))) << minute;
        }
        const TGridValue& value = decided[60];
        EXPECT_TRUE(value.Present);
        EXPECT_EQ(value.Values[0], (*Reference(series, coefs, At(60)))[0]) << "X keeps its plain sum";
        EXPECT_EQ(value.Values[1], (*Reference(series, coefs, At(60)))[1]) << "Y keeps its plain sum";
        // Nine lacking seconds leave Z 82 of 91, renormalised over its own positions. Ten leave
        // 81, so Z alone is marked missing while X and Y keep their values.
        EXPECT_EQ(value.Has(2), c.zAt60);
        EXPECT_EQ(value.Missing, c.zAt60 ? 0 : 0b0100);
        if (c.zAt60) {
            TSeries zOnly = series;
            for (int offset = 50; offset < 50 + c.zLacking; ++offset)
                zOnly.erase(At(offset));
            EXPECT_EQ(value.Values[2], (*Reference(zOnly, coefs, At(60)))[2]) << "Z over its own positions";
        }
        // No sample carried F, so the value records none.
        EXPECT_FALSE(value.FRecorded);
        EXPECT_FALSE(value.Has(3));
    }
}

TEST(FilterComponents, AMeasuredFIsFilteredLikeTheOthersAndMissingWhereItLacks)
{
    // Three taps every 5 s: t's window is t - 1 .. t + 1.
    TFilterWindow window({0.25, 0.5, 0.25});
    std::map<int, TGridValue> decided;
    const auto collect = [&](const TGridValue& v) { decided[static_cast<int>(v.Second - At(0))] = v; };
    for (int i = -2; i <= 12; ++i) {
        TSample sample = SampleAt(At(i), 1.0 * i, 2.0 * i, 3.0 * i);
        sample.FRecorded = true;
        sample.Values[3] = 50000.0 + i;
        if (i >= 4 && i <= 6)
            sample.Values[3] = 99999.0; // the input marked F missing: the position is empty
        else
            sample.Present |= 0b1000;
        window.Take(sample, 5, collect);
    }
    window.DecideAll(5, collect);
    ASSERT_EQ(decided.count(0) + decided.count(5) + decided.count(10), 3u);
    EXPECT_TRUE(decided[0].FRecorded);
    // F at 10:00 is 0.25 * 49999 + 0.5 * 50000 + 0.25 * 50001 = 50000.
    EXPECT_EQ(decided[0].Values[3], 50000.0);
    EXPECT_TRUE(decided[5].Has(0));
    EXPECT_FALSE(decided[5].Has(3)) << "F at none of 10:00:04 to 10:00:06";
    // 10:00:05's window, 4..6, has F at none of its three positions, so only F is missing.
    EXPECT_EQ(decided[5].Missing, 0b1000);
    EXPECT_EQ(decided[10].Values[3], 50010.0);

    // A sample that carries no measured F leaves F not recorded, whatever value it holds.
    TFilterWindow plain({1.0});
    TGridValue last;
    TSample sample = SampleAt(At(0), 1, 2, 3);
    sample.Values[3] = 50000.0;
    // F's present bit is set, but without FRecorded on the sample it neither counts as recorded
    // nor is marked missing.
    sample.Present = 0b1111;
    plain.Take(sample, 1, [&](const TGridValue& v) { last = v; });
    EXPECT_FALSE(last.FRecorded);
    EXPECT_FALSE(last.Has(3));
    EXPECT_EQ(last.Missing, 0);
}

TEST(FilterComponents, ARepeatedTimeReplacesTheComponentsOfTheNewestSampleToo)
{
    // Three taps and every second a grid time: the window of t is t-1, t, t+1.
    TFilterWindow window({0.25, 0.5, 0.25});
    std::map<int, TGridValue> decided;
    const auto collect = [&](const TGridValue& v) { decided[static_cast<int>(v.Second - At(0))] = v; };
    // With three taps every second, the 10:00:05 repeat lies in the windows of 5 and 6 but not in
    // 4's, which the first 10:00:05 already closed.
    for (int i = 0; i <= 10; ++i) {
        window.Take(SampleAt(At(i), i, i, i), 1, collect);
        if (i == 5)
            window.Take(SampleAt(At(5), 5, 5, 99999.0, 0b0100), 1, collect); // 10:00:05 again, without Z
    }
    window.DecideAll(1, collect);
    EXPECT_TRUE(decided[4].Has(2)) << "10:00:04 was decided by the first 10:00:05";
    for (const int t : {5, 6}) {
        EXPECT_TRUE(decided[t].Has(0)) << t;
        // With the repeat's Z absent, Z has 2 of 3 positions, below 90 %, so only Z is lost.
        EXPECT_FALSE(decided[t].Has(2)) << t << ": 2 of 3 positions with Z";
    }
    // From 10:00:07 on, the windows no longer reach 10:00:05, so Z is full again and equals t.
    for (const int t : {7, 8, 9}) {
        EXPECT_EQ(decided[t].Missing, 0) << t;
        EXPECT_EQ(decided[t].Values[2], double(t)) << t;
    }
}
