// The elementwise functions of the MaxEnt iteration, over whole slots.
#pragma once
#include <cstdint>

// exp(x) rounded to float32.
float me_exp(float x);
// S = -sum p*ln(p) over p = x(i)/norm > 0, accumulated in float64 and
// rounded once; 0 when norm is 0. With grad, grad(i) := (-ln(p) - S)/norm
// where p > 0, else 0.
float me_entropy(const float* x, float norm, int32_t n, float* grad);
