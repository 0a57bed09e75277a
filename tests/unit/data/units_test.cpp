// Index <-> Hz / ppm / seconds conversions against hand-computed values.
#include <cmath>

#include <gtest/gtest.h>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "lang/status.hpp"

namespace {

struct RealCase {
    const char* what;
    double in;
    int32_t n;
    float sw, off, f;
    float expected;
};

// Axis of 1024 points over 1000 Hz ending at 0 Hz: 1000/1023 Hz per point.
TEST(Units, IndexToHz)
{
    const RealCase cases[] = {
        {"last point is the offset", 1024, 1024, 1000, 0, 0, 0.0f},
        {"first point is offset + width", 1, 1024, 1000, 0, 0, 1000.0f},
        {"middle of the axis", 512.5, 1024, 1000, 0, 0, 500.0f},
        {"offset shifts every point", 1024, 1024, 1000, -250, 0, -250.0f},
        {"beyond the last point", 2047, 1024, 1000, 0, 0, -1000.0f},
        {"two points", 2, 2, 800, 100, 0, 100.0f},
        {"one point gives 0", 5, 1, 800, 100, 0, 0.0f},
        {"no points gives 0", 1, 0, 800, 100, 0, 0.0f},
    };
    for (const auto& c : cases) {
        float hz = -99;
        EXPECT_EQ(unit_index_to_hz(c.in, c.n, c.sw, c.off, hz), ST_OK) << c.what;
        EXPECT_FLOAT_EQ(hz, c.expected) << c.what;
    }
}

TEST(Units, HzToIndex)
{
    const RealCase cases[] = {
        {"0 Hz is the last point", 0, 1024, 1000, 0, 0, 1024.0f},
        {"width is the first point", 1000, 1024, 1000, 0, 0, 1.0f},
        {"500 Hz", 500, 1024, 1000, 0, 0, 512.5f},
        {"one point, at the offset", 7, 1, 300, 7, 0, 1.0f},
        {"with an offset", 150, 11, 1000, 50, 0, 10.0f},
    };
    for (const auto& c : cases) {
        float index = -99;
        EXPECT_EQ(unit_hz_to_index(c.in, c.n, c.sw, c.off, index), ST_OK) << c.what;
        EXPECT_FLOAT_EQ(index, c.expected) << c.what;
    }
}

TEST(Units, HzAndIndexAreInverse)
{
    for (double i : {1.0, 2.5, 77.0, 300.25, 511.0}) {
        float hz = 0, back = 0;
        ASSERT_EQ(unit_index_to_hz(i, 512, 4000, -1234, hz), ST_OK);
        ASSERT_EQ(unit_hz_to_index(hz, 512, 4000, -1234, back), ST_OK);
        EXPECT_NEAR(back, i, 1e-3) << i;
    }
}

// ppm is relative to the axis' own nucleus frequency.
TEST(Units, Ppm)
{
    float ppm = 0;
    // Index 1 of 101 points over 4000 Hz at offset 0, 400 MHz: 4000 Hz = 10 ppm.
    ASSERT_EQ(unit_index_to_ppm(1, 101, 4000, 0, 400, ppm), ST_OK);
    EXPECT_FLOAT_EQ(ppm, 10.0f);
    ASSERT_EQ(unit_index_to_ppm(51, 101, 4000, 0, 100, ppm), ST_OK);
    EXPECT_FLOAT_EQ(ppm, 20.0f);   // 2000 Hz at 100 MHz

    float index = 0;
    ASSERT_EQ(unit_ppm_to_index(5, 101, 4000, 0, 400, index), ST_OK);
    EXPECT_FLOAT_EQ(index, 51.0f);   // 2000 Hz
    int32_t whole = 0;
    ASSERT_EQ(unit_ppm_to_int_index(5, 101, 4000, 0, 400, whole), ST_OK);
    EXPECT_EQ(whole, 51);
    // 2.01 ppm at 400 MHz = 804 Hz: index (0-804)*100/4000 + 101 = 80.9.
    ASSERT_EQ(unit_ppm_to_int_index(2.01, 101, 4000, 0, 400, whole), ST_OK);
    EXPECT_EQ(whole, 80);
}

// ppm*f is rounded to float32 before it becomes a frequency: 1000.0000001
// ppm at 1 MHz is 1000 Hz, the offset itself, so index n = 2 (unrounded it
// would be 2 - 1e-7/1e-6 = 1.9).
TEST(Units, PpmTimesFrequencyIsRoundedToFloat)
{
    float index = 0;
    ASSERT_EQ(unit_ppm_to_index(1000.0000001, 2, 1e-6f, 1000, 1, index), ST_OK);
    EXPECT_EQ(index, 2.0f);
    int32_t whole = 0;
    ASSERT_EQ(unit_ppm_to_int_index(1000.0000001, 2, 1e-6f, 1000, 1, whole), ST_OK);
    EXPECT_EQ(whole, 2);
}

// The ppm integer form truncates the float32 result of the real form; the
// Hz integer form truncates the exact value. At 2^-30 Hz on a 2-point axis
// 1 Hz wide the index is 2 - 2^-30: as a float32 that is 2.0.
TEST(Units, PpmIntegerFormTruncatesTheFloatResult)
{
    const double tiny = std::ldexp(1.0, -30);
    int32_t from_hz = 0, from_ppm = 0;
    ASSERT_EQ(unit_hz_to_int_index(tiny, 2, 1, 0, from_hz), ST_OK);
    ASSERT_EQ(unit_ppm_to_int_index(tiny, 2, 1, 0, 1, from_ppm), ST_OK);
    EXPECT_EQ(from_hz, 1);
    EXPECT_EQ(from_ppm, 2);
}

TEST(Units, Seconds)
{
    float t = 0, index = 0;
    ASSERT_EQ(unit_index_to_seconds(1, 1000, t), ST_OK);
    EXPECT_FLOAT_EQ(t, 0.0f);
    ASSERT_EQ(unit_index_to_seconds(21, 1000, t), ST_OK);
    EXPECT_FLOAT_EQ(t, 0.01f);   // 20 dwells of 1/2000 s
    ASSERT_EQ(unit_seconds_to_index(0.01, 1000, index), ST_OK);
    EXPECT_FLOAT_EQ(index, 21.0f);

    struct { double t; float sw; int32_t expected; } ints[] = {
        {0.0126, 1000, 26},   // trunc(25.2) + 1
        {0.0, 1000, 1},
        {0.0004, 1000, 1},    // trunc(0.8) + 1
        {0.5, 100, 101},
    };
    for (const auto& c : ints) {
        int32_t i = 0;
        ASSERT_EQ(unit_seconds_to_int_index(c.t, c.sw, i), ST_OK);
        EXPECT_EQ(i, c.expected) << c.t;
    }
}

// The integer forms truncate toward zero, they do not round.
TEST(Units, IntegerFormsTruncate)
{
    struct { double hz; int32_t expected; } cases[] = {
        {500, 512},      // 512.5
        {0, 1024},
        {1000, 1},
        {1001, 0},       // -0.023: toward zero
        {1003, -2},      // -2.07: toward zero, not -3
        {2.0, 1021},     // 1021.95 stays 1021
    };
    for (const auto& c : cases) {
        int32_t i = -99;
        ASSERT_EQ(unit_hz_to_int_index(c.hz, 1024, 1000, 0, i), ST_OK);
        EXPECT_EQ(i, c.expected) << c.hz;
    }
    // A value far outside the int32 range saturates instead of overflowing.
    int32_t i = 0;
    ASSERT_EQ(unit_hz_to_int_index(-1e30, 1024, 1000, 0, i), ST_OK);
    EXPECT_EQ(i, INT32_MAX);
}

// A zero width or frequency never reaches a division.
TEST(Units, ZeroWidthOrFrequencyIsRefused)
{
    float v = 42;
    int32_t i = 42;
    EXPECT_EQ(unit_hz_to_index(10, 100, 0, 0, v), ST_ERROR);
    EXPECT_EQ(unit_ppm_to_index(1, 100, 0, 0, 400, v), ST_ERROR);
    EXPECT_EQ(unit_index_to_seconds(3, 0, v), ST_ERROR);
    EXPECT_EQ(unit_index_to_ppm(3, 100, 1000, 0, 0, v), ST_ERROR);
    EXPECT_FLOAT_EQ(v, 42.0f);
    EXPECT_EQ(unit_hz_to_int_index(10, 100, 0, 0, i), ST_ERROR);
    EXPECT_EQ(unit_ppm_to_int_index(1, 100, 0, 0, 400, i), ST_ERROR);
    EXPECT_EQ(i, 42);
    // Seconds to index only multiplies: a zero width is harmless there.
    EXPECT_EQ(unit_seconds_to_int_index(1, 0, i), ST_OK);
    EXPECT_EQ(i, 1);
}

class CurrentUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
    }
    void TearDown() override { spec_set_defaults(); }
};

TEST_F(CurrentUnitTest, TakesTheAxisOfTheCurrentDimension)
{
    g_spec.dim = 2;
    g_spec.si1_2d = 11;
    g_spec.specw_1_2d = 1000;
    g_spec.offset_1_2d = 0;
    g_spec.freq_1_2d = 100;
    g_spec.si2_2d = 101;
    g_spec.specw_2_2d = 4000;
    g_spec.offset_2_2d = 0;
    g_spec.freq_2_2d = 400;

    struct { const char* unit; int axis; float index; float expected; } cases[] = {
        {"INDEX", 1, 7.5f, 7.5f},
        {"HZ", 1, 6, 500},       // (11-6)*1000/10
        {"HZ", 2, 51, 2000},
        {"PPM", 1, 6, 5},        // 500 Hz at 100 MHz
        {"PPM", 2, 51, 5},       // 2000 Hz at 400 MHz
        {"SECOND", 2, 1, 0},
        {"SECOND", 1, 21, 0.01f},
        {"BOGUS", 1, 6, 0},
    };
    for (const auto& c : cases) {
        g_unit.text = c.unit;
        float v = -99;
        EXPECT_EQ(unit_index_to_current(v, c.index, c.axis), ST_OK) << c.unit;
        EXPECT_FLOAT_EQ(v, c.expected) << c.unit << " axis " << c.axis;
    }
    g_unit.text = "HZ";
    float v = 0;
    EXPECT_EQ(unit_int_index_to_current(v, 11, 1), ST_OK);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(CurrentUnitTest, OneDimensionUsesTheOneAxisWhateverTheAxisNumber)
{
    g_spec.dim = 1;
    g_spec.si1_1d = 3;
    g_spec.specw_1d = 200;
    g_spec.offset_1d = 10;
    g_unit.text = "HZ";
    for (int axis : {1, 2, 3}) {
        float v = 0;
        ASSERT_EQ(unit_index_to_current(v, 2, axis), ST_OK);
        EXPECT_FLOAT_EQ(v, 110.0f) << axis;
    }
}

TEST_F(CurrentUnitTest, ZeroFrequencyIsAnError)
{
    g_spec.dim = 1;
    g_spec.freq_1d = 0;
    g_unit.text = "PPM";
    float v = 0;
    EXPECT_EQ(unit_index_to_current(v, 2, 1), ST_ERROR);
}

} // namespace
