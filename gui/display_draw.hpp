// What the 1D and 2D displays draw, as plain numbers: the 1D curve in
// window coordinates and the 64-level colour-index image of a matrix.
// Pure code; the windows only receive the result.
#pragma once
#include <cstdint>

constexpr int CURVE_POINTS_MAX = 2048;   // the screen never gets more per curve
constexpr int LEVEL_IMAGE_SIDE = 512;    // side limit of the 2D image
constexpr int THUMB_SIDE = 128;          // side of the Zoom Box thumbnail

// Colour indices of the image: 0..30 negative levels, 31 zero, 32..63
// positive levels.
constexpr int LEVEL_ZERO = 31;

// How n words become the curve: the values drawn are every stride-th
// word (2 for complex data, itype 1: the real parts only), count of them
// make the width (x = i/count for value i). Up to 2048 values each stand
// as a point (step 1); beyond, each step of step values (a power of two,
// at most 1024 steps) stands as its smallest and its largest value, so
// no line's top or bottom falls between the points drawn.
struct CurveStep {
    int stride;
    int count;
    int step;
};
CurveStep disp_curve_step(int n, int itype);
// The absmax the curve (and a 1D plot) takes when it is 0: the largest
// |value| of the values drawn (the real parts for itype 1), 1 when they
// are all 0.
float disp_curve_absmax(int n, const float* data, int itype);

// The points of the curve of n values: y = vheight + scale * v /
// (absmax * 1.5384616), so absmax/scale stands 0.65 of the window above
// the baseline; within a step the extreme that comes first in the data
// is drawn first (one point when they are the same value). absmax 0 is
// computed over the values drawn (1 when they are all 0) and written back.
// x and y hold CURVE_POINTS_MAX points; returns the number of points (0
// when scale is 0).
int disp_make_curve(int n, const float* data, float& absmax, float scale, int itype, float vheight, float* x,
                    float* y);

// The level image of si1 rows of si2 values (the window F1 low..high,
// F2 low..high when zoom is 1), sampled by whole steps (multiples of 2 on
// complex axes) to at most max_side per side, the highest F1 row on top.
// absmax 0 is computed over the sampled points of the whole matrix and
// written back. bytes holds max_side * max_side. Returns 0, or 1 after
// printing why nothing was built.
int disp_make_level_image(int max_side, int si2, int si1, const float* data, float& absmax, float scale,
                          int itype, int sign, int zoom, int f1_low, int f2_low, int f1_high, int f2_high,
                          int& width, int& height, uint8_t* bytes);

// The smallest multiple of unit that samples count points to fewer than
// max_side + 1 (the step of the image along one axis).
int disp_level_step(int count, int unit, int max_side);

// The colour index of a value for a factor scale * 32 / absmax and the
// index range of a sign (0: 0..63, 1: 31..63, -1: 0..31).
uint8_t disp_level_index(float factor, float value, int low, int high);
