/*
 * Subtracts from a line a baseline drawn through the mean values around given pivots. bcorr_pivots
 * checks its parameters, collects one (index, mean) pair per pivot, and then subtracts a constant,
 * a fitted line or a spline. For the spline, bcorr_spline_setup must fill y2 before
 * bcorr_spline_eval can use it with the same pairs.
 */
#include "proc/bcorr.hpp"

#include <algorithm>

void bcorr_line_fit(const BcorrPair* pairs, int32_t count, float& slope, float& intercept)
{
    long double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int32_t k = 0; k < count; ++k) {
        const long double x = pairs[k].x, y = pairs[k].y;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // Pairs (1,2) and (3,6) give d = 2*10 - 4*4 = 4, slope (2*20 - 4*8)/4 = 2 and intercept (8*10
    // - 20*4)/4 = 0.
    const long double d = count * sxx - sx * sx;
    slope = static_cast<float>((count * sxy - sx * sy) / d);
    intercept = static_cast<float>((sy * sxx - sxy * sx) / d);
}

void bcorr_spline_setup(const BcorrPair* pairs, int32_t count, float* y2)
{
    // Natural spline: zero second derivative at both ends; u holds the
    // sweep's right-hand side (at most BCORR_PIVOT_MAX pivots).
    float u[BCORR_PIVOT_MAX] = {};
    y2[0] = 0;
    for (int32_t i = 1; i < count - 1; ++i) {
        const BcorrPair& a = pairs[i - 1];
        const BcorrPair& b = pairs[i];
        const BcorrPair& c = pairs[i + 1];
        const float sig = (b.x - a.x) / (c.x - a.x);
        const float p = sig * y2[i - 1] + 2.0f;
        // During this forward sweep y2 holds the elimination coefficients; it becomes the second
        // derivatives only in the backward loop.
        y2[i] = (sig - 1.0f) / p;
        const float rhs = (c.y - b.y) / (c.x - b.x) - (b.y - a.y) / (b.x - a.x);
        u[i] = (6.0f * rhs / (c.x - a.x) - sig * u[i - 1]) / p;
    }
    y2[count - 1] = 0;
    for (int32_t i = count - 2; i >= 0; --i) y2[i] = y2[i] * y2[i + 1] + u[i];
}

float bcorr_spline_eval(float x, const BcorrPair* pairs, int32_t count, const float* y2, bool& error)
{
    int32_t lo = 0, hi = count - 1, mid = 0;
    // Bisection keeps the pair of neighbours around x. An x beyond the ends stays with the end
    // pair and would be extrapolated.
    while (hi - lo > 1) {
        mid = (lo + hi) / 2;
        if (x == pairs[mid].x) return pairs[mid].y;
        if (x > pairs[mid].x)
            lo = mid;
        else
            hi = mid;
    }
    const float h = pairs[hi].x - pairs[lo].x;
    if (h == 0.0f) {
        // The flag is only ever set here, so the caller clears it once before a series of calls.
        error = true;
        return pairs[mid].y;
    }
    const float a = (pairs[hi].x - x) / h;
    const float b = (x - pairs[lo].x) / h;
    return a * pairs[lo].y + b * pairs[hi].y +
           ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0f;
}

BcorrResult bcorr_pivots(float* data, int32_t n, const int32_t* pivots, int32_t count, int32_t radius,
                         int32_t algorithm)
{
    // Checked before anything is written: the arrays below have fixed size, and a refused line
    // must stay unchanged.
    if (n < 3 || count > BCORR_PIVOT_MAX || radius >= n || count < 1 || (algorithm == 2 && count < 3) ||
        (algorithm != 1 && algorithm != 2))
        return BcorrResult::refused;

    // The values come from the uncorrected line, so they are all taken first.
    BcorrPair pairs[BCORR_PIVOT_MAX];
    for (int32_t k = 0; k < count; ++k) {
        const int64_t p = pivots[k];
        // The window is clipped to the line: pivot 2 with radius 3 averages points 1..5, five
        // values. The 64-bit type keeps p + radius from overflowing.
        const int64_t lo = std::max<int64_t>(1, p - radius);
        const int64_t hi = std::min<int64_t>(n, p + radius);
        double sum = 0;
        for (int64_t j = lo; j <= hi; ++j) sum += data[j - 1];
        pairs[k].x = static_cast<float>(p);
        pairs[k].y = hi >= lo ? static_cast<float>(sum / static_cast<double>(hi - lo + 1)) : 0.0f;
    }

    if (count == 1) {
        for (int32_t i = 0; i < n; ++i) data[i] -= pairs[0].y;
        return BcorrResult::done;
    }
    if (algorithm == 1) {
        float slope = 0, intercept = 0;
        bcorr_line_fit(pairs, count, slope, intercept);
        for (int32_t i = 1; i <= n; ++i) data[i - 1] -= intercept + slope * static_cast<float>(i);
        return BcorrResult::done;
    }

    float y2[BCORR_PIVOT_MAX];
    bcorr_spline_setup(pairs, count, y2);
    bool error = false;
    // Outside the pivot range the baseline stays at the end pivot's value.
    const int32_t f = std::max(pivots[0], 1);
    const int32_t l = std::min(pivots[count - 1], n);
    const float at_f = bcorr_spline_eval(static_cast<float>(f), pairs, count, y2, error);
    const float at_l = bcorr_spline_eval(static_cast<float>(l), pairs, count, y2, error);
    // With f < l the three loops cover 1..f, f+1..l-1 and l..n, so each point is corrected once.
    for (int32_t i = 1; i <= std::min(f, n); ++i) data[i - 1] -= at_f;
    for (int32_t i = f + 1; i <= l - 1; ++i)
        data[i - 1] -= bcorr_spline_eval(static_cast<float>(i), pairs, count, y2, error);
    for (int32_t i = std::max(l, 1); i <= n; ++i) data[i - 1] -= at_l;
    return error ? BcorrResult::spline_error : BcorrResult::done;
}
