// The H commands run through the interpreter on a 2D data set that ends
// just below the DATA area: rows appended by CONCAT that reach into it mark
// it lost, rows that stop short of it do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/dispatch.hpp"
#include "lang/profile.hpp"

namespace {

// A file of rows of two values each, as the writer lays it out.
std::string two_value_rows(const char* name, int rows)
{
    std::string path = std::string("/tmp/orvu-hcmd-") + std::to_string(getpid()) + "-" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int r = 0; r < rows; ++r) {
        int32_t head[2] = {12, 1};
        float v[2] = {1.0f + (float)r, 2.0f};
        std::fwrite(head, 4, 2, f);
        std::fwrite(v, 4, 2, f);
        std::fwrite(head, 4, 1, f);
    }
    std::fclose(f);
    return path;
}

TEST(HCommands, ConcatIntoTheDataAreaMarksItLost)
{
    area_init();
    spec_set_defaults();
    // 2D rows of 2 words ending one row before the DATA area, which begins
    // $MEM_PRO_2D + $MEM_MAX/2 words into the 2D area.
    const int64_t data_start = kBuildProfile.mem_pro_2d() + kBuildProfile.mem_max / 2;
    struct Case {
        int rows_in_file;
        int lost;
    };
    const Case cases[] = {{1, 0}, {2, 1}};
    for (const Case& c : cases) {
        std::string file = two_value_rows(c.rows_in_file == 1 ? "one.h" : "two.h", c.rows_in_file);
        g_spec.dim = 2;
        g_spec.si2_2d = 2;
        g_spec.si1_2d = (int32_t)(data_start / 2 - 1);
        g_data_area.lost = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(execute_command("CONCAT " + file), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_spec.si1_2d, data_start / 2 - 1 + c.rows_in_file);
        EXPECT_EQ(g_data_area.lost, c.lost) << c.rows_in_file << " rows";
        EXPECT_EQ(area_2d()[data_start - 2], 1.0f);
        std::remove(file.c_str());
    }
}

} // namespace
