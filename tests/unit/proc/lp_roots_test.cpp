/*
 * Checks the finding of polynomial roots and the operations on sets of roots. Known roots are
 * expanded into coefficients by an independent routine, and the Newton search and the descent must
 * each recover them in any order. The remaining tests invert, reflect, filter, pair, select and
 * pivot roots, and turn their angles into frequencies, against values worked by hand. The two
 * finders share one table of cases, in which a flag marks the polynomial that the Newton search
 * must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "lang/interrupt.hpp"
#include "proc/lp_roots.hpp"

namespace {

using C = std::complex<double>;

// Coefficients a_1..a_n of prod (z - r), expanded by hand-style repeated
// multiplication on a lowest-power-first array (independent of the kernel).
std::vector<C> expand(const std::vector<C>& roots)
{
    std::vector<C> low{1.0};   // low[k]: coefficient of z^k
    for (C r : roots) {
        // Multiplying by (z - r) shifts each coefficient up one power and subtracts r times it in
        // place. For the roots 1 and -1, low goes from {1} to {-1, 1} to {-1, 0, 1}.
        std::vector<C> next(low.size() + 1, 0.0);
        for (size_t k = 0; k < low.size(); ++k) {
            next[k + 1] += low[k];
            next[k] -= r * low[k];
        }
        low = next;
    }
    const size_t n = roots.size();
    std::vector<C> a(n);
    // a_i belongs to z^(n-i), so the order is reversed and the leading 1 dropped: z^2 - 1 gives
    // {0, -1}.
    for (size_t i = 1; i <= n; ++i) a[i - 1] = low[n - i];
    return a;
}

// Every expected root has a distinct found root within tol.
void expect_same_set(const std::vector<C>& found, const std::vector<C>& expected, double tol, const char* what)
{
    ASSERT_EQ(found.size(), expected.size()) << what;
    // A found root can serve only once; otherwise one root found twice could stand in for two
    // expected ones.
    std::vector<bool> used(found.size(), false);
    for (C e : expected) {
        int best = -1;
        for (size_t k = 0; k < found.size(); ++k)
            if (!used[k] && (best < 0 || std::abs(found[k] - e) < std::abs(found[best] - e))) best = (int)k;
        // Holds because the sizes are equal and each expected root uses up one found root; it
        // guards the index below.
        ASSERT_GE(best, 0) << what;
        EXPECT_LT(std::abs(found[best] - e), tol) << what << ": root " << e << " found " << found[best];
        used[best] = true;
    }
}

std::vector<C> circle_roots(int n, double radius)
{
    std::vector<C> r;
    // The moduli vary between 0.8 and 1.0 times the radius, and the angles span a little less than
    // a full turn, so the last root does not meet the first.
    for (int k = 0; k < n; ++k) r.push_back(std::polar(radius * (0.9 + 0.1 * std::cos(3.0 * k)), 0.37 + 6.1 * k / n));
    return r;
}

struct PolyCase {
    const char* what;
    std::vector<C> roots;
    bool newton = true;   // the Newton search never accepts a root at 0
};

std::vector<PolyCase> poly_cases()
{
    return {
        {"z^2 - 1", {1.0, -1.0}},
        {"z^3 - 1", {1.0, std::polar(1.0, 2 * M_PI / 3), std::polar(1.0, -2 * M_PI / 3)}},
        {"mixed", {0.5, C(0, 0.3), std::polar(0.9, 1.0), C(-0.2, -0.7)}},
        {"with zero root", {0.0, 0.6, C(0.1, 0.8)}, false},
        {"degree 1", {C(0.3, -0.4)}},
        {"24 roots near the circle", circle_roots(24, 0.97)},
    };
}

TEST(LpRoots, NewtonFindsKnownRoots)
{
    for (const PolyCase& pc : poly_cases()) {
        const std::vector<C> a = expand(pc.roots);
        std::vector<C> roots(a.size());
        DprootbWork work;
        const int kerr = lp_factor(a.data(), (int)a.size(), roots.data(), work, nullptr);
        if (!pc.newton) {
            // Only the status is checked here, since a failed search has no full set of roots to
            // compare.
            EXPECT_EQ(kerr, DPROOTB_FAILED) << pc.what;
            continue;
        }
        EXPECT_EQ(kerr, 0) << pc.what;
        expect_same_set(roots, pc.roots, 1e-7, pc.what);
    }
}

TEST(LpRoots, NewtonOnZSquaredMinusOneTakesCoefficientsLowestFirst)
{
    const C c[] = {-1.0, 0.0, 1.0};
    C roots[2];
    DprootbWork work;
    std::vector<std::string> trace;
    EXPECT_EQ(dprootb(2, c, roots, work, &trace), 0);
    expect_same_set({roots[0], roots[1]}, {1.0, -1.0}, 1e-12, "z^2-1");
    // Per root a progress record and a root record, then the two totals.
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[0].rfind(" KOUNT=", 0), 0u);
    EXPECT_NE(trace[0].find(" ROOT NO =     1"), std::string::npos);
    EXPECT_NE(trace[1].find("D+"), std::string::npos);
    // The last 15 characters are the label KERR= and a number ten columns wide.
    EXPECT_EQ(trace[5].substr(trace[5].size() - 15), "KERR=         0");
}

TEST(LpRoots, NewtonGivesUpAndZeroesTheRootsNotLocated)
{
    // z^2 + 1e30: its roots lie far outside the search radius.
    const C c[] = {1e30, 0.0, 1.0};
    // Values other than 0, so that the zeros expected below must have been written by the call.
    C roots[2] = {C(5, 5), C(6, 6)};
    DprootbWork work;
    std::vector<std::string> trace;
    EXPECT_EQ(dprootb(2, c, roots, work, &trace), DPROOTB_FAILED);
    EXPECT_EQ(roots[0], C(0));
    EXPECT_EQ(roots[1], C(0));
    EXPECT_EQ(trace.back().substr(trace.back().size() - 15), "KERR=       400");
}

TEST(LpRoots, DescentFindsKnownRoots)
{
    // Unlike the Newton test, this one runs every case, the root at 0 included.
    for (const PolyCase& pc : poly_cases()) {
        const std::vector<C> a = expand(pc.roots);
        std::vector<C> roots(a.size()), poly(a.size() + 1);
        EXPECT_TRUE(roots_from_ar_descent(a.data(), (int)a.size(), roots.data(), poly.data())) << pc.what;
        expect_same_set(roots, pc.roots, 1e-6, pc.what);
    }
}

TEST(LpRoots, DescentStopsOnInterrupt)
{
    const std::vector<C> a = expand({0.5, -0.5});
    std::vector<C> roots(2), poly(3);
    // The flag is global, so it must be cleared again or later tests in the same process would see
    // it. EXPECT rather than ASSERT lets the reset run even when the check fails.
    g_interrupt = 1;
    EXPECT_FALSE(roots_from_ar_descent(a.data(), 2, roots.data(), poly.data()));
    g_interrupt = 0;
}

TEST(LpRoots, RootsToArMatchesTheExpansionAndRoundTrips)
{
    const std::vector<C> two = {1.0, -1.0};
    std::vector<C> a(2);
    roots_to_ar(two.data(), 2, a.data());
    EXPECT_LT(std::abs(a[0] - 0.0), 1e-15);
    EXPECT_LT(std::abs(a[1] - (-1.0)), 1e-15);

    const std::vector<C> r3 = {C(0.5, 0.1), C(-0.3, 0.2), C(0.1, -0.9)};
    // The comma expression resizes a before its address is taken; the resize may move the storage.
    roots_to_ar(r3.data(), 3, (a.resize(3), a.data()));
    // The signs alternate: a_1 is minus the sum of the roots, a_2 plus the sum of the products of
    // pairs, a_3 minus the product of all three.
    EXPECT_LT(std::abs(a[0] + (r3[0] + r3[1] + r3[2])), 1e-15);
    EXPECT_LT(std::abs(a[1] - (r3[0] * r3[1] + r3[0] * r3[2] + r3[1] * r3[2])), 1e-15);
    EXPECT_LT(std::abs(a[2] + r3[0] * r3[1] * r3[2]), 1e-15);

    // Coefficients to roots and back.
    for (const PolyCase& pc : poly_cases()) {
        if (!pc.newton) continue;
        const std::vector<C> coef = expand(pc.roots);
        const int n = (int)coef.size();
        std::vector<C> roots(n), back(n);
        DprootbWork work;
        ASSERT_EQ(lp_factor(coef.data(), n, roots.data(), work, nullptr), 0);
        roots_to_ar(roots.data(), n, back.data());
        for (int i = 0; i < n; ++i) EXPECT_LT(std::abs(back[i] - coef[i]), 1e-9) << pc.what << " a_" << i + 1;
    }
}

TEST(LpRoots, InvertCleanReflect)
{
    std::vector<C> in = {C(2, 0), C(0, 0.5), 0.0, C(1e-15, 0)};
    std::vector<C> out(4, C(9, 9));
    // The count covers only the roots inverted. A modulus of 1e-15 is treated as null, like an
    // exact 0.
    EXPECT_EQ(roots_invert(out.data(), in.data(), 4), 2);
    EXPECT_LT(std::abs(out[0] - 0.5), 1e-15);
    // This is the plain inverse, which changes the sign of the angle; reflection below keeps the
    // angle and inverts only the modulus.
    EXPECT_LT(std::abs(out[1] - C(0, -2)), 1e-15);
    EXPECT_EQ(out[2], C(9, 9));   // null roots keep what was there
    EXPECT_EQ(out[3], C(9, 9));

    std::vector<C> r = {C(1.5, 0), C(0, 1), C(0.5, 0.5), C(-0.8, -0.8), C(-1, 0), C(0, -2)};
    std::vector<C> refl = r;
    roots_reflect(refl.data(), 6);
    EXPECT_LT(std::abs(refl[0] - C(1 / 1.5, 0)), 1e-15);
    EXPECT_EQ(refl[1], r[1]);   // on the circle: unchanged
    EXPECT_EQ(refl[2], r[2]);
    // Reflection is z / |z|^2, and here |z|^2 = 0.64 + 0.64 = 1.28.
    EXPECT_LT(std::abs(refl[3] - C(-0.8, -0.8) / 1.28), 1e-15);
    EXPECT_LT(std::abs(refl[5] - C(0, -0.5)), 1e-15);

    // Works on r, which the reflection of the copy left alone. The roots kept close up at the
    // front in their old order.
    const int kept = roots_clean(r.data(), 6);
    ASSERT_EQ(kept, 3);   // 1.5, |-0.8-0.8i| = 1.13, -2i; |z| = 1 is dropped
    EXPECT_EQ(r[0], C(1.5, 0));
    EXPECT_EQ(r[1], C(-0.8, -0.8));
    EXPECT_EQ(r[2], C(0, -2));
}

TEST(LpRoots, MatchPairsTheClosestFirst)
{
    const std::vector<C> f = {C(0.9, 0.1), C(0.2, 0.7), C(-0.5, 0)};
    // Backward roots: inverses of slightly moved forward roots, in another order.
    const std::vector<C> b = {1.0 / C(0.21, 0.69), 1.0 / C(-0.5, 0.001), 1.0 / C(0.95, 0.1)};
    // Room for one distance for each pair, 3 * 3.
    std::vector<double> dist(9);
    std::vector<C> m(3);
    ASSERT_TRUE(roots_match(f.data(), b.data(), 3, 3, dist.data(), m.data()));
    // Distances: 1e-6 (b2, f3), 2e-4 (b1, f2), 2.5e-3 (b3, f1).
    EXPECT_LT(std::abs(m[0] - C(-0.5, 0.0005)), 1e-12);
    EXPECT_LT(std::abs(m[1] - C(0.205, 0.695)), 1e-12);
    EXPECT_LT(std::abs(m[2] - C(0.925, 0.1)), 1e-12);

    // When no unused pair is closer than 1, the first pair is taken.
    const std::vector<C> f2 = {C(0.5, 0), C(-0.5, 0)};
    // The inverses are -0.5 and 3. The first matches f_2 exactly; the pair then left over is 2.5
    // apart, squared 6.25, so the fallback applies even though f_2 and b_1 are already used.
    const std::vector<C> b2 = {1.0 / C(-0.5, 0), 1.0 / C(3.0, 0)};
    std::vector<C> m2(2);
    ASSERT_TRUE(roots_match(f2.data(), b2.data(), 2, 2, dist.data(), m2.data()));
    EXPECT_LT(std::abs(m2[0] - C(-0.5, 0)), 1e-12);
    EXPECT_LT(std::abs(m2[1] - C(-0.5 + 0.5, 0) / 2.0), 1e-12);   // pair (1, 1): (1/b_1 + f_1)/2

    // A null backward root has no inverse, so the call fails and the output keeps its marker.
    const std::vector<C> bnull = {C(2, 0), 0.0};
    std::vector<C> m3(1, C(7, 7));
    EXPECT_FALSE(roots_match(f2.data(), bnull.data(), 2, 1, dist.data(), m3.data()));
    EXPECT_EQ(m3[0], C(7, 7));
}

TEST(LpRoots, SelectMovesListedRootsToTheFront)
{
    std::vector<C> r = {1.0, 2.0, 3.0, 4.0, 5.0};
    // Indices count from 1. Only the three front places are checked afterwards.
    const int32_t list[] = {2, 4, 5};
    roots_select(r.data(), list, 3);
    EXPECT_EQ(r[0], C(2.0));
    EXPECT_EQ(r[1], C(4.0));
    EXPECT_EQ(r[2], C(5.0));
}

TEST(LpRoots, PivotTable)
{
    struct Case {
        const char* what;
        std::vector<C> in;
        std::vector<C> out;
        int pivoted;
        std::vector<PivotKind> kinds;
    };
    // A conjugate pair inside the cone becomes two real roots, re - |im| and re + |im|: 0.5 +-
    // 0.05i gives 0.45 and 0.55. If the upper one would pass 1, the pair becomes re - 2|im| and re
    // instead: 0.9 +- 0.12i gives 0.66 and 0.9. Which outside kind is reported follows the sign of
    // the imaginary part of the pair's first member.
    const Case cases[] = {
        {"real inside kept", {C(0.7, 0)}, {C(0.7, 0)}, 0, {}},
        {"negative real removed", {C(-0.7, 0)}, {}, 0, {}},
        {"near axis made real", {C(0.7, 5e-8)}, {C(0.7, 0)}, 0, {}},
        {"outside the cone removed", {C(0.5, 0.5), C(0.6, 0)}, {C(0.6, 0)}, 0, {}},
        {"pair inside", {C(0.5, 0.05), C(0.3, 0.4), C(0.5, -0.05)}, {C(0.45, 0), C(0.55, 0)}, 1,
         {PivotKind::both_inside}},
        {"sum outside", {C(0.9, 0.12), C(0.9, -0.12)}, {C(0.66, 0), C(0.9, 0)}, 1, {PivotKind::sum_outside}},
        {"difference outside", {C(0.95, -0.1), C(0.95, 0.1)}, {C(0.75, 0), C(0.95, 0)}, 1,
         {PivotKind::difference_outside}},
    };
    for (const Case& c : cases) {
        std::vector<C> r = c.in;
        int n = (int)r.size();
        // n goes in as the number of roots and comes back as the number kept.
        const PivotResult res = roots_pivot(r.data(), n, 6.0);
        ASSERT_EQ(n, (int)c.out.size()) << c.what;
        for (int i = 0; i < n; ++i) EXPECT_LT(std::abs(r[i] - c.out[i]), 1e-12) << c.what << " root " << i;
        EXPECT_EQ(res.removed, (int)(c.in.size() - c.out.size())) << c.what;
        EXPECT_EQ(res.pivoted, c.pivoted) << c.what;
        EXPECT_EQ(res.kinds, c.kinds) << c.what;
    }
}

TEST(LpRoots, FrequencyInEveryQuadrant)
{
    const double sw = 1200;
    struct Case {
        C z;
        double f;
    };
    // The angle is counted from 0 to a full turn, which maps to sw. So -pi/3 counts as 5 pi/3 and
    // gives 1000, not -200.
    const Case cases[] = {
        {std::polar(0.9, M_PI / 6), 100},        {std::polar(0.9, 2 * M_PI / 3), 400},
        {std::polar(0.9, 7 * M_PI / 6), 700},    {std::polar(0.9, -M_PI / 3), 1000},
        {C(0, 0.5), 300},  {C(0, -0.5), 900},   {C(0.8, 0), 0},    {C(-0.8, 0), 600},
    };
    for (const Case& c : cases) EXPECT_NEAR(roots_frequency(c.z, sw), c.f, 1e-9) << c.z;
}

TEST(LpRoots, FrequencyListEndsWithZero)
{
    const std::vector<C> r = {std::polar(0.9, M_PI / 6), C(0, 0.5), std::polar(0.9, -M_PI / 3), C(0.8, 0)};
    int32_t list[8];
    // The roots lie at 100, 300, 1000 and 0. The window reaches 150 to either side of 200, so it
    // takes the first two and leaves out 0.
    EXPECT_EQ(roots_list_frequencies(r.data(), 4, 150, 200, 1200, list, 8), 2);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], 0);
    EXPECT_EQ(roots_list_frequencies(r.data(), 4, 1, 5000, 1200, list, 8), 0);
    EXPECT_EQ(list[0], 0);
    // The list never passes its room.
    EXPECT_EQ(roots_list_frequencies(r.data(), 4, 5000, 0, 1200, list, 3), 2);
    EXPECT_EQ(list[2], 0);
}

} // namespace
