// SVD linear prediction: the Hankel data matrix of a complex FID, its
// singular value decomposition, the cleaning of the singular values, one
// Cadzow step back to data, and AR coefficients by the truncated
// pseudo-inverse. Matrices are column-major complex float64; data are
// interleaved complex float32 points x_1, x_2, ...
#pragma once
#include <cstdint>

#include "proc/lp.hpp"

// H(i, j) = x_{i+j}, i = 1..rows, j = 1..cols (x_1 is never in H);
// leading dimension rows.
void svd_hankel_matrix(const float* data, int32_t cols, int32_t rows, LpComplex* h);

// H = U S V^H for rows >= cols: U rows x rows in full, V cols x cols (V
// itself, not V^H), s_1 >= s_2 >= .. >= s_cols as complex values with
// zero imaginary parts. H is destroyed. Returns 1 with the message
// printed when the decomposition does not converge.
int svd_decompose(LpComplex* h, int32_t rows, int32_t cols, LpComplex* s, LpComplex* u, LpComplex* v);

// Keeps the q largest of nsvd singular values; with noise, the kept ones
// lose the mean square of the dropped ones (s := sqrt(s^2 - mean), 0 below
// 1e-8). Imaginary parts become 0.
void svd_clean_count(LpComplex* s, int32_t nsvd, int32_t q, bool noise);
// The same, keeping the values >= level; returns how many were kept.
int32_t svd_clean_threshold(LpComplex* s, int32_t nsvd, bool noise, double level);

// One Cadzow step: H' = U S V^H over the first nsvd singular values, and
// x_2 .. x_{rows+cols} become the means of H's anti-diagonals. x_1 and the
// points after are left. work holds rows x cols entries.
void svd_to_data(const LpComplex* s, int32_t nsvd, float* data, int32_t cols, int32_t rows, const LpComplex* u,
                 const LpComplex* v, LpComplex* work);

// Forward coefficients a_1..a_cols (x_k = -sum a_i x_{k-i}) and backward
// ones b_1..b_cols (x_k = -sum b_j x_{k+j}) from H c = y by the truncated
// pseudo-inverse; singular values below 1e-8 are dropped. work holds
// rows + nsvd + cols entries.
void svd_to_ar_forward(const LpComplex* s, int32_t nsvd, const float* data, LpComplex* a, int32_t cols,
                       int32_t rows, const LpComplex* u, const LpComplex* v, LpComplex* work);
void svd_to_ar_backward(const LpComplex* s, int32_t nsvd, const float* data, LpComplex* b, int32_t cols,
                        int32_t rows, const LpComplex* u, const LpComplex* v, LpComplex* work);
