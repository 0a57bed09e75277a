// Conversions between point indices and Hz, ppm and seconds, and the
// current coordinate unit.
//
// An axis is n words wide, sw Hz in spectral width, off Hz at point n (the
// low-frequency end; point 1 sits at off + sw), with nucleus frequency f
// MHz. Time counts real words with a dwell of 1/(2*sw). ppm is always
// relative to the axis' own nucleus frequency.
//
// The forms that would divide by a zero sw or f return ST_ERROR and leave
// the result alone; they print nothing, the caller reports "error with
// value". All others return ST_OK.
#pragma once
#include <cstdint>
#include <string>

struct CurrentUnit {
    std::string text = "INDEX";   // "INDEX", "HZ", "PPM" or "SECOND"
};
extern CurrentUnit g_unit;

// Size, width, offset and nucleus frequency of one axis.
struct AxisDesc {
    int32_t n = 0;
    float sw = 0;
    float off = 0;
    float f = 0;
};
// The axis of the current data: $DIM 1 always the 1D axis; 2 axis 1 = F1,
// 2 = F2; 3 axes 1..3 = F1..F3. An axis outside the dimension gives the
// last axis of that dimension.
AxisDesc unit_axis(int axis);
AxisDesc unit_axis_of(int dim, int axis);

// Real forms, computed in extended precision, results as float32.
int unit_index_to_hz(double i, int32_t n, float sw, float off, float& hz);     // 0 when n < 2
int unit_index_to_ppm(double i, int32_t n, float sw, float off, float f, float& ppm);
int unit_hz_to_index(double hz, int32_t n, float sw, float off, float& index);
int unit_ppm_to_index(double ppm, int32_t n, float sw, float off, float f, float& index);
int unit_seconds_to_index(double t, float sw, float& index);
int unit_index_to_seconds(double i, float sw, float& t);

// Integer forms: truncated toward zero (clamped to the int32 range).
int unit_hz_to_int_index(double hz, int32_t n, float sw, float off, int32_t& index);
int unit_ppm_to_int_index(double ppm, int32_t n, float sw, float off, float f, int32_t& index);
int unit_seconds_to_int_index(double t, float sw, int32_t& index);

// An index of the current data along axis, in the current unit. Any unit
// text other than the four gives 0.
int unit_index_to_current(float& value, float index, int axis);
int unit_int_index_to_current(float& value, int32_t index, int axis);
