// The 3D Box's buttons without a display: what each one does to the view
// settings, which of them first take the view as the commands left it,
// the presets, the size factors, the znot scale and the box's place.
#include <gtest/gtest.h>

#include <string>

#include "gui/box3d.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/view3d.hpp"

namespace {

// Fixture that puts the global view and plot settings into a known state before each test and
// restores them afterwards, since the box functions work on g_view3d and g_plot directly. The
// starting numbers all differ, so a button that changes the wrong field shows up in the
// comparison.
class Box3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Init comes first so that it cannot overwrite the values set below.
        view3d_init();
        g_plot.cx = 12.0f;
        g_plot.cy = 14.0f;
        g_view3d.cz = 16.0f;
        g_view3d.alpha = 5.0f;
        g_view3d.beta = 6.0f;
        g_view3d.gama = 7.0f;
        g_view3d.scale3d = 0.8f;
        g_view3d.znot = 40.0f;
        g_view3d.offset3d_x = 0.1f;
        g_view3d.offset3d_y = 0.2f;
        g_view3d.offset3d_z = 0.4f;
    }
    void TearDown() override
    {
        // The view goes back to its init state, while the plot settings return to the copy taken
        // at construction.
        view3d_init();
        g_plot = saved_plot_;
    }
    // Copied when the fixture is constructed, which GoogleTest does before SetUp, so it holds the
    // values from before the test.
    PlotState saved_plot_ = g_plot;
};

struct View {
    float alpha, beta, gamma, scale3d, znot, ox, oy, oz;
};

// The initialiser is positional, so its order must match the fields of View.
View current()
{
    const View3DParams& v = g_view3d;
    return {v.alpha, v.beta, v.gama, v.scale3d, v.znot, v.offset3d_x, v.offset3d_y, v.offset3d_z};
}

// EXPECT rather than ASSERT lets one failure report all the wrong fields, each tagged with what.
void expect_view(const View& want, const std::string& what)
{
    View got = current();
    EXPECT_FLOAT_EQ(got.alpha, want.alpha) << what;
    EXPECT_FLOAT_EQ(got.beta, want.beta) << what;
    EXPECT_FLOAT_EQ(got.gamma, want.gamma) << what;
    EXPECT_FLOAT_EQ(got.scale3d, want.scale3d) << what;
    EXPECT_FLOAT_EQ(got.znot, want.znot) << what;
    EXPECT_FLOAT_EQ(got.ox, want.ox) << what;
    EXPECT_FLOAT_EQ(got.oy, want.oy) << what;
    EXPECT_FLOAT_EQ(got.oz, want.oz) << what;
}

TEST_F(Box3D, EachButtonFromTheSameView)
{
    using B = Box3DButton;
    // Moves shift one offset by 0.1: Up takes oy from 0.2 to 0.3. The presets replace the angles
    // and the x and y offsets but keep scale, znot and oz. Left must land almost exactly on 0,
    // because EXPECT_FLOAT_EQ allows only a few rounding units, which are tiny near zero.
    struct Row {
        const char* what;
        B button;
        View want;
    } rows[] = {
        {"Up", B::up, {5, 6, 7, 0.8f, 40, 0.1f, 0.3f, 0.4f}},
        {"Down", B::down, {5, 6, 7, 0.8f, 40, 0.1f, 0.1f, 0.4f}},
        {"Left", B::left, {5, 6, 7, 0.8f, 40, 0.0f, 0.2f, 0.4f}},
        {"Right", B::right, {5, 6, 7, 0.8f, 40, 0.2f, 0.2f, 0.4f}},
        {"-10%", B::size_minus, {5, 6, 7, 0.8f * 0.9090909090909091f, 40, 0.1f, 0.2f, 0.4f}},
        {"+10%", B::size_plus, {5, 6, 7, 0.8f * 1.1f, 40, 0.1f, 0.2f, 0.4f}},
        {"F1+F2", B::f1f2, {0, -90, -90, 0.8f, 40, 0.2f, 0.2f, 0.4f}},
        {"F1+F3", B::f1f3, {0, 0, -90, 0.8f, 40, 0.2f, 0.2f, 0.4f}},
        {"F2+F3", B::f2f3, {0, 0, 0, 0.8f, 40, 0.2f, 0.2f, 0.4f}},
        {"F1+2+3", B::f123, {150, 145, 45, 0.8f, 40, 0.5f, 0.5f, 0.4f}},
        {"alpha -10", B::alpha_minus10, {-5, 6, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"alpha -1", B::alpha_minus1, {4, 6, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"alpha +1", B::alpha_plus1, {6, 6, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"alpha +10", B::alpha_plus10, {15, 6, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"beta -10", B::beta_minus10, {5, -4, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"beta -1", B::beta_minus1, {5, 5, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"beta +1", B::beta_plus1, {5, 7, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"beta +10", B::beta_plus10, {5, 16, 7, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"gamma -10", B::gamma_minus10, {5, 6, -3, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"gamma -1", B::gamma_minus1, {5, 6, 6, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"gamma +1", B::gamma_plus1, {5, 6, 8, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
        {"gamma +10", B::gamma_plus10, {5, 6, 17, 0.8f, 40, 0.1f, 0.2f, 0.4f}},
    };
    for (const Row& r : rows) {
        // Each press alters the globals, so every row restores them first and only then builds a
        // new box state.
        SetUp();
        Box3DState s = box_3d_initial_state(0);
        box_3d_press(s, r.button);
        expect_view(r.want, r.what);
        // The plot box's sizes go through untouched.
        EXPECT_EQ(g_plot.cx, 12.0f) << r.what;
        EXPECT_EQ(g_plot.cy, 14.0f) << r.what;
        EXPECT_EQ(g_view3d.cz, 16.0f) << r.what;
    }
}

TEST_F(Box3D, StepsTakeTheViewTheCommandsLeft)
{
    using B = Box3DButton;
    Box3DState s = box_3d_initial_state(0);
    // Commands change the view while the box is open (ALPHA 33, OFFSET3D, CX).
    g_view3d.alpha = 33.0f;
    g_view3d.offset3d_x = 0.7f;
    g_plot.cx = 9.0f;
    // The step changes beta from 6 to 7 and must keep alpha 33 and x offset 0.7, set after the
    // state was built.
    box_3d_press(s, B::beta_plus1);
    expect_view({33, 7, 7, 0.8f, 40, 0.7f, 0.2f, 0.4f}, "a step keeps what the commands set");
    EXPECT_EQ(g_plot.cx, 9.0f);

    // A preset and Reset work on what the box holds: a change made since
    // the last step is overwritten.
    g_view3d.gama = 99.0f;
    // Scale is the telling field: the preset brings 3.0 back to the 0.8 held since the beta step.
    g_view3d.scale3d = 3.0f;
    box_3d_press(s, B::f123);
    expect_view({150, 145, 45, 0.8f, 40, 0.5f, 0.5f, 0.4f}, "preset");
    g_view3d.alpha = 1.0f;
    box_3d_press(s, B::size_reset);
    expect_view({150, 145, 45, 0.8f, 40, 0.5f, 0.5f, 0.4f}, "reset");
}

TEST_F(Box3D, SizeButtonsAndReset)
{
    using B = Box3DButton;
    Box3DState s = box_3d_initial_state(0);
    // Three steps multiply by 1.1 cubed, 1.331, giving about 1.0648. Repeated rounding is why a
    // tolerance is used here.
    for (B b : {B::size_plus, B::size_plus, B::size_plus}) box_3d_press(s, b);
    EXPECT_NEAR(g_view3d.scale3d, 0.8f * 1.331f, 1e-6f);
    for (B b : {B::size_minus, B::size_minus, B::size_minus}) box_3d_press(s, b);
    EXPECT_NEAR(g_view3d.scale3d, 0.8f, 1e-6f);
    box_3d_press(s, B::size_plus);
    box_3d_press(s, B::size_reset);
    // Exact comparison, because Reset must restore the stored size rather than divide back to it.
    EXPECT_EQ(g_view3d.scale3d, 0.8f);
    // Reset goes back to the size at opening, not to a size set since.
    g_view3d.scale3d = 2.0f;
    // The step starts from the 2.0 set outside the box and gives 2.2, yet the Reset after it
    // returns to 0.8.
    box_3d_press(s, B::size_plus);
    EXPECT_FLOAT_EQ(g_view3d.scale3d, 2.2f);
    box_3d_press(s, B::size_reset);
    EXPECT_EQ(g_view3d.scale3d, 0.8f);
}

TEST_F(Box3D, TheViewReachesTheProjection)
{
    // The next REF3D projects with what the box stored: F2+F3 looks along
    // F1 with offsets 0.2, ZNOT 40 and the z offset 0.4 unchanged.
    Box3DState s = box_3d_initial_state(0);
    box_3d_press(s, Box3DButton::f2f3);
    // Unit axis scales leave the coordinates as given, so only the view settings shape the result.
    view3d_set_axis_scales(1, 1, 1);
    float u = 0, v = 0;
    view3d_project(1, 2, 0, u, v);
    // With all angles 0 and z 0, only the z offset adds depth: w is 1 - 0.4/40 = 0.99, so u is
    // 1.0/0.99 and v is 1.8/0.99.
    const float w = 1.0f - 0.4f / 40.0f;
    EXPECT_NEAR(u, (0.8f * 1 + 0.2f) / w, 1e-6f);
    EXPECT_NEAR(v, (0.8f * 2 + 0.2f) / w, 1e-6f);
}

TEST_F(Box3D, ZnotScale)
{
    // Values are held to 1 through 100: 0 and -5 become 1, and 250 becomes 100.
    struct Row {
        int value;
        float znot;
    } rows[] = {{37, 37.0f}, {1, 1.0f}, {100, 100.0f}, {0, 1.0f}, {-5, 1.0f}, {250, 100.0f}};
    for (const Row& r : rows) {
        Box3DState s = box_3d_initial_state(0);
        box_3d_set_znot(s, r.value);
        EXPECT_EQ(g_view3d.znot, r.znot) << r.value;
        EXPECT_EQ(g_view3d.alpha, 5.0f) << r.value;
    }
    // The scale's start value drops the fraction, so 37.9 gives 37 and not 38, and it keeps to the
    // same limits: 0.5 gives 1.
    struct Start {
        float znot;
        int value;
    } starts[] = {{37.9f, 37}, {100.0f, 100}, {250.0f, 100}, {1.0f, 1}, {0.5f, 1}, {0.0f, 1}, {-3.0f, 1}};
    for (const Start& st : starts) EXPECT_EQ(box_3d_scale_start(st.znot), st.value) << st.znot;
}

TEST(Box3DPlace, BesideTheZoomBox)
{
    EXPECT_EQ(box_3d_x(1280, false), 1125);
    // The flag moves the box another 155 to the left, from 1125 to 970.
    EXPECT_EQ(box_3d_x(1280, true), 970);
}

TEST(Box3DPlace, WithoutADisplay)
{
    // An assertion that stops the test, since opening the box with an active display would not
    // take the path checked here.
    ASSERT_EQ(g_gui.active, 0);
    testing::internal::CaptureStdout();
    box_3d_open(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Orvu cannot open the display on X server\n");
    EXPECT_FALSE(box_3d_is_open());
    // Closing after a failed open must simply return.
    box_3d_close();
}

} // namespace
