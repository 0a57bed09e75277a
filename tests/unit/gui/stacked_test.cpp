// The stacked plot's tracing through a recording sink: positions, the
// horizon that hides rows behind earlier ones, the exact cuts where a row
// crosses the horizon, and the checks that draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gui/stacked.hpp"

namespace {

struct Piece {
    bool start;
    float x1, y1, x2, y2;
};

class Recorder : public StackedSink {
public:
    std::vector<Piece> pieces;
    std::vector<int> lines;
    int stop_after = 0;
    void start(float x, float y) override { pieces.push_back({true, x, y, x, y}); }
    void segment(float x1, float y1, float x2, float y2) override { pieces.push_back({false, x1, y1, x2, y2}); }
    bool line_done(int k) override
    {
        lines.push_back(k);
        return stop_after == 0 || k < stop_after;
    }
};

struct StackedRun {
    StackedCheck check;
    StackedPlan plan;
    Recorder rec;
};

StackedRun trace(const std::vector<float>& data, int si1, int si2, int itype, const StackedSettings& s,
          int64_t room = 32768, int stop_after = 0)
{
    StackedRun r;
    r.rec.stop_after = stop_after;
    r.check = stacked_plan(data.data(), si1, si2, itype, s, room, r.plan);
    if (r.check == StackedCheck::ok) {
        std::vector<float> horizon((size_t)stacked_horizon_entries(r.plan, s) + 1, 12345.0f);
        stacked_trace(data.data(), si2, r.plan, s, horizon.data(), r.rec);
        EXPECT_EQ(horizon.back(), 12345.0f) << "written past the entries the plan asked for";
    }
    return r;
}

void expect_piece(const Piece& p, bool start, float x1, float y1, float x2, float y2)
{
    EXPECT_EQ(p.start, start);
    EXPECT_NEAR(p.x1, x1, 1e-5);
    EXPECT_NEAR(p.y1, y1, 1e-5);
    EXPECT_NEAR(p.x2, x2, 1e-5);
    EXPECT_NEAR(p.y2, y2, 1e-5);
}

// Three rows of four points: cx 3 (dx 0.75), cy 4, stdy 1, no shift.
// Row 1 peaks at point 2; row 2's peak is lower than row 1's, so it
// disappears behind it; row 3 rises again at point 3.
TEST(StackedTrace, RowsBehindEarlierOnesAreCutAtTheHorizon)
{
    std::vector<float> m = {0, 4, 0, 0,   //
                            0, 2, 0, 0,   //
                            0, 0, 4, 0};
    StackedSettings s;
    s.cx = 3;
    s.cy = 4;
    s.stdy = 1;
    s.stshift = 0;
    StackedRun r = trace(m, 3, 4, 0, s);
    ASSERT_EQ(r.check, StackedCheck::ok);
    EXPECT_EQ(r.plan.lines, 3);
    EXPECT_EQ(r.plan.points, 4);
    EXPECT_FLOAT_EQ(r.plan.dx, 0.75f);
    EXPECT_FLOAT_EQ(r.plan.f, 1.0f);
    const std::vector<Piece>& p = r.rec.pieces;
    ASSERT_EQ(p.size(), 14u);
    // Row 1: all above the starting horizon.
    expect_piece(p[0], true, 0.75, 1, 0.75, 1);
    expect_piece(p[1], false, 0.75, 1, 1.5, 5);
    expect_piece(p[2], false, 1.5, 5, 2.25, 1);
    expect_piece(p[3], false, 2.25, 1, 3, 1);
    // Row 2 (2, 4, 2, 2): point 2 lies under row 1's peak. The cuts are
    // where (0.75,2)-(1.5,4) meets (0.75,1)-(1.5,5) and where (1.5,4)-(2.25,2)
    // meets (1.5,5)-(2.25,1): both at height 3.
    expect_piece(p[4], true, 0.75, 2, 0.75, 2);
    expect_piece(p[5], false, 0.75, 2, 1.125, 3);
    expect_piece(p[6], true, 1.875, 3, 1.875, 3);
    expect_piece(p[7], false, 1.875, 3, 2.25, 2);
    expect_piece(p[8], false, 2.25, 2, 3, 2);
    // Row 3 (3, 3, 7, 3): its flat start meets row 1's rising flank at
    // x 1 (the horizon at point 2 is still row 1's 5); it reappears where
    // (1.5,3)-(2.25,7) crosses (1.5,5)-(2.25,2), at x 1.5 + 0.75 * 2/7.
    expect_piece(p[9], true, 0.75, 3, 0.75, 3);
    expect_piece(p[10], false, 0.75, 3, 1, 3);
    const float xc = 1.5f + 0.75f * 2.0f / 7.0f;
    expect_piece(p[11], true, xc, 3 + 4.0f * 2.0f / 7.0f, xc, 3 + 4.0f * 2.0f / 7.0f);
    expect_piece(p[12], false, xc, 3 + 4.0f * 2.0f / 7.0f, 2.25, 7);
    expect_piece(p[13], false, 2.25, 7, 3, 3);
    EXPECT_EQ(r.rec.lines, (std::vector<int>{1, 2, 3}));
}

TEST(StackedTrace, ARowWhollyBelowTheHorizonDrawsNothingAndEqualIsVisible)
{
    // Row 2 sits exactly on row 1 (stdy 0): equal heights are visible.
    // Row 3 is lower than both everywhere: nothing of it is drawn.
    std::vector<float> m = {1, 1, 1,   //
                            1, 1, 1,   //
                            -1, -1, -1};
    StackedSettings s;
    s.cx = 3;
    s.cy = 2;
    s.stdy = 0;
    s.stshift = 0;
    StackedRun r = trace(m, 3, 3, 0, s);
    ASSERT_EQ(r.check, StackedCheck::ok);
    ASSERT_EQ(r.rec.pieces.size(), 6u);
    for (int k = 0; k < 2; ++k) {
        expect_piece(r.rec.pieces[3 * k], true, 1, 2, 1, 2);
        expect_piece(r.rec.pieces[3 * k + 2], false, 2, 2, 3, 2);
    }
}

TEST(StackedTrace, ANegativeShiftStartsTheFirstRowFarRightAndEndsNearZero)
{
    // 100 rows of 2 points, stshift -0.5: the first row starts 50 points
    // to the right, each later one half a point further left.
    std::vector<float> m(200, 1.0f);
    StackedSettings s;
    s.cx = 2;
    s.cy = 1;
    s.stdy = 1;
    s.stshift = -0.5f;
    StackedRun r = trace(m, 100, 2, 0, s);
    ASSERT_EQ(r.check, StackedCheck::ok);
    std::vector<float> first_x;
    for (const Piece& p : r.rec.pieces)
        if (p.start) first_x.push_back(p.x1);
    ASSERT_EQ(first_x.size(), 100u);
    EXPECT_FLOAT_EQ(first_x[0], 51.0f);    // dx 1, point 1 of shift 50
    EXPECT_FLOAT_EQ(first_x[1], 50.0f);    // trunc(49.5)
    EXPECT_FLOAT_EQ(first_x[2], 50.0f);    // trunc(49)
    EXPECT_FLOAT_EQ(first_x[99], 1.0f);    // trunc(0.5)
    EXPECT_EQ(stacked_horizon_entries(r.plan, s), 52);
}

TEST(StackedTrace, SkewAndComplexAxesTakeEveryOtherValue)
{
    // F2 complex (itype 1): 8 words are 4 points, only the real parts.
    // F1 complex too (itype 3) with stskip 1: every other row.
    std::vector<float> m(4 * 8, 99.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; c += 2) m[(size_t)(r * 8 + c)] = (r == 2 && c == 4) ? 2.0f : 0.5f;
    for (int c = 0; c < 8; c += 2) m[(size_t)(8 + c)] = 1000.0f;   // row 2 is an imaginary row
    StackedSettings s;
    s.cx = 4;
    s.cy = 2;
    s.stdy = 10;
    s.stshift = 0;
    s.stskew = 0.25f;
    StackedRun r = trace(m, 4, 8, 3, s);
    ASSERT_EQ(r.check, StackedCheck::ok);
    EXPECT_EQ(r.plan.cs, 2);
    EXPECT_EQ(r.plan.rs, 2);
    EXPECT_EQ(r.plan.lines, 2);
    EXPECT_EQ(r.plan.points, 4);
    EXPECT_FLOAT_EQ(r.plan.f, 1.0f);   // scale x cy / 2
    // Skew base cx x stskew = 1; each point 0.25 x dx lower than the last.
    ASSERT_EQ(r.rec.pieces.size(), 8u);
    // dx = cx x 2 / 8 = 1.
    expect_piece(r.rec.pieces[0], true, 1, 11.5, 1, 11.5);
    expect_piece(r.rec.pieces[3], false, 3, 11.0, 4, 10.75);
    expect_piece(r.rec.pieces[5], false, 1, 21.5, 2, 21.25);
    expect_piece(r.rec.pieces[6], false, 2, 21.25, 3, 22.5);
    expect_piece(r.rec.pieces[7], false, 3, 22.5, 4, 20.75);
}

TEST(StackedTrace, HeightsAreHeldAtCy)
{
    std::vector<float> m = {10, -1, 0};
    StackedSettings s;
    s.cx = 3;
    s.cy = -2;   // only its size counts
    s.stdy = 0;
    s.scale = 4;
    StackedRun r = trace(m, 1, 3, 0, s);
    ASSERT_EQ(r.check, StackedCheck::ok);
    EXPECT_FLOAT_EQ(r.plan.f, -0.8f);   // scale x cy / 10, cy with its sign
    // Point 1 would stand at -8; held at -2 it is hidden under the
    // horizon -0.2 and the row appears where (1,-2)-(2,0.8) crosses it.
    ASSERT_EQ(r.rec.pieces.size(), 3u);
    const float xc = 1.0f + 1.8f / 2.8f;
    expect_piece(r.rec.pieces[0], true, xc, -0.2f, xc, -0.2f);
    expect_piece(r.rec.pieces[1], false, xc, -0.2f, 2, 0.8f);
    expect_piece(r.rec.pieces[2], false, 2, 0.8f, 3, 0);
}

TEST(StackedTrace, TheSinkCanStopThePlot)
{
    std::vector<float> m(5 * 3, 1.0f);
    StackedSettings s;
    s.cx = 3;
    StackedRun r = trace(m, 5, 3, 0, s, 32768, 2);
    EXPECT_EQ(r.rec.lines, (std::vector<int>{1, 2}));
}

TEST(StackedPlan, SettingsAndDataThatDrawNothing)
{
    std::vector<float> m(10 * 8, 1.0f);
    struct Case {
        const char* what;
        int stskip;
        float scale, stshift;
        int64_t room;
        bool flat;
        StackedCheck want;
    };
    const Case cases[] = {
        {"stskip 0", 0, 1, 0.5f, 100, false, StackedCheck::invalid},
        {"scale 0", 1, 0, 0.5f, 100, false, StackedCheck::invalid},
        {"shift of 10 rows x 1.2 + 8 points > 19", 1, 1, 1.2f, 19, false, StackedCheck::too_wide},
        {"shift of 10 rows x -1.2 + 8 points fits 20", 1, 1, -1.2f, 20, false, StackedCheck::ok},
        {"all zero", 1, 1, 0.5f, 100, true, StackedCheck::flat},
        {"only skipped rows hold values", 4, 1, 0.5f, 100, true, StackedCheck::flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> d = m;
        if (c.flat) {
            std::fill(d.begin(), d.end(), 0.0f);
            if (c.stskip == 4) d[8 * 1 + 3] = d[8 * 9] = 5.0f;   // rows 2 and 10; rows 1, 5, 9 drawn
        }
        StackedSettings s;
        s.stskip = c.stskip;
        s.scale = c.scale;
        s.stshift = c.stshift;
        StackedPlan plan;
        EXPECT_EQ(stacked_plan(d.data(), 10, 8, 0, s, c.room, plan), c.want);
    }
}

// A skip beyond the rows (up to the largest integer, also doubled on a
// complex F1) draws the first row alone: the step never overflows into a
// plan that finds the data flat or reads outside them.
TEST(StackedPlan, SkipsBeyondTheRowsDrawTheFirstRow)
{
    struct Case {
        int si1, itype, stskip;
        int rs, lines;
    };
    const Case cases[] = {
        {10, 0, 9, 9, 1},
        {10, 0, 10, 10, 1},
        {10, 0, 11, 10, 1},
        {10, 0, 2147483647, 10, 1},
        {2, 2, 1, 2, 1},
        {2, 2, 1073741824, 2, 1},
        {2, 2, 2147483647, 2, 1},
        {3, 3, 2147483647, 2, 1},
        {1, 2, 2147483647, 2, 0},   // no whole pair: nothing to draw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.si1 << " rows, itype " << c.itype << ", stskip " << c.stskip);
        std::vector<float> d((size_t)c.si1 * 4, 1.0f);
        StackedSettings s;
        s.stskip = c.stskip;
        s.stshift = 0;
        StackedRun r = trace(d, c.si1, 4, c.itype, s);
        EXPECT_EQ(r.plan.rs, c.rs);
        EXPECT_EQ(r.plan.lines, c.lines);
        if (c.lines == 0) {
            EXPECT_EQ(r.check, StackedCheck::flat);
            continue;
        }
        ASSERT_EQ(r.check, StackedCheck::ok);
        EXPECT_EQ(r.rec.lines, std::vector<int>{1});
    }
}

TEST(StackedGeometry, LineIntersection)
{
    struct Case {
        float x1, x2, ya1, ya2, yb1, yb2, x, y;
    };
    const Case cases[] = {
        {0, 2, 0, 2, 2, 0, 1, 1},             // an X
        {1, 3, 1, 1, 0, 4, 1.5f, 1},          // flat A, rising B
        {-2, 0, 5, 3, 3, 5, -1, 4},           // left of the origin
        {0, 1, 1, 2, 0, 1, 0, 1},             // parallel: A's start
    };
    for (const Case& c : cases) {
        float x = -99, y = -99;
        plot_line_intersection(c.x1, c.x2, c.ya1, c.ya2, c.yb1, c.yb2, x, y);
        EXPECT_NEAR(x, c.x, 1e-6) << c.x1 << " " << c.ya1;
        EXPECT_NEAR(y, c.y, 1e-6) << c.x1 << " " << c.ya1;
    }
}

} // namespace
