// The zoom arithmetic: windows from fractions, shift, widen, scale steps
// and the exchange of the axes, against hand-computed windows.
#include <gtest/gtest.h>

#include <array>

#include "gui/zoom.hpp"

namespace {

ZoomSizes sizes_1d(int si1, int itype = 0)
{
    ZoomSizes s;
    s.dim = 1;
    s.si1_1d = si1;
    s.itype_1d = itype;
    return s;
}

ZoomSizes sizes_2d(int si1, int si2, int itype = 0)
{
    ZoomSizes s;
    s.dim = 2;
    s.si1_2d = si1;
    s.si2_2d = si2;
    s.itype_2d = itype;
    return s;
}

ZoomState zoomed_1d(int low, int high)
{
    ZoomState z;
    z.zoom = 1;
    z.zoom_1d[0] = low;
    z.zoom_1d[1] = high;
    return z;
}

ZoomState zoomed_2d(int f2lo, int f1lo, int f2hi, int f1hi)
{
    ZoomState z;
    z.zoom = 1;
    z.zoom_2d[0] = f2lo;
    z.zoom_2d[1] = f1lo;
    z.zoom_2d[2] = f2hi;
    z.zoom_2d[3] = f1hi;
    return z;
}

using Window1d = std::array<int, 2>;
using Window2d = std::array<int, 4>;   // F2 low, F1 low, F2 high, F1 high

Window1d w1(const ZoomState& z) { return {z.zoom_1d[0], z.zoom_1d[1]}; }
Window2d w2(const ZoomState& z) { return {z.zoom_2d[0], z.zoom_2d[1], z.zoom_2d[2], z.zoom_2d[3]}; }

struct Fraction1dCase {
    const char* what;
    ZoomState start;
    int si1, itype;
    float x_low, x_high;
    Window1d expect;
};

TEST(ZoomFraction, OneDimension)
{
    const Fraction1dCase cases[] = {
        {"unzoomed quarter to half", ZoomState{}, 1024, 0, 0.25f, 0.5f, {257, 513}},
        {"complex: high made even", ZoomState{}, 1024, 1, 0.25f, 0.5f, {257, 512}},
        // The whole current width reaches one point past it, as the fractions say.
        {"zoomed: fractions of the current window", zoomed_1d(101, 200), 1024, 0, 0.5f, 1.0f, {151, 201}},
        {"zoomed: first tenth", zoomed_1d(101, 200), 1024, 0, 0.0f, 0.1f, {101, 111}},
        // The whole width ends on the last point, not one beyond.
        {"unzoomed whole width", ZoomState{}, 1000, 0, 0.0f, 1.0f, {1, 1000}},
        {"complex: even low made odd", ZoomState{}, 1024, 1, 0.001f, 0.75f, {3, 768}},
        // A band of fewer than 3 points keeps the previous window.
        {"one point wide", zoomed_1d(101, 200), 1024, 0, 0.5f, 0.51f, {101, 200}},
        // Parity would turn 5..5 into 5..4: the previous window stays.
        {"complex, upside down after parity", zoomed_1d(1, 8), 1024, 1, 0.5f, 0.55f, {1, 8}},
    };
    for (const auto& c : cases) {
        ZoomState z = c.start;
        zoom_apply_fraction(z, sizes_1d(c.si1, c.itype), 1, 0.0f, c.x_low, 1.0f, c.x_high);
        EXPECT_EQ(w1(z), c.expect) << c.what;
        EXPECT_EQ(z.zoom, 1) << c.what;
        EXPECT_LE(z.zoom_1d[0] + 2, z.zoom_1d[1]) << c.what;
    }
}

// Unzoomed, a band too narrow leaves the zoom off: the remembered window
// may be a stale one, beyond the data after a smaller CHSIZE.
TEST(ZoomFraction, NarrowBandLeavesZoomOff)
{
    struct Case {
        const char* what;
        ZoomSizes sizes;
        ZoomState start;
        float y_low, x_low, y_high, x_high;
    };
    ZoomState stale_1d = zoomed_1d(257, 596);
    stale_1d.zoom = 0;
    ZoomState stale_2d = zoomed_2d(101, 11, 200, 110);
    stale_2d.zoom = 0;
    const Case cases[] = {
        {"1D, zero width", sizes_1d(1024), ZoomState{}, 0.0f, 0.3f, 1.0f, 0.3f},
        {"1D, stale window past the data", sizes_1d(100), stale_1d, 0.0f, 0.5f, 1.0f, 0.51f},
        {"1D complex, one pair", sizes_1d(1024, 1), stale_1d, 0.0f, 0.5f, 1.0f, 0.502f},
        {"2D, narrow in F2", sizes_2d(256, 256), stale_2d, 0.1f, 0.5f, 0.9f, 0.505f},
        {"2D, narrow in F1", sizes_2d(256, 256), stale_2d, 0.5f, 0.1f, 0.505f, 0.9f},
    };
    for (const auto& c : cases) {
        ZoomState z = c.start;
        zoom_apply_fraction(z, c.sizes, 1, c.y_low, c.x_low, c.y_high, c.x_high);
        EXPECT_EQ(z.zoom, 0) << c.what;
        EXPECT_EQ(w1(z), w1(c.start)) << c.what;
        EXPECT_EQ(w2(z), w2(c.start)) << c.what;
    }
}

struct Fraction2dCase {
    const char* what;
    ZoomState start;
    int si1, si2, itype;
    float y_low, x_low, y_high, x_high;
    Window2d expect;
};

TEST(ZoomFraction, TwoDimensions)
{
    const Fraction2dCase cases[] = {
        // F1 high is trunc(si1 y - 1) but F2 high trunc(si2 x + 1).
        {"unzoomed", ZoomState{}, 256, 256, 0, 0.0f, 0.5f, 0.5f, 0.75f, {129, 1, 193, 127}},
        {"complex F2", ZoomState{}, 256, 256, 1, 0.0f, 0.5f, 0.5f, 0.75f, {129, 1, 192, 127}},
        {"complex F1", ZoomState{}, 256, 256, 2, 0.25f, 0.5f, 0.5f, 0.75f, {129, 65, 193, 126}},
        {"zoomed", zoomed_2d(101, 11, 200, 110), 256, 1024, 0, 0.5f, 0.0f, 1.0f, 0.5f, {101, 61, 151, 110}},
        // F1 would be 10..11: the remembered window comes back.
        {"too narrow in F1", zoomed_2d(101, 1, 200, 100), 256, 1024, 0, 0.09f, 0.0f, 0.11f, 0.5f,
         {101, 1, 200, 100}},
        {"whole width stays inside", ZoomState{}, 64, 128, 0, 0.0f, 0.0f, 1.0f, 1.0f, {1, 1, 128, 63}},
    };
    for (const auto& c : cases) {
        ZoomState z = c.start;
        zoom_apply_fraction(z, sizes_2d(c.si1, c.si2, c.itype), 1, c.y_low, c.x_low, c.y_high, c.x_high);
        EXPECT_EQ(w2(z), c.expect) << c.what;
    }
}

TEST(ZoomFraction, OtherDimensionsChangeOnlyTheMark)
{
    ZoomState z = zoomed_1d(5, 50);
    ZoomSizes s = sizes_1d(100);
    s.dim = 3;
    zoom_apply_fraction(z, s, 0, 0.0f, 0.1f, 1.0f, 0.9f);
    EXPECT_EQ(z.zoom, 0);
    EXPECT_EQ(w1(z), (Window1d{5, 50}));
}

struct Shift1dCase {
    const char* what;
    int low, high, size, itype, direction;
    Window1d expect;
};

TEST(ZoomShift, OneDimension)
{
    const Shift1dCase cases[] = {
        {"right, ends at the size", 900, 1000, 1024, 0, 3, {924, 1024}},
        {"left, starts at 1", 10, 100, 1024, 0, 4, {1, 91}},
        {"right by a third", 100, 190, 1024, 0, 3, {130, 220}},
        {"left by a third", 100, 190, 1024, 0, 4, {70, 160}},
        {"complex: parity after the move", 101, 200, 1024, 1, 3, {135, 232}},
        {"directions 1 and 2 are ignored", 100, 190, 1024, 0, 1, {100, 190}},
        // Wider than the data: the window is cut at both ends.
        {"wider than the data", 1, 300, 200, 0, 3, {1, 200}},
    };
    for (const auto& c : cases) {
        ZoomState z = zoomed_1d(c.low, c.high);
        zoom_apply_shift(z, sizes_1d(c.size, c.itype), c.direction);
        EXPECT_EQ(w1(z), c.expect) << c.what;
    }
}

TEST(ZoomShift, TwoDimensionsMoveOneAxis)
{
    struct Case {
        int direction;
        Window2d expect;
    };
    const Case cases[] = {
        {1, {101, 40, 200, 129}},    // F1 up
        {2, {101, 1, 200, 90}},      // F1 down: 11 - 29 is not above 0
        {3, {134, 11, 233, 100}},    // F2 right
        {4, {68, 11, 167, 100}},     // F2 left
        {5, {101, 11, 200, 100}},    // no such direction
    };
    for (const auto& c : cases) {
        ZoomState z = zoomed_2d(101, 11, 200, 100);
        zoom_apply_shift(z, sizes_2d(256, 1024), c.direction);
        EXPECT_EQ(w2(z), c.expect) << "direction " << c.direction;
    }
}

TEST(ZoomShift, NothingWithoutZoom)
{
    ZoomState z;
    z.zoom_1d[0] = 100;
    z.zoom_1d[1] = 190;
    zoom_apply_shift(z, sizes_1d(1024), 3);
    zoom_apply_widen(z, sizes_1d(1024));
    EXPECT_EQ(w1(z), (Window1d{100, 190}));
}

TEST(ZoomWiden, ByHalfTheWidthWithinTheData)
{
    ZoomState z = zoomed_1d(400, 600);
    zoom_apply_widen(z, sizes_1d(1024));
    EXPECT_EQ(w1(z), (Window1d{300, 700}));
    z = zoomed_1d(10, 900);
    zoom_apply_widen(z, sizes_1d(1024));
    EXPECT_EQ(w1(z), (Window1d{1, 1024}));

    z = zoomed_2d(101, 11, 201, 20);
    zoom_apply_widen(z, sizes_2d(256, 1024, 3));
    // F2 51..251 and F1 7..24, then odd lows and even highs.
    EXPECT_EQ(w2(z), (Window2d{51, 7, 250, 24}));
}

TEST(ZoomScale, Steps)
{
    EXPECT_FLOAT_EQ(zoom_scaled(1.0f, 1), 0.5f);
    EXPECT_FLOAT_EQ(zoom_scaled(1.0f, 2), 2.0f);
    EXPECT_FLOAT_EQ(zoom_scaled(1.0f, 3), 0.8333333f);
    EXPECT_FLOAT_EQ(zoom_scaled(1.0f, 4), 1.2f);
    EXPECT_FLOAT_EQ(zoom_scaled(3.0f, 0), 3.0f);
    EXPECT_FLOAT_EQ(zoom_scaled(3.0f, 5), 3.0f);
}

TEST(ZoomExchange, AfterATransposition)
{
    // si1 = 256, si2 = 1024, F2 101..200, F1 11..20: F1 25..50, F2 44..80.
    int w[4] = {101, 11, 200, 20};
    zoom_exchange_axes(w, 256, 1024, 0);
    EXPECT_EQ((Window2d{w[0], w[1], w[2], w[3]}), (Window2d{44, 25, 80, 50}));

    int c[4] = {101, 11, 200, 20};
    zoom_exchange_axes(c, 256, 1024, 3);
    EXPECT_EQ((Window2d{c[0], c[1], c[2], c[3]}), (Window2d{45, 25, 80, 50}));

    // Products first: F1 = 3 * 3 / 4 = 2, where 3 * (3 / 4) would be 0.
    int p[4] = {3, 2, 3, 2};
    zoom_exchange_axes(p, 3, 4, 0);
    EXPECT_EQ((Window2d{p[0], p[1], p[2], p[3]}), (Window2d{2, 2, 2, 2}));

    int z[4] = {1, 2, 3, 4};
    zoom_exchange_axes(z, 0, 16, 0);
    EXPECT_EQ((Window2d{z[0], z[1], z[2], z[3]}), (Window2d{1, 2, 3, 4}));
}

} // namespace
