/*
 * Finds the baseline of a line without pivots and subtracts it. bcorr_auto_vector repeats
 * bcorr_pass on w.v until the estimate is small enough. A pass smooths a mean-free copy, marks the
 * points in w.m as baseline (1) or signal (0), cuts the line into segments, turns w.m from marks
 * into baseline values, and builds from them the estimate in w.w4 that is subtracted. The stages
 * share the vectors of one BcorrWork and overwrite them, also as scratch, so their order matters.
 */
#include "proc/bcorr_auto.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"

BaselineParams g_baseline;

namespace {

bool is_base(float x) { return x == 1.0f; }
bool is_signal(float x) { return x == 0.0f; }
// Several settings pack one switch per decimal digit: digit(110, 10) is 1 and digit(110, 1) is 0.
int digit(int32_t value, int32_t place) { return static_cast<int>((value / place) % 10); }

// Sum of a window that only moves forward, kept as a running sum: each
// point enters and leaves once; a jump past itself (or a step back)
// starts it again.
struct SlidingSum {
    const float* x;
    int32_t lo = 0, hi = 0;   // [lo, hi), 0-based
    double sum = 0;
    double mean(int32_t nlo, int32_t nhi)
    {
        // Moving from [2,5) to [4,7) adds x[5] and x[6] and drops x[2] and x[3]. A window that
        // shares nothing with the old one, or moves back, cannot be reached that way and starts
        // from an empty sum.
        if (nlo >= hi || nlo < lo || nhi < hi) {
            lo = hi = nlo;
            sum = 0;
        }
        while (hi < nhi) sum += x[hi++];
        while (lo < nlo) sum -= x[lo++];
        return hi > lo ? sum / (hi - lo) : 0.0;
    }
};

// M_j := value where a point of t within +-h has that value; t is a copy.
void spread(const float* t, float* m, int32_t n, int32_t h, float value)
{
    // The start values lie h + 2 points away from the first and the last point, so nothing is
    // marked before a real hit. They are 64-bit because h can be as large as 2147483647.
    int64_t last = -(int64_t(h) + 1) - 1;
    for (int32_t j = 0; j < n; ++j) {
        // The test reads the copy t: reading m would let freshly marked points spread further.
        // With h = 1 and value 1, 0 0 1 0 0 becomes 0 1 1 1 0.
        if (t[j] == value) last = j;
        if (j - last <= h) m[j] = value;
    }
    int64_t next = int64_t(n) + h + 1;
    for (int32_t j = n - 1; j >= 0; --j) {
        if (t[j] == value) next = j;
        if (next - j <= h) m[j] = value;
    }
}

// Legendre polynomials of degree 0..degre at x, with their first
// derivatives.
void legendre(double x, int32_t degre, double* p, double* dp)
{
    p[0] = 1;
    dp[0] = 0;
    if (degre >= 1) {
        p[1] = x;
        dp[1] = 1;
    }
    // The usual three-term recurrence, with the derivative from the product rule. For k = 2, pk =
    // 1.5 and qk = -0.5, so p[2] = 1.5x*x - 0.5 and dp[2] = 3x. Both arrays need degre + 1
    // elements.
    for (int32_t k = 2; k <= degre; ++k) {
        const double pk = (2.0 * k - 1) / k, qk = (1.0 - k) / k;
        p[k] = pk * x * p[k - 1] + qk * p[k - 2];
        dp[k] = pk * (x * dp[k - 1] + p[k - 1]) + qk * dp[k - 2];
    }
}

double grid_x(int32_t j, int32_t nn)   // abscissa of grid point j (1-based)
{
    // Maps points 1..nn evenly onto -1..1: for nn = 5, j = 1, 3 and 5 give -1, 0 and 1. A single
    // point sits at 0.
    return nn > 1 ? (2.0 * j - nn - 1) / (nn - 1) : 0.0;
}

// R of the QR factorisation of the sampled polynomials 0..d (the basis
// vectors, len points), by Givens rotations taking in one point at a time:
// no matrix is kept, and the condition is not squared as it would be by
// forming the normal equations.
void fit_factor(const BcorrWork& w, int32_t len, int32_t d, BcorrFitFactor& f)
{
    f = BcorrFitFactor{};
    for (int32_t i = 0; i < len; ++i) {
        double a[BCORR_DEGREE_MAX + 1];
        for (int32_t k = 0; k <= d; ++k) a[k] = w.basis[k][i];
        for (int32_t k = 0; k <= d; ++k) {
            // Besides saving work, this avoids 0 / 0 when the diagonal element is still zero too.
            if (a[k] == 0) continue;
            const double h = std::sqrt(f.r[k][k] * f.r[k][k] + a[k] * a[k]);
            const double c = f.r[k][k] / h, s = a[k] / h;
            f.r[k][k] = h;
            // The rotation turns a[k] to zero and changes the rest of the row, which the following
            // k then fold into the lower rows of R.
            for (int32_t j = k + 1; j <= d; ++j) {
                const double t = f.r[k][j];
                f.r[k][j] = c * t + s * a[j];
                a[j] = c * a[j] - s * t;
            }
        }
    }
    // Length and degree are recorded with the factor; bcorr_least_squares compares them to decide
    // whether it can be used again.
    f.len = len;
    f.degree = d;
}

// c from R'R c = b, b the products of the sampled polynomials with the
// data: the least-squares coefficients.
void fit_solve(const BcorrFitFactor& f, const double* b, double* c)
{
    const int32_t d = f.degree;
    double y[BCORR_DEGREE_MAX + 1];
    // Forward substitution with the transpose of R, hence r[j][k], followed by back substitution
    // with R itself. A zero diagonal element gives a zero coefficient in place of a division by
    // zero.
    for (int32_t k = 0; k <= d; ++k) {
        double s = b[k];
        for (int32_t j = 0; j < k; ++j) s -= f.r[j][k] * y[j];
        y[k] = f.r[k][k] > 0 ? s / f.r[k][k] : 0.0;
    }
    for (int32_t k = d; k >= 0; --k) {
        double s = y[k];
        for (int32_t j = k + 1; j <= d; ++j) s -= f.r[k][j] * c[j];
        c[k] = f.r[k][k] > 0 ? s / f.r[k][k] : 0.0;
    }
}

// The moving average of m[first..first+len-1] in place, with the window
// unit of unit_len points and the half-width setting winlin.
void smooth_block(float* m, float* tmp, int32_t first, int32_t len, int32_t unit_len, const BaselineParams& p)
{
    if (len <= 0) return;
    // The width follows unit_len, not len, so a block cut short at the end of the line is smoothed
    // with the same window as a full one.
    const int32_t h = bcorr_half_width(p.winlin, bcorr_window_unit(unit_len, p.blocbase));
    // The average still reads old values after writing new ones, so it goes through tmp.
    bcorr_moving_average(m + first, tmp, len, h, true);
    std::copy(tmp, tmp + len, m + first);
}

void bridge(float* m, int32_t k, int32_t c)   // 0-based, k < c
{
    const double mk = m[k], mc = m[c];
    // Both end values are kept: m[2] = 1 and m[6] = 3 give 1, 1.5, 2, 2.5, 3. k < c keeps the
    // divisor from being zero.
    for (int32_t j = k; j <= c; ++j) m[j] = static_cast<float>(mk + (mc - mk) * (j - k) / (c - k));
}

} // namespace

BcorrWork bcorr_work_over(float* words, int32_t capacity)
{
    BcorrWork w;
    w.capacity = capacity;
    float* next = words;
    // Each call hands out the next capacity words. The block must hold as many vectors as are
    // taken below, and the result points into it without owning it.
    auto take = [&] {
        float* v = next;
        next += capacity;
        return v;
    };
    for (float*& f : w.feature) f = take();
    for (float*& b : w.basis) b = take();
    w.spare = take();
    w.v = take();
    w.w1 = take();
    w.w2 = take();
    w.w3 = take();
    w.m = take();
    w.w4 = take();
    return w;
}

BcorrWork& bcorr_work()
{
    // Built at the first call in this order, since each static uses the one before it. Later calls
    // return the same work space, with whatever the last user left in it.
    static const int32_t cap = kBuildProfile.bcorr_max();
    static const std::unique_ptr<float[]> words(new float[int64_t(cap) * BCORR_WORK_VECTORS]());
    static BcorrWork work = bcorr_work_over(words.get(), cap);
    return work;
}

int32_t bcorr_window_unit(int32_t n, int32_t blocbase)
{
    if (blocbase < 1) blocbase = 1;
    // Rounds n / blocbase up: 1000 points in 256 blocks give 999 / 256 + 1 = 4 points per unit.
    return (std::max(n, 1) - 1) / blocbase + 1;
}

int32_t bcorr_half_width(float setting, int32_t unit)
{
    const double h = static_cast<double>(setting * static_cast<float>(unit));
    // Written as a negation so that a NaN gives 0 as well. The cap below keeps the conversion to
    // int32_t within range; 2.5 units of 3 points give 7.
    if (!(h > 0)) return 0;
    return h >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(h);
}

double bcorr_rms(const float* x, int32_t n)
{
    if (n <= 0) return 0;
    double s = 0;
    for (int32_t i = 0; i < n; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / n);
}

void bcorr_remove_mean(const float* in, float* out, int32_t n)
{
    if (n <= 0) return;
    double s = 0;
    for (int32_t i = 0; i < n; ++i) s += in[i];
    // The mean is complete before the first write, so in and out may be the same vector.
    const float mean = static_cast<float>(s / n);
    for (int32_t i = 0; i < n; ++i) out[i] = in[i] - mean;
}

void bcorr_smooth_hysteresis(const float* x, float* y, int32_t n, float level)
{
    if (n <= 0) return;
    const float t = static_cast<float>(bcorr_rms(x, n)) * level;
    // Scales the logarithms so that ln 5 * k equals t: after five moves in one direction the
    // correction is the whole threshold.
    const double k = t / std::log(5.0);
    const double ln[6] = {0, 0, std::log(2.0), std::log(3.0), std::log(4.0), std::log(5.0)};   // ln c, c <= 5
    y[0] = x[0];
    float e = x[0], o = x[0];
    int d = 0, c = 0;
    for (int32_t i = 1; i < n; ++i) {
        float h = x[i];
        // h follows the data at a distance t: a change within t of the last h is ignored, a larger
        // one moves h to t short of the new value.
        if (std::fabs(h - e) <= t)
            h = e;
        else if (h < e)
            h += t;
        else
            h -= t;
        if (h != e) {
            // c counts moves in the same direction, up to 5, and restarts at 1 on a turn. With t =
            // 1, a fall from 10 to 7 gives h = 8 and output 8; a further fall to 6 gives h = 7 and
            // output 7 - ln 2 / ln 5 = 6.57. While h stands still the last output is repeated.
            if (c != 5) ++c;
            if (h < e) {
                if (d != -1) c = 1, d = -1;
                o = static_cast<float>(h - ln[c] * k);
            } else {
                if (d != 1) c = 1, d = 1;
                o = static_cast<float>(h + ln[c] * k);
            }
        }
        y[i] = o;
        e = h;
    }
}

void bcorr_moving_average(const float* in, float* out, int32_t n, int32_t m, bool whole_line)
{
    if (n <= 0) return;
    m = std::max(m, 0);
    // Here the window is as long as the line or longer, and the plain mean is used for all points.
    // Without whole_line the windows stay clipped at the ends: n = 5 and m = 2 would average three
    // points at the first position.
    if (whole_line && 2 * int64_t(m) + 1 >= n) {
        double s = 0;
        for (int32_t i = 0; i < n; ++i) s += in[i];
        std::fill(out, out + n, static_cast<float>(s / n));
        return;
    }
    double s = 0;
    int32_t lo = 0, hi = 0;   // the window [lo, hi)
    for (int32_t i = 0; i < n; ++i) {
        // Window bounds are worked out in 64 bits because m may be 2147483647. in and out must be
        // different vectors, as points leaving the window are read after their place in out was
        // written.
        const int32_t nlo = static_cast<int32_t>(std::max<int64_t>(0, int64_t(i) - m));
        const int32_t nhi = static_cast<int32_t>(std::min<int64_t>(n, int64_t(i) + m + 1));
        while (hi < nhi) s += in[hi++];
        while (lo < nlo) s -= in[lo++];
        // Dividing by the points really in the window keeps the ends from being pulled towards
        // zero.
        out[i] = static_cast<float>(s / (hi - lo));
    }
}

void bcorr_derivatives(float* x, float* d2, int32_t n)
{
    if (n <= 0) return;
    if (n < 3) {
        // No inner point: the ends have nothing to copy from.
        const float d = n == 2 ? x[1] - x[0] : 0.0f;
        if (d2) std::fill(d2, d2 + n, 0.0f);
        std::fill(x, x + n, d);
        return;
    }
    // The second derivative comes first, because the first one replaces x.
    if (d2) {
        for (int32_t i = 1; i < n - 1; ++i) d2[i] = x[i + 1] - 2 * x[i] + x[i - 1];
        d2[0] = d2[1];
        d2[n - 1] = d2[n - 2];
    }
    // prev carries the old left neighbour, which x no longer holds. The differences are not
    // divided by the step: 1, 2, 3, 4 becomes 1, 2, 2, 1.
    float prev = x[0];
    x[0] = x[1] - x[0];
    for (int32_t i = 1; i < n - 1; ++i) {
        const float cur = x[i];
        x[i] = x[i + 1] - prev;
        prev = cur;
    }
    x[n - 1] = x[n - 1] - prev;
}

float bcorr_segment_stddev(const float* x, float* m, int32_t n, float blcu, float blcv)
{
    // Capped: float rounding can leave the excluded set flipping between
    // two states, and a zero or negative BLCU excludes everything.
    constexpr int kRepeatMax = 100;
    // The first limit, b * blcu, is about 1e38, so the first round takes in practically all
    // points.
    float s = 1e38f / blcu, b = s;
    for (int r = 0; r < kRepeatMax; ++r) {
        b = s;
        const float limit = b * blcu;
        double sum = 0;
        int32_t excluded = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (std::fabs(x[i]) > limit)
                ++excluded;
            else
                sum += static_cast<double>(x[i]) * x[i];
        }
        // Also stops an empty line here, before the division below.
        if (excluded >= n) break;   // nothing left to measure: keep b
        // The deviation of the points within the limit sets the next limit. With blcu = 2, the
        // values 1, -1, 1, -1, 10 give 4.56 first; the limit 9.12 drops the 10, and the next
        // rounds give 1.
        s = static_cast<float>(std::sqrt(sum / (n - excluded)));
        if (std::fabs(s - b) <= 1e-7f || g_interrupt) break;
    }
    // blcu decides which points are measured, blcv separately how far a point may lie from zero
    // and still be marked as baseline.
    const float limit = b * blcv;
    for (int32_t i = 0; i < n; ++i) m[i] = std::fabs(x[i]) > limit ? 0.0f : 1.0f;
    return b;
}

void bcorr_segment_derivatives(const float* d1, const float* d2, float* m, int32_t n, const BaselineParams& p)
{
    const float r1 = static_cast<float>(bcorr_rms(d1, n)), r2 = static_cast<float>(bcorr_rms(d2, n));
    // Each derivative has two thresholds scaled by its own deviation: below both tb a point is
    // baseline, above either ts it is signal, and what lies between is undecided.
    const float tb1 = r1 * p.sdb, ts1 = r1 * p.sds, tb2 = r2 * p.scb, ts2 = r2 * p.scs;
    // An undecided run starts at the decided point before it; a run at the
    // very start (open = -1) has none and is given to the baseline.
    constexpr int32_t kNone = -2;
    int32_t open = kNone;
    auto close = [&](int32_t end, float value) {
        for (int32_t j = std::max(open, 0); j < end; ++j) m[j] = value;
        open = kNone;
    };
    for (int32_t i = 0; i < n; ++i) {
        const float a1 = std::fabs(d1[i]), a2 = std::fabs(d2[i]);
        if (a1 < tb1 && a2 < tb2) {
            m[i] = 1;
            if (open != kNone) close(i, 1.0f);
        } else if (a2 > ts2 || a1 > ts1) {
            m[i] = 0;
            // A run becomes signal only with signal on both sides; one that meets baseline at
            // either side, or reaches an end of the line, goes to the baseline.
            if (open != kNone) close(i, open < 0 || is_base(m[open]) ? 1.0f : 0.0f);
        } else if (open == kNone) {
            open = i - 1;
        }
    }
    if (open != kNone) close(n, 1.0f);
}

int32_t bcorr_cluster_features(const BaselineParams& p, BcorrWork& w, int32_t n)
{
    int32_t count = 0;
    auto make = [&](float* f) {
        double s = 0;
        for (int32_t i = 0; i < n; ++i) s += f[i];
        const double mean = n > 0 ? s / n : 0.0;
        double r = bcorr_rms(f, n);
        // A flat feature has no spread to scale by; 1 avoids dividing by almost zero.
        if (r <= 1e-7) r = 1;
        const double scale = p.dcfactor / r;
        // Centred, scaled and put through a logarithm, so that strong peaks do not dominate the
        // distances. The absolute value makes dips count like peaks.
        for (int32_t i = 0; i < n; ++i) f[i] = static_cast<float>(std::log(1 + std::fabs(scale * (f[i] - mean))));
    };
    // Features are packed from index 0 in the order of the digits: dcalgo = 101 puts the data in
    // feature[0] and the second derivative in feature[1]. The caller must pass the returned count
    // on to the clustering.
    if (digit(p.dcalgo, 1) == 1) {
        std::copy(w.w1, w.w1 + n, w.feature[count]);
        make(w.feature[count++]);
    }
    if (digit(p.dcalgo, 10) == 1) {
        std::copy(w.w2, w.w2 + n, w.feature[count]);
        bcorr_derivatives(w.feature[count], nullptr, n);
        make(w.feature[count++]);
    }
    if (digit(p.dcalgo, 100) == 1) {
        // The 2nd derivative goes straight to its feature vector; the 1st
        // is made in the spare vector and dropped.
        std::copy(w.w2, w.w2 + n, w.spare);
        bcorr_derivatives(w.spare, w.feature[count], n);
        make(w.feature[count++]);
    }
    return count;
}

void bcorr_cluster_kmeans(const BaselineParams& p, BcorrWork& w, int32_t n, int32_t features, int verbose)
{
    if (n <= 0) return;
    const bool euclid = p.dcdistance == 1;
    auto dist = [&](int32_t i, const double* rep) {
        double s = 0;
        for (int32_t f = 0; f < features; ++f) {
            const double d = w.feature[f][i] - rep[f];
            s += euclid ? d * d : std::fabs(d);
        }
        return euclid ? std::sqrt(s) : s;
    };
    const double zero[3] = {0, 0, 0};
    int32_t imax = 0, imin = 0;
    double nmax = dist(0, zero), nmin = nmax;
    for (int32_t i = 1; i < n; ++i) {
        const double d = dist(i, zero);
        if (d > nmax) nmax = d, imax = i;
        if (d < nmin) nmin = d, imin = i;
    }
    double rep[2][3] = {};
    // The point farthest from zero starts the signal class (mark 0), the nearest one the baseline
    // class (mark 1). The features are distances from the mean, so small values mean quiet points.
    for (int32_t f = 0; f < features; ++f) {
        rep[0][f] = w.feature[f][imax];
        rep[1][f] = w.feature[f][imin];
    }
    if (verbose) {
        for (int32_t f = 1; f <= features; ++f) {
            term_line(ListRecord().text("rep(1,").i(f).text(")=").r(nmax).str());
            term_line(ListRecord().text("rep(2,").i(f).text(")=").r(nmin).str());
        }
    }
    for (int32_t it = 1;; ++it) {
        double sum[2][3] = {};
        int32_t count[2] = {0, 0};
        for (int32_t i = 0; i < n; ++i) {
            const int cls = dist(i, rep[1]) < dist(i, rep[0]) ? 1 : 0;   // a tie keeps class 1
            w.m[i] = static_cast<float>(cls);
            ++count[cls];
            // Sums are gathered while the old representatives are in use; replacing these during
            // the loop would make the result depend on the order of the points.
            for (int32_t f = 0; f < features; ++f) sum[cls][f] += w.feature[f][i];
        }
        bool same = true;
        for (int k = 0; k < 2; ++k)
            for (int32_t f = 0; f < features; ++f) {
                // Representatives are kept as the feature vectors keep values.
                const double r = count[k] ? static_cast<double>(static_cast<float>(sum[k][f] / count[k])) : 0.0;
                if (r != rep[k][f]) same = false;
                rep[k][f] = r;
            }
        if (verbose) {
            for (int k = 0; k < 2; ++k) term_line(ListRecord().text("nbpt(").i(k + 1).text(")=").i(count[k]).str());
            for (int k = 0; k < 2; ++k)
                for (int32_t f = 0; f < features; ++f)
                    term_line(ListRecord().text("rep(").i(k + 1).text(";").i(f + 1).text(")=").r(rep[k][f]).str());
            term_line(ListRecord().text("it=").i(it).str());
        }
        // Tested after the marks are written, so at least one round fills w.m whatever dciter is.
        // Unchanged representatives would only repeat the same classes.
        if (same || it >= p.dciter || g_interrupt) break;
    }
}

void bcorr_morphological_filter(float* m, float* tmp, int32_t n, int32_t unit, float morphob, float morphos)
{
    const int32_t hb = bcorr_half_width(morphob, unit), hs = bcorr_half_width(morphos, unit);
    // Signal grows by hb points and then baseline grows back, which removes inner baseline runs of
    // up to 2 * hb points. With hb = 1, 0 1 1 0 turns into all signal, while 0 1 1 1 0 keeps its
    // middle point and grows back to three.
    if (hb > 0) {
        std::copy(m, m + n, tmp);
        spread(tmp, m, n, hb, 0.0f);
        std::copy(m, m + n, tmp);
        spread(tmp, m, n, hb, 1.0f);
    }
    // The opposite order for hs: inner signal runs of up to 2 * hs points are filled with
    // baseline, longer ones regain their length.
    if (static_cast<float>(unit) * morphos > 0) {
        std::copy(m, m + n, tmp);
        spread(tmp, m, n, hs, 1.0f);
        std::copy(m, m + n, tmp);
        spread(tmp, m, n, hs, 0.0f);
    }
}

void bcorr_segment_interactive(const float* m, int32_t n, const BcorrWindow& win, BcorrSegments& seg)
{
    auto M = [&](int32_t i) { return m[i - 1]; };   // 1-based
    int32_t done = 0, pos = 0;
    while (done < 10) {
        int32_t q = pos + 1;
        while (q <= n && !(win.at(q) == 1.0f && is_base(M(q)))) ++q;
        if (q > n) break;
        // The walk back may not pass the end of the previous segment, so segments do not overlap.
        const int32_t limit = done == 0 ? 1 : seg.end[done - 1];
        int32_t s = q;
        while (s > limit && is_base(M(s))) --s;
        // A start on the previous end continues that segment.
        const bool merged = done > 0 && s == seg.end[done - 1];
        const int32_t slot = merged ? done - 1 : done;
        // The segment runs on until a signal point outside the chosen window, so signal inside the
        // window does not end it.
        q = s + 1;
        while (q < n && !(win.at(q) == 0.0f && is_signal(M(q)))) ++q;
        if (q >= n) {
            if (!merged) seg.start[slot] = s;
            seg.end[slot] = n;
            done = slot + 1;
            break;
        }
        // q lies in signal; stepping back over it puts the end on the last baseline point.
        int32_t e = q;
        while (e > s && is_signal(M(e))) --e;
        if (e == s) break;
        if (!merged) seg.start[slot] = s;
        seg.end[slot] = e;
        done = slot + 1;
        // The next search begins after q, not after e, as the points between them are known to be
        // signal.
        pos = q;
    }
    seg.count = done;
}

void bcorr_segment_automatic(const float* v, const float* m, int32_t n, const BaselineParams& p, BcorrSegments& seg)
{
    const float t = static_cast<float>(bcorr_rms(v, n)) * p.levelsegm2;
    const float blocbase = static_cast<float>(std::max(p.blocbase, 1));
    // Number of points averaged beside a gap, at least 1: winsegm2 = 2, n = 1025 and blocbase =
    // 256 give 2 * 1024 / 256 + 1 = 9.
    const int32_t a = std::max(bcorr_half_width(p.winsegm2 * static_cast<float>(n - 1) / blocbase + 1.0f, 1), 1);
    // Two sums, because the windows left and right of the gap each move forward at their own pace.
    SlidingSum left{v}, right{v};
    int32_t count = 0, start = 1;
    int32_t pos = 1;   // 1-based
    while (pos <= n && is_signal(m[pos - 1])) ++pos;
    for (;;) {
        int32_t g1 = pos;
        while (g1 <= n && is_base(m[g1 - 1])) ++g1;
        // A gap touching the end of the line has no baseline after it to compare with, so it does
        // not cut.
        if (g1 >= n) break;
        int32_t g2 = g1 + 1;
        while (g2 <= n && is_signal(m[g2 - 1])) ++g2;
        if (g2 >= n) break;
        float lo = v[g1 - 1], hi = lo;
        for (int32_t j = g1; j < g2; ++j) lo = std::min(lo, v[j]), hi = std::max(hi, v[j]);
        // The level beside the gap, a points on each side, kept in the line.
        const double l = left.mean(std::max(g1 - a, 1) - 1, g1 - 1);
        const double r = right.mean(g2 - 1, static_cast<int32_t>(std::min<int64_t>(int64_t(g2) + a - 1, n)));
        // Cuts only where the baseline level changes by t across the gap and the signal in it
        // swings to both +t and -t. Otherwise the gap stays inside the current segment.
        if (std::fabs(l - r) >= t && hi >= t && lo <= -t) {
            seg.start[count] = start;
            seg.end[count] = g1;
            ++count;
            start = g2;
            if (count == 10) break;
        }
        pos = g2;
    }
    // The rest of the line forms the last segment, so there is at least one, and ten cuts make
    // eleven: seg needs room for that many.
    seg.start[count] = start;
    seg.end[count] = n;
    seg.count = count + 1;
}

void bcorr_linear_interpolation(const BaselineParams& p, BcorrWork& w, int32_t n)
{
    float* m = w.m;
    const float* v = w.v;
    // Without interpolation the marks act as factors: baseline points take their data value and
    // signal points 0.
    if (digit(p.approx, 10) != 1) {
        for (int32_t i = 0; i < n; ++i) m[i] *= v[i];
        return;
    }
    float* t = w.spare;
    float* tmp = w.w4;
    // m is about to receive values, so the marks move to t. w.w4 can serve as scratch because the
    // estimate is written to it only later.
    std::copy(m, m + n, t);
    std::copy(v, v + n, m);
    const int32_t q = bcorr_half_width(p.winlin, bcorr_window_unit(n, p.blocbase));
    const int32_t L = static_cast<int32_t>(std::min<int64_t>(2 * int64_t(q) + 1, n));

    // The local mean of the baseline points around each point.
    double s = 0;
    int32_t c = 0, lo = 0, hi = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t nlo = static_cast<int32_t>(std::max<int64_t>(0, int64_t(i) - q));
        const int32_t nhi = static_cast<int32_t>(std::min<int64_t>(n, int64_t(i) + q + 1));
        for (; hi < nhi; ++hi)
            if (is_base(t[hi])) s += v[hi], ++c;
        for (; lo < nlo; ++lo)
            if (is_base(t[lo])) s -= v[lo], --c;
        // With no baseline point in the window the sum is set to exactly 0, which drops the
        // rounding left by adding and subtracting. m[i] then keeps the data value.
        if (c == 0) s = 0;
        if (c > 0) m[i] = static_cast<float>(s / c);
    }

    // Signal runs bridged by straight lines (0-based from here).
    int32_t i = 0;
    while (i < n) {
        if (!is_signal(t[i])) {
            ++i;
            continue;
        }
        int32_t k = i;
        while (i < n && is_signal(t[i])) ++i;
        if (i < n - 1) {   // a baseline point after the run, not the last point
            // A run starting within q points of the line's start has too little baseline before
            // it. The first L points are smoothed and the bridge then starts from the first point.
            if (k + 1 <= q) {
                smooth_block(m, tmp, 0, L, L, p);
                k = 0;
            }
            bridge(m, k, i);
        } else if (i == n) {   // the run reaches the end
            if (k + 1 < q) {
                smooth_block(m, tmp, 0, L, L, p);
                k = 0;
            }
            // A run that begins near the end is smoothed as a block. A longer one gets its last L
            // points smoothed, so that the bridge has a steady value to aim at.
            if (n < int64_t(k) + 1 + q) {
                smooth_block(m, tmp, k, std::min(L, n - k), L, p);
            } else {
                smooth_block(m, tmp, n - L, L, L, p);
                if (k < n - 1) bridge(m, k, n - 1);
            }
        }
    }
}

void bcorr_iterated_moving_average(float* m, float* w4, int32_t n, int32_t h, int32_t passes)
{
    // m and w4 swap roles in each pass: three passes go m to w4, back to m, and to w4. The counter
    // is 64-bit so that it can step past the largest passes value.
    for (int64_t k = 1; k <= passes; ++k) {
        if (g_interrupt) return;
        if (k % 2)
            bcorr_moving_average(m, w4, n, h, false);
        else
            bcorr_moving_average(w4, m, n, h, false);
    }
    // After an even number of passes, or none, the result lies in m, while the callers expect it
    // in w4.
    if (passes <= 0 || passes % 2 == 0) std::copy(m, m + n, w4);
}

void bcorr_min_envelope_average(float* m, float* w4, const float* v, int32_t n, int32_t h, int32_t passes)
{
    bcorr_moving_average(m, w4, n, h, true);
    for (int32_t k = 0; k < passes; ++k) {
        if (g_interrupt) return;
        // Taking the lower of estimate and data cuts off peaks above the estimate, so each pass
        // lets it sink towards the lower edge of the data.
        for (int32_t i = 0; i < n; ++i) m[i] = std::min(w4[i], v[i]);
        bcorr_moving_average(m, w4, n, h, true);
    }
}

void bcorr_basis_functions(BcorrWork& w, int32_t degre, int32_t len)
{
    degre = std::clamp(degre, 0, BCORR_DEGREE_MAX);
    double p[BCORR_DEGREE_MAX + 1], dp[BCORR_DEGREE_MAX + 1];
    for (int32_t j = 1; j <= len; ++j) {
        legendre(grid_x(j, len), degre, p, dp);
        for (int32_t k = 0; k <= degre; ++k) w.basis[k][j - 1] = static_cast<float>(p[k]);
    }
    // The factor is made from the stored float samples, the same values used for the products and
    // for the fitted curve, so basis and factor must be renewed together.
    fit_factor(w, len, degre, w.fit);
}

void bcorr_cubic_join(float* w4, int32_t n, int32_t a, double ya, double da, int32_t b, double yb, double db)
{
    if (a >= b || a >= n || b >= n || a < 1) return;
    const double d = b - a;
    // A and B make the cubic start at ya with slope da and end at yb with slope db. With values 0
    // and 1, zero slopes and d = 2, A = -0.25 and B = 0.75, so the middle point is 0.5.
    const double A = ((da + db) * d - 2 * (yb - ya)) / (d * d * d);
    const double B = (3 * (yb - ya) - (2 * da + db) * d) / (d * d);
    for (int32_t t = 0; t <= b - a; ++t) w4[a + t - 1] = static_cast<float>(((A * t + B) * t + da) * t + ya);
}

void bcorr_least_squares(BcorrWork& w, int32_t n, int32_t degre, const BcorrSegments& seg)
{
    if (seg.count <= 0) {
        std::fill(w.w4, w.w4 + n, 0.0f);
        return;
    }
    degre = std::clamp(degre, 0, BCORR_DEGREE_MAX);
    double prev_value = 0, prev_slope = 0;
    int32_t prev_end = 0;
    for (int32_t s = 0; s < seg.count; ++s) {
        const int32_t a = seg.start[s], b = seg.end[s], len = b - a + 1;
        if (len < 1) continue;
        // No more polynomials than the points can tell apart; the basis of
        // the last length fitted is kept.
        const int32_t d = std::min(degre, len - 1);
        if (w.fit.len != len || w.fit.degree != d) bcorr_basis_functions(w, d, len);
        const float* m = w.m + (a - 1);
        float* w4 = w.w4 + (a - 1);
        double dot[BCORR_DEGREE_MAX + 1] = {}, c[BCORR_DEGREE_MAX + 1];
        for (int32_t k = 0; k <= d; ++k)
            for (int32_t i = 0; i < len; ++i) dot[k] += static_cast<double>(w.basis[k][i]) * m[i];
        fit_solve(w.fit, dot, c);
        for (int32_t i = 0; i < len; ++i) {
            double y = 0;
            for (int32_t k = 0; k <= d; ++k) y += c[k] * static_cast<double>(w.basis[k][i]);
            w4[i] = static_cast<float>(y);
        }
        // Slopes at both ends (x = -1 and 1), per point of the line.
        auto slope = [&](double x) {
            if (len < 2) return 0.0;
            double p[BCORR_DEGREE_MAX + 1], dp[BCORR_DEGREE_MAX + 1];
            legendre(x, d, p, dp);
            double s1 = 0;
            for (int32_t k = 0; k <= d; ++k) s1 += c[k] * dp[k];
            // x covers a length of 2 over len - 1 steps, so this factor turns a slope in x into
            // one per point, which the join needs.
            return 2.0 / (len - 1) * s1;
        };
        const double start_slope = slope(-1.0), end_slope = slope(1.0);
        // Points between two segments get their estimate only here. The call must follow the fit,
        // as it takes the value at the start of the new segment from w4.
        if (s > 0) bcorr_cubic_join(w.w4, n, prev_end, prev_value, prev_slope, a, w.w4[a - 1], start_slope);
        prev_end = b;
        prev_value = w.w4[b - 1];
        prev_slope = end_slope;
    }
}

void bcorr_pass(BaselineParams& p, BcorrWork& w, int32_t n, int verbose, const BcorrWindow& win, BcorrSegments& seg,
                BcorrStage upto)
{
    const int32_t u = bcorr_window_unit(n, p.blocbase);

    // Smoothing, on the line less its mean.
    bcorr_remove_mean(w.v, w.w1, n);
    if (verbose) msg_print("Smooth data");
    if (digit(p.smooth1, 10) == 1)
        bcorr_smooth_hysteresis(w.w1, w.w2, n, p.levelhyste);
    else
        std::copy(w.w1, w.w1 + n, w.w2);
    if (p.smooth1 != 0 && digit(p.smooth1, 1) == 1) {
        // Copied because the moving average cannot work in place.
        std::copy(w.w2, w.w2 + n, w.w4);
        bcorr_moving_average(w.w4, w.w2, n, bcorr_half_width(p.winma, u), true);
    }
    if (upto == BcorrStage::smooth) return;
    // This stage leaves the first derivative in w.w2, in place of the smoothed line, and the
    // second in w.w3.
    if (upto == BcorrStage::derivatives) {
        bcorr_derivatives(w.w2, w.w3, n);
        return;
    }

    if (verbose) msg_print("First segmentation");
    // Each case leaves marks of 0 and 1 in w.m; the default marks the whole line as baseline.
    // Cases 2 and 3 replace the smoothed line in w.w2 by its derivative.
    switch (p.segm1 % 10) {
    case 1:
        bcorr_segment_stddev(w.w2, w.m, n, p.blcu, p.blcv);
        break;
    case 2:
        bcorr_derivatives(w.w2, nullptr, n);
        bcorr_segment_stddev(w.w2, w.m, n, p.blcu, p.blcv);
        break;
    case 3:
        bcorr_derivatives(w.w2, w.w3, n);
        bcorr_segment_derivatives(w.w2, w.w3, w.m, n, p);
        break;
    case 4:
        bcorr_cluster_kmeans(p, w, n, bcorr_cluster_features(p, w, n), verbose);
        break;
    default:
        std::fill(w.m, w.m + n, 1.0f);
        break;
    }
    if (digit(p.segm1, 10) == 1) bcorr_morphological_filter(w.m, w.spare, n, u, p.morphob, p.morphos);

    if (verbose) msg_print("Second segmentation");
    if (p.segm2 == 1) {
        bcorr_segment_interactive(w.m, n, win, seg);
    } else if (p.segm2 == 2) {
        bcorr_segment_automatic(w.v, w.m, n, p, seg);
    } else {
        seg.count = 1;
        seg.start[0] = 1;
        seg.end[0] = n;
    }
    // The outer segments are stretched to the ends of the line, so that the polynomial fit leaves
    // no points there without an estimate.
    if (seg.count > 0) {
        seg.start[0] = 1;
        seg.end[seg.count - 1] = n;
    }
    p.nsegm = seg.count;

    if (verbose) msg_print("Base line estimation");
    // From here on w.m holds values instead of marks, so segmentation has to be finished before
    // this call.
    bcorr_linear_interpolation(p, w, n);
    if (upto == BcorrStage::segment) return;

    const int32_t h = bcorr_half_width(p.winma2, u);
    // The units digit of approx wins over the hundreds digit: 101 gives the polynomial fit. With
    // neither set, the iterated average is used.
    if (digit(p.approx, 1) == 1)
        bcorr_least_squares(w, n, p.degre, seg);
    else if (digit(p.approx, 100) == 1)
        bcorr_min_envelope_average(w.m, w.w4, w.v, n, h, p.iterma2);
    else
        bcorr_iterated_moving_average(w.m, w.w4, n, h, p.iterma2);
    if (upto == BcorrStage::estimate) return;

    for (int32_t i = 0; i < n; ++i) w.v[i] -= w.w4[i];
}

int32_t bcorr_auto_vector(BaselineParams& p, BcorrWork& w, int32_t n, int verbose, const BcorrWindow& win)
{
    BcorrSegments seg;
    for (int32_t pass = 1;; ++pass) {
        // Measured before the pass, which changes w.v.
        const float r_line = static_cast<float>(bcorr_rms(w.v, n));
        bcorr_pass(p, w, n, verbose, win, seg, BcorrStage::correct);
        const float r_corr = static_cast<float>(bcorr_rms(w.w4, n));
        const float level = p.blcw * r_line;
        if (verbose) {
            msg_print_real("dev. spectre =  ", r_line);
            msg_print_real("dev. corr = ", r_corr);
            msg_print_real("ldbw =  ", p.blcw);
            msg_print_real("ldbw*devspectre =   ", level);
            msg_print_int("blciter =   ", p.blciter);
            msg_print_int("iter =  ", pass);
        }
        // Stops once the last correction is small against the line it was taken from: with blcw =
        // 0.1 and a line deviation of 50, a correction of 8 calls for another pass and one of 4
        // ends the loop. At least one pass is made, even with blciter at 0.
        if (level >= r_corr || pass >= p.blciter || g_interrupt) return pass;
    }
}
