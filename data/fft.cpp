// A row is transformed where it lies. Matrix columns are transformed as
// "lanes", a block of adjacent columns at a time: word w of lane l lives at
// x[w*ws + l], in a contiguous copy of the block (or in place, with ws the
// row length), with exactly the arithmetic of one column on its own.
//
// Speed without changing a bit: every butterfly performs the same float32
// operations on the same operands as the plain radix-2 loop; only the
// schedule differs. Twiddles are tabled per stage; two stages run in one
// pass over the data (the second stage's butterflies need only the four
// points the first one just produced); and four-float vectors carry two
// interleaved points of a row, or four lanes of a column block. Vector
// arithmetic is element by element IEEE arithmetic, so it rounds exactly
// as the scalar code does (no fused multiply-add: the build forbids
// contraction).
#include "data/fft.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "lang/interrupt.hpp"

namespace {

using Idx = std::ptrdiff_t;

constexpr double kPi = 3.1415926535898;
constexpr int kMaxStage = 31;
// Matrix columns transformed together at most: two cache lines of float32.
constexpr Idx kColumnBlock = 32;

// ---- twiddle tables ----------------------------------------------------------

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

// The callers check that sizes are powers of two; any other size is left
// alone rather than sent past the end of the data by the permutation.
inline bool pow2(Idx n) { return n > 0 && (n & (n - 1)) == 0; }

int log2_of(Idx n)
{
    int k = 0;
    while ((Idx(1) << k) < n) ++k;
    return k;
}

// ---- four-float vectors --------------------------------------------------------

typedef float V4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
// GCC's shuffle takes its mask as a vector, clang's as constants.
#if defined(__clang__)
#define SHUFFLE1(v, a, b, c, d) __builtin_shufflevector(v, v, a, b, c, d)
#define SHUFFLE2(x, y, a, b, c, d) __builtin_shufflevector(x, y, a, b, c, d)
#else
#define SHUFFLE1(v, a, b, c, d) __builtin_shuffle(v, I4{a, b, c, d})
#define SHUFFLE2(x, y, a, b, c, d) __builtin_shuffle(x, y, I4{a, b, c, d})
#endif

// Unaligned loads and stores (rows start at any word of the work array).
inline V4 ld(const float* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void st(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }

inline V4 splat(float f) { return V4{f, f, f, f}; }

// ---- contiguous complex transform: two interleaved points per vector ------------

// Two twiddles w_m, w_m+1 laid out for two points (re, im, re, im):
// re = (wr, wr, wr', wr'), im = (-wi, wi, -wi', wi').
struct Tw2 {
    V4 re, im;
};

inline Tw2 tw2(float wr0, float wi0, float wr1, float wi1) { return {V4{wr0, wr0, wr1, wr1}, V4{-wi0, wi0, -wi1, wi1}}; }

inline Tw2 tw2(const float* t)
{
    const V4 v = ld(t);
    const I4 neg{INT32_MIN, 0, INT32_MIN, 0};
    return {SHUFFLE1(v, 0, 0, 2, 2), (V4)((I4)SHUFFLE1(v, 1, 1, 3, 3) ^ neg)};
}

// The butterflies of two adjacent points of a with those of b:
// t = w*b, b := a - t, a := a + t. The real part of t is wr*br + (-wi)*bi,
// which is wr*br - wi*bi to the bit.
inline void bf2(V4& a, V4& b, const Tw2& w)
{
    const V4 t = w.re * b + w.im * SHUFFLE1(b, 1, 0, 3, 2);
    b = a - t;
    a = a + t;
}

// Scalar butterfly of one point pair.
inline void bf1(float* a, float* b, float wr, float wi)
{
    const float tr = wr * b[0] - wi * b[1];
    const float ti = wr * b[1] + wi * b[0];
    b[0] = a[0] - tr;
    b[1] = a[1] - ti;
    a[0] = a[0] + tr;
    a[1] = a[1] + ti;
}

// The exchanges of the bit-reversal permutation of 2^k points: the pairs
// (i, rev(i)) with i < rev(i), as a flat list, computed once per length
// (a loop that tests every index mispredicts half of its branches).
struct SwapList {
    const uint32_t* pairs;
    Idx count;
};

SwapList bit_reverse_pairs(int k)
{
    static std::unique_ptr<uint32_t[]> lists[kMaxStage + 1];
    static Idx counts[kMaxStage + 1];
    std::unique_ptr<uint32_t[]>& t = lists[k];
    if (!t) {
        const Idx nn = Idx(1) << k;
        // Fewer than nn/2 pairs (the palindromic indices pair with none).
        t = std::make_unique<uint32_t[]>(std::size_t(nn + 2));
        Idx w = 0;
        for (Idx i = 0, j = 0; i < nn; ++i) {
            if (j > i) {
                t[2 * w] = uint32_t(i);
                t[2 * w + 1] = uint32_t(j);
                ++w;
            }
            Idx m = nn >> 1;
            while (m >= 1 && j >= m) {
                j -= m;
                m >>= 1;
            }
            j += m;
        }
        counts[k] = w;
    }
    return {t.get(), counts[k]};
}

inline void swap_points(float* x, Idx i, Idx j)
{
    // One complex point is 8 bytes: move it as one unit.
    uint64_t u, v;
    std::memcpy(&u, x + 2 * i, 8);
    std::memcpy(&v, x + 2 * j, 8);
    std::memcpy(x + 2 * i, &v, 8);
    std::memcpy(x + 2 * j, &u, 8);
}

// Long transforms permute tile by tile. An index of L bits reads
// (a, m, c) with a and c of kTileBits bits; its reverse is
// (rev c, rev m, rev a). For a fixed m the indices form a tile of 2^t rows
// of 2^t adjacent points, and the tile of rev m holds all their partners:
// the two tiles are exchanged whole, a few cache lines each, instead of
// points scattered over the whole array.
constexpr int kTileBits = 3;

void bit_reverse(float* x, Idx nn)
{
    const int bits = log2_of(nn);
    if (bits < 2 * kTileBits + 4) {
        const SwapList list = bit_reverse_pairs(bits);
        for (Idx p = 0; p < list.count; ++p) swap_points(x, list.pairs[2 * p], list.pairs[2 * p + 1]);
        return;
    }
    constexpr Idx tile = Idx(1) << kTileBits;
    Idx rev_t[tile];
    for (Idx v = 0; v < tile; ++v) {
        Idx r = 0;
        for (int b = 0; b < kTileBits; ++b) r |= ((v >> b) & 1) << (kTileBits - 1 - b);
        rev_t[v] = r;
    }
    const int mid_bits = bits - 2 * kTileBits;
    const Idx mids = Idx(1) << mid_bits;
    const int high = bits - kTileBits;   // where a starts
    Idx mr = 0;                           // m reversed over mid_bits bits
    for (Idx m = 0; m < mids; ++m) {
        if (mr >= m) {
            const Idx bm = m << kTileBits, bmr = mr << kTileBits;
            for (Idx a = 0; a < tile; ++a)
                for (Idx c = 0; c < tile; ++c) {
                    const Idx i = (a << high) | bm | c;
                    const Idx j = (rev_t[c] << high) | bmr | rev_t[a];
                    if (mr != m || i < j) swap_points(x, i, j);
                }
        }
        // Next reversed counter: the low bits that flip in m + 1 flip at
        // the top of its reverse.
        const int t = __builtin_ctzll(static_cast<unsigned long long>(m + 1));
        mr ^= mids - (mids >> (t + 1));
    }
}

// Stages 1 and 2 (spans of 1 and 2 points) on every group of 4 points.
void stages_1_2(float* x, Idx nn, const float* t1, const float* t2)
{
    const Tw2 w1 = tw2(t1[0], t1[1], t1[0], t1[1]);
    const Tw2 w2 = tw2(t2);
    for (Idx g = 0; g < nn; g += 4) {
        float* p = x + 2 * g;
        const V4 v0 = ld(p), v1 = ld(p + 4);
        V4 a = SHUFFLE2(v0, v1, 0, 1, 4, 5);   // points 0, 2
        V4 b = SHUFFLE2(v0, v1, 2, 3, 6, 7);   // points 1, 3
        bf2(a, b, w1);
        V4 c = SHUFFLE2(a, b, 0, 1, 4, 5);   // points 0, 1
        V4 d = SHUFFLE2(a, b, 2, 3, 6, 7);   // points 2, 3
        bf2(c, d, w2);
        st(p, c);
        st(p + 4, d);
    }
}

// One stage of span q points (q >= 2).
void stage_radix2(float* x, Idx nn, Idx q, const float* tw)
{
    for (Idx g = 0; g < nn; g += 2 * q) {
        float* p = x + 2 * g;
        for (Idx j = 0; j < q; j += 2) {
            V4 a = ld(p + 2 * j), b = ld(p + 2 * (j + q));
            bf2(a, b, tw2(tw + 2 * j));
            st(p + 2 * j, a);
            st(p + 2 * (j + q), b);
        }
    }
}

// Two stages, spans q and 2q points (q >= 2), in one pass: points j, j+q,
// j+2q, j+3q of a group of 4q form two butterflies of the first stage,
// whose results are exactly the inputs of two butterflies of the second.
void stages_radix4(float* x, Idx nn, Idx q, const float* twa, const float* twb)
{
    for (Idx g = 0; g < nn; g += 4 * q) {
        float* p0 = x + 2 * g;
        float* p1 = p0 + 2 * q;
        float* p2 = p1 + 2 * q;
        float* p3 = p2 + 2 * q;
        for (Idx j = 0; j < q; j += 2) {
            const Idx o = 2 * j;
            V4 x0 = ld(p0 + o), x1 = ld(p1 + o), x2 = ld(p2 + o), x3 = ld(p3 + o);
            const Tw2 wa = tw2(twa + o);
            bf2(x0, x1, wa);
            bf2(x2, x3, wa);
            bf2(x0, x2, tw2(twb + o));
            bf2(x1, x3, tw2(twb + o + 2 * q));
            st(p0 + o, x0);
            st(p1 + o, x1);
            st(p2 + o, x2);
            st(p3 + o, x3);
        }
    }
}

// Stages first..last (spans 2^(first-1) .. 2^(last-1) points) over npts
// points, two at a time where it can.
void run_stages(float* x, Idx npts, int first, int last, int sign)
{
    int k = first;
    if (k == 1 && last >= 2) {
        stages_1_2(x, npts, stage_twiddles(sign, 1), stage_twiddles(sign, 2));
        k = 3;
    } else if (k == 1 && last == 1) {
        const float* t1 = stage_twiddles(sign, 1);
        for (Idx g = 0; g < npts; g += 2) bf1(x + 2 * g, x + 2 * g + 2, t1[0], t1[1]);
        return;
    }
    for (; k + 1 <= last; k += 2)
        stages_radix4(x, npts, Idx(1) << (k - 1), stage_twiddles(sign, k), stage_twiddles(sign, k + 1));
    if (k == last) stage_radix2(x, npts, Idx(1) << (k - 1), stage_twiddles(sign, k));
}

// Points transformed block by block through the early stages: 2^11 points
// are 16 KiB, which stay in the first-level cache.
constexpr int kBlockStages = 11;

// Decimation in time: bit-reversal permutation, then stages of growing
// span. Within a stage the butterflies are independent, and a stage needs
// only the groups of the stage before that it spans, so the early stages
// can run block by block.
void complex_row(float* x, Idx nn, int sign)
{
    if (nn <= 1 || !pow2(nn)) return;
    bit_reverse(x, nn);
    const int last = log2_of(nn);
    const int b = std::min(last, kBlockStages);
    const Idx block = Idx(1) << b;
    for (Idx p = 0; p < nn; p += block) run_stages(x + 2 * p, block, 1, b, sign);
    if (b < last) run_stages(x, nn, b + 1, last, sign);
}

// ---- complex transform of several lanes (a block of matrix columns) -------------

// Complex point p of the lanes: real parts at row 2p, imaginary at 2p+1.
struct Lanes {
    float* x;
    Idx ws;      // words between rows
    Idx lanes;   // columns in the block
    float* re(Idx p) const { return x + 2 * p * ws; }
};

// The butterfly (a, b) with twiddle (wr, wi) on four lanes.
inline void bf4(V4& ar, V4& ai, V4& br, V4& bi, V4 wr, V4 wi)
{
    const V4 tr = wr * br - wi * bi;
    const V4 ti = wr * bi + wi * br;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

// Butterfly of points pa, pb of every lane.
inline void bf_lanes(const Lanes& L, Idx pa, Idx pb, float wr, float wi)
{
    float* ar = L.re(pa);
    float* ai = ar + L.ws;
    float* br = L.re(pb);
    float* bi = br + L.ws;
    const V4 vwr = splat(wr), vwi = splat(wi);
    Idx l = 0;
    for (; l + 4 <= L.lanes; l += 4) {
        V4 xr = ld(ar + l), xi = ld(ai + l), yr = ld(br + l), yi = ld(bi + l);
        bf4(xr, xi, yr, yi, vwr, vwi);
        st(ar + l, xr);
        st(ai + l, xi);
        st(br + l, yr);
        st(bi + l, yi);
    }
    for (; l < L.lanes; ++l) {
        const float tr = wr * br[l] - wi * bi[l];
        const float ti = wr * bi[l] + wi * br[l];
        br[l] = ar[l] - tr;
        bi[l] = ai[l] - ti;
        ar[l] = ar[l] + tr;
        ai[l] = ai[l] + ti;
    }
}

// Points p, p+q, p+2q, p+3q of every lane through two stages (twiddle wa
// for the first; wb0, wb1 for the second).
inline void bf_lanes_radix4(const Lanes& L, Idx p, Idx q, const float* wa, const float* wb0, const float* wb1)
{
    float* r0 = L.re(p);
    float* r1 = L.re(p + q);
    float* r2 = L.re(p + 2 * q);
    float* r3 = L.re(p + 3 * q);
    const Idx ws = L.ws;
    Idx l = 0;
    if (L.lanes >= 4) {
        const V4 war = splat(wa[0]), wai = splat(wa[1]);
        const V4 w0r = splat(wb0[0]), w0i = splat(wb0[1]);
        const V4 w1r = splat(wb1[0]), w1i = splat(wb1[1]);
        for (; l + 4 <= L.lanes; l += 4) {
            V4 x0r = ld(r0 + l), x0i = ld(r0 + ws + l), x1r = ld(r1 + l), x1i = ld(r1 + ws + l);
            V4 x2r = ld(r2 + l), x2i = ld(r2 + ws + l), x3r = ld(r3 + l), x3i = ld(r3 + ws + l);
            bf4(x0r, x0i, x1r, x1i, war, wai);
            bf4(x2r, x2i, x3r, x3i, war, wai);
            bf4(x0r, x0i, x2r, x2i, w0r, w0i);
            bf4(x1r, x1i, x3r, x3i, w1r, w1i);
            st(r0 + l, x0r);
            st(r0 + ws + l, x0i);
            st(r1 + l, x1r);
            st(r1 + ws + l, x1i);
            st(r2 + l, x2r);
            st(r2 + ws + l, x2i);
            st(r3 + l, x3r);
            st(r3 + ws + l, x3i);
        }
    }
    for (; l < L.lanes; ++l) {
        float* a = r0 + l;
        float* b = r1 + l;
        float* c = r2 + l;
        float* d = r3 + l;
        auto bf = [ws](float* u, float* v, const float* w) {
            const float tr = w[0] * v[0] - w[1] * v[ws];
            const float ti = w[0] * v[ws] + w[1] * v[0];
            v[0] = u[0] - tr;
            v[ws] = u[ws] - ti;
            u[0] = u[0] + tr;
            u[ws] = u[ws] + ti;
        };
        bf(a, b, wa);
        bf(c, d, wa);
        bf(a, c, wb0);
        bf(b, d, wb1);
    }
}

void complex_lanes(const Lanes& L, Idx nn, int sign)
{
    if (nn <= 1 || !pow2(nn)) return;
    const int last = log2_of(nn);
    const SwapList list = bit_reverse_pairs(last);
    for (Idx p = 0; p < list.count; ++p) {
        float* a = L.re(list.pairs[2 * p]);
        float* b = L.re(list.pairs[2 * p + 1]);
        std::swap_ranges(a, a + L.lanes, b);
        std::swap_ranges(a + L.ws, a + L.ws + L.lanes, b + L.ws);
    }
    int k = 1;
    for (; k + 1 <= last; k += 2) {
        const Idx q = Idx(1) << (k - 1);
        const float* twa = stage_twiddles(sign, k);
        const float* twb = stage_twiddles(sign, k + 1);
        for (Idx g = 0; g < nn; g += 4 * q)
            for (Idx j = 0; j < q; ++j) bf_lanes_radix4(L, g + j, q, twa + 2 * j, twb + 2 * j, twb + 2 * (j + q));
    }
    if (k == last) {
        const Idx q = Idx(1) << (k - 1);
        const float* tw = stage_twiddles(sign, k);
        for (Idx g = 0; g < nn; g += 2 * q)
            for (Idx j = 0; j < q; ++j) bf_lanes(L, g + j, g + j + q, tw[2 * j], tw[2 * j + 1]);
    }
}

// ---- real transform --------------------------------------------------------------

// The unpacking step for one pair of bins: words x1, x2 of bin i and x3, x4
// of bin n/2-i. For the middle bin x3 is x1 and x4 is x2, so the writes
// keep this order.
inline void real_pair(float& x1, float& x2, float& x3, float& x4, float c1, float c2, float wrs, float wis)
{
    const float h1r = c1 * (x1 + x3);
    const float h1i = c1 * (x2 - x4);
    const float h2r = -c2 * (x2 + x4);
    const float h2i = c2 * (x1 - x3);
    x1 = h1r + wrs * h2r - wis * h2i;
    x2 = h1i + wrs * h2i + wis * h2r;
    x3 = h1r - wrs * h2r + wis * h2i;
    x4 = -h1i + wrs * h2i + wis * h2r;
}

// The same on four lanes at once (never the middle bin's aliasing: callers
// pass distinct words).
inline void real_pair4(float* p1, float* p2, float* p3, float* p4, V4 c1, V4 c2, V4 mc2, V4 wrs, V4 wis)
{
    const V4 x1 = ld(p1), x2 = ld(p2), x3 = ld(p3), x4 = ld(p4);
    const V4 h1r = c1 * (x1 + x3);
    const V4 h1i = c1 * (x2 - x4);
    const V4 h2r = mc2 * (x2 + x4);
    const V4 h2i = c2 * (x1 - x3);
    st(p1, h1r + wrs * h2r - wis * h2i);
    st(p2, h1i + wrs * h2i + wis * h2r);
    st(p3, h1r - wrs * h2r + wis * h2i);
    st(p4, -h1i + wrs * h2i + wis * h2r);
}

// The first pair: s = +1 halves the sum and difference; s = -1 rebuilds the
// first pair from the first word alone.
inline void real_first(float& x1, float& x2, int s)
{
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

void real_row(float* x, Idx n, int r, int s)
{
    if (n < 2 || !pow2(n)) return;
    const Idx nc = n / 2;
    if (s == 1) complex_row(x, nc, r);
    const float c1 = 0.5f;
    const float c2 = -0.5f * float(s);
    const float* tw = stage_twiddles(r, log2_of(n));
    // Bins k and nc-k for k = 1 .. nc/2, two k at a time while the four
    // bins are distinct, then one at a time up to the middle bin.
    Idx k = 1;
    if (nc >= 8) {
        const V4 c1v = splat(c1);
        const V4 c2v{-c2, c2, -c2, c2};
        const I4 neg_re{INT32_MIN, 0, INT32_MIN, 0}, neg_im{0, INT32_MIN, 0, INT32_MIN};
        for (; 2 * k + 2 < nc; k += 2) {
            float* pa = x + 2 * k;              // bins k, k+1
            float* pb = x + 2 * (nc - k - 1);   // bins nc-k-1, nc-k
            const V4 a = ld(pa);
            const V4 b = SHUFFLE1(ld(pb), 2, 3, 0, 1);   // bins nc-k, nc-k-1
            const V4 sum = a + b, dif = a - b;
            const V4 h1 = c1v * SHUFFLE2(sum, dif, 0, 5, 2, 7);   // h1r, h1i
            const V4 h2 = c2v * SHUFFLE2(sum, dif, 1, 4, 3, 6);   // h2r, h2i
            const V4 w = ld(tw + 2 * k);
            const V4 wh = SHUFFLE1(w, 0, 0, 2, 2) * h2;   // wr*h2r, wr*h2i
            const V4 zh = SHUFFLE1(w, 1, 1, 3, 3) * SHUFFLE1(h2, 1, 0, 3, 2);   // wi*h2i, wi*h2r
            // (h1r + wr*h2r) - wi*h2i, (h1i + wr*h2i) + wi*h2r
            const V4 out_a = (h1 + wh) + (V4)((I4)zh ^ neg_re);
            // (h1r - wr*h2r) + wi*h2i, (-h1i + wr*h2i) + wi*h2r
            const V4 out_b = ((V4)((I4)h1 ^ neg_im) + (V4)((I4)wh ^ neg_re)) + zh;
            st(pa, out_a);
            st(pb, SHUFFLE1(out_b, 2, 3, 0, 1));
        }
    }
    for (; k <= nc / 2; ++k) {
        const Idx i1 = 2 * k, i3 = n - 2 * k;
        real_pair(x[i1], x[i1 + 1], x[i3], x[i3 + 1], c1, c2, tw[2 * k], tw[2 * k + 1]);
    }
    real_first(x[0], x[1], s);
    if (s != 1) complex_row(x, nc, r);
}

void real_lanes(const Lanes& L, Idx n, int r, int s)
{
    if (n < 2 || !pow2(n)) return;
    const Idx nc = n / 2;
    const Idx ws = L.ws;
    if (s == 1) complex_lanes(L, nc, r);
    const float c1 = 0.5f;
    const float c2 = -0.5f * float(s);
    const float* tw = stage_twiddles(r, log2_of(n));
    for (Idx i = 2; i <= nc / 2 + 1; ++i) {
        float* a = L.x + (2 * i - 2) * ws;
        float* b = L.x + (n + 2 - 2 * i) * ws;
        const float wrs = tw[2 * (i - 1)], wis = tw[2 * (i - 1) + 1];
        Idx l = 0;
        if (a != b) {
            const V4 vc1 = splat(c1), vc2 = splat(c2), vmc2 = splat(-c2), vwr = splat(wrs), vwi = splat(wis);
            for (; l + 4 <= L.lanes; l += 4)
                real_pair4(a + l, a + ws + l, b + l, b + ws + l, vc1, vc2, vmc2, vwr, vwi);
        }
        for (; l < L.lanes; ++l) real_pair(a[l], a[ws + l], b[l], b[ws + l], c1, c2, wrs, wis);
    }
    for (Idx l = 0; l < L.lanes; ++l) real_first(L.x[l], L.x[ws + l], s);
    if (s != 1) complex_lanes(L, nc, r);
}

// A block of columns is gathered into contiguous rows before it is
// transformed: the columns of a matrix whose row length is a power of two
// fall into a few cache sets, so passes over them in place would miss the
// cache all the time. The scratch is static (the kernels do not allocate);
// blocks are kept to about a quarter of a megabyte while they have at
// least four columns, and columns too long even for four are transformed
// in place.
constexpr Idx kBlockWords = Idx(1) << 16;
constexpr Idx kScratchWords = Idx(1) << 18;
alignas(64) float g_column_scratch[kScratchWords];

// Columns per block, or 0 to work in place.
Idx gather_width(int32_t n1, int32_t n2)
{
    if (n2 <= kColumnBlock) return 0;   // rows this short keep columns close
    const Idx w = std::min<Idx>(kColumnBlock, kBlockWords / n1);
    if (w >= 4) return w;
    return kScratchWords / n1 >= 4 ? 4 : 0;
}

// Column blocks of an n1 x n2 matrix, left to right. The interrupt flag is
// looked at before and after each block: when it is already set, only one
// column is done, as if it had come during that column.
// With poll false the flag is not looked at.
template <class F>
void column_blocks(float* m, int32_t n1, int32_t n2, F transform, bool poll = true)
{
    const Idx width = gather_width(n1, n2);
    const Idx step = width > 0 ? width : kColumnBlock;
    for (Idx c = 0; c < n2; c += step) {
        const Idx lanes = poll && g_interrupt ? 1 : std::min<Idx>(step, n2 - c);
        if (width > 0) {
            float* w = g_column_scratch;
            const std::size_t bytes = std::size_t(lanes) * sizeof(float);
            for (Idx i = 0; i < n1; ++i) std::memcpy(w + i * width, m + i * Idx(n2) + c, bytes);
            transform(Lanes{w, width, lanes});
            for (Idx i = 0; i < n1; ++i) std::memcpy(m + i * Idx(n2) + c, w + i * width, bytes);
        } else {
            transform(Lanes{m + c, n2, lanes});
        }
        if (poll && g_interrupt) return;
    }
}

} // namespace

void fft_complex(float* x, int32_t nn, int sign)
{
    complex_row(x, nn, sign);
}

void fft_real(float* x, int32_t n, int r, int s)
{
    real_row(x, n, r, s);
}

void fft_real_rows_cols(float* m, int32_t n1, int32_t n2, int r, int s, int code)
{
    if (n1 <= 0 || n2 <= 0) return;
    if (code % 2 == 1) {
        for (Idx i = 0; i < n1; ++i) {
            real_row(m + i * Idx(n2), n2, r, s);
            if (g_interrupt) return;
        }
    }
    if (code / 2 == 1) column_blocks(m, n1, n2, [&](const Lanes& L) { real_lanes(L, n1, r, s); });
}

void fft_real_matrix_whole(float* m, int32_t n1, int32_t n2, int r, int s)
{
    if (n1 <= 0 || n2 <= 0) return;
    for (Idx i = 0; i < n1; ++i) real_row(m + i * Idx(n2), n2, r, s);
    column_blocks(m, n1, n2, [&](const Lanes& L) { real_lanes(L, n1, r, s); }, false);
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
            complex_row(m + i * Idx(n2), n2 / 2, sign);
            if (g_interrupt) return;
        }
    }
    if (code / 2 == 1) column_blocks(m, n1, n2, [&](const Lanes& L) { complex_lanes(L, n1 / 2, sign); });
}
