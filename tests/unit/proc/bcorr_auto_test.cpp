// The steps of the automatic baseline correction, each on a short line
// against values worked out by hand. Every work vector is its own
// exact-size buffer, so a step that reads past a line's end is caught by
// the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lang/profile.hpp"
#include "proc/bcorr_auto.hpp"

namespace {

using V = std::vector<float>;

void expect_near(const float* got, const V& want, float tol, const char* what)
{
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << ", point " << i + 1;
}

// 21 separate vectors of n words each, filled with a marker value.
struct Work {
    std::vector<V> store;
    BcorrWork w;
    explicit Work(int32_t n, float fill = 7.0f) : store(BCORR_WORK_VECTORS, V(n, fill))
    {
        w.capacity = n;
        size_t k = 0;
        for (float*& f : w.feature) f = store[k++].data();
        for (float*& b : w.basis) b = store[k++].data();
        w.spare = store[k++].data();
        w.v = store[k++].data();
        w.w1 = store[k++].data();
        w.w2 = store[k++].data();
        w.w3 = store[k++].data();
        w.m = store[k++].data();
        w.w4 = store[k++].data();
    }
};

void put(float* dst, const V& src) { std::copy(src.begin(), src.end(), dst); }

TEST(BcorrAutoUnits, WindowUnitAndHalfWidth)
{
    struct Case {
        int32_t n, blocbase, unit;
        float setting;
        int32_t half;
    };
    const Case cases[] = {
        {1024, 1024, 1, 2.5f, 2}, {1025, 1024, 2, 2.5f, 5}, {2048, 1024, 2, 0.4f, 0},
        {2049, 1024, 3, 0.5f, 1}, {8, 3, 3, 2.5f, 7},       {1, 1024, 1, 3.0f, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bcorr_window_unit(c.n, c.blocbase), c.unit) << c.n << " " << c.blocbase;
        EXPECT_EQ(bcorr_half_width(c.setting, c.unit), c.half) << c.n << " " << c.blocbase;
    }
}

TEST(BcorrAutoSteps, RmsAndMeanRemoval)
{
    const V x = {3, 4};
    EXPECT_NEAR(bcorr_rms(x.data(), 2), std::sqrt(12.5), 1e-12);
    const V in = {1, 2, 3, 6};
    V out(4);
    bcorr_remove_mean(in.data(), out.data(), 4);
    expect_near(out.data(), {-2, -1, 0, 3}, 0, "mean removed");
}

// rms 2 and level 0.5 give the dead band t = 1; each move past it is
// pulled back by t, then pushed on by ln(c)*t/ln 5 after c moves one way.
TEST(BcorrAutoSteps, HysteresisSmoothing)
{
    struct Case {
        const char* what;
        V x;
        float level;
        V y;
    };
    const double k = 1 / std::log(5.0);
    const Case cases[] = {
        {"a step up and back", {0, 0, 4, 4, 0, 0, 0, 0}, 0.5f, {0, 0, 3, 3, 1, 1, 1, 1}},
        // rms 4, t = 1: four moves up, a move down resets the count.
        {"runs of moves one way", {0, 2, 4, 6, 8, 8, 7, 2, 0, 0, 3, 3, 1, 0, 0, 0}, 0.25f,
         {0, 1, float(3 + std::log(2.0) * k), float(5 + std::log(3.0) * k), float(7 + std::log(4.0) * k),
          float(7 + std::log(4.0) * k), float(7 + std::log(4.0) * k), 3, float(1 - std::log(2.0) * k),
          float(1 - std::log(2.0) * k), 2, 2, 2, 1, 1, 1}},
        {"no dead band copies the line", {1, -2, 5, 5, 3}, 0.0f, {1, -2, 5, 5, 3}},
    };
    for (const Case& c : cases) {
        V y(c.x.size());
        bcorr_smooth_hysteresis(c.x.data(), y.data(), int32_t(c.x.size()), c.level);
        expect_near(y.data(), c.y, 1e-5f, c.what);
    }
}

TEST(BcorrAutoSteps, MovingAverages)
{
    struct Case {
        const char* what;
        int32_t m;
        bool whole_line;
        V out;
    };
    const V in = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {"half-width 1", 1, true, {1.5f, 2, 3, 4, 5, 6, 7, 7.5f}},
        {"window as wide as the line: the mean", 4, true, {4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f}},
        {"clipped windows without the shortcut", 4, false, {3, 3.5f, 4, 4.5f, 4.5f, 5, 5.5f, 6}},
        {"half-width 0 copies", 0, false, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        V out(8);
        bcorr_moving_average(in.data(), out.data(), 8, c.m, c.whole_line);
        expect_near(out.data(), c.out, 1e-6f, c.what);
    }
}

TEST(BcorrAutoSteps, DerivativesWithTheirEnds)
{
    V x = {1, 8, 27, 64, 125, 216, 343, 512};   // i^3
    V d2(8);
    bcorr_derivatives(x.data(), d2.data(), 8);
    expect_near(x.data(), {7, 26, 56, 98, 152, 218, 296, 169}, 0, "1st");
    expect_near(d2.data(), {12, 12, 18, 24, 30, 36, 42, 42}, 0, "2nd");
    V two = {3, 5};
    bcorr_derivatives(two.data(), nullptr, 2);
    expect_near(two.data(), {2, 2}, 0, "two points");
}

TEST(BcorrAutoSteps, StandardDeviationSegmentation)
{
    V x(16);
    for (int i = 0; i < 15; ++i) x[i] = i % 2 ? -1.0f : 1.0f;
    x[15] = 30;
    V signal_last(16, 1.0f);
    signal_last[15] = 0;
    const float rms_all = std::sqrt((15.0f + 900.0f) / 16.0f);
    struct Case {
        const char* what;
        V x;
        float blcu, blcv, b;
        V m;
    };
    const Case cases[] = {
        // The peak is excluded on the second repetition: b = 1 after it.
        {"peak excluded", x, 2, 2, 1, signal_last},
        // BLCU 0 excludes every point on the second repetition: the loop
        // stops with the deviation of the whole line instead of 0/0.
        {"BLCU 0", x, 0, 2, rms_all, signal_last},
        {"negative BLCU", x, -1, 2, rms_all, signal_last},
        {"all zero", V(8, 0.0f), 4, 2, 0, V(8, 1.0f)},
    };
    for (const Case& c : cases) {
        V m(c.x.size(), 7.0f);
        const float b = bcorr_segment_stddev(c.x.data(), m.data(), int32_t(c.x.size()), c.blcu, c.blcv);
        EXPECT_NEAR(b, c.b, 1e-5f) << c.what;
        EXPECT_TRUE(std::isfinite(b)) << c.what;
        expect_near(m.data(), c.m, 0, c.what);
    }
}

// d2 is 1 everywhere (rms 1, below its baseline threshold 2 and its signal
// threshold 5); d1 of 0 is baseline, 2 signal, 1 undecided.
TEST(BcorrAutoSteps, DerivativeThresholds)
{
    struct Case {
        const char* what;
        V d1, m;
    };
    const Case cases[] = {
        {"runs take the class of the point before them",
         {1, 2, 1, 2, 0, 1, 2, 0, 1, 1, 0, 0},
         {1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1}},
        {"a run open at the end is baseline", {0, 2, 1, 1}, {1, 1, 1, 1}},
        {"undecided from the start: no stale marker left", {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"undecided start closed by signal", {1, 1, 2, 2, 0, 0}, {1, 1, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        BaselineParams p;
        const double r1 = std::sqrt([&] {
            double s = 0;
            for (float v : c.d1) s += v * v;
            return s / c.d1.size();
        }());
        p.sdb = float(0.5 / r1);
        p.sds = float(1.3 / r1);
        p.scb = 2;
        p.scs = 5;
        const int32_t n = int32_t(c.d1.size());
        const V d2(n, 1.0f);
        V m(n, 7.0f);
        bcorr_segment_derivatives(c.d1.data(), d2.data(), m.data(), n, p);
        expect_near(m.data(), c.m, 0, c.what);
    }
}

TEST(BcorrAutoSteps, ClusterFeatures)
{
    Work k(8);
    put(k.w.w1, {2, -2, 2, -2, 2, -2, 2, -2});   // mean 0, rms 2
    put(k.w.w2, V(8, 0.0f));
    BaselineParams p;
    p.dcfactor = 2;   // scale 1
    p.dcalgo = 1;
    ASSERT_EQ(bcorr_cluster_features(p, k.w, 8), 1);
    expect_near(k.w.feature[0], V(8, float(std::log(3.0))), 1e-6f, "value feature");

    // All-zero derivatives: scale 1 instead of a division by 0.
    p.dcalgo = 110;
    ASSERT_EQ(bcorr_cluster_features(p, k.w, 8), 2);
    expect_near(k.w.feature[0], V(8, 0.0f), 0, "1st derivative");
    expect_near(k.w.feature[1], V(8, 0.0f), 0, "2nd derivative");

    // The reset value 2 asks for no feature.
    p.dcalgo = 2;
    EXPECT_EQ(bcorr_cluster_features(p, k.w, 8), 0);

    // The 1st derivative of i^2 is 3 8 12 16 20 24 28 15 (mean 15.75).
    put(k.w.w2, {1, 4, 9, 16, 25, 36, 49, 64});
    p.dcalgo = 10;
    p.dcfactor = float(std::sqrt(2458.0 / 8));   // its rms: scale 1
    ASSERT_EQ(bcorr_cluster_features(p, k.w, 8), 1);
    const V d1 = {3, 8, 12, 16, 20, 24, 28, 15};
    V want(8);
    for (int i = 0; i < 8; ++i) want[i] = float(std::log(1 + std::fabs(d1[i] - 15.75)));
    expect_near(k.w.feature[0], want, 1e-5f, "derivative feature");
}

TEST(BcorrAutoSteps, KMeansClusters)
{
    struct Case {
        const char* what;
        V f1, f2;
        int32_t distance, dciter;
        V m;
    };
    const Case cases[] = {
        // Representatives 5.2 (largest) and 0 (smallest); one move to
        // 5.0 and 0.08, then nothing changes.
        {"two clear groups", {0, 0.1f, 5, 4.8f, 0.2f, 0, 5.2f, 0.1f}, {}, 0, 30, {1, 1, 0, 0, 1, 1, 0, 1}},
        {"all equal: every tie stays in class 1", V(6, 2.0f), {}, 0, 30, V(6, 0.0f)},
        {"DCITER 0 still runs once", {0, 0.1f, 5, 4.8f, 0.2f, 0, 5.2f, 0.1f}, {}, 0, 0, {1, 1, 0, 0, 1, 1, 0, 1}},
        // Euclidean on two features: (3,4) is nearer (4,4) than (0,0).
        {"Euclidean", {0, 3, 4, 0, 1}, {0, 4, 4, 1, 0}, 1, 30, {1, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const int32_t n = int32_t(c.f1.size());
        Work k(n);
        put(k.w.feature[0], c.f1);
        int32_t nf = 1;
        if (!c.f2.empty()) put(k.w.feature[nf++], c.f2);
        BaselineParams p;
        p.dcdistance = c.distance;
        p.dciter = c.dciter;
        bcorr_cluster_kmeans(p, k.w, n, nf, 0);
        expect_near(k.w.m, c.m, 0, c.what);
    }
}

// The same filter written the slow way: every point spreads its value.
void naive_spread(V& m, int32_t h, float value)
{
    const V t = m;
    const int32_t n = int32_t(m.size());
    for (int32_t i = 0; i < n; ++i)
        if (t[i] == value)
            for (int32_t j = std::max(0, i - h); j <= std::min(n - 1, i + h); ++j) m[j] = value;
}

TEST(BcorrAutoSteps, MorphologicalFilter)
{
    struct Case {
        const char* what;
        int32_t unit;
        float morphob, morphos;
        V m, out;
    };
    const V mask = {1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    const Case cases[] = {
        {"the lone baseline point goes", 1, 1, 0, mask, {1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
        {"then the lone signal point", 1, 1, 1, mask, {1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"half-widths scale with the unit", 2, 0.5f, 0.5f, mask, {1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"nothing to do", 1, 0, 0, mask, mask},
    };
    for (const Case& c : cases) {
        V m = c.m, tmp(m.size());
        bcorr_morphological_filter(m.data(), tmp.data(), int32_t(m.size()), c.unit, c.morphob, c.morphos);
        expect_near(m.data(), c.out, 0, c.what);
    }
    // Random masks against the slow filter.
    std::mt19937 gen(5);
    for (int trial = 0; trial < 50; ++trial) {
        const int32_t n = 1 + int32_t(gen() % 40);
        V m(n);
        for (float& x : m) x = float(gen() % 3 != 0);
        const int32_t hb = int32_t(gen() % 4), hs = int32_t(gen() % 4);
        V want = m;
        if (hb > 0) naive_spread(want, hb, 0), naive_spread(want, hb, 1);
        if (hs > 0) naive_spread(want, hs, 1), naive_spread(want, hs, 0);
        V tmp(n);
        bcorr_morphological_filter(m.data(), tmp.data(), n, 1, float(hb), float(hs));
        expect_near(m.data(), want, 0, "random mask");
    }
}

TEST(BcorrAutoSteps, InteractiveSegmentation)
{
    const V m = {1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1};
    struct Case {
        const char* what;
        V w;
        std::vector<int32_t> bounds;   // start, end pairs
    };
    const Case cases[] = {
        // Starts step back to the signal point before the baseline; ends
        // to the last baseline point before a windowed signal point.
        {"window on every signal point", m, {1, 3, 5, 9, 12, 16}},
        {"no window: one segment to the end", V(16, 1.0f), {1, 16}},
        {"all windowed: no segment", V(16, 0.0f), {}},
    };
    for (const Case& c : cases) {
        BcorrSegments seg;
        bcorr_segment_interactive(m.data(), 16, BcorrWindow{c.w.data(), 16}, seg);
        ASSERT_EQ(seg.count * 2, int32_t(c.bounds.size())) << c.what;
        for (int32_t s = 0; s < seg.count; ++s) {
            EXPECT_EQ(seg.start[s], c.bounds[2 * s]) << c.what;
            EXPECT_EQ(seg.end[s], c.bounds[2 * s + 1]) << c.what;
        }
    }
    // A window shorter than the line counts as 1 past its end.
    BcorrSegments seg;
    const V w(3, 0.0f);
    bcorr_segment_interactive(m.data(), 16, BcorrWindow{w.data(), 3}, seg);
    ASSERT_EQ(seg.count, 1);
    EXPECT_EQ(seg.start[0], 5);
    EXPECT_EQ(seg.end[0], 16);
    // At most 10 segments.
    V many(60), wm(60);
    for (int i = 0; i < 60; ++i) many[i] = wm[i] = float((i / 2) % 2 == 0);
    bcorr_segment_interactive(many.data(), 60, BcorrWindow{wm.data(), 60}, seg);
    EXPECT_EQ(seg.count, 10);
}

TEST(BcorrAutoSteps, AutomaticSegmentation)
{
    struct Case {
        const char* what;
        V v, m;
        std::vector<int32_t> bounds;
    };
    const V m_mid = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    const Case cases[] = {
        // rms 6.90, t = 3.45; a = int(2*15/15 + 1) = 3: levels 0 and 8.
        {"a gap between two levels", {0, 0, 0, 0, 5, 10, -10, -5, 8, 8, 8, 8, 8, 8, 8, 8}, m_mid, {1, 5, 9, 16}},
        {"the gap never goes below -t", {0, 0, 0, 0, 5, 10, 10, -1, 8, 8, 8, 8, 8, 8, 8, 8}, m_mid, {1, 16}},
        // The averaging windows beside gaps at both ends are cut to the
        // line: left level V1 alone, right level V15..V16.
        {"gaps near both ends",
         {4, 9, -9, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -9, 4, 4},
         {1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1},
         {1, 2, 4, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        BaselineParams p;
        p.levelsegm2 = 0.5f;
        p.winsegm2 = 2;
        p.blocbase = 15;
        BcorrSegments seg;
        bcorr_segment_automatic(c.v.data(), c.m.data(), 16, p, seg);
        ASSERT_EQ(seg.count * 2, int32_t(c.bounds.size())) << c.what;
        for (int32_t s = 0; s < seg.count; ++s) {
            EXPECT_EQ(seg.start[s], c.bounds[2 * s]) << c.what;
            EXPECT_EQ(seg.end[s], c.bounds[2 * s + 1]) << c.what;
        }
    }
    // At most 11 segments, whatever the number of gaps.
    V v(64), m(64);
    for (int i = 0; i < 64; ++i) {
        m[i] = float(i % 4 != 2 && i % 4 != 3);
        v[i] = i % 4 == 2 ? 50.0f : i % 4 == 3 ? -50.0f : float((i / 4) % 2) * 20.0f;
    }
    BaselineParams p;
    p.levelsegm2 = 0.1f;
    p.winsegm2 = 1;
    p.blocbase = 1024;
    BcorrSegments seg;
    bcorr_segment_automatic(v.data(), m.data(), 64, p, seg);
    EXPECT_EQ(seg.count, 11);
    EXPECT_EQ(seg.end[10], 64);
}

TEST(BcorrAutoSteps, LinearInterpolation)
{
    struct Case {
        const char* what;
        float winlin;
        V mask, v, out;
    };
    const Case cases[] = {
        // q = 1: local baseline means, then M4..M7 bridged from 3 to 7.5.
        {"a run inside the line", 1,
         {1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1},
         {1, 2, 3, 10, 10, 10, 7, 8, 9, 10, 11, 12},
         {1.5f, 2, 2.5f, 3, 4.5f, 6, 7.5f, 8, 9, 10, 11, 11.5f}},
        // The first run starts within q: M1..M3 become their mean 3 and
        // the line runs from M1. The last run reaches the end: M10..M12
        // are smoothed and the line runs from M9 = 14 to M12 = 30.
        {"runs at both ends", 1,
         {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
         {10, 2, 4, 6, 8, 10, 12, 14, 30, 30, 30, 30},
         {3, 3, 3, 6, 8, 10, 12, 13, 14, 58.0f / 3, 74.0f / 3, 30}},
        // q = 2: the last run starts within q of the end: only the points
        // up to the end are smoothed (one point here).
        {"a last run within q of the end", 2,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {2, 2.5f, 3, 4, 5, 6, 7, 8, 9, 9.5f, 10, 10.5f}},
    };
    for (const Case& c : cases) {
        Work k(12);
        BaselineParams p;
        p.approx = 11;
        p.winlin = c.winlin;
        p.blocbase = 1024;
        put(k.w.m, c.mask);
        put(k.w.v, c.v);
        bcorr_linear_interpolation(p, k.w, 12);
        expect_near(k.w.m, c.out, 1e-5f, c.what);
    }
    // Tens digit 0: signal points become 0.
    Work k(4);
    BaselineParams p;
    p.approx = 1;
    put(k.w.m, {1, 0, 0, 1});
    put(k.w.v, {5, 6, 7, 8});
    bcorr_linear_interpolation(p, k.w, 4);
    expect_near(k.w.m, {5, 0, 0, 8}, 0, "signal to zero");
}

TEST(BcorrAutoSteps, IteratedAndElasticAverages)
{
    const V impulse = {0, 0, 0, 0, 9, 0, 0, 0};
    struct Case {
        const char* what;
        int32_t passes;
        V w4;
    };
    const Case cases[] = {
        {"no pass: the data itself", 0, impulse},
        {"one pass", 1, {0, 0, 0, 3, 3, 3, 0, 0}},
        {"two passes, back in W4", 2, {0, 0, 1, 2, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        V m = impulse, w4(8, 7.0f);
        bcorr_iterated_moving_average(m.data(), w4.data(), 8, 1, c.passes);
        expect_near(w4.data(), c.w4, 1e-6f, c.what);
    }
    // The ends divide by their own window's points.
    V m = {6, 0, 0, 0, 0, 0, 0, 6}, w4(8);
    bcorr_iterated_moving_average(m.data(), w4.data(), 8, 1, 1);
    expect_near(w4.data(), {3, 2, 0, 0, 0, 0, 2, 3}, 1e-6f, "ends");

    // Elastic: the average, then the minimum with the line, averaged again.
    V me = impulse, we(8);
    bcorr_min_envelope_average(me.data(), we.data(), impulse.data(), 8, 1, 1);
    expect_near(we.data(), {0, 0, 0, 1, 1, 1, 0, 0}, 1e-6f, "elastic");
}

TEST(BcorrAutoSteps, LegendreBasis)
{
    Work k(5);
    bcorr_basis_functions(k.w, 3, 5);
    expect_near(k.w.basis[0], {1, 1, 1, 1, 1}, 0, "P0");
    expect_near(k.w.basis[1], {-1, -0.5f, 0, 0.5f, 1}, 1e-7f, "P1");
    expect_near(k.w.basis[2], {1, -0.125f, -0.5f, -0.125f, 1}, 1e-7f, "P2");
    expect_near(k.w.basis[3], {-1, 0.4375f, 0, -0.4375f, 1}, 1e-7f, "P3");
}

// A least-squares fit over the segment's points, x from -1 to 1: a
// straight line 1..8 comes back whole through degree 1 and through degree
// 2; 1, 2, 3, 5 at x = -1, -1/3, 1/3, 1 get the line 2.75 + 1.95x; a
// degree above what three points carry is cut to 2, which meets them.
TEST(BcorrAutoSteps, LegendreProjectionPerSegment)
{
    struct Case {
        const char* what;
        int32_t degre, seg_end;
        V m, w4;
    };
    const Case cases[] = {
        {"a line through degree 1", 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a line through degree 2", 2, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"the line nearest four points", 1, 4, {1, 2, 3, 5}, {0.8f, 2.1f, 3.4f, 4.7f}},
        {"three points through degree 10", 10, 3, {1, 4, 2}, {1, 4, 2}},
    };
    for (const Case& c : cases) {
        Work k(8);
        put(k.w.m, c.m);
        BcorrSegments seg;
        seg.count = 1;
        seg.start[0] = 1;
        seg.end[0] = c.seg_end;
        bcorr_least_squares(k.w, c.seg_end, c.degre, seg);
        expect_near(k.w.w4, c.w4, 2e-5f, c.what);
    }
    // No segment: no baseline.
    Work k(8);
    BcorrSegments none;
    bcorr_least_squares(k.w, 8, 2, none);
    expect_near(k.w.w4, V(8, 0.0f), 0, "no segment");
}

// What makes a fit least squares: the residual M - W4 is orthogonal to
// every polynomial the segment carries, up to the degree its points
// support (one less than their count); here the powers of x, x running
// from -1 to 1 over the segment. A segment with no more points than that
// is met exactly. Segments of many lengths, one of random data each, two
// of them on one line, so that a segment not starting at point 1 is seen.
TEST(BcorrAutoSteps, LeastSquaresResidualIsOrthogonal)
{
    Work k(2 * 1024 + 3);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (int32_t degre : {3, 10}) {
        for (int32_t len : {1, 2, 3, 4, 5, 8, 11, 12, 16, 64, 1024}) {
            const int32_t n = 2 * len + 3;   // two segments and a gap of 3
            for (int32_t i = 0; i < n; ++i) k.w.m[i] = value(gen);
            BcorrSegments seg;
            seg.count = 2;
            seg.start[0] = 1;
            seg.end[0] = len;
            seg.start[1] = len + 4;
            seg.end[1] = n;
            bcorr_least_squares(k.w, n, degre, seg);
            const int32_t d = std::min(degre, len - 1);
            for (int32_t s = 0; s < 2; ++s) {
                const float* m = k.w.m + seg.start[s] - 1;
                const float* w4 = k.w.w4 + seg.start[s] - 1;
                for (int32_t j = 0; j <= d; ++j) {
                    double dot = 0, scale = 0;
                    for (int32_t i = 0; i < len; ++i) {
                        const double x = len > 1 ? -1.0 + 2.0 * i / (len - 1) : 0.0;
                        const double xj = std::pow(x, j), r = double(m[i]) - w4[i];
                        dot += xj * r;
                        scale += std::fabs(xj * m[i]);
                    }
                    EXPECT_LE(std::fabs(dot), 1e-5 * scale)
                        << "degre " << degre << ", " << len << " points, x^" << j << ", segment " << s + 1;
                }
                if (len <= degre + 1) expect_near(w4, V(m, m + len), 1e-4f, "met exactly");
            }
        }
    }
}

TEST(BcorrAutoSteps, CubicJoin)
{
    // From (2, 1) to (6, 5), flat at both ends: -t^3/8 + 3t^2/4 + 1.
    V w4(8, 9.0f);
    bcorr_cubic_join(w4.data(), 8, 2, 1, 0, 6, 5, 0);
    expect_near(w4.data(), {9, 1, 1.625f, 3, 4.375f, 5, 9, 9}, 1e-6f, "flat ends");
    // Slopes 1 at both ends on a straight line: the line itself.
    V line(8, 0.0f);
    bcorr_cubic_join(line.data(), 8, 1, 1, 1, 5, 5, 1);
    expect_near(line.data(), {1, 2, 3, 4, 5, 0, 0, 0}, 1e-6f, "line");
    // An end at the last point joins nothing.
    V last(8, 9.0f);
    bcorr_cubic_join(last.data(), 8, 2, 1, 0, 8, 5, 0);
    expect_near(last.data(), V(8, 9.0f), 0, "end at n");
}

TEST(BcorrAutoPass, StopsAfterBlciterPassesOrWhenSmall)
{
    // An offset of 5 on a 16-point line with a moving-average estimate
    // over the whole line (WINMA2 20 > the line): one pass takes the mean
    // of the baseline-only data; SEGM1 0 makes every point baseline.
    BaselineParams p;
    p.smooth1 = 0;
    p.segm1 = 0;
    p.segm2 = 0;
    p.approx = 100;   // elastic: min(average, line), averaged
    p.winma2 = 20;
    p.iterma2 = 0;
    p.blciter = 1;
    Work k(16);
    put(k.w.v, V(16, 5.0f));
    bcorr_auto_vector(p, k.w, 16, 0, BcorrWindow{});
    expect_near(k.w.v, V(16, 0.0f), 0, "offset gone in one pass");
    EXPECT_EQ(p.nsegm, 1);

    // Moving average with two passes of half-width 1 over an impulse,
    // BLCITER 1: one pass only, V - W4 of that pass.
    p.approx = 0;
    p.winma2 = 1;
    p.iterma2 = 2;
    V line = {0, 0, 0, 0, 9, 0, 0, 0};
    Work k2(8);
    put(k2.w.v, line);
    bcorr_auto_vector(p, k2.w, 8, 0, BcorrWindow{});
    expect_near(k2.w.v, {0, 0, -1, -2, 6, -2, -1, 0}, 1e-6f, "one pass");

    // BLCW so large that the first pass stops the loop; a second run with
    // BLCITER 2 and BLCW 0 subtracts twice.
    p.blciter = 10;
    p.blcw = 1e6f;
    Work k3(8);
    put(k3.w.v, line);
    bcorr_auto_vector(p, k3.w, 8, 0, BcorrWindow{});
    expect_near(k3.w.v, {0, 0, -1, -2, 6, -2, -1, 0}, 1e-6f, "stopped by the level");
    p.blciter = 2;
    p.blcw = 0;
    Work k4(8);
    put(k4.w.v, line);
    bcorr_auto_vector(p, k4.w, 8, 0, BcorrWindow{});
    // Second pass on 0 0 -1 -2 6 -2 -1 0: W4 after two averages is
    // -1/3 -4/9 -1/3 1/9 2/9 1/9 -1/3 -1/2 ... worked out below.
    V v1 = {0, 0, -1, -2, 6, -2, -1, 0}, a(8), b(8);
    for (int i = 0; i < 8; ++i) {
        const int lo = std::max(0, i - 1), hi = std::min(7, i + 1);
        float s = 0;
        for (int j = lo; j <= hi; ++j) s += v1[j];
        a[i] = s / float(hi - lo + 1);
    }
    for (int i = 0; i < 8; ++i) {
        const int lo = std::max(0, i - 1), hi = std::min(7, i + 1);
        float s = 0;
        for (int j = lo; j <= hi; ++j) s += a[j];
        b[i] = s / float(hi - lo + 1);
    }
    V want(8);
    for (int i = 0; i < 8; ++i) want[i] = v1[i] - b[i];
    expect_near(k4.w.v, want, 1e-5f, "two passes");
}

// Short lines, as the F1 axis of a 2D set gives them, on the program's own
// grid: a constant line becomes zero with the start-up settings, and so
// does a straight one with APPROX 1, which keeps the baseline points as
// they are (the local means of APPROX 11 bend a slope at both ends).
TEST(BcorrAutoPass, ConstantAndStraightLinesBecomeZero)
{
    struct Case {
        const char* what;
        int32_t approx;
        float at0, rise;   // the line runs from at0 to at0 + rise
    };
    const Case cases[] = {
        {"ones", 11, 1, 0},
        {"a constant", 1, -3, 0},
        {"a straight line", 1, 1, 4},
        {"a falling line", 1, 2, -6},
    };
    Work k(kBuildProfile.bcorr_max());
    for (const Case& c : cases) {
        for (int32_t n : {3, 4, 8, 16, 64, 1024}) {
            BaselineParams p;
            p.approx = c.approx;
            for (int32_t i = 0; i < n; ++i) k.w.v[i] = c.at0 + c.rise * float(i) / float(n - 1);
            bcorr_auto_vector(p, k.w, n, 0, BcorrWindow{});
            // A few roundings of the line's largest value.
            const float tol = 8 * 1.2e-7f * std::max(std::fabs(c.at0), std::fabs(c.at0 + c.rise));
            float worst = 0;
            for (int32_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(k.w.v[i]));
            EXPECT_LE(worst, tol) << c.what << ", " << n << " points";
        }
    }
}

// A cubic baseline (from 200 down to 100) under three Lorentzians of
// height 50 on 128 points, with noise of deviation 1: the start-up
// settings take the baseline down to the noise, the corrected line
// differing from lines plus noise by about the noise's own deviation.
TEST(BcorrAutoPass, CubicBaselineOnAShortLine)
{
    constexpr int32_t n = 128;
    std::mt19937 gen(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    V truth(n), line(n);
    for (int32_t i = 0; i < n; ++i) {
        const float x = float(i) / (n - 1);
        float y = noise(gen);
        for (float c : {29.0f, 70.0f, 102.0f}) y += 50.0f / (1.0f + (i - c) * (i - c));
        truth[i] = y;
        line[i] = y + 200.0f - 300.0f * x + 450.0f * x * x - 250.0f * x * x * x;
    }
    Work k(kBuildProfile.bcorr_max());
    BaselineParams p;
    put(k.w.v, line);
    bcorr_auto_vector(p, k.w, n, 0, BcorrWindow{});
    double s = 0;
    for (int32_t i = 0; i < n; ++i) s += double(k.w.v[i] - truth[i]) * (k.w.v[i] - truth[i]);
    EXPECT_LE(std::sqrt(s / n), 2.0);
}

} // namespace
