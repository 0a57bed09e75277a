// The contour tracer against hand-worked cells, a naive count of crossed
// edges, and the block and line limits.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "gui/contour_trace.hpp"

namespace {

struct Pt {
    float x, y;
    bool operator==(const Pt&) const = default;
};

class Recorder : public ContourSink {
public:
    std::vector<std::vector<Pt>> lines;
    std::vector<int> levels_begun;   // k, negated for the negative pass
    int blocks = 0;
    int stop_after_levels = -1;      // stop() true once this many levels ran

    void begin_level(int k, int, bool negative) override { levels_begun.push_back(negative ? -k : k); }
    void line(int count, const float* x, const float* y) override
    {
        std::vector<Pt> l;
        for (int i = 0; i < count; ++i) l.push_back({x[i], y[i]});
        lines.push_back(l);
    }
    void end_block() override { ++blocks; }
    bool stop() override
    {
        return stop_after_levels >= 0 && (int)levels_begun.size() >= stop_after_levels;
    }
};

// A real matrix of rows x cols, row by row; v(r, c) 0-based.
struct Matrix {
    int rows, cols;
    std::vector<float> v;
    Matrix(int r, int c, float fill = 0.0f) : rows(r), cols(c), v((size_t)r * c, fill) {}
    float& at(int r, int c) { return v[(size_t)r * cols + c]; }
    ContourGrid grid() const
    {
        ContourGrid g;
        g.data = v.data();
        g.stride = cols;
        g.nc = cols;
        g.nr = rows;
        return g;
    }
};

Recorder trace(const Matrix& m, std::vector<float> levels, int sign = 1)
{
    Recorder rec;
    contour_trace(m.grid(), levels.data(), (int)levels.size(), sign, rec);
    return rec;
}

void expect_near(const Pt& got, Pt want)
{
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
}

TEST(ContourTrace, OneCellCutsTheUpperRightCorner)
{
    Matrix m(2, 2);
    m.at(1, 1) = 10.0f;
    for (float level : {2.5f, 4.0f, 9.0f}) {
        Recorder rec = trace(m, {level});
        ASSERT_EQ(rec.lines.size(), 1u) << level;
        ASSERT_EQ(rec.lines[0].size(), 2u);
        // From the right edge to the top edge.
        expect_near(rec.lines[0][0], {1.0f, level / 10.0f});
        expect_near(rec.lines[0][1], {level / 10.0f, 1.0f});
    }
}

TEST(ContourTrace, SaddleGivesTwoSeparateSegments)
{
    Matrix m(2, 2);
    m.at(0, 0) = 10.0f;
    m.at(1, 1) = 10.0f;
    Recorder rec = trace(m, {5.0f});
    ASSERT_EQ(rec.lines.size(), 2u);
    ASSERT_EQ(rec.lines[0].size(), 2u);
    ASSERT_EQ(rec.lines[1].size(), 2u);
    // Left-bottom pair first, then right-top.
    expect_near(rec.lines[0][0], {0.0f, 0.5f});
    expect_near(rec.lines[0][1], {0.5f, 0.0f});
    expect_near(rec.lines[1][0], {1.0f, 0.5f});
    expect_near(rec.lines[1][1], {0.5f, 1.0f});
}

TEST(ContourTrace, SampleOnTheLevelCrossesNothing)
{
    // One cell with a corner on the level: three crossings at most, no line.
    Matrix one(2, 2);
    one.at(1, 1) = 10.0f;
    one.at(0, 1) = 5.0f;
    EXPECT_TRUE(trace(one, {5.0f}).lines.empty());

    // A line that runs into such a cell ends at its edge.
    Matrix m(2, 3);
    m.at(0, 2) = 5.0f;
    m.at(1, 0) = m.at(1, 1) = m.at(1, 2) = 10.0f;
    Recorder rec = trace(m, {5.0f});
    ASSERT_EQ(rec.lines.size(), 1u);
    ASSERT_EQ(rec.lines[0].size(), 2u);
    expect_near(rec.lines[0][0], {0.0f, 0.5f});
    expect_near(rec.lines[0][1], {1.0f, 0.5f});
}

TEST(ContourTrace, HundredColumnsTakeTwoBlocksSharingAColumn)
{
    Matrix m(2, 100);
    for (int c = 0; c < 100; ++c) m.at(1, c) = 10.0f;
    Recorder rec = trace(m, {5.0f});
    EXPECT_EQ(rec.blocks, 2);
    ASSERT_EQ(rec.lines.size(), 2u);
    // First block: positions 0..63; the second 63..99 (36 samples, 35 cells).
    ASSERT_EQ(rec.lines[0].size(), 64u);
    ASSERT_EQ(rec.lines[1].size(), 37u);
    for (int i = 0; i < 64; ++i) expect_near(rec.lines[0][i], {(float)i, 0.5f});
    for (int i = 0; i < 37; ++i) expect_near(rec.lines[1][i], {(float)(63 + i), 0.5f});
}

// A snake of two-row strips joined alternately at the right and the left
// end: its border is one closed line of far more than 512 points.
Matrix snake()
{
    Matrix m(64, 64);
    for (int k = 0; 3 * k + 2 <= 62; ++k) {
        for (int c = 1; c <= 62; ++c) m.at(3 * k + 1, c) = m.at(3 * k + 2, c) = 10.0f;
        if (3 * k + 4 <= 62) m.at(3 * k + 3, k % 2 == 0 ? 62 : 1) = 10.0f;
    }
    return m;
}

int naive_crossed_edges(Matrix& m, float level)
{
    int n = 0;
    auto crosses = [&](float a, float b) { return (a > level && b < level) || (a < level && b > level); };
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c) {
            if (c + 1 < m.cols && crosses(m.at(r, c), m.at(r, c + 1))) ++n;
            if (r + 1 < m.rows && crosses(m.at(r, c), m.at(r + 1, c))) ++n;
        }
    return n;
}

TEST(ContourTrace, LongLineComesInJoinedPiecesOfAtMost512Points)
{
    Matrix m = snake();
    const int edges = naive_crossed_edges(m, 5.0f);
    ASSERT_GT(edges, 1200);
    Recorder rec = trace(m, {5.0f});
    ASSERT_GE(rec.lines.size(), 3u);
    size_t total = 0;
    for (size_t i = 0; i < rec.lines.size(); ++i) {
        EXPECT_LE(rec.lines[i].size(), 512u);
        if (i + 1 < rec.lines.size()) {
            EXPECT_EQ(rec.lines[i].size(), 512u);
            EXPECT_EQ(rec.lines[i].back(), rec.lines[i + 1].front()) << "piece " << i;
        }
        total += rec.lines[i].size();
    }
    // One closed line through every crossed edge once: it ends where it began.
    EXPECT_EQ(rec.lines.front().front(), rec.lines.back().back());
    EXPECT_EQ(total, (size_t)edges + 1 + (rec.lines.size() - 1));
}

// Every point lies on a crossed edge at the interpolated place, over the
// blocks of a larger map, and every crossed edge of the map is reached.
TEST(ContourTrace, EveryCrossedEdgeOverManyBlocks)
{
    Matrix m(150, 170);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            m.at(r, c) = 50.0f * std::sin(0.11f * (float)c) * std::cos(0.07f * (float)r) + 0.01f * (float)c;
    for (float level : {7.0f, 23.0f, -13.0f}) {
        Recorder rec = trace(m, {std::fabs(level)}, level < 0 ? -1 : 1);
        // Edge keys: 2 (r cols + c) for the edge right of (r, c), + 1 for the one above.
        std::set<long> seen, want;
        for (auto& l : rec.lines) {
            for (size_t i = 0; i < l.size(); ++i) {
                const Pt& p = l[i];
                EXPECT_TRUE(i == 0 || !(p == l[i - 1])) << "repeated point";
                float fx = std::floor(p.x), fy = std::floor(p.y);
                int r = (int)fy, c = (int)fx;
                float a, b, t;
                if (p.x == fx) {
                    a = m.at(r, c);
                    b = m.at(r + 1, c);
                    t = p.y - fy;
                    seen.insert(2L * (r * m.cols + c) + 1);
                } else {
                    ASSERT_EQ(p.y, fy);
                    a = m.at(r, c);
                    b = m.at(r, c + 1);
                    t = p.x - fx;
                    seen.insert(2L * (r * m.cols + c));
                }
                EXPECT_NEAR(a + t * (b - a), level, 1e-3f);
            }
        }
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c) {
                auto crosses = [&](float a, float b) { return (a > level && b < level) || (a < level && b > level); };
                if (c + 1 < m.cols && crosses(m.at(r, c), m.at(r, c + 1))) want.insert(2L * (r * m.cols + c));
                if (r + 1 < m.rows && crosses(m.at(r, c), m.at(r + 1, c))) want.insert(2L * (r * m.cols + c) + 1);
            }
        EXPECT_GT(want.size(), 100u);
        EXPECT_EQ(seen, want) << level;
    }
}

TEST(ContourTrace, SignPassesAndLevelCounts)
{
    // A peak and a dip in one block: one closed line per level around each.
    Matrix m(40, 40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c) {
            float dp = std::hypot((float)r - 10.5f, (float)c - 10.5f);
            float dn = std::hypot((float)r - 28.5f, (float)c - 28.5f);
            m.at(r, c) = std::max(0.0f, 100.0f - 10.0f * dp) - std::max(0.0f, 100.0f - 10.0f * dn);
        }
    float levels[8];
    ASSERT_EQ(contour_levels(100.0f, 1.0f, 8, 1.0f, levels), 8);
    struct Case {
        int sign;
        size_t lines;
    } cases[] = {{1, 8}, {-1, 8}, {0, 16}};
    for (const Case& k : cases) {
        Recorder rec;
        contour_trace(m.grid(), levels, 8, k.sign, rec);
        EXPECT_EQ(rec.lines.size(), k.lines) << k.sign;
        for (auto& l : rec.lines) {
            Pt p = l.front();
            bool near_peak = std::hypot(p.x - 10.5f, p.y - 10.5f) < 12.0f;
            if (k.sign != 0) {
                EXPECT_EQ(near_peak, k.sign == 1);
            }
            EXPECT_EQ(l.front(), l.back());   // closed
        }
    }
}

TEST(ContourTrace, LevelRules)
{
    float l[64];
    ASSERT_EQ(contour_levels(3200.0f, 2.0f, 1, 1.0f, l), 1);
    EXPECT_FLOAT_EQ(l[0], 50.0f);
    ASSERT_EQ(contour_levels(3200.0f, 1.0f, 4, 2.0f, l), 4);
    EXPECT_FLOAT_EQ(l[0], 100.0f);
    EXPECT_FLOAT_EQ(l[1], 200.0f);
    EXPECT_FLOAT_EQ(l[2], 400.0f);
    EXPECT_FLOAT_EQ(l[3], 800.0f);
    ASSERT_EQ(contour_levels(3200.0f, 1.0f, 3, 0.5f, l), 3);   // loga <= 1: equidistant
    EXPECT_FLOAT_EQ(l[2], 300.0f);
    EXPECT_EQ(contour_levels(1.0f, 1.0f, 100, 1.0f, l), 64);

    EXPECT_EQ(contour_level_colour(8, 8, false), 63);
    EXPECT_EQ(contour_level_colour(1, 8, false), 35);
    EXPECT_EQ(contour_level_colour(1, 64, false), 32);
    EXPECT_EQ(contour_level_colour(8, 8, true), 0);
    EXPECT_EQ(contour_level_colour(1, 64, true), 30);
}

TEST(ContourTrace, BlockEndsEarlyOnlyBeyondItsFirstSample)
{
    float levels[8];
    contour_levels(100.0f, 1.0f, 8, 1.0f, levels);
    struct Case {
        float fill;
        int sign;
        size_t begun;
    } cases[] = {
        {0.0f, 1, 1},     // nothing found above v(1,1): one level only
        {0.0f, -1, 1},    // nor below it
        {100.0f, 1, 8},   // the levels stay below v(1,1): all are tried
        {-100.0f, -1, 8},
    };
    for (const Case& k : cases) {
        Matrix m(10, 10, k.fill);
        Recorder rec = trace(m, std::vector<float>(levels, levels + 8), k.sign);
        EXPECT_EQ(rec.levels_begun.size(), k.begun) << k.fill << " " << k.sign;
        EXPECT_TRUE(rec.lines.empty());
    }
}

TEST(ContourTrace, StopEndsAfterTheCurrentLevel)
{
    Matrix m(2, 2);
    m.at(1, 1) = 10.0f;
    Recorder rec;
    rec.stop_after_levels = 1;
    float levels[] = {2.0f, 4.0f, 6.0f};
    EXPECT_FALSE(contour_trace(m.grid(), levels, 3, 0, rec));
    EXPECT_EQ(rec.lines.size(), 1u);
    EXPECT_EQ(rec.levels_begun.size(), 1u);
    EXPECT_EQ(rec.blocks, 0);
}

TEST(ContourTrace, GridSamplesEverySecondValueOfAWindow)
{
    // A 6 x 8 matrix; the window starts at row 1, column 2, steps 2 and 2.
    Matrix m(6, 8);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) m.at(r, c) = (float)(100 * r + c);
    ContourGrid g = m.grid();
    g.x0 = 2;
    g.y0 = 1;
    g.cs = g.rs = 2;
    g.nc = 3;
    g.nr = 2;
    ContourBlock b;
    contour_fill_block(g, 0, 0, b);
    EXPECT_EQ(b.m, 2);
    EXPECT_EQ(b.p, 3);
    EXPECT_EQ(b.v[0], 102.0f);
    EXPECT_EQ(b.v[2], 106.0f);
    EXPECT_EQ(b.v[CONTOUR_BLOCK + 1], 304.0f);
    EXPECT_EQ(b.v[3], 0.0f);   // outside the window
}

} // namespace
