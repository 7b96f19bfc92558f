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
        const std::vector<double> values = {double(i), 10.0 * i, 100.0 * i};
        return ApplyFilter(values, T(i));
    }
};

} // namespace

TEST_F(FilterTest, NoCoefficientsNeverReturnsAndKeepsNothing)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Feed(i));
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
    EXPECT_EQ(v->Values[0], 6.0);
    // The order of the additions is visible in the last bit: ((0 + a) + b) + c.
    ClearFilterWindow();
    FilterCoefs = {1.0, 1.0, 1.0};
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
    EXPECT_FALSE(ApplyFilter(values, T(1)));
    values[0] = -1.0;
    const std::vector<double> next = {0.0, 0.0, 0.0};
    const auto v = ApplyFilter(next, T(2));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Values[0], 5.0);

    ClearFilterWindow();
    EXPECT_FALSE(ApplyFilter(next, T(3))); // the second run fills the window again
    EXPECT_TRUE(ApplyFilter(next, T(4)));
}

namespace {

using TSample = std::array<double, 3>;
using TSeries = std::map<std::int64_t, TSample>;

// 10:00:00 of 1 January 2005 plus offset seconds, as whole seconds from day 0.
std::int64_t At(int offset)
{
    return EncodeSeconds(2005, 1, 1, 10, 0, 0) + offset;
}

// Seconds from..to of a series, values varying from one second to the next.
TSeries Series(int from, int to, double base = 17300.0)
{
    TSeries series;
    for (int i = from; i <= to; ++i)
        series[At(i)] = {base + (i * 37 % 101) * 0.173, -300.0 + (i * 13 % 89) * 0.311, 45000.0 - (i * 7 % 53) * 0.057};
    return series;
}

// The INTERMAGNET Gaussian for one-minute values: 91 taps, summing to 1.
std::vector<double> Gaussian91()
{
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
std::optional<TSample> Reference(const TSeries& series, const std::vector<double>& coefs, std::int64_t t)
{
    const std::size_t n = coefs.size();
    const std::int64_t first = t - static_cast<std::int64_t>(n / 2);
    double all = 0.0;
    for (const double c : coefs)
        all = all + c;
    std::size_t present = 0;
    for (std::size_t k = 0; k < n; ++k)
        present += series.count(first + static_cast<std::int64_t>(k));
    if (10 * present < 9 * n)
        return std::nullopt;
    TSample value{};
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
        if (present < n && weight == 0.0)
            return std::nullopt;
        value[j] = present == n ? sum : (sum * all) / weight;
    }
    return value;
}

struct TDecided {
    int Offset; // grid time, seconds after 10:00:00
    bool Present;
    bool operator==(const TDecided&) const = default;
};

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
    std::vector<TDecided> Feed(const std::vector<std::pair<std::int64_t, TSample>>& samples, int period)
    {
        std::vector<TDecided> decided;
        TSeries series;
        const auto check = [&](const TGridValue& value) {
            decided.push_back({static_cast<int>(value.Second - At(0)), value.Present});
            const std::optional<TSample> expected = Reference(series, FilterCoefs, value.Second);
            EXPECT_EQ(value.Present, expected.has_value()) << value.Second - At(0);
            if (value.Present && expected) {
                for (std::size_t j = 0; j < 3; ++j)
                    EXPECT_EQ(value.Values[j], (*expected)[j]) << value.Second - At(0) << " component " << j;
            }
        };
        std::int64_t newest = std::numeric_limits<std::int64_t>::min();
        for (const auto& [second, sample] : samples) {
            if (second < newest) {
                FilterWindow.DecideAll(period, check); // what the step back will decide, with the old series
                series.clear();
            }
            series[second] = sample;
            newest = second;
            FilterWindow.Take(second, sample, period, check);
        }
        FilterWindow.DecideAll(period, check);
        return decided;
    }

    static std::vector<std::pair<std::int64_t, TSample>> InOrder(const TSeries& series)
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
    const std::vector<TDecided> everyMinute = {{-120, false}, {-60, true}, {0, true}, {60, true}, {120, true},
                                               {180, false}};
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
    EXPECT_EQ(decided, (std::vector<TDecided>{{-120, false}, {-60, true}, {0, true}}));
    // Nothing from 10:01:21 to 10:19:59: 10:01 and 10:02 are decided by the first sample after the gap;
    // the minutes whose window holds no sample are not decided at all.
    FilterWindow.Take(At(1200), Series(1200, 1200).begin()->second, 60, collect);
    EXPECT_EQ(decided, (std::vector<TDecided>{{-120, false}, {-60, true}, {0, true}, {60, false}, {120, false}}));
    FilterWindow.DecideAll(60, collect);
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
    std::vector<std::pair<std::int64_t, TSample>> samples;
    for (const auto& sample : first) {
        samples.push_back(sample);
        if (sample.first == At(105))
            samples.emplace_back(At(105), second[At(105)]);
    }
    std::map<int, TGridValue> values;
    for (const auto& [s, sample] : samples)
        FilterWindow.Take(s, sample, 60, [&](const TGridValue& v) { values[static_cast<int>(v.Second - At(0))] = v; });
    FilterWindow.DecideAll(60, [&](const TGridValue& v) { values[static_cast<int>(v.Second - At(0))] = v; });
    ASSERT_EQ(values.size(), 6u);
    const std::vector<double> coefs = FilterCoefs;
    EXPECT_EQ(values[60].Values, *Reference(first, coefs, At(60)));
    EXPECT_EQ(values[120].Values, *Reference(second, coefs, At(120)));
    EXPECT_NE(values[120].Values, *Reference(first, coefs, At(120)));
}

TEST_F(TimePlacedWindowTest, AStepBackDecidesWhatIsOpenAndStartsANewSeries)
{
    FilterCoefs = Gaussian91();
    std::vector<std::pair<std::int64_t, TSample>> samples = InOrder(Series(0, 120));
    const auto back = InOrder(Series(-60, 180, 20000.0));
    samples.insert(samples.end(), back.begin(), back.end());
    EXPECT_EQ(Feed(samples, 60), (std::vector<TDecided>{{0, false},
                                                        {60, true},
                                                        {120, false},
                                                        {-60, false},
                                                        {0, true},
                                                        {60, true},
                                                        {120, true},
                                                        {180, false}}));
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
    EXPECT_EQ(decided, (std::vector<TDecided>{{0, false}, {5, true}, {10, false}, {15, true}, {20, false}, {25, false}}));
}

TEST_F(TimePlacedWindowTest, DaysBeforeDayZeroKeepTheirGrid)
{
    FilterCoefs = {0.25, 0.5, 0.25};
    const std::int64_t start = EncodeSeconds(1850, 6, 1, 9, 59, 58);
    std::vector<std::int64_t> times;
    for (int i = 0; i < 9; ++i) // to 10:00:06, the end of the window of 10:00:05
        FilterWindow.Take(start + i, std::vector<double>{1.0, 2.0, 3.0}, 5,
                          [&](const TGridValue& v) { times.push_back(v.Second - start); });
    EXPECT_EQ(times, (std::vector<std::int64_t>{2, 7}));
}
