// The pixel arithmetic of the display windows, against hand-computed
// values and naive references.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gui/pixels.hpp"

namespace {

// Checks the display arithmetic as plain functions of numbers, with no window opened. Sizes go
// from centimetres to pixels, fractions of a window to a column and row, and pointer positions
// back to fractions. Further cases resample colour indices to a new size and pack them into image
// bytes. Expected values are worked out by hand, except for resampling, which is compared with a
// simple indexing loop.
TEST(DisplaySizes, CentimetresAtTheScreensResolution)
{
    // 1280 x 1024 pixels over 361 x 289 mm: 35 px/cm both ways.
    EXPECT_EQ(disp_px_per_cm(1280, 361), 35);
    EXPECT_EQ(disp_px_per_cm(1024, 289), 35);
    EXPECT_EQ(disp_px_per_cm(1024, 0), 0);
    struct Row {
        float per_cm, cm;
        int px;
    } rows[] = {
        {35.0f, 16.8f, 587},   // single precision 16.8 * 35 lies just below 588
        {35.0f, 8.4f, 293},
        {35.0f, 15.0f, 525},
        {35.0f, 0.0f, 0},
        {35.0f, -3.0f, 0},
        {35.0f, 1.0e9f, 32767},
    };
    // The product is cut, not rounded: 8.4 * 35 falls just below 294 in single precision and gives
    // 293. Negative lengths give 0, and huge ones stop at 32767.
    for (const Row& r : rows) EXPECT_EQ(disp_extent(r.per_cm, r.cm), r.px) << r.cm;
}

TEST(DisplaySizes, CoordinateMapCorners)
{
    struct Row {
        float x, y;
        int col, row;
    } rows[] = {
        {1.0f, 0.0f, 586, 292}, {0.0f, 1.0f, 0, 0}, {0.0f, 0.0f, 0, 292}, {0.5f, 0.5f, 293, 146},
        {1.0e9f, -1.0e9f, 32767, 32767},
    };
    // Fractions scale by the size minus one, so x = 1 lands on the last column, 586. Rows count
    // downwards while y goes up, which is why y = 0 gives row 292 and a hugely negative y stops at
    // 32767.
    for (const Row& r : rows) {
        PixelPoint p = disp_map_point(587, 293, r.x, r.y);
        EXPECT_EQ(p.col, r.col) << r.x;
        EXPECT_EQ(p.row, r.row) << r.y;
    }
}

TEST(ImageResampling, NearestPointMatchesNaiveIndexing)
{
    // 3 x 2 source onto 7 x 5 and onto 2 x 1 targets.
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    for (auto [tw, th] : {std::pair{7, 5}, std::pair{2, 1}, std::pair{3, 2}}) {
        std::vector<uint8_t> dst((size_t)(tw * th));
        disp_resample(src, 3, 2, dst.data(), tw, th);
        for (int j = 0; j < th; ++j)
            for (int k = 0; k < tw; ++k) {
                // The step is formed first, in single precision, and then multiplied by the index
                // and cut; another order could round to a different source cell. For 7 columns
                // from 3 the source columns are 0, 0, 0, 1, 1, 2, 2.
                int sr = (int)((float)2 / (float)th * (float)j), sc = (int)((float)3 / (float)tw * (float)k);
                EXPECT_EQ(dst[(size_t)(j * tw + k)], src[sr * 3 + sc]) << tw << "x" << th << " " << j << "," << k;
            }
    }
}

TEST(ImagePacking, WholePixelValuesAtEachSize)
{
    // Entry 0 stays zero and no index here uses it. The bytes of entry 1 all differ, so a swapped
    // or dropped byte shows.
    unsigned long pixels[65] = {};
    pixels[1] = 0x00A1B2C3;
    pixels[2] = 0x00000102;
    pixels[64] = 0x00FFFFFF;
    const uint8_t idx[3] = {1, 2, 200};   // out-of-range index reads as 64
    struct Row {
        int bpp;
        bool msb;
        std::vector<uint8_t> want;
    } rows[] = {
        {32, false, {0xC3, 0xB2, 0xA1, 0x00, 0x02, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00}},
        {32, true, {0x00, 0xA1, 0xB2, 0xC3, 0x00, 0x00, 0x01, 0x02, 0x00, 0xFF, 0xFF, 0xFF}},
        {24, false, {0xC3, 0xB2, 0xA1, 0x02, 0x01, 0x00, 0xFF, 0xFF, 0xFF}},
        {16, false, {0xC3, 0xB2, 0x02, 0x01, 0xFF, 0xFF}},
        {8, false, {0xC3, 0x02, 0xFF}},
    };
    for (const Row& r : rows) {
        // One row with padding after it: the padding stays untouched.
        int bpl = (int)r.want.size() + 4;
        // No expected byte is 0xEE, so a write past the packed pixels shows up in the last four
        // bytes.
        std::vector<uint8_t> out((size_t)bpl, 0xEE);
        ImageLayout l{3, 1, r.bpp, bpl, r.msb};
        ASSERT_TRUE(disp_pack_pixels(idx, pixels, l, out.data()));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + (long)r.want.size()), r.want) << r.bpp;
        for (size_t i = r.want.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << r.bpp;
    }
    uint8_t one[4];
    // One bit per pixel is refused through the return value.
    EXPECT_FALSE(disp_pack_pixels(idx, pixels, ImageLayout{1, 1, 1, 4, false}, one));
}

TEST(Pointer, FractionsAndOutside)
{
    float x = -1, y = -1;
    EXPECT_TRUE(disp_pointer_fraction(0, 0, 200, 100, x, y));
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    // The position equal to the width and height still counts as inside and gives exactly 1 and 0;
    // 201 of 200 is outside. The vertical fraction is turned over, so the top edge reads 1.
    EXPECT_TRUE(disp_pointer_fraction(200, 100, 200, 100, x, y));
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_TRUE(disp_pointer_fraction(50, 25, 200, 100, x, y));
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.75f);
    for (auto [wx, wy] : {std::pair{-1, 5}, std::pair{201, 5}, std::pair{5, -1}, std::pair{5, 101}}) {
        // Starting from 7 shows that a miss writes zeros to both outputs, even when only one
        // coordinate is outside.
        x = y = 7;
        EXPECT_FALSE(disp_pointer_fraction(wx, wy, 200, 100, x, y));
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
    }
}

TEST(Pointer, ButtonStatesMatchExactly)
{
    constexpr unsigned shift = 1u << 0, b1 = 1u << 8, b2 = 1u << 9, b3 = 1u << 10;
    struct Row {
        unsigned state;
        int code;
    } rows[] = {{0, 0}, {b2, 2}, {b3, 3}, {b1, 1}, {b2 | shift, 1}, {b2 | b3, 1}, {shift, 1}, {1u << 20, 0}};
    // Only button 2 or button 3 held alone gives its own code. A modifier or second button turns
    // the result into 1, while bit 20 by itself is ignored and reads as 0.
    for (const Row& r : rows) EXPECT_EQ(disp_button_code(r.state), r.code) << std::hex << r.state;
}

TEST(Freeze, KindsCountersAndTitles)
{
    EXPECT_EQ(disp_freeze_kind_type(1), WTYPE_1D);
    EXPECT_EQ(disp_freeze_kind_type(2), WTYPE_IMAGE);
    EXPECT_EQ(disp_freeze_kind_type(3), WTYPE_CONTOUR);
    EXPECT_EQ(disp_freeze_kind_type(4), WTYPE_3D);
    EXPECT_EQ(disp_freeze_kind_type(0), 0);
    EXPECT_EQ(disp_freeze_kind_type(5), 0);
    // Counter positions start at 0, so the contour type, which is kind 3, has index 2. An unknown
    // type gives -1, which must not be used as an index.
    EXPECT_EQ(disp_freeze_counter_index(WTYPE_CONTOUR), 2);
    EXPECT_EQ(disp_freeze_counter_index(7), -1);
    EXPECT_EQ(disp_freeze_title(WTYPE_1D, 1), "1D Display Frozen Number 1");
    EXPECT_EQ(disp_freeze_title(WTYPE_IMAGE, 2), "2D Display Frozen Number 2");
    EXPECT_EQ(disp_freeze_title(WTYPE_CONTOUR, 10), "Contour Plot Frozen Number 10");
    EXPECT_EQ(disp_freeze_title(WTYPE_3D, 3), "3D Display Frozen Number 3");
}

} // namespace
