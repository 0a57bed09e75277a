// Kernels over row-major 2D data sets: n1 rows (F1) of n2 words (F2), point
// (i, j) at word (i-1)*n2 + j. Row, column and point indices are 1-based as
// the user sees them. They work in place or into a caller's buffer,
// allocate nothing and never fail: the commands check sizes and types.
#pragma once
#include <cstdint>

// M(i, j) := w(n2+i) * (M(i, j) * w(j)), row after row: w holds the F2
// weights then the F1 weights. Stops between rows when interrupted.
void mat_apply_separable_window(const float* w, float* m, int32_t n1, int32_t n2);

// Hypercomplex modulus: n1 and n2 halve, each 2x2 point becomes
// sqrt(rr^2 + ri^2 + ir^2 + ii^2), stored compactly.
void mat_modulus_hypercomplex(float* m, int32_t& n1, int32_t& n2);
// Keeps the real part along F1 (code 1), F2 (code 2) or both (code 3),
// halving the sizes concerned.
void mat_real_part(float* m, int32_t& n1, int32_t& n2, int code);
// n := n/2; x(i) := x(2i-1).
void vec_real_part_in_place(float* x, int32_t& n);

// Projections over rows first..last (axis 1, out has n2 words) or over
// columns first..last (axis 2, out has n1 words).
void mat_project_sum(float* out, const float* m, int32_t n1, int32_t n2, int axis, int32_t first, int32_t last);
void mat_project_max(float* out, const float* m, int32_t n1, int32_t n2, int axis, int32_t first, int32_t last);

// Square n x n matrices. Symmetrisation of every pair M(i, j), M(j, i):
// mode 1 mean, mode 2 the smaller magnitude with the sign of M(i, j) (0 when
// the signs differ), mode 3 (b^2 a + b a^2)/(a^2 + b^2); other modes
// change nothing.
void mat_symmetrize(float* m, int32_t n, int mode);
// M(i, j) := M(j, i) for every row i and column j = first..last, in
// increasing i then j.
void mat_copy_rows_to_columns(float* m, int32_t n, int32_t first, int32_t last);

// Reshapes in place from old_rows x old_len to new_rows x new_len: rows cut
// or zero-padded, added rows zero.
void mat_change_shape(float* m, int32_t new_rows, int32_t new_len, int32_t old_rows, int32_t old_len);
// If 0 < k <= n: x(i) += factor*x(i+k) for i = 1..n-k, then the last k
// words := 0; otherwise nothing.
void vec_shift_add(float* x, int32_t n, int32_t k, float factor);
// Moves rows first_row..last_row, columns first_col..last_col to the start
// of the array; rows and row_len become the new sizes (row_len is read as
// the old row length).
void mat_extract(float* m, int32_t& rows, int32_t& row_len, int32_t first_col, int32_t last_col,
                 int32_t first_row, int32_t last_row);

// A line of max(n1, n2) points along the diagonal; each step along the
// shorter axis covers r = n_long/n_short points of the longer.
void mat_diagonal(float* out, const float* m, int32_t n1, int32_t n2);
