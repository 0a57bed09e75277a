// Defaults of the spectral parameters, the axis copies and the DATA area
// record.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"

namespace {

// Fixture for code that works on globals: g_spec, g_zoom, g_data_area and g_unit. The tests load
// numbers that identify their axis, call one copy function and read from the result which axis was
// the source. Resetting g_spec and g_zoom both before and after each test keeps those numbers from
// reaching the next one.
class SpectralTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        g_zoom = ZoomState{};
    }
    void TearDown() override
    {
        spec_set_defaults();
        g_zoom = ZoomState{};
    }

    // Distinct values on every 3D axis: width 100*a, offset 10*a, freq a.
    static void number_3d_axes()
    {
        // The fixed ratios let a test derive all three fields from the width: 200 implies offset
        // 20 and frequency 2, so a field taken from another axis shows up.
        g_spec.specw_1_3d = 100, g_spec.offset_1_3d = 10, g_spec.freq_1_3d = 1;
        g_spec.specw_2_3d = 200, g_spec.offset_2_3d = 20, g_spec.freq_2_3d = 2;
        g_spec.specw_3_3d = 300, g_spec.offset_3_3d = 30, g_spec.freq_3_3d = 3;
    }
    // Zoom bounds of 3D axis a: 10*a + 1 to 10*a + 2.
    static void number_3d_zoom()
    {
        const int z[] = {11, 12, 21, 22, 31, 32};
        std::copy(z, z + 6, g_zoom.zoom_3d);
    }
};

TEST_F(SpectralTest, Defaults)
{
    const SpectralParams& s = g_spec;
    EXPECT_EQ(s.version, "version 4.08 bet");
    EXPECT_EQ(s.dim, 2);
    EXPECT_EQ(s.freq, 400.0f);
    EXPECT_EQ(s.si1_1d, 64);
    EXPECT_EQ(s.si1_2d, 8);
    EXPECT_EQ(s.si2_2d, 8);
    EXPECT_EQ(s.size_2d, 64);
    EXPECT_EQ(s.size_3d, 512);
    EXPECT_EQ(s.along_1d, 1);
    EXPECT_EQ(s.plane_axis, 1);
    // 2000*pi as a float32 on every axis.
    EXPECT_EQ(SPECW_DEFAULT, (float)(2000 * 3.14159265358979323846));
    for (float w : {s.specw_1d, s.specw_1_2d, s.specw_2_2d, s.specw_1_3d, s.specw_2_3d, s.specw_3_3d})
        EXPECT_EQ(w, SPECW_DEFAULT);
    for (float f : {s.freq_1d, s.freq_1_2d, s.freq_2_2d, s.freq_1_3d, s.freq_2_3d, s.freq_3_3d})
        EXPECT_EQ(f, 400.0f);
    // A lost value of 1 marks an area that holds no saved record; axis_save_to_data_area sets it
    // to 0.
    EXPECT_EQ(g_data_area.lost, 1);
    EXPECT_EQ(g_data_area.size, 64);
    EXPECT_EQ(g_data_area.dim, 1);
    EXPECT_EQ(g_unit.text, "INDEX");
}

// itype holds one bit per axis, so the limit is 2^dim - 1: 1, 3 and 7.
TEST_F(SpectralTest, ItypeOfEachDimension)
{
    g_spec.itype_1d = 1, g_spec.itype_2d = 3, g_spec.itype_3d = 6;
    EXPECT_EQ(spec_itype(1), 1);
    EXPECT_EQ(spec_itype(2), 3);
    EXPECT_EQ(spec_itype(3), 6);
    EXPECT_EQ(spec_itype_limit(1), 1);
    EXPECT_EQ(spec_itype_limit(2), 3);
    EXPECT_EQ(spec_itype_limit(3), 7);
}

// In itype_3d, F1 is bit 4, F2 bit 2 and F3 bit 1; in itype_2d, F1 is bit 2 and F2 bit 1. The bit
// of the axis cut across is dropped and the other two close up. For axis 2, 5 = 4 + 1 keeps F1 and
// F3 and gives 2 + 1 = 3, while 3 = 2 + 1 loses F2 and gives 1.
TEST_F(SpectralTest, PlaneFromCube)
{
    struct Case {
        int axis;
        int itype_3d;
        float f1_specw, f2_specw;   // which 3D axes feed the 2D F1 and F2
        int itype_2d;
    } cases[] = {
        {1, 7, 200, 300, 3}, {1, 5, 200, 300, 1}, {1, 6, 200, 300, 2},
        {2, 5, 100, 300, 3}, {2, 4, 100, 300, 2}, {2, 3, 100, 300, 1},
        {3, 6, 100, 200, 3}, {3, 5, 100, 200, 2}, {3, 1, 100, 200, 0},
    };
    for (const Case& c : cases) {
        number_3d_axes();
        g_spec.itype_3d = c.itype_3d;
        axis_plane_from_3d(c.axis);
        EXPECT_EQ(g_spec.specw_1_2d, c.f1_specw) << c.axis;
        // Dividing the expected width by 10 and by 100 gives the offset and frequency of the same
        // axis, as numbered by number_3d_axes.
        EXPECT_EQ(g_spec.offset_1_2d, c.f1_specw / 10) << c.axis;
        EXPECT_EQ(g_spec.freq_1_2d, c.f1_specw / 100) << c.axis;
        EXPECT_EQ(g_spec.specw_2_2d, c.f2_specw) << c.axis;
        EXPECT_EQ(g_spec.offset_2_2d, c.f2_specw / 10) << c.axis;
        EXPECT_EQ(g_spec.freq_2_2d, c.f2_specw / 100) << c.axis;
        EXPECT_EQ(g_spec.itype_2d, c.itype_2d) << c.axis << " " << c.itype_3d;
    }
}

// The zoom bounds follow the axes: 2D F1 and F2 take the bounds of the
// same 3D axes as their widths (zoom_2d is F2 low, F1 low, F2 high, F1 high).
TEST_F(SpectralTest, PlaneFromCubeTakesTheZoomBoundsOfItsAxes)
{
    struct { int axis; std::vector<int> zoom_2d; } cases[] = {
        {1, {31, 21, 32, 22}},   // F1 from 3D F2, F2 from 3D F3
        {2, {31, 11, 32, 12}},   // F1 from 3D F1, F2 from 3D F3
        {3, {21, 11, 22, 12}},   // F1 from 3D F1, F2 from 3D F2
    };
    for (const auto& c : cases) {
        // Starts each row from fresh bounds, so a plane left by the row before cannot pass for a
        // new copy.
        g_zoom = ZoomState{};
        number_3d_zoom();
        axis_plane_from_3d(c.axis);
        EXPECT_EQ(std::vector<int>(g_zoom.zoom_2d, g_zoom.zoom_2d + 4), c.zoom_2d) << c.axis;
        EXPECT_EQ(g_zoom.zoom_3d[0], 11) << "the 3D bounds stay";
    }
}

// zoom_3d keeps the low and high bound of an axis side by side, but zoom_2d puts both lows before
// both highs. A line from 2D F2 therefore takes elements 0 and 2, and one from F1 takes elements 1
// and 3.
TEST_F(SpectralTest, LinesTakeTheZoomBoundsOfTheirAxis)
{
    number_3d_zoom();
    for (int axis : {1, 2, 3}) {
        axis_line_from_3d(axis);
        EXPECT_EQ(g_zoom.zoom_1d[0], 10 * axis + 1) << axis;
        EXPECT_EQ(g_zoom.zoom_1d[1], 10 * axis + 2) << axis;
    }
    const int z2[] = {5, 6, 7, 8};   // F2 5..7, F1 6..8
    std::copy(z2, z2 + 4, g_zoom.zoom_2d);
    axis_line_from_2d(2);
    EXPECT_EQ(g_zoom.zoom_1d[0], 5);
    EXPECT_EQ(g_zoom.zoom_1d[1], 7);
    axis_line_from_2d(1);
    EXPECT_EQ(g_zoom.zoom_1d[0], 6);
    EXPECT_EQ(g_zoom.zoom_1d[1], 8);
}

// Uses the numbers just outside the valid axes: 0 and 4 for a cube, 3 for a plane. The 3D widths
// of 100 to 300 differ from the default width, about 6283, so an unwanted copy would be noticed.
TEST_F(SpectralTest, CopiesWithAnotherAxisChangeNothing)
{
    number_3d_axes();
    number_3d_zoom();
    g_spec.itype_3d = 7;
    const SpectralParams before = g_spec;
    axis_plane_from_3d(4);
    axis_plane_from_3d(0);
    axis_line_from_3d(4);
    axis_line_from_3d(0);
    axis_line_from_2d(3);
    // Only the 3D bounds were numbered, so the 1D and 2D bounds must still equal those of a new
    // ZoomState.
    const ZoomState fresh;
    EXPECT_TRUE(std::equal(g_zoom.zoom_2d, g_zoom.zoom_2d + 4, fresh.zoom_2d));
    EXPECT_TRUE(std::equal(g_zoom.zoom_1d, g_zoom.zoom_1d + 2, fresh.zoom_1d));
    EXPECT_EQ(g_spec.specw_1_2d, before.specw_1_2d);
    EXPECT_EQ(g_spec.itype_2d, before.itype_2d);
    EXPECT_EQ(g_spec.specw_1d, before.specw_1d);
    EXPECT_EQ(g_spec.itype_1d, before.itype_1d);
}

TEST_F(SpectralTest, LineFromCube)
{
    // Each axis is tried with only its own bit set and then with only the other two set. Axis 1
    // gives 1 for 4 and 0 for 3 = 2 + 1, so no other axis can leak into the result.
    struct { int axis; int itype_3d; int itype_1d; float specw; } cases[] = {
        {1, 4, 1, 100}, {1, 3, 0, 100}, {2, 2, 1, 200}, {2, 5, 0, 200}, {3, 1, 1, 300}, {3, 6, 0, 300},
    };
    for (const auto& c : cases) {
        number_3d_axes();
        g_spec.itype_3d = c.itype_3d;
        // 17 is not the default 64, so both a copied size and a reset one would show.
        g_spec.si1_1d = 17;
        axis_line_from_3d(c.axis);
        EXPECT_EQ(g_spec.itype_1d, c.itype_1d) << c.axis << " " << c.itype_3d;
        EXPECT_EQ(g_spec.specw_1d, c.specw);
        EXPECT_EQ(g_spec.offset_1d, c.specw / 10);
        EXPECT_EQ(g_spec.freq_1d, c.specw / 100);
        EXPECT_EQ(g_spec.si1_1d, 17) << "sizes are not copied";
    }
}

TEST_F(SpectralTest, LineFromPlane)
{
    g_spec.specw_1_2d = 111, g_spec.offset_1_2d = 11, g_spec.freq_1_2d = 1;
    g_spec.specw_2_2d = 222, g_spec.offset_2_2d = 22, g_spec.freq_2_2d = 2;
    // The 2D F2 flag is bit 1 and the F1 flag bit 2, so itype 1 sets the flag for axis 2 and itype
    // 2 for axis 1. Offsets and frequencies are listed here because 111 and 11 do not keep the
    // ratio of 10.
    struct { int axis; int itype_2d; int itype_1d; float specw, offset, freq; } cases[] = {
        {2, 1, 1, 222, 22, 2}, {2, 2, 0, 222, 22, 2}, {2, 3, 1, 222, 22, 2},
        {1, 2, 1, 111, 11, 1}, {1, 1, 0, 111, 11, 1}, {1, 3, 1, 111, 11, 1},
    };
    for (const auto& c : cases) {
        g_spec.itype_2d = c.itype_2d;
        axis_line_from_2d(c.axis);
        EXPECT_EQ(g_spec.itype_1d, c.itype_1d) << c.axis << " " << c.itype_2d;
        EXPECT_EQ(g_spec.specw_1d, c.specw);
        EXPECT_EQ(g_spec.offset_1d, c.offset);
        EXPECT_EQ(g_spec.freq_1d, c.freq);
    }
}

TEST_F(SpectralTest, DataAreaKeepsWidthsOffsetsAndFrequenciesExactly)
{
    g_spec.si1_1d = 300;
    g_spec.itype_1d = 1;
    // The fractions matter: storing these as integers would turn 5000.7 into 5000 or 5001 and fail
    // the exact comparisons.
    g_spec.specw_1d = 5000.7f;
    g_spec.offset_1d = -12.9f;
    g_spec.freq_1d = 100.6f;
    g_spec.freq = 500;
    axis_save_to_data_area(1);
    EXPECT_EQ(g_data_area.lost, 0);
    EXPECT_EQ(g_data_area.dim, 1);
    EXPECT_EQ(g_data_area.size, 300);
    EXPECT_EQ(g_data_area.si1, 300);
    EXPECT_EQ(g_data_area.specw_1, 5000.7f);
    EXPECT_EQ(g_data_area.offset_1, -12.9f);
    EXPECT_EQ(g_data_area.freq_1, 100.6f);
    EXPECT_EQ(g_data_area.freq, 500.0f);

    // Changes the live parameters after the save, so that values coming back can only be from the
    // record. The general frequency is the exception: it is saved as 500 but stays at 600 after
    // the restore.
    g_spec.freq = 600;
    g_spec.si1_1d = 5;
    g_spec.itype_1d = 0;
    axis_restore_from_data_area(1);
    EXPECT_EQ(g_spec.si1_1d, 300);
    EXPECT_EQ(g_spec.itype_1d, 1);
    EXPECT_EQ(g_spec.specw_1d, 5000.7f);
    EXPECT_EQ(g_spec.offset_1d, -12.9f);
    EXPECT_EQ(g_spec.freq_1d, 100.6f);
    EXPECT_EQ(g_spec.freq, 600.0f) << "$FREQ is not restored";
}

TEST_F(SpectralTest, DataAreaOfACube)
{
    number_3d_axes();
    g_spec.si1_3d = 2, g_spec.si2_3d = 3, g_spec.si3_3d = 4;
    g_spec.itype_3d = 5;
    axis_save_to_data_area(3);
    // The total is the product of the three sizes, 2 * 3 * 4; the test never sets g_spec.size_3d,
    // whose default is 512.
    EXPECT_EQ(g_data_area.size, 24);
    EXPECT_EQ(g_data_area.itype, 5);
    EXPECT_EQ(g_data_area.specw_3, 300);
    EXPECT_EQ(g_data_area.offset_2, 20);
    EXPECT_EQ(g_data_area.freq_1, 1);

    g_spec.si1_3d = g_spec.si2_3d = g_spec.si3_3d = 8;
    g_spec.specw_2_3d = 9;
    // Restoring brings back the three sizes but not their product, so a caller that needs size_3d
    // has to compute it again afterwards.
    const int32_t size_before = g_spec.size_3d;
    axis_restore_from_data_area(3);
    EXPECT_EQ(g_spec.si1_3d, 2);
    EXPECT_EQ(g_spec.si2_3d, 3);
    EXPECT_EQ(g_spec.si3_3d, 4);
    EXPECT_EQ(g_spec.specw_2_3d, 200.0f);
    EXPECT_EQ(g_spec.size_3d, size_before) << "the total is left to the caller";

    // Saving a 1D set afterwards keeps the words of the other axes.
    axis_save_to_data_area(1);
    // The width 300 is left over from the cube while dim already says 1, so dim tells which fields
    // belong to the latest save.
    EXPECT_EQ(g_data_area.specw_3, 300);
    EXPECT_EQ(g_data_area.dim, 1);
}

} // namespace
