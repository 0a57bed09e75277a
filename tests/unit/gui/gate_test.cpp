// The command gate with a fake interpreter, the button-box lists and the
// progress bar arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gate.hpp"
#include "gui/gui.hpp"
#include "lang/status.hpp"

namespace {

std::vector<std::string> g_ran;
int g_bells = 0, g_quits = 0, g_status = ST_OK;

class Gate : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = g_gate;
        g_gate = GuiGate{};
        g_gate.hooks = GateHooks{[](std::string_view l) {
                                     g_ran.emplace_back(l);
                                     return g_status;
                                 },
                                 [] { ++g_bells; }, [] { ++g_quits; }};
        g_ran.clear();
        g_bells = g_quits = 0;
        g_status = ST_OK;
    }
    void TearDown() override { g_gate = saved_; }
    GuiGate saved_;
};

TEST_F(Gate, RunsCutsAndQuits)
{
    gui_run_command("print a");
    std::string exact(256, 'x'), longer(300, 'y');
    gui_run_command(exact);
    // Refused, never run cut: an empty line runs instead, as at the
    // terminal. Blanks past the end are no part of the text.
    gui_run_command(longer);
    gui_run_command(std::string(256, 'z') + "   \r");
    ASSERT_EQ(g_ran.size(), 4u);
    EXPECT_EQ(g_ran[0], "print a");
    EXPECT_EQ(g_ran[1], exact);
    EXPECT_EQ(g_ran[2], "");
    EXPECT_EQ(g_ran[3], std::string(256, 'z'));
    EXPECT_EQ(g_quits, 0);
    // An error status is the interpreter's business; only quit ends the run.
    g_status = ST_ERROR;
    gui_run_command("bad");
    EXPECT_EQ(g_quits, 0);
    g_status = ST_QUIT;
    gui_run_command("exit");
    EXPECT_EQ(g_quits, 1);
    EXPECT_EQ(g_bells, 0);
}

TEST_F(Gate, BusyRingsAndDrops)
{
    g_gate.busy = 1;
    gui_run_command("print dropped");
    gui_run_command("exit");
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(g_bells, 2);
    EXPECT_EQ(g_quits, 0);
    g_gate.busy = 0;
    gui_run_command("print later");
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], "print later");
}

TEST(BoxLists, PlacementCounter)
{
    BoxLists b;
    int a = 1, c = 2;
    int x, y;
    b.add_box(&a, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 81);
    b.add_box(&c, x, y);
    EXPECT_EQ(x, 51);
    // Closing the first through the window manager: the next box takes the
    // second place again.
    b.realise(&a);
    b.unrealise(&a);
    int d = 3;
    b.add_box(&d, x, y);
    EXPECT_EQ(x, 51);
    // Each box gives its place back once: shown and closed again, the
    // first box leaves the count as it is.
    b.realise(&a);
    b.unrealise(&a);
    b.unrealise(&a);
    int e = 4;
    b.add_box(&e, x, y);
    EXPECT_EQ(x, 101);
    // The count never goes below the first place.
    b.clear_boxes();
    b.add_box(&a, x, y);
    for (int i = 0; i < 4; ++i) {
        b.realise(&a);
        b.unrealise(&a);
    }
    b.unrealise(&c);
    b.add_box(&c, x, y);
    EXPECT_EQ(x, 1);
    // On a screen 1280 wide the 24th place goes back to the left edge.
    b.clear_boxes();
    for (int i = 0; i < 25; ++i) {
        b.add_box(&a, x, y, 1280);
        const int want = i < 23 ? 50 * i + 1 : 50 * (i - 23) + 1;
        EXPECT_EQ(x, want) << i;
        EXPECT_LE(x + 100, 1280) << i;
    }
    b.clear_boxes();
    b.add_box(&a, x, y);
    EXPECT_EQ(x, 1);
}

TEST(BoxLists, RealisedListKeepsEachOnceAndBounds)
{
    BoxLists b;
    std::vector<int> shells(60);
    EXPECT_TRUE(b.realise(&shells[0]));
    EXPECT_TRUE(b.realise(&shells[0]));
    EXPECT_EQ(b.realised.size(), 1u);
    EXPECT_TRUE(b.realise(&shells[1]));
    EXPECT_TRUE(b.realise(&shells[2]));
    b.unrealise(&shells[1]);
    ASSERT_EQ(b.realised.size(), 2u);
    EXPECT_EQ(b.realised[0], &shells[0]);
    EXPECT_EQ(b.realised[1], &shells[2]);
    for (int i = 3; i < 60; ++i) b.realise(&shells[(size_t)i]);
    EXPECT_EQ((int)b.realised.size(), REALISED_BOX_MAX);
    EXPECT_FALSE(b.realise(&shells[59]));
    EXPECT_TRUE(b.realise(&shells[0]));   // already shown: nothing to add

    BoxLists c;
    int x, y;
    for (int i = 0; i < BUTTON_BOX_MAX; ++i) {
        EXPECT_FALSE(c.full());
        c.add_box(&shells[0], x, y);
    }
    EXPECT_TRUE(c.full());
    for (int i = 0; i < FORM_OPEN_MAX; ++i) EXPECT_TRUE(c.add_form(&shells[(size_t)i]));
    EXPECT_FALSE(c.add_form(&shells[55]));
    c.remove_form(&shells[3]);
    EXPECT_TRUE(c.add_form(&shells[55]));
}

TEST(ProgressBar, WidthAndClose)
{
    struct Row {
        int done, total, width;
        bool closes;
    } rows[] = {
        {1, 4, 75, false},  {2, 4, 150, false}, {3, 4, 225, false}, {4, 4, 300, true},
        {2, 3, 200, false}, {0, 3, 0, false},   {5, 4, 300, false},  // past the total: never exactly full
        {1, 0, 0, false},   {0, 0, 0, false},   {3, -2, 0, false},   // no total: no division
        {-1, 4, 0, false},  {2147483647, 1, 300, false},
    };
    for (const Row& r : rows) {
        ProgressBar b = gui_progress_bar(r.done, r.total);
        EXPECT_EQ(b.width, r.width) << r.done << "/" << r.total;
        EXPECT_EQ(b.done, r.closes) << r.done << "/" << r.total;
    }
}

TEST(Headless, EntryPointsDoNothing)
{
    // No display: windows cannot open, queries report nothing, drawing is
    // harmless.
    ASSERT_EQ(g_gui.active, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(disp_open_1d_window(16.8f, 8.4f, "1D"), 0);
    EXPECT_EQ(disp_open_2d_window(15, 15, "2D", 1), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Orvu cannot open the display on X server\nOrvu cannot open the display on X server\n");
    int slot = 3;
    disp_close_window(slot);
    EXPECT_EQ(slot, 0);
    float x = 5, y = 5;
    EXPECT_EQ(disp_pointer_position(1, x, y), 0);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(disp_pointer_buttons(1), 0);
    EXPECT_EQ(disp_find_current_window(1), -1);
    const unsigned char img[4] = {0, 1, 2, 3};
    draw_image(1, 2, 2, img);
    draw_line(1, 0, 0, 1, 1);
    disp_show_all();
    disp_set_cursor_all(2);
    int kind = 1;
    disp_freeze_by_type(kind);
    EXPECT_EQ(kind, 0);
    box_progress_open(4);
    box_progress_step(4);
    std::string v = "keep";
    testing::internal::CaptureStdout();
    EXPECT_EQ(box_input_show("Orvu", "Enter Value :", v), 1);
    EXPECT_EQ(box_message_show("Alert", "hi"), 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(v, "keep");
    EXPECT_EQ(out, "Orvu cannot open the display on X server\nOrvu cannot open the display on X server\n");
}

} // namespace
