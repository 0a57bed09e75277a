/*
 * Converts positions on an axis between point index, Hz, ppm and seconds. The arithmetic runs in
 * long double, and to_float or to_int narrows the result and refuses what is not finite. The last
 * functions look up the axis of the current data in g_spec and choose the conversion from the text
 * in g_unit, so their result depends on both globals.
 */
#include "data/units.hpp"

#include <cmath>

#include "data/spectral.hpp"
#include "lang/status.hpp"

CurrentUnit g_unit;

namespace {

using Ext = long double;

// A result as float32; anything that is no finite number is refused.
int to_float(Ext v, float& out)
{
    if (!std::isfinite(v)) return ST_ERROR;
    float f = (float)v;
    // Checked again after narrowing, because a finite long double such as 1e39 becomes infinite as
    // a float. out is written only on success.
    if (!std::isfinite(f)) return ST_ERROR;
    out = f;
    return ST_OK;
}

// Truncation toward zero, kept inside the int32 range.
int to_int(Ext v, int32_t& out)
{
    if (!std::isfinite(v)) return ST_ERROR;
    Ext t = std::trunc(v);
    // Clamped before the cast, since converting an out-of-range value to int32 is undefined.
    if (t > (Ext)INT32_MAX) t = (Ext)INT32_MAX;
    if (t < (Ext)INT32_MIN) t = (Ext)INT32_MIN;
    out = (int32_t)t;
    return ST_OK;
}

// Inverse of unit_index_to_hz; the index falls as Hz rises. With n = 11, sw = 1000 and off = 0,
// 500 Hz gives -500 * 10 / 1000 + 11 = 6.
bool hz_to_index_ext(double hz, int32_t n, float sw, float off, Ext& index)
{
    if (sw == 0.0f) return false;
    index = ((Ext)off - (Ext)hz) * ((Ext)n - 1) / (Ext)sw + (Ext)n;
    return true;
}

} // namespace

// Returns a snapshot; later changes to g_spec do not reach it.
AxisDesc unit_axis_of(int dim, int axis)
{
    const SpectralParams& s = g_spec;
    if (dim == 2) {
        if (axis == 1) return {s.si1_2d, s.specw_1_2d, s.offset_1_2d, s.freq_1_2d};
        return {s.si2_2d, s.specw_2_2d, s.offset_2_2d, s.freq_2_2d};
    }
    if (dim == 3) {
        if (axis == 1) return {s.si1_3d, s.specw_1_3d, s.offset_1_3d, s.freq_1_3d};
        if (axis == 2) return {s.si2_3d, s.specw_2_3d, s.offset_2_3d, s.freq_2_3d};
        return {s.si3_3d, s.specw_3_3d, s.offset_3_3d, s.freq_3_3d};
    }
    return {s.si1_1d, s.specw_1d, s.offset_1d, s.freq_1d};
}

AxisDesc unit_axis(int axis) { return unit_axis_of(g_spec.dim, axis); }

int unit_index_to_hz(double i, int32_t n, float sw, float off, float& hz)
{
    // A single point has no spacing, and n - 1 would be a zero divisor.
    if (n < 2) {
        hz = 0;
        return ST_OK;
    }
    return to_float(((Ext)n - (Ext)i) * (Ext)sw / ((Ext)n - 1) + (Ext)off, hz);
}

int unit_index_to_ppm(double i, int32_t n, float sw, float off, float f, float& ppm)
{
    if (f == 0.0f) return ST_ERROR;
    // Goes through a local so that ppm keeps its value on failure; the Hz value is rounded to
    // float32 before the division.
    float hz = 0;
    if (unit_index_to_hz(i, n, sw, off, hz) != ST_OK) return ST_ERROR;
    return to_float((Ext)hz / (Ext)f, ppm);
}

int unit_hz_to_index(double hz, int32_t n, float sw, float off, float& index)
{
    Ext v = 0;
    if (!hz_to_index_ext(hz, n, sw, off, v)) return ST_ERROR;
    return to_float(v, index);
}

int unit_ppm_to_index(double ppm, int32_t n, float sw, float off, float f, float& index)
{
    return unit_hz_to_index((float)(ppm * (double)f), n, sw, off, index);
}

int unit_seconds_to_index(double t, float sw, float& index)
{
    // Index 1 is time 0. With sw = 1000, 0.01 s gives 2 * 0.01 * 1000 + 1 = 21.
    return to_float(2 * (Ext)t * (Ext)sw + 1, index);
}

int unit_index_to_seconds(double i, float sw, float& t)
{
    if (sw == 0.0f) return ST_ERROR;
    return to_float(((Ext)i - 1) / (2 * (Ext)sw), t);
}

int unit_hz_to_int_index(double hz, int32_t n, float sw, float off, int32_t& index)
{
    // Truncates the extended value directly, whereas the ppm form truncates an index already
    // rounded to float32, so the two can differ next to a whole number.
    Ext v = 0;
    if (!hz_to_index_ext(hz, n, sw, off, v)) return ST_ERROR;
    return to_int(v, index);
}

int unit_ppm_to_int_index(double ppm, int32_t n, float sw, float off, float f, int32_t& index)
{
    float v = 0;
    if (unit_ppm_to_index(ppm, n, sw, off, f, v) != ST_OK) return ST_ERROR;
    return to_int(v, index);
}

int unit_seconds_to_int_index(double t, float sw, int32_t& index)
{
    int32_t whole = 0;
    // Truncation comes before adding 1, which matters for negative times: -0.5 becomes 0 and gives
    // index 1, where truncating 0.5 would give 0.
    if (to_int(2 * (Ext)t * (Ext)sw, whole) != ST_OK) return ST_ERROR;
    // Adding 1 to the largest int32, which is also the clamped value, would overflow.
    if (whole == INT32_MAX) return ST_ERROR;
    index = whole + 1;
    return ST_OK;
}

int unit_index_to_current(float& value, float index, int axis)
{
    const AxisDesc a = unit_axis(axis);
    const std::string& u = g_unit.text;
    if (u == "INDEX") {
        value = index;
        return ST_OK;
    }
    if (u == "HZ") return unit_index_to_hz(index, a.n, a.sw, a.off, value);
    if (u == "PPM") return unit_index_to_ppm(index, a.n, a.sw, a.off, a.f, value);
    if (u == "SECOND") return unit_index_to_seconds(index, a.sw, value);
    // The match is exact and case-sensitive; an unmatched text is no error.
    value = 0;
    return ST_OK;
}

int unit_int_index_to_current(float& value, int32_t index, int axis)
{
    // Indices above 2^24 may be rounded by the conversion to float.
    return unit_index_to_current(value, (float)index, axis);
}
