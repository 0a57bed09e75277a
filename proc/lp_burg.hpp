// Burg's method for complex data, prediction of data points from AR
// coefficients, and the AR power spectrum. Data are interleaved complex
// float32 points; sums of products run in float64.
#pragma once
#include <cstdint>

#include "proc/lp.hpp"

// Forward coefficients a[0..p-1] of order p from x_1..x_n, with Andersen's
// recursion for the denominator; f and b are work of n entries each.
// power gets the prediction-error power. Returns 1 (message printed) when
// the data are null or the recursion breaks down; a and power are then
// undefined, so callers pass scratch and copy on success.
int lp_burg(const float* x, int32_t n, int32_t p, double& power, LpComplex* a, LpComplex* f, LpComplex* b);

// Estimates order-p coefficients from the first n points (private work
// arrays) and predicts points n+1..nfinal forwards. verbose lists the
// coefficients. a_out (p entries, may be null) receives the coefficients
// and power_out the power, both only on success. Returns 1 on a Burg
// failure or an overflow (messages printed).
int lp_burg_extend(float* data, int32_t p, int32_t n, int32_t nfinal, bool verbose, LpComplex* a_out,
                   double* power_out);

// Points n+1..nfinal predicted forwards from a_1..a_p. Returns 1 on an
// overflow (|sum| > 1e38); the points from there on are then zero.
int lp_extend_forward(float* data, int32_t nfinal, const LpComplex* a, int32_t p, int32_t n);
// The n points move to the end of nfinal points and the first nfinal-n
// are predicted backwards from b_1..b_p. Returns 1 on an overflow; the
// points not yet predicted are then zero.
int lp_extend_backward(float* data, int32_t nfinal, const LpComplex* b, int32_t p, int32_t n);

// The AR spectrum over size words: power/|A(w)| at size frequencies, with
// A the transform of (1, a_1, .., a_p, 0, ..) over size complex points
// (size a power of two, p < size). work holds 2*size words.
void lp_ar_spectrum(float* data, int32_t size, double power, const LpComplex* a, int32_t p, float* work);
