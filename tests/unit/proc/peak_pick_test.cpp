// Peak picking kernels against naive references: the 2D scan in column
// order with its cut, the grouping of close peaks (the straightforward
// relink-by-search the fast member lists replace) and the 3D merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

#include "proc/peak_pick.hpp"
#include "proc/peaks.hpp"

namespace {

// The kernels write entries by index, so the columns are sized beforehand. The capacity is passed
// to the kernel separately and must not exceed the size given here.
PeakTable2D table_2d(int32_t cap)
{
    PeakTable2D t;
    for (auto* c : {&t.pk2d_f2f, &t.pk2d_f2w, &t.pk2d_a, &t.pk2d_f1f, &t.pk2d_f1w, &t.pk2d_aerr, &t.pk2d_t})
        c->assign((size_t)cap, 0.0f);
    return t;
}

PeakTable3D table_3d(int32_t cap)
{
    PeakTable3D t;
    for (auto* c : {&t.pk3d_f3f, &t.pk3d_f3w, &t.pk3d_a, &t.pk3d_f1f, &t.pk3d_f1w, &t.pk3d_f2f, &t.pk3d_f2w})
        c->assign((size_t)cap, 0.0f);
    return t;
}

// ---------------------------------------------------------------------------
// The link code of a width.

TEST(PeakLink, OnlyInRangeNegativeWidthsLink)
{
    // A width links only if, cut to a whole number, it lies in -count..-1: -3.7 of 3 gives 3,
    // while -0.5 is cut to 0 and -4 is past the table. NaN and infinity must be caught before any
    // conversion to an integer, which would be undefined for them.
    struct Case {
        float w;
        int32_t count;
        int32_t link;
    } cases[] = {
        {-1, 3, 1}, {-3, 3, 3}, {-3.7f, 3, 3}, {-4, 3, 0}, {-1e9f, 3, 0}, {-0.5f, 3, 0},
        {0, 3, 0},  {3, 3, 0},  {-2, 0, 0},    {NAN, 3, 0}, {-INFINITY, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(peak_link(c.w, c.count), c.link) << c.w << " of " << c.count;
}

// ---------------------------------------------------------------------------
// The scan range and the 1D picker.

TEST(PeakScanRange, ZoomIsCutToTheInnerPoints)
{
    // Positions count from 1. The first and last points lack a neighbour to compare with, so the
    // widest range for 16 points is 2..15. Without zoom the given limits are ignored.
    struct Case {
        int32_t n;
        bool zoom;
        int32_t lo, hi, want_lo, want_hi;
    } cases[] = {
        {16, false, 5, 9, 2, 15}, {16, true, 5, 9, 5, 9}, {16, true, 1, 16, 2, 15}, {16, true, -3, 40, 2, 15},
    };
    for (const Case& c : cases) {
        PickRange r = peak_scan_range(c.n, c.zoom, c.lo, c.hi);
        EXPECT_EQ(r.lo, c.want_lo);
        EXPECT_EQ(r.hi, c.want_hi);
    }
}

TEST(PeakPick1d, ZoomWindowAndCapacity)
{
    // Point 10 is also 4, but as the last point it has no right neighbour and is not picked.
    std::vector<float> d = {0, 4, 0, 4, 0, 4, 0, 4, 0, 4};   // maxima at 2, 4, 6, 8
    PeakTable1D t;
    // The fill of -9 marks entries that the picker has not written.
    for (auto* c : {&t.pk1d_f, &t.pk1d_w, &t.pk1d_a, &t.pk1d_p, &t.pk1d_t}) c->assign(8, -9.0f);
    // Starts as true to show that the picker clears the flag when there is room left.
    bool full = true;
    EXPECT_EQ(peak_pick_1d(d.data(), 10, 1, 5, 1, peak_scan_range(10, true, 3, 7), t, 8, full), 2);
    EXPECT_FALSE(full);
    EXPECT_EQ(t.pk1d_f[0], 4.0f);
    EXPECT_EQ(t.pk1d_f[1], 6.0f);
    EXPECT_EQ(t.pk1d_w[1], 3.0f);
    EXPECT_EQ(t.pk1d_p[1], 0.0f);
    // Capacity 2 of 4 maxima: full, and nothing written past entry 2.
    EXPECT_EQ(peak_pick_1d(d.data(), 10, 1, 5, 1, peak_scan_range(10, false, 0, 0), t, 2, full), 2);
    EXPECT_TRUE(full);
    EXPECT_EQ(t.pk1d_f[1], 4.0f);
    // Both calls so far stored two entries, so the third must still hold its fill value.
    EXPECT_EQ(t.pk1d_f[2], -9.0f);
    // Exactly as many maxima as room: full too.
    EXPECT_EQ(peak_pick_1d(d.data(), 10, 1, 5, 1, peak_scan_range(10, false, 0, 0), t, 4, full), 4);
    // The flag means that the count reached the capacity, not that a maximum was dropped.
    EXPECT_TRUE(full);
}

// ---------------------------------------------------------------------------
// 2D picking: both scans give the entries of a naive column-order scan.

struct Found {
    int32_t col, row;
    float a;
};

std::vector<Found> naive_2d(const Pick2D& s)
{
    // The column loop is the outer one, so the result is ordered by column, then row. No capacity
    // is applied here; the caller compares only the first entries.
    std::vector<Found> out;
    auto at = [&](int32_t r, int32_t c) {
        // With absolute set, the window, the neighbour test and the recorded amplitude all use the
        // magnitude: a -3 is reported as 3.
        float v = s.data[(int64_t)(r - 1) * s.si2 + c - 1];
        return s.absolute ? std::fabs(v) : v;
    };
    // The limits are cut to the inner points, so that all four neighbours read below exist.
    for (int32_t c = std::max(2, s.f2.lo); c <= std::min(s.si2 - 1, s.f2.hi); ++c)
        for (int32_t r = std::max(2, s.f1.lo); r <= std::min(s.si1 - 1, s.f1.hi); ++r) {
            float v = at(r, c);
            if (v < s.min || v > s.max) continue;
            float nb[4] = {at(r, c - 1), at(r, c + 1), at(r - 1, c), at(r + 1, c)};
            bool peak = true;
            // The comparison is strict, so two equal neighbours rule each other out and a flat top
            // gives no peak. Diagonal neighbours do not count.
            for (float x : nb) peak = peak && (s.sign == 1 ? v > x : v < x);
            if (peak) out.push_back({c, r, v});
        }
    return out;
}

TEST(PeakPick2d, RowScanKeepsColumnOrderAndItsCut)
{
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> level(-3, 3);   // small range: many ties
    // Unequal sizes make a mix-up of rows and columns show.
    const int32_t si1 = 23, si2 = 31;
    std::vector<float> d((size_t)si1 * si2);
    for (float& x : d) x = (float)level(gen);
    struct Case {
        int sign, absolute;
        float min, max;
        bool zoom;
        int32_t cap;
    } cases[] = {
        {1, 0, -10, 10, false, 10000}, {-1, 0, -10, 10, false, 10000}, {1, 1, 1, 2, false, 10000},
        {1, 0, -10, 10, false, 7},     {1, 0, -10, 10, true, 10000},   {-1, 1, 0, 3, true, 5},
    };
    for (const Case& c : cases) {
        Pick2D s;
        s.data = d.data();
        s.si1 = si1;
        s.si2 = si2;
        s.min = c.min;
        s.max = c.max;
        s.sign = c.sign;
        s.absolute = c.absolute;
        s.f1 = c.zoom ? PickRange{4, 17} : PickRange{2, si1 - 1};
        s.f2 = c.zoom ? PickRange{3, 25} : PickRange{2, si2 - 1};
        std::vector<Found> want = naive_2d(s);
        // Keeps the cases from passing on nearly empty results, and makes sure that the capacity
        // of 5 really cuts something.
        ASSERT_GT(want.size(), 5u);
        // A cut must keep the first peaks in column order. That is the hard part for the row scan,
        // which does not meet them in that order.
        const size_t n = std::min<size_t>(want.size(), (size_t)c.cap);
        std::vector<int32_t> buf(64);
        // Passing a buffer selects the row scan; a null pointer with size 0 selects the column
        // scan. Both must give the same table.
        for (bool rows : {true, false}) {
            SCOPED_TRACE(rows ? "row scan" : "column scan");
            // A cut case gets a table of exactly its capacity. The others need no more than 1000
            // entries, since the grid has 23 * 31 = 713 points.
            PeakTable2D t = table_2d(c.cap < 10000 ? c.cap : 1000);
            bool full = false;
            int32_t got = peak_pick_2d(s, t, c.cap, full, rows ? buf.data() : nullptr, rows ? 64 : 0);
            ASSERT_EQ((size_t)got, n);
            EXPECT_EQ(full, want.size() >= (size_t)c.cap);
            for (size_t k = 0; k < n; ++k) {
                EXPECT_EQ(t.pk2d_f2f[k], (float)want[k].col) << k;
                EXPECT_EQ(t.pk2d_f1f[k], (float)want[k].row) << k;
                EXPECT_EQ(t.pk2d_a[k], want[k].a) << k;
                EXPECT_EQ(t.pk2d_f2w[k], 3.0f);
                EXPECT_EQ(t.pk2d_f1w[k], 3.0f);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Grouping.

// The rule as written: for each close pair, set the follower's link and
// then search the whole table for the follower's members.
void naive_group(int32_t r, int32_t n, std::vector<float>& w1, const std::vector<float>& f1,
                 const std::vector<float>& f2, const std::vector<float>& a)
{
    // Peaks are numbered from 1, and a follower's F1 width holds minus its leader's number. The
    // order of the pairs is part of the rule, because a later pair can overwrite a link set by an
    // earlier one.
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = i + 1; j <= n; ++j) {
            // The distance is the sum of the steps along both axes, with positions cut to whole
            // numbers: (5, 5) and (7, 6) are 2 + 1 = 3 apart.
            long d = std::labs((long)f1[i - 1] - (long)f1[j - 1]) + std::labs((long)f2[i - 1] - (long)f2[j - 1]);
            if (d > r) continue;
            int32_t follower = j, leader = i;
            // On equal amplitudes the test fails and the later peak j leads.
            if (!(a[j - 1] < a[i - 1])) follower = i, leader = j;
            // The leader may itself follow another peak; its own link is not looked up, so chains
            // of links can arise.
            w1[follower - 1] = (float)-leader;
            for (int32_t p = 1; p <= n; ++p)
                if (w1[p - 1] == (float)-follower) w1[p - 1] = (float)-leader;
        }
}

TEST(PeakGroup2d, ChainExamples)
{
    // In the "3 2 1" case, pair 1-2 sets peak 2 to -1 and pair 1-3 sets peak 3 to -1, but pair 2-3
    // then turns peak 3 to -2. In the last case peak 1 first follows 2; when 2 joins 3, peak 1 is
    // moved along and also ends at -3.
    struct Case {
        const char* what;
        int32_t radius;
        std::vector<float> f1, f2, a;
        std::vector<float> w1;   // the F1 widths after grouping
    } cases[] = {
        {"weaker joins stronger", 2, {10, 11}, {10, 11}, {5, 8}, {-2, 3}},
        {"too far at radius 1", 1, {10, 11}, {10, 11}, {5, 8}, {3, 3}},
        {"3 2 1: the pair examined last decides", 3, {5, 7, 5}, {5, 6, 7}, {3, 2, 1}, {3, -1, -2}},
        {"1 2 3: both follow peak 3", 3, {5, 7, 5}, {5, 6, 7}, {1, 2, 3}, {-3, -3, 3}},
        {"a tie: the later peak leads", 5, {1, 2}, {1, 1}, {4, 4}, {-2, 3}},
        {"a group moves with its leader", 3, {1, 1, 1}, {1, 3, 6}, {1, 2, 5}, {-3, -3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t n = (int32_t)c.a.size();
        PeakTable2D t = table_2d(16);
        for (int32_t k = 0; k < n; ++k) {
            t.pk2d_f1f[k] = c.f1[k];
            t.pk2d_f2f[k] = c.f2[k];
            t.pk2d_a[k] = c.a[k];
            // A positive width means no link, so every peak starts on its own.
            t.pk2d_f1w[k] = 3;
        }
        // The kernel receives a bare pointer without a size, so the caller must provide enough
        // room; 4 * n + 2 words is what both grouping tests give it.
        std::vector<int32_t> scratch(4 * n + 2);
        peak_group_2d(c.radius, n, t, scratch.data());
        for (int32_t k = 0; k < n; ++k) EXPECT_EQ(t.pk2d_f1w[k], c.w1[k]) << "peak " << k + 1;
    }
}

TEST(PeakGroup2d, AgreesWithTheRuleAsWrittenOnCrowdedTables)
{
    std::mt19937 gen(5);
    // Up to 41 peaks on a 12 by 12 grid with six amplitudes give many close pairs, shared
    // positions and ties, where the order of relinking matters.
    std::uniform_int_distribution<int> pos(1, 12), amp(0, 5);
    for (int trial = 0; trial < 200; ++trial) {
        const int32_t n = 2 + trial % 40;
        const int32_t r = 1 + trial % 6;
        PeakTable2D t = table_2d(64);
        std::vector<float> f1(n), f2(n), a(n), w(n, 3.0f);
        for (int32_t k = 0; k < n; ++k) {
            f1[k] = t.pk2d_f1f[k] = (float)pos(gen);
            f2[k] = t.pk2d_f2f[k] = (float)pos(gen);
            a[k] = t.pk2d_a[k] = (float)amp(gen);
            t.pk2d_f1w[k] = 3.0f;
        }
        // Half of the trials stay unsorted, so the grouping must also hold for tables that are not
        // in column order.
        if (trial % 2) {
            // Column order, as PEAK leaves the table.
            std::sort(f2.begin(), f2.end());
            // The table must get the sorted positions too, or the two methods would work on
            // different peaks.
            for (int32_t k = 0; k < n; ++k) t.pk2d_f2f[k] = f2[k];
        }
        naive_group(r, n, w, f1, f2, a);
        std::vector<int32_t> scratch(4 * n + 2);
        peak_group_2d(r, n, t, scratch.data());
        for (int32_t k = 0; k < n; ++k) ASSERT_EQ(t.pk2d_f1w[k], w[k]) << "trial " << trial << " peak " << k + 1;
    }
}

// ---------------------------------------------------------------------------
// The 3D merge.

void add_candidate(PeakTable2D& c, int32_t& n, float x3, float x2, float a)
{
    // A candidate comes from one F2, F3 plane held in a 2D table, so the F2 column carries the F3
    // position and the F1 column carries F2. Callers set n back to 0 to start the next plane.
    c.pk2d_f2f[n] = x3;
    c.pk2d_f1f[n] = x2;
    c.pk2d_a[n] = a;
    c.pk2d_f2w[n] = 3;
    c.pk2d_f1w[n] = 3;
    ++n;
}

TEST(PeakMerge3d, StrongerReplacesEqualMovesHalfAPlane)
{
    PeakTable3D t = table_3d(8);
    PeakTable2D c = table_2d(8);
    // The same chain object must be passed for each plane of a run, as it is what lasts between
    // the calls besides the table.
    PeakChain3D chain(8);
    int32_t n = 0;
    add_candidate(c, n, 2, 4, 3);
    add_candidate(c, n, 5, 5, 6);
    ASSERT_TRUE(peak_merge_plane_3d(c, n, 2, 1, 0, t, 8, chain));
    ASSERT_EQ(t.npk3d, 2);
    EXPECT_EQ(t.pk3d_f3f[0], 2.0f);
    EXPECT_EQ(t.pk3d_f2f[0], 4.0f);
    EXPECT_EQ(t.pk3d_f1f[0], 2.0f);

    // Plane 3: stronger at (2, 4) replaces it, equal at (5, 5) is absorbed.
    n = 0;
    add_candidate(c, n, 2, 4, 9);
    add_candidate(c, n, 5, 5, 6);
    add_candidate(c, n, 1, 1, 2);
    // The replaced entry leaves its place and its successor goes to the end, so (5, 5) moves up to
    // index 0, the new (2, 4) is at index 1 and (1, 1) follows. The equal pair on planes 2 and 3
    // is placed at 2.5.
    ASSERT_TRUE(peak_merge_plane_3d(c, n, 3, 1, 0, t, 8, chain));
    ASSERT_EQ(t.npk3d, 3);
    EXPECT_EQ(t.pk3d_f3f[0], 5.0f);
    EXPECT_EQ(t.pk3d_f1f[0], 2.5f);
    EXPECT_EQ(t.pk3d_a[1], 9.0f);
    EXPECT_EQ(t.pk3d_f1f[1], 3.0f);
    EXPECT_EQ(t.pk3d_f3f[2], 1.0f);

    // Plane 5: entries of plane 3 are behind q - 1 and are not compared.
    n = 0;
    add_candidate(c, n, 2, 4, 1);
    // Had it been compared with the 9 of plane 3, this weaker candidate would have been absorbed;
    // the count rising to 4 shows that it was not.
    ASSERT_TRUE(peak_merge_plane_3d(c, n, 5, 1, 0, t, 8, chain));
    EXPECT_EQ(t.npk3d, 4);
}

TEST(PeakMerge3d, MinimaAndAbsoluteValues)
{
    PeakTable3D t = table_3d(8);
    PeakTable2D c = table_2d(8);
    PeakChain3D chain(8);
    int32_t n = 0;
    add_candidate(c, n, 3, 3, -4);
    ASSERT_TRUE(peak_merge_plane_3d(c, n, 1, -1, 0, t, 8, chain));
    n = 0;
    add_candidate(c, n, 3, 3, -6);   // deeper minimum replaces
    ASSERT_TRUE(peak_merge_plane_3d(c, n, 2, -1, 0, t, 8, chain));
    ASSERT_EQ(t.npk3d, 1);
    EXPECT_EQ(t.pk3d_a[0], -6.0f);
    // With absolute values a -7 is stronger than a 6.
    t.npk3d = 0;
    n = 0;
    add_candidate(c, n, 3, 3, 6);
    ASSERT_TRUE(peak_merge_plane_3d(c, n, 1, 1, 1, t, 8, chain));
    n = 0;
    add_candidate(c, n, 3, 3, -7);
    ASSERT_TRUE(peak_merge_plane_3d(c, n, 2, 1, 1, t, 8, chain));
    ASSERT_EQ(t.npk3d, 1);
    // Strength is compared by magnitude, but the table keeps the signed value.
    EXPECT_EQ(t.pk3d_a[0], -7.0f);
}

// One entry per maximum along F1: a run of planes with a candidate at one
// F2, F3 position, read as a sequence, has an entry for each flat top (one
// or more equal values) higher than both its neighbours in the run; a top
// of several planes sits half a plane behind its last one and keeps the
// value of its first.
struct Entry {
    float f3, f2, f1, a;
    bool operator<(const Entry& o) const
    {
        // Orders by position first, so that sorting brings the merged table and the reference into
        // the same order whatever the order of entries in the table.
        return std::tie(f3, f2, f1, a) < std::tie(o.f3, o.f2, o.f1, o.a);
    }
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> maxima_along_f1(const std::vector<std::vector<float>>& v, const std::vector<std::vector<bool>>& has,
                                   const std::vector<std::pair<float, float>>& pos, int sign, int absolute)
{
    // Multiplying by the sign turns minima into maxima, so the code below only has to look for the
    // highest values.
    auto strength = [&](float x) { return sign * (absolute ? std::fabs(x) : x); };
    std::vector<Entry> out;
    for (size_t k = 0; k < pos.size(); ++k) {
        const int planes = (int)v[k].size();
        for (int s = 0; s < planes;) {
            if (!has[k][s]) {
                ++s;
                continue;
            }
            // s..e is one unbroken run of planes with a candidate; a gap ends it, and values on
            // either side of the gap are never compared.
            int e = s;
            while (e + 1 < planes && has[k][e + 1]) ++e;
            for (int u = s; u <= e;) {
                int w = u;
                while (w + 1 <= e && strength(v[k][w + 1]) == strength(v[k][u])) ++w;
                const float top = strength(v[k][u]);
                // An end of the run counts as lower than the top. In 2, 6, 6, 3 the top covers
                // indices 1 and 2, planes 2 and 3, and is placed at 3 - 0.5 = 2.5. With absolute
                // values a 3 and a -3 tie, so it matters that the first one's value is kept.
                if ((u == s || strength(v[k][u - 1]) < top) && (w == e || strength(v[k][w + 1]) < top))
                    out.push_back({pos[k].first, pos[k].second, u == w ? (float)(u + 1) : (float)(w + 1) - 0.5f,
                                   v[k][u]});
                u = w + 1;
            }
            s = e + 1;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PeakMerge3d, OneEntryPerMaximumAlongF1)
{
    // Hand cases at one position: the values plane by plane (0: no candidate).
    struct Case {
        std::vector<float> column;
        std::vector<std::pair<float, float>> peaks;   // F1, amplitude
    } cases[] = {
        {{0, 9, 5, 1, 5, 8, 0}, {{2, 9}, {6, 8}}},   // two carbons under one amide
        {{1, 3, 9, 4, 2}, {{3, 9}}},                 // one peak over five planes
        {{9, 5, 9}, {{1, 9}, {3, 9}}},
        {{9, 5, 7, 6, 8}, {{1, 9}, {3, 7}, {5, 8}}},
        {{2, 6, 6, 3, 4, 4, 1}, {{2.5f, 6}, {5.5f, 4}}},
        {{5, 5, 5}, {{2.5f, 5}}},
        {{3, 5, 5, 7}, {{4, 7}}},
        {{9, 5, 5, 7}, {{1, 9}, {4, 7}}},
        {{9, 5, 0, 7}, {{1, 9}, {4, 7}}},            // a gap ends the chain
    };
    // In 9, 5, 7, 6, 8 the 7 is weaker than the entry of 9 and still gets its own, because the
    // values rise again after the 5. The merge therefore has to compare with the previous plane's
    // value, not just with the entry's amplitude.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column of " << c.column.size() << " starting " << c.column[0]);
        const int32_t cap = 16;
        PeakTable3D t = table_3d(cap);
        PeakTable2D cand = table_2d(cap);
        PeakChain3D chain(cap);
        for (size_t q = 0; q < c.column.size(); ++q) {
            int32_t n = 0;
            if (c.column[q] != 0) add_candidate(cand, n, 3, 3, c.column[q]);
            // The merge is called for an empty plane too, with n = 0.
            ASSERT_TRUE(peak_merge_plane_3d(cand, n, (int32_t)q + 1, 1, 0, t, cap, chain));
        }
        std::vector<std::pair<float, float>> got;
        for (int32_t j = 0; j < t.npk3d; ++j) got.push_back({t.pk3d_f1f[j], t.pk3d_a[j]});
        // The entries are compared unsorted, so at a single position they must come out in F1
        // order.
        EXPECT_EQ(got, c.peaks);
    }
}

TEST(PeakMerge3d, MatchesTheMaximaAlongF1)
{
    std::mt19937 gen(41);
    // Listed by F3, then F2, so the candidates arrive in the column order of a 2D pick.
    const std::vector<std::pair<float, float>> pos = {{2, 2}, {2, 5}, {4, 3}, {7, 2}};
    for (int trial = 0; trial < 400; ++trial) {
        // Four successive trials cover the four combinations of sign and absolute.
        const int sign = trial % 2 ? -1 : 1, absolute = (trial / 2) % 2;
        const int planes = 1 + (int)(gen() % 14);
        std::vector<std::vector<float>> v(pos.size(), std::vector<float>((size_t)planes));
        std::vector<std::vector<bool>> has(pos.size(), std::vector<bool>((size_t)planes));
        for (size_t k = 0; k < pos.size(); ++k)
            for (int q = 0; q < planes; ++q) {
                // About one candidate in five is missing, which breaks the columns into several
                // runs.
                has[k][q] = gen() % 5 != 0;
                // Few distinct values, so flat tops and equal neighbours are common.
                float x = (float)(1 + gen() % 4);
                // With absolute values the signs are mixed at random; otherwise minima get
                // negative values and maxima positive ones.
                if (absolute ? gen() % 2 : sign < 0) x = -x;
                v[k][q] = x;
            }
        // Four positions on at most 14 planes give at most 56 candidates, so the capacity is never
        // reached.
        const int32_t cap = 64;
        PeakTable3D t = table_3d(cap);
        PeakTable2D cand = table_2d(cap);
        PeakChain3D chain(cap);
        for (int q = 0; q < planes; ++q) {
            int32_t n = 0;
            for (size_t k = 0; k < pos.size(); ++k)
                if (has[k][q]) add_candidate(cand, n, pos[k].first, pos[k].second, v[k][q]);
            ASSERT_TRUE(peak_merge_plane_3d(cand, n, q + 1, sign, absolute, t, cap, chain));
        }
        std::vector<Entry> got;
        for (int32_t j = 0; j < t.npk3d; ++j) {
            got.push_back({t.pk3d_f3f[j], t.pk3d_f2f[j], t.pk3d_f1f[j], t.pk3d_a[j]});
            // Replacing or moving an entry must leave its F1 width at 3.
            EXPECT_EQ(t.pk3d_f1w[j], 3.0f);
        }
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, maxima_along_f1(v, has, pos, sign, absolute))
            << "trial " << trial << " sign " << sign << " absolute " << absolute;
    }
}

TEST(PeakMerge3d, StopsAtCapacity)
{
    const int32_t cap = 3;
    // One entry more than the capacity passed to the merge, so that a write past the limit lands
    // in valid memory and can be detected.
    PeakTable3D t = table_3d(cap + 1);
    t.pk3d_f3f[cap] = -99;   // the word past the table's room
    PeakTable2D c = table_2d(8);
    PeakChain3D chain(cap);
    int32_t n = 0;
    // The five candidates differ in F3, so none can merge: three fill the table and the fourth
    // finds no room.
    for (int k = 0; k < 5; ++k) add_candidate(c, n, (float)(2 + k), 2, 1);
    EXPECT_FALSE(peak_merge_plane_3d(c, n, 1, 1, 0, t, cap, chain));
    EXPECT_EQ(t.npk3d, cap);
    EXPECT_EQ(t.pk3d_f3f[cap], -99.0f);
}

} // namespace
