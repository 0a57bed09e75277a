// Zero- and first-order phase correction of complex data, the same through
// the Hilbert transform for real data, and automatic phasing of
// hypercomplex 2D data. Angles are in degrees; complex points are
// interleaved (re, im) pairs, and along F1 of a matrix the pair is two
// successive rows.
#pragma once
#include <cstdint>

// Rotates n complex points in place: point i (1..n) by
// ph0 + ph1*((i-1)/(n-1) - 1/2), so the ramp pivots on the middle of the
// axis. ph1 = 0 rotates every point by ph0; a single point gets ph0.
void phase_correct(float* data, float ph0, float ph1, int32_t n);

// phase_correct along one axis of a rows x row_len matrix: axis 2 every
// row (row_len/2 points), axis 1 every column (rows/2 points), turned a
// row pair at a time in place; column is not used. The angles are worked
// out once per call. Stops after the current row or row pair when
// interrupted.
void phase_correct_2d(float* data, int32_t rows, int32_t row_len, float ph0, float ph1, int axis, float* column);

// Phases n real points through their Hilbert transform: the imaginary
// part is built from the spectrum, the pair phased, the real part kept.
// buf holds buf_words words; when 2n does not fit, the line stays as it is
// and "*** Size too big for operation" is printed. n must be a power of two.
void phase_hilbert_1d(float* data, float ph0, float ph1, int32_t n, float* buf, int32_t buf_words);

// phase_hilbert_1d along one axis of a matrix (n = row_len for rows, rows
// for columns); column as for phase_correct_2d.
void phase_hilbert_2d(float* data, int32_t rows, int32_t row_len, float ph0, float ph1, int axis, float* column,
                      float* buf, int32_t buf_words);

// The data an automatic phasing works on: a hypercomplex si1 x si2 matrix,
// a scratch area of si1*si2 words for the phased copy, a column buffer of
// si1 words and the largest magnitude of the data (0: computed here).
struct AutoPhaseData {
    float* data;
    float* copy;
    float* column;
    int32_t si1;
    int32_t si2;
    float absmax;
};

// Finds the phases that make the real-real part as positive as possible
// and applies them. The four phases (degrees) are in/out; order_flag 0
// searches the zero-order phases only.
void phase_auto(AutoPhaseData& d, float& ph0_f1, float& ph1_f1, float& ph0_f2, float& ph1_f2, int32_t max_iter,
                int32_t line_iter, int order_flag, int verbose);

// The objective, its line function and gradient handed to the minimiser;
// they work on the set given to phase_auto_use (phase_auto gives its own
// for the time of its search). x = (ph0 F1, ph0 F2, ph1 F1, ph1 F2) in
// radians.
void phase_auto_use(AutoPhaseData* d);
float phase_auto_criterion(const float* x);
float phase_auto_line(float t);
void phase_auto_gradient(const float* x, float* grad);
