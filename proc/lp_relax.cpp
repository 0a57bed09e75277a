/*
 * Turns polynomial roots into spectral lines, and derives relaxation rates and distances from
 * lines or data. roots_to_peaks takes position and width from each root alone, then finds the
 * amplitudes and phases of all lines together from one linear least-squares system solved by
 * LAPACK. The amplitude it writes is a line's intensity divided by its width, so
 * lp_relaxation_rate and lp_r_factor multiply the width back in. No state is kept between calls;
 * results go to the caller's arrays or the return value.
 */
#include "proc/lp_relax.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
// LAPACK's Fortran interface: arguments go by address, matrices are column-major, and the trailing
// size_t is the hidden length of the character argument.
void zgetrf_(const int* m, const int* n, LpComplex* a, const int* lda, int* ipiv, int* info);
void zgecon_(const char* norm, const int* n, const LpComplex* a, const int* lda, const double* anorm, double* rcond,
             LpComplex* work, double* rwork, int* info, size_t norm_len);
void zgetrs_(const char* trans, const int* n, const int* nrhs, const LpComplex* a, const int* lda, const int* ipiv,
             LpComplex* b, const int* ldb, int* info, size_t trans_len);
}

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegree = 0.017453294;     // one degree in radians, as the tables keep it
constexpr double kRadianDeg = 57.295776;

// Sum of r^k for k = 0..n-1.
LpComplex geometric_sum(LpComplex r, int32_t n)
{
    // The closed form divides by r - 1, so r = 1 needs its own answer. For r = 2 and n = 3 it
    // gives (8 - 1) / (2 - 1) = 7 = 1 + 2 + 4.
    if (r == 1.0) return (double)n;
    // r^n through its modulus and angle: the angle is then exact to
    // rounding, where repeated complex products would drift.
    const LpComplex rn = std::polar(std::pow(std::abs(r), (double)n), n * std::arg(r));
    return (rn - 1.0) / (r - 1.0);
}

} // namespace

RootPeaksStatus roots_to_peaks(const LpComplex* roots, int m, const float* data, int32_t npoints, double size,
                               double tau, const RootPeakColumns& out, int* ipvt, double& deviation)
{
    if (m == 0) return RootPeaksStatus::no_roots;
    std::vector<double> pos(m), wid(m);
    for (int i = 0; i < m; ++i) {
        const LpComplex z = roots[i];
        if (z == 0.0) return RootPeaksStatus::null_root;
        // Roots next to the positive real axis go to size from either side of it; the general
        // formula would send a slightly negative imaginary part to about 0 instead.
        if (z.real() == 0)
            pos[i] = z.imag() >= 0 ? 0.75 * size : 0.25 * size;
        else if (z.real() > 0 && std::fabs(z.imag()) < 1e-7)
            pos[i] = size;
        else
            pos[i] = size * (1 - roots_frequency(z, 1.0));
        // A root inside the unit circle gives a positive width, one outside it a negative width.
        wid[i] = -std::log(std::abs(z)) * size / M_PI;
    }

    // Normal equations of the fit: G(j, i) = sum_k (conj(z_j) z_i)^k,
    // y_j = sum_k conj(z_j)^(k-1) x_k.
    std::vector<LpComplex> g((size_t)m * m), y(m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) g[(size_t)i * m + j] = geometric_sum(std::conj(roots[j]) * roots[i], npoints);
    for (int j = 0; j < m; ++j) {
        const LpComplex w = std::conj(roots[j]);
        LpComplex s = 0;
        // Horner from the last point back: with two points s is x_2, then x_2 w + x_1, so no
        // powers need storing.
        for (int32_t k = npoints - 1; k >= 0; --k) s = s * w + LpComplex(data[2 * k], data[2 * k + 1]);
        y[j] = s;
    }

    // The 1-norm has to be taken now: zgetrf_ overwrites g with its factors, and zgecon_ needs the
    // norm of the matrix before that.
    double anorm = 0;
    for (int i = 0; i < m; ++i) {
        double col = 0;
        for (int j = 0; j < m; ++j) col += std::abs(g[(size_t)i * m + j]);
        anorm = std::max(anorm, col);
    }
    const int n = m;
    int info = 0;
    zgetrf_(&n, &n, g.data(), &n, ipvt, &info);
    double rcond = 0;
    // A zero pivot or a norm that is not finite leaves rcond at 0, which the test below reports as
    // singular. Two equal roots give two equal columns and hence a singular matrix.
    if (info == 0 && std::isfinite(anorm)) {
        std::vector<LpComplex> work(2 * (size_t)m);
        std::vector<double> rwork(2 * (size_t)m);
        zgecon_("1", &n, g.data(), &n, &anorm, &rcond, work.data(), rwork.data(), &info, 1);
        if (info != 0) rcond = 0;
    }
    if (!std::isfinite(rcond) || rcond + 1.0 == 1.0) return RootPeaksStatus::singular;
    const int one = 1;
    // The solution replaces y, which from here on holds the complex coefficients c_j of the lines.
    zgetrs_("N", &n, &one, g.data(), &n, ipvt, y.data(), &n, &info, 1);
    const std::vector<LpComplex>& c = y;

    // Residual of the fitted model, powers carried along the points.
    std::vector<LpComplex> pw(m, 1.0);
    double sum2 = 0;
    for (int32_t k = 0; k < npoints; ++k) {
        LpComplex model = 0;
        for (int j = 0; j < m; ++j) {
            model += c[j] * pw[j];
            pw[j] *= roots[j];
        }
        sum2 += std::norm(LpComplex(data[2 * k], data[2 * k + 1]) - model);
    }
    deviation = std::sqrt(sum2) / npoints;

    for (int i = 0; i < m; ++i) {
        out.position[i] = (float)pos[i];
        out.width[i] = (float)wid[i];
        out.amplitude[i] = (float)(std::abs(c[i]) * std::exp(-tau * wid[i]) / wid[i]);
        // The delay moves each line by a fraction of a cycle; that fraction
        // is turned into radians before it comes off the angle.
        const double cycles = pos[i] * tau;
        double ph = std::arg(c[i]) - kTwoPi * (cycles - std::trunc(cycles));
        // The angle lies within pi and the fraction within one turn, so ph stays inside 3 pi and a
        // single turn brings it back into range.
        if (ph > M_PI) ph -= kTwoPi;
        if (ph < -M_PI) ph += kTwoPi;
        out.phase[i] = (float)(ph * kRadianDeg);
    }
    return RootPeaksStatus::ok;
}

double lp_relaxation_rate(const float* phases, const float* widths, const float* amplitudes, int n, double sw)
{
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double w = widths[i];
        const float ac = (float)(amplitudes[i] * std::cos(kDegree * phases[i]));
        sum += (M_PI * w / sw) * (w * ac);
    }
    return sum;
}

RFactor lp_r_factor(const float* data, int32_t npoints, double size, const float* phases, const float* widths,
                    const float* amplitudes, const float* positions, int n)
{
    RFactor res;
    double diff_sum = 0;
    double data_sum = 0;
    for (int32_t k = 1; k <= npoints; ++k) {
        const double h = k - 1;
        double model = 0;
        for (int j = 0; j < n; ++j) {
            const double w = widths[j];
            const double angle = h * (kTwoPi * (size - positions[j]) / size - M_PI) + kDegree * phases[j];
            model += (double)amplitudes[j] * w * std::exp(-h * w * M_PI / size) * std::cos(angle);
        }
        // The angle above has pi taken off per point, and this sign change at odd h puts it back.
        // A line at size / 2 with phase 0 has angle 0 at h = 1; the flip makes it negative, as
        // cos(pi) requires.
        if (k % 2 == 0) model = -model;
        const double x = data[2 * (k - 1)];
        res.chi2 += (model - x) * (model - x);
        diff_sum += std::fabs(model - x);
        data_sum += std::fabs(x);
    }
    // chi2 is valid even when the data are null; only the ratio would divide by zero.
    if (data_sum == 0)
        res.data_null = true;
    else
        res.r = diff_sum / data_sum;
    return res;
}

double lp_slope(const float* data, int32_t k, double sw)
{
    double sum = 0;
    for (int32_t i = 1; i <= k; ++i) sum += (double)i * data[i - 1];
    // The sum of i^2 is den / 6, which is where the 6 comes from. For data s, 2s and k = 2, sum is
    // 5s, den is 30 and the result is -sw * s.
    const double den = (double)k * ((double)k + 1) * (2.0 * k + 1);
    return -6.0 * sw * sum / den;
}

double lp_pair_factor(int meth)
{
    // The 0 for other codes makes lp_distance return 0 when it is passed on with a nonzero rate.
    switch (meth) {
    case 0: return 1.0;
    case 1: return std::sqrt(3.0);
    case 2: return 3.0;
    default: return 0.0;
    }
}

double lp_distance(double calib_distance, double calib_rate, double factor, double rate)
{
    // Rates fall with the sixth power of the distance: a rate 64 times below calib_rate * factor
    // doubles the distance. The ratio must not be negative, or pow gives NaN.
    return calib_distance * std::pow(calib_rate * factor / rate, 1.0 / 6.0);
}

void lp_mirror_fid(float* data, int32_t size, int32_t skip)
{
    const int32_t front = size - skip;
    // The ranges overlap, so the copy runs from the end. With size = 8 and skip = 2, front is 6:
    // the data move to words 6..13, and words 0..5 receive points 4, 3, 2 conjugated, so point 1
    // is not doubled. skip must be even to keep real and imaginary parts paired.
    std::copy_backward(data, data + size, data + front + size);
    const int32_t points = size / 2;
    for (int32_t p = 0; p < front / 2; ++p) {
        const float* src = data + front + 2 * (points - 1 - p);
        data[2 * p] = src[0];
        data[2 * p + 1] = -src[1];
    }
}
