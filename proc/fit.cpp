/*
 * Turns peak tables into one flat parameter vector, models the data as a sum of lines, and refines
 * chosen parameters by damped least squares. Packing fills g_fit and its used length ma, the
 * fitter calls a model and its derivatives through the FitProblem for each point, and the
 * unpacking functions write the result back to the tables. Model calls may alter the parameters
 * they are given, since they make widths positive and replace unknown shapes. Packing may also
 * lower the peak count, and the lowered count is the one to use when unpacking.
 */
#include "proc/fit.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/peaks.hpp"

extern "C" {
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgecon_(const char* norm, const int* n, const float* a, const int* lda, const float* anorm, float* rcond,
             float* work, int* iwork, int* info, size_t norm_len);
void sgetrs_(const char* trans, const int* n, const int* nrhs, const float* a, const int* lda, const int* ipiv,
             float* b, const int* ldb, int* info, size_t trans_len);
}

int32_t fit_vector_size()
{
    // The extra 1 is the slot for the row length that follows the last 2D peak.
    return std::max(kBuildProfile.peak_max(), 6 * kBuildProfile.fit2d_peak_max() + 1);
}

FitVector g_fit = [] {
    FitVector v;
    v.a.assign((size_t)fit_vector_size(), 0.0f);
    return v;
}();

// ---- packing -------------------------------------------------------------------

namespace {

// The count is changed in the caller's variable, so later loops and the unpacking see the cut
// value: 300 peaks against a limit of 256 become 256. The test for an empty table comes after the
// cut and also catches negative counts.
int cut_count(int32_t& count, int32_t limit)
{
    if (count > limit) {
        msg_print(ListRecord().text("Peak table truncated to").i(limit).text(" peaks").str());
        count = limit;
    }
    if (count <= 0) {
        msg_print("Peak-Table empty !");
        return ST_ERROR;
    }
    return ST_OK;
}

// The models stop summing at a shape they don't know, so an unset shape has to be replaced before
// the fit.
float shape_or_lorentz(float t) { return t == SHAPE_UNKNOWN ? (float)SHAPE_LORENTZ : t; }

} // namespace

int fit_table_to_params_1d(int32_t& count)
{
    if (cut_count(count, kBuildProfile.fit_max) != ST_OK) return ST_ERROR;
    const PeakTable1D& t = g_pk1d;
    float* a = g_fit.a.data();
    for (int32_t k = 0; k < count; ++k) {
        a[4 * k] = t.pk1d_a[k];
        a[4 * k + 1] = t.pk1d_f[k];
        a[4 * k + 2] = t.pk1d_w[k];
        a[4 * k + 3] = shape_or_lorentz(t.pk1d_t[k]);
    }
    // ma counts the values in use, not the size of the vector: 3 peaks give 12.
    g_fit.ma = 4 * count;
    return ST_OK;
}

int fit_table_to_params_2d(int32_t& count, int32_t n_row)
{
    if (cut_count(count, kBuildProfile.fit2d_peak_max()) != ST_OK) return ST_ERROR;
    const PeakTable2D& t = g_pk2d;
    float* a = g_fit.a.data();
    for (int32_t k = 0; k < count; ++k) {
        a[6 * k] = t.pk2d_a[k];
        a[6 * k + 1] = t.pk2d_f2f[k];
        a[6 * k + 2] = t.pk2d_f2w[k];
        a[6 * k + 3] = t.pk2d_f1f[k];
        a[6 * k + 4] = t.pk2d_f1w[k];
        a[6 * k + 5] = shape_or_lorentz(t.pk2d_t[k]);
    }
    // The row length sits behind the peaks because the 2D models look for it at a[ma - 1]. It is a
    // constant of the model: its derivative stays 0, so it doesn't belong among the fitted
    // indices.
    a[6 * count] = (float)n_row;
    g_fit.ma = 6 * count + 1;
    return ST_OK;
}

// Only amplitude, position and width go back; the shape in the table is left alone, even where
// packing replaced an unknown one. The count is not checked again here.
void fit_params_to_table_1d(int32_t count, int verbose)
{
    PeakTable1D& t = g_pk1d;
    const float* a = g_fit.a.data();
    if (verbose == 1) {
        msg_print_int("Number of peak :", count);
        msg_print("Final values :");
    }
    for (int32_t k = 0; k < count; ++k) {
        t.pk1d_a[k] = a[4 * k];
        t.pk1d_f[k] = a[4 * k + 1];
        t.pk1d_w[k] = a[4 * k + 2];
        if (verbose == 1) msg_print(ListRecord().i(k + 1).r(t.pk1d_f[k]).r(t.pk1d_w[k]).r(t.pk1d_a[k]).str());
    }
}

void fit_params_to_table_2d(int32_t count, int verbose)
{
    PeakTable2D& t = g_pk2d;
    const float* a = g_fit.a.data();
    if (verbose == 1) {
        msg_print_int("Number of peak :", count);
        msg_print("Final values :");
    }
    // The vector holds the F2 pair before the F1 pair, the same order as in packing; the two loops
    // must change together.
    for (int32_t k = 0; k < count; ++k) {
        t.pk2d_a[k] = a[6 * k];
        t.pk2d_f2f[k] = a[6 * k + 1];
        t.pk2d_f2w[k] = a[6 * k + 2];
        t.pk2d_f1f[k] = a[6 * k + 3];
        t.pk2d_f1w[k] = a[6 * k + 4];
        if (verbose == 1)
            msg_print(ListRecord().i(k + 1).r(t.pk2d_f2f[k]).r(t.pk2d_f2w[k]).r(t.pk2d_a[k]).r(t.pk2d_f1f[k])
                          .r(t.pk2d_f1w[k]).str());
    }
}

// ---- lines and models -------------------------------------------------------------

namespace {

// About 1.665. It makes w the full width at half height: at x - x0 = w / 2, u is sqrt(ln 2) and
// exp(-u * u) is 0.5.
const float kGaussC = (float)(2.0 * std::sqrt(std::log(2.0)));

} // namespace

// The width must not be 0: at the line's centre the quotient would be 0 / 0 and the result NaN.
// The same holds for the other line functions.
float fit_gauss(float a0, float x0, float w, double x)
{
    const double u = kGaussC * (x - x0) / w;
    const float e = (float)std::exp(-u * u);
    return a0 * e;
}

float fit_lorentz(float a0, float x0, float w, double x)
{
    // Half a width from the centre u is 1, which gives a0 / 2.
    const double u = 2.0 * (x - x0) / w;
    return (float)(a0 / (1.0 + u * u));
}

void fit_gauss_derivatives(float a0, float x0, float w, double x, float d[3])
{
    const double u = kGaussC * (x - x0) / w;
    const float e = (float)std::exp(-u * u);
    // b is the factor shared by the position and width derivatives: the chain rule multiplies it
    // by kGaussC for x0 and by u for w.
    const double b = u * 2.0 * e * a0 / w;
    d[0] = e;
    d[1] = (float)(b * kGaussC);
    d[2] = (float)(u * b);
}

void fit_lorentz_derivatives(float a0, float x0, float w, double x, float d[3])
{
    const double u = 2.0 * (x - x0) / w;
    const double l = 1.0 / (1.0 + u * u);
    // With a0 = 1, w = 2 and x - x0 = 1, u is 1, l is 0.5 and b is 0.25, so the derivatives are
    // 0.5, 0.5 and 0.25.
    const double b = 2.0 * u * l * l * a0 / w;
    d[0] = (float)l;
    d[1] = (float)(2.0 * b);
    d[2] = (float)(u * b);
}

namespace {

// One peak of 4 values (amplitude, position, width, shape) at x. False for
// a shape that is neither Gauss nor Lorentz (reported, set to Lorentz).
bool line_value(float* p, double x, float& y, const char* who)
{
    // A fit step can push a width below 0. The line's value depends only on its square, but the
    // width derivative changes sign with it, so the positive value is stored back for later calls
    // too.
    p[2] = std::fabs(p[2]);
    if (p[3] == SHAPE_GAUSS) y = fit_gauss(p[0], p[1], p[2], x);
    else if (p[3] == SHAPE_LORENTZ) y = fit_lorentz(p[0], p[1], p[2], x);
    else {
        msg_print(std::string("ERROR in sub. ") + who);
        p[3] = SHAPE_LORENTZ;
        return false;
    }
    return true;
}

bool line_derivatives(float* p, double x, float d[3], const char* who)
{
    p[2] = std::fabs(p[2]);
    if (p[3] == SHAPE_GAUSS) fit_gauss_derivatives(p[0], p[1], p[2], x, d);
    else if (p[3] == SHAPE_LORENTZ) fit_lorentz_derivatives(p[0], p[1], p[2], x, d);
    else {
        msg_print(std::string("ERROR in sub. ") + who);
        p[3] = SHAPE_LORENTZ;
        return false;
    }
    return true;
}

} // namespace

// Stopping at an unknown shape keeps the sum of the peaks before it. As line_value has by then set
// that shape to Lorentz, the next call with the same vector includes the peak.
float fit_model_1d(int32_t ma, float* a, double x)
{
    double y = 0;
    for (int32_t k = 0; k + 4 <= ma; k += 4) {
        float v = 0;
        if (!line_value(a + k, x, v, "FLOGAU")) break;
        y += v;
    }
    return (float)y;
}

// dyda needs room for ma values. Only three of each group of four are written; the shape's entry
// keeps the 0 from the fill, so a shape cannot be fitted as a variable.
void fit_model_derivatives_1d(int32_t ma, float* a, double x, float* dyda)
{
    std::fill(dyda, dyda + ma, 0.0f);
    for (int32_t k = 0; k + 4 <= ma; k += 4)
        if (!line_derivatives(a + k, x, dyda + k, "DFLOGAU")) break;
}

namespace {

// The column and row of a 2D abscissa N*row + column.
void split_2d(double x, float n, double& col, double& row)
{
    // With n = 32, x = 100 splits into row 3 and column 4. Columns must stay below n: column 32 of
    // row 3 would be 128 and come back as column 0 of row 4.
    col = std::fmod(x, (double)n);
    row = std::trunc(x / n);
}

} // namespace

float fit_model_2d(int32_t ma, float* a, double x)
{
    double col = 0, row = 0;
    split_2d(x, a[ma - 1], col, row);
    double y = 0;
    // The bound ma - 1 keeps the row length out of the peak groups.
    for (int32_t k = 0; k + 6 <= ma - 1; k += 6) {
        // The 2D line is a product of two 1D lines of the same shape. Both get amplitude 1 so that
        // the real amplitude enters just once, in the product below.
        float f2p[4] = {1, a[k + 1], a[k + 2], a[k + 5]}, f1p[4] = {1, a[k + 3], a[k + 4], a[k + 5]};
        float f2 = 0, f1 = 0;
        const bool ok = line_value(f2p, col, f2, "FLOGAU") && line_value(f1p, row, f1, "FLOGAU");
        // line_value corrected the widths in the local copies only, so they are carried back to
        // the parameters here, before the early exit.
        a[k + 2] = f2p[2];
        a[k + 4] = f1p[2];
        if (!ok) {
            // The shape was repaired in a local copy; without this line the same peak would fail
            // again at the next point.
            a[k + 5] = SHAPE_LORENTZ;
            break;
        }
        y += (double)a[k] * f2 * f1;
    }
    return (float)y;
}

void fit_model_derivatives_2d(int32_t ma, float* a, double x, float* dyda)
{
    std::fill(dyda, dyda + ma, 0.0f);
    double col = 0, row = 0;
    split_2d(x, a[ma - 1], col, row);
    for (int32_t k = 0; k + 6 <= ma - 1; k += 6) {
        float f2p[4] = {1, a[k + 1], a[k + 2], a[k + 5]}, f1p[4] = {1, a[k + 3], a[k + 4], a[k + 5]};
        float f2 = 0, f1 = 0, d2[3], d1[3];
        // The && chain stops at the first failure, so d2 and d1 may be unset when ok is false; the
        // break below comes before they are read.
        const bool ok = line_value(f2p, col, f2, "FLOGAU") && line_value(f1p, row, f1, "FLOGAU") &&
                        line_derivatives(f2p, col, d2, "DFLOGAU") && line_derivatives(f1p, row, d1, "DFLOGAU");
        a[k + 2] = f2p[2];
        a[k + 4] = f1p[2];
        if (!ok) {
            a[k + 5] = SHAPE_LORENTZ;
            break;
        }
        const float amp = a[k];
        // Product rule: each derivative is the amplitude times the derivative along one axis times
        // the line along the other. The amplitude's own derivative is just f2 * f1.
        dyda[k] = f2 * f1;
        dyda[k + 1] = f1 * amp * d2[1];
        dyda[k + 2] = f1 * amp * d2[2];
        dyda[k + 3] = f2 * amp * d1[1];
        dyda[k + 4] = f2 * amp * d1[2];
    }
}

// ---- Levenberg-Marquardt ------------------------------------------------------------

namespace {

// Holds the state of one fit. alpha, beta and chi2 belong to the last accepted parameters, while
// the _try members belong to the step under test and replace them only if chi-square falls. The
// problem and lista are referenced, not copied, so both must outlive the object.
struct Fitter {
    const FitProblem& p;
    int32_t ma, mfit;
    const int32_t* lista;
    std::vector<double> alpha, beta;     // mfit x mfit (column-major), mfit
    std::vector<double> alpha_try, beta_try;
    std::vector<float> work, step, a_try, dyda;
    std::vector<int> ipiv, iwork;
    // sgecon needs 4n floats of workspace, and n integers in iwork.
    std::vector<float> lapack_work;
    double chi2 = 0, lambda = -1;

    Fitter(const FitProblem& prob, int32_t ma_, const int32_t* l, int32_t mf)
        : p(prob), ma(ma_), mfit(mf), lista(l), alpha((size_t)mf * mf), beta(mf), alpha_try((size_t)mf * mf),
          beta_try(mf), work((size_t)mf * mf), step(mf), a_try(ma_), dyda(ma_), ipiv(mf), iwork(mf),
          lapack_work(4 * (size_t)mf)
    {
    }

    // Curvature, gradient and chi-square at a.
    double mrqcof(float* a, std::vector<double>& al, std::vector<double>& be)
    {
        std::fill(al.begin(), al.end(), 0.0);
        std::fill(be.begin(), be.end(), 0.0);
        double chi = 0;
        std::vector<double> wt(mfit);
        for (int32_t i = 0; i < p.npts; ++i) {
            // The noise must not be 0. Weight 1 with noise 2 gives wi = 0.5, so the squared
            // residual counts with 0.25.
            const double wi = (double)p.weight[i] / p.noise;
            const double w = wi * wi;
            // The model runs before the derivatives at each point, and both may rewrite widths or
            // shapes in a.
            const float ymod = p.model(ma, a, p.x[i]);
            p.derivatives(ma, a, p.x[i], dyda.data());
            const double dy = (double)p.y[i] - ymod;
            // lista holds indices from 1, hence the - 1 wherever it is used to address a or dyda.
            for (int32_t j = 0; j < mfit; ++j) wt[j] = dyda[lista[j] - 1] * w;
            for (int32_t j = 0; j < mfit; ++j) {
                if (wt[j] == 0) continue;
                double* col = al.data() + (size_t)j * mfit;   // row j of the lower triangle, kept as column j
                for (int32_t k = 0; k <= j; ++k) col[k] += wt[j] * dyda[lista[k] - 1];
                be[j] += dy * wt[j];
            }
            chi += dy * dy * w;
        }
        // Only half of the symmetric matrix was summed; the general LU routines read all of it, so
        // the other half is mirrored.
        for (int32_t j = 0; j < mfit; ++j)
            for (int32_t k = 0; k < j; ++k) al[(size_t)k * mfit + j] = al[(size_t)j * mfit + k];
        if (p.debug == 1) {
            msg_print("MRQCOF");
            msg_print_real("Chi2 :", (float)chi);
        }
        if (p.verbose > 0) {
            double norm = 0;
            for (int32_t j = 0; j < mfit; ++j) {
                msg_print_real("matb(i) =", (float)be[j]);
                norm += be[j] * be[j];
            }
            msg_print_int("adj     =", mfit);
            msg_print_real("norm of the derivative :", (float)std::sqrt(norm));
        }
        return chi;
    }

    // Completes lista; false (reported) on a repeated or foreign index.
    bool init(float* a, int32_t* full_list)
    {
        if (p.debug == 1) msg_print("MRQMIN: init");
        std::vector<char> used(ma, 0);
        for (int32_t j = 0; j < mfit; ++j) {
            const int32_t k = full_list[j];
            if (k < 1 || k > ma || used[k - 1]) {
                msg_print("*** MRQMIN: failure in index");
                return false;
            }
            used[k - 1] = 1;
        }
        int32_t n = mfit;
        // Appends the parameters that are not fitted: with ma = 4 and lista = {2, 3} the list
        // becomes {2, 3, 1, 4}. report relies on this, as its last row may read past mfit.
        for (int32_t k = 1; k <= ma; ++k)
            if (!used[k - 1]) full_list[n++] = k;
        if (n != ma) {
            msg_print("*** MRQMIN: failure in index - 2");
            return false;
        }
        // The starting chi-square must be known before the first step, which is judged against it.
        lambda = 1.0;
        chi2 = mrqcof(a, alpha, beta);
        return true;
    }

    // One step; with lambda 0 only the factorisation.
    void step_once(float* a)
    {
        // Works on a single precision copy because the factorisation overwrites its input, while
        // alpha is needed again if the step is rejected.
        for (size_t k = 0; k < work.size(); ++k) work[k] = (float)alpha[k];
        for (int32_t j = 0; j < mfit; ++j) {
            const float d = work[(size_t)j * mfit + j];
            // The damping scales the diagonal by 1 + lambda: lambda 1 doubles it. A large lambda
            // gives short steps close to the scaled gradient, a small one nearly the full
            // Gauss-Newton step.
            work[(size_t)j * mfit + j] = (float)(d + lambda * d);
            step[j] = (float)beta[j];
        }
        const int n = mfit;
        int info = 0;
        float anorm = 0;
        // The largest column sum is the 1-norm sgecon asks for. It has to be taken now, before
        // sgetrf replaces the matrix by its factors.
        for (int32_t c = 0; c < mfit; ++c) {
            float s = 0;
            for (int32_t r = 0; r < mfit; ++r) s += std::fabs(work[(size_t)c * mfit + r]);
            anorm = std::max(anorm, s);
        }
        float rcond = 0;
        sgetrf_(&n, &n, work.data(), &n, ipiv.data(), &info);
        // A singular factor counts as a zero condition.
        if (info == 0) {
            sgecon_("1", &n, work.data(), &n, &anorm, &rcond, lapack_work.data(), iwork.data(), &info, 1);
            if (info != 0) rcond = 0;
        }
        if (p.debug == 1) msg_print_real("Inversion of Hessian - Rcond :", rcond);
        if (rcond == 0 || !std::isfinite(rcond)) {
            // Without a usable inverse, step still holds beta, which points downhill in
            // chi-square; a hundredth of it is tried instead of a solved step.
            for (float& s : step) s *= 0.01f;
            if (p.verbose > 0 || p.debug == 1) msg_print("Singularity in LEVENBERG/SGECO !");
        } else {
            const int one = 1;
            // Solves in place: step goes in as the gradient term and comes out as the parameter
            // changes.
            sgetrs_("N", &n, &one, work.data(), &n, ipiv.data(), step.data(), &n, &info, 1);
        }
        if (p.debug == 1) {
            msg_print("Step in parameter:  (not in log file)");
            ListRecord r;
            for (float s : step) r.r(s);
            term_line(r.str());
        }
        // Leaves before a trial is made, so the closing call with lambda 0 changes neither the
        // parameters nor chi2.
        if (lambda == 0) return;
        // The whole vector is copied since the model also needs the fixed values, such as shapes
        // and the row length.
        std::copy(a, a + ma, a_try.begin());
        for (int32_t j = 0; j < mfit; ++j) a_try[lista[j] - 1] = a[lista[j] - 1] + step[j];
        const double chi_try = mrqcof(a_try.data(), alpha_try, beta_try);
        // The comparison is strict and a NaN fails it, so an equal or undefined chi-square counts
        // as a rejected step.
        if (chi_try < chi2) {
            if (p.debug == 1) msg_print("MRQMIN Progress");
            lambda *= 0.1;
            chi2 = chi_try;
            // The trial matrices were computed at the new parameters, so swapping them in saves
            // another pass over the data.
            alpha.swap(alpha_try);
            beta.swap(beta_try);
            for (int32_t j = 0; j < mfit; ++j) a[lista[j] - 1] = a_try[lista[j] - 1];
        } else {
            if (p.debug == 1) msg_print("MRQMIN Retry");
            // From lambda 1, a rejected step leads to 10 and an accepted one to 0.1. The next call
            // repeats the solve from the same alpha and beta with the stronger damping.
            lambda *= 10;
        }
    }
};

void report(const Fitter& f, const float* a, const int32_t* lista, int32_t count, double delta, bool first)
{
    msg_print("***************************");
    if (first) msg_print("Initial values :");
    msg_print_int("iter :", count);
    msg_print_real("chi2 :", (float)f.chi2);
    msg_print_real("deltachi2 :", (float)delta);
    msg_print_real("lambda :", (float)f.lambda);
    msg_print("parameters :");
    for (int32_t j = 0; j < f.mfit; j += 3) {
        ListRecord r;
        for (int32_t k = j; k < j + 3 && k < f.ma; ++k) r.r(a[lista[k] - 1]);
        msg_print(r.str());
    }
    msg_print("");
}

} // namespace

int fit_levenberg_marquardt(const FitProblem& p, float* a, int32_t ma, int32_t* lista, int32_t mfit, float& chi2)
{
    if (ma > kBuildProfile.fit_max) {
        msg_print_int("max variables allowed", kBuildProfile.fit_max);
        return ST_ERROR;
    }
    Fitter f(p, ma, lista, mfit);
    if (!f.init(a, lista)) return ST_ERROR;
    int32_t count = 1;
    // Starts above a positive tolerance so that the loop is entered.
    double delta = 2.0 * p.tolerance;
    if (p.verbose > 0) report(f, a, lista, count, delta, true);
    // count starts at 1, so at most p.iter steps are made, rejected ones included, and an iter of
    // 0 makes none.
    while (f.lambda != 0 && delta >= p.tolerance && count <= p.iter) {
        if (g_interrupt) break;   // the last accepted parameters stay
        const double old = f.chi2;
        f.step_once(a);
        // A rejected step is given twice the tolerance so that it isn't taken for convergence.
        // With tolerance 0.01, a fall from 5.000 to 4.995 ends the fit, while no fall at all leads
        // to another try. A tolerance of 0 leaves the iteration limit or an interrupt to end it.
        delta = f.chi2 < old ? old - f.chi2 : 2.0 * p.tolerance;
        ++count;
        if (p.verbose > 0) report(f, a, lista, count, delta, false);
    }
    // Reached after an interrupt as well, so an interrupted fit also returns ST_OK with the
    // chi-square of its last accepted step.
    f.lambda = 0;
    f.step_once(a);
    chi2 = (float)f.chi2;
    return ST_OK;
}
