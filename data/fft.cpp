// A row is transformed where it lies. Matrix columns are transformed as
// "lanes", a block of adjacent columns at a time: word w of lane l lives at
// x[w*ws + l], in a contiguous copy of the block (or in place, with ws the
// row length), with exactly the arithmetic of one column on its own.
//
// Speed without changing a bit: every butterfly performs the same float32
// operations on the same operands as the plain radix-2 loop; only the
// schedule differs. Twiddles are tabled per stage; two stages run in one
// pass over the data (the second stage's butterflies need only the four
// points the first one just produced); and vectors carry interleaved
// points of a row, or lanes of a column block: four floats with SSE, eight
// with AVX where the CPU has it (chosen at run time; both give the same
// bits). Vector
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
// Points transformed block by block through the early stages: 2^11 points
// are 16 KiB, which stay in the first-level cache.
constexpr int kBlockStages = 11;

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

// The same table laid out for the row kernels: for mmax words, the real
// parts doubled (wr0, wr0, wr1, wr1, ...) in words 0 .. mmax-1 and the
// imaginary parts with the sign of each point's partner word (-wi0, wi0,
// -wi1, wi1, ...) in words mmax .. 2*mmax-1, so that a vector of points
// loads its twiddles without shuffles. Same float values, same bits.
const float* row_twiddles(int sign, int k)
{
    static std::unique_ptr<float[]> tables[2][kMaxStage + 1];
    std::unique_ptr<float[]>& t = tables[sign > 0 ? 1 : 0][k];
    if (!t) {
        const Idx mmax = Idx(1) << k;
        const float* w = stage_twiddles(sign, k);
        t = std::make_unique<float[]>(std::size_t(2 * mmax));
        for (Idx m = 0; m < mmax / 2; ++m) {
            t[2 * m] = t[2 * m + 1] = w[2 * m];
            t[mmax + 2 * m] = -w[2 * m + 1];
            t[mmax + 2 * m + 1] = w[2 * m + 1];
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

// Complex point p of the lanes: real parts at row 2p, imaginary at 2p+1.
struct Lanes {
    float* x;
    Idx ws;      // words between rows
    Idx lanes;   // columns in the block
    float* re(Idx p) const { return x + 2 * p * ws; }
};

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

typedef float V4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef float V8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
// GCC's shuffle takes its mask as a vector, clang's as constants.
#if defined(__clang__)
#define SHUFFLE1(v, a, b, c, d) __builtin_shufflevector(v, v, a, b, c, d)
#define SHUFFLE2(x, y, a, b, c, d) __builtin_shufflevector(x, y, a, b, c, d)
#define SHUFFLE8(x, y, ...) __builtin_shufflevector(x, y, __VA_ARGS__)
#else
#define SHUFFLE1(v, a, b, c, d) __builtin_shuffle(v, I4{a, b, c, d})
#define SHUFFLE2(x, y, a, b, c, d) __builtin_shuffle(x, y, I4{a, b, c, d})
#define SHUFFLE8(x, y, ...) __builtin_shuffle(x, y, I8{__VA_ARGS__})
#endif

// ---- 128-bit kernels ---------------------------------------------------------------

namespace sse {

using V = V4;
constexpr int W = 4;
#define SWAP_RI(v) SHUFFLE1(v, 1, 0, 3, 2)

#include "data/fft_kernels.inc"
#undef SWAP_RI

// Stages 1 and 2 (spans of 1 and 2 points) on every group of 4 points.
int stages_head(float* x, Idx npts, int sign)
{
    const Tw w1 = tw_repeat(row_twiddles(sign, 1), 2);
    const Tw w2 = tw_repeat(row_twiddles(sign, 2), 4);
    for (Idx g = 0; g < npts; g += 4) {
        float* p = x + 2 * g;
        const V v0 = vld(p), v1 = vld(p + 4);
        V a = SHUFFLE2(v0, v1, 0, 1, 4, 5);   // points 0, 2
        V b = SHUFFLE2(v0, v1, 2, 3, 6, 7);   // points 1, 3
        bf2(a, b, w1);
        V c = SHUFFLE2(a, b, 0, 1, 4, 5);   // points 0, 1
        V d = SHUFFLE2(a, b, 2, 3, 6, 7);   // points 2, 3
        bf2(c, d, w2);
        vst(p, c);
        vst(p + 4, d);
    }
    return 3;
}

// Any length (the AVX kernels need eight points at least).
void complex_row_any(float* x, Idx nn, int sign)
{
    if (nn <= 1 || !pow2(nn)) return;
    if (nn == 2) {
        bit_reverse(x, nn);
        const float* t1 = stage_twiddles(sign, 1);
        bf_lane(x, x + 1, x + 2, x + 3, t1[0], t1[1]);
        return;
    }
    complex_row(x, nn, sign);
}

} // namespace sse

} // namespace

// ---- 256-bit kernels: the same code compiled for AVX (never FMA; the
// build forbids contraction anyway), called only where the CPU has AVX ------

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

namespace {
namespace avx {

using V = V8;
constexpr int W = 8;
#define SWAP_RI(v) SHUFFLE8(v, v, 1, 0, 3, 2, 5, 4, 7, 6)

#include "data/fft_kernels.inc"
#undef SWAP_RI

// Stages 2 and 3 of a group of 8 points whose stage 1 is done, a holding
// points 0 2 | 4 6 and b 1 3 | 5 7; u and v get 0 1 | 2 3 and 4 5 | 6 7.
inline void stages_2_3(V a, V b, const Tw& w2, const Tw& w3, V& u, V& v)
{
    V c = SHUFFLE8(a, b, 0, 1, 8, 9, 4, 5, 12, 13);     // 0 1 | 4 5
    V d = SHUFFLE8(a, b, 2, 3, 10, 11, 6, 7, 14, 15);   // 2 3 | 6 7
    bf2(c, d, w2);
    u = SHUFFLE8(c, d, 0, 1, 2, 3, 8, 9, 10, 11);       // 0 1 | 2 3
    v = SHUFFLE8(c, d, 4, 5, 6, 7, 12, 13, 14, 15);     // 4 5 | 6 7
    bf2(u, v, w3);
}

// Stages 1, 2 and 3 (spans of 1, 2 and 4 points) on every group of 8
// points: the vectors hold (0 1 | 2 3) and (4 5 | 6 7), and shuffles that
// stay within or swap 128-bit halves pair the points of each stage.
int stages_head(float* x, Idx npts, int sign)
{
    const Tw w1 = tw_repeat(row_twiddles(sign, 1), 2);
    const Tw w2 = tw_repeat(row_twiddles(sign, 2), 4);
    const Tw w3 = tw_at(row_twiddles(sign, 3), 8, 0);
    for (Idx g = 0; g < npts; g += 8) {
        float* p = x + 2 * g;
        const V v0 = vld(p), v1 = vld(p + 8);
        const V u = SHUFFLE8(v0, v1, 0, 1, 2, 3, 8, 9, 10, 11);     // 0 1 | 4 5
        const V v = SHUFFLE8(v0, v1, 4, 5, 6, 7, 12, 13, 14, 15);   // 2 3 | 6 7
        V a = SHUFFLE8(u, v, 0, 1, 8, 9, 4, 5, 12, 13);     // 0 2 | 4 6
        V b = SHUFFLE8(u, v, 2, 3, 10, 11, 6, 7, 14, 15);   // 1 3 | 5 7
        bf2(a, b, w1);
        V e, f;
        stages_2_3(a, b, w2, w3, e, f);
        vst(p, e);
        vst(p + 8, f);
    }
    return 4;
}

// Rows of up to 2^13 points (64 KiB) go through a scratch row: the
// bit-reversal permutation is folded into the first pass, which gathers
// the eight points of each group of stages 1 to 3 from where they lie,
// and the last pass writes the row back. Longer rows keep the tiled
// permutation, whose accesses stay closer together.
constexpr int kFusedMaxStages = 13;
alignas(64) float g_row_scratch[2 << kFusedMaxStages];

typedef double D4 __attribute__((vector_size(32)));

inline double point_at(const float* x, Idx i)
{
    double d;
    std::memcpy(&d, x + 2 * i, sizeof d);
    return d;
}

// nn = 2^last points, 4 <= last <= kFusedMaxStages. The first pass reads
// the row in an order the processor cannot foresee; with next given (the
// row of the same length to be transformed after this one), it asks for
// one cache line of next per group, the whole of next by its end.
void complex_row_fused(float* x, Idx nn, int sign, const float* next)
{
    float* const s = g_row_scratch;
    const int last = log2_of(nn);
    const Idx m = nn >> 3;   // group g takes points hi*m + rev(g), hi = 0 .. 7
    const Tw w1 = tw_repeat(row_twiddles(sign, 1), 2);
    const Tw w2 = tw_repeat(row_twiddles(sign, 2), 4);
    const Tw w3 = tw_at(row_twiddles(sign, 3), 8, 0);
    Idx gr = 0;   // g reversed over last-3 bits
    for (Idx g = 0; g < m; ++g) {
        // Point s of the group is source hi = rev3(s): a holds points
        // 0 2 | 4 6 (hi 0 2 1 3), b points 1 3 | 5 7 (hi 4 6 5 7).
        const float* c = x + 2 * gr;
        const Idx st = 2 * m;
        V a = (V)D4{point_at(c, 0), point_at(c + 2 * st, 0), point_at(c + st, 0), point_at(c + 3 * st, 0)};
        V b = (V)D4{point_at(c + 4 * st, 0), point_at(c + 6 * st, 0), point_at(c + 5 * st, 0), point_at(c + 7 * st, 0)};
        bf2(a, b, w1);
        V u, v;
        stages_2_3(a, b, w2, w3, u, v);
        vst(s + 16 * g, u);
        vst(s + 16 * g + 8, v);
        if (next) __builtin_prefetch(next + 16 * g);
        const int t = __builtin_ctzll(static_cast<unsigned long long>(g + 1));
        gr ^= m - (m >> (t + 1));
    }
    const int b = std::min(last, kBlockStages);
    const Idx block = Idx(1) << b;
    for (Idx p = 0; p < nn; p += block) run_stages(s + 2 * p, block, 4, b, sign, b == last ? x + 2 * p : nullptr);
    if (b < last) run_stages(s, nn, b + 1, last, sign, x);
}

} // namespace avx
} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

bool cpu_has_avx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

const bool g_has_avx = cpu_has_avx();
bool g_wide = g_has_avx;   // the 256-bit kernels are in use

void complex_row(float* x, Idx nn, int sign, const float* next = nullptr)
{
    if (g_wide && nn >= 16 && nn <= (Idx(1) << avx::kFusedMaxStages) && pow2(nn))
        avx::complex_row_fused(x, nn, sign, next);
    else if (g_wide && nn >= 8 && pow2(nn))
        avx::complex_row(x, nn, sign);
    else
        sse::complex_row_any(x, nn, sign);
}

void complex_lanes(const Lanes& L, Idx nn, int sign)
{
    if (g_wide && L.lanes >= 8)
        avx::complex_lanes(L, nn, sign);
    else
        sse::complex_lanes(L, nn, sign);
}

void lanes_permuted(const Lanes& L, Idx nn, int sign)
{
    if (g_wide && L.lanes >= 8)
        avx::lanes_permuted(L, nn, sign);
    else
        sse::lanes_permuted(L, nn, sign);
}

void real_lanes(const Lanes& L, Idx n, int r, int s)
{
    if (g_wide && L.lanes >= 8)
        avx::real_lanes(L, n, r, s);
    else
        sse::real_lanes(L, n, r, s);
}

// Unaligned loads and stores of four floats (rows start at any word).
inline V4 ld(const float* p) { return sse::vld(p); }
inline void st(float* p, V4 v) { sse::vst(p, v); }
inline V4 splat(float f) { return sse::vsplat(f); }

void real_row(float* x, Idx n, int r, int s, const float* next = nullptr)
{
    if (n < 2 || !pow2(n)) return;
    const Idx nc = n / 2;
    if (s == 1) complex_row(x, nc, r, next);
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
    if (s != 1) complex_row(x, nc, r, next);
}

// A block of columns is gathered into contiguous rows before it is
// transformed: the columns of a matrix whose row length is a power of two
// fall into a few cache sets, so passes over them in place would miss the
// cache all the time. The scratch is static (the kernels do not allocate).
// A block takes up to 64 columns, a megabyte at most while it has at least
// four: the copies visit every row of the matrix once per block, and
// 256 bytes of a row at each visit (four cache lines side by side) cost
// far less than four visits of one line each, even though the transform
// of a block that large runs partly from the third-level cache. Columns
// too long even for four are transformed in place.
constexpr Idx kGatherBlock = 64;
constexpr Idx kScratchWords = Idx(1) << 18;
alignas(64) float g_column_scratch[kScratchWords];

// Columns per block, or 0 to work in place.
Idx gather_width(int32_t n1, int32_t n2)
{
    if (n2 <= kColumnBlock) return 0;   // rows this short keep columns close
    const Idx w = std::min<Idx>(kGatherBlock, kScratchWords / n1);
    return w >= 4 ? w : 0;
}

// One row of a block, a short run: a vector loop costs less than a call
// to memcpy. Words are moved, never computed on.
inline void copy_run(float* d, const float* s, Idx n)
{
    Idx l = 0;
    for (; l + 4 <= n; l += 4) st(d + l, ld(s + l));
    for (; l < n; ++l) d[l] = s[l];
}

// The rows of a block lie a whole matrix row apart, too far for the
// processor to see the pattern and fetch ahead: the copies ask for the
// row kAhead rows on themselves (to read, or to write).
constexpr Idx kAhead = 16;

template <int Write>
inline void fetch_run(const float* p, Idx n)
{
    for (Idx o = 0; o < n; o += 16) __builtin_prefetch(p + o, Write);
    __builtin_prefetch(p + n - 1, Write);
}

// Column blocks of an n1 x n2 matrix, left to right. The interrupt flag is
// looked at before and after each block: when it is already set, only one
// column is done, as if it had come during that column.
// With poll false the flag is not looked at. With reversed true, a block
// is copied to the scratch in the bit-reversal order of its n1/2 complex
// points (rows 2p and 2p+1 are point p), as a complex transform of the
// columns starts; transform_in_place then takes the columns transformed
// where they lie, which are never permuted. reversed needs a power of two
// of points; an odd last row is copied as it is.
template <class F, class G>
void column_blocks(float* m, int32_t n1, int32_t n2, F transform, G transform_in_place, bool reversed, bool poll)
{
    const Idx width = gather_width(n1, n2);
    const Idx step = width > 0 ? width : kColumnBlock;
    const Idx points = n1 / 2;
    for (Idx c = 0; c < n2; c += step) {
        const Idx lanes = poll && g_interrupt ? 1 : std::min<Idx>(step, n2 - c);
        if (width > 0) {
            float* w = g_column_scratch;
            float* col = m + c;
            if (reversed) {
                Idx pr = 0;   // p reversed over the bits of points
                for (Idx p = 0; p < points; ++p) {
                    if (p + kAhead / 2 < points) {
                        fetch_run<0>(col + (2 * p + kAhead) * Idx(n2), lanes);
                        fetch_run<0>(col + (2 * p + kAhead + 1) * Idx(n2), lanes);
                    }
                    copy_run(w + 2 * pr * width, col + 2 * p * Idx(n2), lanes);
                    copy_run(w + (2 * pr + 1) * width, col + (2 * p + 1) * Idx(n2), lanes);
                    const int t = __builtin_ctzll(static_cast<unsigned long long>(p + 1));
                    pr ^= points - (points >> (t + 1));
                }
                for (Idx i = 2 * points; i < n1; ++i) copy_run(w + i * width, col + i * Idx(n2), lanes);
            } else {
                for (Idx i = 0; i < n1; ++i) {
                    if (i + kAhead < n1) fetch_run<0>(col + (i + kAhead) * Idx(n2), lanes);
                    copy_run(w + i * width, col + i * Idx(n2), lanes);
                }
            }
            transform(Lanes{w, width, lanes});
            for (Idx i = 0; i < n1; ++i) {
                if (i + kAhead < n1) fetch_run<1>(col + (i + kAhead) * Idx(n2), lanes);
                copy_run(col + i * Idx(n2), w + i * width, lanes);
            }
        } else {
            transform_in_place(Lanes{m + c, n2, lanes});
        }
        if (poll && g_interrupt) return;
    }
}

} // namespace

bool fft_wide_vectors_available() { return g_has_avx; }

bool fft_use_wide_vectors(bool on)
{
    const bool before = g_wide;
    g_wide = on && g_has_avx;
    return before;
}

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
            real_row(m + i * Idx(n2), n2, r, s, i + 1 < n1 ? m + (i + 1) * Idx(n2) : nullptr);
            if (g_interrupt) return;
        }
    }
    if (code / 2 == 1) {
        const auto columns = [&](const Lanes& L) { real_lanes(L, n1, r, s); };
        column_blocks(m, n1, n2, columns, columns, false, true);
    }
}

void fft_real_matrix_whole(float* m, int32_t n1, int32_t n2, int r, int s)
{
    if (n1 <= 0 || n2 <= 0) return;
    for (Idx i = 0; i < n1; ++i) real_row(m + i * Idx(n2), n2, r, s, i + 1 < n1 ? m + (i + 1) * Idx(n2) : nullptr);
    const auto columns = [&](const Lanes& L) { real_lanes(L, n1, r, s); };
    column_blocks(m, n1, n2, columns, columns, false, false);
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
            complex_row(m + i * Idx(n2), n2 / 2, sign, i + 1 < n1 ? m + (i + 1) * Idx(n2) : nullptr);
            if (g_interrupt) return;
        }
    }
    if (code / 2 == 1)
        column_blocks(
            m, n1, n2, [&](const Lanes& L) { lanes_permuted(L, n1 / 2, sign); },
            [&](const Lanes& L) { complex_lanes(L, n1 / 2, sign); }, n1 / 2 > 1 && pow2(n1 / 2), true);
}
