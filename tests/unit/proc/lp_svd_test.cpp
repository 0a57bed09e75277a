/*
 * Checks the SVD steps of linear prediction on small signals whose answers are known in closed
 * form. Each signal test builds an Svd, whose constructor fills the Hankel matrix from float32
 * words, then calls decompose and hands the factors to the step that rebuilds data or derives
 * prediction coefficients. That order matters, since s, u and v hold only zeros until decompose
 * has run. The cleaning of singular values is tested apart, from a table of plain value lists.
 * Matrices are stored column by column.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "lp_signal.hpp"
#include "proc/lp.hpp"
#include "proc/lp_svd.hpp"

namespace {

using lp_signal::cd;
using lp_signal::exponentials;
using lp_signal::point;

// One decomposition with its arrays.
struct Svd {
    // These two must stay declared before the vectors: members are initialised in declaration
    // order, and the vector sizes are computed from rows.
    int rows, cols;
    std::vector<cd> h, s, u, v, work;
    // With n points and c columns the highest point used is rows + c = n - 1, so the first and
    // last points stay out of the matrix: 40 points and 6 columns give 33 rows and points 2 to 39.
    // n must exceed c + 1 for there to be a row.
    Svd(const std::vector<float>& data, int n, int c)
        : rows(n - c - 1), cols(c), h(rows * c), s(c), u(rows * rows), v(c * c), work(rows * c + 3 * rows)
    {
        // The column count comes before the row count here, while svd_decompose takes rows first.
        // Both are ints, so a swap would still compile.
        svd_hankel_matrix(data.data(), cols, rows, h.data());
    }
    int decompose() { return svd_decompose(h.data(), rows, cols, s.data(), u.data(), v.data()); }
};

TEST(SvdHankel, EntriesAreThePointsFromTheSecondOn)
{
    // Point k is (2k - 1, 2k), so each entry identifies its point: H(1,1) is point 2 = (3, 4) and
    // H(4,2) is point 6 = (11, 12). Small integers are exact in float32, which allows the
    // comparison without a tolerance.
    std::vector<float> w(2 * 7);
    for (int i = 0; i < 14; ++i) w[i] = static_cast<float>(i + 1);
    Svd m(w, 7, 2);  // 4 rows
    ASSERT_EQ(m.rows, 4);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(m.h[(i - 1) + (j - 1) * 4], point(w, i + j)) << i << "," << j;
}

TEST(SvdDecompose, RebuildsTheMatrixFromUnitaryFactorsAndV)
{
    std::mt19937 gen(5);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> w(2 * 20);
    for (float& x : w) x = g(gen);
    Svd m(w, 20, 5);  // 14 x 5
    // Copied before decompose receives h as writable storage, so the rebuilt matrix is compared
    // with the input whatever is left in h.
    const std::vector<cd> h0 = m.h;
    ASSERT_EQ(m.decompose(), 0);
    for (int k = 0; k < m.cols; ++k) {
        EXPECT_EQ(m.s[k].imag(), 0.0);
        if (k > 0) {
            EXPECT_GE(m.s[k - 1].real(), m.s[k].real());
        }
    }
    // H = sum_k s_k U(:,k) conj(V(:,k))^T: fails if V^H were kept as V.
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j) {
            cd e = 0;
            for (int k = 0; k < m.cols; ++k) e += m.u[i + k * m.rows] * m.s[k] * std::conj(m.v[j + k * m.cols]);
            EXPECT_NEAR(std::abs(e - h0[i + j * m.rows]), 0.0, 1e-12) << i << "," << j;
        }
    // U^H U = I over all rows x rows.
    for (int a = 0; a < m.rows; ++a)
        for (int b = 0; b < m.rows; ++b) {
            // This covers all 14 columns of u, including the 9 beyond the singular values that the
            // rebuild above never reads.
            cd e = 0;
            for (int i = 0; i < m.rows; ++i) e += std::conj(m.u[i + a * m.rows]) * m.u[i + b * m.rows];
            EXPECT_NEAR(std::abs(e - cd(a == b ? 1 : 0)), 0.0, 1e-12);
        }
}

TEST(SvdToData, RankTwoSignalIsReproducedAndTheEndsAreLeft)
{
    const auto w = exponentials({{0.95, 0.2}, {0.3, -0.8}}, {{1.0, 0.5}, {-0.6, 0.3}}, 40);
    // The signal has rank two, so counts of 4 and 6 add only terms at the level of float32
    // rounding and must meet the same tolerance as 2. Each count gets a new decomposition, so
    // nothing carries over from the previous call.
    for (int nsvd : {2, 4, 6}) {
        Svd m(w, 40, 6);
        ASSERT_EQ(m.decompose(), 0);
        EXPECT_LT(m.s[2].real(), 1e-5 * m.s[0].real());
        std::vector<float> out(w.size(), 0.0f);
        // Markers in points 1 and 40, the two outside the matrix, show that svd_to_data writes
        // only points 2 to 39.
        out[0] = 7;
        out[1] = 8;
        out[78] = 9;
        out[79] = 10;
        svd_to_data(m.s.data(), nsvd, out.data(), m.cols, m.rows, m.u.data(), m.v.data(), m.work.data());
        EXPECT_EQ(point(out, 1), cd(7, 8));
        EXPECT_EQ(point(out, 40), cd(9, 10));
        for (int k = 2; k <= 39; ++k) EXPECT_NEAR(std::abs(point(out, k) - point(w, k)), 0.0, 1e-5) << nsvd << " " << k;
    }
}

TEST(SvdToAr, RecoversTheSignalPoles)
{
    // One exponential, one column: a1 = -z, b1 = -1/z.
    const cd z(0.9, 0.35);
    {
        const auto w = exponentials({z}, {{0.7, -0.2}}, 30);
        Svd m(w, 30, 1);
        ASSERT_EQ(m.decompose(), 0);
        cd a, b;
        svd_to_ar_forward(m.s.data(), 1, w.data(), &a, 1, m.rows, m.u.data(), m.v.data(), m.work.data());
        // Uses the same s, u and v as the forward call, so the forward call must leave them fit
        // for use.
        svd_to_ar_backward(m.s.data(), 1, w.data(), &b, 1, m.rows, m.u.data(), m.v.data(), m.work.data());
        EXPECT_NEAR(std::abs(a + z), 0.0, 1e-6);
        EXPECT_NEAR(std::abs(b + 1.0 / z), 0.0, 1e-6);
    }
    // Two exponentials, two columns: the coefficients of (z-z1)(z-z2) and
    // of (w-1/z1)(w-1/z2).
    const cd z1(0.95, 0.2), z2(0.3, -0.8);
    const auto w = exponentials({z1, z2}, {{1.0, 0.5}, {-0.6, 0.3}}, 40);
    {
        Svd m(w, 40, 2);
        ASSERT_EQ(m.decompose(), 0);
        cd a[2], b[2];
        svd_to_ar_forward(m.s.data(), 2, w.data(), a, 2, m.rows, m.u.data(), m.v.data(), m.work.data());
        svd_to_ar_backward(m.s.data(), 2, w.data(), b, 2, m.rows, m.u.data(), m.v.data(), m.work.data());
        // Each point satisfies x(k) + a1 x(k-1) + a2 x(k-2) = 0, so a1 = -(z1 + z2) = (-1.25, 0.6)
        // and a2 = z1 z2 = (0.445, -0.7). The backward coefficients follow in the same way from
        // the reciprocals.
        EXPECT_NEAR(std::abs(a[0] + (z1 + z2)), 0.0, 1e-5);
        EXPECT_NEAR(std::abs(a[1] - z1 * z2), 0.0, 1e-5);
        EXPECT_NEAR(std::abs(b[0] + (1.0 / z1 + 1.0 / z2)), 0.0, 1e-5);
        EXPECT_NEAR(std::abs(b[1] - 1.0 / (z1 * z2)), 0.0, 1e-5);
    }
    // More columns than signals, truncated to the two signal values: the
    // coefficients still predict every point in both directions.
    {
        // Eight coefficients for two exponentials are not unique, so the test checks their
        // predictions instead of their values.
        Svd m(w, 40, 8);
        ASSERT_EQ(m.decompose(), 0);
        std::vector<cd> a(8), b(8);
        svd_to_ar_forward(m.s.data(), 2, w.data(), a.data(), 8, m.rows, m.u.data(), m.v.data(), m.work.data());
        svd_to_ar_backward(m.s.data(), 2, w.data(), b.data(), 8, m.rows, m.u.data(), m.v.data(), m.work.data());
        // Starts at 9 because the prediction reaches back to point k - 8, which must be at least
        // 1.
        for (int k = 9; k <= 40; ++k) {
            cd s = 0;
            for (int i = 1; i <= 8; ++i) s += a[i - 1] * point(w, k - i);
            EXPECT_NEAR(std::abs(s + point(w, k)), 0.0, 1e-5) << k;
        }
        // Ends at 32 because the prediction reaches forward to point k + 8, at most 40.
        for (int k = 1; k <= 32; ++k) {
            cd s = 0;
            for (int j = 1; j <= 8; ++j) s += b[j - 1] * point(w, k + j);
            EXPECT_NEAR(std::abs(s + point(w, k)), 0.0, 1e-5) << k;
        }
    }
}

// A negative level selects svd_clean_count with q; otherwise q is ignored and the count comes from
// svd_clean_threshold. In the count cases want_q just repeats q, even where a kept value becomes
// 0.
struct CleanCase {
    const char* what;
    std::vector<double> s;
    int q;          // the count kept, when level < 0
    double level;   // >= 0: cleaning by threshold instead
    bool noise;
    std::vector<double> want;
    int want_q;
};

TEST(SvdClean, CountAndThresholdTable)
{
    // With 5, 4, 3 kept, the dropped 1, 1 have mean square 1, leaving the roots of 25 - 1, 16 - 1
    // and 9 - 1. With two kept the mean is (9 + 1 + 1)/3. A negative difference gives 0, as for 1
    // - 4 in the swallowed case.
    const double r24 = std::sqrt(24.0), r15 = std::sqrt(15.0), r8 = std::sqrt(8.0);
    const CleanCase cases[] = {
        {"all kept: only the imaginary parts go", {5, 4, 3, 1, 1}, 5, -1, true, {5, 4, 3, 1, 1}, 5},
        {"three kept, no noise", {5, 4, 3, 1, 1}, 3, -1, false, {5, 4, 3, 0, 0}, 3},
        {"three kept, the mean square of the rest removed", {5, 4, 3, 1, 1}, 3, -1, true, {r24, r15, r8, 0, 0}, 3},
        {"two kept, mean 11/3", {5, 4, 3, 1, 1}, 2, -1, true,
         {std::sqrt(25 - 11.0 / 3), std::sqrt(16 - 11.0 / 3), 0, 0, 0}, 2},
        {"a kept 0 stays 0", {2, 0, 1}, 2, -1, true, {std::sqrt(3.0), 0, 0}, 2},
        {"a value the noise swallows is 0", {1, 1, 2}, 2, -1, true, {0, 0, 0}, 2},
        {"values under 1e-8 go", {1, 5e-9, 0}, 2, -1, false, {1, 0, 0}, 2},
        {"threshold keeps the values at or above it", {5, 4, 3, 1, 1}, 0, 3, true, {r24, r15, r8, 0, 0}, 3},
        {"threshold above the largest keeps none", {5, 4, 3}, 0, 6, false, {0, 0, 0}, 0},
    };
    for (const CleanCase& c : cases) {
        std::vector<cd> s;
        // The nonzero imaginary part makes its removal visible, for kept and dropped values alike.
        for (double x : c.s) s.emplace_back(x, 0.25);
        const int n = static_cast<int>(s.size());
        int q = c.q;
        if (c.level >= 0)
            q = svd_clean_threshold(s.data(), n, c.noise, c.level);
        else
            svd_clean_count(s.data(), n, c.q, c.noise);
        EXPECT_EQ(q, c.want_q) << c.what;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(s[i].real(), c.want[i], 1e-12) << c.what << " s" << i + 1;
            EXPECT_EQ(s[i].imag(), 0.0) << c.what << " s" << i + 1;
        }
    }
}

} // namespace
