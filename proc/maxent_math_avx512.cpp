// Built with AVX-512 code generation on x86-64 (F, DQ and VL; see
// CMakeLists.txt); only called when the processor has them. The arithmetic
// is that of the four-word kernels in maxent_math.cpp on four times the
// lanes: the same constants, the same sixteen summing lanes. Where it
// differs the results do not: the exponential gets its float64 value
// another way, with fused multiply-adds, and rounds it to the same float32
// (see exp8d_fast); a product of two floats is added to a float64 lane in
// one fused step, which is exact (see Acc::add_product); and the logarithm
// of the words that are not above 0 is taken and multiplied by 0 instead
// of being left out (see log16_any). Like maxent_math_wide.cpp, this file
// includes no library header with inline code that could be emitted out of
// line.
#include "proc/maxent_math_wide.hpp"
#include "proc/maxent_lanes.hpp"

#include <cstring>

#if defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512VL__)

// GCC 12 takes the undefined upper halves inside the 512-bit conversion
// and extraction intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace {

typedef float V16 __attribute__((vector_size(64)));
typedef int32_t I16 __attribute__((vector_size(64)));
typedef double D8 __attribute__((vector_size(64)));
typedef int64_t L8 __attribute__((vector_size(64)));

struct D16 {
    D8 lo, hi;   // words 0..7 and 8..15
};

inline V16 ld(const float* p)
{
    V16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void st(float* p, V16 v) { std::memcpy(p, &v, sizeof v); }
inline V16 splat(float f) { return V16{} + f; }
// widen(ld(p)) with the two halves converted as they are loaded, without
// the extraction of the upper half.
inline D16 widen_ld(const float* p)
{
    return {(D8)_mm512_cvtps_pd(_mm256_loadu_ps(p)), (D8)_mm512_cvtps_pd(_mm256_loadu_ps(p + 8))};
}
inline D16 widen(V16 v)
{
    const __m512 m = (__m512)v;
    return {(D8)_mm512_cvtps_pd(_mm512_castps512_ps256(m)), (D8)_mm512_cvtps_pd(_mm512_extractf32x8_ps(m, 1))};
}

// The sixteen summing lanes: lane k takes the words k, k+16, ... in order.
struct Acc {
    D8 lo, hi;   // lanes 0..7 and 8..15
    double* out;
    explicit Acc(double* o) : out(o)
    {
        std::memcpy(&lo, o, sizeof lo);
        std::memcpy(&hi, o + 8, sizeof hi);
    }
    void add(D16 x)
    {
        lo += x.lo;
        hi += x.hi;
    }
    // add(a * b) in one instruction a lane: the product of two floats
    // widened to float64 is exact, so fusing it changes no bit.
    void add_product(D16 a, D16 b)
    {
        lo = (D8)_mm512_fmadd_pd((__m512d)a.lo, (__m512d)b.lo, (__m512d)lo);
        hi = (D8)_mm512_fmadd_pd((__m512d)a.hi, (__m512d)b.hi, (__m512d)hi);
    }
    ~Acc()
    {
        std::memcpy(out, &lo, sizeof lo);
        std::memcpy(out + 8, &hi, sizeof hi);
    }
};

// x > tiny ? x : tiny, with tiny the smallest normal float (NaN gives
// tiny), in one maximum instruction, then the logarithm. For x <= 0 it
// is ln(tiny), finite: the kernels below multiply it by a word that is 0
// there, which adds a 0 of either sign to a sum, and a sum that starts
// at +0 is never -0, so the sum does not change.
struct FusedMulAdd {
    V16 operator()(V16 a, float b, V16 c) const
    {
        return (V16)_mm512_fmadd_ps((__m512)a, _mm512_set1_ps(b), (__m512)c);
    }
};

inline V16 log16_any(V16 x)
{
    return me_log_normal<V16, I16>((V16)_mm512_max_ps((__m512)x, _mm512_set1_ps(1.17549435e-38f)), FusedMulAdd{});
}

// v > 0 ? v : 0 (NaN gives 0), in one instruction.
inline V16 positive_part(V16 v) { return (V16)_mm512_max_ps((__m512)v, _mm512_setzero_ps()); }

inline V16 narrow(D16 d)
{
    const __m256 lo = _mm512_cvtpd_ps((__m512d)d.lo), hi = _mm512_cvtpd_ps((__m512d)d.hi);
    return (V16)_mm512_insertf32x8(_mm512_castps256_ps512(lo), hi, 1);
}

// x < 89 ? x : 89, then x > -104 ? x : -104 (NaN gives 89): what the
// minimum and maximum instructions do.
inline D8 clamp_exp_input(D8 xd)
{
    const __m512d hi = _mm512_min_pd((__m512d)xd, _mm512_set1_pd(89.0));
    return (D8)_mm512_max_pd(hi, _mm512_set1_pd(-104.0));
}

// The exponential of the four-word kernels (see exp2d there).
inline D8 exp8d(D8 xd) { return me_exp_series<D8, L8>(xd); }

// 2^(j/16), j = 0..15, to the nearest float64.
const double kExp2Sixteenths[16] = {
    0x1.0000000000000p+0, 0x1.0b5586cf9890fp+0, 0x1.172b83c7d517bp+0, 0x1.2387a6e756238p+0,
    0x1.306fe0a31b715p+0, 0x1.3dea64c123422p+0, 0x1.4bfdad5362a27p+0, 0x1.5ab07dd485429p+0,
    0x1.6a09e667f3bcdp+0, 0x1.7a11473eb0187p+0, 0x1.8ace5422aa0dbp+0, 0x1.9c49182a3f090p+0,
    0x1.ae89f995ad3adp+0, 0x1.c199bdd85529cp+0, 0x1.d5818dcfba487p+0, 0x1.ea4afa2a490dap+0,
};

// The same float32 results as narrow(exp8d(x)), cheaper. x = (16e + j)*ln(2)/16
// + r with |r| <= ln(2)/32, exp(x) = 2^e * 2^(j/16) * exp(r), exp(r) by
// Taylor to r^5 (truncation below 1.5e-13 relative), with fused
// multiply-adds: r exact but for one rounding, each step of the polynomial
// one rounding, so this float64 value is within 2^-41 of exp(x) relative.
// exp8d's own error is below 1.0e-11 (its r^10 term), so the two float64
// values y differ by less than 2^-36 * y. Rounded to float32 they can
// differ only when a halfway point between two floats lies within that
// distance of y: where the 29 bits of y below the float32 precision are
// within 2^18 units of 2^28 (the window is a power of two wide, so that one
// test finds it), near is set and the caller takes exp8d. Only for x in
// [-87, 88.5] (see exp16): below, the result falls below the normal floats
// and rounds more coarsely; above, it nears the float32 overflow. The fused
// steps need no other instruction set: the 512-bit forms belong to AVX-512
// F. A test compares the two on floats over the whole range, and
// orvu_maxent_exp_check on every float.
inline D8 exp8d_fast(D8 xd, __mmask8& near)
{
    const __m512d x = (__m512d)xd;
    const __m512d magic = _mm512_set1_pd(6755399441055744.0);
    const __m512d t = _mm512_fmadd_pd(x, _mm512_set1_pd(23.083120654223414), magic);   // 16/ln 2
    const __m512d md = _mm512_sub_pd(t, magic);
    // ln(2)/16 to float64 precision; the fused step forms m*ln(2)/16 exactly
    // and rounds once (|m| <= 2100: its error in r stays below 1e-14).
    const __m512d r = _mm512_fnmadd_pd(md, _mm512_set1_pd(0.6931471805599453 / 16), x);
    // (1 + r) + r^2 ((1/2 + r/6) + r^2 (1/24 + r/120)): three steps deep
    // instead of five, which is what limits this loop.
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d lo = _mm512_fmadd_pd(r, _mm512_set1_pd(1.0 / 6.0), _mm512_set1_pd(0.5));
    const __m512d hi = _mm512_fmadd_pd(r, _mm512_set1_pd(1.0 / 120.0), _mm512_set1_pd(1.0 / 24.0));
    const __m512d p = _mm512_fmadd_pd(r2, _mm512_fmadd_pd(r2, hi, lo), _mm512_add_pd(r, _mm512_set1_pd(1.0)));
    // The low four bits of t's word are those of m = 16e + j (1.5 * 2^52
    // adds a multiple of 16 below them): the table index as it stands.
    const __m512d two_j = _mm512_permutex2var_pd(_mm512_loadu_pd(kExp2Sixteenths), _mm512_castpd_si512(t),
                                                 _mm512_loadu_pd(kExp2Sixteenths + 8));
    const __m512d y1 = _mm512_mul_pd(two_j, p);   // in [0.98, 2.03): 2^e still to come
    // Halfway points sit at 2^28 in the low 29 bits: adding 2^28 + 2^18
    // brings the window [2^28 - 2^18, 2^28 + 2^18) to the bits below 2^19.
    const __m512i k = _mm512_add_epi64(_mm512_castpd_si512(y1), _mm512_set1_epi64((int64_t(1) << 28) + (1 << 18)));
    near = _mm512_testn_epi64_mask(k, _mm512_set1_epi64((int64_t(1) << 29) - (1 << 19)));
    // Times 2^e, e = floor(m/16), added to the exponent field: m sits in
    // the low bits of t's word above 2^51, so shifting it right by 4 and
    // left by 52 leaves e there alone (the result is a normal float64).
    const __m512i e = _mm512_slli_epi64(_mm512_srli_epi64(_mm512_castpd_si512(t), 4), 52);
    return _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(y1), e));
}

// The lanes of x in [-87, 88.5], which exp8d_fast takes (NaN is not).
inline __mmask16 fast_lanes(V16 x, __mmask16 of = 0xffff)
{
    const __mmask16 lo = _mm512_mask_cmp_ps_mask(of, (__m512)x, _mm512_set1_ps(-87.0f), _CMP_GE_OQ);
    return _mm512_mask_cmp_ps_mask(lo, (__m512)x, _mm512_set1_ps(88.5f), _CMP_LE_OQ);
}

// exp of sixteen words that all lie in [-87, 88.5], into out[0..15]; where
// a word is near a halfway point, all sixteen by the series.
inline void exp16_in_range(float* out, V16 x)
{
    const D16 xd = widen(x);
    __mmask8 near_lo, near_hi;
    const D8 lo = exp8d_fast(xd.lo, near_lo), hi = exp8d_fast(xd.hi, near_hi);
    if (near_lo | near_hi) {
        st(out, narrow({exp8d(xd.lo), exp8d(xd.hi)}));
        return;
    }
    _mm256_storeu_ps(out, _mm512_cvtpd_ps((__m512d)lo));
    _mm256_storeu_ps(out + 8, _mm512_cvtpd_ps((__m512d)hi));
}

// NaN stays NaN (the clamps would have turned it into a number).
inline V16 keep_nan(V16 out, V16 x)
{
    const __mmask16 nan = _mm512_cmp_ps_mask((__m512)x, (__m512)x, _CMP_UNORD_Q);
    return nan ? (V16)_mm512_mask_mov_ps((__m512)out, nan, (__m512)x) : out;
}

// The same with exp8d alone.
inline V16 exp16_plain(V16 x)
{
    const D16 xd = widen(x);
    return keep_nan(narrow({exp8d(clamp_exp_input(xd.lo)), exp8d(clamp_exp_input(xd.hi))}), x);
}

// Any sixteen words: the fast way when all of them allow it.
inline void exp16(float* out, V16 x)
{
    if (fast_lanes(x) == 0xffff)
        exp16_in_range(out, x);
    else
        st(out, exp16_plain(x));
}

inline int32_t whole(int32_t n) { return n > 0 ? n & ~15 : 0; }

} // namespace

bool mex_available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl");
}

int32_t mex_exp_n(float* x, int32_t n, bool fast)
{
    const int32_t n16 = whole(n);
    for (int32_t i = 0; i < n16; i += 16) {
        const V16 v = ld(x + i);
        if (fast)
            exp16(x + i, v);
        else
            st(x + i, exp16_plain(v));
    }
    return n16;
}

int32_t mex_residual(float* r, const float* a, const float* q, float qi, bool q_out, const float* d, const float* w,
                     float wi, int form, int32_t n, float k, double* ss)
{
    const int32_t n16 = whole(n);
    Acc acc(ss);
    for (int32_t i = 0; i < n16; i += 16) {
        V16 v = (q ? qi * (ld(a + i) * ld(q + i)) : ld(a + i)) - ld(d + i);
        if (form > 0) v = v * ld(w + i);
        if (form > 1) v = wi * v;
        if (r) st(r + i, q_out ? qi * ((k * v) * ld(q + i)) : k * v);
        const D16 x = widen(v);
        acc.add_product(x, x);
    }
    return n16;
}

int32_t mex_blend_positive(float* out, const float* x, const float* y, float a, int32_t n)
{
    const int32_t n16 = whole(n);
    const float b = 1.0f - a;
    const V16 zero = splat(0.0f);
    for (int32_t i = 0; i < n16; i += 16) {
        const V16 v = b * ld(x + i) + a * ld(y + i);
        st(out + i, v > 0.0f ? v : zero);
    }
    return n16;
}

int32_t mex_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double* xl, double* s)
{
    const int32_t n16 = whole(n);
    Acc axl(xl), as(s);
    const float b = 1.0f - a;
    for (int32_t i = 0; i < n16; i += 16) {
        const V16 v = positive_part(b * ld(f + i) + a * ld(t + i));
        st(g + i, v);
        // Where v is 0 the narrow loop takes ln(1) = 0: either way v*l is 0.
        axl.add(widen(v * log16_any(v)));
        as.add(widen(v));
    }
    return n16;
}

int32_t mex_entropy_logs(const float* f, int32_t n, float* grad, double* sum, double* xl, double* pos)
{
    const int32_t n16 = whole(n);
    // Where no word is negative or NaN and the lanes start at +0, the sum
    // of the positive words is the sum of all, bit for bit (the lanes never
    // become -0, and adding +0 or -0 to them changes nothing), so it is
    // taken from there; otherwise a second loop adds them.
    const double zeros[16] = {};
    const bool zero_start = std::memcmp(sum, zeros, sizeof zeros) == 0 && std::memcmp(pos, zeros, sizeof zeros) == 0;
    __mmask16 other = 0;
    {
        Acc asum(sum), axl(xl);
        const V16 zero = splat(0.0f);
        // In blocks of 256 words, the logarithms first and then the sums
        // (see mex_target_limited).
        constexpr int32_t kBlock = 256;
        for (int32_t i0 = 0; i0 < n16; i0 += kBlock) {
            const int32_t end = n16 - i0 < kBlock ? n16 : i0 + kBlock;
            // Where v is not above 0 the logarithm stored here is not the
            // narrow loop's 0, but the gradient pass replaces it by 0 there
            // without reading it, and kept*l is 0 either way.
            for (int32_t i = i0; i < end; i += 16) st(grad + i, log16_any(ld(f + i)));
            for (int32_t i = i0; i < end; i += 16) {
                const V16 v = ld(f + i);
                asum.add(widen_ld(f + i));
                other |= _mm512_cmp_ps_mask((__m512)v, (__m512)zero, _CMP_NGE_UQ);
                axl.add(widen(positive_part(v) * ld(grad + i)));
            }
        }
    }
    if (!other && zero_start) {
        std::memcpy(pos, sum, 16 * sizeof(double));
    } else {
        Acc apos(pos);
        const V16 zero = splat(0.0f);
        for (int32_t i = 0; i < n16; i += 16) {
            const V16 v = ld(f + i);
            apos.add(widen(v > 0.0f ? v : zero));
        }
    }
    return n16;
}

int32_t mex_entropy_grad(const float* f, const float* gc, float c0, float inv, bool live, int32_t n, float* grad,
                         double* ab, double* bb, double* cc)
{
    const int32_t n16 = whole(n);
    Acc aab(ab), abb(bb), acc(cc);
    const V16 zero = splat(0.0f);
    for (int32_t i = 0; i < n16; i += 16) {
        const V16 v = ld(f + i);
        V16 g = zero;
        if (live) {
            g = (c0 - ld(grad + i)) * inv;
            g = v > 0.0f ? g : zero;
        }
        st(grad + i, g);
        const D16 gd = widen(g), cd = widen_ld(gc + i);
        aab.add_product(gd, cd);
        abb.add_product(gd, gd);
        acc.add_product(cd, cd);
    }
    return n16;
}

int32_t mex_target_limited(float* x, const float* f, float ms, float k, float explim, float explim_exp, float scale,
                           bool wu, float w, float* blend, float step, int32_t n)
{
    const int32_t n16 = whole(n);
    const float b = 1.0f - step;
    // In blocks of 256 words, the exponentials first and then the rest: one
    // loop with both is a chain of dependent steps too long for the
    // processor to overlap enough of them.
    constexpr int32_t kBlock = 256;
    float e[kBlock];
    for (int32_t i0 = 0; i0 < n16; i0 += kBlock) {
        const int32_t m = n16 - i0 < kBlock ? n16 - i0 : kBlock;
        for (int32_t j = 0; j < m; j += 16) {
            const V16 v = ms - k * ld(x + i0 + j);
            const __mmask16 below = _mm512_cmp_ps_mask((__m512)v, _mm512_set1_ps(explim), _CMP_LT_OQ);
            if (fast_lanes(v, below) == 0xffff) {
                // The usual case: every word below the limit, none NaN.
                exp16_in_range(e + j, v);
            } else {
                const V16 lin = (v + 1.0f - explim) * explim_exp;
                exp16(e + j, v < explim ? v : splat(0.0f));
                st(e + j, v < explim ? ld(e + j) : lin);
            }
        }
        for (int32_t j = 0; j < m; j += 16) {
            const int32_t i = i0 + j;
            V16 t = ld(e + j) * scale;
            if (wu) t = (w * ld(f + i) + 1.0f) * t / (w * t + 1.0f);
            if (blend)
                st(blend + i, positive_part(b * ld(blend + i) + step * t));
            else
                st(x + i, t);
        }
    }
    return n16;
}

#else

bool mex_available() { return false; }
int32_t mex_exp_n(float*, int32_t, bool) { return 0; }
int32_t mex_residual(float*, const float*, const float*, float, bool, const float*, const float*, float, int, int32_t,
                     float, double*)
{
    return 0;
}
int32_t mex_blend_positive(float*, const float*, const float*, float, int32_t) { return 0; }
int32_t mex_blend_xlogx(float*, const float*, const float*, float, int32_t, double*, double*) { return 0; }
int32_t mex_entropy_logs(const float*, int32_t, float*, double*, double*, double*)
{
    return 0;
}
int32_t mex_entropy_grad(const float*, const float*, float, float, bool, int32_t, float*, double*, double*,
                         double*)
{
    return 0;
}
int32_t mex_target_limited(float*, const float*, float, float, float, float, float, bool, float, float*, float,
                           int32_t)
{
    return 0;
}

#endif
