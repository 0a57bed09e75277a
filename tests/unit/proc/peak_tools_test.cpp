// Mirror peaks about the diagonal and the projection of the 2D table onto
// one axis, on small tables. Both axes: 1001 points over 1000 Hz with the
// offset 0, so index i is 1001 - i Hz.
#include <gtest/gtest.h>

#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "lang/status.hpp"
#include "proc/peak_tools.hpp"
#include "proc/peaks.hpp"
#include "proc/scratch.hpp"

namespace {

struct Peak2 {
    float f1_hz, f2_hz, f1w, f2w, a;
};

class PeakTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        peak_set_defaults();
        g_spec.dim = 2;
        g_spec.si1_2d = g_spec.si2_2d = 1001;
        g_spec.specw_1_2d = g_spec.specw_2_2d = 1000;
        g_spec.offset_1_2d = g_spec.offset_2_2d = 0;
    }
    void TearDown() override
    {
        spec_set_defaults();
        peak_set_defaults();
    }
    static float index_of(float hz) { return 1001.0f - hz; }
    static float hz_of(float index) { return 1001.0f - index; }

    static void load(const std::vector<Peak2>& peaks)
    {
        PeakTable2D& t = g_pk2d;
        t.npk2d = (int32_t)peaks.size();
        for (size_t i = 0; i < peaks.size(); ++i) {
            t.pk2d_f1f[i] = index_of(peaks[i].f1_hz);
            t.pk2d_f2f[i] = index_of(peaks[i].f2_hz);
            t.pk2d_f1w[i] = peaks[i].f1w;
            t.pk2d_f2w[i] = peaks[i].f2w;
            t.pk2d_a[i] = peaks[i].a;
            t.pk2d_aerr[i] = 100.0f + (float)i;
            t.pk2d_t[i] = 200.0f + (float)i;
        }
    }
    static void expect_peak(int i, const Peak2& p)
    {
        SCOPED_TRACE(i);
        const PeakTable2D& t = g_pk2d;
        EXPECT_NEAR(hz_of(t.pk2d_f1f[(size_t)i]), p.f1_hz, 1e-3);
        EXPECT_NEAR(hz_of(t.pk2d_f2f[(size_t)i]), p.f2_hz, 1e-3);
        EXPECT_EQ(t.pk2d_f1w[(size_t)i], p.f1w);
        EXPECT_EQ(t.pk2d_f2w[(size_t)i], p.f2w);
        EXPECT_EQ(t.pk2d_a[(size_t)i], p.a);
    }
    static int add(float tol)
    {
        int status = -5;
        peak_symmetrize_add(status, tol);
        return status;
    }
    static int remove(float tol)
    {
        int status = -5;
        peak_symmetrize_remove(scratch_vector(), scratch_vector_size(), status, tol);
        return status;
    }
};

TEST_F(PeakTools, AddMirrorsALonePeakWithItsWidthsExchangedOnce)
{
    load({{200, 700, 3, 5, 9}});
    EXPECT_EQ(add(1), ST_OK);
    ASSERT_EQ(g_pk2d.npk2d, 2);
    expect_peak(1, {700, 200, 5, 3, 9});
    EXPECT_EQ(add(1), ST_OK);
    EXPECT_EQ(g_pk2d.npk2d, 2);
}

TEST_F(PeakTools, AddComparesOnlyWithThePeaksOfTheStart)
{
    // Two copies of one lone peak get a mirror each; a peak with its
    // partner present (within 1 Hz) and a diagonal one get none. A link
    // code in the F1 width lands in the mirror's F2 width.
    load({{200, 700, -1, 5, 9}, {300, 300.5f, 2, 2, 1}, {200, 700, 4, 6, 8}, {400, 600, 1, 1, 1},
          {600.8f, 399.5f, 1, 1, 1}});
    EXPECT_EQ(add(1), ST_OK);
    ASSERT_EQ(g_pk2d.npk2d, 7);
    expect_peak(5, {700, 200, 5, -1, 9});
    expect_peak(6, {700, 200, 6, 4, 8});
}

TEST_F(PeakTools, ToleranceZeroCountsOnlyEqualValuesAsDiagonal)
{
    load({{500, 500, 1, 1, 1}, {500, 500.5f, 1, 1, 2}});
    EXPECT_EQ(add(0), ST_OK);
    ASSERT_EQ(g_pk2d.npk2d, 3);
    expect_peak(2, {500.5f, 500, 1, 1, 2});
}

TEST_F(PeakTools, AddThatWouldOverflowKeepsTheCount)
{
    const int32_t max = peak_max();
    std::vector<Peak2> peaks((size_t)max - 1, Peak2{500, 500, 1, 1, 1});
    peaks[0] = {100, 900, 1, 1, 1};
    peaks[1] = {150, 850, 1, 1, 1};
    load(peaks);
    testing::internal::CaptureStdout();
    EXPECT_EQ(add(1), ST_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("too many peaks,change parameters in MINIMAX"),
              std::string::npos);
    EXPECT_EQ(g_pk2d.npk2d, max - 1);
    // One lone peak still fits.
    g_pk2d.pk2d_f1f[1] = g_pk2d.pk2d_f2f[1];
    EXPECT_EQ(add(1), ST_OK);
    EXPECT_EQ(g_pk2d.npk2d, max);
}

TEST_F(PeakTools, RemoveKeepsDiagonalPeaksAndPairsInOrder)
{
    load({{200, 700, 1, 2, 10}, {500, 500, 3, 3, 11}, {100, 900, 4, 4, 12}, {700, 200, 5, 6, 13},
          {800, 50, 7, 7, 14}});
    EXPECT_EQ(remove(1), ST_OK);
    ASSERT_EQ(g_pk2d.npk2d, 3);
    expect_peak(0, {200, 700, 1, 2, 10});
    expect_peak(1, {500, 500, 3, 3, 11});
    expect_peak(2, {700, 200, 5, 6, 13});
    // Every column moves with its peak.
    EXPECT_EQ(g_pk2d.pk2d_aerr[1], 101.0f);
    EXPECT_EQ(g_pk2d.pk2d_t[2], 203.0f);
    EXPECT_EQ(g_pk2d.pk2d_aerr[2], 103.0f);
}

TEST_F(PeakTools, ProjectionSkylineAndMean)
{
    struct Case {
        const char* what;
        int axis;
        char mode;
        float tol;
        std::vector<float> hz, width, amp;
    };
    // F1/F2 in Hz: peaks 1 and 3 share their F2 position, 2 lies 0.8 Hz
    // from them; peaks 1 and 2 share their F1 position.
    const std::vector<Peak2> peaks = {{100, 300, 4, 5, 3}, {100, 300.8f, 6, 7, 2}, {400, 300, 8, 9, 5}};
    const Case cases[] = {
        {"along F1, skyline", 1, 'S', 0.5f, {300, 300.8f}, {5, 7}, {5, 2}},
        {"along F1, mean", 1, 'M', 0.5f, {300, 300.8f}, {5, 7}, {8, 2}},
        {"along F1, wide tolerance: the first entry takes all", 1, 'M', 1, {300}, {5}, {10}},
        {"along F2, skyline keeps the F1 positions", 2, 'S', 0.5f, {100, 400}, {4, 8}, {3, 5}},
        {"along F2, tolerance 0", 2, 'M', 0, {100, 400}, {4, 8}, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(peaks);
        g_pk1d.npk1d = 7;
        g_pk1d.origin_1d = 2;
        g_pk1d.pk1d_p[0] = 45;
        int status = -5;
        peak_project_2d_to_1d(status, c.axis, c.mode, c.tol);
        EXPECT_EQ(status, ST_OK);
        ASSERT_EQ(g_pk1d.npk1d, (int32_t)c.hz.size());
        for (size_t k = 0; k < c.hz.size(); ++k) {
            EXPECT_NEAR(hz_of(g_pk1d.pk1d_f[k]), c.hz[k], 1e-3) << k;
            EXPECT_EQ(g_pk1d.pk1d_w[k], c.width[k]) << k;
            EXPECT_EQ(g_pk1d.pk1d_a[k], c.amp[k]) << k;
            EXPECT_EQ(g_pk1d.pk1d_p[k], 0.0f) << k;
        }
        EXPECT_EQ(g_pk1d.origin_1d, 2);
    }
}

TEST(PeakMarks, AxisFractions)
{
    struct Case {
        float pos;
        int n, zoom, low, high;
        float want;
    };
    const Case cases[] = {
        {1, 10, 0, 1, 10, 0.05f},  {10, 10, 0, 1, 10, 0.95f}, {5.5f, 10, 0, 3, 4, 0.5f},   // zoom off: limits unused
        {5, 20, 1, 5, 8, 0.125f},  {8, 20, 1, 5, 8, 0.875f},  {4, 20, 1, 5, 8, -0.125f}, // before the zoom window
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(peak_axis_fraction(c.pos, c.n, c.zoom, c.low, c.high), c.want) << c.pos << " " << c.zoom;
}

class PeakPlaces : public PeakTools {
protected:
    ZoomState saved_ = g_zoom;
    void TearDown() override
    {
        g_zoom = saved_;
        PeakTools::TearDown();
    }
};

TEST_F(PeakPlaces, PeaksOfTheDisplayedPlaneOnly)
{
    // A 3D table marked on the plane in the 2D buffer: 8 x 16 points.
    g_spec.dim = 3;
    g_spec.si1_2d = 8;
    g_spec.si2_2d = 16;
    g_spec.plane_number = 7;
    PeakTable3D& t = g_pk3d;
    t.npk3d = 4;
    const float f1[] = {7.4f, 6.5f, 7.5f, 7}, f2[] = {4, 3, 3, 7.2f}, f3[] = {12, 12, 12, 5};
    for (size_t i = 0; i < 4; ++i) {
        t.pk3d_f1f[i] = f1[i];
        t.pk3d_f2f[i] = f2[i];
        t.pk3d_f3f[i] = f3[i];
        t.pk3d_f1w[i] = 1;
    }
    struct Case {
        int axis, peak;
        bool shown;
        float x, y;
    };
    const Case cases[] = {
        {1, 0, true, 11.5f / 16, 3.5f / 8},   // constant F1: x from F3, y from F2
        {1, 1, false, 0, 0},                  // exactly half a plane away: never shown
        {1, 2, false, 0, 0},
        {2, 3, true, 4.5f / 16, 6.5f / 8},    // constant F2: x from F3, y from F1
        {3, 0, false, 0, 0},
        {0, 0, false, 0, 0},                  // no plane taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis * 10 + c.peak);
        g_spec.plane_axis = c.axis;
        float x = -9, y = -9;
        EXPECT_EQ(peak_window_place(3, c.peak, x, y), c.shown);
        if (!c.shown) continue;
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
    // Constant F3 (plane 5): peak 4, x from F2, y from F1, zoomed.
    g_spec.plane_axis = 3;
    g_spec.plane_number = 5;
    g_zoom.zoom = 1;
    g_zoom.zoom_2d[0] = 5;   // F2 low
    g_zoom.zoom_2d[1] = 3;   // F1 low
    g_zoom.zoom_2d[2] = 12;  // F2 high
    g_zoom.zoom_2d[3] = 8;   // F1 high
    float x = 0, y = 0;
    ASSERT_TRUE(peak_window_place(3, 3, x, y));
    EXPECT_FLOAT_EQ(x, 2.7f / 8);
    EXPECT_FLOAT_EQ(y, 4.5f / 6);
    // A linked peak is never marked, nor placed in the cube.
    t.pk3d_f1w[3] = -1;
    EXPECT_FALSE(peak_window_place(3, 3, x, y));
    float z = 0;
    EXPECT_FALSE(peak_cube_place(3, x, y, z));
    ASSERT_TRUE(peak_cube_place(0, x, y, z));
    // zoom_3d: F1 low, F1 high, F2 low, F2 high, F3 low, F3 high
    const int z3[6] = {2, 8, 1, 8, 10, 16};
    std::copy(z3, z3 + 6, g_zoom.zoom_3d);
    ASSERT_TRUE(peak_cube_place(0, x, y, z));
    EXPECT_FLOAT_EQ(x, 12 - 10 + 0.5f);
    EXPECT_FLOAT_EQ(y, 4 - 1 + 0.5f);
    EXPECT_FLOAT_EQ(z, 7.4f - 2 + 0.5f);
    g_zoom.zoom = 0;
    ASSERT_TRUE(peak_cube_place(0, x, y, z));
    EXPECT_FLOAT_EQ(x, 11.5f);
    EXPECT_FLOAT_EQ(z, 6.9f);
}

TEST_F(PeakPlaces, LinkedPeaksOfOneAndTwoDimensions)
{
    g_spec.si1_1d = 100;
    g_pk1d.npk1d = 2;
    g_pk1d.pk1d_f[0] = 50.5f;
    g_pk1d.pk1d_w[0] = 2;
    g_pk1d.pk1d_w[1] = -1;
    float x = 0, y = 7;
    ASSERT_TRUE(peak_window_place(1, 0, x, y));
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_EQ(y, 7.0f);   // the 1D height is the caller's
    EXPECT_FALSE(peak_window_place(1, 1, x, y));
    load({{200, 700, -1, 5, 9}, {200, 700, 1, -1, 9}});
    EXPECT_FALSE(peak_window_place(2, 0, x, y));
    ASSERT_TRUE(peak_window_place(2, 1, x, y));   // only the F1 width links
    EXPECT_FLOAT_EQ(x, (index_of(700) - 0.5f) / 1001);
    EXPECT_FLOAT_EQ(y, (index_of(200) - 0.5f) / 1001);
}

} // namespace
