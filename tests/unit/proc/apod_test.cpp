/*
 * Checks the window functions and point operations for 1D, 2D and 3D data against factors worked
 * out by hand or recomputed word by word. Most windows are applied to data of ones, so that the
 * result is the window itself. The 1D tables fix the shape of each window, and the matrix and cube
 * tests then expect products of such shapes along the axes. Data lies flat with the last axis
 * running fastest, and the bits of itype tell which axes hold complex pairs. Two things outlive a
 * call: the factors kept by the exponential and the global g_interrupt, which a test that sets it
 * must clear again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/apodize.hpp"
#include "lang/interrupt.hpp"
#include "proc/apod.hpp"

namespace {

using V = std::vector<float>;

const double kLn2 = std::log(2.0);
const double kPi = 3.14159265358979323846;
// Parameters that make the windows easy to write down by hand.
const float kLbHalf = float(kLn2 / 0.00025);                    // exp window halves per word
// With c = 0.5 the factor k words after the first is exp(-(0.5k)^2): 1, exp(-0.25), exp(-1),
// exp(-2.25).
const float kGbHalfStep = float(0.5 * 4.0 * std::sqrt(kLn2) / 0.0005);  // gaussian c = 0.5
const float kJThird = float((kPi / 3.0) / 0.00025);             // pi/3 per word

// Multiplying ones by a window leaves the bare factors, which can be compared directly.
V ones(int n) { return V(static_cast<std::size_t>(n), 1.0f); }

void expect_near(const V& got, const V& want, double tol, const std::string& what)
{
    // A size mismatch ends this helper before the loop could read past the end of got; the calling
    // test itself goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " word " << i + 1;
}

// ---- 1D windows against closed forms ----

struct WindowCase {
    const char* name;
    // Lambdas without captures convert to this pointer type, which lets windows with different
    // parameters share one table.
    void (*run)(float*, int32_t, int);  // data, n, complex flag
    int n;
    int cplx;
    V want;  // applied to a vector of ones
};

// Has to stay above kWindows: objects in one file are initialised in the order of their
// definition, and the table uses this value.
const double s4 = std::sqrt(0.5);  // sin(pi/4)

// In complex data both words of a pair take the factor of the first, so the exponential gives 1,
// 1/4, 1/16 per pair. For jmult, P is a cosine and A a sine of the same angle. The bells run over
// n - 1 steps: 0.5 gives a full arch from 0 to 0, and 0 starts at the maximum. In the complex bell
// the last pair begins at word 5 of 6, so it ends on sin(4pi/5) and not on 0.
const WindowCase kWindows[] = {
    {"exp real", [](float* x, int32_t n, int c) { apod_exponential(x, n, kLbHalf, c); }, 4, 0,
     {1, 0.5f, 0.25f, 0.125f}},
    {"exp complex pairs", [](float* x, int32_t n, int c) { apod_exponential(x, n, kLbHalf, c); }, 6, 1,
     {1, 1, 0.25f, 0.25f, 0.0625f, 0.0625f}},
    {"exp one word untouched", [](float* x, int32_t n, int c) { apod_exponential(x, n, 1000.0f, c); }, 1, 0,
     {1}},
    {"exp lb 0 leaves data", [](float* x, int32_t n, int c) { apod_exponential(x, n, 0.0f, c); }, 3, 0,
     {1, 1, 1}},
    {"gauss real", [](float* x, int32_t n, int c) { apod_gaussian(x, n, kGbHalfStep, c); }, 4, 0,
     {1, float(std::exp(-0.25)), float(std::exp(-1.0)), float(std::exp(-2.25))}},
    {"gauss complex", [](float* x, int32_t n, int c) { apod_gaussian(x, n, kGbHalfStep, c); }, 4, 1,
     {1, 1, float(std::exp(-1.0)), float(std::exp(-1.0))}},
    {"jmult P real covers the last word", [](float* x, int32_t n, int c) { apod_jmult(x, n, kJThird, 'P', c); },
     4, 0, {1, 0.5f, -0.5f, -1}},
    {"jmult A real covers all", [](float* x, int32_t n, int c) { apod_jmult(x, n, kJThird, 'A', c); }, 4, 0,
     {0, float(std::sqrt(0.75)), float(std::sqrt(0.75)), 0}},
    {"jmult P complex", [](float* x, int32_t n, int c) { apod_jmult(x, n, kJThird, 'P', c); }, 4, 1,
     {1, 1, -0.5f, -0.5f}},
    {"jmult other letter", [](float* x, int32_t n, int c) { apod_jmult(x, n, kJThird, 'X', c); }, 3, 0,
     {1, 1, 1}},
    {"sine bell 0.5 on 5", [](float* x, int32_t n, int c) { apod_sine_bell(x, n, 0.5f, c); }, 5, 0,
     {0, float(s4), 1, float(s4), 0}},
    {"cosine bell on 5", [](float* x, int32_t n, int c) { apod_sine_bell(x, n, 0.0f, c); }, 5, 0,
     {1, float(std::cos(kPi / 8)), float(s4), float(std::cos(3 * kPi / 8)), 0}},
    {"sine bell complex", [](float* x, int32_t n, int c) { apod_sine_bell(x, n, 0.5f, c); }, 6, 1,
     {0, 0, float(std::sin(2 * kPi / 5)), float(std::sin(2 * kPi / 5)), float(std::sin(4 * kPi / 5)),
      float(std::sin(4 * kPi / 5))}},
    {"squared cosine bell on 5", [](float* x, int32_t n, int c) { apod_squared_sine_bell(x, n, 0.0f, c); }, 5,
     0, {1, float(std::pow(std::cos(kPi / 8), 2)), 0.5f, float(std::pow(std::cos(3 * kPi / 8), 2)), 0}},
    {"sine bell one word untouched", [](float* x, int32_t n, int c) { apod_sine_bell(x, n, 0.5f, c); }, 1, 0,
     {1}},
};

TEST(ApodWindow, ClosedForms)
{
    for (const WindowCase& c : kWindows) {
        // A fresh vector for each case, since the windows work in place.
        V x = ones(c.n);
        c.run(x.data(), c.n, c.cplx);
        expect_near(x, c.want, 2e-6, c.name);
    }
}

TEST(ApodWindow, ExponentialScalesData)
{
    // The window multiplies whatever is there, not just ones.
    V x = {3, -4, 8};
    apod_exponential(x.data(), 3, kLbHalf, 0);
    expect_near(x, {3, -2, 2}, 1e-6, "exp");
}

// The factors of one exponential broadening are kept for the next: calls
// with other widths, lengths (longer and shorter) and complex flags, and
// with 0 and -0, give the words of the per-word rule every time.
TEST(ApodWindow, ExponentialKeptFactorsMatchEveryCall)
{
    struct Call {
        float lb;
        int32_t n;
        int cplx;
    };
    // The order matters, as each call meets the factors left by the one before: the same call
    // again, a longer one, shorter ones, a change of flag at the same width, and finally a return
    // to the first call after other widths.
    const Call calls[] = {
        {2.0f, 64, 1}, {2.0f, 64, 1}, {2.0f, 200, 1}, {2.0f, 33, 1}, {2.0f, 200, 0}, {2.0f, 201, 1},
        {-3.5f, 200, 1}, {2.0f, 17, 0}, {0.0f, 10, 0}, {-0.0f, 10, 0}, {1e4f, 300, 1}, {2.0f, 64, 1},
    };
    for (const Call& c : calls) {
        V x(size_t(c.n));
        // Gives values from -2.5 to 3.5 that are never 0, so a wrong factor shows in every word.
        for (int32_t i = 0; i < c.n; ++i) x[size_t(i)] = float(i % 7) - 2.5f;
        V want = x;
        const int32_t step = c.cplx ? 2 : 1;
        // Starts at the second word or pair, because the first has the factor 1.
        for (int32_t i = 1 + step; i <= c.n; i += step) {
            // Worked out in double and rounded to float once; doing the steps in float could
            // change the last bits, and the comparison below would fail.
            const float w = float(std::exp(-double(c.lb) * 0.00025 * (i - 1)));
            want[size_t(i - 1)] *= w;
            // With an odd length such as 33 or 201 the last word has no partner, and without the
            // check this would write past the end.
            if (c.cplx && i < c.n) want[size_t(i)] *= w;
        }
        apod_exponential(x.data(), c.n, c.lb, c.cplx);
        // Compares the bits, which is stricter than ==, as it also tells 0 from -0. That matters
        // for the width of 1e4, where the factor underflows to 0 and negative words become -0.
        for (size_t k = 0; k < x.size(); ++k)
            ASSERT_EQ(std::memcmp(&x[k], &want[k], sizeof(float)), 0)
                << "lb " << c.lb << " n " << c.n << " cplx " << c.cplx << " word " << k + 1;
    }
}

struct TrapezeCase {
    const char* name;
    int n, cplx, a, b;
    // The window may move its two points, so the table also gives their values after the call.
    int want_a, want_b;
    V want;
};

// Points count from 1. The rise is i / a and the fall (n - i + 1) / (n - b + 1): with n = 8 and b
// = 6, word 7 gets 2/3 and word 8 gets 1/3. For complex data an even point moves up to the next
// odd one, so 6 becomes 7. Refused points leave both the data and the points as they were.
const TrapezeCase kTrapezes[] = {
    {"real rise and fall", 8, 0, 4, 6, 4, 6, {0.25f, 0.5f, 0.75f, 1, 1, 1, 2.0f / 3, 1.0f / 3}},
    {"complex made odd", 8, 1, 3, 6, 3, 7, {1.0f / 3, 1.0f / 3, 1, 1, 1, 1, 1, 1}},
    {"complex falling edge", 8, 1, 1, 5, 1, 5, {1, 1, 1, 1, 1, 1, 0.5f, 0.5f}},
    {"a of 0 refused", 4, 0, 0, 2, 0, 2, {1, 1, 1, 1}},
    {"b before a refused", 4, 0, 3, 2, 3, 2, {1, 1, 1, 1}},
    {"b past the end refused", 4, 0, 1, 5, 1, 5, {1, 1, 1, 1}},
};

TEST(ApodWindow, Trapeze)
{
    for (const TrapezeCase& c : kTrapezes) {
        V x = ones(c.n);
        // Copies, because the function takes both points by reference and the table is constant.
        int32_t a = c.a, b = c.b;
        apod_trapeze(x.data(), c.n, a, b, c.cplx);
        expect_near(x, c.want, 1e-6, c.name);
        EXPECT_EQ(a, c.want_a) << c.name;
        EXPECT_EQ(b, c.want_b) << c.name;
    }
}

// ---- point operations ----

TEST(ApodPoint, Modulus)
{
    // Three pairs with moduli 5, 10 and 0.
    V x = {3, 4, -6, 8, 0, 0};
    int32_t n = 6;
    phase_modulus(x.data(), n);
    EXPECT_EQ(n, 3);
    // The results are packed into the front of the same array. The vector itself keeps its six
    // words, so only the first three are compared.
    expect_near(V(x.begin(), x.begin() + 3), {5, 10, 0}, 1e-6, "modulus");
}

TEST(ApodPoint, GaussCpx)
{
    // Point k times exp(-i*pi*(k-1)^2/4).
    V x = {1, 0, 1, 0, 1, 0, 0, 1};
    // The count is in complex points, so 4 covers all eight words.
    apod_gauss_cpx(x.data(), 4);
    const float h = float(s4);
    // k = 4: angle -9pi/4, applied to i: (sin(pi/4)... ) = i*(h - i h) = (h, h).
    expect_near(x, {1, 0, h, -h, -1, 0, h, h}, 2e-6, "gauss_cpx");
}

// ---- 3D point operations ----

int32_t at(int32_t i, int32_t j, int32_t k, int32_t n2, int32_t n3) { return ((i - 1) * n2 + (j - 1)) * n3 + (k - 1); }

TEST(ApodPoint, Modulus3dCompacts)
{
    // Each 2x2x2 block holds one value v; its modulus is sqrt(8)*|v|.
    const int n = 4;
    // (i + 1) / 2 maps indices 1 and 2 to 1, and 3 and 4 to 2, so all eight words of a block share
    // one value such as 121.
    V c(64);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            for (int k = 1; k <= n; ++k) c[at(i, j, k, n, n)] = float(100 * ((i + 1) / 2) + 10 * ((j + 1) / 2) + (k + 1) / 2);
    int32_t s1 = 4, s2 = 4, s3 = 4;
    phase_modulus_3d(c.data(), s1, s2, s3);
    EXPECT_EQ(s1, 2);
    EXPECT_EQ(s2, 2);
    EXPECT_EQ(s3, 2);
    V want;
    // The order of the packed result, with the F3 index running fastest.
    for (int v : {111, 112, 121, 122, 211, 212, 221, 222}) want.push_back(float(std::sqrt(8.0) * v));
    expect_near(V(c.begin(), c.begin() + 8), want, 1e-3, "modulus 3d");
}

// The mode is a sum of 1 for F1, 2 for F2 and 4 for F3. Mode 5 halves the first and third sizes
// and keeps 2 * 4 * 2 = 16 points. Modes 0 and 8 must change neither the data nor the sizes.
TEST(ApodPoint, Real3dEveryMode)
{
    const int n1 = 4, n2 = 4, n3 = 4;
    // Each point gets its own number, 234 for (2, 3, 4), so a point taken from the wrong place is
    // noticed.
    auto value = [](int i, int j, int k) { return float(100 * i + 10 * j + k); };
    for (int mode = 0; mode <= 8; ++mode) {
        V c(64);
        for (int i = 1; i <= n1; ++i)
            for (int j = 1; j <= n2; ++j)
                for (int k = 1; k <= n3; ++k) c[at(i, j, k, n2, n3)] = value(i, j, k);
        const V before = c;
        int32_t s1 = n1, s2 = n2, s3 = n3;
        phase_real_3d(c.data(), s1, s2, s3, mode);
        if (mode < 1 || mode > 7) {
            EXPECT_EQ(c, before) << "mode " << mode;
            EXPECT_EQ(s1 * s2 * s3, 64) << "mode " << mode;
            continue;
        }
        const bool f1 = mode & 1, f2 = mode & 2, f3 = mode & 4;
        EXPECT_EQ(s1, f1 ? 2 : 4) << "mode " << mode;
        EXPECT_EQ(s2, f2 ? 2 : 4) << "mode " << mode;
        EXPECT_EQ(s3, f3 ? 2 : 4) << "mode " << mode;
        // The kept points are the odd indices along the treated axes.
        V want;
        for (int i = 1; i <= n1; ++i)
            for (int j = 1; j <= n2; ++j)
                for (int k = 1; k <= n3; ++k)
                    if ((!f1 || i % 2) && (!f2 || j % 2) && (!f3 || k % 2)) want.push_back(value(i, j, k));
        // No tolerance, because the points are only moved and not computed.
        expect_near(V(c.begin(), c.begin() + long(want.size())), want, 0, "real 3d mode " + std::to_string(mode));
    }
}

// ---- 3D windows ----

TEST(Apod3d, ApplyWindowIsProductOfAxes)
{
    const int s1 = 2, s2 = 3, s3 = 4;
    // F3 part, then F2, then F1.
    V w = {1, 2, 4, 8, 1, 0.5f, 0.25f, 3, -1};
    V c = ones(s1 * s2 * s3);
    apod_apply_window_3d(w.data(), c.data(), s1, s2, s3);
    // The same factors as in w, split by axis. The last point, for example, becomes -1 * 0.25 * 8
    // = -2.
    const float w1[] = {3, -1}, w2[] = {1, 0.5f, 0.25f}, w3[] = {1, 2, 4, 8};
    for (int i = 1; i <= s1; ++i)
        for (int j = 1; j <= s2; ++j)
            for (int k = 1; k <= s3; ++k)
                EXPECT_FLOAT_EQ(c[at(i, j, k, s2, s3)], w1[i - 1] * w2[j - 1] * w3[k - 1]) << i << j << k;
}

TEST(Apod3d, ApplyWindowStopsAfterPlaneWhenInterrupted)
{
    V w = {2, 2, 1, 3, 3};  // F3 {2, 2}, F2 {1}, F1 {3, 3}
    V c = ones(4);
    // Set before the call, so the flag is already up when the first plane is done: that plane gets
    // 3 * 2 = 6 and the second keeps its ones.
    g_interrupt = 1;
    apod_apply_window_3d(w.data(), c.data(), 2, 1, 2);
    // Cleared before the check, since the flag is global and would cut short the 3D windows of
    // later tests.
    g_interrupt = 0;
    expect_near(c, {6, 6, 1, 1}, 0, "interrupted");
}

TEST(Apod3d, ExponentialPerAxis)
{
    // Work space for the factors of the three axes one after another, so it needs at least s1 + s2
    // + s3 words; the largest call here uses 8.
    V w(12);
    // Only F1, complex along F1 (itype bit 2): planes 1-2 keep, 3-4 a quarter.
    V c = ones(4 * 2 * 2);
    // A width of 0 leaves F2 and F3 alone. Planes 3 and 4 form the second pair and share the
    // factor of plane 3, (1/2)^2.
    apod_exponential_3d(w.data(), c.data(), 4, 2, 2, kLbHalf, 0, 0, 4);
    for (int i = 1; i <= 4; ++i)
        for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(c[(i - 1) * 4 + r], i <= 2 ? 1.0f : 0.25f) << i;
    // Only F3, real: each run 1, 1/2, 1/4, 1/8.
    c = ones(2 * 1 * 4);
    apod_exponential_3d(w.data(), c.data(), 2, 1, 4, 0, 0, kLbHalf, 0);
    expect_near(c, {1, 0.5f, 0.25f, 0.125f, 1, 0.5f, 0.25f, 0.125f}, 1e-6, "exp F3");
    // Gaussian along F2 only.
    c = ones(1 * 4 * 1);
    apod_gaussian_3d(w.data(), c.data(), 1, 4, 1, 0, kGbHalfStep, 0, 0);
    expect_near(c, {1, float(std::exp(-0.25)), float(std::exp(-1.0)), float(std::exp(-2.25))}, 2e-6, "gm F2");
}

TEST(Apod3d, SineAndTrapezeFollowAxisCode)
{
    V w(20);
    // Code 4 (F3 only), sine bell of 5 words along F3; F1 and F2 untouched.
    V c = ones(2 * 2 * 5);
    apod_sine_bell_3d(w.data(), c.data(), 2, 2, 5, 4, 0.5f, 0);
    // Each run along F3 is five neighbouring words, one run for every pair of F1 and F2 indices.
    for (int r = 0; r < 4; ++r)
        expect_near(V(c.begin() + r * 5, c.begin() + r * 5 + 5), {0, float(s4), 1, float(s4), 0}, 1e-6, "sin F3");
    // Code 3 (F1 and F2), squared cosine bell of 3 words on each: 1, 1/2, 0.
    c = ones(3 * 3 * 1);
    apod_squared_sine_bell_3d(w.data(), c.data(), 3, 3, 1, 3, 0.0f, 0);
    const float q[] = {1, 0.5f, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(c[i * 3 + j], q[i] * q[j], 1e-6) << i << j;
    // Trapeze on F1 (code 1) with points 2 and 3 of 4: 1/2, 1, 1, 1/2.
    c = ones(4 * 1 * 2);
    int32_t a = 2, b = 3;
    // F1 is real here, so the points come back as 2 and 3.
    apod_trapeze_3d(w.data(), c.data(), 4, 1, 2, 1, a, b, 0);
    expect_near(c, {0.5f, 0.5f, 1, 1, 1, 1, 0.5f, 0.5f}, 1e-6, "tm F1");
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
}

// ---- 2D drivers ----

V row_major(int n1, int n2, const V& f1, const V& f2)
{
    // Word (i, j) ends up at i * n2 + j: f1 holds one factor per row and f2 one per column.
    V m;
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) m.push_back(f1[i] * f2[j]);
    return m;
}

TEST(MatApodize, Exponential)
{
    V w(8);
    V m = ones(16);
    // The widths come in the order F1, F2. The 0 leaves F1 flat, so all four rows are equal.
    mat_apodize_em(w.data(), m.data(), 4, 4, 0, kLbHalf, 0);
    expect_near(m, row_major(4, 4, {1, 1, 1, 1}, {1, 0.5f, 0.25f, 0.125f}), 1e-6, "em F2");
    // F1 complex (itype 2): rows go in pairs.
    m = ones(16);
    mat_apodize_em(w.data(), m.data(), 4, 4, kLbHalf, 0, 2);
    expect_near(m, row_major(4, 4, {1, 1, 0.25f, 0.25f}, {1, 1, 1, 1}), 1e-6, "em F1 complex");
}

TEST(MatApodize, GaussianAndJmult)
{
    V w(8);
    V m = ones(8);
    mat_apodize_gm(w.data(), m.data(), 2, 4, kGbHalfStep, kGbHalfStep, 1);
    const float g1 = float(std::exp(-0.25)), g4 = float(std::exp(-1.0));
    // F2 complex: pairs; F1 real: rows 1 and exp(-1/4).
    expect_near(m, row_major(2, 4, {1, g1}, {1, 1, g4, g4}), 2e-6, "gm");
    m = ones(8);
    // A coupling of 0 makes the P factor cos(0) = 1, so the rows stay as they are.
    mat_apodize_jmult(w.data(), m.data(), 2, 4, 0, kJThird, 'P', 0);
    expect_near(m, row_major(2, 4, {1, 1}, {1, 0.5f, -0.5f, -1}), 2e-6, "jmult P F2");
    // The last row and the last column are multiplied too.
    m = ones(8);
    mat_apodize_jmult(w.data(), m.data(), 2, 4, kJThird, kJThird, 'P', 0);
    expect_near(m, row_major(2, 4, {1, 0.5f}, {1, 0.5f, -0.5f, -1}), 2e-6, "jmult P F1 and F2");
}

// Code 1 treats F1, 2 treats F2 and 3 both. Codes 1 and 2 have different expected matrices, so
// swapped axes would be noticed.
TEST(MatApodize, SineCodes)
{
    V w(10);
    const V bell = {0, float(s4), 1, float(s4), 0};
    const V flat = ones(5);
    struct Case { int code; V f1, f2; };
    const Case cases[] = {{1, bell, flat}, {2, flat, bell}, {3, bell, bell}};
    for (const Case& c : cases) {
        V m = ones(25);
        mat_apodize_sine(w.data(), m.data(), 5, 5, c.code, 0.5f, 0);
        expect_near(m, row_major(5, 5, c.f1, c.f2), 1e-6, "sin code " + std::to_string(c.code));
        // Starts again from ones, because the plain bell has already changed the matrix.
        m = ones(25);
        V sq1 = c.f1, sq2 = c.f2;
        // The squared window is the plain one squared word by word, so the expected factors can be
        // reused.
        for (float& v : sq1) v *= v;
        for (float& v : sq2) v *= v;
        mat_apodize_sqsine(w.data(), m.data(), 5, 5, c.code, 0.5f, 0);
        expect_near(m, row_major(5, 5, sq1, sq2), 1e-6, "sqsin code " + std::to_string(c.code));
    }
}

TEST(MatApodize, TrapezeSamePointsEachAxis)
{
    V w(8);
    V m = ones(16);
    int32_t a = 2, b = 3;
    // F2 complex makes its points 3 and 3; F1 real keeps 2 and 3.
    mat_apodize_trapeze(w.data(), m.data(), 4, 4, 3, a, b, 1);
    expect_near(m, row_major(4, 4, {0.5f, 1, 1, 0.5f}, {1.0f / 3, 1.0f / 3, 1, 1}), 1e-6, "tm F12");
    // The caller gets back the points as adjusted for F2, yet F1 must use the original 2 and 3:
    // with 3 and 3 its rows would be 1/3, 2/3, 1, 1/2.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
}

} // namespace
