/*
 * Fits complex prediction coefficients to a record with Burg's recursion and uses them to lengthen
 * the record or draw its spectrum. lp_burg raises the order one step at a time; lp_burg_extend
 * runs it on scratch arrays and then predicts onwards, while the two lp_extend functions work from
 * coefficients the caller supplies. Predictions go through predict_sum, which returns the sum
 * without the minus sign of the prediction, so callers negate it when storing. New points feed the
 * following ones, so they must be made in order, outwards from the known data.
 */
#include "proc/lp_burg.hpp"

#include <cmath>
#include <vector>

#include "data/fft.hpp"
#include "data/vec.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {

// Predictions beyond this are taken as a diverging filter.
constexpr double kOverflow = 1e38;

// sum_{i=1..p} c_i x_{k-step*i}, x_k at data[2(k-1)]; plain arithmetic in
// the loop (std::complex's product checks for infinities on every call).
void predict_sum(const float* data, int32_t k, int32_t step, const LpComplex* c, int32_t p, double& re,
                 double& im)
{
    double sr = 0, si = 0;
    for (int32_t i = 1; i <= p; ++i) {
        // A step of 1 reads the points before k, -1 those after it. With k = 5, step = 1 and i = 2
        // the point is x_3, at word 2 * (5 - 2 - 1) = 4.
        const int64_t w = 2 * static_cast<int64_t>(k - step * i - 1);
        const double xr = data[w], xi = data[w + 1];
        const double cr = c[i - 1].real(), ci = c[i - 1].imag();
        sr += cr * xr - ci * xi;
        si += cr * xi + ci * xr;
    }
    re = sr;
    im = si;
}

// The limit lies below the largest float32, about 3.4e38, so a finite sum that passes still fits
// when it is stored as float.
bool overflows(double re, double im) { return std::hypot(re, im) > kOverflow; }

} // namespace

int lp_burg(const float* x, int32_t n, int32_t p, double& power, LpComplex* a, LpComplex* f, LpComplex* b)
{
    for (int32_t i = 0; i < p; ++i) a[i] = 0;
    double e0 = 0;
    for (int64_t k = 0; k < 2 * static_cast<int64_t>(n); ++k) e0 += static_cast<double>(x[k]) * x[k];
    power = n > 0 ? e0 / n : 0;
    if (p == 0) return ST_OK;
    for (int32_t k = 0; k < n; ++k) f[k] = b[k] = LpComplex(x[2 * k], x[2 * k + 1]);
    // These starting values make the denominator of order 1 equal to 2 e0 - |x_1|^2 - |x_n|^2.
    double d_prev = 2 * e0, u_prev = 1;
    // 1-based f_k is f[k-1].
    for (int32_t m = 1; m <= p; ++m) {
        double nr = 0, ni = 0;
        for (int32_t k = m; k < n; ++k) {
            const double fr = f[k].real(), fi = f[k].imag();
            const double br = b[k - 1].real(), bi = b[k - 1].imag();
            nr += fr * br + fi * bi;
            ni += fi * br - fr * bi;
        }
        // The denominator follows from the previous one, less the two end terms that drop out at
        // this order, so it needs no second sum over the data.
        const double d = u_prev * d_prev - std::norm(f[m - 1]) - std::norm(b[n - 1]);
        if (d == 0) {
            msg_print("*** Pb with burg : your data may be null");
            return ST_ERROR;
        }
        const LpComplex km(-2 * nr / d, -2 * ni / d);
        // In exact arithmetic |km| is at most 1. A u within 1e-7 of zero is raised to 1e-7 so that
        // undamped data pass: for x = 1, 1, 1, 1, d is 8 - 1 - 1 = 6, nr is 3, km is -1 and u is
        // 0.
        double u = 1 - std::norm(km);
        if (u <= 1e-7) {
            if (u <= -1e-7) {
                msg_print("*** Pb with burg : temp is negative or null ");
                return ST_ERROR;
            }
            u = 1e-7;
        }
        power *= u;
        a[m - 1] = km;
        // a_j and a_{m-j} each need the other's old value, so they change as a pair. For m = 4
        // these are 1 with 3, then 2 alone, which must be updated only once.
        for (int32_t j = 1; j <= m / 2; ++j) {
            const LpComplex aj = a[j - 1], amj = a[m - j - 1];
            a[j - 1] = aj + km * std::conj(amj);
            if (j != m - j) a[m - j - 1] = amj + km * std::conj(aj);
        }
        if (m == p) break;
        const double kr = km.real(), ki = km.imag();
        // Downwards, because point k needs b[k-1] of the previous order; going up would already
        // have overwritten it.
        for (int32_t k = n - 1; k >= m; --k) {
            const double fr = f[k].real(), fi = f[k].imag();
            const double br = b[k - 1].real(), bi = b[k - 1].imag();
            f[k] = LpComplex(fr + kr * br - ki * bi, fi + kr * bi + ki * br);
            b[k] = LpComplex(br + kr * fr + ki * fi, bi + kr * fi - ki * fr);
        }
        d_prev = d;
        u_prev = u;
    }
    return ST_OK;
}

int lp_burg_extend(float* data, int32_t p, int32_t n, int32_t nfinal, bool verbose, LpComplex* a_out,
                   double* power_out)
{
    std::vector<LpComplex> a(static_cast<size_t>(p) + 1), f(static_cast<size_t>(n) + 1), b(f.size());
    double power = 0;
    if (lp_burg(data, n, p, power, a.data(), f.data(), b.data()) != ST_OK) {
        msg_print("Error in processing Burg coefficients");
        return ST_ERROR;
    }
    // Cleared beforehand so that an overflow leaves zeros, not old content, in the points it did
    // not reach.
    for (int64_t w = 2 * static_cast<int64_t>(n); w < 2 * static_cast<int64_t>(nfinal); ++w) data[w] = 0;
    if (verbose) {
        for (int32_t i = 1; i <= p; ++i) {
            const std::string c = "(" + trim(ld_double(a[i - 1].real())) + "," + trim(ld_double(a[i - 1].imag())) + ")";
            msg_print(ListRecord().text("afloc ").text(c).i(i).str());
        }
    }
    // p must not exceed n, since the first predicted point reads back to x_{n+1-p}.
    for (int32_t k = n + 1; k <= nfinal; ++k) {
        double re, im;
        predict_sum(data, k, 1, a.data(), p, re, im);
        if (overflows(re, im)) {
            msg_print("Overflow during prediction! ");
            return ST_ERROR;
        }
        data[2 * (k - 1)] = static_cast<float>(-re);
        data[2 * (k - 1) + 1] = static_cast<float>(-im);
    }
    if (a_out)
        for (int32_t i = 0; i < p; ++i) a_out[i] = a[i];
    if (power_out) *power_out = power;
    return ST_OK;
}

int lp_extend_forward(float* data, int32_t nfinal, const LpComplex* a, int32_t p, int32_t n)
{
    for (int32_t k = n + 1; k <= nfinal; ++k) {
        double re, im;
        predict_sum(data, k, 1, a, p, re, im);
        if (overflows(re, im)) {
            for (int64_t w = 2 * static_cast<int64_t>(k - 1); w < 2 * static_cast<int64_t>(nfinal); ++w) data[w] = 0;
            return ST_ERROR;
        }
        data[2 * (k - 1)] = static_cast<float>(-re);
        data[2 * (k - 1) + 1] = static_cast<float>(-im);
    }
    return ST_OK;
}

int lp_extend_backward(float* data, int32_t nfinal, const LpComplex* b, int32_t p, int32_t n)
{
    // With n = 4 and nfinal = 6, m is 2: words 0..7 move to 4..11, then point 2 is predicted from
    // points 3, 4, .. and point 1 from 2, 3, ..
    const int32_t m = nfinal - n;
    if (m <= 0) return ST_OK;
    // From the last word backwards: the ranges overlap.
    for (int64_t w = 2 * static_cast<int64_t>(n) - 1; w >= 0; --w) data[w + 2 * static_cast<int64_t>(m)] = data[w];
    for (int32_t k = m; k >= 1; --k) {
        double re, im;
        predict_sum(data, k, -1, b, p, re, im);
        if (overflows(re, im)) {
            // The front may still hold the old copy of the moved data, so it has to be cleared up
            // to and including point k.
            for (int64_t w = 0; w < 2 * static_cast<int64_t>(k); ++w) data[w] = 0;
            return ST_ERROR;
        }
        data[2 * (k - 1)] = static_cast<float>(-re);
        data[2 * (k - 1) + 1] = static_cast<float>(-im);
    }
    return ST_OK;
}

void lp_ar_spectrum(float* data, int32_t size, double power, const LpComplex* a, int32_t p, float* work)
{
    vec_fill(work, 0.0f, 2 * size);
    // Point 0 is the leading 1 of the filter and a_i goes to point i, which is why p must stay
    // below size.
    work[0] = 1;
    for (int32_t i = 1; i <= p; ++i) {
        work[2 * i] = static_cast<float>(a[i - 1].real());
        work[2 * i + 1] = static_cast<float>(a[i - 1].imag());
    }
    fft_complex(work, size, 1);
    vec_inverse_modulus(data, work, size, static_cast<float>(power));
}
