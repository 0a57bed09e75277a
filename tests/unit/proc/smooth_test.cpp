/*
 * Checks in-place moving averages and rank filters on row-major data, against words worked out by
 * hand or a naive reference. A window starting at 0-based point i puts its result at i + k/2 on
 * each axis, but the borders differ by filter. The 1D mean zeroes k/2 words at each end; the 2D
 * and 3D means zero only the first and last word and leave some unshifted means at the low border;
 * the median filters keep the border values. A refused call must return false and leave the data
 * unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "proc/smooth.hpp"

namespace {

using V = std::vector<float>;

// The size check has to be fatal, since the loop indexes got by the length of want. ASSERT_EQ
// leaves only this helper, so the calling test carries on after a mismatch.
void expect_words(const V& got, const V& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "word " << i + 1;
}

// ---------------------------------------------------------------------------
// Moving average, 1D: means worked out by hand.

struct Avg1dCase {
    const char* what;
    V in;
    int32_t k;
    V out;
};

// With k = 2 on 1..6 the mean of words 1 and 2, 1.5, lands on word 2, and the last mean kept is
// 4.5 on word 5. The window over 5 and 6 is dropped and word 6 becomes 0. An odd window gets one
// mean more: with k = 3 on seven words, the window 16, 32, 64 still gives 112/3 on word 6. Either
// way k/2 words, rounded down, are zeroed at each end.
TEST(SmoothMovingAverage1d, HandWorkedWindows)
{
    const Avg1dCase cases[] = {
        {"pairs of a ramp", {1, 2, 3, 4, 5, 6}, 2, {0, 1.5f, 2.5f, 3.5f, 4.5f, 0}},
        {"odd window fills the point before the zeroed tail", {1, 2, 4, 8, 16, 32, 64}, 3,
         {0, 7.0f / 3, 14.0f / 3, 28.0f / 3, 56.0f / 3, 112.0f / 3, 0}},
        {"impulse spreads over an even window", {0, 0, 0, 4, 0, 0, 0, 0}, 4, {0, 0, 1, 1, 1, 1, 0, 0}},
        {"largest window n-2", {1, 2, 3, 4, 5, 6}, 4, {0, 0, 2.5f, 3.5f, 0, 0}},
        {"five points", {5, 0, 0, 0, 0, 10, 0, 0, 0}, 5, {0, 0, 1, 2, 2, 2, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V x = c.in;
        EXPECT_TRUE(smooth_moving_average_1d(x.data(), int32_t(x.size()), c.k));
        expect_words(x, c.out);
    }
}

TEST(SmoothMovingAverage1d, RefusedWindowsLeaveDataAlone)
{
    // Accepted lengths run from 2 to n-2. For n = 6 that makes 5 the first length refused at the
    // top, and n = 3 or 2 leaves no valid length at all.
    const struct { int32_t n, k; } cases[] = {
        {6, 1}, {6, 0}, {6, -3}, {6, 5}, {6, 6}, {6, 100}, {3, 2}, {2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " k=" << c.k);
        // Two words beyond n are allocated and compared as well, so a write past the stated length
        // would show.
        V x(size_t(c.n) + 2, 0.0f);
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(i) * 1.25f + 1;
        const V before = x;
        EXPECT_FALSE(smooth_moving_average_1d(x.data(), c.n, c.k));
        expect_words(x, before);
    }
}

// ---------------------------------------------------------------------------
// Moving average, 2D: word n of the input holds n (rows of si2 words).

V ramp(size_t n)
{
    V x(n);
    for (size_t i = 0; i < n; ++i) x[i] = float(i + 1);
    return x;
}

TEST(SmoothMovingAverage2d, SquareWindowKeepsTheBorderItLeaves)
{
    V x = ramp(16);
    ASSERT_TRUE(smooth_moving_average_2d(x.data(), 4, 4, 2, 2));
    // The window at the origin averages 1, 2, 5 and 6 to 3.5, which moves to row 2, column 2. The
    // means 4.5 and 7.5 appear twice: once moved, and once where their windows start, in the first
    // row and first column. Words outside these keep their input, except the two zeroed corners.
    expect_words(x, {0, 4.5f, 3, 4,
                     7.5f, 3.5f, 4.5f, 8,
                     9, 7.5f, 8.5f, 12,
                     13, 14, 15, 0});
}

TEST(SmoothMovingAverage2d, WindowLengthsFollowTheirAxes)
{
    // 5 rows of 4, three rows by two columns: the mean of a ramp is the
    // value at the centre of the box.
    V x = ramp(20);
    // Swapping the two lengths would ask for three columns out of four, which is refused, so the
    // assertion also catches exchanged axes. Unlike the 1D mean, an odd length gains no extra
    // window here: rows 3 to 5 would give 13.5 on row 4, but that row stays 13, 14, 15, 16.
    ASSERT_TRUE(smooth_moving_average_2d(x.data(), 5, 4, 3, 2));
    expect_words(x, {0, 6.5f, 3, 4,
                     9.5f, 5.5f, 6.5f, 8,
                     9, 9.5f, 10.5f, 12,
                     13, 14, 15, 16,
                     17, 18, 19, 0});
}

TEST(SmoothMovingAverage2d, RefusedWindowsLeaveDataAlone)
{
    // Both lengths must lie between 2 and their axis size less 2, here 3 for the rows and 2 for
    // the columns. A length of 1 is refused on either axis, although the 3D average accepts it on
    // some axes.
    const struct { int32_t k1, k2; } cases[] = {
        {1, 2}, {2, 1}, {0, 2}, {2, -1}, {4, 2}, {2, 3}, {5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "k1=" << c.k1 << " k2=" << c.k2);
        V x = ramp(20);   // 5 rows of 4
        EXPECT_FALSE(smooth_moving_average_2d(x.data(), 5, 4, c.k1, c.k2));
        expect_words(x, ramp(20));
    }
}

// ---------------------------------------------------------------------------
// Moving average, 3D (F3 fastest).

TEST(SmoothMovingAverage3d, WindowAlongTheLastAxisOnly)
{
    V x = ramp(36);   // 3 x 3 x 4
    // A length of 1 shifts by 1/2 = 0 but still leaves out the last position of its axis, since si
    // - k starts are used. Hence only the first two planes and the first two rows in them change;
    // the third row, 9 to 12, is kept. In the second row 5.5 stands both at its start and one word
    // on.
    ASSERT_TRUE(smooth_moving_average_3d(x.data(), 3, 3, 4, 1, 1, 2));
    expect_words(x, {0, 1.5f, 2.5f, 4,
                     5.5f, 5.5f, 6.5f, 8,
                     9, 10, 11, 12,
                     13.5f, 13.5f, 14.5f, 16,
                     17.5f, 17.5f, 18.5f, 20,
                     21, 22, 23, 24,
                     25, 26, 27, 28,
                     29, 30, 31, 32,
                     33, 34, 35, 0});
}

TEST(SmoothMovingAverage3d, ImpulseInACube)
{
    V x(64, 0.0f);
    // Takes 1-based indices and returns a reference, so it serves both to set the impulse and to
    // read results. at(2, 2, 2) is word ((1 * 4 + 1) * 4 + 1) = 21, counted from 0.
    auto at = [&](int i, int j, int k) -> float& { return x[size_t(((i - 1) * 4 + j - 1) * 4 + k - 1)]; };
    at(2, 2, 2) = 8;
    // Starts 1 and 2 on each axis give eight windows, and each of them contains the impulse, so
    // every mean is 8/8 = 1.
    ASSERT_TRUE(smooth_moving_average_3d(x.data(), 4, 4, 4, 2, 2, 2));
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= 4; ++k) {
                // The shifted means fill (2..3)^3; the unshifted means left at
                // the low faces stay, except the zeroed corner.
                const bool shifted = i >= 2 && i <= 3 && j >= 2 && j <= 3 && k >= 2 && k <= 3;
                // The two regions overlap at (2, 2, 2), where the value is 1 from either.
                const bool left = i <= 2 && j <= 2 && k <= 2 && !(i == 1 && j == 1 && k == 1);
                SCOPED_TRACE(testing::Message() << i << "," << j << "," << k);
                EXPECT_FLOAT_EQ(at(i, j, k), shifted || left ? 1.0f : 0.0f);
            }
}

TEST(SmoothMovingAverage3d, RefusedWindowsLeaveDataAlone)
{
    // One axis may have length 1, but not all three, as nothing would be averaged. The limit is
    // again the axis size less 2: k1 = 2 fails on 3 planes, and k3 = 4 fails on 5 words.
    const struct { int32_t k1, k2, k3; } cases[] = {
        {1, 1, 1}, {0, 2, 2}, {2, 0, 2}, {2, 2, -1}, {2, 2, 3}, {2, 2, 2} /* si1 = 3 */, {1, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k1 << "," << c.k2 << "," << c.k3);
        V x = ramp(60);   // 3 x 4 x 5
        EXPECT_FALSE(smooth_moving_average_3d(x.data(), 3, 4, 5, c.k1, c.k2, c.k3));
        expect_words(x, ramp(60));
    }
}

// ---------------------------------------------------------------------------
// Median filter, 1D.

struct Median1dCase {
    const char* what;
    V in;
    // The rank r counts from 1 at the smallest value, so r = k picks the largest.
    int32_t k, r;
    V out;
};

// Window i (0-based, i < n-k) puts its rank at point i + k/2; the others
// keep their values; the size stays.
TEST(SmoothMedian1d, RankOfEachWindowAtItsCentre)
{
    // In the first case 5.7, 1.2, 9.9 gives 5.7 on word 2, and word 6 keeps 8 because the window
    // 3.5, 8, 2.2 is not used. The fractions below 1 and the 3e10, which is beyond the range of
    // int32_t, would come out wrong if values were ranked as integers, the type of the scratch
    // words.
    const Median1dCase cases[] = {
        {"middle of three", {5.7f, 1.2f, 9.9f, 3.0f, 3.5f, 8.0f, 2.2f}, 3, 2,
         {5.7f, 5.7f, 3.0f, 3.5f, 3.5f, 8.0f, 2.2f}},
        {"equal values count in the rank", {2, 2, 7, 1, 1, 1, 4}, 3, 2, {2, 2, 2, 1, 1, 1, 4}},
        {"values below 1 in magnitude stay what they are", {-0.9f, 0.5f, -0.2f, 0.7f, 0.99f, -0.5f}, 3, 2,
         {-0.9f, -0.2f, 0.5f, 0.7f, 0.99f, -0.5f}},
        {"smallest", {-2.7f, 3.9f, -1.5f, 0.4f, 5.0f, -3.2f, 1}, 3, 1,
         {-2.7f, -2.7f, -1.5f, -1.5f, -3.2f, -3.2f, 1}},
        {"largest", {-2.7f, 3.9f, -1.5f, 0.4f, 5.0f, -3.2f, 1}, 3, 3, {-2.7f, 3.9f, 3.9f, 5.0f, 5.0f, -3.2f, 1}},
        {"even window, upper of the middle pair", {4, 1, 3, 2, 8, 6}, 4, 3, {4, 1, 3, 3, 8, 6}},
        {"huge and tiny magnitudes", {3e10f, -3e10f, 1e-8f, 2, 5, 7}, 2, 2, {3e10f, 3e10f, 1e-8f, 2, 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V x = c.in;
        std::vector<int32_t> scratch(16, 0);
        V pending(16, 0);
        EXPECT_TRUE(smooth_median_1d(x.data(), int32_t(x.size()), c.k, c.r, scratch.data(), 16, pending.data(), 16));
        expect_words(x, c.out);
    }
}

// A naive reference: every window sorted on its own, the result written
// into a copy of the input.
V median_reference(const V& in, int32_t rows, int32_t cols, int32_t k1, int32_t k2, int32_t r)
{
    // Results go into a copy because a window's centre is also read by later windows, which must
    // see the input values.
    V out = in;
    for (int32_t i = 0; i < rows - k1; ++i)
        for (int32_t j = 0; j < cols - k2; ++j) {
            V w;
            for (int32_t a = 0; a < k1; ++a)
                for (int32_t b = 0; b < k2; ++b) w.push_back(in[size_t(i + a) * cols + j + b]);
            std::sort(w.begin(), w.end());
            out[size_t(i + k1 / 2) * cols + j + k2 / 2] = w[size_t(r - 1)];
        }
    return out;
}

TEST(SmoothMedian, MatchesANaiveReferenceOnRandomData)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int t = 0; t < 40; ++t) {
        SCOPED_TRACE(t);
        // k falls in 2..n-2, since the remainder is at most n-4, and r in 1..k, so each draw is a
        // valid request and the call may be asserted to succeed.
        const int32_t n = 6 + int32_t(gen() % 30), k = 2 + int32_t(gen() % uint32_t(n - 3));
        const int32_t r = 1 + int32_t(gen() % uint32_t(k));
        V x(static_cast<size_t>(n));
        for (float& v : x) v = value(gen);
        V ref = x;
        for (int32_t i = 0; i < n - k; ++i) {
            V w(x.begin() + i, x.begin() + i + k);
            std::sort(w.begin(), w.end());
            ref[size_t(i + k / 2)] = w[size_t(r - 1)];
        }
        std::vector<int32_t> scratch(256, 0);
        V pending(256, 0);
        ASSERT_TRUE(smooth_median_1d(x.data(), n, k, r, scratch.data(), 256, pending.data(), 256));
        expect_words(x, ref);

        const int32_t si1 = 5 + int32_t(gen() % 8), si2 = 5 + int32_t(gen() % 8);
        // An axis has at most 12 points, so a block holds at most 10 * 10 = 100 words and fits the
        // 256 scratch words.
        const int32_t k1 = 2 + int32_t(gen() % uint32_t(si1 - 3)), k2 = 2 + int32_t(gen() % uint32_t(si2 - 3));
        const int32_t r2 = 1 + int32_t(gen() % uint32_t(k1 * k2));
        V m(size_t(si1) * si2);
        for (float& v : m) v = value(gen);
        const V ref2 = median_reference(m, si1, si2, k1, k2, r2);
        ASSERT_TRUE(smooth_median_2d(m.data(), si1, si2, k1, k2, r2, scratch.data(), 256, pending.data(), 256));
        expect_words(m, ref2);
    }
}

TEST(SmoothMedian1d, RefusedWindowOrRankLeavesData)
{
    // The scratch must hold the whole window, not just the rank: k = 3 with r = 2 fails on two
    // words. In the last case window 0 has its result on point 2, which windows 1 and 2 still
    // read, so results must wait in pending, and two words are too few.
    const struct { const char* what; int32_t k, r, scratch_len, pending_len; } cases[] = {
        {"window of one", 1, 1, 16, 16},
        {"window n-1", 7, 2, 16, 16},
        {"rank zero", 3, 0, 16, 16},
        {"rank above the window", 3, 4, 16, 16},
        {"rank above the scratch", 5, 5, 4, 16},
        {"window larger than the scratch", 3, 2, 2, 16},
        {"results held beyond the pending words", 4, 2, 16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V x = ramp(8);
        // The buffers are exactly as long as the lengths passed, so these lengths are true limits.
        std::vector<int32_t> scratch(size_t(c.scratch_len), 0);
        V pending(size_t(c.pending_len), 0);
        EXPECT_FALSE(smooth_median_1d(x.data(), 8, c.k, c.r, scratch.data(), c.scratch_len, pending.data(),
                                      c.pending_len));
        expect_words(x, ramp(8));
    }
}

// ---------------------------------------------------------------------------
// Median filter, 2D: 4 rows of 5.

const V kGrid = {9, 1, 5, 3, 7,
                 2, 8, 4, 6, 0,
                 1, 1, 9, 9, 2,
                 5, 5, 5, 5, 5};

TEST(SmoothMedian2d, RankOfEachBlockAtItsCentre)
{
    // The first 2x2 block holds 9, 1, 2, 8; its second smallest, 2, lands on row 2, column 2. With
    // three columns the first block's largest is 9. Only two starts fit the rule j < 5 - 3, so
    // column 4 keeps its 6.
    const struct { const char* what; int32_t k1, k2, r; V out; } cases[] = {
        {"second of 2x2", 2, 2, 2, {9, 1, 5, 3, 7,
                                    2, 2, 4, 4, 0,
                                    1, 1, 4, 6, 2,
                                    5, 5, 5, 5, 5}},
        {"largest of 2 rows by 3 columns", 2, 3, 6, {9, 1, 5, 3, 7,
                                                     2, 9, 8, 6, 0,
                                                     1, 9, 9, 9, 2,
                                                     5, 5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V x = kGrid;
        std::vector<int32_t> scratch(16, 0);
        V pending(16, 0);
        EXPECT_TRUE(smooth_median_2d(x.data(), 4, 5, c.k1, c.k2, c.r, scratch.data(), 16, pending.data(), 16));
        expect_words(x, c.out);
    }
}

TEST(SmoothMedian2d, RefusedWindowOrRankLeavesData)
{
    // The rank is limited by the block's k1 * k2 words, so 5 is too high for 2x2, and a 2x3 block
    // needs 6 scratch words where 5 are given. In the last case each row of windows yields 5 - 2 =
    // 3 results, and two such rows exceed the 5 pending words.
    const struct { const char* what; int32_t k1, k2, r, scratch_len, pending_len; } cases[] = {
        {"one row", 1, 2, 1, 16, 16},
        {"one column", 2, 1, 1, 16, 16},
        {"rows si1-1", 3, 2, 1, 16, 16},
        {"columns si2-1", 2, 4, 1, 16, 16},
        {"rank zero", 2, 2, 0, 16, 16},
        {"rank above the block", 2, 2, 5, 16, 16},
        {"block larger than the scratch", 2, 3, 2, 5, 16},
        {"result rows beyond the pending words", 2, 2, 2, 16, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V x = kGrid;
        std::vector<int32_t> scratch(size_t(c.scratch_len), 0);
        V pending(size_t(c.pending_len), 0);
        EXPECT_FALSE(smooth_median_2d(x.data(), 4, 5, c.k1, c.k2, c.r, scratch.data(), c.scratch_len,
                                      pending.data(), c.pending_len));
        expect_words(x, kGrid);
    }
}

} // namespace
