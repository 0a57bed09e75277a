// The mouse gestures without X: sequences of presses, drags and releases
// against the point they store, $BUTTON, the zoom and the rubber band;
// pointer fractions to indices; the point stack operations; the read-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "gui/mouse.hpp"
#include "gui/point_stack.hpp"

namespace {

struct Ev {
    char kind;   // 'p' press, 'm' Button2 motion, 'r' release
    int button;
    int x, y;
};

struct Outcome {
    bool zoom = false;     // a zoom was asked for
    int points = 0;        // clicks stored
    int button = 0;        // $BUTTON after the gesture (0: never set)
    int rects = 0;         // XOR rectangles drawn
};

Outcome play(MouseState& m, const std::vector<Ev>& events, bool current, int slot = 1)
{
    Outcome o;
    for (const Ev& e : events) {
        MouseActions a;
        if (e.kind == 'p') a = mouse_press(m, slot, e.button, e.x, e.y, current);
        else if (e.kind == 'm') a = mouse_button2_motion(m, slot, e.x, e.y);
        else a = mouse_release(m, slot, e.button, e.x, e.y, current, false);
        o.zoom = o.zoom || a.zoom;
        o.points += a.store_point ? 1 : 0;
        if (a.button) o.button = a.button;
        o.rects += a.rect_count;
    }
    return o;
}

struct GestureCase {
    const char* name;
    std::vector<Ev> events;
    bool current;          // the window shows the current dimension
    bool awaited;          // MONOPOINT waits
    bool zoom;
    int points;
    int button;
    bool band;             // a finished band is left drawn
};

const GestureCase kGestures[] = {
    {"plain Button1 click during MONOPOINT", {{'p', 1, 5, 5}, {'r', 1, 5, 5}}, true, true, false, 1, 1, false},
    {"plain click without MONOPOINT", {{'p', 1, 5, 5}, {'r', 1, 5, 5}}, true, false, false, 0, 1, false},
    {"Button3 click", {{'p', 3, 5, 5}, {'r', 3, 5, 5}}, true, true, false, 1, 3, false},
    {"Button2 drag without Button1 is a click of 2",
     {{'p', 2, 5, 5}, {'m', 2, 40, 40}, {'r', 2, 40, 40}}, true, true, false, 1, 2, false},
    {"Button1 held, Button3: zoom at the press, no point",
     {{'p', 1, 5, 5}, {'p', 3, 5, 5}, {'r', 3, 5, 5}, {'r', 1, 5, 5}}, true, true, true, 0, 1, false},
    {"the same released the other way round",
     {{'p', 1, 5, 5}, {'p', 3, 5, 5}, {'r', 1, 5, 5}, {'r', 3, 5, 5}}, true, true, true, 0, 3, false},
    {"band: Button1 held, Button2 dragged",
     {{'p', 1, 10, 20}, {'p', 2, 10, 20}, {'m', 2, 50, 60}, {'r', 2, 55, 65}, {'r', 1, 55, 65}}, true, true,
     false, 0, 1, true},
    {"band never dragged is not drawn",
     {{'p', 1, 10, 20}, {'p', 2, 10, 20}, {'r', 2, 10, 20}, {'r', 1, 10, 20}}, true, true, false, 0, 1, false},
    {"band, then Button1 and Button3 zoom to it",
     {{'p', 1, 10, 20}, {'p', 2, 10, 20}, {'m', 2, 50, 60}, {'r', 2, 50, 60}, {'r', 1, 50, 60},
      {'p', 1, 50, 60}, {'p', 3, 50, 60}, {'r', 3, 50, 60}, {'r', 1, 50, 60}},
     true, true, true, 0, 1, true},
    {"chord Button2 then Button1 gives no point",
     {{'p', 2, 5, 5}, {'p', 1, 5, 5}, {'r', 1, 5, 5}, {'r', 2, 5, 5}}, true, true, false, 0, 2, false},
    {"chord Button3 then Button1 gives no point",
     {{'p', 3, 5, 5}, {'p', 1, 5, 5}, {'r', 1, 5, 5}, {'r', 3, 5, 5}}, true, true, false, 0, 3, false},
    {"a chord, then a plain click stores the point",
     {{'p', 2, 5, 5}, {'p', 1, 5, 5}, {'r', 1, 5, 5}, {'r', 2, 5, 5}, {'p', 1, 7, 7}, {'r', 1, 7, 7}}, true,
     true, false, 1, 1, false},
    {"window of another dimension: no point, $BUTTON still set",
     {{'p', 1, 5, 5}, {'r', 1, 5, 5}}, false, true, false, 0, 1, false},
    {"no band nor zoom from a window of another dimension",
     {{'p', 1, 5, 5}, {'p', 2, 5, 5}, {'m', 2, 40, 40}, {'r', 2, 40, 40}, {'p', 3, 5, 5}, {'r', 3, 5, 5},
      {'r', 1, 5, 5}},
     false, false, false, 0, 1, false},
    {"wheel buttons are ignored", {{'p', 4, 5, 5}, {'r', 4, 5, 5}, {'p', 5, 5, 5}, {'r', 5, 5, 5}}, true, true,
     false, 0, 0, false},
};

TEST(MouseGestures, Table)
{
    for (const GestureCase& c : kGestures) {
        MouseState m;
        m.click_awaited = c.awaited ? 1 : 0;
        Outcome o = play(m, c.events, c.current);
        int slot, x0, y0, x1, y1;
        EXPECT_EQ(o.zoom, c.zoom) << c.name;
        EXPECT_EQ(o.points, c.points) << c.name;
        EXPECT_EQ(o.button, c.button) << c.name;
        EXPECT_EQ(mouse_finished_band(m, slot, x0, y0, x1, y1), c.band) << c.name;
        // Every gesture ends with the buttons up and the chord filter idle.
        EXPECT_EQ(m.button1_held + m.button2_held + m.button3_held, 0) << c.name;
        EXPECT_EQ(m.press_count, 0) << c.name;
        // A stored point ends the wait; no point leaves it on.
        EXPECT_EQ(m.click_awaited, c.awaited && c.points == 0 ? 1 : 0) << c.name;
    }
}

TEST(MouseGestures, BandCornersAndRectangles)
{
    MouseState m;
    // Start: the empty rectangle at the anchor.
    MouseActions a = mouse_press(m, 2, 1, 80, 90, true);
    EXPECT_EQ(a.rect_count, 0);
    a = mouse_press(m, 2, 2, 80, 90, true);
    ASSERT_EQ(a.rect_count, 1);
    EXPECT_EQ(a.rects[0].slot, 2);
    EXPECT_EQ(a.rects[0].left, 80);
    EXPECT_EQ(a.rects[0].width, 0);
    // A drag up and to the left: the old rectangle off, the new one on,
    // placed at the smaller corner.
    a = mouse_button2_motion(m, 2, 30, 40);
    ASSERT_EQ(a.rect_count, 2);
    EXPECT_EQ(a.rects[0].width, 0);
    EXPECT_EQ(a.rects[1].left, 30);
    EXPECT_EQ(a.rects[1].top, 40);
    EXPECT_EQ(a.rects[1].width, 50);
    EXPECT_EQ(a.rects[1].height, 50);
    // The release sets the corner where the button came up.
    mouse_release(m, 2, 2, 25, 35, true, false);
    mouse_release(m, 2, 1, 25, 35, true, false);
    int slot, x0, y0, x1, y1;
    ASSERT_TRUE(mouse_finished_band(m, slot, x0, y0, x1, y1));
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(x0, 80);
    EXPECT_EQ(y0, 90);
    EXPECT_EQ(x1, 25);
    EXPECT_EQ(y1, 35);
    // A band started in another window erases this one first.
    mouse_press(m, 3, 1, 5, 5, true);
    a = mouse_press(m, 3, 2, 5, 5, true);
    ASSERT_EQ(a.rect_count, 2);
    EXPECT_EQ(a.rects[0].slot, 2);
    EXPECT_EQ(a.rects[0].left, 30);
    EXPECT_EQ(a.rects[1].slot, 3);
    EXPECT_FALSE(mouse_finished_band(m, slot, x0, y0, x1, y1));
}

TEST(MouseGestures, ShowAndForgetClearTheBand)
{
    MouseState m;
    play(m, {{'p', 1, 1, 1}, {'p', 2, 1, 1}, {'m', 2, 9, 9}, {'r', 2, 9, 9}, {'r', 1, 9, 9}}, true);
    int slot, x0, y0, x1, y1;
    ASSERT_TRUE(mouse_finished_band(m, slot, x0, y0, x1, y1));
    mouse_window_shown(m, 1);
    EXPECT_FALSE(mouse_finished_band(m, slot, x0, y0, x1, y1));

    play(m, {{'p', 1, 1, 1}, {'p', 2, 1, 1}, {'m', 2, 9, 9}}, true);
    // Still dragging: the picture copy does not end the band.
    mouse_window_shown(m, 1);
    EXPECT_EQ(m.bands[1].drawn, 1);
    play(m, {{'r', 2, 9, 9}, {'r', 1, 9, 9}}, true);
    mouse_forget_bands(m);
    EXPECT_FALSE(mouse_finished_band(m, slot, x0, y0, x1, y1));
}

TEST(MouseGestures, PhasePivotOnlyFromAPlainButton2)
{
    MouseState m;
    mouse_press(m, 1, 2, 5, 5, true);
    EXPECT_TRUE(mouse_release(m, 1, 2, 5, 5, true, true).phase_pivot);
    mouse_press(m, 1, 2, 5, 5, true);
    EXPECT_FALSE(mouse_release(m, 1, 2, 5, 5, true, false).phase_pivot);
    // The end of a band moves no pivot.
    play(m, {{'p', 1, 1, 1}, {'p', 2, 1, 1}, {'m', 2, 9, 9}}, true);
    EXPECT_FALSE(mouse_release(m, 1, 2, 9, 9, true, true).phase_pivot);
}

struct IndexCase {
    float f;
    IndexAxis axis;
    int32_t want;
};

TEST(FractionToIndex, Table)
{
    const IndexCase cases[] = {
        // Unzoomed: trunc(f * size) + 1, at most size.
        {0.9995f, {0, 1, 1, 1000, false}, 1000},
        {0.0f, {0, 1, 1, 1000, false}, 1},
        {1.0f, {0, 1, 1, 1000, false}, 1000},
        {0.5f, {0, 1, 1, 1000, false}, 501},
        // Complex: an even index becomes the next odd one, still at most size.
        {0.0095f, {0, 1, 1, 1000, true}, 11},
        {0.0105f, {0, 1, 1, 1000, true}, 11},
        {0.9995f, {0, 1, 1, 1000, true}, 1000},
        // Zoomed: low + trunc(f * width).
        {0.5f, {1, 101, 200, 1000, false}, 151},
        {0.0f, {1, 101, 200, 1000, false}, 101},
        {0.49f, {1, 101, 200, 1000, true}, 151},
        {1.0f, {1, 901, 1000, 1000, false}, 1000},
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(disp_axis_index(c.f, c.axis), c.want)
            << "f " << c.f << " zoomed " << c.axis.zoomed << " complex " << c.axis.complex;
}

class CurrentData : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        saved_zoom = g_zoom;
        g_zoom.zoom = 0;
    }
    void TearDown() override
    {
        spec_set_defaults();
        g_zoom = saved_zoom;
    }
    ZoomState saved_zoom;
};

TEST_F(CurrentData, FractionsFollowTheDimension)
{
    int32_t x = 0, y = 0;
    g_spec.dim = 1;
    g_spec.si1_1d = 1000;
    g_spec.itype_1d = 1;
    ASSERT_TRUE(disp_fraction_to_index(0.0095f, 0.7f, x, y));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 1);

    // 2D: x along F2 (si2), y along F1 (si1), each complex by its own bit.
    g_spec.dim = 2;
    g_spec.si1_2d = 64;
    g_spec.si2_2d = 256;
    g_spec.itype_2d = 2;
    ASSERT_TRUE(disp_fraction_to_index(0.5f, 0.5f, x, y));
    EXPECT_EQ(x, 129);
    EXPECT_EQ(y, 33);
    g_spec.itype_2d = 1;
    ASSERT_TRUE(disp_fraction_to_index(0.5f, 0.25f, x, y));
    EXPECT_EQ(x, 129);
    EXPECT_EQ(y, 17);
    g_zoom.zoom = 1;
    g_zoom.zoom_2d[0] = 11;   // F2 low
    g_zoom.zoom_2d[1] = 21;   // F1 low
    g_zoom.zoom_2d[2] = 30;   // F2 high
    g_zoom.zoom_2d[3] = 40;   // F1 high
    ASSERT_TRUE(disp_fraction_to_index(0.5f, 0.5f, x, y));
    EXPECT_EQ(x, 21);
    EXPECT_EQ(y, 31);

    g_spec.dim = 3;
    x = y = -7;
    EXPECT_FALSE(disp_fraction_to_index(0.5f, 0.5f, x, y));
    EXPECT_EQ(x, -7);
}

TEST_F(CurrentData, ReadOut)
{
    g_unit.text = "INDEX";
    g_spec.dim = 1;
    g_spec.si1_1d = 8;
    for (int i = 0; i < 8; ++i) area_1d()[i] = 1.5f * (float)i;
    Readout r = disp_readout(0.5f, 0.9f);   // index 5
    EXPECT_EQ(r.f1, "F1:  5.000000");
    EXPECT_EQ(r.f2, "");
    EXPECT_EQ(r.intensity, "Int:  6");

    g_spec.dim = 2;
    g_spec.si1_2d = 4;
    g_spec.si2_2d = 4;
    g_spec.itype_2d = 0;
    for (int i = 0; i < 16; ++i) area_2d()[i] = (float)(100 + i);
    r = disp_readout(0.5f, 0.25f);   // column 3, row 2
    EXPECT_EQ(r.f1, "F1:  2.000000");
    EXPECT_EQ(r.f2, "F2:  3.000000");
    EXPECT_EQ(r.intensity, "Int:  106");

    g_spec.dim = 3;
    r = disp_readout(0.25f, 0.75f);
    EXPECT_EQ(r.f1, "F1:  0.750000");
    EXPECT_EQ(r.f2, "F2:  0.250000");
    EXPECT_EQ(r.intensity, "");
}

TEST_F(CurrentData, ValuesOutsideTheDataAreZero)
{
    g_spec.dim = 1;
    g_spec.si1_1d = 0;
    EXPECT_EQ(disp_data_value(1, 0, 0), 0.0f);
    EXPECT_EQ(disp_data_value(1, 1, 0), 0.0f);
    g_spec.si1_2d = 2;
    g_spec.si2_2d = 2;
    area_2d()[3] = 4.0f;
    EXPECT_EQ(disp_data_value(2, 2, 2), 4.0f);
    EXPECT_EQ(disp_data_value(2, 2, 3), 0.0f);
    EXPECT_EQ(disp_data_value(2, 3, 1), 0.0f);
}

TEST(PointStackOps, PushPopAndWindow)
{
    PointStack p;
    EXPECT_EQ(point_push(p), PointPush::empty);
    point_pop(p);
    EXPECT_EQ(p.npoint, 0);

    // Clicks overwrite entry 1.
    point_store(p, 5, 1);
    point_store(p, 7, 1);
    EXPECT_EQ(p.npoint, 1);
    EXPECT_EQ(p.pointx[0], 7);

    // Click, push, click: entries 1 and 2 hold the second and the first.
    ASSERT_EQ(point_push(p), PointPush::ok);
    point_store(p, 3, 9);
    EXPECT_EQ(p.npoint, 2);
    EXPECT_EQ(p.pointx[0], 3);
    EXPECT_EQ(p.pointx[1], 7);
    int xl, yl, xh, yh;
    ASSERT_TRUE(point_take_window(p, xl, yl, xh, yh));
    EXPECT_EQ(xl, 3);
    EXPECT_EQ(xh, 7);
    EXPECT_EQ(yl, 1);
    EXPECT_EQ(yh, 9);
    EXPECT_EQ(p.npoint, 0);
    EXPECT_FALSE(point_take_window(p, xl, yl, xh, yh));

    // 99 pushes after one point fill the stack; the 100th is refused.
    point_store(p, 42, 1);
    for (int i = 0; i < 99; ++i) ASSERT_EQ(point_push(p), PointPush::ok) << i;
    EXPECT_EQ(p.npoint, POINT_MAX);
    EXPECT_EQ(p.pointx[POINT_MAX - 1], 42);
    EXPECT_EQ(point_push(p), PointPush::full);
    EXPECT_EQ(p.npoint, POINT_MAX);

    // Pop moves the others up.
    PointStack q;
    point_store(q, 1, 1);
    point_push(q);
    point_store(q, 2, 2);
    point_pop(q);
    EXPECT_EQ(q.npoint, 1);
    EXPECT_EQ(q.pointx[0], 1);
    point_pop(q);
    EXPECT_EQ(q.npoint, 0);
}

} // namespace
