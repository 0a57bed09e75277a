#include "gui/display_draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lang/msg.hpp"

CurveStep disp_curve_step(int n, int itype)
{
    CurveStep c{itype == 1 ? 2 : 1, 0, 1};
    c.count = n / c.stride;
    const int values = n > 0 ? (n - 1) / c.stride + 1 : 0;
    // Two points a step beyond 2048 values: at most half as many steps.
    if (values > CURVE_POINTS_MAX)
        for (c.step = 2; (values - 1) / c.step + 1 > CURVE_POINTS_MAX / 2;) c.step *= 2;
    return c;
}

float disp_curve_absmax(int n, const float* data, int itype)
{
    const int stride = disp_curve_step(n, itype).stride;
    float m = 0.0f;
    for (int k = 0; k < n; k += stride) m = std::fmax(m, std::fabs(data[k]));
    return m == 0.0f ? 1.0f : m;
}

namespace {

// A double as a float, overflowing to an infinity as float sums do.
float to_float(double v)
{
    if (std::fabs(v) > (double)std::numeric_limits<float>::max() && std::isfinite(v))
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return (float)v;
}

} // namespace

int disp_make_curve(int n, const float* data, float& absmax, float scale, int itype, float vheight, float* x,
                    float* y)
{
    if (scale == 0.0f) {
        term_line(" no display scaling is 0");
        return 0;
    }
    const CurveStep c = disp_curve_step(n, itype);
    if (n <= 0 || c.count <= 0) return 0;
    if (absmax == 0.0f) absmax = disp_curve_absmax(n, data, itype);
    const float denom = absmax * 1.5384616f;
    // An absmax near the largest float overflows denom: those heights are
    // worked out in double, all others stay as they were.
    const bool wide = std::isinf(denom) && !std::isinf(absmax);
    const double denom_wide = (double)absmax * (double)1.5384616f;
    auto value = [&](int i) { return data[(int64_t)i * c.stride]; };
    int j = 0;
    auto put = [&](int i) {
        if (j >= CURVE_POINTS_MAX) return;
        x[j] = (float)i / (float)c.count;
        if (!wide)
            y[j] = vheight + scale * value(i) / denom;
        else
            y[j] = to_float((double)vheight + (double)scale * value(i) / denom_wide);
        ++j;
    };
    const int values = (n - 1) / c.stride + 1;
    for (int64_t first = 0; first < values; first += c.step) {
        const int last = (int)std::min<int64_t>(first + c.step, values);
        int lo = (int)first, hi = (int)first;
        for (int i = lo + 1; i < last; ++i) {
            if (value(i) < value(lo)) lo = i;
            if (value(i) > value(hi)) hi = i;
        }
        // In the order of the data, so the trace runs on without a jump.
        put(std::min(lo, hi));
        if (lo != hi) put(std::max(lo, hi));
    }
    return j;
}

int disp_level_step(int count, int unit, int max_side)
{
    if (count <= 1 || max_side <= 0) return unit;
    // The smallest u with (count - 1) / u < max_side is (count - 1) / max_side + 1.
    const int least = (count - 1) / max_side + 1;
    return (least + unit - 1) / unit * unit;
}

uint8_t disp_level_index(float factor, float value, int low, int high)
{
    // Clamped while still a float: a huge or NaN value must not reach the
    // integer conversion.
    float t = std::fmin(std::fmax(factor * value, -128.0f), 128.0f);
    int level = (int)t + 32;
    if (level > high + 1) level = high + 1;
    level -= 1;
    if (level < low) level = low;
    return (uint8_t)level;
}

int disp_make_level_image(int max_side, int si2, int si1, const float* data, float& absmax, float scale,
                          int itype, int sign, int zoom, int f1_low, int f2_low, int f1_high, int f2_high,
                          int& width, int& height, uint8_t* bytes)
{
    width = height = 0;
    if (scale == 0.0f) {
        term_line(" no display scaling is 0");
        return 1;
    }
    int row0 = 1, row1 = si1, col0 = 1, col1 = si2;
    if (zoom == 1) {
        if (!(f1_low > 0 && f2_low > 0 && f1_high <= si1 && f2_high <= si2)) {
            term_line(" Wrong zoom window");
            return 1;
        }
        row0 = f1_low;
        row1 = f1_high;
        col0 = f2_low;
        col1 = f2_high;
    }
    const int rows = row1 - row0 + 1, cols = col1 - col0 + 1;
    if (rows < 1 || cols < 1) return 1;
    const int u = disp_level_step(rows, itype == 2 || itype == 3 ? 2 : 1, max_side);
    const int v = disp_level_step(cols, itype == 1 || itype == 3 ? 2 : 1, max_side);
    height = (rows - 1) / u + 1;
    width = (cols - 1) / v + 1;

    if (absmax == 0.0f) {
        float m = 0.0f;
        for (int64_t r = 0; r < si1; r += u) {
            const float* row = data + r * si2;
            for (int c = 0; c < si2; c += v) m = std::fmax(m, std::fabs(row[c]));
        }
        absmax = m == 0.0f ? 1.0f : m;
    }

    int low, high;
    switch (sign) {
    case 0: low = 0, high = 63; break;
    case 1: low = LEVEL_ZERO, high = 63; break;
    case -1: low = 0, high = LEVEL_ZERO; break;
    default:
        width = height = 0;
        term_line(" Error with parameters in Display2d");
        return 1;
    }
    const float factor = scale * 32.0f / absmax;
    // The top of the image is the highest sampled F1 row.
    const int64_t top = row0 + (int64_t)u * ((rows - 1) / u);
    uint8_t* out = bytes;
    for (int j = 0; j < height; ++j) {
        const float* row = data + (top - 1 - (int64_t)j * u) * si2 + (col0 - 1);
        for (int k = 0; k < width; ++k) *out++ = disp_level_index(factor, row[(int64_t)k * v], low, high);
    }
    return 0;
}
