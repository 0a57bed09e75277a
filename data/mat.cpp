/*
 * Reshapes, weights and reduces row-major float matrices, in the caller's buffer or into a
 * separate output line. Work goes row by row: at() gives a row's offset, and the vec_ kernels do
 * much of the copying and summing within it. Routines that change the row length in place keep the
 * old length as the reading stride and take rows in an order that overwrites no word still to be
 * read.
 */
#include "data/mat.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "data/lanes.hpp"
#include "data/vec.hpp"
#include "lang/interrupt.hpp"

namespace {

// Widened before multiplying: 50000 rows of 50000 words already pass the int32 range.
inline std::ptrdiff_t at(int32_t row, int32_t len) { return std::ptrdiff_t(row) * len; }

} // namespace

void mat_apply_separable_window(const float* w, float* m, int32_t n1, int32_t n2)
{
    const float* f1 = w + n2;
    for (int32_t i = 0; i < n1; ++i) {
        float* row = m + at(i, n2);
        const float wi = f1[i];
        const lanes::F4 wi4 = lanes::splat(wi);
        int32_t j = 0;
        // Grouped as in the scalar tail below, so a word's rounding does not depend on whether it
        // falls in a group of four or in the remainder.
        for (; j + 4 <= n2; j += 4) lanes::store(row + j, wi4 * (lanes::load(row + j) * lanes::load(w + j)));
        for (; j < n2; ++j) row[j] = wi * (row[j] * w[j]);
        if (g_interrupt) return;
    }
}

void mat_modulus_hypercomplex(float* m, int32_t& n1, int32_t& n2)
{
    const int32_t old_len = n2;
    n1 /= 2;
    n2 /= 2;
    // The write position never overtakes the reads: in a 4 x 4 matrix, point i = 1, j = 1 reads
    // words 10, 11, 14 and 15 and lands in word 3.
    std::ptrdiff_t o = 0;
    for (int32_t i = 0; i < n1; ++i) {
        const float* re = m + at(2 * i, old_len);
        const float* im = re + old_len;
        for (int32_t j = 0; j < n2; ++j) {
            // Squares summed in double: float32 squares of large data overflow.
            const double rr = re[2 * j], ri = re[2 * j + 1], ir = im[2 * j], ii = im[2 * j + 1];
            m[o++] = static_cast<float>(std::sqrt(rr * rr + ri * ri + ir * ir + ii * ii));
        }
    }
}

void mat_real_part(float* m, int32_t& n1, int32_t& n2, int code)
{
    const int32_t old_len = n2;
    if (code == 1) {
        n1 /= 2;
        for (int32_t i = 1; i < n1; ++i) vec_copy(m + at(i, n2), m + at(2 * i, old_len), n2);
    } else if (code == 2) {
        n2 /= 2;
        for (int32_t i = 0; i < n1; ++i) vec_take_odd(m + at(i, n2), m + at(i, old_len), n2);
    } else if (code == 3) {
        n1 /= 2;
        n2 /= 2;
        for (int32_t i = 0; i < n1; ++i) vec_take_odd(m + at(i, n2), m + at(2 * i, old_len), n2);
    }
}

void vec_real_part_in_place(float* x, int32_t& n)
{
    n /= 2;
    vec_take_odd(x, x, n);
}

void mat_project_sum(float* out, const float* m, int32_t n1, int32_t n2, int axis, int32_t first, int32_t last)
{
    if (axis == 1) {
        vec_copy(out, m + at(first - 1, n2), n2);
        for (int32_t i = first + 1; i <= last; ++i) vec_axpy(out, out, m + at(i - 1, n2), 1.0f, n2);
    } else if (axis == 2) {
        for (int32_t i = 0; i < n1; ++i) out[i] = vec_sum(m + at(i, n2) + (first - 1), last - first + 1);
    }
}

void mat_project_max(float* out, const float* m, int32_t n1, int32_t n2, int axis, int32_t first, int32_t last)
{
    if (axis == 1) {
        // Seeding with a row instead of zero keeps the maximum right when all values are negative.
        vec_copy(out, m + at(first - 1, n2), n2);
        for (int32_t i = first + 1; i <= last; ++i) vec_max_elementwise(out, out, m + at(i - 1, n2), n2);
    } else if (axis == 2) {
        for (int32_t i = 0; i < n1; ++i) {
            float lo, hi;
            int32_t ilo, ihi;
            vec_minmax(lo, hi, ilo, ihi, m + at(i, n2) + (first - 1), last - first + 1);
            out[i] = hi;
        }
    }
}

void mat_symmetrize(float* m, int32_t n, int mode)
{
    if (mode < 1 || mode > 3) return;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            const float a = m[at(i, n) + j];
            const float b = m[at(j, n) + i];
            float v;
            if (mode == 1) {
                v = (a + b) / 2.0f;
            } else if (mode == 2) {
                // The double product keeps its sign for tiny values: in float32, 1e-30 times
                // -1e-30 gives -0, which would not count as opposite signs.
                v = double(a) * double(b) < 0.0 ? 0.0f : std::copysign(std::min(std::fabs(a), std::fabs(b)), a);
            } else {
                // In double: the float32 squares of small values underflow to 0/0.
                const double da = a, db = b;
                // With a = 1 and b = 2 this gives (4 + 2) / 5 = 1.2; a pair of zeros gives 0.
                const double den = db * db + da * da;
                v = den == 0.0 ? 0.0f : static_cast<float>((db * db * da + db * (da * da)) / den);
            }
            m[at(i, n) + j] = v;
            m[at(j, n) + i] = v;
        }
    }
}

void mat_copy_rows_to_columns(float* m, int32_t n, int32_t first, int32_t last)
{
    // When both (i, j) and (j, i) are in range, the lower triangle wins: M(1, 2) takes M(2, 1)
    // first, and the later copy back changes nothing.
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = first; j <= last; ++j) m[at(i - 1, n) + (j - 1)] = m[at(j - 1, n) + (i - 1)];
}

void mat_change_shape(float* m, int32_t new_rows, int32_t new_len, int32_t old_rows, int32_t old_len)
{
    const int32_t keep = std::min(new_rows, old_rows);
    if (new_len > old_len) {
        // Widening starts at the last row: going from 3 to 5 words, row 0 would otherwise spread
        // over words 3 and 4, where row 1 still lies. Narrowing runs upwards for the same reason.
        for (int32_t r = keep - 1; r >= 0; --r) vec_copy_pad_backward(m + at(r, new_len), m + at(r, old_len), new_len, old_len);
    } else if (new_len < old_len) {
        for (int32_t r = 1; r < keep; ++r) vec_copy(m + at(r, new_len), m + at(r, old_len), new_len);
    }
    for (int32_t r = std::max(keep, 0); r < new_rows; ++r) vec_fill(m + at(r, new_len), 0.0f, new_len);
}

void vec_shift_add(float* x, int32_t n, int32_t k, float factor)
{
    if (k <= 0 || k > n) return;
    for (int32_t i = 0; i < n - k; ++i) x[i] = x[i] + factor * x[i + k];
    vec_fill(x + (n - k), 0.0f, k);
}

void mat_extract(float* m, int32_t& rows, int32_t& row_len, int32_t first_col, int32_t last_col,
                 int32_t first_row, int32_t last_row)
{
    const int32_t old_len = row_len;
    const int32_t len = last_col - first_col + 1;
    // Upward order is needed because blocks move towards the start. Rows 2..3, columns 2..3 of a 3
    // x 4 matrix move from words 5 and 9 to words 0 and 2.
    for (int32_t r = first_row; r <= last_row; ++r)
        vec_copy(m + at(r - first_row, len), m + at(r - 1, old_len) + (first_col - 1), len);
    rows = last_row - first_row + 1;
    row_len = len;
}

void mat_diagonal(float* out, const float* m, int32_t n1, int32_t n2)
{
    if (n1 <= 0 || n2 <= 0) return;
    if (n2 >= n1) {
        // For n1 = 2 and n2 = 4, r is 2: row 1 supplies columns 1 and 2, row 2 columns 3 and 4.
        const int32_t r = n2 / n1;
        for (int32_t i = 1; i <= n1; ++i)
            for (int32_t s = 1; s <= r; ++s) {
                const int32_t p = (i - 1) * r + s;
                out[p - 1] = m[at(i - 1, n2) + (p - 1)];
            }
    } else {
        const int32_t r = n1 / n2;
        for (int32_t j = 1; j <= n2; ++j)
            for (int32_t s = 1; s <= r; ++s) {
                const int32_t p = (j - 1) * r + s;
                out[p - 1] = m[at(p - 1, n2) + (j - 1)];
            }
    }
}
