// RTSELECT reads its indices into the ScratchVector: a list that would
// fill it is refused instead of written past its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/status.hpp"
#include "proc/lp.hpp"
#include "proc/scratch.hpp"

namespace {

TEST(RtSelect, IndexListStopsAtTheScratchVectorSize)
{
    area_init();
    spec_set_defaults();
    g_input.level = LEVEL_TERMINAL;
    g_lp.nrt = 1;
    // Every index offered is 1: "%%" takes the offered values to the end.
    std::fill(scratch_vector(), scratch_vector() + scratch_vector_size(), 1);
    testing::internal::CaptureStdout();
    const int st = execute_command("RTSELECT 1 %%");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_NE(out.find("Too many points"), std::string::npos) << out;
    EXPECT_EQ(g_lp.nrt, 1);

    // A list that fits, ended by 0 where the last one left it.
    scratch_vector()[3] = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(execute_command("RTSELECT 1 %%"), ST_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_lp.nrt, 1);
    g_lp = LpParams{};
    std::fill(scratch_vector(), scratch_vector() + scratch_vector_size(), 0);
}

} // namespace
