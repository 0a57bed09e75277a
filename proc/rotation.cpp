/*
 * Turns pairs of rows by the angle that leaves the least negative signal, forms column cross
 * products and solves the symmetric eigenproblem through LAPACK. The pair rotation copies two rows
 * into g_rot_pair, because the minimiser calls the penalty with nothing but an angle. That shared
 * state allows one search at a time.
 */
#include "proc/rotation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/minim.hpp"
#include "lang/interrupt.hpp"

extern "C" {
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, size_t jobz_len, size_t uplo_len);
}

RotationPair g_rot_pair;

float rot_negative_penalty(float angle)
{
    const RotationPair& p = g_rot_pair;
    const double c = std::cos((double)angle), s = std::sin((double)angle);
    long double sum = 0;
    for (int32_t k = 0; k < p.length; ++k) {
        const float u = (float)(c * p.w1[k] + s * p.w2[k]);
        const float v = (float)(-s * p.w1[k] + c * p.w2[k]);
        // The difference is 0 for a value of 0 or more and twice the value below it: -3 gives -6
        // and adds 36, while 3 adds nothing.
        const float du = u - std::fabs(u), dv = v - std::fabs(v);
        sum += (long double)du * du + (long double)dv * dv;
    }
    return (float)sum;
}

// With n = 3 the pairs run (1,2), (1,3), (2,3), and each sees the rows as earlier pairs left them.
// An interrupt is noticed between pairs, so no row is left half turned.
void rot_columns(float* matrix, int32_t n, int32_t m, int32_t sweeps, int32_t line_iter, float tol, int verbose)
{
    RotationPair& p = g_rot_pair;
    p.vectors = n;
    p.length = m;
    for (int32_t sweep = 0; sweep < sweeps; ++sweep) {
        for (int32_t j = 1; j < n; ++j) {
            for (int32_t i = j + 1; i <= n; ++i) {
                if (g_interrupt) return;
                float* rj = matrix + (int64_t)(j - 1) * m;
                float* ri = matrix + (int64_t)(i - 1) * m;
                for (int32_t k = 0; k < m; ++k) {
                    p.w1[k] = rj[k];
                    p.w2[k] = ri[k];
                }
                p.first = j;
                p.second = i;
                float a = 0, b = 1, c, fa, fb, fc, t, ft;
                minim_bracket(a, b, c, fa, fb, fc, rot_negative_penalty, verbose);
                minim_brent(a, b, c, rot_negative_penalty, tol, line_iter, t, ft, verbose);
                const long double cs = std::cos((long double)t), sn = std::sin((long double)t);
                for (int32_t k = 0; k < m; ++k) {
                    // Both old values are read first, since each new value needs the two of them.
                    const long double x = rj[k], y = ri[k];
                    rj[k] = (float)(cs * x + sn * y);
                    ri[k] = (float)(-sn * x + cs * y);
                }
            }
        }
    }
}

void rot_back_product(float* out, const float* in, int32_t rows, int32_t columns)
{
    for (int32_t i = 0; i < columns; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            long double sum = 0;
            for (int32_t k = 0; k < rows; ++k)
                sum += (long double)((double)in[(int64_t)k * columns + i] * in[(int64_t)k * columns + j]);
            out[(int64_t)i * columns + j] = (float)sum;
        }
    }
}

int rot_eigen_symmetric(double* a, double* w, int32_t n)
{
    if (n < 1) return 0;
    // The solver reads columns: the row view's upper triangle is its lower one.
    int nn = n, lwork = -1, info = 0;
    // With lwork = -1 the solver only reports its preferred workspace size in query; no eigenvalue
    // is computed yet.
    double query = 0;
    dsyev_("V", "L", &nn, a, &nn, w, &query, &lwork, &info, 1, 1);
    if (info != 0) return info;
    // LAPACK demands at least 3n-1 words, so n = 4 gets 11 or more whatever the query says.
    lwork = std::max(3 * n - 1, (int)query);
    std::vector<double> work(lwork);
    dsyev_("V", "L", &nn, a, &nn, w, work.data(), &lwork, &info, 1, 1);
    return info;
}
