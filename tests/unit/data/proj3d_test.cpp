// 3D projections against a naive reference over every point of the cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "data/proj3d.hpp"

namespace {

struct Cube {
    int32_t n1, n2, n3;
    std::vector<float> w;
    float at(int i, int j, int k) const { return w[((i - 1) * n2 + (j - 1)) * n3 + (k - 1)]; }
};

// Small integers (exact sums in float), with signs mixed and no two equal,
// so that a maximum taken over the wrong points shows.
Cube make_cube(int32_t n1, int32_t n2, int32_t n3)
{
    Cube c{n1, n2, n3, std::vector<float>(size_t(n1) * n2 * n3)};
    uint32_t s = 12345;
    for (size_t p = 0; p < c.w.size(); ++p) {
        s = s * 1103515245u + 12345u;
        int v = int((s >> 16) % 2001) - 1000;
        c.w[p] = float(v) + float(p) / 4096.0f;   // distinct, still exact in float
    }
    return c;
}

// Reference: the projected plane as rows x cols, point by point.
std::vector<float> reference(const Cube& c, int axis, int first, int last, bool take_max)
{
    int rows = axis == 1 ? c.n2 : c.n1;
    int cols = axis == 3 ? c.n2 : c.n3;
    std::vector<float> out(size_t(rows) * cols);
    for (int r = 1; r <= rows; ++r)
        for (int q = 1; q <= cols; ++q) {
            double acc = 0;
            float best = 0;
            for (int t = first; t <= last; ++t) {
                float v = axis == 1 ? c.at(t, r, q) : axis == 2 ? c.at(r, t, q) : c.at(r, q, t);
                acc += v;
                best = t == first ? v : std::max(best, v);
            }
            out[size_t(r - 1) * cols + (q - 1)] = take_max ? best : float(acc);
        }
    return out;
}

struct Case {
    int32_t n1, n2, n3;
    int axis, first, last;
};

const Case kCases[] = {
    {4, 5, 6, 1, 1, 4},   // whole range along each axis
    {4, 5, 6, 2, 1, 5},
    {4, 5, 6, 3, 1, 6},
    {4, 5, 6, 1, 2, 3},   // part ranges
    {4, 5, 6, 2, 3, 5},
    {4, 5, 6, 3, 2, 4},
    {3, 1, 7, 2, 1, 1},   // a single plane gives the plane itself
    {1, 4, 3, 1, 1, 1},
    {6, 3, 2, 3, 2, 2},
    {2, 8, 1, 2, 4, 7},
};

TEST(Proj3d, SumMatchesNaiveSum)
{
    for (const Case& k : kCases) {
        Cube c = make_cube(k.n1, k.n2, k.n3);
        std::vector<float> want = reference(c, k.axis, k.first, k.last, false);
        std::vector<float> out(want.size() + 3, -7.5f);
        proj3d_sum(out.data(), c.w.data(), k.n1, k.n2, k.n3, k.axis, k.first, k.last);
        for (size_t p = 0; p < want.size(); ++p)
            EXPECT_FLOAT_EQ(out[p], want[p]) << "axis " << k.axis << " point " << p;
        for (size_t p = want.size(); p < out.size(); ++p)
            EXPECT_EQ(out[p], -7.5f) << "written past the plane, axis " << k.axis;
    }
}

TEST(Proj3d, MaxMatchesNaiveMaximum)
{
    for (const Case& k : kCases) {
        Cube c = make_cube(k.n1, k.n2, k.n3);
        std::vector<float> want = reference(c, k.axis, k.first, k.last, true);
        std::vector<float> out(want.size() + 3, -7.5f);
        proj3d_max(out.data(), c.w.data(), k.n1, k.n2, k.n3, k.axis, k.first, k.last);
        for (size_t p = 0; p < want.size(); ++p)
            EXPECT_EQ(out[p], want[p]) << "axis " << k.axis << " point " << p;
        for (size_t p = want.size(); p < out.size(); ++p)
            EXPECT_EQ(out[p], -7.5f) << "written past the plane, axis " << k.axis;
    }
}

// The maximum is the largest value, not the largest magnitude.
TEST(Proj3d, MaxOfNegativePlanesIsTheLeastNegative)
{
    // 2 x 1 x 2 cube: planes (-5, -1) and (-3, -4).
    const float cube[] = {-5, -1, -3, -4};
    float out[2] = {};
    proj3d_max(out, cube, 2, 1, 2, 1, 1, 2);
    EXPECT_EQ(out[0], -3);
    EXPECT_EQ(out[1], -1);
}

TEST(Proj3d, OtherAxisLeavesOutputUntouched)
{
    Cube c = make_cube(2, 3, 4);
    for (int axis : {0, 4, -1}) {
        std::vector<float> out(24, 9.0f);
        proj3d_sum(out.data(), c.w.data(), 2, 3, 4, axis, 1, 2);
        proj3d_max(out.data(), c.w.data(), 2, 3, 4, axis, 1, 2);
        for (float v : out) EXPECT_EQ(v, 9.0f);
    }
}

} // namespace
