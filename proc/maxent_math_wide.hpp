// Eight-word versions of the hottest MaxEnt kernels, for processors with
// AVX2 (chosen at run time). Each does the words [0, n8) with n8 the
// largest multiple of 8 not above n, returns n8, and adds into the given
// four float64 lanes exactly as the four-word loops of maxent_math.cpp
// would (lane k takes the words k, k+4, ... in order): they give the same
// bits. The caller finishes the words from n8 on.
#pragma once
#include <cstdint>

bool mew_available();
int32_t mew_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double* xl, double* s);
int32_t mew_entropy_logs(const float* f, const float* gc, int32_t n, float* grad, double* sum, double* xl,
                         double* pos, double* cc);
int32_t mew_entropy_grad(const float* f, const float* gc, float c0, float norm, bool live, int32_t n, float* grad,
                         double* ab, double* bb);
int32_t mew_target_limited(float* x, const float* f, float ms, float k, float explim, float explim_exp, float scale,
                           bool wu, float w, int32_t n);
