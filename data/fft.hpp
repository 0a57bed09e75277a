// Radix-2 FFT kernels over float32 data, in place and unscaled.
//
// The twiddle factors come from a double-precision recurrence and are
// rounded to float32; the butterflies run in float32. The results are part
// of the program's behaviour: any faster arrangement must give the same
// bits (tests pin them against a plain transcription of the recurrence).
// Sizes must be powers of two; the callers check. A transform given any
// other length leaves its data alone.
#pragma once
#include <cstdint>

// X(k) = sum_j x(j) exp(sign*2*pi*i*j*k/nn) over nn interleaved complex
// points; sign is +1 or -1.
void fft_complex(float* x, int32_t nn, int sign);

// Real transform of n words built on a complex transform of n/2 points.
// r: exponent sign. s = +1: n real words in, n/2 packed complex points out
// (word 1 half the zero-frequency term, word 2 minus half the Nyquist
// term). s = -1: the inverse packing, then the complex transform. n < 2
// leaves x unchanged.
void fft_real(float* x, int32_t n, int r, int s);

// On an n1 x n2 matrix: code 1 or 3 transforms every row (fft_real of n2
// words), code 2 or 3 then every column (fft_real of n1 words). Stops when
// interrupted: after a row nothing more is done, after a column the
// remaining columns are left.
void fft_real_rows_cols(float* m, int32_t n1, int32_t n2, int r, int s, int code);
// Both axes, rows then columns, always to the end: for operators whose
// result must stay whole when the user interrupts (the caller stops
// between its own steps instead).
void fft_real_matrix_whole(float* m, int32_t n1, int32_t n2, int r, int s);

// The same with fft_complex on a matrix of n1 = 2*h1 rows of n2 = 2*h2
// words: rows hold h2 complex points; each word column holds h1 complex
// points (row 2m-1 real, row 2m imaginary).
void fft_complex_rows_cols(float* m, int32_t h1, int32_t h2, int sign, int code);
// The same given the word counts: n1 rows of n2 words, rows of n2/2
// points, columns of n1/2 points. An odd count on the axis that is not
// transformed is kept whole (the halved form would drop a row or shift
// the column stride).
void fft_complex_matrix(float* m, int32_t n1, int32_t n2, int sign, int code);

// The kernels run on 256-bit AVX vectors where the CPU has them, else on
// 128-bit SSE vectors; both give the same bits. fft_use_wide_vectors picks
// one (AVX only where available) and returns the setting before.
bool fft_wide_vectors_available();
bool fft_use_wide_vectors(bool on);
