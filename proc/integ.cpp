/*
 * Measures peaks by deciding which points belong to them. In 1D a walk moves outward from a start
 * point until a rule fails. In 2D each peak writes its index into a shared mask, regions then grow
 * by one square ring at a time under similar rules, and points claimed twice are settled on the
 * spot. integ_volumes_2d finally sums the data by label, so it needs the mask that the growth has
 * filled.
 */
#include "proc/integ.hpp"

#include <cmath>

#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"

int64_t integ_walk(const float* x, int64_t stride, int64_t start, int dir, int64_t lo, int64_t hi,
                   float p, const IntegSettings& st)
{
    int64_t at = start;
    float u = st.work(x[(at - 1) * stride]);
    // With p = 100 and f = 10 the walk ends at the first point below 10.
    const float floor_value = p / st.f;
    for (;;) {
        const int64_t next = at + dir;
        if (next < lo || next > hi) break;
        const float w = st.work(x[(next - 1) * stride]);
        // The rise is measured from the point before, not from the peak: with s = 0, going from 30
        // to 31 stops the walk at 30. The start point itself is not tested, so it is returned even
        // if no neighbour qualifies.
        if (!(w - u <= st.s && w >= st.t && w >= floor_value)) break;
        at = next;
        u = w;
    }
    return at;
}

void integ_ring_points(int32_t* f2, int32_t* f1, int32_t c2, int32_t c1, int32_t d)
{
    // Each side has 2d - 1 points without its corners, so d = 2 gives 4 * 3 + 4 = 16. Corners come
    // last because grow_ring labels as it goes, and a corner's neighbours within the ring must
    // have had their turn first.
    int32_t k = 0;
    for (int32_t r = c1 - d + 1; r <= c1 + d - 1; ++r) f2[k] = c2 + d, f1[k++] = r;
    for (int32_t r = c1 - d + 1; r <= c1 + d - 1; ++r) f2[k] = c2 - d, f1[k++] = r;
    for (int32_t c = c2 - d + 1; c <= c2 + d - 1; ++c) f2[k] = c, f1[k++] = c1 + d;
    for (int32_t c = c2 - d + 1; c <= c2 + d - 1; ++c) f2[k] = c, f1[k++] = c1 - d;
    const int32_t corner[4][2] = {{c1 + d, c2 + d}, {c1 + d, c2 - d}, {c1 - d, c2 - d}, {c1 - d, c2 + d}};
    for (const auto& q : corner) f1[k] = q[0], f2[k++] = q[1];
}

int integ_count_neighbours4(const float* mask, int32_t si2, int32_t si1, int32_t col, int32_t row, float label)
{
    const int32_t nb[4][2] = {{row, col - 1}, {row, col + 1}, {row - 1, col}, {row + 1, col}};
    int n = 0;
    for (const auto& q : nb)
        if (q[0] >= 1 && q[0] <= si1 && q[1] >= 1 && q[1] <= si2 && mask[(int64_t)(q[0] - 1) * si2 + q[1] - 1] == label)
            ++n;
    return n;
}

namespace {

// The rounded position of a peak, 0 when it is not a usable index.
int32_t rounded(float pos, int32_t n)
{
    // 3.5 becomes 4 and 0.4 becomes 0. The range test is made on the double, so a huge or NaN
    // position gives 0 and is never converted.
    const double j = std::trunc((double)pos + 0.5);
    return j >= 1 && j <= n ? (int32_t)j : 0;
}

struct Grid {
    const Amoeba& a;
    float work(int32_t r, int32_t c) const { return a.st.work(a.data[(int64_t)(r - 1) * a.si2 + c - 1]); }
    bool inside(int32_t r, int32_t c) const { return r >= 1 && r <= a.si1 && c >= 1 && c <= a.si2; }
    float& label(int32_t r, int32_t c) const { return a.mask[(int64_t)(r - 1) * a.si2 + c - 1]; }

    // The outward slope at (r, c) seen from the centre (c1, c2). A step
    // back towards the centre that leaves the data adds nothing (its
    // weight would be 0 anyway, and the value there does not exist).
    float slope(int32_t r, int32_t c, int32_t c1, int32_t c2) const
    {
        const float n = work(r, c);
        const int32_t dx = c - c2, dy = r - c1;
        const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        double q = 0;
        if (dx != 0 && inside(r, c - sx)) q += (double)(n - work(r, c - sx)) * sx * dx;
        if (dy != 0 && inside(r - sy, c)) q += (double)(n - work(r - sy, c)) * sy * dy;
        // Projects the two differences on the direction away from the centre. With sign 1, a point
        // two columns right of the centre with value 5, whose inner neighbour is 8, gives (5 - 8)
        // * 2 / 2 = -3: falling outward is negative. The point must not be the centre, where the
        // distance is 0.
        return (float)((double)a.st.sign * q / std::sqrt((double)dx * dx + (double)dy * dy));
    }
};

void grow_ring(const Amoeba& a, const PeakTable2D& t, int32_t d)
{
    const Grid g{a};
    int32_t* f2 = a.ring;
    // The buffer is split into 8d columns followed by 8d rows, which is why the caller supplies 16
    // * radius ints.
    int32_t* f1 = a.ring + 8 * d;
    for (int32_t p = 1; p <= t.npk2d; ++p) {
        const int32_t c1 = rounded(t.pk2d_f1f[p - 1], a.si1), c2 = rounded(t.pk2d_f2f[p - 1], a.si2);
        if (!c1 || !c2) continue;
        const float pv = g.work(c1, c2);
        const float lp = (float)p;
        integ_ring_points(f2, f1, c2, c1, d);
        for (int32_t k = 0; k < 8 * d; ++k) {
            const int32_t r = f1[k], c = f2[k];
            // A point needs a side neighbour already labelled for this peak, so a region cannot
            // jump over a gap. Labels set earlier in the same ring count too.
            if (!g.inside(r, c) || integ_count_neighbours4(a.mask, a.si2, a.si1, c, r, lp) == 0) continue;
            const float n = g.work(r, c);
            // With a threshold below 0 the point may hold 0: no ratio then.
            if (!(n > a.st.t) || n == 0 || !(pv / n <= a.st.f)) continue;
            const float q = g.slope(r, c, c1, c2);
            if (!(q < a.st.s)) continue;
            float& here = g.label(r, c);
            if (here == 0) {
                here = lp;
                continue;
            }
            if (here == lp) continue;
            const int32_t u = peak_link(-here, t.npk2d);   // a label is a peak index
            if (a.verbose)
                msg_print(ListRecord().text("Warning: the pixel ").i(c).i(r).text(" was assigned to two peaks: ")
                              .i((long long)here).text(" and ").i(p).str());
            if (!u) {
                here = lp;
                continue;
            }
            // A contested point goes to the peak with more labelled neighbours around it. On a tie
            // the outward slopes decide: the holder keeps the point only if its slope is the lower
            // one.
            const int v_p = integ_count_neighbours4(a.mask, a.si2, a.si1, c, r, lp);
            const int w_u = integ_count_neighbours4(a.mask, a.si2, a.si1, c, r, here);
            if (w_u < v_p) {
                here = lp;
            } else if (v_p == w_u) {
                const int32_t u1 = rounded(t.pk2d_f1f[u - 1], a.si1), u2 = rounded(t.pk2d_f2f[u - 1], a.si2);
                // U's own centre stays U's.
                if (!u1 || !u2 || (u1 == r && u2 == c)) continue;
                if (!(g.slope(r, c, u1, u2) < q)) here = lp;
            }
        }
    }
}

} // namespace

bool integ_amoeba_2d(const Amoeba& a, const PeakTable2D& t, int32_t radius)
{
    // All centres are marked before any growth, so a peak early in the table doesn't find
    // another's centre unlabelled. If two peaks round to the same point, the later index stays.
    for (int32_t i = 1; i <= t.npk2d; ++i) {
        const int32_t c1 = rounded(t.pk2d_f1f[i - 1], a.si1), c2 = rounded(t.pk2d_f2f[i - 1], a.si2);
        if (c1 && c2) a.mask[(int64_t)(c1 - 1) * a.si2 + c2 - 1] = (float)i;
    }
    // Every peak gets ring d before any gets ring d + 1, so the regions compete at equal distance.
    // An interrupt leaves the rings grown so far in the mask.
    for (int32_t d = 1; d <= radius; ++d) {
        if (g_interrupt) return false;
        grow_ring(a, t, d);
    }
    return true;
}

void integ_volumes_2d(const float* data, const float* mask, int64_t size, float noise, float shift, int sign,
                      PeakTable2D& t)
{
    if (noise == 0)
        msg_print("Warning: NOISE is 0.0, and the intensity errors wil not be calculated: use EVALN");
    const int32_t n = t.npk2d;
    for (int32_t i = 0; i < n; ++i) t.pk2d_a[i] = t.pk2d_aerr[i] = 0;
    // pk2d_aerr counts the points of each label for a while.
    for (int64_t k = 0; k < size; ++k) {
        const int32_t l = peak_link(-mask[k], n);
        if (!l) continue;
        t.pk2d_a[l - 1] += data[k];
        t.pk2d_aerr[l - 1] += 1;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float m = t.pk2d_aerr[i];
        // Also covers a peak with no points at all, which would otherwise divide by 0 below.
        if (t.pk2d_a[i] == 0) {
            t.pk2d_aerr[i] = -1000;
            continue;
        }
        // Removes the baseline from each of the m points: a sum of 120 over 9 points with shift 2
        // and sign 1 leaves 102. With noise 3.4 the error is then 3 * 3.4 * 100 / 102 = 10
        // percent.
        t.pk2d_a[i] = t.pk2d_a[i] - m * (float)sign * shift;
        if (t.pk2d_a[i] == 0) {
            t.pk2d_aerr[i] = -1000;   // no relative error of a zero volume
            continue;
        }
        t.pk2d_aerr[i] = (float)(std::sqrt((double)m) * noise) * 100.0f / std::fabs(t.pk2d_a[i]);
    }
}
