// Eight-word versions of the hottest MaxEnt kernels, for processors with
// AVX2, and sixteen-word ones for processors with AVX-512 (F, DQ, VL),
// chosen at run time. Each does the words [0, m) with m the largest
// multiple of 16 not above n, returns m, and adds into the given sixteen
// float64 lanes exactly as the four-word loops of maxent_math.cpp would
// (lane k takes the words k, k+16, ... in order): they give the same bits.
// The caller finishes the words from m on. The *_exp_n are the exponential
// of me_exp on those words, in place.
#pragma once
#include <cstdint>

bool mew_available();
int32_t mew_exp_n(float* x, int32_t n);
int32_t mew_residual(float* r, const float* a, const float* q, float qi, bool q_out, const float* d, const float* w,
                     float wi, int form, int32_t n, float k, double* ss);
int32_t mew_blend_positive(float* out, const float* x, const float* y, float a, int32_t n);
int32_t mew_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double* xl, double* s);
int32_t mew_entropy_logs(const float* f, int32_t n, float* grad, double* sum, double* xl, double* pos);
int32_t mew_entropy_grad(const float* f, const float* gc, float c0, float inv, bool live, int32_t n, float* grad,
                         double* ab, double* bb, double* cc);
int32_t mew_target_limited(float* x, const float* f, float ms, float k, float explim, float explim_exp, float scale,
                           bool wu, float w, float* blend, float step, int32_t n);

bool mex_available();
// With fast the way the kernels below take it, else by the series of the
// narrower kernels: the two give the same bits (a test checks it).
int32_t mex_exp_n(float* x, int32_t n, bool fast);
// The residual v of me_residual (form 0), me_residual_weighted (1) or
// me_residual_row (2), r := k*v unless r is null, v*v into the lanes ss;
// with q, the words of a are qi*(a*q) first and, with q_out, r :=
// qi*((k*v)*q) (see me_residual_response).
int32_t mex_residual(float* r, const float* a, const float* q, float qi, bool q_out, const float* d, const float* w,
                     float wi, int form, int32_t n, float k, double* ss);
int32_t mex_blend_positive(float* out, const float* x, const float* y, float a, int32_t n);
int32_t mex_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double* xl, double* s);
int32_t mex_entropy_logs(const float* f, int32_t n, float* grad, double* sum, double* xl, double* pos);
int32_t mex_entropy_grad(const float* f, const float* gc, float c0, float inv, bool live, int32_t n, float* grad,
                         double* ab, double* bb, double* cc);
// With blend (f itself), blend := max(0, (1-step)*blend + step*t) in
// place of x := t (see me_target_blend).
int32_t mex_target_limited(float* x, const float* f, float ms, float k, float explim, float explim_exp, float scale,
                           bool wu, float w, float* blend, float step, int32_t n);
