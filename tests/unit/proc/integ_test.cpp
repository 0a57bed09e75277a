// The pieces of integration against hand-worked cases: the order of the
// ring points, the walk rule on a triangle, the neighbour count, the
// conflict rule of two growing regions, and the volumes with their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "proc/integ.hpp"
#include "proc/peaks.hpp"

namespace {

TEST(IntegRingPoints, EightDPointsInTheStatedOrder)
{
    // d = 1 around row 5, column 5.
    std::vector<int32_t> f2(8), f1(8);
    integ_ring_points(f2.data(), f1.data(), 5, 5, 1);
    const std::vector<std::pair<int, int>> want = {{5, 6}, {5, 4}, {6, 5}, {4, 5}, {6, 6}, {6, 4}, {4, 4}, {4, 6}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(f1[k], want[k].first) << k;
        EXPECT_EQ(f2[k], want[k].second) << k;
    }
    // Every d: 8d distinct points, all at Chebyshev distance d.
    for (int32_t d = 1; d <= 6; ++d) {
        std::vector<int32_t> c(8 * d), r(8 * d);
        integ_ring_points(c.data(), r.data(), 20, 30, d);
        std::vector<std::pair<int, int>> seen;
        for (int32_t k = 0; k < 8 * d; ++k) {
            EXPECT_EQ(std::max(std::abs(c[k] - 20), std::abs(r[k] - 30)), d);
            seen.push_back({r[k], c[k]});
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    }
    // d = 2: the column c2+2 comes first, rows c1-1 .. c1+1.
    std::vector<int32_t> c(16), r(16);
    integ_ring_points(c.data(), r.data(), 5, 5, 2);
    EXPECT_EQ(c[0], 7);
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(r[2], 6);
    EXPECT_EQ(c[12], 7);   // first corner (c1+d, c2+d)
    EXPECT_EQ(r[12], 7);
}

TEST(IntegWalk, TriangleStopsAtEachRule)
{
    //                     1  2  3  4   5  6  7  8  9
    const std::vector<float> d = {0.5f, 1, 3, 6, 10, 6, 4, 5, 1};
    struct Case {
        const char* what;
        IntegSettings st;
        int dir;
        int64_t want;
    } cases[] = {
        {"falls to the edge of the data", {100, 0, -1, 1, 0}, -1, 1},
        {"threshold 1 keeps the point of 1", {100, 0, 1, 1, 0}, -1, 2},
        {"factor 4: at least 2.5", {4, 0, -1, 1, 0}, -1, 3},
        {"a rise ends the walk at slope 0", {100, 0, -1, 1, 0}, +1, 7},
        {"slope 1 allows the rise of 1", {100, 1, -1, 1, 0}, +1, 9},
        {"minima with sign -1 on the negated view", {100, 0, -100, -1, 0}, +1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float p = c.st.work(d[4]);
        EXPECT_EQ(integ_walk(d.data(), 1, 5, c.dir, 1, 9, p, c.st), c.want);
    }
}

TEST(IntegNeighbours, OutsideCountsAsUnlabelled)
{
    // 3 x 3 mask, label 2 on the left column.
    const std::vector<float> m = {2, 0, 0, 2, 0, 1, 2, 1, 0};
    EXPECT_EQ(integ_count_neighbours4(m.data(), 3, 3, 1, 1, 2), 1);   // corner: (2,1) only
    EXPECT_EQ(integ_count_neighbours4(m.data(), 3, 3, 2, 2, 2), 1);
    EXPECT_EQ(integ_count_neighbours4(m.data(), 3, 3, 3, 3, 1), 2);
    EXPECT_EQ(integ_count_neighbours4(m.data(), 3, 3, 2, 2, 1), 2);
}

PeakTable2D table(const std::vector<std::pair<float, float>>& rc)
{
    PeakTable2D t;
    for (auto* c : {&t.pk2d_f2f, &t.pk2d_f2w, &t.pk2d_a, &t.pk2d_f1f, &t.pk2d_f1w, &t.pk2d_aerr, &t.pk2d_t})
        c->assign(8, 0.0f);
    for (size_t k = 0; k < rc.size(); ++k) {
        t.pk2d_f1f[k] = rc[k].first;
        t.pk2d_f2f[k] = rc[k].second;
        t.pk2d_f1w[k] = t.pk2d_f2w[k] = 3;
    }
    t.npk2d = (int32_t)rc.size();
    return t;
}

// 7 x 7, two peaks on the middle row; the point between them is reached
// by both in ring 2.
struct TwoPeaks {
    std::vector<float> data = std::vector<float>(49, 0.0f), mask = std::vector<float>(49, 0.0f);
    std::vector<int32_t> ring = std::vector<int32_t>(64);
    float& at(int r, int c) { return data[(r - 1) * 7 + c - 1]; }
    float label(int r, int c) const { return mask[(r - 1) * 7 + c - 1]; }
    void grow(const PeakTable2D& t, int radius)
    {
        Amoeba a;
        a.data = data.data();
        a.mask = mask.data();
        a.si1 = a.si2 = 7;
        a.st = IntegSettings{10, 0, 0, 1, 0};
        a.ring = ring.data();
        ASSERT_TRUE(integ_amoeba_2d(a, t, radius));
    }
};

TEST(IntegAmoeba, ConflictRule)
{
    {
        SCOPED_TRACE("equal slopes: the peak growing at that moment wins");
        TwoPeaks g;
        for (auto [c, v] : {std::pair{2, 8.0f}, {3, 4.0f}, {4, 2.0f}, {5, 4.0f}, {6, 8.0f}}) g.at(4, c) = v;
        PeakTable2D t = table({{4, 2}, {4, 6}});
        g.grow(t, 2);
        EXPECT_EQ(g.label(4, 3), 1);
        EXPECT_EQ(g.label(4, 4), 2);
        EXPECT_EQ(g.label(4, 5), 2);
    }
    {
        SCOPED_TRACE("the smaller slope from the first peak keeps the point");
        TwoPeaks g;
        // Peak 2 climbs less steeply to the middle point: seen from peak 1
        // the slope there is steeper (more negative) and peak 1 keeps it.
        for (auto [c, v] : {std::pair{2, 8.0f}, {3, 6.0f}, {4, 1.0f}, {5, 2.0f}, {6, 8.0f}}) g.at(4, c) = v;
        PeakTable2D t = table({{4, 2}, {4, 6}});
        g.grow(t, 2);
        EXPECT_EQ(g.label(4, 4), 1);
    }
}

TEST(IntegVolumes, SumsShiftsAndErrors)
{
    PeakTable2D t = table({{1, 1}, {1, 2}, {1, 3}});
    const std::vector<float> data = {5, 3, 0, 2};
    const std::vector<float> mask = {1, 1, 3, 0};   // peak 2 owns nothing, peak 3 a zero
    integ_volumes_2d(data.data(), mask.data(), 4, 2.0f, 0.5f, 1, t);
    EXPECT_EQ(t.pk2d_a[0], 8.0f - 2 * 0.5f);
    EXPECT_FLOAT_EQ(t.pk2d_aerr[0], (float)(std::sqrt(2.0) * 2.0) * 100.0f / 7.0f);
    EXPECT_EQ(t.pk2d_a[1], 0.0f);
    EXPECT_EQ(t.pk2d_aerr[1], -1000.0f);
    EXPECT_EQ(t.pk2d_aerr[2], -1000.0f);
    // A stale label past the table, or a shift that takes the volume to
    // exactly 0, must not index outside nor divide by 0.
    const std::vector<float> stale = {1, 7, -2, 1};
    integ_volumes_2d(data.data(), stale.data(), 4, 1.0f, 3.5f, 1, t);
    EXPECT_EQ(t.pk2d_a[0], 0.0f);
    EXPECT_EQ(t.pk2d_aerr[0], -1000.0f);
}

} // namespace
