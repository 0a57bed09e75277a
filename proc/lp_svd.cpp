/*
 * Builds linear prediction from a singular value decomposition: the data fill a Hankel matrix,
 * LAPACK factors it, and the factors are turned into smoothed data or prediction coefficients. The
 * usual order is svd_hankel_matrix, svd_decompose, optionally one of the two cleaning functions,
 * then svd_to_data or an AR function. Cleaning touches only the singular values; a value set to 0
 * then adds nothing to the rebuilt matrix and is skipped by the pseudo-inverse. Every matrix is
 * column-major, with its row count as leading dimension, and callers own all the arrays.
 */
#include "proc/lp_svd.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lang/msg.hpp"
#include "lang/status.hpp"

extern "C" {
// Fortran convention: every argument goes by address, and the length of the jobz string follows by
// value at the end.
void zgesdd_(const char* jobz, const int* m, const int* n, LpComplex* a, const int* lda, double* s, LpComplex* u,
             const int* ldu, LpComplex* vt, const int* ldvt, LpComplex* work, const int* lwork, double* rwork,
             int* iwork, int* info, size_t jobz_len);
}

namespace {

// 0-based. The product is widened to 64 bits first, so a large matrix does not overflow int32_t.
inline int64_t at(int32_t i, int32_t j, int32_t ld) { return i + static_cast<int64_t>(j) * ld; }

// Multiply-adds written out: the products of std::complex check for
// infinities on every call.
inline void acc_mul(double& re, double& im, const LpComplex& a, const LpComplex& b)
{
    re += a.real() * b.real() - a.imag() * b.imag();
    im += a.real() * b.imag() + a.imag() * b.real();
}
inline void acc_mul_conj(double& re, double& im, const LpComplex& a, const LpComplex& b)  // conj(a) b
{
    re += a.real() * b.real() + a.imag() * b.imag();
    im += a.real() * b.imag() - a.imag() * b.real();
}

// c = V S+ U^H y over the first nsvd singular values.
void pseudo_inverse(const LpComplex* s, int32_t nsvd, const LpComplex* y, int32_t cols, int32_t rows,
                    const LpComplex* u, const LpComplex* v, LpComplex* w, LpComplex* c)
{
    for (int32_t k = 0; k < nsvd; ++k) {
        // Dividing by a tiny or zeroed singular value would blow up the solution, so that
        // direction contributes nothing.
        if (s[k].real() < 1e-8) {
            w[k] = 0;
            continue;
        }
        double re = 0, im = 0;
        for (int32_t i = 0; i < rows; ++i) acc_mul_conj(re, im, u[at(i, k, rows)], y[i]);
        w[k] = LpComplex(re, im) / s[k];
    }
    for (int32_t j = 0; j < cols; ++j) {
        double re = 0, im = 0;
        for (int32_t k = 0; k < nsvd; ++k) acc_mul(re, im, v[at(j, k, cols)], w[k]);
        c[j] = LpComplex(re, im);
    }
}

// k is 1-based: point 3 is read from data[4] and data[5].
LpComplex point(const float* data, int32_t k) { return {data[2 * (k - 1)], data[2 * (k - 1) + 1]}; }

} // namespace

void svd_hankel_matrix(const float* data, int32_t cols, int32_t rows, LpComplex* h)
{
    for (int32_t j = 1; j <= cols; ++j)
        for (int32_t i = 1; i <= rows; ++i) h[at(i - 1, j - 1, rows)] = point(data, i + j);
}

int svd_decompose(LpComplex* h, int32_t rows, int32_t cols, LpComplex* s, LpComplex* u, LpComplex* v)
{
    // Divide and conquer: with both sets of vectors in full it takes a
    // sixth of the time of the QR iteration at the largest orders.
    const int m = rows, n = cols, lda = rows, ldu = rows, ldvt = cols;
    const size_t mn = static_cast<size_t>(std::min(m, n)), mx = static_cast<size_t>(std::max(m, n));
    std::vector<double> sv(static_cast<size_t>(n));
    std::vector<double> rwork(mn * std::max(5 * mn + 7, 2 * mx + 2 * mn + 1) + 1);
    std::vector<int> iwork(8 * mn);
    int info = 0, lwork = -1;
    LpComplex query;
    // With lwork = -1 LAPACK only reports the best workspace size, in the real part of query; h is
    // still intact for the second call.
    zgesdd_("A", &m, &n, h, &lda, sv.data(), u, &ldu, v, &ldvt, &query, &lwork, rwork.data(), iwork.data(), &info, 1);
    lwork = std::max(1, static_cast<int>(query.real()));
    std::vector<LpComplex> work(static_cast<size_t>(lwork));
    if (info == 0)
        zgesdd_("A", &m, &n, h, &lda, sv.data(), u, &ldu, v, &ldvt, work.data(), &lwork, rwork.data(), iwork.data(),
                &info, 1);
    if (info != 0) {
        msg_print("*** Singular values decomposition failed !  ");
        return ST_ERROR;
    }
    // LAPACK gives V^H; the formulas use V.
    for (int32_t j = 0; j < cols; ++j) {
        v[at(j, j, cols)] = std::conj(v[at(j, j, cols)]);
        for (int32_t k = j + 1; k < cols; ++k) {
            // Conjugate transpose in place: both entries of a mirrored pair are read before either
            // is written, and k starts past the diagonal so that no pair is swapped back.
            const LpComplex a = v[at(j, k, cols)], b = v[at(k, j, cols)];
            v[at(j, k, cols)] = std::conj(b);
            v[at(k, j, cols)] = std::conj(a);
        }
    }
    for (int32_t k = 0; k < cols; ++k) s[k] = LpComplex(sv[k], 0);
    return ST_OK;
}

void svd_clean_count(LpComplex* s, int32_t nsvd, int32_t q, bool noise)
{
    for (int32_t i = 0; i < nsvd; ++i) s[i] = LpComplex(s[i].real(), 0);
    // Nothing is dropped, so there is no noise estimate to subtract, and the mean below never
    // divides by 0.
    if (q >= nsvd) return;
    double mean = 0;
    if (noise) {
        // The mean must be taken before the tail is zeroed. With values 5, 3, 1, 1 and q = 2 it is
        // 1, and the kept values become sqrt(24) and sqrt(8).
        for (int32_t i = q; i < nsvd; ++i) mean += s[i].real() * s[i].real();
        mean /= nsvd - q;
    }
    for (int32_t i = q; i < nsvd; ++i) s[i] = 0;
    for (int32_t i = 0; i < q; ++i) {
        const double x = s[i].real();
        const double d = x * x - mean;
        // No root of a negative number: a value the noise swallows is 0.
        s[i] = x == 0 || d < 1e-16 ? 0.0 : std::sqrt(d);
    }
}

int32_t svd_clean_threshold(LpComplex* s, int32_t nsvd, bool noise, double level)
{
    // The count can stand for the selection because the values are in descending order: those at
    // or above level are the first q.
    int32_t q = 0;
    for (int32_t i = 0; i < nsvd; ++i)
        if (s[i].real() >= level) ++q;
    svd_clean_count(s, nsvd, q, noise);
    return q;
}

void svd_to_data(const LpComplex* s, int32_t nsvd, float* data, int32_t cols, int32_t rows, const LpComplex* u,
                 const LpComplex* v, LpComplex* work)
{
    std::fill(work, work + static_cast<int64_t>(rows) * cols, LpComplex(0, 0));
    for (int32_t j = 0; j < nsvd; ++j) {
        const LpComplex* uj = u + at(0, j, rows);
        for (int32_t k = 0; k < cols; ++k) {
            // Adds one rank-one term s_j u_j v_j^H at a time, column by column, so the inner loop
            // runs over contiguous memory.
            const LpComplex coef = s[j] * std::conj(v[at(k, j, cols)]);
            const double cr = coef.real(), ci = coef.imag();
            LpComplex* hk = work + at(0, k, rows);
            for (int32_t i = 0; i < rows; ++i) {
                const double ur = uj[i].real(), ui = uj[i].imag();
                hk[i] = LpComplex(hk[i].real() + (ur * cr - ui * ci), hk[i].imag() + (ur * ci + ui * cr));
            }
        }
    }
    // Anti-diagonal r + c = idx holds the estimates of x_idx.
    const int32_t last = rows + cols;
    for (int32_t idx = 2; idx <= last; ++idx) {
        // Limits r so that both r and c = idx - r stay inside the matrix. With 3 rows and 2
        // columns, idx = 3 averages (1,2) and (2,1), while idx = 5 has only (3,2).
        const int32_t r_lo = std::max(1, idx - cols), r_hi = std::min(idx - 1, rows);
        double re = 0, im = 0;
        for (int32_t r = r_lo; r <= r_hi; ++r) {
            const LpComplex e = work[at(r - 1, idx - r - 1, rows)];
            re += e.real();
            im += e.imag();
        }
        const double count = r_hi - r_lo + 1;
        data[2 * (idx - 1)] = static_cast<float>(re / count);
        data[2 * (idx - 1) + 1] = static_cast<float>(im / count);
    }
}

void svd_to_ar_forward(const LpComplex* s, int32_t nsvd, const float* data, LpComplex* a, int32_t cols,
                       int32_t rows, const LpComplex* u, const LpComplex* v, LpComplex* work)
{
    // work is split into y (rows), w (nsvd) and c (cols), which must not overlap.
    LpComplex* y = work;
    LpComplex* w = y + rows;
    LpComplex* c = w + nsvd;
    // Row i predicts the point just after its last column, so data must reach x_(rows+cols+1).
    for (int32_t i = 1; i <= rows; ++i) y[i - 1] = -point(data, i + cols + 1);
    pseudo_inverse(s, nsvd, y, cols, rows, u, v, w, c);
    // Column j holds the point cols + 1 - j steps before the predicted one, hence the reversal.
    // With cols = 2, row 1 reads x_2 c_1 + x_3 c_2 = -x_4, so a_1 = c_2 and a_2 = c_1.
    for (int32_t i = 1; i <= cols; ++i) a[i - 1] = c[cols - i];
}

void svd_to_ar_backward(const LpComplex* s, int32_t nsvd, const float* data, LpComplex* b, int32_t cols,
                        int32_t rows, const LpComplex* u, const LpComplex* v, LpComplex* work)
{
    LpComplex* y = work;
    LpComplex* w = y + rows;
    LpComplex* c = w + nsvd;
    // Row i predicts the point just before its first column, so x_1, absent from H, is used here.
    // Column j is already j steps ahead, and c needs no reversal.
    for (int32_t i = 1; i <= rows; ++i) y[i - 1] = -point(data, i);
    pseudo_inverse(s, nsvd, y, cols, rows, u, v, w, c);
    for (int32_t j = 0; j < cols; ++j) b[j] = c[j];
}
