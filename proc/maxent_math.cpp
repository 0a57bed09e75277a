/*
 * Arithmetic kernels for an iterative maximum entropy fit: exponentials and logarithms, squared
 * residuals, the entropy with its gradient, and the exponential target image with its blend. The
 * heavier kernels let an eight- or sixteen-word version take the front of the arrays according to
 * g_width, then go on from the index it returns with four-word steps and finish word by word. Sums
 * pass through Acc, whose sixteen float64 lanes are handed from one stage to the next, so a word
 * lands in the same lane whichever stage handles it. The three stages must therefore keep the same
 * operations, grouping and rounding points; a change to one belongs in the others too.
 */
#include "proc/maxent_math.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "data/lanes.hpp"
#include "proc/maxent_lanes.hpp"
#include "proc/maxent_math_wide.hpp"

namespace {

// The words of the kernels in use: 16 or 8 where the processor has them
// (they give the same bits), else 4.
const bool g_has8 = mew_available();
const bool g_has16 = mex_available();
// Dynamic initialisers run in order of definition within a source file, so this must stay below
// the two flags it reads.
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
// Float32 to float64 is exact, so nothing is lost before the sums.
inline D4 widen(V4 v)
{
    return {__builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), D2),
            __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), D2)};
}
// For widened float32 values this product is exact: two 24-bit significands need at most 48 of the
// 53 bits of a float64. Only the additions in the sums round.
inline D4 operator*(D4 a, D4 b) { return {a.lo * b.lo, a.hi * b.hi}; }

// This is where float64 results are rounded to float32, and where exp overflows to infinity or
// underflows to 0.
inline V4 narrow(D4 d)
{
    const F2 lo = __builtin_convertvector(d.lo, F2), hi = __builtin_convertvector(d.hi, F2);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
}

// exp in float64 (maxent_lanes.hpp), the input clamped to where a float32
// result is neither infinite nor 0 before rounding, which the final
// rounding then gives.
inline D2 exp2d(D2 xd)
{
    // exp(89) is about 4.5e38, above the largest float32, and exp(-104) is about 6.8e-46, under
    // half the smallest subnormal, so the two limits round to infinity and 0. The comparison is
    // false for NaN, which becomes 89 here; exp4 puts it back.
    xd = xd < 89.0 ? xd : 89.0;
    xd = xd > -104.0 ? xd : -104.0;
    return me_exp_series<D2, L2>(xd);
}

inline V4 exp4(V4 x)
{
    const D4 xd = widen(x);
    V4 out = narrow({exp2d(xd.lo), exp2d(xd.hi)});
    // NaN stays NaN (the clamps above would have turned it into a number).
    const I4 nan = x != x;
    // A true comparison is an all-ones lane, so the OR is nonzero as soon as one lane is NaN; the
    // select then touches those lanes alone.
    if (nan[0] | nan[1] | nan[2] | nan[3]) out = nan ? x : out;
    return out;
}

// The logarithm of positive lanes: subnormal values are taken as the
// smallest normal one (their terms in the sums are below any rounding).
inline V4 log4_any(V4 x) { return me_log_normal<V4, I4>(x > FLT_MIN ? x : splat(FLT_MIN)); }

// Sixteen float64 lanes: lane k takes the words k, k+16, ... in order,
// and the lanes are added pairwise at the end, a fixed order that no
// vector width changes.
struct Acc {
    D2 v[8] = {};   // lanes 2m and 2m+1 in v[m]
    // The words 4q .. 4q+3 of a sixteen.
    void add(int q, D4 x)
    {
        v[2 * q] += x.lo;
        v[2 * q + 1] += x.hi;
    }
    // Word i goes to lane i mod 16: word 21 goes to lane 5, which is v[2][1]. That is the lane add
    // would have given it as part of a quad.
    void add_scalar(int32_t i, double x) { v[(i & 15) >> 1][i & 1] += x; }
    // The lanes in order, for a wider kernel to go on with.
    double* lanes() { return reinterpret_cast<double*>(v); }
    double total() const
    {
        double l[16];
        std::memcpy(l, v, sizeof l);
        // Folding in place is sound because l[k] is written after l[2k] and l[2k+1] are read, and
        // later steps read higher indices only. The sixteen lanes become 8, 4, 2 and then 1.
        for (int w = 8; w >= 1; w /= 2)
            for (int k = 0; k < w; ++k) l[k] = l[2 * k] + l[2 * k + 1];
        return l[0];
    }
};

// body(i, q) on the words from i (a multiple of 16) four at a time, q the
// quarter of their sixteen: whole sixteens first, so that the lanes stay
// in registers. Returns where the four-word steps end.
template <class Body>
inline int32_t quads(int32_t i, int32_t n, Body&& body)
{
    for (; i + 16 <= n; i += 16) {
        body(i, 0);
        body(i + 4, 1);
        body(i + 8, 2);
        body(i + 12, 3);
    }
    // At most three quads remain, and q comes from the index so that they keep their lanes. With n
    // = 23 the loop above takes words 0 to 15, this one takes 16 to 19 with q = 0 and returns 20,
    // and the caller adds words 20 to 22 to lanes 4 to 6.
    for (; i + 4 <= n; i += 4) body(i, int((i >> 2) & 3));
    return i;
}

} // namespace

bool me_width_available(int words) { return words == 4 || (words == 8 && g_has8) || (words == 16 && g_has16); }
// Selects the kernel width for later calls. A width that is not available returns false and leaves
// the current one in force. The setting is a plain global shared by the kernels, so it should not
// change while one is running.
bool me_use_width(int words)
{
    if (!me_width_available(words)) return false;
    g_width = words;
    return true;
}
int me_width() { return g_width; }

// Goes through the four-lane code rather than the library exp, so that the last words of an array
// get the same bits as the others.
float me_exp(float x) { return exp4(splat(x))[0]; }

// Zero, negative and NaN inputs all give the logarithm of the smallest normal float, about -87.3.
// Kernels that need another result for them must test before the call.
float me_log(float x) { return log4_any(splat(x))[0]; }

// Replaces x by its exponential in place; the index left by the wider kernel is where the
// four-word loop resumes.
void me_exp_n(float* x, int32_t n)
{
    int32_t i = g_width == 16 ? mex_exp_n(x, n, true) : g_width == 8 ? mew_exp_n(x, n) : 0;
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
    int32_t i = quads(0, n, [&](int32_t j, int q) { s.add(q, widen(lanes::load(x + j))); });
    for (; i < n; ++i) s.add_scalar(i, x[i]);
    return s.total();
}

double me_dot(const float* x, const float* y, int32_t n)
{
    Acc s;
    int32_t i = quads(0, n, [&](int32_t j, int q) { s.add(q, widen(lanes::load(x + j)) * widen(lanes::load(y + j))); });
    for (; i < n; ++i) s.add_scalar(i, double(x[i]) * double(y[i]));
    return s.total();
}

namespace {

// The three residuals: form 0 v = a - d, 1 v = (a - d)*w, 2 v = wi*((a - d)*w),
// with a taken as ri*(a*resp) where resp is given, and r := ri*((k*v)*resp)
// with resp_out (ri = 1 changes no bit).
template <int Form>
double residual_form(float* r, const float* a, const float* resp, float ri, bool resp_out, const float* d,
                     const float* w, float wi, int32_t n, float k)
{
    // The sum takes v before the factors k and resp_out, so these change what is written to r but
    // not the value returned. In form 2, a = 5, d = 3, w = 0.5, wi = 2 and k = 2 give v = 2: the
    // sum gains 4 and r gets 4. A null r asks for the sum alone.
    Acc s;
    int32_t i = 0;
    if (g_width > 4) {
        i = g_width == 16 ? mex_residual(r, a, resp, ri, resp_out, d, w, wi, Form, n, k, s.lanes())
                          : mew_residual(r, a, resp, ri, resp_out, d, w, wi, Form, n, k, s.lanes());
    }
    i = quads(i, n, [&](int32_t j, int q) {
        // The grouping matters: float32 products are not associative, so moving ri or k inside the
        // parentheses could change the last bit and break agreement with the loop for the last
        // words.
        V4 v = (resp ? ri * (lanes::load(a + j) * lanes::load(resp + j)) : lanes::load(a + j)) - lanes::load(d + j);
        // Form is a compile-time constant, so form 0 never reads w, which its callers pass as
        // null.
        if (Form > 0) v = v * lanes::load(w + j);
        if (Form > 1) v = wi * v;
        if (r) lanes::store(r + j, resp_out ? ri * ((k * v) * lanes::load(resp + j)) : k * v);
        const D4 x = widen(v);
        s.add(q, x * x);
    });
    for (; i < n; ++i) {
        float v = (resp ? ri * (a[i] * resp[i]) : a[i]) - d[i];
        if (Form > 0) v = v * w[i];
        if (Form > 1) v = wi * v;
        if (r) r[i] = resp_out ? ri * ((k * v) * resp[i]) : k * v;
        s.add_scalar(i, double(v) * double(v));
    }
    return s.total();
}

} // namespace

double me_residual(float* r, const float* a, const float* d, int32_t n, float k)
{
    return residual_form<0>(r, a, nullptr, 1.0f, false, d, nullptr, 1.0f, n, k);
}

double me_residual_weighted(float* r, const float* a, const float* d, const float* w, int32_t n, float k)
{
    return residual_form<1>(r, a, nullptr, 1.0f, false, d, w, 1.0f, n, k);
}

// The weight is split in two: w varies along the row while wi is one factor for all of it.
double me_residual_row(float* r, const float* a, const float* d, const float* w, float wi, int32_t n, float k)
{
    return residual_form<2>(r, a, nullptr, 1.0f, false, d, w, wi, n, k);
}

double me_residual_response(float* r, const float* a, const float* resp, float ri, bool resp_out, const float* d,
                            const float* w, float wi, int32_t n, float k)
{
    // Without w the residual is unweighted and wi is ignored too.
    if (w) return residual_form<2>(r, a, resp, ri, resp_out, d, w, wi, n, k);
    return residual_form<0>(r, a, resp, ri, resp_out, d, nullptr, 1.0f, n, k);
}

// Entropy of x over norm, and its gradient if grad is given. For x = {1, 3} and norm 4, S = ln 4 -
// 3 ln 3 / 4 = 0.562 and the gradient is {0.206, -0.069}. grad must not overlap x: the first pass
// stores logarithms in it, and the second reads x again to find the positive words.
float me_entropy(const float* x, float norm, int32_t n, float* grad)
{
    // Written as a negation so that a NaN norm also ends here, with a zero gradient and entropy 0.
    if (!(norm > 0)) {
        if (grad)
            for (int32_t i = 0; i < n; ++i) grad[i] = 0;
        return 0;
    }
    // -sum p ln p = (ln(norm)*sum x - sum x ln x)/norm over x > 0.
    Acc xl, pos;
    const V4 zero = splat(0.0f), one = splat(1.0f);
    int32_t i = quads(0, n, [&](int32_t j, int q) {
        const V4 v = lanes::load(x + j);
        const I4 in = v > 0.0f;
        // Words not above 0 are replaced by 1, whose logarithm is 0, so they add nothing to the
        // sums and leave 0 in grad, as the loop for the last words does.
        const V4 safe = in ? v : one;
        const V4 l = log4_any(safe);
        if (grad) lanes::store(grad + j, l);
        const V4 kept = in ? v : zero;
        xl.add(q, widen(kept * l));
        pos.add(q, widen(kept));
    });
    for (; i < n; ++i) {
        if (!(x[i] > 0)) {
            if (grad) grad[i] = 0;
            continue;
        }
        const float l = me_log(x[i]);
        if (grad) grad[i] = l;
        // The product is rounded to float32 before it is widened, matching the vector step;
        // widening the factors first would give other bits.
        xl.add_scalar(i, double(x[i] * l));
        pos.add_scalar(i, x[i]);
    }
    const double ln_norm = std::log(double(norm));
    const float ent = float((ln_norm * pos.total() - xl.total()) / norm);
    if (grad) {
        // grad := (ln(norm) - S - ln x)/norm where x > 0, the division
        // taken as a product with 1/norm.
        const float c0 = float(ln_norm - double(ent));
        const float inv = 1.0f / norm;
        i = 0;
        for (; i + 4 <= n; i += 4) {
            const V4 v = lanes::load(x + i);
            const V4 g = (c0 - lanes::load(grad + i)) * inv;
            lanes::store(grad + i, v > 0.0f ? g : zero);
        }
        for (; i < n; ++i) grad[i] = x[i] > 0 ? (c0 - grad[i]) * inv : 0.0f;
    }
    return ent;
}

// Writes g = (1-a)*f + a*t, cut at 0, and in the same pass returns the sum of g ln g and sets sum
// to the sum of g. An a above 1 goes past t, which is where the cut is needed: f = 2, t = 0 and a
// = 1.5 give -1, stored as 0. A NaN blend fails the test and is stored as 0 as well.
double me_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double& sum)
{
    Acc xl, s;
    const float b = 1.0f - a;
    const V4 zero = splat(0.0f), one = splat(1.0f);
    int32_t i = 0;
    if (g_width > 4) {
        i = g_width == 16 ? mex_blend_xlogx(g, f, t, a, n, xl.lanes(), s.lanes())
                          : mew_blend_xlogx(g, f, t, a, n, xl.lanes(), s.lanes());
    }
    i = quads(i, n, [&](int32_t j, int q) {
        V4 v = b * lanes::load(f + j) + a * lanes::load(t + j);
        v = v > 0.0f ? v : zero;
        lanes::store(g + j, v);
        const V4 l = log4_any(v > 0.0f ? v : one);
        xl.add(q, widen(v * l));
        s.add(q, widen(v));
    });
    for (; i < n; ++i) {
        float v = b * f[i] + a * t[i];
        v = v > 0.0f ? v : 0.0f;
        g[i] = v;
        // Skipping zeros equals the vector step, which adds 0 for them.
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

// Below explim this is the exponential; from there on it is a straight line which, when explim_exp
// is exp(explim), continues it with the same value and slope. With explim = 0 and explim_exp = 1,
// an input of 2 gives 3 instead of 7.39. This bounds the growth of large arguments.
void me_exp_limited_n(float* x, int32_t n, float explim, float explim_exp, float scale)
{
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const V4 v = lanes::load(x + i);
        const V4 lin = (v + 1.0f - explim) * explim_exp;
        // Lanes on the line get exp(0), which the select below discards. NaN fails the comparison
        // too and passes through the line, so it stays NaN.
        const V4 e = exp4(v < explim ? v : splat(0.0f));
        lanes::store(x + i, (v < explim ? e : lin) * scale);
    }
    for (; i < n; ++i) {
        const float v = x[i];
        x[i] = (v < explim ? me_exp(v) : (v + 1.0f - explim) * explim_exp) * scale;
    }
}

// Replaces t by (w*f + 1)*t/(w*t + 1). It leaves t alone when w = 0 or t = f, and for w > 0 holds
// a large t below f + 1/w: w = 1, f = 1 and t = 3 give 1.5.
void me_wu(float* t, const float* f, float w, int32_t n)
{
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const V4 tv = lanes::load(t + i);
        lanes::store(t + i, (w * lanes::load(f + i) + 1.0f) * tv / (w * tv + 1.0f));
    }
    for (; i < n; ++i) t[i] = (w * f[i] + 1.0f) * t[i] / (w * t[i] + 1.0f);
}

// Gathers in two passes what an iteration needs from the image: its sum, its entropy, the entropy
// gradient, and the products of that gradient with gc and itself, plus gc with itself. The cosine
// between the two gradients is then a / sqrt(b*c). grad must overlap neither f nor gc, since both
// are read after it has been written.
void me_entropy_dots(const float* f, const float* gc, float escale, int32_t n, float* grad, MeImageSums& out)
{
    // Pass 1: the sums, ln f kept in grad.
    Acc sum, xl, pos;
    const V4 zero = splat(0.0f), one = splat(1.0f);
    int32_t i = 0;
    if (g_width > 4) {
        i = g_width == 16 ? mex_entropy_logs(f, n, grad, sum.lanes(), xl.lanes(), pos.lanes())
                          : mew_entropy_logs(f, n, grad, sum.lanes(), xl.lanes(), pos.lanes());
    }
    i = quads(i, n, [&](int32_t j, int q) {
        const V4 v = lanes::load(f + j);
        sum.add(q, widen(v));
        const I4 in = v > 0.0f;
        const V4 l = log4_any(in ? v : one);
        lanes::store(grad + j, l);
        const V4 kept = in ? v : zero;
        xl.add(q, widen(kept * l));
        pos.add(q, widen(kept));
    });
    for (; i < n; ++i) {
        // The sum takes every word, negative or NaN included, while pos and xl take positive words
        // only. A NaN in f therefore shows in out.sum, even though the entropy then comes out as
        // 0.
        sum.add_scalar(i, f[i]);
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
    // The normaliser depends on the complete sum, which is why the gradient cannot be formed in
    // the first pass.
    const float norm = escale * float(out.sum);

    // Pass 2: the gradient where f > 0 (0 elsewhere, and everywhere when
    // the norm is not above 0), its products, and gc.gc.
    Acc ab, bb, cc;
    float c0 = 0;
    const bool live = norm > 0;
    const float inv = live ? 1.0f / norm : 0.0f;   // the gradient's division, as a product
    if (live) {
        const double ln_norm = std::log(double(norm));
        out.entropy = float((ln_norm * pos.total() - xl.total()) / norm);
        c0 = float(ln_norm - double(out.entropy));
    } else {
        out.entropy = 0;
    }
    i = 0;
    if (g_width > 4) {
        i = g_width == 16 ? mex_entropy_grad(f, gc, c0, inv, live, n, grad, ab.lanes(), bb.lanes(), cc.lanes())
                          : mew_entropy_grad(f, gc, c0, inv, live, n, grad, ab.lanes(), bb.lanes(), cc.lanes());
    }
    i = quads(i, n, [&](int32_t j, int q) {
        const V4 v = lanes::load(f + j);
        V4 g = zero;
        if (live) {
            g = (c0 - lanes::load(grad + j)) * inv;
            g = v > 0.0f ? g : zero;
        }
        lanes::store(grad + j, g);
        const D4 gd = widen(g), cd = widen(lanes::load(gc + j));
        ab.add(q, gd * cd);
        bb.add(q, gd * gd);
        cc.add(q, cd * cd);
    });
    for (; i < n; ++i) {
        // grad[i] still holds ln f here and is overwritten by the gradient on the next line.
        const float g = live && f[i] > 0 ? (c0 - grad[i]) * inv : 0.0f;
        grad[i] = g;
        ab.add_scalar(i, double(g) * double(gc[i]));
        bb.add_scalar(i, double(g) * double(g));
        cc.add_scalar(i, double(gc[i]) * double(gc[i]));
    }
    out.a = ab.total();
    out.b = bb.total();
    out.c = cc.total();
}

namespace {

// Turns each word of x into v = -s - k*x, takes the limited exponential times scale, and applies
// the correction of me_wu if asked. The result replaces x, or is blended into blend and cut at 0.
// With s = 0.5, k = 2, x = -1, explim = 0, explim_exp = 1 and scale = 2, v = 1.5 gives 5; w = 1
// and f = 2 bring it to 2.5, and step 1.2 on a blend word of 2 stores 2.6.
void target_pass(float* x, const float* f, float s, float k, float explim, float explim_exp, float scale, bool wu,
                 float w, float* blend, float step, int32_t n)
{
    const float ms = -s;
    const float b = 1.0f - step;
    const V4 zero = splat(0.0f);
    int32_t i = 0;
    if (g_width == 16)
        i = mex_target_limited(x, f, ms, k, explim, explim_exp, scale, wu, w, blend, step, n);
    else if (g_width == 8)
        i = mew_target_limited(x, f, ms, k, explim, explim_exp, scale, wu, w, blend, step, n);
    for (; i + 4 <= n; i += 4) {
        const V4 v = ms - k * lanes::load(x + i);
        const V4 lin = (v + 1.0f - explim) * explim_exp;
        const V4 e = exp4(v < explim ? v : splat(0.0f));
        V4 t = (v < explim ? e : lin) * scale;
        // f may be the same array as blend, so it has to be read before the store below.
        if (wu) t = (w * lanes::load(f + i) + 1.0f) * t / (w * t + 1.0f);
        if (blend) {
            const V4 u = b * lanes::load(blend + i) + step * t;
            lanes::store(blend + i, u > 0.0f ? u : zero);
        } else {
            lanes::store(x + i, t);
        }
    }
    for (; i < n; ++i) {
        const float v = ms - k * x[i];
        float t = (v < explim ? me_exp(v) : (v + 1.0f - explim) * explim_exp) * scale;
        if (wu) t = (w * f[i] + 1.0f) * t / (w * t + 1.0f);
        if (blend) {
            const float u = b * blend[i] + step * t;
            blend[i] = u > 0.0f ? u : 0.0f;
        } else {
            x[i] = t;
        }
    }
}

} // namespace

void me_target_limited(float* x, const float* f, float s, float k, float explim, float explim_exp, float scale,
                       bool wu, float w, int32_t n)
{
    // With no blend array the target overwrites x, and the step of 0 is not used.
    target_pass(x, f, s, k, explim, explim_exp, scale, wu, w, nullptr, 0.0f, n);
}

void me_target_blend(float* f, float* x, float s, float k, float explim, float explim_exp, float scale, bool wu,
                     float w, float step, int32_t n)
{
    // f is passed twice, as the reference of the correction and as the image updated in place.
    // Doing both in one pass lets each word use its old value for the two purposes.
    target_pass(x, f, s, k, explim, explim_exp, scale, wu, w, f, step, n);
}
