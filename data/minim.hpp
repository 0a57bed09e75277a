// General minimisers in single precision: conjugate gradients over up to
// 100 parameters, the line search it uses, downhill bracketing and Brent's
// method. With verbose = 1 each routine traces its steps on the terminal.
#pragma once
#include <cstdint>

constexpr int32_t kMinimMaxParams = 100;

// The current line of a line search: the caller's line function f(t)
// evaluates its objective at line_point + t*line_dir (first n elements).
struct LineMinState {
    float line_dir[kMinimMaxParams];
    float line_point[kMinimMaxParams];
};
extern LineMinState g_line_min;

using MinFunc = float (*)(const float* params);
using MinGrad = void (*)(const float* params, float* grad);
using LineFunc = float (*)(float t);

// Polak-Ribiere conjugate gradients on func over params (in place).
// line_iter >= 1: each direction is searched with at most line_iter Brent
// iterations. line_iter = 0: "1D step" mode, a fixed step that adapts,
// starting from value. On return value holds the last objective reached.
// n > 100 prints a message and changes nothing.
void minim_conjugate_gradient(MinFunc func, LineFunc line_func, MinGrad grad, int32_t n, float* params,
                              int32_t max_iter, int32_t line_iter, float tol, float& value, int verbose);

// Minimises line_func along xi from p (n <= 100): xi becomes the step
// taken and p the new point; fmin the value there.
void minim_line_search(LineFunc line_func, float* p, float* xi, int32_t n, float& fmin, int32_t iters, float tol,
                       int verbose);

// Brent's method on the bracket a, b, c (b between a and c, f(b) below
// f(a) and f(c)); iters < 1 means 100.
void minim_brent(float a, float b, float c, LineFunc f, float tol, int32_t iters, float& xmin, float& fmin,
                 int verbose);

// Downhill search from a and b for a, b, c with f(b) <= f(a) and
// f(b) < f(c). Gives up after a bounded number of expansions (a function
// flat along the line has no bracket) and returns the last points.
void minim_bracket(float& a, float& b, float& c, float& fa, float& fb, float& fc, LineFunc f, int verbose);
