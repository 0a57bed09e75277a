/*
 * Checks a baseline correction that works from pivot points, on short lines of floats whose
 * answers can be worked out by hand. The correction averages the data around each pivot, then
 * subtracts in place a constant (one pivot), a fitted straight line (algorithm 1) or a spline
 * (algorithm 2). The line fit and the spline are also tested alone on pairs of point number and
 * value. The spline takes two calls in order: the setup fills the second derivatives that the
 * evaluation then reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "proc/bcorr.hpp"

namespace {

std::vector<float> ramp(int32_t n)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), 1.0f);   // point i holds i
    return v;
}

TEST(BcorrPivots, RefusesBadParametersAndLeavesTheLine)
{
    std::vector<int32_t> many(101);
    std::iota(many.begin(), many.end(), 1);
    struct Case {
        const char* what;
        int32_t n;
        std::vector<int32_t> pivots;
        int32_t radius, algorithm;
        bool refused;
    };
    // Most cases sit in pairs on either side of a limit, so a limit moved by one fails here. The
    // 101 pivots all lie within 120 points, which leaves their number as the only ground for
    // refusal.
    const Case cases[] = {
        {"two points", 2, {1}, 0, 1, true},
        {"three points", 3, {1}, 0, 1, false},
        {"101 pivots", 120, many, 0, 1, true},
        {"100 pivots", 120, std::vector<int32_t>(many.begin(), many.end() - 1), 0, 1, false},
        {"radius equals n", 8, {2, 5}, 8, 1, true},
        {"radius n-1", 8, {2, 5}, 7, 1, false},
        {"no pivot", 8, {}, 0, 1, true},
        {"spline with two", 8, {2, 5}, 0, 2, true},
        {"spline with three", 8, {2, 5, 7}, 0, 2, false},
        {"algorithm 0", 8, {2}, 0, 0, true},
        {"algorithm 3", 8, {2}, 0, 3, true},
    };
    for (const Case& c : cases) {
        std::vector<float> data = ramp(c.n);
        const std::vector<float> before = data;
        const BcorrResult r = bcorr_pivots(data.data(), c.n, c.pivots.data(),
                                           static_cast<int32_t>(c.pivots.size()), c.radius, c.algorithm);
        EXPECT_EQ(r == BcorrResult::refused, c.refused) << c.what;
        // An accepted ramp must change, because what is subtracted is never zero: pivot 1 with
        // radius 0, for instance, takes 1 off every point.
        if (c.refused) EXPECT_EQ(data, before) << c.what;
        else EXPECT_NE(data, before) << c.what;
    }
}

// One pivot shifts the line by the mean of the points within the radius,
// clipped at the line's ends; the line holds 1..6.
TEST(BcorrPivots, OnePivotShiftsByTheClippedMean)
{
    struct Case {
        int32_t pivot, radius;
        float shift;
    };
    // The mean divides by the points left after clipping: pivot 1 with radius 2 averages 1, 2, 3
    // to 2, and pivot 3 with radius 5 covers the whole line, 21 / 6 = 3.5.
    const Case cases[] = {{1, 2, 2.0f}, {6, 2, 5.0f}, {3, 0, 3.0f}, {3, 5, 3.5f}, {4, 1, 4.0f}};
    for (const Case& c : cases) {
        std::vector<float> data = ramp(6);
        ASSERT_EQ(bcorr_pivots(data.data(), 6, &c.pivot, 1, c.radius, 1), BcorrResult::done);
        for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(data[i], static_cast<float>(i + 1) - c.shift);
    }
}

TEST(BcorrLineFit, HandComputedLines)
{
    struct Case {
        std::vector<BcorrPair> pairs;
        float slope, intercept;
    };
    // Second case: the means are 2 and 2, the slope is (1 + 0 + 2) / 2 = 1.5 and the intercept 2 -
    // 1.5 * 2 = -1.
    const Case cases[] = {
        {{{2, 8}, {7, 23}}, 3.0f, 2.0f},
        {{{1, 1}, {2, 1}, {3, 4}}, 1.5f, -1.0f},
        {{{1, 5}, {4, 5}, {9, 5}}, 0.0f, 5.0f},
    };
    for (const Case& c : cases) {
        float slope = 0, intercept = 0;
        bcorr_line_fit(c.pairs.data(), static_cast<int32_t>(c.pairs.size()), slope, intercept);
        EXPECT_FLOAT_EQ(slope, c.slope);
        EXPECT_FLOAT_EQ(intercept, c.intercept);
    }
}

// The line is subtracted with 1-based point numbers.
TEST(BcorrPivots, LineUsesOneBasedPoints)
{
    std::vector<float> data = {5, 8, 11, 14, 117, 20, 23, 26};   // 3i+2, a peak at 5
    // With radius 1 the windows are points 1 to 3 and 6 to 8, with means 8 and 23, so the peak at
    // 5 stays out of the fit. Counting points from 0 would leave 3 in every point.
    const int32_t pivots[] = {2, 7};
    ASSERT_EQ(bcorr_pivots(data.data(), 8, pivots, 2, 1, 1), BcorrResult::done);
    const std::vector<float> want = {0, 0, 0, 0, 100, 0, 0, 0};
    EXPECT_EQ(data, want);
}

// Natural spline through (1,0) (2,1) (3,0) (4,1): by hand the second
// derivatives are 0 -4 4 0, and the half-way values 0.75, 0.5, 0.25.
TEST(BcorrSpline, HandComputedSecondDerivativesAndValues)
{
    const BcorrPair pairs[] = {{1, 0}, {2, 1}, {3, 0}, {4, 1}};
    float y2[4];
    bcorr_spline_setup(pairs, 4, y2);
    const float want[] = {0, -4, 4, 0};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(y2[k], want[k], 1e-6) << k;
    struct At {
        float x, value;
    };
    // Half-way between two pairs the value is their mean less a sixteenth of the sum of their
    // second derivatives: at 1.5 that is 0.5 + 4 / 16 = 0.75.
    const At table[] = {{1, 0}, {1.5f, 0.75f}, {2, 1}, {2.5f, 0.5f}, {3, 0}, {3.5f, 0.25f}, {4, 1}};
    bool error = false;
    for (const At& a : table) EXPECT_NEAR(bcorr_spline_eval(a.x, pairs, 4, y2, error), a.value, 1e-6) << a.x;
    EXPECT_FALSE(error);
}

// Pivots on a straight line: the spline is that line between the first and
// the last pivot, and constant beyond them.
TEST(BcorrPivots, SplineThroughCollinearPivots)
{
    const int32_t n = 16;
    std::vector<float> data(n);
    // Radius 0 takes each pivot's own value, so the 7 added at multiples of 3 never reaches the
    // spline and must survive the correction.
    for (int32_t i = 1; i <= n; ++i) data[i - 1] = 0.5f * i + 1 + (i % 3 == 0 ? 7.0f : 0.0f);
    const int32_t pivots[] = {2, 5, 10, 14};   // none a multiple of 3
    const std::vector<float> before = data;
    ASSERT_EQ(bcorr_pivots(data.data(), n, pivots, 4, 0, 2), BcorrResult::done);
    for (int32_t i = 1; i <= n; ++i) {
        // Point 1 loses the value at pivot 2, which is 2, and points 15 and 16 lose the value at
        // 14, which is 8.
        const int32_t at = i < 2 ? 2 : (i > 14 ? 14 : i);
        EXPECT_NEAR(data[i - 1], before[i - 1] - (0.5f * at + 1), 1e-5) << i;
    }
}

TEST(BcorrSpline, EqualAbscissaeSetTheErrorMark)
{
    // The last two pairs share abscissa 2, an interval of width zero that cannot be divided by.
    // The expected result is the ordinate of the first of them, 5, with the mark set.
    const BcorrPair pairs[] = {{1, 0}, {2, 5}, {2, 7}};
    const float y2[] = {0, 0, 0};
    bool error = false;
    EXPECT_FLOAT_EQ(bcorr_spline_eval(3, pairs, 3, y2, error), 5.0f);
    EXPECT_TRUE(error);
}

} // namespace
