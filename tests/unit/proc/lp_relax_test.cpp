/*
 * Checks the step from linear prediction roots to a table of peaks, and the figures worked out
 * from such a table: relaxation rate, R factor, slope, distance, and the mirrored FID. Synthetic
 * data are built from chosen roots and complex amplitudes, so that the fit must return the
 * position, width, amplitude and phase they imply. The later tests use tables small enough to work
 * by hand. Phases are in degrees in the tables but in radians where the signals are built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "proc/lp_relax.hpp"

namespace {

using C = std::complex<double>;

// Interleaved float32 data sum_j c_j z_j^(k-1), k = 1..n.
std::vector<float> exponentials(const std::vector<C>& z, const std::vector<C>& c, int n)
{
    // The first point has power 0, so it is the plain sum of the amplitudes c_j.
    std::vector<float> d(2 * (size_t)n);
    for (int k = 0; k < n; ++k) {
        C s = 0;
        for (size_t j = 0; j < z.size(); ++j) s += c[j] * std::pow(z[j], k);
        d[2 * k] = (float)s.real();
        d[2 * k + 1] = (float)s.imag();
    }
    return d;
}

// Output columns preset to -1, a value that shows whether a call wrote to them. cols() hands out
// pointers into the vectors, so the object must outlive their use.
struct Columns {
    std::vector<float> f, w, a, p;
    explicit Columns(int m) : f(m, -1), w(m, -1), a(m, -1), p(m, -1) {}
    RootPeakColumns cols() { return {f.data(), w.data(), a.data(), p.data()}; }
};

TEST(RootsToPeaks, OneRootOnExactData)
{
    const double size = 128;
    const C z = std::polar(0.95, 0.7);
    const C c = std::polar(2.0, 0.4);
    const std::vector<float> data = exponentials({z}, {c}, 64);
    // Position runs against the angle of the root: 0.7 rad gives 128 * (1 - 0.1114) = 113.74. The
    // width follows from the decay per point, 0.0513 * 128 / pi = 2.09.
    const double pos = size * (1 - 0.7 / (2 * M_PI));
    const double width = -std::log(0.95) * size / M_PI;

    Columns out(1);
    int ipvt[1];
    double dev = -1;
    ASSERT_EQ(roots_to_peaks(&z, 1, data.data(), 64, size, 0, out.cols(), ipvt, dev), RootPeaksStatus::ok);
    EXPECT_NEAR(out.f[0], pos, 1e-4);
    EXPECT_NEAR(out.w[0], width, 1e-5);
    // The amplitude column holds |c| divided by the width, here 2 / 2.09 = 0.957, so amplitude
    // times width gives |c| back.
    EXPECT_NEAR(out.a[0], 2 / width, 1e-5);
    EXPECT_NEAR(out.p[0], 0.4 * 180 / M_PI, 1e-4);
    EXPECT_LT(dev, 1e-6);

    // A delay of a quarter cycle at this position turns the phase by 90
    // degrees and scales the amplitude by exp(-tau w).
    const double tau = 0.25 / pos;
    ASSERT_EQ(roots_to_peaks(&z, 1, data.data(), 64, size, tau, out.cols(), ipvt, dev), RootPeaksStatus::ok);
    EXPECT_NEAR(out.p[0], 0.4 * 180 / M_PI - 90, 1e-3);
    EXPECT_NEAR(out.a[0], 2 * std::exp(-tau * width) / width, 1e-5);

    // Two and three quarter cycles: only the fraction counts, and the angle
    // wraps back into (-180, 180].
    const double tau3 = 2.75 / pos;
    ASSERT_EQ(roots_to_peaks(&z, 1, data.data(), 64, size, tau3, out.cols(), ipvt, dev), RootPeaksStatus::ok);
    // The phase of 22.9 degrees less 270 is -247.1, which wraps to 112.9.
    EXPECT_NEAR(out.p[0], 0.4 * 180 / M_PI - 270 + 360, 1e-3);
}

TEST(RootsToPeaks, TwoRootsAndPositionsOfSpecialRoots)
{
    const double size = 256;
    const std::vector<C> z = {std::polar(0.9, 1.0), std::polar(0.8, -2.0)};
    const std::vector<C> c = {C(1, 1), C(-0.5, 0.5)};
    const std::vector<float> data = exponentials(z, c, 128);
    Columns out(2);
    int ipvt[2];
    double dev = -1;
    ASSERT_EQ(roots_to_peaks(z.data(), 2, data.data(), 128, size, 0, out.cols(), ipvt, dev), RootPeaksStatus::ok);
    EXPECT_NEAR(out.a[0] * out.w[0], std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(out.p[0], 45, 1e-4);
    EXPECT_NEAR(out.a[1] * out.w[1], std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(out.p[1], 135, 1e-4);
    // An angle of -2 counts as 2 pi - 2, so the position is 256 * 2 / (2 pi) = 81.5.
    EXPECT_NEAR(out.f[1], size * (1 - (2 * M_PI - 2.0) / (2 * M_PI)), 1e-3);
    EXPECT_LT(dev, 1e-6);

    struct Case {
        C z;
        double pos;
    };
    // A root on the positive real axis belongs at position size, not 0. The two roots with
    // imaginary parts of +-5e-8 must both land there, although the plain angle formula would put
    // the lower one near 0.
    const Case cases[] = {
        {C(0.9, 5e-8), size}, {C(0.9, -5e-8), size}, {C(0, 0.9), 0.75 * size}, {C(0, -0.9), 0.25 * size},
        {C(-0.9, 0), 0.5 * size},
    };
    for (const Case& k : cases) {
        const std::vector<float> d = exponentials({k.z}, {1.0}, 16);
        Columns one(1);
        ASSERT_EQ(roots_to_peaks(&k.z, 1, d.data(), 16, size, 0, one.cols(), ipvt, dev), RootPeaksStatus::ok);
        EXPECT_FLOAT_EQ(one.f[0], (float)k.pos) << k.z;
    }
}

TEST(RootsToPeaks, ManyRootsOnBothSidesOfTheCircle)
{
    // Twelve close lines, some growing, over 512 points: the fit still
    // recovers every amplitude.
    std::vector<C> z, c;
    // Every third root has modulus 1.002 and grows about 2.8 times over the 512 points, while the
    // fastest decay, 0.968 per point, falls below 1e-7. The fit has to cope with both in one
    // system.
    for (int j = 0; j < 12; ++j) {
        z.push_back(std::polar(j % 3 == 0 ? 1.002 : 0.99 - 0.002 * j, 0.3 + 0.05 * j));
        c.push_back(std::polar(1.0 + j, 0.2 * j - 1));
    }
    const int n = 512;
    const std::vector<float> data = exponentials(z, c, n);
    Columns out(12);
    int ipvt[12];
    double dev = -1;
    ASSERT_EQ(roots_to_peaks(z.data(), 12, data.data(), n, 1024, 0, out.cols(), ipvt, dev), RootPeaksStatus::ok);
    for (int j = 0; j < 12; ++j) {
        // A growing root has a negative width and so a negative amplitude; their product is still
        // |c|, which is why the product is compared.
        EXPECT_NEAR(out.a[j] * out.w[j], 1.0 + j, 1e-3 * (1 + j)) << j;
        EXPECT_NEAR(out.p[j], (0.2 * j - 1) * 180 / M_PI, 0.05) << j;
    }
    // The data are float32: the residual is at their rounding.
    double norm = 0;
    for (float v : data) norm += (double)v * v;
    EXPECT_LT(dev, 1e-6 * std::sqrt(norm) / n);
}

TEST(RootsToPeaks, FailuresLeaveTheColumns)
{
    // Two equal roots give the fit two identical columns, so their amplitudes cannot be told
    // apart.
    const std::vector<C> same = {std::polar(0.9, 1.0), std::polar(0.9, 1.0)};
    const std::vector<float> data = exponentials(same, {1.0, 1.0}, 32);
    int ipvt[2];
    // Preset, like the columns, so that a write on a failing path is noticed.
    double dev = 7;
    struct Case {
        const char* what;
        std::vector<C> roots;
        RootPeaksStatus status;
    };
    const Case cases[] = {
        {"equal roots", same, RootPeaksStatus::singular},
        {"null root", {C(0.5, 0.1), 0.0}, RootPeaksStatus::null_root},
        {"no roots", {}, RootPeaksStatus::no_roots},
    };
    for (const Case& k : cases) {
        Columns out(2);
        EXPECT_EQ(roots_to_peaks(k.roots.data(), (int)k.roots.size(), data.data(), 32, 64, 0, out.cols(), ipvt, dev),
                  k.status)
            << k.what;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(out.f[i], -1) << k.what;
            EXPECT_EQ(out.a[i], -1) << k.what;
            EXPECT_EQ(out.p[i], -1) << k.what;
        }
        EXPECT_EQ(dev, 7) << k.what;
    }
}

TEST(Relaxation, RateOfATinyTable)
{
    const float phases[] = {0, 60};
    const float widths[] = {2, 3};
    const float amps[] = {1, 4};
    // pi 2/1000 * 2 * 1 + pi 3/1000 * 3 * (4 cos 60) = pi 22 / 1000
    EXPECT_NEAR(lp_relaxation_rate(phases, widths, amps, 2, 1000), M_PI * 22 / 1000, 1e-6);
    // With a count of 0 the sum is empty and the rate is 0.
    EXPECT_EQ(lp_relaxation_rate(phases, widths, amps, 0, 1000), 0);
}

TEST(Relaxation, RFactorOfOnePeak)
{
    // S = 4, one peak at 4 with width 1, amplitude 2, phase 0: the model is
    // 2 at the first point and 2 exp(-pi/4) at the second (the -pi step and
    // the sign of even points cancel).
    const float f[] = {4}, w[] = {1}, a[] = {2}, p[] = {0};
    const float data[] = {2, 0, 1, 0};
    const RFactor r = lp_r_factor(data, 2, 4, p, w, a, f, 1);
    // The first point fits exactly, so the second gives the whole residual: 2 * 0.4559 - 1 =
    // -0.088.
    const double d2 = 2 * std::exp(-M_PI / 4) - 1;
    EXPECT_NEAR(r.chi2, d2 * d2, 1e-6);
    // The divisor 3 is the sum of the absolute real parts of the data, 2 + 1.
    EXPECT_NEAR(r.r, std::fabs(d2) / 3, 1e-6);
    EXPECT_FALSE(r.data_null);

    // Only the real parts enter the R factor. When they are all 0 there is nothing to divide by,
    // so the flag is set and r stays 0, whatever the imaginary parts hold.
    const float zero[] = {0, 5, 0, 7};   // real parts 0
    const RFactor z = lp_r_factor(zero, 2, 4, p, w, a, f, 1);
    EXPECT_TRUE(z.data_null);
    EXPECT_EQ(z.r, 0);
}

TEST(Relaxation, SlopeDistanceAndPairFactor)
{
    const float falling[] = {9, 8, 7, 6};
    // sum i x_i = 9 + 16 + 21 + 24 = 70; -6 * 10 * 70 / (4 * 5 * 9)
    EXPECT_NEAR(lp_slope(falling, 4, 10), -420.0 / 18, 1e-9);
    EXPECT_NEAR(lp_slope(falling, 1, 10), -6 * 10 * 9.0 / 6, 1e-9);
    // A count near the int32 limit does not overflow the denominator.
    std::vector<float> ones(65536, 1.0f);
    // The sum of i, 65536 * 65537 / 2, is itself just over the int32 limit; the expected slope
    // reduces to -3 / 131073.
    EXPECT_NEAR(lp_slope(ones.data(), 65536, 1), -6.0 * 65536 * 65537 / 2 / (65536.0 * 65537 * 131073), 1e-12);

    // Counts 0 to 2 give the square root of 3 to that power; a count of 3 gives 0.
    EXPECT_EQ(lp_pair_factor(0), 1.0);
    EXPECT_NEAR(lp_pair_factor(1), std::sqrt(3.0), 1e-15);
    EXPECT_EQ(lp_pair_factor(2), 3.0);
    EXPECT_EQ(lp_pair_factor(3), 0.0);
    // The three results fit reference distance * (factor * reference slope / slope)^(1/6). In the
    // second, 64^(1/6) = 2 doubles the distance of 2; in the third, a factor of 3 cancels a slope
    // three times as steep.
    EXPECT_NEAR(lp_distance(2.5, -1.5, 1, -1.5), 2.5, 1e-12);
    EXPECT_NEAR(lp_distance(2, -64, 1, -1), 4, 1e-12);
    EXPECT_NEAR(lp_distance(2, -1, 3, -3), 2, 1e-12);
}

TEST(MirrorFid, EightWordFixtures)
{
    const std::vector<float> fid = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        int32_t skip;
        std::vector<float> out;
    };
    // The points are reversed and conjugated in front of the FID. skip counts the words left out
    // of the mirrored half next to the join: 2 keeps the first point from appearing twice, and 8
    // leaves no mirrored half at all.
    const Case cases[] = {
        {0, {7, -8, 5, -6, 3, -4, 1, -2, 1, 2, 3, 4, 5, 6, 7, 8}},
        {2, {7, -8, 5, -6, 3, -4, 1, 2, 3, 4, 5, 6, 7, 8}},
        {4, {7, -8, 5, -6, 1, 2, 3, 4, 5, 6, 7, 8}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        std::vector<float> d(16, 99);
        std::copy(fid.begin(), fid.end(), d.begin());
        lp_mirror_fid(d.data(), 8, c.skip);
        // The result has 2 * 8 - skip words; the filler behind it is not compared.
        d.resize(16 - c.skip);
        EXPECT_EQ(d, c.out) << "skip " << c.skip;
    }
}

} // namespace
