#include <gtest/gtest.h>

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
