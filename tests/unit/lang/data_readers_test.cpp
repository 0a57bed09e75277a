// The readers that depend on the current data (Hz against a width,
// coordinates with a unit letter, windows) and the window statistics that
// use them, driven through the line buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/spectral.hpp"
#include "data/stats.hpp"
#include "data/work_area.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

class DataReaders : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        area_init();
        spec_set_defaults();
    }
    void TearDown() override
    {
        reset_input();
        spec_set_defaults();
    }
};

TEST_F(DataReaders, CoordinatesInEveryUnit)
{
    // 1D: 11 points over 1000 Hz ending at 0 Hz, 400 MHz.
    g_spec.dim = 1;
    g_spec.si1_1d = 11;
    g_spec.specw_1d = 1000;
    g_spec.offset_1d = 0;
    g_spec.freq_1d = 400;
    struct Case {
        const char* line;
        int status;
        int index;
    } cases[] = {
        {"12", ST_OK, 12},
        {"12I", ST_OK, 12},
        {"12.9", ST_OK, 12},
        {"-2.9", ST_OK, -2},
        {"500H", ST_OK, 6},
        {"350h", ST_OK, 7},      // 7.5 truncated
        {"2P", ST_OK, 3},        // 800 Hz
        {"0.002S", ST_OK, 5},
        {"2K", ST_OK, 2048},
        {"%", ST_OK, 4},         // the default
        {"H", ST_ERROR, 4},      // no number: unchanged
        {"xyzH", ST_ERROR, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_input();
        g_input.line = c.line;
        int index = 4;
        int st = -5;
        capture_stdout([&] { st = param_get_coordinate(index, 1); });
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(DataReaders, CoordinatesFollowTheAxis)
{
    g_spec.dim = 3;
    g_spec.si1_3d = 5, g_spec.specw_1_3d = 400, g_spec.offset_1_3d = 0;
    g_spec.si2_3d = 9, g_spec.specw_2_3d = 800, g_spec.offset_2_3d = 100;
    g_spec.si3_3d = 3, g_spec.specw_3_3d = 20, g_spec.offset_3_3d = -10;
    struct { int axis; const char* line; int index; } cases[] = {
        {1, "100H", 4},    // (0-100)*4/400 + 5
        {2, "500H", 5},    // (100-500)*8/800 + 9
        {3, "0H", 2},      // (-10-0)*2/20 + 3
    };
    for (const auto& c : cases) {
        reset_input();
        g_input.line = c.line;
        int index = 0;
        ASSERT_EQ(param_get_coordinate(index, c.axis), ST_OK) << c.axis;
        EXPECT_EQ(index, c.index) << c.axis;
    }
}

TEST_F(DataReaders, ZeroWidthIsAnErrorNotADivision)
{
    g_spec.dim = 1;
    g_spec.specw_1d = 0;
    for (const char* line : {"10H", "1P"}) {
        reset_input();
        g_input.line = line;
        int index = 4;
        int st = ST_OK;
        std::string out = capture_stdout([&] { st = param_get_coordinate(index, 1); });
        EXPECT_EQ(st, ST_ERROR) << line;
        EXPECT_EQ(index, 4) << line;
        EXPECT_NE(out.find("error with value"), std::string::npos) << out;
    }
}

TEST_F(DataReaders, Hertz)
{
    // Internal units: a whole width is 6283.1855.
    reset_input();
    g_input.line = "250";
    float v = 0;
    ASSERT_EQ(param_get_hertz(v, 1000), ST_OK);
    EXPECT_FLOAT_EQ(v, 0.25f * SPECW_UNIT);

    reset_input();
    g_input.line = "%";
    v = SPECW_UNIT / 2;   // shown as 500 Hz against 1000 Hz
    ASSERT_EQ(param_get_hertz(v, 1000), ST_OK);
    EXPECT_NEAR(v, SPECW_UNIT / 2, 1e-2);

    reset_input();
    g_input.line = "12";
    v = 3;
    int st = ST_OK;
    std::string out = capture_stdout([&] { st = param_get_hertz(v, 0); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(v, SPECW_UNIT);
    EXPECT_NE(out.find("Spectral width should not be null"), std::string::npos) << out;

    reset_input();
    g_input.line = "abc";
    v = 3;
    capture_stdout([&] { st = param_get_hertz(v, 1000); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(v, SPECW_UNIT);

    // A float32 in Hz that overflows in the internal unit is refused like
    // one that overflows when read; the value stays.
    for (const char* line : {"1e38", "-1e38", "(2.5E37*4)"}) {
        SCOPED_TRACE(line);
        reset_input();
        g_input.line = line;
        v = 3;
        std::string msg = capture_stdout([&] { st = param_get_hertz(v, 1000); });
        EXPECT_EQ(st, ST_ERROR);
        EXPECT_EQ(v, 3.0f);
        EXPECT_NE(msg.find("*** error in reading"), std::string::npos) << msg;
    }
}

TEST_F(DataReaders, Windows)
{
    struct Case {
        int dim;
        int itype;
        const char* line;
        int status;
        int col_lo, row_lo, col_hi, row_hi;
    } cases[] = {
        // 1D, 64 points.
        {1, 0, "2 9", ST_OK, 2, -1, 9, -1},
        {1, 1, "2 9", ST_OK, 3, -1, 10, -1},     // complex: odd start, even end
        {1, 0, "0 9", ST_ERROR, 1, -1, 64, -1},
        {1, 0, "63 64", ST_ERROR, 1, -1, 64, -1},
        {1, 0, "5 6", ST_ERROR, 1, -1, 64, -1},
        {1, 0, "5 7", ST_OK, 5, -1, 7, -1},
        // 2D, 8 x 8: row, col of each corner.
        {2, 0, "2 3 5 7", ST_OK, 3, 2, 7, 5},
        {2, 3, "2 2 6 7", ST_OK, 3, 3, 6, 6},   // both axes complex
        {2, 0, "7 3 8 7", ST_ERROR, 1, 1, 8, 8},
        {2, 0, "1 1 9 8", ST_ERROR, 1, 1, 8, 8},
        // 3D: a window of a plane, on the 2D sizes (8 x 8 here, the cube
        // is 4 x 4 x 4), with the parity rule applied to itype_3d.
        {3, 0, "1 1 7 8", ST_OK, 1, 1, 8, 7},
        {3, 1, "2 2 6 7", ST_OK, 3, 2, 6, 6},
        {3, 2, "2 2 6 7", ST_OK, 2, 3, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        spec_set_defaults();
        g_spec.dim = c.dim;
        g_spec.si1_3d = g_spec.si2_3d = g_spec.si3_3d = 4;
        spec_itype(c.dim) = c.itype;
        reset_input();
        g_input.line = c.line;
        int col_lo = 1, row_lo = -1, col_hi = 1, row_hi = -1;
        if (c.dim != 1) row_lo = row_hi = 1;
        int st = -5;
        std::string out = capture_stdout([&] { st = param_get_window(col_lo, row_lo, col_hi, row_hi); });
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(col_lo, c.col_lo);
        EXPECT_EQ(col_hi, c.col_hi);
        EXPECT_EQ(row_lo, c.row_lo);
        EXPECT_EQ(row_hi, c.row_hi);
        EXPECT_EQ(out.find("error with window") != std::string::npos, c.status != ST_OK) << out;
    }
}

TEST_F(DataReaders, WindowStatistics)
{
    // A 4 x 5 matrix m(i, j) = 10*i + j; rows 1..3, columns 2..4 hold
    // 12 13 14 / 22 23 24 / 32 33 34: mean 23; squared deviations
    // 3*(100 + 0 + 100) + 3*(1 + 0 + 1) = 606 over 9 points.
    g_spec.dim = 2;
    g_spec.si1_2d = 4;
    g_spec.si2_2d = 5;
    float m[20];
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j) m[(i - 1) * 5 + (j - 1)] = (float)(10 * i + j);
    g_input.line = "1 2 3 4";
    float sd = 0, mean = 0;
    ASSERT_EQ(stat_mean_sd_window(m, 4, 5, sd, mean), ST_OK);
    EXPECT_FLOAT_EQ(mean, 23.0f);
    EXPECT_FLOAT_EQ(sd, (float)std::sqrt(606.0 / 9.0));

    reset_input();
    g_input.line = "0 2 3 4";
    int st = ST_OK;
    capture_stdout([&] { st = stat_mean_sd_window(m, 4, 5, sd, mean); });
    EXPECT_NE(st, ST_OK);
}

} // namespace
