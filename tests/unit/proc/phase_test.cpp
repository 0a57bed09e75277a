#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "proc/phase.hpp"

namespace {

using V = std::vector<float>;
using C = std::complex<double>;
const double kPi = 3.14159265358979323846;

double rad(double deg) { return deg * kPi / 180.0; }

// The angle of point i (1..n) worked out from the pivot rule: the first
// point gets ph0 - ph1/2, the last ph0 + ph1/2, linear in between.
double expected_angle(double ph0, double ph1, int i, int n)
{
    if (n == 1) return rad(ph0);
    return rad(ph0 - ph1 / 2 + ph1 * (i - 1) / double(n - 1));
}

C rotated(C z, double a) { return z * std::polar(1.0, a); }

V random_words(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    V v(n);
    for (float& x : v) x = u(gen);
    return v;
}

// ---- phase_correct -------------------------------------------------------

TEST(PhaseCorrect, HandComputedValues)
{
    const double c45 = std::sqrt(0.5), c22 = std::cos(rad(22.5)), s22 = std::sin(rad(22.5));
    struct Case {
        float ph0, ph1;
        V in;
        V want;
    };
    const Case cases[] = {
        // A quarter turn makes the real part imaginary.
        {90, 0, {1, 0, 2, 0}, {0, 1, 0, 2}},
        {90, 0, {0, 1}, {-1, 0}},
        {180, 0, {1, 2}, {-1, -2}},
        {-90, 0, {3, -1}, {-1, -3}},
        // The ramp over 5 points: -45, -22.5, 0, 22.5, 45 degrees.
        {0, 90, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
         {float(c45), float(-c45), float(c22), float(-s22), 1, 0, float(c22), float(s22), float(c45), float(c45)}},
        // ph0 and ph1 together: 2 points at 90 -/+ 90.
        {90, 180, {1, 0, 1, 0}, {1, 0, -1, 0}},
        // One point sits on the pivot: only ph0 acts.
        {90, 60, {1, 0}, {0, 1}},
        {0, 0, {0.5f, -0.25f}, {0.5f, -0.25f}},
    };
    for (const Case& c : cases) {
        V x = c.in;
        phase_correct(x.data(), c.ph0, c.ph1, int32_t(x.size() / 2));
        for (size_t k = 0; k < x.size(); ++k)
            EXPECT_NEAR(x[k], c.want[k], 1e-6) << "ph0 " << c.ph0 << " ph1 " << c.ph1 << " word " << k + 1;
    }
}

TEST(PhaseCorrect, AnyPointsMatchComplexRotation)
{
    struct Case {
        float ph0, ph1;
        int n;
    };
    const Case cases[] = {{37.5f, 0, 6}, {-120, 45, 7}, {10, -300, 16}, {0, 720, 33}, {200, 1, 2}};
    for (const Case& c : cases) {
        const V in = random_words(2 * c.n, 7u + unsigned(c.n));
        V x = in;
        phase_correct(x.data(), c.ph0, c.ph1, c.n);
        for (int i = 1; i <= c.n; ++i) {
            const C z = rotated(C(in[2 * i - 2], in[2 * i - 1]), expected_angle(c.ph0, c.ph1, i, c.n));
            EXPECT_NEAR(x[2 * i - 2], z.real(), 2e-5) << c.ph0 << " " << c.ph1 << " point " << i;
            EXPECT_NEAR(x[2 * i - 1], z.imag(), 2e-5) << c.ph0 << " " << c.ph1 << " point " << i;
        }
    }
}

// ---- phase_correct_2d ----------------------------------------------------

TEST(PhaseCorrect2d, RowsAreComplexPairsOfWords)
{
    const int rows = 3, len = 8;   // 4 points a row
    const V in = random_words(rows * len, 11);
    V m = in, column(rows);
    phase_correct_2d(m.data(), rows, len, 30, 60, 2, column.data());
    for (int r = 0; r < rows; ++r)
        for (int i = 1; i <= len / 2; ++i) {
            const float* p = &in[r * len + 2 * (i - 1)];
            const C z = rotated(C(p[0], p[1]), expected_angle(30, 60, i, len / 2));
            EXPECT_NEAR(m[r * len + 2 * (i - 1)], z.real(), 2e-5);
            EXPECT_NEAR(m[r * len + 2 * (i - 1) + 1], z.imag(), 2e-5);
        }
}

TEST(PhaseCorrect2d, ColumnsPairSuccessiveRows)
{
    const int rows = 6, len = 5;   // 3 points a column, an odd row length
    const V in = random_words(rows * len, 12);
    V m = in, column(rows);
    phase_correct_2d(m.data(), rows, len, -45, 90, 1, column.data());
    for (int j = 0; j < len; ++j)
        for (int i = 1; i <= rows / 2; ++i) {
            const int re = (2 * i - 2) * len + j, im = (2 * i - 1) * len + j;
            const C z = rotated(C(in[re], in[im]), expected_angle(-45, 90, i, rows / 2));
            EXPECT_NEAR(m[re], z.real(), 2e-5) << "column " << j + 1 << " point " << i;
            EXPECT_NEAR(m[im], z.imag(), 2e-5) << "column " << j + 1 << " point " << i;
        }
}

// ---- phase_hilbert -------------------------------------------------------

// cos(2 pi m j/n) has the Hilbert transform sin(2 pi m j/n); phasing the
// pair by a turns the real part into cos(2 pi m j/n + a).
TEST(PhaseHilbert, CosineTurnsIntoShiftedCosine)
{
    struct Case {
        int n, m;
        float ph0;
    };
    const Case cases[] = {{16, 1, 90}, {16, 3, 180}, {32, 5, -90}, {64, 7, 45}, {8, 2, 30}};
    for (const Case& c : cases) {
        V x(c.n), buf(4 * c.n);
        for (int j = 0; j < c.n; ++j) x[j] = float(std::cos(2 * kPi * c.m * j / c.n));
        phase_hilbert_1d(x.data(), c.ph0, 0, c.n, buf.data(), int32_t(buf.size()));
        for (int j = 0; j < c.n; ++j)
            EXPECT_NEAR(x[j], std::cos(2 * kPi * c.m * j / c.n + rad(c.ph0)), 1e-5)
                << "n " << c.n << " m " << c.m << " ph0 " << c.ph0 << " word " << j + 1;
    }
}

TEST(PhaseHilbert, FirstOrderRampAppliesPerPoint)
{
    // With a ramp the pair of point j is turned by its own angle.
    const int n = 16, m = 3;
    V x(n), buf(2 * n);
    for (int j = 0; j < n; ++j) x[j] = float(std::cos(2 * kPi * m * j / n));
    phase_hilbert_1d(x.data(), 10, 80, n, buf.data(), 2 * n);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(x[j], std::cos(2 * kPi * m * j / n + expected_angle(10, 80, j + 1, n)), 1e-5) << j + 1;
}

TEST(PhaseHilbert, ZeroPhasesLeaveDataUnchanged)
{
    const V in = random_words(32, 3);
    V x = in, buf(64);
    phase_hilbert_1d(x.data(), 0, 0, 32, buf.data(), 64);
    EXPECT_EQ(x, in);
}

TEST(PhaseHilbert, LineTooLongForBufferStaysUnchanged)
{
    const V in = random_words(16, 4);
    V x = in, buf(31);
    phase_hilbert_1d(x.data(), 90, 0, 16, buf.data(), 31);
    EXPECT_EQ(x, in);
}

TEST(PhaseHilbert2d, RowsAndColumns)
{
    const int rows = 8, len = 16;
    V buf(2 * 16), column(rows);
    // Every row a cosine of its own frequency.
    V m(rows * len);
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < len; ++j) m[r * len + j] = float(std::cos(2 * kPi * (1 + r % 3) * j / len));
    phase_hilbert_2d(m.data(), rows, len, 90, 0, 2, column.data(), buf.data(), int32_t(buf.size()));
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < len; ++j) EXPECT_NEAR(m[r * len + j], -std::sin(2 * kPi * (1 + r % 3) * j / len), 1e-5);
    // Every column a cosine along the rows.
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < len; ++j) m[r * len + j] = float((1 + j) * std::cos(2 * kPi * r / rows));
    phase_hilbert_2d(m.data(), rows, len, 180, 0, 1, column.data(), buf.data(), int32_t(buf.size()));
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < len; ++j) EXPECT_NEAR(m[r * len + j], -(1 + j) * std::cos(2 * kPi * r / rows), 2e-5);
}

// ---- phase_auto ----------------------------------------------------------

// A hypercomplex Lorentzian: the F1 and F2 lines are complex Lorentzians
// turned by -phi1 and -phi2; the four words of a point are the products
// of their parts (RR, RI / IR, II). Each line sits half-way between the
// two middle points so that its dispersion tails cancel: the criterion's
// best phase is then the true one.
V misphased_peak(int si1, int si2, double phi1, double phi2)
{
    auto line = [](int k, int n, double width, double phi) {
        const C l = 1.0 / C(width, double(k) - (n - 1) / 2.0);
        return l * std::polar(1.0, -rad(phi));
    };
    V m(size_t(si1) * si2);
    for (int a = 0; a < si1 / 2; ++a)
        for (int b = 0; b < si2 / 2; ++b) {
            const C l1 = line(a, si1 / 2, 1.5, phi1);
            const C l2 = line(b, si2 / 2, 1.5, phi2);
            m[size_t(2 * a) * si2 + 2 * b] = float(l1.real() * l2.real());
            m[size_t(2 * a) * si2 + 2 * b + 1] = float(l1.real() * l2.imag());
            m[size_t(2 * a + 1) * si2 + 2 * b] = float(l1.imag() * l2.real());
            m[size_t(2 * a + 1) * si2 + 2 * b + 1] = float(l1.imag() * l2.imag());
        }
    return m;
}

double angle_gap(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::fabs(d);
}

TEST(PhaseAuto, RecoversZeroOrderPhasesOfALorentzian)
{
    struct Case {
        double phi1, phi2;
    };
    const Case cases[] = {{30, -20}, {-40, 50}, {0, 25}};
    for (const Case& c : cases) {
        const int si1 = 32, si2 = 64;
        V m = misphased_peak(si1, si2, c.phi1, c.phi2);
        V copy(m.size()), column(si1);
        AutoPhaseData d{m.data(), copy.data(), column.data(), si1, si2, 0};
        float p0f1 = 0, p1f1 = 0, p0f2 = 0, p1f2 = 0;
        phase_auto(d, p0f1, p1f1, p0f2, p1f2, 10, 4, 0, 0);
        EXPECT_LT(angle_gap(p0f1, c.phi1), 3.0) << p0f1 << " for " << c.phi1;
        EXPECT_LT(angle_gap(p0f2, c.phi2), 3.0) << p0f2 << " for " << c.phi2;
        EXPECT_EQ(p1f1, 0.0f);
        EXPECT_EQ(p1f2, 0.0f);
        // The data were phased with the results: the peak is positive.
        const int a = si1 / 4, b = si2 / 4;
        EXPECT_GT(m[size_t(2 * a) * si2 + 2 * b], 0.0f);
    }
}

} // namespace
