// Built with AVX-512 code generation on x86-64 (F, DQ and VL; see
// CMakeLists.txt); only called when the processor has them. The arithmetic
// is that of the four-word kernels in maxent_math.cpp on four times the
// lanes: no fused multiply-add, the same constants, the same sixteen
// summing lanes. Where it differs the results do not: the exponential gets
// its float64 value another way and rounds it to the same float32 (see
// exp8d_fast), and the logarithm of the words that are not above 0 is
// taken and multiplied by 0 instead of being left out (see log16_any). Like maxent_math_wide.cpp, this file includes
// no library header with inline code that could be emitted out of line.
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
typedef uint64_t U8 __attribute__((vector_size(64)));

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
inline D16 widen(V16 v)
{
    const __m512 m = (__m512)v;
    return {(D8)_mm512_cvtps_pd(_mm512_castps512_ps256(m)), (D8)_mm512_cvtps_pd(_mm512_extractf32x8_ps(m, 1))};
}
inline D16 operator*(D16 a, D16 b) { return {a.lo * b.lo, a.hi * b.hi}; }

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
inline V16 log16_any(V16 x)
{
    return me_log_normal<V16, I16>((V16)_mm512_max_ps((__m512)x, _mm512_set1_ps(1.17549435e-38f)));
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
// Taylor to r^5 (relative error below 1.5e-13). exp8d's own error is below
// 1.0e-11 (its r^10 term), so the two float64 values y differ by less than
// 2^-36 * y. Rounded to float32 they can differ only when a halfway point
// between two floats lies within that distance of y: where the 29 bits of
// y below the float32 precision are within 2^17 units of 2^28, or where
// the result falls below the normal floats (x < -87, coarser rounding),
// the lanes of that vector take exp8d; so do inputs above 88.5 (near the
// float32 overflow) and NaN, which exp8d clamps. A test compares the two on
// floats over the whole range.
inline D8 exp8d_fast(D8 xd)
{
    const double magic = 6755399441055744.0;
    const D8 t = xd * 23.083120654223414 + magic;   // 16/ln 2
    const D8 md = t - magic;
    const double c_hi = 0.6931471803691238 / 16, c_lo = 1.9082149292705877e-10 / 16;
    const D8 r = (xd - md * c_hi) - md * c_lo;
    D8 p = D8{} + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    L8 tb, mb;
    std::memcpy(&tb, &t, sizeof tb);
    const D8 magic8 = D8{} + magic;
    std::memcpy(&mb, &magic8, sizeof mb);
    const L8 m = tb - mb;
    const __m512d tab_lo = _mm512_loadu_pd(kExp2Sixteenths), tab_hi = _mm512_loadu_pd(kExp2Sixteenths + 8);
    const D8 two_j = (D8)_mm512_permutex2var_pd(tab_lo, (__m512i)m, tab_hi);
    L8 sb;
    std::memcpy(&sb, &two_j, sizeof sb);
    // In unsigned words: lanes that take the fallback may carry any exponent.
    sb = (L8)((U8)sb + ((U8)(m >> 4) << 52));
    D8 scale;
    std::memcpy(&scale, &sb, sizeof scale);
    D8 y = scale * p;
    L8 yb;
    std::memcpy(&yb, &y, sizeof yb);
    const int64_t half = int64_t(1) << 28, room = (int64_t(1) << 17) + 8;
    const L8 below = (yb & ((int64_t(1) << 29) - 1)) - half;   // from the halfway point
    const __mmask8 near = _mm512_cmple_epu64_mask((__m512i)(below + room), (__m512i)(L8{} + 2 * room)) |
                          ~_mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask((__m512d)xd, _mm512_set1_pd(-87.0), _CMP_GE_OQ),
                                                   (__m512d)xd, _mm512_set1_pd(88.5), _CMP_LE_OQ);
    if (near) y = exp8d(clamp_exp_input(xd));
    return y;
}

// NaN stays NaN (the clamps would have turned it into a number).
inline V16 keep_nan(V16 out, V16 x)
{
    const __mmask16 nan = _mm512_cmp_ps_mask((__m512)x, (__m512)x, _CMP_UNORD_Q);
    return nan ? (V16)_mm512_mask_mov_ps((__m512)out, nan, (__m512)x) : out;
}

inline V16 exp16(V16 x)
{
    const D16 xd = widen(x);
    return keep_nan(narrow({exp8d_fast(xd.lo), exp8d_fast(xd.hi)}), x);
}

// The same with exp8d alone.
inline V16 exp16_plain(V16 x)
{
    const D16 xd = widen(x);
    return keep_nan(narrow({exp8d(clamp_exp_input(xd.lo)), exp8d(clamp_exp_input(xd.hi))}), x);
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
        st(x + i, fast ? exp16(v) : exp16_plain(v));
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
        acc.add(x * x);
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

int32_t mex_entropy_logs(const float* f, const float* gc, int32_t n, float* grad, double* sum, double* xl,
                         double* pos, double* cc)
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
        Acc asum(sum), axl(xl), acc(cc);
        const V16 zero = splat(0.0f);
        for (int32_t i = 0; i < n16; i += 16) {
            const V16 v = ld(f + i);
            asum.add(widen(v));
            other |= _mm512_cmp_ps_mask((__m512)v, (__m512)zero, _CMP_NGE_UQ);
            // Where v is not above 0 the logarithm stored here is not the
            // narrow loop's 0, but the gradient pass replaces it by 0 there
            // without reading it, and kept*l is 0 either way.
            const V16 l = log16_any(v);
            st(grad + i, l);
            const V16 kept = positive_part(v);
            axl.add(widen(kept * l));
            const D16 g = widen(ld(gc + i));
            acc.add(g * g);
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
                         double* ab, double* bb)
{
    const int32_t n16 = whole(n);
    Acc aab(ab), abb(bb);
    const V16 zero = splat(0.0f);
    for (int32_t i = 0; i < n16; i += 16) {
        const V16 v = ld(f + i);
        V16 g = zero;
        if (live) {
            g = (c0 - ld(grad + i)) * inv;
            g = v > 0.0f ? g : zero;
        }
        st(grad + i, g);
        const D16 gd = widen(g);
        aab.add(gd * widen(ld(gc + i)));
        abb.add(gd * gd);
    }
    return n16;
}

int32_t mex_target_limited(float* x, const float* f, float ms, float k, float explim, float explim_exp, float scale,
                           bool wu, float w, float* blend, float step, int32_t n)
{
    const int32_t n16 = whole(n);
    const float b = 1.0f - step;
    for (int32_t i = 0; i < n16; i += 16) {
        const V16 v = ms - k * ld(x + i);
        const V16 lin = (v + 1.0f - explim) * explim_exp;
        const V16 e = exp16(v < explim ? v : splat(0.0f));
        V16 t = (v < explim ? e : lin) * scale;
        if (wu) t = (w * ld(f + i) + 1.0f) * t / (w * t + 1.0f);
        if (blend)
            st(blend + i, positive_part(b * ld(blend + i) + step * t));
        else
            st(x + i, t);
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
int32_t mex_entropy_logs(const float*, const float*, int32_t, float*, double*, double*, double*, double*)
{
    return 0;
}
int32_t mex_entropy_grad(const float*, const float*, float, float, bool, int32_t, float*, double*, double*)
{
    return 0;
}
int32_t mex_target_limited(float*, const float*, float, float, float, float, float, bool, float, float*, float,
                           int32_t)
{
    return 0;
}

#endif
