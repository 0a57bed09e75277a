#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "data/fft.hpp"
#include "lang/interrupt.hpp"

namespace {

using V = std::vector<float>;
using C = std::complex<double>;

// ---------------------------------------------------------------------------
// The transforms transcribed step by step from their written definition
// (1-based words, twiddles advanced by the recurrence inside the loops), as
// plainly as possible. The kernels must give the same bits.

void ref_fft_complex(float* data, int nn, int isign)
{
    float* x = data - 1;
    const int n = 2 * nn;
    int j = 1;
    for (int i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(x[j], x[i]);
            std::swap(x[j + 1], x[i + 1]);
        }
        int m = nn;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    const double pi = 3.1415926535898;
    int mmax = 2;
    while (n > mmax) {
        const int istep = 2 * mmax;
        const double theta = isign * 2 * pi / mmax;
        const double wtemp = std::sin(theta / 2);
        const double wpr = -2 * wtemp * wtemp;
        const double wpi = std::sin(theta);
        double wr = 1, wi = 0;
        for (int m = 1; m < mmax; m += 2) {
            const float wrs = float(wr), wis = float(wi);
            for (int i = m; i <= n; i += istep) {
                const int k = i + mmax;
                const float tempr = wrs * x[k] - wis * x[k + 1];
                const float tempi = wrs * x[k + 1] + wis * x[k];
                x[k] = x[i] - tempr;
                x[k + 1] = x[i + 1] - tempi;
                x[i] = x[i] + tempr;
                x[i + 1] = x[i + 1] + tempi;
            }
            const double wr_old = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wr_old * wpi + wi;
        }
        mmax = istep;
    }
}

void ref_fft_real(float* data, int n, int r, int s)
{
    float* x = data - 1;
    const int nc = n / 2;
    const double pi = 3.1415926535898;
    const double theta = r * pi / nc;
    const float c1 = 0.5f, c2 = -0.5f * s;
    if (s == 1) ref_fft_complex(data, nc, r);
    const double wtemp = std::sin(theta / 2);
    const double wpr = -2 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1 + wpr, wi = wpi;
    for (int i = 2; i <= nc / 2 + 1; ++i) {
        const int i1 = 2 * i - 1, i2 = 2 * i, i3 = n + 3 - 2 * i, i4 = i3 + 1;
        const float h1r = c1 * (x[i1] + x[i3]);
        const float h1i = c1 * (x[i2] - x[i4]);
        const float h2r = -c2 * (x[i2] + x[i4]);
        const float h2i = c2 * (x[i1] - x[i3]);
        const float wrs = float(wr), wis = float(wi);
        x[i1] = h1r + wrs * h2r - wis * h2i;
        x[i2] = h1i + wrs * h2i + wis * h2r;
        x[i3] = h1r - wrs * h2r + wis * h2i;
        x[i4] = -h1i + wrs * h2i + wis * h2r;
        const double wr_old = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + wr_old * wpi + wi;
    }
    if (s == 1) {
        const float a = x[1];
        x[1] = (a + x[2]) / 2;
        x[2] = (x[2] - a) / 2;
    } else {
        x[2] = 0;
        const float a = x[1];
        x[1] = a - x[2];
        x[2] = a + x[2];
        ref_fft_complex(data, nc, r);
    }
}

// The drivers by their definition: rows in place, columns gathered.
void ref_rows_cols(V& m, int n1, int n2, int code, bool real, int r, int s)
{
    if (code % 2 == 1)
        for (int i = 0; i < n1; ++i) {
            if (real)
                ref_fft_real(m.data() + std::size_t(i) * n2, n2, r, s);
            else
                ref_fft_complex(m.data() + std::size_t(i) * n2, n2 / 2, r);
        }
    if (code / 2 == 1)
        for (int c = 0; c < n2; ++c) {
            V col(static_cast<std::size_t>(n1));
            for (int i = 0; i < n1; ++i) col[i] = m[std::size_t(i) * n2 + c];
            if (real)
                ref_fft_real(col.data(), n1, r, s);
            else
                ref_fft_complex(col.data(), n1 / 2, r);
            for (int i = 0; i < n1; ++i) m[std::size_t(i) * n2 + c] = col[i];
        }
}

// ---------------------------------------------------------------------------

V random_data(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    V v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

bool same_bits(const V& a, const V& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Complex DFT in double precision.
std::vector<C> dft(const std::vector<C>& x, int sign)
{
    const std::size_t n = x.size();
    std::vector<C> y(n);
    for (std::size_t k = 0; k < n; ++k) {
        C s = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double a = sign * 2.0 * M_PI * double((j * k) % n) / double(n);
            s += x[j] * C(std::cos(a), std::sin(a));
        }
        y[k] = s;
    }
    return y;
}

double norm2(const V& v)
{
    double s = 0;
    for (float x : v) s += double(x) * x;
    return std::sqrt(s);
}

// Float32 rounding allowance of a radix-2 transform of n points.
double allowance(std::size_t n, double scale) { return 4e-7 * (std::log2(double(n)) + 1) * scale; }

TEST(Fft, ComplexMatchesDftForEveryLength)
{
    for (int nn = 1; nn <= 4096; nn *= 2)
        for (int sign : {1, -1}) {
            const V x = random_data(2 * std::size_t(nn), unsigned(nn + sign));
            std::vector<C> xc(static_cast<std::size_t>(nn));
            for (int i = 0; i < nn; ++i) xc[i] = C(x[2 * i], x[2 * i + 1]);
            const std::vector<C> want = dft(xc, sign);
            V got = x;
            fft_complex(got.data(), nn, sign);
            double err = 0;
            for (int k = 0; k < nn; ++k) err = std::max(err, std::abs(C(got[2 * k], got[2 * k + 1]) - want[k]));
            EXPECT_LE(err, allowance(nn, norm2(x) * std::sqrt(double(nn)))) << "nn " << nn << " sign " << sign;
        }
}

TEST(Fft, RealForwardMatchesDft)
{
    // s = +1: word 1 half the zero-frequency term, word 2 minus half the
    // Nyquist term, then bins 1 .. n/2-1 with the exponent sign r.
    for (int n = 4; n <= 4096; n *= 2)
        for (int r : {1, -1}) {
            const V x = random_data(std::size_t(n), unsigned(3 * n + r));
            std::vector<C> xc(x.begin(), x.end());
            const std::vector<C> f = dft(xc, r);
            V got = x;
            fft_real(got.data(), n, r, 1);
            double err = std::max(std::abs(got[0] - f[0].real() / 2), std::abs(got[1] + f[n / 2].real() / 2));
            for (int k = 1; k < n / 2; ++k) err = std::max(err, std::abs(C(got[2 * k], got[2 * k + 1]) - f[k]));
            EXPECT_LE(err, allowance(n, norm2(x) * std::sqrt(double(n)))) << "n " << n << " r " << r;
        }
}

TEST(Fft, RealInverseMatchesItsSum)
{
    // s = -1 on words (p0, ignored, z1 .. z(n/2-1)): y(j) = p0 + sum over
    // k of Re(z_k exp(r*2*pi*i*j*k/n)); the Nyquist word is dropped.
    for (int n = 4; n <= 2048; n *= 2)
        for (int r : {1, -1}) {
            const V x = random_data(std::size_t(n), unsigned(5 * n + r));
            V got = x;
            fft_real(got.data(), n, r, -1);
            double err = 0;
            for (int j = 0; j < n; ++j) {
                double y = x[0];
                for (int k = 1; k < n / 2; ++k) {
                    const double a = r * 2.0 * M_PI * double((std::size_t(j) * k) % n) / n;
                    y += (C(x[2 * k], x[2 * k + 1]) * C(std::cos(a), std::sin(a))).real();
                }
                err = std::max(err, std::abs(got[j] - y));
            }
            EXPECT_LE(err, allowance(n, norm2(x) * std::sqrt(double(n)))) << "n " << n << " r " << r;
        }
}

TEST(Fft, KnownValues)
{
    // An impulse at point 0 gives (1, 0) everywhere.
    for (int nn : {1, 2, 8, 64}) {
        V x(2 * std::size_t(nn), 0.0f);
        x[0] = 1;
        fft_complex(x.data(), nn, -1);
        for (int k = 0; k < nn; ++k) {
            EXPECT_EQ(x[2 * k], 1.0f) << nn;
            EXPECT_EQ(x[2 * k + 1], 0.0f) << nn;
        }
    }
    // One point is left as it is.
    V one{3, -4};
    fft_complex(one.data(), 1, 1);
    EXPECT_EQ(one, (V{3, -4}));
    // The real transform of a constant c: word 1 is n*c/2, the rest 0.
    for (int n : {4, 16, 256}) {
        V x(static_cast<std::size_t>(n), 1.5f);
        fft_real(x.data(), n, 1, 1);
        EXPECT_FLOAT_EQ(x[0], n * 1.5f / 2) << n;
        for (int k = 1; k < n; ++k) EXPECT_NEAR(x[k], 0.0f, 1e-5f * n) << n << " word " << k;
    }
    // A one-word real transform is left alone.
    V w{5, 7};
    fft_real(w.data(), 1, 1, 1);
    EXPECT_EQ(w, (V{5, 7}));
}

TEST(Fft, OtherLengthsLeaveTheDataAlone)
{
    // Callers check for powers of two; a length that slips through must not
    // send the permutation past the end of the data (the words after it
    // are a guard).
    for (int n : {3, 6, 12, 20, 96, 1000, 1536}) {
        const V x = random_data(2 * std::size_t(n) + 64, unsigned(n));
        V got = x;
        fft_complex(got.data(), n, 1);
        EXPECT_TRUE(same_bits(got, x)) << "complex " << n;
        fft_real(got.data(), n, 1, 1);
        fft_real(got.data(), n, -1, -1);
        EXPECT_TRUE(same_bits(got, x)) << "real " << n;
        fft_real_rows_cols(got.data(), 2, n, 1, 1, 1);
        fft_real_rows_cols(got.data(), n, 2, 1, 1, 2);
        fft_complex_matrix(got.data(), 2, 2 * n, 1, 1);
        fft_complex_matrix(got.data(), 2 * n, 2, 1, 2);
        EXPECT_TRUE(same_bits(got, x)) << "matrix " << n;
    }
}

TEST(Fft, ForwardThenInverseGivesNTimesTheInput)
{
    for (int nn = 1; nn <= 4096; nn *= 4) {
        const V x = random_data(2 * std::size_t(nn), unsigned(nn));
        V y = x;
        fft_complex(y.data(), nn, 1);
        fft_complex(y.data(), nn, -1);
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(y[i], nn * x[i], allowance(nn, nn * 2.0)) << "nn " << nn << " word " << i;
    }
    // Real: without a Nyquist term the inverse gives n/2 times the input.
    for (int n = 4; n <= 4096; n *= 4) {
        V x = random_data(std::size_t(n), unsigned(n + 1));
        double alt = 0;   // remove the Nyquist component
        for (int j = 0; j < n; ++j) alt += (j % 2 ? -1.0 : 1.0) * x[j];
        for (int j = 0; j < n; ++j) x[j] = float(x[j] - (j % 2 ? -1.0 : 1.0) * alt / n);
        for (int r : {1, -1}) {
            V y = x;
            fft_real(y.data(), n, r, 1);
            fft_real(y.data(), n, -r, -1);
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(y[j], n / 2 * x[j], allowance(n, n * 2.0)) << "n " << n << " r " << r << " word " << j;
        }
    }
}

// Runs f with each vector width the kernels have (SSE always, AVX where
// the CPU has it): both must give the reference's bits.
template <class F>
void for_each_width(F f)
{
    std::vector<bool> widths{false};
    if (fft_wide_vectors_available()) widths.push_back(true);
    for (bool wide : widths) {
        const bool before = fft_use_wide_vectors(wide);
        SCOPED_TRACE(wide ? "256-bit AVX kernels" : "128-bit SSE kernels");
        f();
        fft_use_wide_vectors(before);
    }
}

TEST(Fft, VectorWidthSelection)
{
    // The 256-bit kernels are on by default where the CPU has them, and
    // can never be switched on where it has not.
    const bool avx = fft_wide_vectors_available();
    const bool before = fft_use_wide_vectors(false);
    EXPECT_EQ(before, avx);
    EXPECT_FALSE(fft_use_wide_vectors(true));
    EXPECT_EQ(fft_use_wide_vectors(before), avx);
}

TEST(Fft, ComplexBitForBitAsWritten)
{
    for_each_width([&] {
        for (int nn = 1; nn <= 131072; nn *= 2)
            for (int sign : {1, -1}) {
                const V x = random_data(2 * std::size_t(nn), unsigned(7 * nn + sign));
                V got = x, want = x;
                fft_complex(got.data(), nn, sign);
                ref_fft_complex(want.data(), nn, sign);
                ASSERT_TRUE(same_bits(got, want)) << "nn " << nn << " sign " << sign;
            }
    });
}

TEST(Fft, ComplexAtAnyWordBitForBit)
{
    // Rows start at any word of the work array: short, medium (through a
    // scratch row) and long transforms at offsets that no vector load is
    // aligned to, with the words around them left alone.
    for_each_width([&] {
        for (int nn : {16, 1024, 8192, 16384})
            for (int offset : {1, 2, 3}) {
                const V x = random_data(2 * std::size_t(nn) + 8, unsigned(nn + offset));
                V got = x, want = x;
                fft_complex(got.data() + offset, nn, -1);
                ref_fft_complex(want.data() + offset, nn, -1);
                ASSERT_TRUE(same_bits(got, want)) << "nn " << nn << " offset " << offset;
            }
    });
}

TEST(Fft, RealBitForBitAsWritten)
{
    for_each_width([&] {
        for (int n = 2; n <= 262144; n *= 2)
            for (int r : {1, -1})
                for (int s : {1, -1}) {
                    const V x = random_data(std::size_t(n), unsigned(11 * n + 3 * r + s));
                    V got = x, want = x;
                    fft_real(got.data(), n, r, s);
                    ref_fft_real(want.data(), n, r, s);
                    ASSERT_TRUE(same_bits(got, want)) << "n " << n << " r " << r << " s " << s;
                }
    });
}

// Same bits, except that a NaN only has to be a NaN: which operand's NaN
// an addition passes on is the compiler's choice.
bool same_bits_or_nan(const V& a, const V& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) || std::isnan(b[i])) {
            if (std::isnan(a[i]) != std::isnan(b[i])) return false;
        } else if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

TEST(Fft, SpecialValuesAsWritten)
{
    for_each_width([&] {
        // Signed zeros come out exactly as the written arithmetic makes them
        // (no shortcut for the twiddle 1 + 0i); infinities and NaNs spread alike.
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const V inputs[] = {
            {-0.0f, 0.0f, -0.0f, -0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.0f, -0.0f, -0.0f, 0.0f, -0.0f, 0.0f, 0.0f, -0.0f},
            {-0.0f, 1.0f, -0.0f, -2.0f, 0.0f, -0.0f, 3.0f, 0.0f, -0.0f, -0.0f, 0.0f, 1.0f, -0.0f, 0.0f, -1.0f, -0.0f},
            {-0.0f, 0.0f, -0.0f, -0.0f, 1.0f, -0.0f, inf, 2.0f, 0.0f, -0.0f, nan, 1.0f, -0.0f, 0.0f, 3.0f, -inf},
            {1e38f, 3e38f, -3e38f, 1e-45f, 2e38f, -0.0f, 1e-40f, 3e38f, 0.0f, -3e38f, 3e38f, 1.0f, 1e38f, 0.0f, 3e38f, -1e-44f},
        };
        for (const V& x : inputs)
            for (int sign : {1, -1}) {
                V got = x, want = x;
                fft_complex(got.data(), 8, sign);
                ref_fft_complex(want.data(), 8, sign);
                EXPECT_TRUE(same_bits_or_nan(got, want)) << sign;
                for (int s : {1, -1}) {
                    got = x;
                    want = x;
                    fft_real(got.data(), 16, sign, s);
                    ref_fft_real(want.data(), 16, sign, s);
                    EXPECT_TRUE(same_bits_or_nan(got, want)) << sign << " " << s;
                }
            }
    });
}

TEST(Fft, RowsColumnsBitForBitAsWritten)
{
    for_each_width([&] {
        struct Shape {
            int n1, n2;
        };
        // Narrow and wide rows, and column counts that are not a multiple of
        // any block of columns.
        const Shape shapes[] = {{2, 2}, {4, 8}, {8, 4}, {16, 16}, {2, 64}, {64, 2}, {32, 48}, {8, 18}, {128, 32}, {16, 33}, {4, 100}};
        for (const auto& sh : shapes)
            for (int code : {1, 2, 3}) {
                // Rows are transformed only when their length is a power of two.
                const bool rows_ok = (sh.n2 & (sh.n2 - 1)) == 0;
                if (code != 2 && !rows_ok) continue;
                const V x = random_data(std::size_t(sh.n1) * sh.n2, unsigned(sh.n1 * 100 + sh.n2 + code));
                for (int r : {1, -1}) {
                    for (int s : {1, -1}) {
                        V got = x, want = x;
                        fft_real_rows_cols(got.data(), sh.n1, sh.n2, r, s, code);
                        ref_rows_cols(want, sh.n1, sh.n2, code, true, r, s);
                        ASSERT_TRUE(same_bits(got, want)) << sh.n1 << "x" << sh.n2 << " real code " << code << " r " << r << " s " << s;
                    }
                    V got = x, want = x;
                    // The halved counts name an odd word count only by the
                    // whole-count form.
                    if (sh.n2 % 2 == 0)
                        fft_complex_rows_cols(got.data(), sh.n1 / 2, sh.n2 / 2, r, code);
                    else
                        fft_complex_matrix(got.data(), sh.n1, sh.n2, r, code);
                    ref_rows_cols(want, sh.n1, sh.n2, code, false, r, 0);
                    ASSERT_TRUE(same_bits(got, want)) << sh.n1 << "x" << sh.n2 << " complex code " << code << " sign " << r;
                }
            }
    });
}

TEST(Fft, LongColumnsBitForBitAsWritten)
{
    for_each_width([&] {
        // Columns are worked on through a copy in blocks whose width depends
        // on their length, or in place when they are very long: the bits must
        // be those of one column on its own every time.
        struct Shape {
            int n1, n2;
        };
        const Shape shapes[] = {{1024, 136}, {2048, 40}, {4096, 36}, {16384, 34}, {65536, 35}, {32768, 6}, {131072, 33}};
        for (const auto& sh : shapes) {
            const V x = random_data(std::size_t(sh.n1) * sh.n2, unsigned(sh.n1 + sh.n2));
            V got = x, want = x;
            fft_real_rows_cols(got.data(), sh.n1, sh.n2, -1, 1, 2);
            ref_rows_cols(want, sh.n1, sh.n2, 2, true, -1, 1);
            ASSERT_TRUE(same_bits(got, want)) << sh.n1 << "x" << sh.n2 << " real";
            got = x;
            want = x;
            fft_complex_matrix(got.data(), sh.n1, sh.n2, 1, 2);
            ref_rows_cols(want, sh.n1, sh.n2, 2, false, 1, 0);
            ASSERT_TRUE(same_bits(got, want)) << sh.n1 << "x" << sh.n2 << " complex";
        }
    });
}

TEST(Fft, ComplexMatrixKeepsOddCountsWhole)
{
    // Rows pass over 3 rows; column pass over 5 word columns of 2 points;
    // columns wide enough to go through the scratch with an odd last row.
    struct Case {
        int n1, n2, code;
    };
    const Case cases[] = {{3, 8, 1}, {1, 16, 1}, {4, 5, 2}, {8, 3, 2}, {9, 40, 2}, {17, 48, 2}};
    for (const auto& c : cases) {
        const V x = random_data(std::size_t(c.n1) * c.n2, unsigned(c.n1 * 7 + c.n2));
        V got = x;
        fft_complex_matrix(got.data(), c.n1, c.n2, 1, c.code);
        V want = x;
        if (c.code == 1) {
            for (int i = 0; i < c.n1; ++i) ref_fft_complex(want.data() + std::size_t(i) * c.n2, c.n2 / 2, 1);
        } else {
            for (int col = 0; col < c.n2; ++col) {
                V v(static_cast<std::size_t>(c.n1));
                for (int i = 0; i < c.n1; ++i) v[i] = want[std::size_t(i) * c.n2 + col];
                ref_fft_complex(v.data(), c.n1 / 2, 1);
                for (int i = 0; i < c.n1; ++i) want[std::size_t(i) * c.n2 + col] = v[i];
            }
        }
        EXPECT_TRUE(same_bits(got, want)) << c.n1 << "x" << c.n2 << " code " << c.code;
        EXPECT_FALSE(same_bits(got, x)) << c.n1 << "x" << c.n2;
    }
}

TEST(Fft, InterruptStopsTheDrivers)
{
    for_each_width([&] {
        const int n1 = 8, n2 = 64;
        const V x = random_data(std::size_t(n1) * n2, 42);

        // After the first row: the other rows untouched, no column pass.
        V got = x, want = x;
        g_interrupt = 1;
        fft_real_rows_cols(got.data(), n1, n2, 1, 1, 3);
        g_interrupt = 0;
        ref_fft_real(want.data(), n2, 1, 1);
        EXPECT_TRUE(same_bits(got, want));

        got = x;
        want = x;
        g_interrupt = 1;
        fft_complex_rows_cols(got.data(), n1 / 2, n2 / 2, -1, 3);
        g_interrupt = 0;
        ref_fft_complex(want.data(), n2 / 2, -1);
        EXPECT_TRUE(same_bits(got, want));

        // In a column pass with the flag already up: the first column is done,
        // every other column is left as it was.
        for (bool real : {false, true}) {
            got = x;
            g_interrupt = 1;
            if (real)
                fft_real_rows_cols(got.data(), n1, n2, -1, 1, 2);
            else
                fft_complex_rows_cols(got.data(), n1 / 2, n2 / 2, 1, 2);
            g_interrupt = 0;
            V col(n1);
            for (int i = 0; i < n1; ++i) col[i] = x[std::size_t(i) * n2];
            if (real)
                ref_fft_real(col.data(), n1, -1, 1);
            else
                ref_fft_complex(col.data(), n1 / 2, 1);
            want = x;
            for (int i = 0; i < n1; ++i) want[std::size_t(i) * n2] = col[i];
            EXPECT_TRUE(same_bits(got, want)) << (real ? "real" : "complex");
        }
    });
}

} // namespace
