// The transforms are written over "lanes": word w of lane l lives at
// x[w*ws + l]. A row is one lane with ws = 1; a block of adjacent matrix
// columns is several lanes with ws = the row length, so columns are
// transformed in place, a cache-friendly block at a time, with exactly the
// arithmetic of one column on its own.
#include "data/fft.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "lang/interrupt.hpp"

namespace {

using Idx = std::ptrdiff_t;

constexpr double kPi = 3.1415926535898;
constexpr int kMaxStage = 31;
// Matrix columns transformed together: one cache line of float32.
constexpr Idx kColumnBlock = 16;

// Twiddles of the stage whose butterflies span mmax = 2^k words: the
// recurrence values w_m, m = 0 .. mmax/2 - 1, rounded to float32, as
// (re, im) pairs. They depend only on mmax and the sign, so every length
// shares them; each table is computed once, on first use. The real
// transform of n words uses the table of mmax = n.
const float* stage_twiddles(int sign, int k)
{
    static std::unique_ptr<float[]> tables[2][kMaxStage + 1];
    std::unique_ptr<float[]>& t = tables[sign > 0 ? 1 : 0][k];
    if (!t) {
        const Idx mmax = Idx(1) << k;
        t = std::make_unique<float[]>(std::size_t(mmax));
        const double theta = double(sign) * 2.0 * kPi / double(mmax);
        const double h = std::sin(theta / 2.0);
        const double wpr = -2.0 * h * h;
        const double wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (Idx m = 0; m < mmax / 2; ++m) {
            t[2 * m] = static_cast<float>(wr);
            t[2 * m + 1] = static_cast<float>(wi);
            const double wold = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wold * wpi + wi;
        }
    }
    return t.get();
}

int log2_of(Idx n)
{
    int k = 0;
    while ((Idx(1) << k) < n) ++k;
    return k;
}

// One complex butterfly per lane: t = w*b; b = a - t; a = a + t.
template <bool Contig>
inline void butterfly(float* a, float* b, Idx ws, Idx lanes, float wr, float wi)
{
    if constexpr (Contig) {
        const float tr = wr * b[0] - wi * b[1];
        const float ti = wr * b[1] + wi * b[0];
        b[0] = a[0] - tr;
        b[1] = a[1] - ti;
        a[0] = a[0] + tr;
        a[1] = a[1] + ti;
    } else {
        float* __restrict ar = a;
        float* __restrict ai = a + ws;
        float* __restrict br = b;
        float* __restrict bi = b + ws;
        for (Idx l = 0; l < lanes; ++l) {
            const float tr = wr * br[l] - wi * bi[l];
            const float ti = wr * bi[l] + wi * br[l];
            br[l] = ar[l] - tr;
            bi[l] = ai[l] - ti;
            ar[l] = ar[l] + tr;
            ai[l] = ai[l] + ti;
        }
    }
}

template <bool Contig>
inline void swap_points(float* x, Idx p, Idx q, Idx ws, Idx lanes)
{
    if constexpr (Contig) {
        std::swap(x[2 * p], x[2 * q]);
        std::swap(x[2 * p + 1], x[2 * q + 1]);
    } else {
        float* a = x + 2 * p * ws;
        float* b = x + 2 * q * ws;
        for (Idx l = 0; l < lanes; ++l) std::swap(a[l], b[l]);
        for (Idx l = 0; l < lanes; ++l) std::swap(a[ws + l], b[ws + l]);
    }
}

// Decimation in time: bit-reversal permutation, then stages of growing
// span. Within a stage the butterflies are independent, so the order of
// groups and twiddles is free.
template <bool Contig>
void complex_lanes(float* x, Idx nn, int sign, Idx ws, Idx lanes)
{
    if (nn <= 1) return;
    for (Idx i = 0, j = 0; i < nn; ++i) {
        if (j > i) swap_points<Contig>(x, i, j, ws, lanes);
        Idx m = nn >> 1;
        while (m >= 1 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    const Idx pstride = 2 * ws;   // words between complex points
    for (int k = 1; (Idx(1) << k) < 2 * nn; ++k) {
        const Idx half = Idx(1) << (k - 1);   // points between partners
        const float* tw = stage_twiddles(sign, k);
        for (Idx g = 0; g < nn; g += 2 * half) {
            float* base = x + g * pstride;
            for (Idx m = 0; m < half; ++m) {
                float* a = base + m * pstride;
                butterfly<Contig>(a, a + half * pstride, ws, lanes, tw[2 * m], tw[2 * m + 1]);
            }
        }
    }
}

// The unpacking step of the real transform for one pair of bins, per lane.
template <bool Contig>
inline void real_pair(float* p1, float* p3, Idx ws, Idx lanes, float c1, float c2, float wrs, float wis)
{
    const Idx n_l = Contig ? 1 : lanes;
    const Idx o = Contig ? 1 : ws;
    for (Idx l = 0; l < n_l; ++l) {
        float& x1 = p1[l];
        float& x2 = p1[o + l];
        float& x3 = p3[l];
        float& x4 = p3[o + l];
        const float h1r = c1 * (x1 + x3);
        const float h1i = c1 * (x2 - x4);
        const float h2r = -c2 * (x2 + x4);
        const float h2i = c2 * (x1 - x3);
        // Written in this order: for the middle bin x3 is x1 and x4 is x2.
        x1 = h1r + wrs * h2r - wis * h2i;
        x2 = h1i + wrs * h2i + wis * h2r;
        x3 = h1r - wrs * h2r + wis * h2i;
        x4 = -h1i + wrs * h2i + wis * h2r;
    }
}

template <bool Contig>
void real_lanes(float* x, Idx n, int r, int s, Idx ws, Idx lanes)
{
    if (n < 2) return;
    const Idx nc = n / 2;
    if (s == 1) complex_lanes<Contig>(x, nc, r, ws, lanes);
    const float c1 = 0.5f;
    const float c2 = -0.5f * float(s);
    const float* tw = stage_twiddles(r, log2_of(n));
    for (Idx i = 2; i <= nc / 2 + 1; ++i) {
        const Idx i1 = 2 * i - 2;       // 0-based words of bin i-1
        const Idx i3 = n + 2 - 2 * i;   // and of bin nc-i+1
        real_pair<Contig>(x + i1 * ws, x + i3 * ws, ws, lanes, c1, c2, tw[2 * (i - 1)], tw[2 * (i - 1) + 1]);
    }
    const Idx n_l = Contig ? 1 : lanes;
    const Idx o = Contig ? 1 : ws;
    for (Idx l = 0; l < n_l; ++l) {
        float& x1 = x[l];
        float& x2 = x[o + l];
        if (s == 1) {
            const float a = x1;
            x1 = (a + x2) / 2.0f;
            x2 = (x2 - a) / 2.0f;
        } else {
            x2 = 0.0f;
            const float a = x1;
            x1 = a - x2;
            x2 = a + x2;
        }
    }
    if (s != 1) complex_lanes<Contig>(x, nc, r, ws, lanes);
}

} // namespace

void fft_complex(float* x, int32_t nn, int sign)
{
    complex_lanes<true>(x, nn, sign, 1, 1);
}

void fft_real(float* x, int32_t n, int r, int s)
{
    real_lanes<true>(x, n, r, s, 1, 1);
}

void fft_real_rows_cols(float* m, int32_t n1, int32_t n2, int r, int s, int code)
{
    if (n1 <= 0 || n2 <= 0) return;
    if (code % 2 == 1) {
        for (Idx i = 0; i < n1; ++i) {
            real_lanes<true>(m + i * Idx(n2), n2, r, s, 1, 1);
            if (g_interrupt) return;
        }
    }
    if (code / 2 == 1) {
        for (Idx c = 0; c < n2; c += kColumnBlock) {
            real_lanes<false>(m + c, n1, r, s, n2, std::min<Idx>(kColumnBlock, n2 - c));
            if (g_interrupt) return;
        }
    }
}

void fft_complex_rows_cols(float* m, int32_t h1, int32_t h2, int sign, int code)
{
    fft_complex_matrix(m, 2 * h1, 2 * h2, sign, code);
}

void fft_complex_matrix(float* m, int32_t n1, int32_t n2, int sign, int code)
{
    if (n1 <= 0 || n2 <= 0) return;
    if (code % 2 == 1) {
        for (Idx i = 0; i < n1; ++i) {
            complex_lanes<true>(m + i * Idx(n2), n2 / 2, sign, 1, 1);
            if (g_interrupt) return;
        }
    }
    if (code / 2 == 1) {
        for (Idx c = 0; c < n2; c += kColumnBlock) {
            complex_lanes<false>(m + c, n1 / 2, sign, n2, std::min<Idx>(kColumnBlock, n2 - c));
            if (g_interrupt) return;
        }
    }
}
