#include "proc/maxent_math.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "data/lanes.hpp"
#include "proc/maxent_math_wide.hpp"

namespace {

// The words of the kernels in use: 16 or 8 where the processor has them
// (they give the same bits), else 4.
const bool g_has8 = mew_available();
const bool g_has16 = mex_available();
int g_width = g_has16 ? 16 : g_has8 ? 8 : 4;

typedef lanes::F4 V4;
typedef lanes::I4 I4;
typedef float F2 __attribute__((vector_size(8)));
typedef double D2 __attribute__((vector_size(16)));
typedef int64_t L2 __attribute__((vector_size(16)));

// Four float64 values as two SSE2 halves (lanes 0, 1 and 2, 3).
struct D4 {
    D2 lo, hi;
};

using lanes::splat;
inline D4 widen(V4 v)
{
    return {__builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), D2),
            __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), D2)};
}
inline V4 narrow(D4 d)
{
    const F2 lo = __builtin_convertvector(d.lo, F2), hi = __builtin_convertvector(d.hi, F2);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
}
inline D4 operator*(D4 a, D4 b) { return {a.lo * b.lo, a.hi * b.hi}; }

// ln(x) = e*ln 2 + ln(m), m in [sqrt(1/2), sqrt(2)), and ln(m) = 2*atanh(s)
// with s = (m-1)/(m+1), |s| < 0.172: the odd series to s^9 leaves an
// error below 3e-9 relative. ln 2 is split so that e*ln2_hi is exact.
// Valid for positive normal x; the callers take the others apart.
inline V4 log4(V4 x)
{
    I4 xi;
    std::memcpy(&xi, &x, sizeof xi);
    const I4 mant = xi & 0x7fffff;
    const I4 big = mant > 0x3504f3;   // m above sqrt(2): -1 in the lane
    const I4 e = ((xi >> 23) & 0xff) - 127 - big;
    const I4 mbits = mant | (0x3f800000 + (big & -0x800000));
    V4 m;
    std::memcpy(&m, &mbits, sizeof m);
    const V4 s = (m - 1.0f) / (m + 1.0f);
    const V4 z = s * s;
    V4 p = splat(2.0f / 9.0f);
    p = p * z + 2.0f / 7.0f;
    p = p * z + 2.0f / 5.0f;
    p = p * z + 2.0f / 3.0f;
    p = p * z + 2.0f;
    const V4 lm = s * p;
    const V4 ef = __builtin_convertvector(e, V4);
    const float ln2_hi = 0.693359375f, ln2_lo = -2.12194440e-4f;
    return ef * ln2_hi + (lm + ef * ln2_lo);
}

// exp in float64: x = n*ln 2 + r, |r| <= ln(2)/2, Taylor to r^9 (error
// below 1e-11 relative, far below a float32 rounding), times 2^n built in the exponent bits. The input
// is clamped to where a float32 result is neither infinite nor 0 before
// rounding, which the final rounding then gives.
inline D2 exp2d(D2 xd)
{
    xd = xd < 89.0 ? xd : 89.0;
    xd = xd > -104.0 ? xd : -104.0;
    const double magic = 6755399441055744.0;   // 1.5 * 2^52: rounds to an integer
    const D2 t = xd * 1.4426950408889634 + magic;
    const D2 nd = t - magic;
    const double ln2_hi = 0.6931471803691238, ln2_lo = 1.9082149292705877e-10;
    const D2 r = (xd - nd * ln2_hi) - nd * ln2_lo;
    D2 p = D2{} + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    L2 tb, mb;
    std::memcpy(&tb, &t, sizeof tb);
    const D2 md = D2{} + magic;
    std::memcpy(&mb, &md, sizeof mb);
    const L2 scale_bits = (tb - mb + 1023) << 52;
    D2 scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return p * scale;
}

inline V4 exp4(V4 x)
{
    const D4 xd = widen(x);
    V4 out = narrow({exp2d(xd.lo), exp2d(xd.hi)});
    // NaN stays NaN (the clamps above would have turned it into a number).
    const I4 nan = x != x;
    if (nan[0] | nan[1] | nan[2] | nan[3]) out = nan ? x : out;
    return out;
}

// The logarithm of positive lanes: subnormal values are taken as the
// smallest normal one (their terms in the sums are below any rounding).
inline V4 log4_any(V4 x) { return log4(x > FLT_MIN ? x : splat(FLT_MIN)); }

// Four float64 lanes, added in a fixed order at the end.
struct Acc {
    D2 lo{}, hi{};        // lane k: words k, k+4, ... of the vector loop
    double lane[4] = {};  // the words of the tail, by the same lanes
    void add(D4 v)
    {
        lo += v.lo;
        hi += v.hi;
    }
    void add_scalar(int32_t i, double v) { lane[i & 3] += v; }
    // Takes over the four lanes of an eight-word kernel.
    void set(const double* l)
    {
        lo = D2{l[0], l[1]};
        hi = D2{l[2], l[3]};
    }
    double total() const
    {
        const double l0 = lo[0] + lane[0], l1 = lo[1] + lane[1], l2 = hi[0] + lane[2], l3 = hi[1] + lane[3];
        return (l0 + l1) + (l2 + l3);
    }
};

} // namespace

bool me_width_available(int words) { return words == 4 || (words == 8 && g_has8) || (words == 16 && g_has16); }
bool me_use_width(int words)
{
    if (!me_width_available(words)) return false;
    g_width = words;
    return true;
}
int me_width() { return g_width; }

float me_exp(float x) { return exp4(splat(x))[0]; }

float me_log(float x) { return log4_any(splat(x))[0]; }

void me_exp_n(float* x, int32_t n)
{
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) lanes::store(x + i, exp4(lanes::load(x + i)));
    for (; i < n; ++i) x[i] = me_exp(x[i]);
}

void me_log_n(float* x, int32_t n)
{
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) lanes::store(x + i, log4_any(lanes::load(x + i)));
    for (; i < n; ++i) x[i] = me_log(x[i]);
}

double me_sum(const float* x, int32_t n)
{
    Acc s;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) s.add(widen(lanes::load(x + i)));
    for (; i < n; ++i) s.add_scalar(i, x[i]);
    return s.total();
}

double me_dot(const float* x, const float* y, int32_t n)
{
    Acc s;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) s.add(widen(lanes::load(x + i)) * widen(lanes::load(y + i)));
    for (; i < n; ++i) s.add_scalar(i, double(x[i]) * double(y[i]));
    return s.total();
}

double me_residual(float* r, const float* a, const float* d, int32_t n, float k)
{
    Acc s;
    int32_t i = 0;
    if (g_width > 4) {
        double l4[4] = {};
        i = g_width == 16 ? mex_residual(r, a, d, nullptr, 1.0f, 0, n, k, l4)
                          : mew_residual(r, a, d, nullptr, 1.0f, 0, n, k, l4);
        s.set(l4);
    }
    for (; i + 4 <= n; i += 4) {
        const V4 v = lanes::load(a + i) - lanes::load(d + i);
        if (r) lanes::store(r + i, k * v);
        const D4 w = widen(v);
        s.add(w * w);
    }
    for (; i < n; ++i) {
        const float v = a[i] - d[i];
        if (r) r[i] = k * v;
        s.add_scalar(i, double(v) * double(v));
    }
    return s.total();
}

double me_residual_weighted(float* r, const float* a, const float* d, const float* w, int32_t n, float k)
{
    Acc s;
    int32_t i = 0;
    if (g_width > 4) {
        double l4[4] = {};
        i = g_width == 16 ? mex_residual(r, a, d, w, 1.0f, 1, n, k, l4) : mew_residual(r, a, d, w, 1.0f, 1, n, k, l4);
        s.set(l4);
    }
    for (; i + 4 <= n; i += 4) {
        const V4 v = (lanes::load(a + i) - lanes::load(d + i)) * lanes::load(w + i);
        if (r) lanes::store(r + i, k * v);
        const D4 x = widen(v);
        s.add(x * x);
    }
    for (; i < n; ++i) {
        const float v = (a[i] - d[i]) * w[i];
        if (r) r[i] = k * v;
        s.add_scalar(i, double(v) * double(v));
    }
    return s.total();
}

double me_residual_row(float* r, const float* a, const float* d, const float* w, float wi, int32_t n, float k)
{
    Acc s;
    int32_t i = 0;
    if (g_width > 4) {
        double l4[4] = {};
        i = g_width == 16 ? mex_residual(r, a, d, w, wi, 2, n, k, l4) : mew_residual(r, a, d, w, wi, 2, n, k, l4);
        s.set(l4);
    }
    for (; i + 4 <= n; i += 4) {
        const V4 v = wi * ((lanes::load(a + i) - lanes::load(d + i)) * lanes::load(w + i));
        if (r) lanes::store(r + i, k * v);
        const D4 x = widen(v);
        s.add(x * x);
    }
    for (; i < n; ++i) {
        const float v = wi * ((a[i] - d[i]) * w[i]);
        if (r) r[i] = k * v;
        s.add_scalar(i, double(v) * double(v));
    }
    return s.total();
}

float me_entropy(const float* x, float norm, int32_t n, float* grad)
{
    if (!(norm > 0)) {
        if (grad)
            for (int32_t i = 0; i < n; ++i) grad[i] = 0;
        return 0;
    }
    // -sum p ln p = (ln(norm)*sum x - sum x ln x)/norm over x > 0.
    Acc xl, pos;
    int32_t i = 0;
    const V4 zero = splat(0.0f), one = splat(1.0f);
    for (; i + 4 <= n; i += 4) {
        const V4 v = lanes::load(x + i);
        const I4 in = v > 0.0f;
        const V4 safe = in ? v : one;
        const V4 l = log4_any(safe);
        if (grad) lanes::store(grad + i, l);
        const V4 kept = in ? v : zero;
        xl.add(widen(kept * l));
        pos.add(widen(kept));
    }
    for (; i < n; ++i) {
        if (!(x[i] > 0)) {
            if (grad) grad[i] = 0;
            continue;
        }
        const float l = me_log(x[i]);
        if (grad) grad[i] = l;
        xl.add_scalar(i, double(x[i] * l));
        pos.add_scalar(i, x[i]);
    }
    const double ln_norm = std::log(double(norm));
    const float ent = float((ln_norm * pos.total() - xl.total()) / norm);
    if (grad) {
        // grad := (ln(norm) - S - ln x)/norm where x > 0.
        const float c0 = float(ln_norm - double(ent));
        i = 0;
        for (; i + 4 <= n; i += 4) {
            const V4 v = lanes::load(x + i);
            const V4 g = (c0 - lanes::load(grad + i)) / norm;
            lanes::store(grad + i, v > 0.0f ? g : zero);
        }
        for (; i < n; ++i) grad[i] = x[i] > 0 ? (c0 - grad[i]) / norm : 0.0f;
    }
    return ent;
}

double me_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double& sum)
{
    Acc xl, s;
    const float b = 1.0f - a;
    const V4 zero = splat(0.0f), one = splat(1.0f);
    int32_t i = 0;
    if (g_width > 4) {
        double l4[4] = {}, s4[4] = {};
        i = g_width == 16 ? mex_blend_xlogx(g, f, t, a, n, l4, s4) : mew_blend_xlogx(g, f, t, a, n, l4, s4);
        xl.set(l4);
        s.set(s4);
    }
    for (; i + 4 <= n; i += 4) {
        V4 v = b * lanes::load(f + i) + a * lanes::load(t + i);
        v = v > 0.0f ? v : zero;
        lanes::store(g + i, v);
        const V4 l = log4_any(v > 0.0f ? v : one);
        xl.add(widen(v * l));
        s.add(widen(v));
    }
    for (; i < n; ++i) {
        float v = b * f[i] + a * t[i];
        v = v > 0.0f ? v : 0.0f;
        g[i] = v;
        if (v > 0) xl.add_scalar(i, double(v * me_log(v)));
        s.add_scalar(i, v);
    }
    sum = s.total();
    return xl.total();
}

void me_blend_positive(float* out, const float* x, const float* y, float a, int32_t n)
{
    const float b = 1.0f - a;
    const V4 zero = splat(0.0f);
    int32_t i = g_width == 16 ? mex_blend_positive(out, x, y, a, n)
                : g_width == 8  ? mew_blend_positive(out, x, y, a, n)
                                : 0;
    for (; i + 4 <= n; i += 4) {
        const V4 v = b * lanes::load(x + i) + a * lanes::load(y + i);
        lanes::store(out + i, v > 0.0f ? v : zero);
    }
    for (; i < n; ++i) {
        const float v = b * x[i] + a * y[i];
        out[i] = v > 0.0f ? v : 0.0f;
    }
}

void me_exp_limited_n(float* x, int32_t n, float explim, float explim_exp, float scale)
{
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const V4 v = lanes::load(x + i);
        const V4 lin = (v + 1.0f - explim) * explim_exp;
        const V4 e = exp4(v < explim ? v : splat(0.0f));
        lanes::store(x + i, (v < explim ? e : lin) * scale);
    }
    for (; i < n; ++i) {
        const float v = x[i];
        x[i] = (v < explim ? me_exp(v) : (v + 1.0f - explim) * explim_exp) * scale;
    }
}

void me_wu(float* t, const float* f, float w, int32_t n)
{
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const V4 tv = lanes::load(t + i);
        lanes::store(t + i, (w * lanes::load(f + i) + 1.0f) * tv / (w * tv + 1.0f));
    }
    for (; i < n; ++i) t[i] = (w * f[i] + 1.0f) * t[i] / (w * t[i] + 1.0f);
}

void me_entropy_dots(const float* f, const float* gc, float escale, int32_t n, float* grad, MeImageSums& out)
{
    // Pass 1: the sums, ln f kept in grad, and gc.gc.
    Acc sum, xl, pos, cc;
    const V4 zero = splat(0.0f), one = splat(1.0f);
    int32_t i = 0;
    if (g_width > 4) {
        double s4[4] = {}, l4[4] = {}, p4[4] = {}, c4[4] = {};
        i = g_width == 16 ? mex_entropy_logs(f, gc, n, grad, s4, l4, p4, c4)
                          : mew_entropy_logs(f, gc, n, grad, s4, l4, p4, c4);
        sum.set(s4);
        xl.set(l4);
        pos.set(p4);
        cc.set(c4);
    }
    for (; i + 4 <= n; i += 4) {
        const V4 v = lanes::load(f + i);
        sum.add(widen(v));
        const I4 in = v > 0.0f;
        const V4 l = log4_any(in ? v : one);
        lanes::store(grad + i, l);
        const V4 kept = in ? v : zero;
        xl.add(widen(kept * l));
        pos.add(widen(kept));
        const D4 g = widen(lanes::load(gc + i));
        cc.add(g * g);
    }
    for (; i < n; ++i) {
        sum.add_scalar(i, f[i]);
        cc.add_scalar(i, double(gc[i]) * double(gc[i]));
        if (!(f[i] > 0)) {
            grad[i] = 0;
            continue;
        }
        const float l = me_log(f[i]);
        grad[i] = l;
        xl.add_scalar(i, double(f[i] * l));
        pos.add_scalar(i, f[i]);
    }
    out.sum = sum.total();
    out.c = cc.total();
    const float norm = escale * float(out.sum);

    // Pass 2: the gradient where f > 0 (0 elsewhere, and everywhere when
    // the norm is not above 0), and its products.
    Acc ab, bb;
    float c0 = 0;
    const bool live = norm > 0;
    if (live) {
        const double ln_norm = std::log(double(norm));
        out.entropy = float((ln_norm * pos.total() - xl.total()) / norm);
        c0 = float(ln_norm - double(out.entropy));
    } else {
        out.entropy = 0;
    }
    i = 0;
    if (g_width > 4) {
        double a4[4] = {}, b4[4] = {};
        i = g_width == 16 ? mex_entropy_grad(f, gc, c0, norm, live, n, grad, a4, b4)
                          : mew_entropy_grad(f, gc, c0, norm, live, n, grad, a4, b4);
        ab.set(a4);
        bb.set(b4);
    }
    for (; i + 4 <= n; i += 4) {
        const V4 v = lanes::load(f + i);
        V4 g = zero;
        if (live) {
            g = (c0 - lanes::load(grad + i)) / norm;
            g = v > 0.0f ? g : zero;
        }
        lanes::store(grad + i, g);
        const D4 gd = widen(g);
        ab.add(gd * widen(lanes::load(gc + i)));
        bb.add(gd * gd);
    }
    for (; i < n; ++i) {
        const float g = live && f[i] > 0 ? (c0 - grad[i]) / norm : 0.0f;
        grad[i] = g;
        ab.add_scalar(i, double(g) * double(gc[i]));
        bb.add_scalar(i, double(g) * double(g));
    }
    out.a = ab.total();
    out.b = bb.total();
}

void me_target_limited(float* x, const float* f, float s, float k, float explim, float explim_exp, float scale,
                       bool wu, float w, int32_t n)
{
    const float ms = -s;
    int32_t i = 0;
    if (g_width == 16)
        i = mex_target_limited(x, f, ms, k, explim, explim_exp, scale, wu, w, n);
    else if (g_width == 8)
        i = mew_target_limited(x, f, ms, k, explim, explim_exp, scale, wu, w, n);
    for (; i + 4 <= n; i += 4) {
        const V4 v = ms - k * lanes::load(x + i);
        const V4 lin = (v + 1.0f - explim) * explim_exp;
        const V4 e = exp4(v < explim ? v : splat(0.0f));
        V4 t = (v < explim ? e : lin) * scale;
        if (wu) t = (w * lanes::load(f + i) + 1.0f) * t / (w * t + 1.0f);
        lanes::store(x + i, t);
    }
    for (; i < n; ++i) {
        const float v = ms - k * x[i];
        float t = (v < explim ? me_exp(v) : (v + 1.0f - explim) * explim_exp) * scale;
        if (wu) t = (w * f[i] + 1.0f) * t / (w * t + 1.0f);
        x[i] = t;
    }
}
