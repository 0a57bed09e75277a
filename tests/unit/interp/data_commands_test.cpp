// WINDOW's weights and CHSIZE's growth into the DATA area, run through the
// interpreter at the terminal level with every answer on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

namespace {

class DataCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        g_input.level = LEVEL_TERMINAL;
    }
    void TearDown() override { spec_set_defaults(); }

    static int run(const std::string& line)
    {
        testing::internal::CaptureStdout();
        int st = execute_command(line);
        last_output = testing::internal::GetCapturedStdout();
        return st;
    }
    // Indices (1-based) of the zero weights among the first n.
    static std::vector<int> zero_weights(int n)
    {
        std::vector<int> z;
        for (int i = 0; i < n; ++i)
            if (window_buffer()[i] != 1.0f) {
                EXPECT_EQ(window_buffer()[i], 0.0f);
                z.push_back(i + 1);
            }
        return z;
    }
    static inline std::string last_output;
};

TEST_F(DataCommands, WindowZeroesARangeAndResets)
{
    struct Case {
        std::vector<const char*> lines;
        std::vector<int> zeros;   // among the first 64 weights
    } cases[] = {
        {{"DIM 1", "WINDOW 3 5"}, {3, 4, 5}},
        {{"DIM 1", "WINDOW 3 5", "WINDOW 10 10"}, {3, 4, 5, 10}},
        {{"DIM 1", "WINDOW 3 5", "WINDOW 0"}, {}},
        {{"DIM 1", "WINDOW 63 64"}, {63, 64}},
        // 2D: the 8 F2 weights, then the 8 F1 weights.
        {{"DIM 2", "WINDOW F1 2 2"}, {10}},
        {{"DIM 2", "WINDOW F2 7 8"}, {7, 8}},
        {{"DIM 2", "WINDOW F2 7 8", "WINDOW F1 1 8", "WINDOW F2 0"}, {9, 10, 11, 12, 13, 14, 15, 16}},
        // 3D: F3, then F2, then F1.
        {{"DIM 3", "WINDOW F3 1 1"}, {1}},
        {{"DIM 3", "WINDOW F2 4 5"}, {12, 13}},
        {{"DIM 3", "WINDOW F1 8 8"}, {24}},
        {{"DIM 3", "WINDOW F1 8 8", "WINDOW F1 0"}, {}},
    };
    for (const Case& c : cases) {
        spec_set_defaults();
        std::string what;
        for (const char* line : c.lines) {
            EXPECT_EQ(run(line), ST_OK) << line << "\n" << last_output;
            what += std::string(line) + "; ";
        }
        EXPECT_EQ(zero_weights(64), c.zeros) << what;
    }
}

TEST_F(DataCommands, WindowInHertz)
{
    // 11 points over 1000 Hz ending at 0 Hz: 300 Hz is point 8, 100 Hz point 10.
    for (const char* line : {"DIM 1", "CHSIZE 11", "SPECW 1000", "OFFSET 0", "WINDOW 300H 100H"})
        ASSERT_EQ(run(line), ST_OK) << line << "\n" << last_output;
    EXPECT_EQ(zero_weights(64), (std::vector<int>{8, 9, 10}));
}

TEST_F(DataCommands, GrowingIntoTheDataAreaLosesIt)
{
    // 512 x 64 x 64 words fill the lower half of the 3D area exactly.
    ASSERT_EQ(512LL * 64 * 64, kBuildProfile.mem_max / 2);
    struct Case {
        const char* line;
        int status;
        int lost;
        int32_t si1_3d;
        bool reported;
    } cases[] = {
        {"CHSIZE 8 8 8", ST_OK, 0, 8, false},                 // no growth
        {"CHSIZE 512 64 64", ST_OK, 0, 512, false},           // exactly the lower half
        {"CHSIZE 513 64 64 no", ST_ERROR, 0, 8, true},        // refused: nothing changes
        {"CHSIZE 513 64 64 cancel", ST_ERROR, 0, 8, true},
        {"CHSIZE 513 64 64 yes", ST_OK, 1, 513, true},
    };
    for (const Case& c : cases) {
        spec_set_defaults();
        ASSERT_EQ(run("DIM 3"), ST_OK);
        g_data_area.lost = 0;
        EXPECT_EQ(run(c.line), c.status) << c.line << "\n" << last_output;
        EXPECT_EQ(g_data_area.lost, c.lost) << c.line;
        EXPECT_EQ(g_spec.si1_3d, c.si1_3d) << c.line;
        const bool reported = last_output.find("This overflows the \"DATA\" area") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << c.line;
    }
}

TEST_F(DataCommands, OneDimensionalChecksComeBeforeTheDataIsLost)
{
    const int64_t into_data = kBuildProfile.mem_pro_1d + kBuildProfile.mem_pro_2d() + kBuildProfile.mem_max / 2 + 2;
    ASSERT_EQ(run("DIM 1"), ST_OK);
    ASSERT_EQ(run("ITYPE 1"), ST_OK);
    g_data_area.lost = 0;
    EXPECT_EQ(run("CHSIZE " + std::to_string(into_data + 1) + " yes"), ST_ERROR);
    EXPECT_NE(last_output.find("Data size must be even."), std::string::npos) << last_output;
    EXPECT_EQ(last_output.find("overflows"), std::string::npos) << last_output;
    EXPECT_EQ(g_data_area.lost, 0);
    EXPECT_EQ(run("CHSIZE " + std::to_string(into_data) + " yes"), ST_OK) << last_output;
    EXPECT_EQ(g_data_area.lost, 1);
    EXPECT_EQ(g_spec.si1_1d, into_data);
}

// CHSIZE pads with zeros: words of an earlier, longer set do not come back.
TEST_F(DataCommands, ChsizePadsWithZeros)
{
    for (const char* line : {"DIM 1", "CHSIZE 6", "ONE", "CHSIZE 3", "CHSIZE 6"})
        ASSERT_EQ(run(line), ST_OK) << line << "\n" << last_output;
    const float expected[] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(area_1d()[i], expected[i]) << i;
    EXPECT_EQ(g_spec.absmax, 0.0f);
}

// SETVAL writes the word the layout gives, in each dimension.
TEST_F(DataCommands, SetvalAddressesThePoint)
{
    struct Case {
        const char* dim;
        const char* sizes;
        const char* setval;
        int64_t word;
    } cases[] = {
        {"DIM 1", "CHSIZE 10", "SETVAL 7 3.5", 7},
        {"DIM 2", "CHSIZE 3 5", "SETVAL 2 4 3.5", 9},
        {"DIM 3", "CHSIZE 2 3 4", "SETVAL 1 2 3 3.5", 7},
        {"DIM 3", "CHSIZE 2 3 4", "SETVAL 2 3 4 3.5", 24},
    };
    for (const Case& c : cases) {
        spec_set_defaults();
        for (const char* line : {c.dim, c.sizes, "ZERO", c.setval})
            ASSERT_EQ(run(line), ST_OK) << line << "\n" << last_output;
        const float* a = area_current();
        for (int64_t w = 1; w <= g_work.current_size; ++w)
            EXPECT_EQ(a[w - 1], w == c.word ? 3.5f : 0.0f) << c.setval << " word " << w;
    }
}

// DIM keeps the maximum of the dimension it leaves, even when it then
// refuses the new value, and takes the kept maximum of the one it enters.
TEST_F(DataCommands, DimKeepsEachDimensionsMaximum)
{
    ASSERT_EQ(run("ONE"), ST_OK);
    EXPECT_EQ(run("DIM 4"), ST_ERROR);
    EXPECT_NE(last_output.find("error with value"), std::string::npos) << last_output;
    EXPECT_EQ(g_spec.dim, 2);
    EXPECT_EQ(g_spec.max_2d, 1.0f);
    g_spec.max_3d = 7.0f;
    ASSERT_EQ(run("DIM 3"), ST_OK);
    EXPECT_EQ(g_spec.absmax, 7.0f);
    ASSERT_EQ(run("ABSMAX 9"), ST_OK);
    ASSERT_EQ(run("DIM 2"), ST_OK);
    EXPECT_EQ(g_spec.max_3d, 9.0f);
    EXPECT_EQ(g_spec.absmax, 1.0f);
}

} // namespace
