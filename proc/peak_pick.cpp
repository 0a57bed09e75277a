#include "proc/peak_pick.hpp"

#include <algorithm>
#include <cmath>

PickRange peak_scan_range(int32_t n, bool zoom, int32_t zoom_lo, int32_t zoom_hi)
{
    PickRange r{2, n - 1};
    if (zoom) {
        r.lo = std::max(r.lo, zoom_lo);
        r.hi = std::min(r.hi, zoom_hi);
    }
    return r;
}

int32_t peak_pick_1d(const float* data, int32_t n, float min, float max, int sign,
                     PickRange range, PeakTable1D& t, int32_t cap, bool& full)
{
    full = false;
    int32_t count = 0;
    if (cap <= 0 || (sign != 1 && sign != -1)) return 0;
    const int32_t lo = std::max(range.lo, 2), hi = std::min(range.hi, n - 1);
    for (int32_t i = lo; i <= hi; ++i) {
        const float v = data[i - 1];
        if (v < min || v > max) continue;
        const float l = data[i - 2], r = data[i];
        const bool peak = sign == 1 ? (v > l && v > r) : (v < l && v < r);
        if (!peak) continue;
        t.pk1d_f[count] = (float)i;
        t.pk1d_w[count] = 3.0f;
        t.pk1d_a[count] = v;
        t.pk1d_p[count] = 0.0f;
        if (++count == cap) {
            full = true;
            break;
        }
    }
    return count;
}

namespace {

// The value of one point and the strict test against its four neighbours.
struct PeakTest {
    const Pick2D& s;
    bool operator()(int64_t at, float& value) const
    {
        const float* d = s.data;
        float v = d[at];
        if (s.absolute) v = std::fabs(v);
        if (v < s.min || v > s.max) return false;
        float nb[4] = {d[at - 1], d[at + 1], d[at - s.si2], d[at + s.si2]};
        if (s.absolute)
            for (float& x : nb) x = std::fabs(x);
        value = v;
        if (s.sign == 1) return v > nb[0] && v > nb[1] && v > nb[2] && v > nb[3];
        return v < nb[0] && v < nb[1] && v < nb[2] && v < nb[3];
    }
};

void store_2d(PeakTable2D& t, int32_t e, int32_t col, int32_t row, float v)
{
    t.pk2d_f2f[e] = (float)col;
    t.pk2d_f1f[e] = (float)row;
    t.pk2d_a[e] = v;
    t.pk2d_f2w[e] = 3.0f;
    t.pk2d_f1w[e] = 3.0f;
}

} // namespace

int32_t peak_pick_2d(const Pick2D& s, PeakTable2D& t, int32_t cap, bool& full,
                     int32_t* count_buf, int64_t count_buf_size)
{
    full = false;
    if (cap <= 0 || (s.sign != 1 && s.sign != -1)) return 0;
    const int32_t clo = std::max(s.f2.lo, 2), chi = std::min(s.f2.hi, s.si2 - 1);
    const int32_t rlo = std::max(s.f1.lo, 2), rhi = std::min(s.f1.hi, s.si1 - 1);
    if (clo > chi || rlo > rhi) return 0;
    const PeakTest test{s};
    const int64_t ncols = (int64_t)chi - clo + 1;
    float v = 0;
    int32_t count = 0;

    if (!count_buf || count_buf_size < ncols) {
        // Column by column, straight down the strided data.
        for (int32_t i = clo; i <= chi; ++i)
            for (int32_t k = rlo; k <= rhi; ++k) {
                if (!test((int64_t)(k - 1) * s.si2 + (i - 1), v)) continue;
                store_2d(t, count, i, k, v);
                if (++count == cap) {
                    full = true;
                    return count;
                }
            }
        return count;
    }

    // Two passes along the rows: count the peaks of every column, then
    // write each at its column-order place; places past cap are dropped.
    std::fill(count_buf, count_buf + ncols, 0);
    for (int32_t k = rlo; k <= rhi; ++k) {
        const int64_t row = (int64_t)(k - 1) * s.si2 - 1;
        for (int32_t i = clo; i <= chi; ++i)
            if (test(row + i, v)) ++count_buf[i - clo];
    }
    int64_t total = 0;
    for (int64_t c = 0; c < ncols; ++c) {
        const int64_t here = count_buf[c];
        count_buf[c] = (int32_t)std::min<int64_t>(total, cap);
        total += here;
    }
    if (total == 0) return 0;
    for (int32_t k = rlo; k <= rhi; ++k) {
        const int64_t row = (int64_t)(k - 1) * s.si2 - 1;
        for (int32_t i = clo; i <= chi; ++i) {
            int32_t& place = count_buf[i - clo];
            if (place >= cap || !test(row + i, v)) continue;
            store_2d(t, place++, i, k, v);
        }
    }
    if (total >= cap) {
        full = true;
        return cap;
    }
    return (int32_t)total;
}

namespace {

// A position truncated to an integer; values beyond any index count as 0.
int64_t trunc_pos(float x) { return x > -1e15f && x < 1e15f ? (int64_t)x : 0; }

} // namespace

// The groups are kept as circular doubly linked member lists, one per
// leader, so that moving a whole group to a new leader costs O(1) and the
// pass stays quadratic in the number of peaks. Nodes 1..n are the peaks,
// nodes n+1..2n the list heads; the widths are written once at the end.
void peak_group_2d(int32_t radius, int32_t n, PeakTable2D& t, int32_t* scratch)
{
    if (n < 2) return;
    int32_t* next = scratch;
    int32_t* prev = scratch + (2 * n + 1);
    auto head = [n](int32_t k) { return n + k; };
    for (int32_t k = 1; k <= n; ++k) {
        next[head(k)] = prev[head(k)] = head(k);
        next[k] = prev[k] = k;   // in no list
    }
    auto unlink = [&](int32_t p) {
        next[prev[p]] = next[p];
        prev[next[p]] = prev[p];
        next[p] = prev[p] = p;
    };
    auto append = [&](int32_t list, int32_t p) {
        const int32_t h = head(list), last = prev[h];
        next[last] = p;
        prev[p] = last;
        next[p] = h;
        prev[h] = p;
    };
    auto splice = [&](int32_t from, int32_t to) {
        const int32_t hf = head(from), ht = head(to);
        if (next[hf] == hf) return;
        const int32_t first = next[hf], last = prev[hf], tail = prev[ht];
        next[tail] = first;
        prev[first] = tail;
        next[last] = ht;
        prev[ht] = last;
        next[hf] = prev[hf] = hf;
    };
    // Links present before the pass (none after a fresh pick) are kept.
    for (int32_t p = 1; p <= n; ++p) {
        const int32_t k = peak_link(t.pk2d_f1w[p - 1], n);
        if (k > 0) append(k, p);
    }
    // follower joins leader's group, and so does every member of its own.
    auto join = [&](int32_t follower, int32_t leader) {
        unlink(follower);
        append(leader, follower);
        splice(follower, leader);
    };

    const float* f1 = t.pk2d_f1f.data();
    const float* f2 = t.pk2d_f2f.data();
    const float* a = t.pk2d_a.data();
    // A fresh pick is in column order: then the pairs of a peak end at the
    // first later peak more than radius columns away.
    bool column_order = true;
    for (int32_t k = 1; k < n && column_order; ++k) column_order = trunc_pos(f2[k - 1]) <= trunc_pos(f2[k]);
    for (int32_t i = 1; i < n; ++i) {
        const int64_t r1 = trunc_pos(f1[i - 1]), c1 = trunc_pos(f2[i - 1]);
        for (int32_t j = i + 1; j <= n; ++j) {
            const int64_t dc = trunc_pos(f2[j - 1]) - c1;
            if (column_order && dc > radius) break;
            const int64_t d = std::llabs(r1 - trunc_pos(f1[j - 1])) + std::llabs(dc);
            if (d > radius) continue;
            if (a[j - 1] < a[i - 1]) join(j, i);
            else join(i, j);
        }
    }
    for (int32_t k = 1; k <= n; ++k)
        for (int32_t p = next[head(k)]; p != head(k); p = next[p]) t.pk2d_f1w[p - 1] = (float)-k;
}

namespace {

constexpr int32_t kKept = 0, kExtended = 1, kDropped = 2;

// An entry's place in the plane and the order of the open list: F3, then F2.
struct Pos3D {
    float f3, f2;
    bool operator==(const Pos3D&) const = default;
};
Pos3D pos_3d(const PeakTable3D& t, int32_t j) { return {t.pk3d_f3f[j], t.pk3d_f2f[j]}; }
bool before(Pos3D a, Pos3D b) { return a.f3 < b.f3 || (a.f3 == b.f3 && a.f2 < b.f2); }

// Moves the kept entries down over the dropped ones, in order, and lists
// the extended ones (at their new places) as open.
void compact_3d(PeakTable3D& t, PeakChain3D& chain)
{
    std::vector<float>* cols[7] = {&t.pk3d_f3f, &t.pk3d_f3w, &t.pk3d_a, &t.pk3d_f1f,
                                   &t.pk3d_f1w, &t.pk3d_f2f, &t.pk3d_f2w};
    int32_t w = 0;
    chain.nopen = 0;
    for (int32_t j = 0; j < t.npk3d; ++j) {
        const int32_t m = chain.mark[j];
        if (m == kDropped) continue;
        if (w != j) {
            for (auto* c : cols) (*c)[w] = (*c)[j];
            chain.last[w] = chain.last[j];
        }
        if (m == kExtended) chain.open[chain.nopen++] = w;
        ++w;
    }
    t.npk3d = w;
}

} // namespace

bool peak_merge_plane_3d(PeakTable2D& cand, int32_t ncand, int32_t q, int sign, int absolute,
                         PeakTable3D& t, int32_t cap, PeakChain3D& chain)
{
    const int32_t nopen = chain.plane == q - 1 ? chain.nopen : 0;
    const int32_t* open = chain.open.data();
    std::fill(chain.mark.begin(), chain.mark.begin() + t.npk3d, kKept);
    for (int32_t i = 0; i < ncand; ++i) {
        const Pos3D x{cand.pk2d_f2f[i], cand.pk2d_f1f[i]};
        const int32_t* at =
            std::partition_point(open, open + nopen, [&](int32_t j) { return before(pos_3d(t, j), x); });
        if (at == open + nopen) continue;
        const int32_t j = *at;
        if (pos_3d(t, j) != x || chain.mark[j] == kDropped) continue;
        // a: the candidate, b: the entry's peak, p: the chain's last value.
        float a = cand.pk2d_a[i], b = t.pk3d_a[j], p = chain.last[j];
        if (absolute) {
            a = std::fabs(a);
            b = std::fabs(b);
            p = std::fabs(p);
        }
        auto stronger = [sign](float x, float y) { return (sign == 1 && x > y) || (sign == -1 && x < y); };
        if (stronger(a, p)) {
            // Rising: while the chain has only risen to here the candidate
            // takes the entry's place; once it has fallen from the peak,
            // this is a second maximum and the entry stays as it is.
            chain.mark[j] = stronger(b, p) ? kKept : kDropped;
        } else {
            cand.pk2d_f1w[i] = -1.0f;
            chain.mark[j] = kExtended;
            chain.last[j] = cand.pk2d_a[i];
            if (b == a) t.pk3d_f1f[j] = (float)q - 0.5f;
        }
    }
    compact_3d(t, chain);
    chain.plane = q;
    bool room = true;
    for (int32_t i = 0; i < ncand; ++i) {
        if (cand.pk2d_f1w[i] == -1.0f) continue;
        if (t.npk3d >= cap) {
            room = false;
            break;
        }
        const int32_t e = t.npk3d++;
        t.pk3d_f3f[e] = cand.pk2d_f2f[i];
        t.pk3d_f3w[e] = cand.pk2d_f2w[i];
        t.pk3d_a[e] = cand.pk2d_a[i];
        t.pk3d_f1f[e] = (float)q;
        t.pk3d_f1w[e] = 3.0f;
        t.pk3d_f2f[e] = cand.pk2d_f1f[i];
        t.pk3d_f2w[e] = cand.pk2d_f1w[i];
        chain.last[e] = cand.pk2d_a[i];
        chain.open[chain.nopen++] = e;
    }
    std::sort(chain.open.begin(), chain.open.begin() + chain.nopen,
              [&](int32_t j, int32_t k) { return before(pos_3d(t, j), pos_3d(t, k)); });
    return room;
}
