/*
 * Checks linear prediction in four steps: Burg's fit of coefficients to interleaved float32
 * points, the change from a forward to a backward set, the extension of a signal past either end,
 * and the spectrum drawn from the coefficients. The signals are sums of complex exponentials with
 * known roots, so the expected values come from closed forms or, at higher orders, from a slow
 * direct calculation kept beside the tests. Coefficient sets leave out the leading 1, so a point
 * is predicted as x_k = -a_1 x_(k-1) - a_2 x_(k-2) and so on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "lp_signal.hpp"
#include "proc/lp.hpp"
#include "proc/lp_burg.hpp"

namespace {

using lp_signal::cd;
using lp_signal::exponentials;
using lp_signal::point;

// Burg's method written the long way: every denominator summed afresh and
// the polynomial rebuilt from its reversed conjugate at each order.
std::vector<cd> burg_reference(const std::vector<float>& words, int p)
{
    const int n = static_cast<int>(words.size() / 2);
    std::vector<cd> f(n), b(n);
    for (int k = 0; k < n; ++k) f[k] = b[k] = cd(words[2 * k], words[2 * k + 1]);
    std::vector<cd> poly{1.0};
    for (int m = 1; m <= p; ++m) {
        cd num = 0;
        double den = 0;
        for (int k = m; k < n; ++k) {
            // The backward error is read one point earlier than the forward one, so order m can
            // only sum from k = m, one term fewer at each order. The division below needs den
            // above 0, so this reference is not for all-zero data.
            num += f[k] * std::conj(b[k - 1]);
            den += std::norm(f[k]) + std::norm(b[k - 1]);
        }
        const cd km = -2.0 * num / den;
        std::vector<cd> next(m + 1);
        for (int i = 0; i <= m; ++i) {
            // poly[0] is 1 and a term past either end counts as 0. At m = 1 this gives next = {1,
            // km}, and at each order the new last coefficient is km itself.
            const cd ai = i < m ? poly[i] : 0.0;
            const cd ar = m - i < m ? poly[m - i] : 0.0;
            next[i] = ai + km * std::conj(ar);
        }
        poly = next;
        // Both new errors need the old f and b. Writing b[k] in place would destroy the value that
        // the next k reads as b[k - 1].
        std::vector<cd> nf = f, nb = b;
        for (int k = m; k < n; ++k) {
            nf[k] = f[k] + km * b[k - 1];
            nb[k] = b[k - 1] + std::conj(km) * f[k];
        }
        f = nf;
        b = nb;
    }
    return {poly.begin() + 1, poly.end()};
}

struct BurgRun {
    int status = 0;
    double power = 0;
    std::vector<cd> a;
};

BurgRun run_burg(const std::vector<float>& words, int p)
{
    const int n = static_cast<int>(words.size() / 2);
    BurgRun r;
    // One element more than the order, so that order 0 still passes the address of a real element;
    // the spare is cut off after the call.
    r.a.assign(p + 1, cd(0, 0));
    std::vector<cd> f(n), b(n);
    r.status = lp_burg(words.data(), n, p, r.power, r.a.data(), f.data(), b.data());
    r.a.resize(p);
    return r;
}

double energy(const std::vector<float>& w)
{
    double e = 0;
    for (float v : w) e += static_cast<double>(v) * v;
    return e;
}

TEST(LpBurg, OrderOneOfOneExponentialIsTheClosedForm)
{
    // a1 = -2z/(1+|z|^2) for any length: the sums of num and the
    // denominator run over the same points.
    const cd zs[] = {{0.9, 0.1}, {0.5, -0.8}, {-0.3, 0.2}, {0.0, 0.95}, {-0.99, 0.0}};
    for (const cd z : zs) {
        const auto w = exponentials({z}, {1.0}, 64);
        const BurgRun r = run_burg(w, 1);
        ASSERT_EQ(r.status, 0);
        // For z = 0.95i this is -1.9i / 1.9025 = -0.9987i, and the power left over is about 0.0026
        // of the mean power energy / 64.
        const cd want = -2.0 * z / (1.0 + std::norm(z));
        EXPECT_NEAR(std::abs(r.a[0] - want), 0.0, 2e-6) << z;
        EXPECT_NEAR(r.power, energy(w) / 64 * (1 - std::norm(want)), 1e-5 * energy(w) / 64) << z;
    }
}

TEST(LpBurg, HigherOrdersMatchTheDirectSums)
{
    std::mt19937 gen(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    auto w = exponentials({{0.95, 0.2}, {0.7, -0.6}, {-0.5, 0.5}}, {1.0, {0.5, 0.3}, 0.8}, 48);
    for (float& v : w) v += 0.05f * noise(gen);
    // The orders lie below and above the three exponentials in the signal.
    for (int p : {1, 2, 5, 9}) {
        const BurgRun r = run_burg(w, p);
        ASSERT_EQ(r.status, 0);
        const auto want = burg_reference(w, p);
        for (int i = 0; i < p; ++i) EXPECT_NEAR(std::abs(r.a[i] - want[i]), 0.0, 1e-9) << "p " << p << " a" << i + 1;
    }
}

TEST(LpBurg, UndampedSignalClampsTheErrorFactor)
{
    // z = i: |k1| = 1 exactly, so 1 - |k1|^2 = 0 is raised to 1e-7.
    const auto w = exponentials({{0.0, 1.0}}, {1.0}, 16);
    const BurgRun r = run_burg(w, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.a[0], cd(0, -1));
    // All 16 points have modulus 1, so the mean power is 1 and the clamped factor alone remains.
    EXPECT_DOUBLE_EQ(r.power, 1e-7);
}

TEST(LpBurg, NullDataFailsAndOrderZeroOnlyMeasuresThePower)
{
    std::vector<float> zero(20, 0.0f);
    EXPECT_EQ(run_burg(zero, 2).status, 1);
    const auto w = exponentials({{0.5, 0.5}}, {1.0}, 8);
    const BurgRun r = run_burg(w, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_DOUBLE_EQ(r.power, energy(w) / 8);
}

TEST(LpBackward, InvertsTheRootsOfTheForwardPolynomial)
{
    // (z - z1)(z - z2) forwards; the backward set has roots 1/z1, 1/z2.
    const cd z1(0.9, 0.3), z2(-0.4, 0.7);
    // Expanding the product gives z^2 - (z1 + z2) z + z1 z2; the 1 of z^2 is not stored.
    const cd a[2] = {-(z1 + z2), z1 * z2};
    cd b[2];
    lp_backward_from_forward(a, 2, b);
    EXPECT_NEAR(std::abs(b[0] - (-(1.0 / z1 + 1.0 / z2))), 0.0, 1e-14);
    EXPECT_NEAR(std::abs(b[1] - 1.0 / (z1 * z2)), 0.0, 1e-14);
    // A last coefficient of exactly 0: a copy.
    const cd a0[3] = {{1, 2}, {3, 4}, {0, 0}};
    cd b0[3];
    // The backward set comes from a division by the last coefficient, which a 0 there rules out.
    lp_backward_from_forward(a0, 3, b0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b0[i], a0[i]);
}

TEST(LpExtend, ExactCoefficientsContinueTwoExponentialsBothWays)
{
    const cd z1(0.95, 0.25), z2(0.3, -0.85);
    const cd c1(1.0, 0.5), c2(-0.7, 0.2);
    const cd a[2] = {-(z1 + z2), z1 * z2};
    const auto full = exponentials({z1, z2}, {c1, c2}, 40);

    // Forwards: 24 measured points, 16 predicted.
    std::vector<float> fwd(full.begin(), full.begin() + 48);
    // 48 words are 24 points; the filler 123 would show up in any of the 16 points left
    // unpredicted.
    fwd.resize(80, 123.0f);
    ASSERT_EQ(lp_extend_forward(fwd.data(), 40, a, 2, 24), 0);
    for (int k = 25; k <= 40; ++k) EXPECT_NEAR(std::abs(point(fwd, k) - point(full, k)), 0.0, 1e-5) << k;

    // Backwards: the last 24 points measured, the first 16 predicted with
    // the coefficients derived from the forward set; the measured points
    // end the data.
    cd b[2];
    lp_backward_from_forward(a, 2, b);
    // Word 32 is the start of point 17. The measured points enter at the front of the buffer and
    // must be moved to its end before prediction, so the loop below checks all 40 points, not just
    // the first 16.
    std::vector<float> bwd(full.begin() + 32, full.end());
    bwd.resize(80, 123.0f);
    ASSERT_EQ(lp_extend_backward(bwd.data(), 40, b, 2, 24), 0);
    for (int k = 1; k <= 40; ++k) EXPECT_NEAR(std::abs(point(bwd, k) - point(full, k)), 0.0, 1e-5) << k;
}

TEST(LpExtend, OverflowStopsAndZeroesWhatWasNotPredicted)
{
    // The minus sign makes each predicted point 1e20 times its neighbour, so the second prediction
    // passes the float32 limit of about 3.4e38.
    const cd grow[1] = {{-1e20, 0}};
    std::vector<float> w(20, 7.0f);
    w[0] = 1;
    w[1] = 0;
    // x2 = 1e20, x3 = 1e40: stops at point 3.
    EXPECT_EQ(lp_extend_forward(w.data(), 10, grow, 1, 1), 1);
    EXPECT_FLOAT_EQ(w[2], 1e20f);
    for (int i = 4; i < 20; ++i) EXPECT_EQ(w[i], 0.0f) << i;

    std::vector<float> v(20, 7.0f);
    v[0] = 1;
    v[1] = 0;
    // One point moved to the end; point 9 = 1e20, point 8 overflows.
    EXPECT_EQ(lp_extend_backward(v.data(), 10, grow, 1, 1), 1);
    EXPECT_FLOAT_EQ(v[18], 1.0f);
    EXPECT_FLOAT_EQ(v[16], 1e20f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v[i], 0.0f) << i;
}

TEST(LpBurgExtend, PredictsAnUndampedExponentialExactly)
{
    const cd z(0.0, 1.0);
    const auto full = exponentials({z}, {1.0}, 32);
    std::vector<float> w(full.begin(), full.begin() + 32);
    w.resize(64, 9.0f);
    cd a = 0;
    double power = 0;
    ASSERT_EQ(lp_burg_extend(w.data(), 1, 16, 32, false, &a, &power), 0);
    EXPECT_EQ(a, cd(0, -1));
    EXPECT_DOUBLE_EQ(power, 1e-7);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(w[i], full[i]) << i;

    std::vector<float> zero(64, 0.0f);
    // A marker: a failed fit must leave the caller's coefficient as it was.
    a = 5;
    EXPECT_EQ(lp_burg_extend(zero.data(), 2, 16, 32, false, &a, &power), 1);
    EXPECT_EQ(a, cd(5, 0));
}

TEST(LpArSpectrum, PowerOverTheModulusOfThePolynomial)
{
    const int size = 16;
    const cd a[2] = {{-0.5, 0.3}, {0.2, 0.1}};
    std::vector<float> data(size, 0.0f), work(2 * size, 0.0f);
    lp_ar_spectrum(data.data(), size, 2.5, a, 2, work.data());
    const double pi = std::acos(-1.0);
    for (int j = 0; j < size; ++j) {
        const cd e = std::polar(1.0, 2 * pi * j / size);
        // The power is divided by the modulus of A, not by its square.
        const double want = 2.5 / std::abs(1.0 + a[0] * e + a[1] * e * e);
        EXPECT_NEAR(data[j], want, 1e-5 * want) << j;
    }
    // A zero of A gives 0, not a huge value.
    const cd unit[1] = {{-1, 0}};
    lp_ar_spectrum(data.data(), size, 1.0, unit, 1, work.data());
    EXPECT_EQ(data[0], 0.0f);
}

} // namespace
