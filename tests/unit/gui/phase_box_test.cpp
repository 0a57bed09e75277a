// The Phase Box without a display: the effective zero-order phase, the
// pivot's conversions and moves, the saved copy and the preview against a
// rotation worked out here in double precision, and the endings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "gui/phase_box.hpp"
#include "proc/processing.hpp"

namespace {

class PhaseBox : public ::testing::Test {
protected:
    static constexpr int kWords = 64;   // 32 complex points

    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        saved_zoom_ = g_zoom;
        saved_proc_ = g_proc;
        g_zoom.zoom = 0;
        g_spec.dim = 1;
        g_spec.si1_1d = kWords;
        g_spec.itype_1d = 1;
        for (int i = 0; i < kWords; ++i) area_1d()[i] = std::sin(0.7f * (float)i) + 0.1f * (float)(i % 5);
        original_.assign(area_1d(), area_1d() + kWords);
        g_phase_box = PhaseBoxState{};
        g_phase_box.data = area_1d();
        g_phase_box_state = 0;
    }
    void TearDown() override
    {
        g_phase_box = PhaseBoxState{};
        g_phase_box_state = 0;
        g_zoom = saved_zoom_;
        g_proc = saved_proc_;
        spec_set_defaults();
    }

    // Point k of n (0-based) turned by ph0 + ph1 (k/(n-1) - 1/2) degrees.
    std::vector<double> rotated(double ph0, double ph1) const
    {
        const int n = kWords / 2;
        std::vector<double> out(kWords);
        for (int k = 0; k < n; ++k) {
            double a = (ph0 + ph1 * ((double)k / (n - 1) - 0.5)) * M_PI / 180.0;
            double re = original_[2 * k], im = original_[2 * k + 1];
            out[2 * k] = re * std::cos(a) - im * std::sin(a);
            out[2 * k + 1] = re * std::sin(a) + im * std::cos(a);
        }
        return out;
    }
    void expect_data_near(const std::vector<double>& want) const
    {
        for (int i = 0; i < kWords; ++i) ASSERT_NEAR(area_1d()[i], want[i], 2e-5) << "word " << i;
    }
    void expect_data_original() const
    {
        for (int i = 0; i < kWords; ++i) ASSERT_EQ(area_1d()[i], original_[i]) << "word " << i;
    }

    std::vector<float> original_;
    ZoomState saved_zoom_;
    ProcessingParams saved_proc_;
};

TEST_F(PhaseBox, EffectivePhaseKeepsThePhaseAtThePivot)
{
    struct Row {
        float pivot, ph0, ph1, want;
    } rows[] = {
        {0.5f, 3.0f, 10.0f, 3.0f},       // the ramp's own centre
        {0.25f, 0.0f, 10.0f, 2.5f},      // +10 with the pivot a quarter in
        {0.75f, 10.0f, 40.0f, 0.0f},     // after moving the pivot from 0.5 with ph1 40
        {0.0f, -90.0f, 90.0f, -45.0f},   // the first point
        {1.0f, 0.0f, -360.0f, 180.0f},   // the last point
    };
    for (const Row& r : rows)
        EXPECT_EQ(phase_effective_ph0(r.pivot, r.ph0, r.ph1), r.want) << r.pivot << " " << r.ph0 << " " << r.ph1;
    // Single precision: 0.5 - 0.1f is not 0.4 exactly, and the float product
    // differs from the double one.
    float got = phase_effective_ph0(0.1f, 0.0f, 3.0f);
    EXPECT_EQ(got, (0.5f - 0.1f) * 3.0f);
    EXPECT_NE((double)got, (0.5 - 0.1) * 3.0);
}

TEST_F(PhaseBox, FractionsBetweenWindowAndData)
{
    struct Row {
        int zoom, low, high;
        float window, data;
    } rows[] = {
        {0, 1, 1000, 0.3f, 0.3f},
        {1, 201, 400, 0.5f, 0.3f},    // (0.5 * 200 + 200) / 1000
        {1, 201, 400, 0.0f, 0.2f},
        {1, 1, 1000, 0.25f, 0.25f},
        {1, 501, 1000, 1.0f, 1.0f},
    };
    g_spec.si1_1d = 1000;
    for (const Row& r : rows) {
        g_zoom.zoom = r.zoom;
        g_zoom.zoom_1d[0] = r.low;
        g_zoom.zoom_1d[1] = r.high;
        PhaseView v = phase_current_view();
        EXPECT_NEAR(phase_window_to_data(v, r.window), r.data, 1e-6f) << r.low << ".." << r.high;
        EXPECT_NEAR(phase_data_to_window(v, r.data), r.window, 1e-6f) << r.low << ".." << r.high;
    }
    // A zoom window outside the data is kept inside it.
    g_zoom.zoom = 1;
    g_zoom.zoom_1d[0] = -5;
    g_zoom.zoom_1d[1] = 5000;
    PhaseView v = phase_current_view();
    EXPECT_EQ(v.low, 1);
    EXPECT_EQ(v.high, 1000);
}

TEST_F(PhaseBox, SaveRestoreAndPreview)
{
    box_phase_apply(area_1d(), 0.5f, 0, 0, 0, 0);
    // The preview phases the saved copy with ph0' and stores the results.
    box_phase_apply(area_1d(), 0.25f, 0, 0.0f, 10.0f, 2);
    EXPECT_EQ(g_proc.ph0, 2.5f);
    EXPECT_EQ(g_proc.ph1, 10.0f);
    expect_data_near(rotated(2.5, 10.0));
    // Each preview starts again from the copy: 30 then 20 is 20, not 50.
    box_phase_apply(area_1d(), 0.5f, 0, 30.0f, 0.0f, 2);
    box_phase_apply(area_1d(), 0.5f, 0, 20.0f, 0.0f, 2);
    expect_data_near(rotated(20.0, 0.0));
    // Mode 1 gives the saved words back exactly; the results stay.
    box_phase_apply(area_1d(), 0.5f, 0, 0.0f, 0.0f, 1);
    expect_data_original();
    EXPECT_EQ(g_proc.ph0, 20.0f);
}

TEST_F(PhaseBox, PrintModeStoresAndPrints)
{
    struct Row {
        float pivot, ph0, ph1;
        const char* line;
        float stored;
    } rows[] = {
        {0.5f, 0.0f, 0.0f, "  0 order =     0.0 1 order =     0.0\n", 0.0f},
        {0.25f, 0.0f, 10.0f, "  0 order =     2.5 1 order =    10.0\n", 2.5f},
        {0.5f, -45.0f, -180.0f, "  0 order =   -45.0 1 order =  -180.0\n", -45.0f},
        // Nothing bounds the angles: a value too wide for its field.
        {0.5f, 123456789.0f, 0.0f, "  0 order =******** 1 order =     0.0\n", 123456789.0f},
    };
    for (const Row& r : rows) {
        testing::internal::CaptureStdout();
        box_phase_apply(area_1d(), r.pivot, 0, r.ph0, r.ph1, 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.line);
        EXPECT_EQ(g_proc.ph0, r.stored);
        EXPECT_EQ(g_proc.ph1, r.ph1);
    }
    expect_data_original();
}

TEST_F(PhaseBox, MovingThePivotLeavesTheDataAlone)
{
    PhaseBoxState& b = g_phase_box;
    box_phase_apply(b.data, b.pivot, 0, 0, 0, 0);
    // 0.5 -> 0.75 with ph1 40 raises ph0 by 10, and ph0' stays 0.
    b.ph1 = 40.0f;
    box_phase_step(1, 0.0f);
    std::vector<float> before(area_1d(), area_1d() + kWords);
    phase_move_pivot(0.75f, b.ph0, b.ph1, b.pivot);
    EXPECT_EQ(b.ph0, 10.0f);
    EXPECT_EQ(b.pivot, 0.75f);
    box_phase_step(0, 0.0f);
    for (int i = 0; i < kWords; ++i) ASSERT_EQ(area_1d()[i], before[i]) << "word " << i;

    // From a pivot that is no round number the picture stays within
    // rounding, and a later step turns about the new pivot.
    b.ph1 = 37.0f;
    box_phase_step(0, 3.0f);
    before.assign(area_1d(), area_1d() + kWords);
    const float ph0_prime = phase_effective_ph0(b.pivot, b.ph0, b.ph1);
    phase_move_pivot(0.3f, b.ph0, b.ph1, b.pivot);
    EXPECT_NEAR(phase_effective_ph0(b.pivot, b.ph0, b.ph1), ph0_prime, 1e-5f);
    box_phase_step(0, 0.0f);
    for (int i = 0; i < kWords; ++i) ASSERT_NEAR(area_1d()[i], before[i], 1e-5f) << "word " << i;
    box_phase_step(1, 10.0f);
    expect_data_near(rotated((0.5 - 0.3) * 47.0 + b.ph0, 47.0));

    // The marker's move in mode 3 does the same through a window fraction.
    g_spec.si1_1d = kWords;
    g_zoom.zoom = 1;
    g_zoom.zoom_1d[0] = 17;
    g_zoom.zoom_1d[1] = 48;
    const float old = phase_effective_ph0(b.pivot, b.ph0, b.ph1);
    box_phase_draw_pivot(0.5f, b.ph0, b.ph1, b.pivot, 0, 3);
    EXPECT_NEAR(b.pivot, (0.5f * 32.0f + 16.0f) / 64.0f, 1e-6f);
    EXPECT_NEAR(phase_effective_ph0(b.pivot, b.ph0, b.ph1), old, 1e-4f);
    // Modes 1 and 2 only draw.
    const float pivot = b.pivot, ph0 = b.ph0;
    box_phase_draw_pivot(0.9f, b.ph0, b.ph1, b.pivot, 0, 2);
    EXPECT_EQ(b.pivot, pivot);
    EXPECT_EQ(b.ph0, ph0);
}

TEST_F(PhaseBox, OkKeepsThePhasedDataAndRecordsTheAngles)
{
    PhaseBoxState& b = g_phase_box;
    float out0 = -1, out1 = -1;
    b.ph0_out = &out0;
    b.ph1_out = &out1;
    box_phase_apply(b.data, b.pivot, 0, 0, 0, 0);
    b.pivot = 0.25f;
    box_phase_step(1, 10.0f);
    box_phase_step(0, 90.0f);
    box_phase_step(0, -1.0f);
    g_phase_box_state = -1;
    testing::internal::CaptureStdout();
    box_phase_end_ok();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  0 order =    91.5 1 order =    10.0\n");
    EXPECT_EQ(g_phase_box_state, 1);
    EXPECT_EQ(out0, 91.5f);
    EXPECT_EQ(out1, 10.0f);
    expect_data_near(rotated(91.5, 10.0));
}

TEST_F(PhaseBox, CancelRestoresTheDataAndZeroesTheResults)
{
    PhaseBoxState& b = g_phase_box;
    float out0 = -1, out1 = -1;
    b.ph0_out = &out0;
    b.ph1_out = &out1;
    box_phase_apply(b.data, b.pivot, 0, 0, 0, 0);
    for (float step : {90.0f, 10.0f, -1.0f}) box_phase_step(0, step);
    box_phase_step(1, -90.0f);
    EXPECT_EQ(out0, 99.0f);
    g_phase_box_state = -1;
    testing::internal::CaptureStdout();
    box_phase_end_cancel();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " no phase correction \n");
    EXPECT_EQ(g_phase_box_state, 1);
    EXPECT_EQ(out0, 0.0f);
    EXPECT_EQ(out1, 0.0f);
    EXPECT_EQ(b.ph0, 0.0f);
    EXPECT_EQ(b.ph1, 0.0f);
    expect_data_original();
}

// Control-C and a lost display end the box through the undo: as Cancel
// leaves things, silently, and only while the box runs.
TEST_F(PhaseBox, UndoLeavesWhatCancelLeaves)
{
    PhaseBoxState& b = g_phase_box;
    box_phase_apply(b.data, b.pivot, 0, 0, 0, 0);
    box_phase_step(0, 90.0f);
    box_phase_step(1, 10.0f);
    g_phase_box_state = 1;   // already ended: nothing to undo
    box_phase_undo();
    EXPECT_EQ(g_proc.ph0, 90.0f);
    expect_data_near(rotated(90.0, 10.0));
    g_phase_box_state = -1;
    testing::internal::CaptureStdout();
    box_phase_undo();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_proc.ph0, 0.0f);
    EXPECT_EQ(g_proc.ph1, 0.0f);
    EXPECT_EQ(b.ph0, 0.0f);
    EXPECT_EQ(b.ph1, 0.0f);
    expect_data_original();
}

TEST_F(PhaseBox, CloseKeepsTheLastPreview)
{
    PhaseBoxState& b = g_phase_box;
    box_phase_apply(b.data, b.pivot, 0, 0, 0, 0);
    box_phase_step(0, 10.0f);
    g_phase_box_state = -1;
    testing::internal::CaptureStdout();
    box_phase_end_close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_phase_box_state, 1);
    EXPECT_EQ(g_proc.ph0, 10.0f);
    expect_data_near(rotated(10.0, 0.0));
}

TEST_F(PhaseBox, WithoutADisplayNothingRuns)
{
    ASSERT_EQ(g_gui.active, 0);
    float ph0 = 5, ph1 = 6;
    testing::internal::CaptureStdout();
    box_phase_open(area_1d(), 1, ph0, ph1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Orvu cannot open the display on X server\n");
    EXPECT_EQ(ph0, 0.0f);
    EXPECT_EQ(ph1, 0.0f);
    EXPECT_EQ(g_phase_box_state, 0);
    EXPECT_FALSE(box_phase_runs_on(1));
    expect_data_original();
}

} // namespace
