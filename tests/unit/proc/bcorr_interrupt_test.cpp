// BCORR 3 with Control-C already pressed: the driver stops at its first
// poll, so in 2D no line is touched and in 3D only the lines of the first
// outer index are; the command then ends as aborted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/status.hpp"
#include "proc/bcorr_auto.hpp"

namespace {

class BcorrInterrupt : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        g_baseline = BaselineParams{};
        g_input.level = LEVEL_TERMINAL;
    }
    void TearDown() override
    {
        g_interrupt = 0;
        spec_set_defaults();
    }
    static int run(const std::string& line)
    {
        testing::internal::CaptureStdout();
        const int st = execute_command(line);
        out = testing::internal::GetCapturedStdout();
        return st;
    }
    static inline std::string out;
};

TEST_F(BcorrInterrupt, TwoDimensionsStopBeforeTheFirstLine)
{
    ASSERT_EQ(run("DIM 2 CHSIZE 3 64"), ST_OK);
    std::fill(area_2d(), area_2d() + 3 * 64, 5.0f);
    g_interrupt = 1;
    EXPECT_EQ(run("BCORR 3 F2"), ST_ERROR);
    EXPECT_NE(out.find("***Aborted by user."), std::string::npos) << out;
    EXPECT_EQ(g_interrupt, 0);
    EXPECT_TRUE(std::all_of(area_2d(), area_2d() + 3 * 64, [](float v) { return v == 5.0f; }));
}

TEST_F(BcorrInterrupt, ThreeDimensionsFinishTheOuterIndex)
{
    ASSERT_EQ(run("DIM 3 CHSIZE 2 2 64"), ST_OK);
    float* d = area_3d();
    std::fill(d, d + 2 * 2 * 64, 5.0f);
    // A moving average wider than the line: the estimate is the mean.
    g_baseline.smooth1 = 0;
    g_baseline.segm1 = 0;
    g_baseline.approx = 0;
    g_baseline.winma2 = 100;
    g_baseline.iterma2 = 1;
    g_baseline.blciter = 1;
    g_interrupt = 1;
    EXPECT_EQ(run("BCORR 3 F3"), ST_ERROR);
    EXPECT_NE(out.find("***Aborted by user."), std::string::npos) << out;
    // Plane 1 (two rows) corrected: the offset is gone; plane 2 untouched.
    for (int i = 0; i < 128; ++i) EXPECT_EQ(d[i], 0.0f) << "word " << i + 1;
    EXPECT_TRUE(std::all_of(d + 128, d + 256, [](float v) { return v == 5.0f; }));
}

} // namespace
