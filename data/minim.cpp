/*
 * Minimises a function of several parameters by a series of one-dimensional moves. The conjugate
 * gradient loop turns each gradient into a direction, then either takes an adaptive step or calls
 * the line search, which brackets a minimum and refines it with Brent's method. The line search
 * passes point and direction to the caller's line function through g_line_min, so these must be
 * stored before that function is first called. The array xi is reused in turn as gradient,
 * direction and step taken.
 */
#include "data/minim.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lang/format.hpp"
#include "lang/msg.hpp"

// Shared by all line searches, so a line function must not start another search while one is
// running.
LineMinState g_line_min;

namespace {

constexpr float kGold = 1.618034f;
constexpr float kGLimit = 100.0f;
constexpr float kTiny = 1e-20f;
constexpr float kCGold = 0.381966f;
constexpr float kZeps = 1e-8f;
// Expansions of the bracket search before it gives up: far beyond what a
// function with a minimum along the line needs.
constexpr int kMaxBracketRounds = 50;

void trace(const ListRecord& r) { term_line(r.str()); }

// |a| with the sign of b (b = 0 counts as positive).
inline float sign_of(float a, float b) { return b >= 0.0f ? std::fabs(a) : -std::fabs(a); }

// Strictly between two values in either order.
inline bool between(float u, float p, float q) { return (u > p && u < q) || (u < p && u > q); }

void trace_params(const char* label, const float* p, const float* g, int32_t n)
{
    for (int32_t k = 0; k < std::min<int32_t>(n, 10); ++k) trace(ListRecord().text(label).i(k + 1).r(p[k]).r(g[k]));
}

} // namespace

void minim_bracket(float& a, float& b, float& c, float& fa, float& fb, float& fc, LineFunc f, int verbose)
{
    fa = f(a);
    fb = f(b);
    // After the swap, a to b runs downhill and c continues that way. The points may therefore
    // descend, as in 1, 0, -1.618, which minim_brent accepts.
    if (fb > fa) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    c = b + kGold * (b - a);
    fc = f(c);
    for (int round = 0; fc <= fb && round < kMaxBracketRounds; ++round) {
        if (verbose == 1) {
            trace(ListRecord().text("Braket: a, b, c: ").r(a).r(b).r(c));
            trace(ListRecord().text("       fa,fb,fc: ").r(fa).r(fb).r(fc));
        }
        // u is the vertex of the parabola through the three points. For (t - 3)^2 with a = 0, b =
        // 1, c = 2.618, r is about 3.85, q 8.09 and d 4.24, giving u = 3.
        const float r = (b - a) * (fb - fc);
        const float q = (b - c) * (fb - fa);
        float d = q - r;
        // Three points on a straight line give d = 0, which would divide by zero below.
        if (std::fabs(d) < kTiny) d = sign_of(kTiny, d);
        float u = b - ((b - c) * q - (b - a) * r) / (2.0f * d);
        const float ulim = b + kGLimit * (c - b);
        float fu;
        // A vertex between b and c can finish the bracket: as b, u, c if it lies below c, or as a,
        // b, u if it lies above b. Otherwise the search expands past c.
        if (between(u, b, c)) {
            fu = f(u);
            if (fu < fc) {
                a = b;
                b = u;
                fa = fb;
                fb = fu;
                continue;
            }
            if (fu > fb) {
                c = u;
                fc = fu;
                continue;
            }
            u = c + kGold * (c - b);
            fu = f(u);
        } else if (between(u, c, ulim)) {
            fu = f(u);
            if (fu < fc) {
                b = c;
                c = u;
                u = c + kGold * (c - b);
                fb = fc;
                fc = fu;
                fu = f(u);
            }
        } else if ((ulim >= c && u >= ulim) || (ulim <= c && u <= ulim)) {
            u = ulim;
            fu = f(u);
        } else {
            u = c + kGold * (c - b);
            fu = f(u);
        }
        a = b;
        b = c;
        c = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
}

void minim_brent(float ax, float bx, float cx, LineFunc f, float tol, int32_t iters, float& xmin, float& fmin,
                 int verbose)
{
    if (iters < 1) iters = 100;
    float a = std::min(ax, cx), b = std::max(ax, cx);
    // x is the best point so far, w the second best and v the previous w. d is the latest step and
    // e the one before it; e = 0 makes the first step a golden section.
    float x = bx, w = bx, v = bx;
    float fx = f(x), fw = fx, fv = fx;
    float d = 0.0f, e = 0.0f;
    if (verbose == 1) trace(ListRecord().text("Brent x,v(x)   :").r(x).r(fx));
    int32_t made = 0;
    while (made < iters) {
        const float xm = (a + b) / 2.0f;
        const float tol1 = tol * std::fabs(x) + kZeps;
        const float tol2 = 2.0f * tol1;
        // True once both ends lie within tol2 of x. With x = 1, tol = 0.01 and ends 0.99 and 1.01,
        // the test is 0 <= 0.02 - 0.01.
        if (std::fabs(x - xm) <= tol2 - (b - a) / 2.0f) break;
        bool golden = true;
        if (std::fabs(e) > tol1) {
            const float r = (x - w) * (fx - fv);
            float q = (x - v) * (fx - fw);
            float p = (x - v) * q - (x - w) * r;
            q = 2.0f * (q - r);
            if (q > 0.0f) p = -p;
            q = std::fabs(q);
            const float e_old = e;
            e = d;
            // The parabola is used only if its step is under half the step before last and stays
            // inside a..b. A zero q fails the first test, so p / q never divides by zero.
            if (!(std::fabs(p) >= std::fabs(q * e_old / 2.0f) || p <= q * (a - x) || p >= q * (b - x))) {
                d = p / q;
                const float u = x + d;
                if (u - a < tol2 || b - u < tol2) d = sign_of(tol1, xm - x);
                golden = false;
                if (verbose == 1) trace(ListRecord().text("Brent: parabolic"));
            }
        }
        if (golden) {
            // Steps into the longer part: with a = 0, b = 1, x = 0.3, e is 0.7 and the new point
            // is about 0.567.
            e = x >= xm ? a - x : b - x;
            d = kCGold * e;
            if (verbose == 1) trace(ListRecord().text("Brent: golden"));
        }
        // Points closer than tol1 to x would differ from it by little more than rounding.
        const float u = std::fabs(d) >= tol1 ? x + d : x + sign_of(tol1, d);
        const float fu = f(u);
        ++made;
        if (fu >= fx) {
            if (verbose == 1) trace(ListRecord().text("Brent: braket  :").r(u).r(fu));
            if (u < x)
                a = u;
            else
                b = u;
            if (fu < fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == w) {
                v = u;
                fv = fu;
            }
        } else {
            if (verbose == 1) trace(ListRecord().text("Brent: better  :").r(u).r(fu));
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        }
    }
    xmin = x;
    fmin = fx;
    if (verbose == 1) trace(ListRecord().text("Brent: iters   :").i(made));
}

void minim_line_search(LineFunc line_func, float* p, float* xi, int32_t n, float& fmin, int32_t iters, float tol,
                       int verbose)
{
    const int32_t m = std::min(n, kMinimMaxParams);
    for (int32_t k = 0; k < m; ++k) {
        g_line_min.line_point[k] = p[k];
        g_line_min.line_dir[k] = xi[k];
    }
    float a = 0.0f, b = 1.0f, c, fa, fb, fc;
    minim_bracket(a, b, c, fa, fb, fc, line_func, verbose);
    float tmin;
    minim_brent(a, b, c, line_func, tol, iters, tmin, fmin, verbose);
    if (verbose == 1) trace(ListRecord().text("1D step        :").r(tmin));
    for (int32_t k = 0; k < n; ++k) {
        xi[k] = tmin * xi[k];
        p[k] = p[k] + xi[k];
    }
}

void minim_conjugate_gradient(MinFunc func, LineFunc line_func, MinGrad grad, int32_t n, float* params,
                              int32_t max_iter, int32_t line_iter, float tol, float& value, int verbose)
{
    if (n > kMinimMaxParams) {
        trace(ListRecord().text("Should not have more than").i(n).text("  variables."));
        return;
    }
    float g[kMinimMaxParams], h[kMinimMaxParams], xi[kMinimMaxParams];
    float fold = func(params);
    grad(params, xi);
    if (verbose == 1) {
        trace(ListRecord().text("f(start)       :").r(fold));
        trace(ListRecord().text("initial f,df   :"));
        trace_params("Param #", params, xi, n);
    }
    for (int32_t k = 0; k < n; ++k) {
        g[k] = -xi[k];
        h[k] = g[k];
        xi[k] = h[k];
    }
    const bool step_mode = line_iter == 0;
    // value carries the starting step in, so it must be read before the objective overwrites it.
    float step = value;
    value = fold;
    for (int32_t it = 1; it <= max_iter; ++it) {
        float fnew;
        if (step_mode) {
            if (verbose == 1) trace(ListRecord().text("1D step        :").r(step));
            for (int32_t k = 0; k < n; ++k) {
                xi[k] = step * xi[k];
                params[k] = params[k] + xi[k];
            }
            fnew = func(params);
            // The move is kept even if the objective rose; only the next step changes. Going from
            // 2 to 4 scales it by 0.5 * 2 / 4 = 0.25.
            if (fnew < fold)
                step = 1.2f * step;
            else
                step = 0.5f * step * fold / fnew;
        } else {
            minim_line_search(line_func, params, xi, n, fnew, line_iter, tol, verbose);
        }
        value = fnew;
        if (2.0f * std::fabs(fnew - fold) <= tol * (std::fabs(fnew) + std::fabs(fold) + 1e-10f)) return;
        fold = fnew;
        grad(params, xi);
        if (verbose == 1) {
            trace(ListRecord().text("Iteration #    :").i(it));
            trace(ListRecord().text("f(params)      :").r(fold));
            trace(ListRecord().text("current f,df   :"));
            trace_params("Point ", params, xi, n);
        }
        // g still holds the negated old gradient, so xi + g is the change in gradient. From (1, 0)
        // to (0, 1), gg and dgg are both 1, gam is 1 and the next direction is (-1, -1).
        double gg = 0.0, dgg = 0.0;
        for (int32_t k = 0; k < n; ++k) {
            gg += double(g[k]) * g[k];
            dgg += (double(xi[k]) + g[k]) * xi[k];
        }
        // A zero previous gradient leaves no direction to build on and would make gam a division
        // by zero.
        if (gg == 0.0) return;
        const float gam = static_cast<float>(dgg / gg);
        for (int32_t k = 0; k < n; ++k) {
            g[k] = -xi[k];
            h[k] = g[k] + gam * h[k];
            xi[k] = h[k];
        }
    }
}
