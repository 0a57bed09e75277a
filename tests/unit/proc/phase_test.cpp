#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "data/vec.hpp"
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

// Several hypercomplex Lorentzians spread over both axes, each axis turned
// by the phase error p0 + p1 (k/(n-1) - 1/2) degrees at complex point k of
// n, which is what phase_correct with (p0, p1) undoes.
struct Line2d {
    double c1, c2, amp;   // centre in complex points along F1, F2
};
V misphased_lines(int si1, int si2, const std::vector<Line2d>& lines, double p0f1, double p1f1, double p0f2,
                  double p1f2)
{
    const int n1 = si1 / 2, n2 = si2 / 2;
    auto err = [](int k, int n, double p0, double p1) {
        return std::polar(1.0, -rad(p0 + p1 * (double(k) / (n - 1) - 0.5)));
    };
    V m(size_t(si1) * si2, 0.0f);
    for (int a = 0; a < n1; ++a)
        for (int b = 0; b < n2; ++b) {
            // Hypercomplex sum over the lines: RR, RI, IR, II.
            double rr = 0, ri = 0, ir = 0, ii = 0;
            for (const Line2d& l : lines) {
                const C l1 = 1.0 / C(1.5, double(a) - l.c1) * err(a, n1, p0f1, p1f1);
                const C l2 = 1.0 / C(1.5, double(b) - l.c2) * err(b, n2, p0f2, p1f2);
                rr += l.amp * l1.real() * l2.real();
                ri += l.amp * l1.real() * l2.imag();
                ir += l.amp * l1.imag() * l2.real();
                ii += l.amp * l1.imag() * l2.imag();
            }
            m[size_t(2 * a) * si2 + 2 * b] = float(rr);
            m[size_t(2 * a) * si2 + 2 * b + 1] = float(ri);
            m[size_t(2 * a + 1) * si2 + 2 * b] = float(ir);
            m[size_t(2 * a + 1) * si2 + 2 * b + 1] = float(ii);
        }
    return m;
}

const std::vector<Line2d> kTenLines = {{3, 4, 1},    {5, 25, 0.8}, {8, 12, 1.2}, {12, 6, 0.9},  {14, 28, 1},
                                       {20, 18, 1.1}, {23, 3, 0.7}, {26, 27, 1},  {28, 10, 0.9}, {10, 20, 1}};

// The gradient is the exact derivative of the criterion: central
// differences agree in all four terms, the first-order ones included.
TEST(PhaseAuto, GradientMatchesFiniteDifferences)
{
    const int si1 = 64, si2 = 64;
    V m = misphased_lines(si1, si2, kTenLines, 25, 40, -15, -30);
    V copy(m.size()), column(si1);
    AutoPhaseData d{m.data(), copy.data(), column.data(), si1, si2, 0};
    float lo = 0, hi = 0;
    int32_t ilo = 0, ihi = 0;
    vec_minmax_abs(lo, hi, ilo, ihi, m.data(), si1 * si2);
    d.absmax = hi;
    phase_auto_use(&d);
    const float x[4] = {0.1f, -0.2f, 0.3f, -0.25f};
    float grad[4];
    phase_auto_gradient(x, grad);
    for (int k = 0; k < 4; ++k) {
        const float h = 2e-3f;
        float xp[4], xm[4];
        std::copy(x, x + 4, xp);
        std::copy(x, x + 4, xm);
        xp[k] += h;
        xm[k] -= h;
        const double fd = (double(phase_auto_criterion(xp)) - double(phase_auto_criterion(xm))) / (2.0 * h);
        EXPECT_NEAR(grad[k], fd, 0.03 * std::fabs(fd) + 1e-6) << "term " << k;
    }
    phase_auto_use(nullptr);
}

// AUTOPHASE 0 starts afresh: a four-parameter search run before it does
// not change its result.
TEST(PhaseAuto, ZeroOrderSearchIgnoresAnEarlierFirstOrderSearch)
{
    const int si1 = 32, si2 = 64;
    auto run0 = [&] {
        V m = misphased_peak(si1, si2, 30, -20);
        V copy(m.size()), column(si1);
        AutoPhaseData d{m.data(), copy.data(), column.data(), si1, si2, 0};
        float p[4] = {0, 0, 0, 0};
        phase_auto(d, p[0], p[1], p[2], p[3], 10, 4, 0, 0);
        return std::vector<float>(p, p + 4);
    };
    const std::vector<float> fresh = run0();
    {
        V m = misphased_lines(64, 64, kTenLines, 60, 100, -20, -50);
        V copy(m.size()), column(64);
        AutoPhaseData d{m.data(), copy.data(), column.data(), 64, 64, 0};
        float p[4] = {0, 0, 0, 0};
        phase_auto(d, p[0], p[1], p[2], p[3], 20, 4, 1, 0);
    }
    EXPECT_EQ(run0(), fresh);
}

} // namespace
