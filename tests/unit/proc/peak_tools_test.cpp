// Mirror peaks about the diagonal and the projection of the 2D table onto
// one axis, on small tables. Both axes: 1001 points over 1000 Hz with the
// offset 0, so index i is 1001 - i Hz.
#include <gtest/gtest.h>

#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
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

} // namespace
