#include "proc/maxent.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "data/fft.hpp"
#include "data/mat.hpp"
#include "data/sizes.hpp"
#include "data/minim.hpp"
#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "proc/apod.hpp"
#include "proc/maxent_math.hpp"
#include "proc/processing.hpp"

MaxEntHistory g_maxent_history;
MaxEntShape g_maxent_shape;

namespace {

int32_t slot_words() { return kBuildProfile.mem_max / 8; }
int32_t buffer_words() { return kBuildProfile.mem_pro_1d; }

// What the line function needs from the iteration that calls it.
struct LineState {
    float neg_q = 0;    // its value at 0: -Q of the iteration
    int weighted = 0;   // residuals carry the WindowBuffer weights
};
LineState g_line;

// Slot 5 holds the image of the last sound iteration of this run, copied
// just before that iteration changes it (its line search is done with
// slot 5 by then): a run that diverges goes back to it.
struct KeptImage {
    bool held = false;   // slot 5 holds it
    bool empty = false;  // it is all zero
};
KeptImage g_kept;

bool all_zero(const float* f, int32_t n, float sum)
{
    return sum == 0 && std::all_of(f, f + n, [](float v) { return v == 0; });
}

void keep_image(const float* f, int32_t n)
{
    vec_copy(maxent_slot(5), f, n);
    g_kept = {true, all_zero(f, n, g_maxent.image_sum)};
}

// Why the numbers of this iteration stop the run, or "".
std::string divergence(const MaxEntParams& p, const float* f, int32_t n)
{
    const std::pair<const char*, float> numbers[] = {
        {"chi-square", p.chi2}, {"entropy", p.entropy}, {"image sum", p.image_sum}, {"lambda", p.lambda}};
    for (const auto& [name, x] : numbers)
        if (!std::isfinite(x)) return std::string(name) + (std::isnan(x) ? " is not a number" : " overflows");
    // An image that has become empty in this run has lost all it was
    // given: the rules either keep it empty or start again from a flat one.
    if (g_kept.held && !g_kept.empty && all_zero(f, n, p.image_sum)) return "the image is all zero";
    return {};
}

// M(i, j) *= w(n2+i) * w(j), in the order of mat_apply_separable_window
// but never stopped half way: an operator must give its whole result.
void separable_whole(const float* w, float* m, int32_t n1, int32_t n2)
{
    const float* f1 = w + n2;
    for (int32_t i = 0; i < n1; ++i) {
        float* row = m + int64_t(i) * n2;
        const float wi = f1[i];
        for (int32_t j = 0; j < n2; ++j) row[j] = wi * (row[j] * w[j]);
    }
}

// The forward operator of one channel before its response: the image
// transformed (at least as long as the data, so nothing is cut or filled).
void forward_1d_bare(float* out, const float* image, const MaxEntShape& s)
{
    if (out != image) vec_copy(out, image, s.n);
    fft_real(out, s.l, -1, 1);
}

// The 2D forward operator before its response: the image transformed
// (as large as the data, so its shape stays).
void forward_2d_bare(float* out, const float* image, const MaxEntShape& s)
{
    if (out != image) vec_copy(out, image, s.i1 * s.i2);
    fft_real_matrix_whole(out, s.i1, s.i2, -1, 1);
}

// The transposed operator, in place, on a residual that already carries
// the response (see residual).
void transpose_after_residual(float* x, const MaxEntShape& s)
{
    if (s.dim == 2) {
        fft_real_matrix_whole(x, s.i1, s.i2, 1, -1);
        return;
    }
    vec_fill(x + s.d, 0.0f, s.l - s.d);
    fft_real(x, s.l, 1, -1);
}

// Where the residual pass applies the response of the forward operator
// (and, for the transpose that follows, of the transposed one) itself: the
// same products, without two passes of their own. With SUMCONS off (its
// first word stays out of the response and the weights); in 1D with one
// channel and an image at least as long as the data; in 2D with an image
// the size of the data, once the residual is weighted (row by row, as the
// response goes).
bool response_in_residual(const MaxEntShape& s)
{
    const MaxEntParams& p = g_maxent;
    if (!p.filter_on || p.sumcons == 1) return false;
    if (s.dim == 2) return s.i1 == s.d1 && s.i2 == s.d2 && g_line.weighted;
    return s.nch == 1 && s.l >= s.d;
}

// out := A image - d, weighted when the iteration says so, each word times
// k; returns R.R of the unscaled residual. With keep false only R.R is
// wanted, and out is left holding A image or, when the response goes into
// this pass, the transform before it. With keep and the response in this
// pass, out holds the residual already times the response, ready for
// transpose_after_residual.
float residual(float* out, const float* image, float k, bool keep)
{
    const MaxEntShape& s = g_maxent_shape;
    const float* d = maxent_slot(4);
    float* r = keep ? out : nullptr;
    double rr = 0;
    if (response_in_residual(s)) {
        const float* q = filter_buffer();
        const float* w = g_line.weighted ? window_buffer() : nullptr;
        if (s.dim == 2) {
            // Row i: the response q(i2 + i)*q(j), the weights w(d2 + i)*w(j).
            forward_2d_bare(out, image, s);
            for (int32_t i = 0; i < s.d1; ++i) {
                const int64_t at = int64_t(i) * s.d2;
                rr += me_residual_response(r ? r + at : nullptr, out + at, q, q[s.i2 + i], keep, d + at, w,
                                           w[s.d2 + i], s.d2, k);
            }
        } else {
            forward_1d_bare(out, image, s);
            rr = me_residual_response(r, out, q, 1.0f, keep, d, w, 1.0f, s.d, k);
        }
        return float(rr);
    }
    maxent_forward(out, image, s.dim);
    const float a0 = out[0];
    if (!g_line.weighted) {
        rr = me_residual(r, out, d, s.d, k);
    } else if (s.dim == 2) {
        const float* w = window_buffer();
        for (int32_t i = 0; i < s.d1; ++i) {
            const int64_t at = int64_t(i) * s.d2;
            rr += me_residual_row(r ? r + at : nullptr, out + at, d + at, w, w[s.d2 + i], s.d2, k);
        }
    } else {
        rr = me_residual_weighted(r, out, d, window_buffer(), s.d, k);
    }
    if (g_line.weighted && g_maxent.sumcons == 1) {
        // The first word stays unweighted.
        const float* w = window_buffer();
        const float u0 = a0 - d[0];
        const float r0 = s.dim == 2 ? w[s.d2] * (u0 * w[0]) : u0 * w[0];
        if (r) r[0] = k * u0;
        rr += double(u0) * double(u0) - double(r0) * double(r0);
    }
    return float(rr);
}

// The words of slot 0 the operators see: every channel in 1D, the first
// channel's i1 x i2 image in 2D.
int32_t operator_words(const MaxEntShape& s)
{
    return s.dim == 2 ? s.i1 * s.i2 : s.n;
}

// ln N, the entropy of a flat image of N words.
float ln_words(int32_t n) { return float(std::log(double(n))); }

// The weight of the Wu correction of the target.
float wu_weight(int32_t n)
{
    const MaxEntParams& p = g_maxent;
    return p.lambda * float(n) * p.filter_norm * p.filter_norm / p.noise2;
}

bool response_used()
{
    const MaxEntParams& p = g_maxent;
    const ProcessingParams& q = g_proc;
    if (p.filter == 0) return false;
    if (p.filter != 1) return true;
    bool any = q.lb1 != 0 || q.gb1 != 0 || q.j2 != 0;
    if (g_maxent_shape.dim == 2) any = any || q.lb2 != 0 || q.gb2 != 0 || q.j1 != 0;
    return any;
}

float response_norm(const MaxEntShape& s)
{
    const float* w = filter_buffer();
    if (s.dim != 2) {
        const float e = float(me_dot(w, w, s.d * s.nch));
        return std::sqrt(e / float(s.d));
    }
    // Factors beyond the image lengths are never applied, so they are not
    // counted either.
    const int32_t n2 = std::min(s.d2, s.i2), n1 = std::min(s.d1, s.i1);
    double mean = 0;
    for (int c = 0; c < s.nch; ++c) {
        const float* f2 = w + int64_t(c) * (s.i1 + s.i2);
        const float* f1 = f2 + s.i2;
        const float e2 = float(me_dot(f2, f2, n2)), e1 = float(me_dot(f1, f1, n1));
        mean += std::sqrt(e2 * e1 / (float(s.d1) * float(s.d2)));
    }
    return float(mean / s.nch);
}

// Scales n words to mean square 1; false when they hold no energy (then
// they are scaled as if their sum of squares were n).
bool normalise_block(float* x, int32_t n)
{
    float e = float(me_dot(x, x, n));
    const bool ok = e > 0;
    if (!ok) e = float(n);
    const float f = std::sqrt(float(n) / e);
    vec_scale(x, x, f, n);
    return ok;
}

void report_channel(int c) { term_line(ListRecord().text("Channel").i(c).text(" is wrong!").str()); }

void print_report(int32_t k, const MaxEntShape& s)
{
    const MaxEntParams& p = g_maxent;
    const float ln_n = ln_words(s.n);
    term_line(" iter=" + fmt_i(k, 4) + "  chisquare=" + fmt_g(p.chi2 / float(s.d), 12, 5) +
              "  norm. entropy=" + fmt_f(p.entropy / ln_n, 8, 5) + "  conv=" + fmt_f(1.0f - p.cos_angle, 8, 5));
    term_line("  Q=" + fmt_g(p.q, 12, 5) + "  lambda=" + fmt_g(p.lambda, 12, 5) + "  step=" + fmt_f(p.step, 12, 5) +
              "  sum=" + fmt_g(p.image_sum, 12, 5));
    term_line("");
}

} // namespace

float* filter_buffer()
{
    static const std::unique_ptr<float[]> words(new float[kBuildProfile.mem_pro_1d]());
    return words.get();
}

float* maxent_slot(int k) { return area_3d() + int64_t(k) * slot_words(); }

int32_t maxent_history_length() { return std::clamp(g_maxent.iter_count, 0, HISTORY_MAX); }

MaxEntShape maxent_shape_of_current(bool rows_hold_channels)
{
    MaxEntShape s;
    const SpectralParams& sp = g_spec;
    s.dim = sp.dim == 2 ? 2 : 1;
    s.nch = std::max(1, g_maxent.nchannel);
    s.d = g_data_area.size;
    s.d1 = g_data_area.si1;
    s.d2 = g_data_area.si2;
    if (s.dim == 1) {
        s.n = sp.si1_1d;
        s.l = s.n / s.nch;
    } else {
        s.i1 = rows_hold_channels ? sp.si1_2d / s.nch : sp.si1_2d;
        s.i2 = sp.si2_2d;
        s.n = int32_t(std::min<int64_t>(size_product(s.i1, s.i2, s.nch), INT32_MAX));
    }
    return s;
}

bool maxent_shape_fits(const MaxEntShape& s)
{
    const int64_t slot = slot_words(), buf = buffer_words();
    if (s.d < 1 || s.d > slot || s.n < 1 || s.n > slot || s.nch < 1) return false;
    if (s.dim == 1) return s.n <= buf && int64_t(s.nch) * s.l == s.n && int64_t(s.nch) * s.d <= buf;
    return s.i1 >= 1 && s.i2 >= 1 && size_product(s.i1, s.i2, s.nch) == s.n &&
           int64_t(s.nch) * (int64_t(s.i1) + s.i2) <= buf && int64_t(s.d1) * s.d2 == s.d &&
           int64_t(s.d1) + s.d2 <= buf;
}

// ---- operators ---------------------------------------------------------------

void maxent_forward_1d(float* out, const float* image, const MaxEntShape& s)
{
    const MaxEntParams& p = g_maxent;
    const float* resp = filter_buffer();
    // Words of a channel that meet the data: an image shorter than the data
    // never reaches into the next channel.
    const int32_t m = std::min(s.l, s.d);
    if (out != image) vec_copy(out, image, s.n);
    for (int c = 0; c < s.nch; ++c) {
        float* x = out + int64_t(c) * s.l;
        fft_real(x, s.l, -1, 1);
        const float first = x[0];
        if (p.filter_on) vec_mul(x, x, resp + int64_t(c) * s.d, m);
        if (p.sumcons == 1) x[0] = first;
    }
    for (int c = 1; c < s.nch; ++c) vec_axpy(out, out, out + int64_t(c) * s.l, 1.0f, m);
    if (s.l < s.d) vec_fill(out + s.l, 0.0f, s.d - s.l);
}

void maxent_transpose_1d(float* image, const float* data, const MaxEntShape& s)
{
    const MaxEntParams& p = g_maxent;
    const float* resp = filter_buffer();
    const int32_t m = std::min(s.l, s.d);
    for (int c = 0; c < s.nch; ++c) {
        float* x = image + int64_t(c) * s.l;
        vec_copy_pad(x, data, s.l, s.d);
        const float first = x[0];
        if (p.filter_on) vec_mul(x, x, resp + int64_t(c) * s.d, m);
        if (p.sumcons == 1) x[0] = first;
        fft_real(x, s.l, 1, -1);
    }
}

void maxent_forward_2d(float* out, const float* image, const MaxEntShape& s)
{
    const MaxEntParams& p = g_maxent;
    forward_2d_bare(out, image, s);
    const float first = out[0];
    if (p.filter_on) separable_whole(filter_buffer(), out, s.i1, s.i2);
    if (p.sumcons == 1) out[0] = first;
    mat_change_shape(out, s.d1, s.d2, s.i1, s.i2);
}

void maxent_transpose_2d(float* image, const float* data, const MaxEntShape& s)
{
    const MaxEntParams& p = g_maxent;
    if (image != data) vec_copy(image, data, s.d);
    mat_change_shape(image, s.i1, s.i2, s.d1, s.d2);
    const float first = image[0];
    if (p.filter_on) separable_whole(filter_buffer(), image, s.i1, s.i2);
    if (p.sumcons == 1) image[0] = first;
    fft_real_matrix_whole(image, s.i1, s.i2, 1, -1);
}

void maxent_forward(float* out, const float* image, int dim)
{
    if (dim == 2)
        maxent_forward_2d(out, image, g_maxent_shape);
    else
        maxent_forward_1d(out, image, g_maxent_shape);
}

void maxent_transpose(float* image, const float* data, int dim)
{
    if (dim == 2)
        maxent_transpose_2d(image, data, g_maxent_shape);
    else
        maxent_transpose_1d(image, data, g_maxent_shape);
}

// ---- response ----------------------------------------------------------------

void maxent_prepare_filter_for(int dim, int32_t n1, int32_t n2, int32_t block, int nch)
{
    const MaxEntParams& p = g_maxent;
    const ProcessingParams& q = g_proc;
    float* w = filter_buffer();
    const int32_t buf = buffer_words();
    nch = std::max(nch, 1);
    if (p.filter == 0 || p.filter == 1) {
        if (dim == 2) {
            vec_fill(w, 1.0f, std::min(n1 + n2, buf));
        } else {
            // The response covers the data even when the image is shorter.
            n1 = std::min(std::max(n1, block), buf);
            vec_fill(w, 1.0f, n1);
        }
        if (p.filter == 0) return;
        if (dim == 2) {
            float* f2 = w;
            float* f1 = w + n2;
            if (q.lb1 != 0) apod_exponential(f2, n2, q.lb1, 1);
            if (q.gb1 != 0) apod_gaussian(f2, n2, q.gb1, 1);
            if (q.lb2 != 0) apod_exponential(f1, n1, q.lb2, 1);
            if (q.gb2 != 0) apod_gaussian(f1, n1, q.gb2, 1);
            if (q.j1 != 0) apod_jmult(f1, n1, q.j1, p.multiplet, 1);
            if (q.j2 != 0) apod_jmult(f2, n2, q.j2, p.multiplet, 1);
        } else {
            if (q.lb1 != 0) apod_exponential(w, n1, q.lb1, 1);
            if (q.gb1 != 0) apod_gaussian(w, n1, q.gb1, 1);
            if (q.j2 != 0) apod_jmult(w, n1, q.j2, p.multiplet, 1);
        }
        return;
    }
    if (p.filter != 2) return;
    if (dim == 2) {
        // Each channel's two factors are scaled to mean square 1 on their
        // own: the response is their product.
        const int32_t per = n1 + n2;
        const int blocks = per > 0 ? int(std::min<int64_t>(nch, buf / per)) : 0;
        for (int c = 0; c < blocks; ++c) {
            float* f2 = w + int64_t(c) * per;
            const bool ok2 = normalise_block(f2, n2);
            const bool ok1 = normalise_block(f2 + n2, n1);
            if (!ok1 || !ok2) report_channel(c + 1);
        }
        return;
    }
    const int blocks = block > 0 ? int(std::min<int64_t>(nch, buf / block)) : 0;
    for (int c = 0; c < blocks; ++c)
        if (!normalise_block(w + int64_t(c) * block, block)) report_channel(c + 1);
}

void maxent_prepare_filter()
{
    const MaxEntShape& s = g_maxent_shape;
    if (s.dim == 2)
        maxent_prepare_filter_for(2, s.i1, s.i2, 0, s.nch);
    else
        maxent_prepare_filter_for(1, s.n, 0, s.d, s.nch);
}

// ---- the run -------------------------------------------------------------------

float maxent_exp_limited(float x)
{
    const MaxEntParams& p = g_maxent;
    if (x < p.explim) return me_exp(x);
    return (x + 1.0f - p.explim) * p.explim_exp;
}

void maxent_init()
{
    MaxEntParams& p = g_maxent;
    const MaxEntShape& s = g_maxent_shape;
    float* f = maxent_slot(0);
    g_kept = {};   // a new image: nothing earlier to go back to
    maxent_transpose(f, maxent_slot(4), s.dim);
    p.noise2 = p.noise == 0 ? 1.0f : p.noise * p.noise;
    float lo = 0, hi = 0;
    int32_t ilo = 0, ihi = 0;
    vec_minmax(lo, hi, ilo, ihi, f, operator_words(s));
    vec_fill(f, hi * p.ivalue / float(s.n), s.n);
}

float maxent_line_function(float x)
{
    if (x == 0) return g_line.neg_q;
    const MaxEntParams& p = g_maxent;
    const MaxEntShape& s = g_maxent_shape;
    // The trial image goes where its predicted data will be, so that the
    // forward operator works in place.
    float* g = maxent_slot(5);
    // The trial image, its sum and the entropy in one pass: with A the
    // normaliser, -sum p ln p = (ln(A)*sum g - sum g ln g)/A.
    double total = 0;
    const double xlogx = me_blend_xlogx(g, maxent_slot(0), maxent_slot(3), x, s.n, total);
    const float norm = p.escale * float(total);
    const float ent = norm > 0 ? float((std::log(double(norm)) * total - xlogx) / norm) : 0.0f;
    const float chi2 = residual(g, g, 1.0f, false) / p.noise2;
    return p.lambda * chi2 - ent;
}

std::string maxent_iteration(int verbose)
{
    MaxEntParams& p = g_maxent;
    const MaxEntShape& s = g_maxent_shape;
    const int32_t n = s.n;
    float* f = maxent_slot(0);
    float* gs = maxent_slot(2);
    float* gc = maxent_slot(3);

    p.explim_exp = std::exp(p.explim);
    p.step = p.fixed_step;
    const int u = p.algo % 10;
    const int tens = p.algo / 10 % 10;
    const int h = u > 1 ? 0 : p.algo / 100 % 10;
    const bool first = p.iter_count == 0;

    // chi-square and its gradient
    g_line.weighted = first ? 0 : 1;
    const float two = 2.0f / p.noise2;
    p.chi2 = residual(gc, f, two, true) / p.noise2;
    if (response_in_residual(s)) {
        transpose_after_residual(gc, s);
    } else if (s.dim == 2 || s.nch == 1) {
        // One channel reads the data words it overwrites first: the
        // transpose can work in place, without a copy.
        maxent_transpose(gc, gc, s.dim);
    } else {
        vec_copy(gs, gc, s.d);
        maxent_transpose(gc, gs, s.dim);
    }

    // entropy and its gradient
    float sum = 0, a = 0, b = 0, c = 0;
    if (first) {
        sum = float(me_sum(f, n));
        p.entropy = ln_words(n);
        vec_fill(gs, 0.0f, n);
        c = float(me_dot(gc, gc, n));
    } else {
        MeImageSums sums;
        me_entropy_dots(f, gc, p.escale, n, gs, sums);
        sum = float(sums.sum);
        p.entropy = sums.entropy;
        a = float(sums.a);
        b = float(sums.b);
        c = float(sums.c);
    }
    p.image_sum = sum;
    const float ah = p.escale * sum;
    const float bc = b * c;
    p.cos_angle = bc == 0 ? 0.0f : a / std::sqrt(bc);

    // lambda
    if (p.lambcont != 0) {
        const float g = c == 0 ? 0.0f : std::sqrt(b / c);
        if (first) {
            // A data set already matched exactly keeps the lambda it has.
            if (p.chi2 != 0) p.lambda = (p.entropy / p.chi2) / std::sqrt(float(n));
        } else if (a != 0 && p.cos_angle > 0 && p.lambcont == 1) {
            p.lambda_trial = b / a;
        } else if (p.lambcont == 2) {
            const float den = a + g * c;
            p.lambda_trial = den == 0 ? p.lambda : (b + g * a) / den;
        } else {
            p.lambda_trial = p.lambda;
        }
    }
    if (p.lambda_trial < 0 || std::isnan(p.lambda_trial)) p.lambda_trial = 0;
    if (!first && p.lambcont != 0)
        p.lambda = (1.0f - p.increm) * p.lambda + p.increm * p.lambsp * p.lambda_trial;
    p.q = p.entropy - p.lambda * p.chi2;
    const float k = p.lambda * ah;

    const std::string why = divergence(p, f, n);
    if (!why.empty()) {
        if (g_kept.held) vec_copy(f, maxent_slot(5), n);
        return why;
    }

    const bool search = tens != 0 && p.miniter > 0 && (tens == 1 || tens == 2);

    // target image t, in the place of gC
    switch (u) {
    case 0: {
        const float cap = float(std::log(1e7));
        for (int32_t i = 0; i < n; ++i) gc[i] = std::min(-1.0f - k * gc[i], cap);
        me_exp_n(gc, n);
        break;
    }
    case 1:
        // The Wu correction below is folded into this pass; so is the step,
        // when it is the fixed one (gC is then left as it is).
        if (!search) {
            keep_image(f, n);
            me_target_blend(f, gc, p.entropy, k, p.explim, p.explim_exp, ah, h == 1 && !first, wu_weight(n), p.step,
                            n);
            return {};
        }
        me_target_limited(gc, f, p.entropy, k, p.explim, p.explim_exp, ah, h == 1 && !first, wu_weight(n), n);
        break;
    case 2:
        for (int32_t i = 0; i < n; ++i) gc[i] = f[i] + (gs[i] - p.lambda * gc[i]);
        break;
    case 3: {
        float* prev = maxent_slot(6);
        float* dir = maxent_slot(7);
        for (int32_t i = 0; i < n; ++i) gc[i] = gs[i] - p.lambda * gc[i];
        if (first) {
            vec_copy(prev, gc, n);
            vec_copy(dir, gc, n);
        } else {
            double num = 0, den = 0;
            for (int32_t i = 0; i < n; ++i) {
                num += double(gc[i]) * double(gc[i] - prev[i]);
                den += double(prev[i]) * double(prev[i]);
            }
            const float fden = float(den);
            if (fden == 0) {
                p.step = 0;
                keep_image(f, n);
                return {};
            }
            const float beta = float(num) / fden;
            vec_copy(prev, gc, n);
            vec_axpy(dir, gc, dir, beta, n);
        }
        vec_axpy(gc, f, dir, 1.0f, n);
        break;
    }
    default:
        break;
    }

    // Wu correction
    if (h == 1 && !first && u != 1) me_wu(gc, f, wu_weight(n), n);

    // step
    if (search) {
        g_line.neg_q = -p.q;
        float xmin = 0, fmin = 0;
        if (tens == 2) {
            float xa = 0, xb = p.stepmax, xc = 0, fa = 0, fb = 0, fc = 0;
            minim_bracket(xa, xb, xc, fa, fb, fc, maxent_line_function, verbose);
            minim_brent(xa, xb, std::max(xc, 0.01f), maxent_line_function, p.tolerance, p.miniter, xmin, fmin,
                        verbose);
        } else {
            minim_brent(0.0f, 0.0f, std::max(p.stepmax, 0.01f), maxent_line_function, p.tolerance, p.miniter,
                        xmin, fmin, verbose);
        }
        p.step = xmin;
    }
    keep_image(f, n);
    if (search && p.step == 0) return {};
    me_blend_positive(f, f, gc, p.step, n);
    return {};
}

std::string maxent_run(int verbose)
{
    MaxEntParams& p = g_maxent;
    MaxEntShape& s = g_maxent_shape;
    s = maxent_shape_of_current(false);
    if (p.iter == 0) p.overit = 0;

    maxent_prepare_filter();
    p.filter_on = response_used() ? 1 : 0;
    if (p.filter_on) {
        p.filter_norm = response_norm(s);
        term_line(ListRecord().text("Norme: ").r(p.filter_norm).str());
    } else {
        p.filter_norm = 1.0f;
    }
    g_kept = {};
    if (p.iter_count == 0) maxent_init();
    if (p.ndisp != 0 && g_display.clear == 1) draw_clear(s.dim == 2 ? g_windows.window_ids[2] : g_windows.window_ids[1]);

    float* f = maxent_slot(0);
    const float ln_n = ln_words(s.n);
    for (;;) {
        const int32_t k = p.iter_count;
        const std::string why = maxent_iteration(verbose);
        if (!why.empty()) return "MaxEnt stopped at iteration " + std::to_string(k) + ": " + why;
        if (k >= 0 && k < HISTORY_MAX) {
            MaxEntHistory& hst = g_maxent_history;
            hst.ent[k] = p.entropy / ln_n;
            hst.chi[k] = p.chi2 / float(s.d);
            hst.lamb[k] = p.lambda;
            hst.conv[k] = 1.0f - p.cos_angle;
            hst.step[k] = p.step;
            hst.sum[k] = p.image_sum;
        }
        p.q = p.entropy - p.lambda * p.chi2;
        if (p.step == 0) {
            term_line(ListRecord().text("concentring 0.95").str());
            const float shrink = 0.95f;
            vec_scale(f, f, shrink, s.n);
        }
        if (p.ndisp != 0 && k > 0 && k % p.ndisp == 0 && s.dim == 1 && g_display.disp1d == 1) {
            float top = 0;
            disp_show_1d(g_windows.window_ids[1], s.n, f, top, g_display.scale, 0, 0.0f, g_display.clear);
        }
        print_report(k, s);
        if (p.output == 1)
            for (int32_t i = 0; i < s.n; ++i) term_line("+" + fmt_f(f[i], 8, 2));
        p.iter_count += 1;
        if (g_interrupt) break;
        if (p.iter != 0 && p.iter_count > p.iter) break;
        if (p.overit == 1) continue;
        const float chi = p.chi2 / float(s.d);
        if (chi < 1.0f || std::isnan(chi)) break;
    }
    return {};
}
