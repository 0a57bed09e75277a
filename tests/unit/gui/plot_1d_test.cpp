// The 1D plot through the HP-GL driver (offsets 0, so a point at (x, y)
// cm is written as trunc(400 x), trunc(400 y)), read back from the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "gui/plot.hpp"
#include "lang/channels.hpp"

namespace {

// Runs small arrays through the 1D plot and checks the pen positions it writes. The fixture
// selects the plotter, opens the plot channel on a temporary file, draws, closes the channel and
// parses each line into a point. Tests then compare point counts, horizontal spacing and heights,
// and look at absmax, which the plot can fill in for the caller. The global plot state is shared,
// so it is saved before each test and put back afterwards.
struct Pt {
    int x, y;
};

class Plot1d : public ::testing::Test {
protected:
    // The test's name is part of the file name, so tests in one run don't overwrite each other's
    // output.
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("orvu-plot1d-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Copied while the fixture is constructed, before SetUp replaces the global state.
    PlotState saved_ = g_plot;

    void SetUp() override
    {
        g_plot = PlotState{};
        g_plot.plotter = 2;
        g_plot.plotoffset_x = g_plot.plotoffset_y = 0.0f;
    }
    void TearDown() override
    {
        g_plot = saved_;
        std::filesystem::remove(path_);
    }

    // Plots and returns the PA points in order (the home move last).
    std::vector<Pt> plot(std::vector<float> data, float& absmax, float scale, int itype, float cx = 20,
                         float cy = 20, float vheight = 0.3f)
    {
        EXPECT_TRUE(channel_open(CH_PLOT, path_.string(), "w"));
        plot_1d(CH_PLOT, (int)data.size(), data.data(), absmax, scale, itype, cx, cy, vheight);
        // The unit has to be closed before the file is read, or buffered output could be missing.
        EXPECT_EQ(plot_close_unit(CH_PLOT), 0);
        std::ifstream in(path_);
        std::vector<Pt> pts;
        std::string line;
        while (std::getline(in, line)) {
            size_t pa = line.find("PA");
            EXPECT_NE(pa, std::string::npos) << line;
            Pt p{};
            // Both coordinates must parse; a line without them fails the test instead of passing
            // as (0, 0).
            EXPECT_EQ(std::sscanf(line.c_str() + pa, "PA%d,%d", &p.x, &p.y), 2) << line;
            pts.push_back(p);
        }
        return pts;
    }
};

TEST_F(Plot1d, ComplexDataDrawsEveryRealPartAcrossTheBox)
{
    // 1024 words, 512 complex points: 20/512 cm = 15.625 units apart.
    std::vector<float> data(1024, 0.0f);
    for (int k = 0; k < 512; ++k) {
        data[2 * k] = (k == 100) ? 4.0f : 0.0f;
        data[2 * k + 1] = 1000.0f;   // imaginary parts play no part
    }
    float absmax = 0;
    std::vector<Pt> p = plot(data, absmax, 1.0f, 1);
    // 512 points and the closing move home.
    ASSERT_EQ(p.size(), 513u);
    EXPECT_EQ(absmax, 4.0f);
    for (int k = 0; k < 512; ++k) {
        SCOPED_TRACE(k);
        // The spacing is the width over the number of points, not over the gaps, so the last point
        // is at 7984 and not at the edge, 8000.
        EXPECT_EQ(p[k].x, (int)std::trunc(15.625 * k));
        // zero at 0.3 of 20 cm, absmax at 0.95 of it (one unit of rounding)
        EXPECT_NEAR(p[k].y, k == 100 ? 7600 : 2400, 1);
    }
    EXPECT_EQ(p[512].x, 0);
    EXPECT_EQ(p[512].y, 0);
}

TEST_F(Plot1d, HeightsFollowScaleAndVheightAndStayInTheBox)
{
    struct Case {
        const char* what;
        float value, scale, vheight;
        double want_cm;   // of cy = 10
    };
    // Height is cy * (vheight + (0.95 - vheight) * scale * value / absmax), held between 0 and cy.
    // Half of absmax gives 3 + 0.5 * 6.5 = 6.25 cm; the value 8 would reach 29 cm and is held at
    // 10.
    const Case cases[] = {
        {"absmax reaches 0.95", 2.0f, 1.0f, 0.3f, 9.5},
        {"whatever the zero line", 2.0f, 1.0f, 0.6f, 9.5},
        {"half of absmax", 1.0f, 1.0f, 0.3f, 3.0 + 3.25},
        {"scale 2 doubles", 0.5f, 2.0f, 0.3f, 3.0 + 3.25},
        {"held at the top", 8.0f, 1.0f, 0.3f, 10.0},
        {"held at the bottom", -8.0f, 1.0f, 0.3f, 0.0},
        {"scale 0: flat at the zero line", 2.0f, 0.0f, 0.3f, 3.0},
        {"not a number: at the bottom", std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.3f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float absmax = 2.0f;
        std::vector<Pt> p = plot({0.0f, c.value}, absmax, c.scale, 0, 20, 10, c.vheight);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1].x, 4000);   // two points, 10 cm apart
        EXPECT_NEAR(p[1].y, 400 * c.want_cm, 1);
        // An absmax given as nonzero is kept, even when the data go beyond it.
        EXPECT_EQ(absmax, 2.0f);
    }
}

TEST_F(Plot1d, AllZeroDataFindsAbsmaxOneAndAFlatLine)
{
    float absmax = 0;
    std::vector<Pt> p = plot(std::vector<float>(8, 0.0f), absmax, 1.0f, 0);
    // With nothing but zeros there is no maximum to divide by, so 1 is stored and every point
    // stays on the zero line.
    EXPECT_EQ(absmax, 1.0f);
    ASSERT_EQ(p.size(), 9u);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(p[k].y, 2400, 1) << k;
    EXPECT_EQ(p[7].x, 7 * 1000);
}

TEST_F(Plot1d, NoPointsDrawNothing)
{
    float absmax = 0;
    // Empty data write no pen move at all, not even the one home, and absmax is left as it was.
    EXPECT_TRUE(plot({}, absmax, 1.0f, 0).empty());
    EXPECT_EQ(absmax, 0.0f);
    // One complex word: one point, no segment.
    std::vector<Pt> p = plot({3.0f}, absmax, 1.0f, 1);
    // A single word with itype 1 still counts as a point; the second entry is the move home.
    EXPECT_EQ(p.size(), 2u);
}

} // namespace
