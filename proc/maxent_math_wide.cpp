// Built with AVX2 code generation on x86-64 (see CMakeLists.txt); only
// called when the processor has it. The arithmetic is that of the four-word
// kernels in maxent_math.cpp on twice the lanes: no fused multiply-add, the
// same constants, the same sixteen summing lanes. Where it differs the results
// do not: the logarithm of the words that are not above 0 is taken and
// multiplied by 0 instead of being left out (see log8_any).
// This file includes no library header with inline code that could be
// emitted out of line (the intrinsics never are), so nothing built here for
// AVX2 can stand in for code that other files use.
#include "proc/maxent_math_wide.hpp"
#include "proc/maxent_lanes.hpp"

#include <cstring>

#if defined(__AVX2__)

#include <immintrin.h>

namespace {

typedef float V8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
typedef double D4 __attribute__((vector_size(32)));
typedef int64_t L4 __attribute__((vector_size(32)));

struct D8 {
    D4 lo, hi;   // words 0..3 and 4..7
};

inline V8 ld(const float* p)
{
    V8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void st(float* p, V8 v) { std::memcpy(p, &v, sizeof v); }
inline V8 splat(float f) { return V8{f, f, f, f, f, f, f, f}; }
// The conversions through the intrinsics: the generic forms come out as
// pairs of two-lane conversions.
inline D8 widen(V8 v)
{
    const __m256 m = (__m256)v;
    return {(D4)_mm256_cvtps_pd(_mm256_castps256_ps128(m)), (D4)_mm256_cvtps_pd(_mm256_extractf128_ps(m, 1))};
}
inline D8 operator*(D8 a, D8 b) { return {a.lo * b.lo, a.hi * b.hi}; }

// The sixteen summing lanes: lane k takes the words k, k+16, ... in order.
// The loops below take sixteen words as two halves h = 0, 1 of eight.
struct Acc {
    D4 v[4];   // lanes 4q .. 4q+3 in v[q]
    double* out;
    explicit Acc(double* o) : out(o) { std::memcpy(v, o, sizeof v); }
    void add(int h, D8 x)
    {
        v[2 * h] += x.lo;
        v[2 * h + 1] += x.hi;
    }
    ~Acc() { std::memcpy(out, v, sizeof v); }
};

// x > tiny ? x : tiny, with tiny the smallest normal float (NaN gives
// tiny), in one maximum instruction, then the logarithm. For x <= 0 it
// is ln(tiny), finite: the kernels below multiply it by a word that is 0
// there, which adds a 0 of either sign to a sum, and a sum that starts
// at +0 is never -0, so the sum does not change.
inline V8 log8_any(V8 x)
{
    return me_log_normal<V8, I8>((V8)_mm256_max_ps((__m256)x, _mm256_set1_ps(1.17549435e-38f)));
}

// v > 0 ? v : 0 (NaN gives 0), in one instruction.
inline V8 positive_part(V8 v) { return (V8)_mm256_max_ps((__m256)v, _mm256_setzero_ps()); }

inline V8 narrow(D8 d)
{
    const __m128 lo = _mm256_cvtpd_ps((__m256d)d.lo), hi = _mm256_cvtpd_ps((__m256d)d.hi);
    return (V8)_mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}

// The exponential of the four-word kernels (see exp2d there).
inline D4 exp4d(D4 xd)
{
    xd = xd < 89.0 ? xd : 89.0;
    xd = xd > -104.0 ? xd : -104.0;
    return me_exp_series<D4, L4>(xd);
}

inline V8 exp8(V8 x)
{
    const D8 xd = widen(x);
    V8 out = narrow({exp4d(xd.lo), exp4d(xd.hi)});
    const I8 nan = x != x;
    if (_mm256_movemask_ps((__m256)nan)) out = nan ? x : out;
    return out;
}

inline int32_t whole(int32_t n) { return n > 0 ? n & ~15 : 0; }

} // namespace

bool mew_available()
{
    // Asked from a static initialiser: the processor model may not be read yet.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

int32_t mew_exp_n(float* x, int32_t n)
{
    const int32_t n16 = whole(n);
    for (int32_t i = 0; i < n16; i += 8) st(x + i, exp8(ld(x + i)));
    return n16;
}

int32_t mew_residual(float* r, const float* a, const float* q, float qi, bool q_out, const float* d, const float* w,
                     float wi, int form, int32_t n, float k, double* ss)
{
    const int32_t n16 = whole(n);
    Acc acc(ss);
    for (int32_t i0 = 0; i0 < n16; i0 += 16)
        for (int h = 0; h < 2; ++h) {
            const int32_t i = i0 + 8 * h;
            V8 v = (q ? qi * (ld(a + i) * ld(q + i)) : ld(a + i)) - ld(d + i);
            if (form > 0) v = v * ld(w + i);
            if (form > 1) v = wi * v;
            if (r) st(r + i, q_out ? qi * ((k * v) * ld(q + i)) : k * v);
            const D8 x = widen(v);
            acc.add(h, x * x);
        }
    return n16;
}

int32_t mew_blend_positive(float* out, const float* x, const float* y, float a, int32_t n)
{
    const int32_t n16 = whole(n);
    const float b = 1.0f - a;
    for (int32_t i = 0; i < n16; i += 8) st(out + i, positive_part(b * ld(x + i) + a * ld(y + i)));
    return n16;
}

int32_t mew_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double* xl, double* s)
{
    const int32_t n16 = whole(n);
    Acc axl(xl), as(s);
    const float b = 1.0f - a;
    for (int32_t i0 = 0; i0 < n16; i0 += 16)
        for (int h = 0; h < 2; ++h) {
            const int32_t i = i0 + 8 * h;
            const V8 v = positive_part(b * ld(f + i) + a * ld(t + i));
            st(g + i, v);
            // Where v is 0 the narrow loop takes ln(1) = 0: either way v*l is 0.
            axl.add(h, widen(v * log8_any(v)));
            as.add(h, widen(v));
        }
    return n16;
}

int32_t mew_entropy_logs(const float* f, int32_t n, float* grad, double* sum, double* xl, double* pos)
{
    const int32_t n16 = whole(n);
    // Where no word is negative or NaN and the lanes start at +0, the sum
    // of the positive words is the sum of all, bit for bit (the lanes never
    // become -0, and adding +0 or -0 to them changes nothing), so it is
    // taken from there; otherwise a second loop adds them.
    const double zeros[16] = {};
    const bool zero_start = std::memcmp(sum, zeros, sizeof zeros) == 0 && std::memcmp(pos, zeros, sizeof zeros) == 0;
    int other = 0;
    {
        Acc asum(sum), axl(xl);
        const V8 zero = splat(0.0f);
        // In blocks of 256 words, the logarithms first and then the sums
        // (see mew_target_limited).
        constexpr int32_t kBlock = 256;
        for (int32_t b0 = 0; b0 < n16; b0 += kBlock) {
            const int32_t end = n16 - b0 < kBlock ? n16 : b0 + kBlock;
            // Where v is not above 0 the logarithm stored here is not the
            // narrow loop's 0, but the gradient pass replaces it by 0 there
            // without reading it, and kept*l is 0 either way.
            for (int32_t i = b0; i < end; i += 8) st(grad + i, log8_any(ld(f + i)));
            for (int32_t i0 = b0; i0 < end; i0 += 16)
                for (int h = 0; h < 2; ++h) {
                    const int32_t i = i0 + 8 * h;
                    const V8 v = ld(f + i);
                    asum.add(h, widen(v));
                    other |= _mm256_movemask_ps(_mm256_cmp_ps((__m256)v, (__m256)zero, _CMP_NGE_UQ));
                    axl.add(h, widen(positive_part(v) * ld(grad + i)));
                }
        }
    }
    if (!other && zero_start) {
        std::memcpy(pos, sum, 16 * sizeof(double));
    } else {
        Acc apos(pos);
        for (int32_t i0 = 0; i0 < n16; i0 += 16)
            for (int h = 0; h < 2; ++h) apos.add(h, widen(positive_part(ld(f + i0 + 8 * h))));
    }
    return n16;
}

int32_t mew_entropy_grad(const float* f, const float* gc, float c0, float inv, bool live, int32_t n, float* grad,
                         double* ab, double* bb, double* cc)
{
    const int32_t n16 = whole(n);
    Acc aab(ab), abb(bb), acc(cc);
    const V8 zero = splat(0.0f);
    for (int32_t i0 = 0; i0 < n16; i0 += 16)
        for (int h = 0; h < 2; ++h) {
            const int32_t i = i0 + 8 * h;
            const V8 v = ld(f + i);
            V8 g = zero;
            if (live) {
                g = (c0 - ld(grad + i)) * inv;
                g = v > 0.0f ? g : zero;
            }
            st(grad + i, g);
            const D8 gd = widen(g), cd = widen(ld(gc + i));
            aab.add(h, gd * cd);
            abb.add(h, gd * gd);
            acc.add(h, cd * cd);
        }
    return n16;
}

int32_t mew_target_limited(float* x, const float* f, float ms, float k, float explim, float explim_exp, float scale,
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
        for (int32_t j = 0; j < m; j += 8) {
            const V8 v = ms - k * ld(x + i0 + j);
            const V8 lin = (v + 1.0f - explim) * explim_exp;
            const V8 ex = exp8(v < explim ? v : splat(0.0f));
            st(e + j, v < explim ? ex : lin);
        }
        for (int32_t j = 0; j < m; j += 8) {
            const int32_t i = i0 + j;
            V8 t = ld(e + j) * scale;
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

bool mew_available() { return false; }
int32_t mew_exp_n(float*, int32_t) { return 0; }
int32_t mew_residual(float*, const float*, const float*, float, bool, const float*, const float*, float, int, int32_t,
                     float, double*)
{
    return 0;
}
int32_t mew_blend_positive(float*, const float*, const float*, float, int32_t) { return 0; }
int32_t mew_blend_xlogx(float*, const float*, const float*, float, int32_t, double*, double*) { return 0; }
int32_t mew_entropy_logs(const float*, int32_t, float*, double*, double*, double*)
{
    return 0;
}
int32_t mew_entropy_grad(const float*, const float*, float, float, bool, int32_t, float*, double*, double*,
                         double*)
{
    return 0;
}
int32_t mew_target_limited(float*, const float*, float, float, float, float, float, bool, float, float*, float,
                           int32_t)
{
    return 0;
}

#endif
