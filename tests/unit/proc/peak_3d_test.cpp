// PEAK in 3D on cubes of known peaks: however many planes a peak spans, it
// gives one entry at its strongest plane; two peaks at the same F2, F3
// position with empty planes between them stay two entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/status.hpp"
#include "proc/peaks.hpp"

namespace {

constexpr int32_t kPlanes = 16, kRows = 12, kCols = 12;   // F1, F2, F3

class Peak3d : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        peak_set_defaults();
        g_input.level = LEVEL_TERMINAL;
        ASSERT_EQ(run("DIM 3"), ST_OK);
        ASSERT_EQ(run("CHSIZE " + std::to_string(kPlanes) + " " + std::to_string(kRows) + " " +
                      std::to_string(kCols)),
                  ST_OK);
        std::fill(cube(), cube() + (int64_t)kPlanes * kRows * kCols, 0.0f);
    }
    void TearDown() override
    {
        spec_set_defaults();
        peak_set_defaults();
    }
    static int run(const std::string& line)
    {
        testing::internal::CaptureStdout();
        int st = execute_command(line);
        testing::internal::GetCapturedStdout();
        return st;
    }
    static float* cube() { return area_3d(); }
    static float& at(int32_t q, int32_t r, int32_t c)
    {
        return cube()[((int64_t)(q - 1) * kRows + (r - 1)) * kCols + (c - 1)];
    }
    // Adds a peak whose F1 profile is given plane by plane (profile[q-1]),
    // with a gaussian of width 1.2 points around (r0, c0) in every plane.
    static void add_peak(const std::vector<double>& profile, int32_t r0, int32_t c0)
    {
        for (int32_t q = 1; q <= (int32_t)profile.size(); ++q)
            for (int32_t r = 1; r <= kRows; ++r)
                for (int32_t c = 1; c <= kCols; ++c) {
                    const double d2 = (r - r0) * (r - r0) + (c - c0) * (c - c0);
                    at(q, r, c) += (float)(profile[q - 1] * std::exp(-d2 / (2 * 1.2 * 1.2)));
                }
    }
    // (F1, F2, F3, amplitude) of every entry, in F1 order.
    static std::vector<std::tuple<float, float, float, float>> entries()
    {
        const PeakTable3D& t = g_pk3d;
        std::vector<std::tuple<float, float, float, float>> e;
        for (int32_t k = 0; k < t.npk3d; ++k) e.emplace_back(t.pk3d_f1f[k], t.pk3d_f2f[k], t.pk3d_f3f[k], t.pk3d_a[k]);
        std::sort(e.begin(), e.end());
        return e;
    }
};

TEST_F(Peak3d, OnePeakOneEntryWhateverItsSpan)
{
    // Gaussian along F1 too (width 2 planes). The MINIMAX window starts
    // halfway between the values span/2 and span/2 + 1 planes off the
    // centre, so the peak is a candidate on exactly span planes.
    struct Case {
        int32_t span;     // planes on which the peak is a candidate
        int32_t centre;
        int sign;
    } cases[] = {
        {3, 8, 1},  {3, 1, 1},  {3, 16, 1}, {5, 8, 1}, {5, 2, 1},
        {9, 8, 1},  {9, 12, 1}, {5, 8, -1}, {9, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("span " + std::to_string(c.span) + " centre " + std::to_string(c.centre) + " sign " +
                     std::to_string(c.sign));
        std::fill(cube(), cube() + (int64_t)kPlanes * kRows * kCols, 0.0f);
        const double amp = 100.0 * c.sign;
        auto g = [&](double d) { return amp * std::exp(-d * d / 8.0); };
        std::vector<double> profile(kPlanes);
        for (int32_t q = 1; q <= kPlanes; ++q) profile[q - 1] = g(q - c.centre);
        add_peak(profile, 6, 5);
        const int32_t half = c.span / 2;
        const double cut = std::fabs(g(half) + g(half + 1)) / 2;
        int32_t found = 0;   // planes where the peak passes the window
        for (int32_t q = 1; q <= kPlanes; ++q) found += std::fabs(at(q, 6, 5)) >= cut;
        // The cube's edge cuts the span of a peak centred on plane 1 or 16.
        const int32_t inside = std::min(c.centre + half, kPlanes) - std::max(c.centre - half, 1) + 1;
        ASSERT_EQ(found, inside);

        ASSERT_EQ(run("SIGN_PEAK " + std::to_string(c.sign)), ST_OK);
        ASSERT_EQ(run(c.sign == 1 ? "MINIMAX " + std::to_string(cut) + " 1000"
                                  : "MINIMAX -1000 " + std::to_string(-cut)),
                  ST_OK);
        ASSERT_EQ(run("PEAK 0"), ST_OK);
        const auto e = entries();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(std::get<0>(e[0]), (float)c.centre);
        EXPECT_EQ(std::get<1>(e[0]), 6.0f);
        EXPECT_EQ(std::get<2>(e[0]), 5.0f);
        EXPECT_EQ(std::get<3>(e[0]), at(c.centre, 6, 5));
    }
}

TEST_F(Peak3d, PeaksApartAlongF1StayApart)
{
    // At (4, 4): a peak on planes 2..6 and another on 9..13, planes 7 and 8
    // empty. At (9, 9): one peak over planes 3..12, rising and falling.
    add_peak({0, 3, 5, 9, 6, 4, 0, 0, 2, 7, 8, 3, 1, 0, 0, 0}, 4, 4);
    add_peak({0, 0, 1, 2, 3, 4, 6, 9, 8, 5, 2, 1, 0, 0, 0, 0}, 9, 9);
    ASSERT_EQ(run("MINIMAX 0.5 1000"), ST_OK);
    ASSERT_EQ(run("PEAK 0"), ST_OK);
    const auto e = entries();
    const std::vector<std::tuple<float, float, float, float>> want = {
        {4.0f, 4.0f, 4.0f, at(4, 4, 4)},
        {8.0f, 9.0f, 9.0f, at(8, 9, 9)},
        {11.0f, 4.0f, 4.0f, at(11, 4, 4)},
    };
    EXPECT_EQ(e, want);
    // One empty plane is enough to part them.
    std::fill(cube(), cube() + (int64_t)kPlanes * kRows * kCols, 0.0f);
    add_peak({0, 3, 5, 9, 6, 4, 0, 2, 7, 8, 3, 1, 0, 0, 0, 0}, 4, 4);
    ASSERT_EQ(run("PEAK 0"), ST_OK);
    const std::vector<std::tuple<float, float, float, float>> want2 = {
        {4.0f, 4.0f, 4.0f, at(4, 4, 4)},
        {10.0f, 4.0f, 4.0f, at(10, 4, 4)},
    };
    EXPECT_EQ(entries(), want2);
}

} // namespace
