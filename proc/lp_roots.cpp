/*
 * Finds the roots of prediction polynomials, rebuilds coefficients from roots, and edits, pairs
 * and selects root lists. Two finders are offered: dprootb, reached through lp_factor, uses Newton
 * steps with polishing and a shared iteration budget, while roots_from_ar_descent walks downhill
 * on the size of the polynomial and needs no derivative. Both divide each root out before looking
 * for the next. The list functions mostly work in place on the caller's array, and those that drop
 * roots close the gaps and give back the new count.
 */
#include "proc/lp_roots.hpp"

#include <cmath>

#include "lang/format.hpp"
#include "lang/interrupt.hpp"

namespace {

constexpr double kBig = 4294967296.0;   // 2^32
constexpr double kSmall = 1.0 / kBig;
constexpr double kRootValue = 1e-10;     // |P| at which a point counts as a root

// P(z) and P'(z) of c[0..m] (c[m] leading) by Horner; with q given, the
// quotient P(z) / (z - z0) minus its remainder goes to q[0..m-1].
void horner(const LpComplex* c, int m, LpComplex z, LpComplex* q, LpComplex& p, LpComplex& dp)
{
    // For c = (2, -3, 1), which is z^2 - 3z + 2, at z = 1: b runs 1, -2, 0, so q becomes (-2, 1),
    // the factor z - 2, with P = 0 and P' = -1.
    LpComplex b = c[m];
    LpComplex d = 0;
    for (int k = m - 1; k >= 0; --k) {
        if (q) q[k] = b;
        // The derivative must be advanced before b, because it uses the value of b from the step
        // before.
        d = d * z + b;
        b = b * z + c[k];
    }
    p = b;
    dp = d;
}

// A point on the unit circle at kount radians. kount has grown by the time of any restart, so a
// new start does not repeat the one that failed.
LpComplex start_point(int kount) { return {std::cos((double)kount), std::sin((double)kount)}; }

// Writes the exponent letter as D, the Fortran double-precision form.
std::string d_form(double v, int w, int d)
{
    std::string s = fmt_e(v, w, d);
    for (char& ch : s)
        if (ch == 'E') ch = 'D';
    return s;
}

double norm1(LpComplex v) { return std::fabs(v.real()) + std::fabs(v.imag()); }

// Norm-1 of the polynomial poly[0..d] (poly[0] leading) at z.
double value_norm1(const LpComplex* poly, int d, LpComplex z)
{
    // Coefficients run from the highest power down here, the reverse of horner.
    LpComplex b = poly[0];
    for (int k = 1; k <= d; ++k) b = b * z + poly[k];
    return norm1(b);
}

} // namespace

int dprootb(int n, const LpComplex* c, LpComplex* roots, DprootbWork& w, std::vector<std::string>* trace)
{
    // current shrinks with each root found, while input stays whole for the polishing steps.
    for (int k = 0; k <= n; ++k) w.input[k] = w.current[k] = c[k];
    int kount = 0;
    int starts = 0;
    // One budget for all roots together: Newton and polishing steps both count against it.
    const int limit = 20 * n;
    const double r0min = std::pow(kSmall, 1.0 / n);
    const double r0max = std::pow(kBig, 1.0 / n);
    bool failed = false;
    int m = n;
    for (; m >= 1 && !failed; --m) {
        // These bounds keep |z|^m between 2^-32 and 2^32. For m = 32 that allows |z| from 0.5 to
        // 2; for lower degrees the range widens.
        const double rmin = std::pow(kSmall, 1.0 / m);
        const double rmax = std::pow(kBig, 1.0 / m);
        LpComplex z = start_point(kount);
        int j = 0;
        LpComplex p, dp;
        auto restart = [&] {
            z = start_point(kount);
            j = 0;
            ++starts;
        };
        LpComplex root;
        for (;;) {
            // Newton on the deflated polynomial.
            for (;;) {
                const double r = std::abs(z);
                // A start gets at most 20 evaluations, and is also given up as soon as a step
                // leaves the ring of allowed moduli.
                if (r < rmin || r > rmax || j >= 20) {
                    restart();
                    continue;
                }
                ++j;
                if (kount >= limit) {
                    failed = true;
                    break;
                }
                ++kount;
                horner(w.current.data(), m, z, w.quotient.data(), p, dp);
                // A huge value or a nearly flat slope would make the step P / P' useless, so the
                // search begins again elsewhere.
                if (std::abs(p) > kBig || std::abs(dp) < kSmall) {
                    restart();
                    continue;
                }
                if (std::abs(p) > kRootValue) {
                    z -= p / dp;
                    continue;
                }
                break;
            }
            if (failed) break;
            if (trace) trace->push_back(" KOUNT=" + fmt_i(kount, 5) + " ROOT NO = " + fmt_i(n - m + 1, 5));
            // Polishing on the polynomial as given, so that deflation
            // errors do not pile up in the later roots.
            LpComplex pw = z;
            bool again = false;
            for (int steps = 0; steps < 20; ++steps) {
                const double r = std::abs(pw);
                // Leaving the ring is no failure here: polishing stops and the present pw is taken
                // as the root, as it is after 20 steps without convergence.
                if (r < r0min || r > r0max) break;
                if (kount >= limit) {
                    failed = true;
                    break;
                }
                ++kount;
                LpComplex wp, wdp;
                // No quotient is requested, so w.quotient still belongs to the Newton point z when
                // the deflation below uses it.
                horner(w.input.data(), n, pw, nullptr, wp, wdp);
                if (std::abs(wp) > kBig || std::abs(wdp) < kSmall) {
                    again = true;
                    break;
                }
                if (std::abs(wp) <= kRootValue) break;
                pw -= wp / wdp;
            }
            if (failed) break;
            // The root is not yet divided out, so the search for it can start afresh on the same
            // deflated polynomial.
            if (again) {
                restart();
                continue;
            }
            root = pw;
            break;
        }
        if (failed) break;
        // Roots fill the array from the end, the first one found going to roots[n - 1].
        roots[m - 1] = root;
        if (trace) trace->push_back(d_form(root.real(), 14, 6) + "," + d_form(root.imag(), 14, 6) + ",");
        // Deflation with the quotient at the unpolished z.
        for (int k = 0; k < m; ++k) w.current[k] = w.quotient[k];
    }
    int kerr = 0;
    // m still counts the roots not found. With n = 5 and a failure at the third root, m is 3:
    // roots[3] and roots[4] are kept and roots[0..2] become 0.
    if (failed) {
        kerr = DPROOTB_FAILED;
        for (int k = 0; k <= m - 1; ++k) roots[k] = 0;
    }
    if (trace) {
        trace->push_back(" KOUNT=" + fmt_i(kount, 10) + "KOUNT/ROOT=" + d_form((double)kount / n, 15, 5));
        trace->push_back(" NEW STARTS=" + fmt_i(starts, 10) + "KERR=" + fmt_i(kerr, 10));
    }
    return kerr;
}

int lp_factor(const LpComplex* a, int p, LpComplex* roots, DprootbWork& work, std::vector<std::string>* trace)
{
    // dprootb takes the coefficients lowest power first.
    LpComplex c[DPROOTB_MAX];
    // The polynomial is z^p + a_1 z^(p-1) + .. + a_p, so a_p lands in c[0] and a_1 in c[p - 1]. p
    // must be below DPROOTB_MAX to leave room for the leading 1.
    for (int k = 0; k < p; ++k) c[k] = a[p - 1 - k];
    c[p] = 1;
    const int kerr = dprootb(p, c, roots, work, trace);
    if (trace) trace->push_back(" RETURN FROM DPROOTB WITH KERR=" + fmt_i(kerr, 5));
    return kerr;
}

bool roots_from_ar_descent(const LpComplex* a, int p, LpComplex* roots, LpComplex* poly)
{
    // poly needs p + 1 entries; it is consumed as the roots are divided out.
    poly[0] = 1;
    for (int k = 1; k <= p; ++k) poly[k] = a[k - 1];
    int found = 0;
    for (int d = p; d >= 1; --d) {
        LpComplex z = 0;
        // A zero constant term means that 0 is itself a root, so no search is needed.
        if (norm1(poly[d]) != 0) {
            // The first step has about the mean modulus of the roots. For z^2 - 4 it is 4^(1/2) =
            // 2; the trials 2i and then -2 follow, and -2 gives exactly 0.
            LpComplex step = std::pow(norm1(poly[d]) / norm1(poly[0]), 1.0 / d);
            double v = norm1(poly[d]);
            const LpComplex shrink(0.4, 0.3);
            for (;;) {
                // On an interrupt the roots found so far stay in the array, but poly is left
                // partly deflated.
                if (g_interrupt) return false;
                LpComplex best;
                double best_v = v;
                bool better = false;
                LpComplex turn = step;
                for (int k = 1; k <= 4; ++k) {
                    turn *= LpComplex(0, 1);
                    const LpComplex trial = z + turn;
                    const double tv = value_norm1(poly, d, trial);
                    if (tv < best_v) {
                        best_v = tv;
                        best = trial;
                        better = true;
                    }
                }
                if (better) {
                    z = best;
                    v = best_v;
                    step *= 1.5;
                } else {
                    // The factor halves the step and turns it by about 37 degrees, so the next
                    // four trials look in new directions.
                    step *= shrink;
                }
                const double zn = norm1(z);
                // Ends when the step is too small to change z in double precision, or when the
                // value is exactly 0.
                if (zn + std::fabs(step.real()) + std::fabs(step.imag()) == zn || v == 0) break;
            }
        }
        roots[found++] = z;
        // Synthetic division by (x - z).
        for (int k = 1; k < d; ++k) poly[k] += z * poly[k - 1];
    }
    return true;
}

void roots_to_ar(const LpComplex* roots, int n, LpComplex* a)
{
    // a[-1] is the leading 1; multiply the factors in one at a time.
    for (int k = 0; k < n; ++k) {
        // j runs downwards so that a[j - 1] is still the old coefficient. Roots 1 and 2 give a =
        // (-1), then (-3, 2), which is x^2 - 3x + 2.
        const LpComplex r = roots[k];
        a[k] = 0;
        for (int j = k; j >= 1; --j) a[j] -= r * a[j - 1];
        a[0] -= r;
    }
}

int roots_invert(LpComplex* out, const LpComplex* in, int n)
{
    int null_roots = 0;
    for (int k = 0; k < n; ++k) {
        // conj(z) / |z|^2 is 1/z. A root too close to 0 to invert is counted and its entry in out
        // is left untouched. out may be the same array as in.
        const double mod2 = std::norm(in[k]);
        if (std::sqrt(mod2) <= 1e-14) {
            ++null_roots;
            continue;
        }
        out[k] = std::conj(in[k]) / mod2;
    }
    return null_roots;
}

int roots_clean(LpComplex* roots, int n)
{
    int kept = 0;
    // Only roots strictly outside the unit circle stay, packed to the front in their old order; a
    // modulus of exactly 1 is dropped.
    for (int k = 0; k < n; ++k)
        if (std::abs(roots[k]) > 1) roots[kept++] = roots[k];
    return kept;
}

void roots_reflect(LpComplex* roots, int n)
{
    // Dividing by |z|^2 inverts the modulus but keeps the angle, so 2i becomes 0.5i. roots_invert
    // would turn the angle round as well.
    for (int k = 0; k < n; ++k)
        if (std::abs(roots[k]) > 1) roots[k] /= std::norm(roots[k]);
}

bool roots_match(const LpComplex* forward, const LpComplex* backward, int n, int q, double* distance,
                 LpComplex* matched)
{
    // Checked for the whole list first, so that a null root is refused before distance or matched
    // is written.
    for (int r = 0; r < n; ++r)
        if (std::abs(backward[r]) < 1e-14) return false;
    for (int r = 0; r < n; ++r) {
        const LpComplex inv = 1.0 / backward[r];
        for (int i = 0; i < n; ++i) distance[(size_t)r * n + i] = std::norm(inv - forward[i]);
    }
    // A used row or column is marked with a distance that never qualifies.
    constexpr double kUsed = 2.0;
    for (int k = 0; k < q; ++k) {
        // The closest free pair is taken first, and only squared distances below 1 qualify. Rows
        // are backward roots, columns forward ones.
        double best = 1.0;
        int br = 0;
        int bi = 0;
        for (int r = 0; r < n; ++r)
            for (int i = 0; i < n; ++i)
                if (distance[(size_t)r * n + i] < best) {
                    best = distance[(size_t)r * n + i];
                    br = r;
                    bi = i;
                }
        // The result is the mean of the two estimates of the same root.
        matched[k] = (1.0 / backward[br] + forward[bi]) / 2.0;
        for (int i = 0; i < n; ++i) distance[(size_t)br * n + i] = kUsed;
        for (int r = 0; r < n; ++r) distance[(size_t)r * n + bi] = kUsed;
    }
    return true;
}

void roots_select(LpComplex* roots, const int32_t* list, int count)
{
    // Entries are overwritten while being read, so the list must ascend, as roots_list_frequencies
    // produces it. A list 2, 1 would yield the second root twice.
    for (int i = 0; i < count; ++i) roots[i] = roots[list[i] - 1];
}

PivotResult roots_pivot(LpComplex* roots, int& n, double extent)
{
    PivotResult res;
    for (int i = 0; i < n; ++i) {
        const double x = roots[i].real();
        const double y = roots[i].imag();
        const double cone = std::fabs(x / extent);
        // Only roots off the real axis but inside the cone |y| < |x| / extent are pivoted. Nearly
        // real ones are made exactly real, and those on or beyond the cone are left for the filter
        // at the end.
        if (std::fabs(y) < 1e-7 || std::fabs(y) >= cone) {
            if (std::fabs(y) <= 1e-7 && cone > std::fabs(y)) roots[i] = {x, 0.0};
            continue;
        }
        for (int j = i + 1; j < n; ++j) {
            if (std::fabs(roots[j].imag() + y) > 1e-7) continue;
            // The pair x + iy, x - iy becomes two real roots x + y and x - y: 0.9 with y = 0.05
            // gives 0.95 and 0.85.
            const double s = x + y;
            const double d = x - y;
            if (std::fabs(s) < 1 && std::fabs(d) < 1) {
                roots[j] = s;
                roots[i] = d;
                res.kinds.push_back(PivotKind::both_inside);
            } else if (std::fabs(s) < 1) {
                // x - y would reach 1 or more, so the split is moved inwards: x = 0.98 and y =
                // -0.05 give 0.98 and 0.88 instead of 1.03 and 0.93.
                roots[j] = x;
                roots[i] = x + 2 * y;
                res.kinds.push_back(PivotKind::difference_outside);
            } else {
                roots[j] = x;
                roots[i] = x - 2 * y;
                res.kinds.push_back(PivotKind::sum_outside);
            }
            ++res.pivoted;
        }
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const LpComplex z = roots[i];
        // Keeps roots with a positive real part inside the cone, which includes the pairs just
        // made real if they are positive.
        if (z.real() > 0 && std::fabs(z.imag()) < std::fabs(z.real()) / extent) roots[kept++] = z;
    }
    res.removed = n - kept;
    n = kept;
    return res;
}

double roots_frequency(LpComplex z, double sw)
{
    const double re = z.real();
    const double im = z.imag();
    // atan covers only the right half plane, so the left half is shifted by sw / 2 and the lower
    // right quarter by sw. For 1 - i this gives -sw/8 + sw = 7 sw/8. A zero real part is answered
    // first to avoid the division.
    if (re == 0) return im >= 0 ? sw / 4 : 3 * sw / 4;
    const double t = std::atan(im / re) * sw / (2 * M_PI);
    if (re < 0) return t + sw / 2;
    return im >= 0 ? t : t + sw;
}

int roots_list_frequencies(const LpComplex* roots, int n, double shift, double centre, double sw, int32_t* list,
                           int cap)
{
    if (cap < 1) return 0;
    int count = 0;
    // One place is kept for the closing 0, so cap = 4 holds at most three indices. The distance
    // does not wrap round: frequencies near 0 and near sw count as far apart.
    for (int i = 0; i < n && count < cap - 1; ++i)
        if (std::fabs(roots_frequency(roots[i], sw) - centre) <= shift) list[count++] = i + 1;
    list[count] = 0;
    return count;
}
