// Vector kernels: small loops over one-dimensional arrays that every
// processing command uses.
//
// Conventions:
// - Arrays are passed as pointers to their first word; n counts elements of
//   the type the routine names (float32 words unless complex or float64).
// - A complex float32 vector is interleaved (real, imaginary) pairs.
// - Positions that are user-visible indices (index lists, the indices
//   returned by the min/max search, the start of a strided copy) are
//   1-based, as the point indices the user types.
// - The output may be the same array as an input: element-wise routines
//   read element i before writing element i. Where a direction matters it
//   is stated.
// - Sums and dot products accumulate in a wider type and round once.
// - Copies move bit patterns, so NaNs and the sign of zero survive.
// - Nothing allocates, nothing fails; n <= 0 does nothing.
#pragma once
#include <cstdint>

// ---- copies and moves ----------------------------------------------------

// out(i) := in(i), first to last. Overlapping is allowed when out is at or
// below in; with out above in the first words repeat (a forward copy, not a
// memmove).
void vec_copy(float* out, const float* in, int32_t n);
// The same from the last element to the first; valid when out is at or
// above in.
void vec_copy_int_backward(float* out, const float* in, int32_t n);
void vec_copy_double(double* out, const double* in, int32_t n);
// out(1..min(m, k)) := in(1..min(m, k)); when k < m, out(k+1..m) := 0.
void vec_copy_pad(float* out, const float* in, int32_t m, int32_t k);
// The same, run from the last word of out down to the first.
void vec_copy_pad_backward(float* out, const float* in, int32_t m, int32_t k);
// out(k) := matrix(start + (k-1)*stride), k = 1..count (start 1-based). The
// two strided copies share one call counter: odd counts copy last to first.
void vec_get_strided(float* out, const float* matrix, int64_t start, int32_t count, int32_t stride);
// matrix(start + (k-1)*stride) := in(k).
void vec_put_strided(const float* in, float* matrix, int64_t start, int32_t count, int32_t stride);
void vec_swap(float* x, float* y, int32_t n);
// out(i) := in(2i-1): the real parts of interleaved data.
void vec_take_odd(float* out, const float* in, int32_t n);
void vec_float_to_double(double* out, const float* in, int32_t n);
void vec_double_to_float(float* out, const double* in, int32_t n);
void vec_int_to_float(float* out, const int32_t* in, int32_t n);
// Truncation toward zero; out of the int32 range saturates, NaN gives 0.
void vec_float_to_int(int32_t* out, const float* in, int32_t n);
// out(i) := scale*x(i) rounded to nearest, halves away from zero (computed
// in float64; saturating as vec_float_to_int).
void vec_quantize(int32_t* out, const float* x, int32_t n, double scale);

// ---- fills, reversals, shuffles ------------------------------------------

void vec_fill(float* x, float value, int32_t n);
// n complex points := (re, im).
void vec_fill_complex(float* x, float re, float im, int32_t n);
void vec_fill_int(int32_t* x, int32_t value, int32_t n);
void vec_reverse(float* x, int32_t n);
// Reverses the order of n complex points, keeping (re, im) inside each.
void vec_reverse_complex(float* x, int32_t n);
// The same for n float64 complex values (2n doubles).
void vec_reverse_double_complex(double* x, int32_t n);
// (r1..rm, i1..im) -> (r1 i1 r2 i2 ...) in place; only for n a power of two
// greater than 2, otherwise nothing happens.
void vec_interleave_halves(float* x, int32_t n);
// The inverse of vec_interleave_halves.
void vec_split_halves(float* x, int32_t n);
// Copies pairs negating the second word of each (n words; with n odd the
// last word is not written).
void vec_conjugate(float* out, const float* in, int32_t n);
// Copies groups of 4 words negating the 3rd and 4th; a trailing incomplete
// group is not written.
void vec_negate_odd_pairs(float* out, const float* in, int32_t n);

// ---- element-wise arithmetic ---------------------------------------------

void vec_abs(float* out, const float* in, int32_t n);
void vec_add_constant(float* x, float c, int32_t n);
// out := a*x. a is read again for every element, so it may be a word of
// out itself.
void vec_scale(float* out, const float* x, const float& a, int32_t n);
// out := x + a*y.
void vec_axpy(float* out, const float* x, const float* y, float a, int32_t n);
void vec_axpy_double(double* out, const double* x, const double* y, double a, int32_t n);
void vec_mul(float* out, const float* x, const float* y, int32_t n);
// Complex product of n points, no conjugation.
void vec_mul_complex(float* out, const float* x, const float* y, int32_t n);
// out := max(0, (1-a)*x + a*y).
void vec_blend_positive(float* out, const float* x, const float* y, float a, int32_t n);
void vec_min_elementwise(float* out, const float* x, const float* y, int32_t n);
void vec_max_elementwise(float* out, const float* x, const float* y, int32_t n);
// out(i) := c/|in(i)| for n complex points, or 0 when |in(i)| <= 1e-7.
void vec_inverse_modulus(float* out, const float* in, int32_t n, float c);
// Point-by-point hypercomplex product of two n1 x n2 matrices (n1, n2
// even); each 2x2 block holds rr ri / ir ii.
void mat_mul_hypercomplex(float* out, const float* x, const float* y, int32_t n1, int32_t n2);

// ---- reductions ------------------------------------------------------------

float vec_sum(const float* x, int32_t n);
float vec_dot(const float* x, const float* y, int32_t n);
double vec_dot_double(const double* x, const double* y, int32_t n);
// Sum of x*y over n complex points without conjugation; each product is a
// float32 complex product before it is added. Result in out[0], out[1].
void vec_dot_complex(float* out, const float* x, const float* y, int32_t n);
// x complex float64, y complex float32; accumulated in float64.
void vec_dot_complex_mixed(float* out, const double* x, const float* y, int32_t n);
// -sum a*ln(a) with a = |x(i)|/norm, terms with a <= 0 skipped; 0 when
// norm is 0.
float vec_entropy(const float* x, float norm, int32_t n);
// First occurrence of the smallest and largest value, indices 1-based.
// n = 1 gives x(1) for both.
void vec_minmax(float& min, float& max, int32_t& imin, int32_t& imax, const float* x, int32_t n);
void vec_minmax_abs(float& min, float& max, int32_t& imin, int32_t& imax, const float* x, int32_t n);

// ---- indexed routines (idx holds 1-based indices) --------------------------

// out(i) := in(idx(i)).
void vec_gather(const int32_t* idx, float* out, const float* in, int32_t n);
// Copies, in order, every in(k), k = 1..n, whose k is not among the nidx
// ascending entries of idx. Returns the number of words written.
int32_t vec_gather_unlisted(const int32_t* idx, int32_t nidx, float* out, const float* in, int32_t n);
// sum x(idx(i))*y(i).
float vec_dot_gathered(const int32_t* idx, const float* x, const float* y, int32_t n);
// sum x(idx(i))*y(idx(i)).
float vec_dot_indexed(const int32_t* idx, const float* x, const float* y, int32_t n);
// out(i) := x(idx(i))*y(idx(i)).
void vec_mul_indexed(const int32_t* idx, float* out, const float* x, const float* y, int32_t n);
// out(i) := x(i) + a*y(idx(i)).
void vec_axpy_gathered(const int32_t* idx, float* out, const float* x, const float* y, float a, int32_t n);

// ---- other -------------------------------------------------------------------

// Running sum scaled by 1/n over n words, in place; complex sums the real
// and imaginary words separately.
void vec_running_integral(float* x, int32_t n, int complex_flag);
// a(i) := conj(b(n-i)/b(n)) for i < n and a(n) := conj(1/b(n)); n float64
// complex values. a may be b.
void vec_poly_normalise_reverse(double* a, const double* b, int32_t n);
