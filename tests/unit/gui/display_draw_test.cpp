// The 1D curve and the level image, against hand-computed points, steps
// and colour indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "gui/display_draw.hpp"
#include "tests/unit/lang/input_fixture.hpp"

namespace {

using orvu_test::capture_stdout;

TEST(DisplayCurve, Steps)
{
    // Up to 2048 values one point each; beyond, two points a step and at
    // most 1024 steps, so never more than 2048 points.
    struct Case {
        int n, itype, stride, count, step;
    };
    const Case cases[] = {
        {2048, 0, 1, 2048, 1},         {2049, 0, 1, 2049, 4},   {4096, 0, 1, 4096, 4},
        {4097, 0, 1, 4097, 8},         {4096, 1, 2, 2048, 1},   {4097, 1, 2, 2048, 4},
        {8192, 1, 2, 4096, 4},         {100, 1, 2, 50, 1},      {131072, 0, 1, 131072, 128},
        {65536, 1, 2, 32768, 32},      {1, 1, 2, 0, 1},
    };
    for (const auto& c : cases) {
        CurveStep s = disp_curve_step(c.n, c.itype);
        EXPECT_EQ(s.stride, c.stride) << c.n << " itype " << c.itype;
        EXPECT_EQ(s.count, c.count) << c.n << " itype " << c.itype;
        EXPECT_EQ(s.step, c.step) << c.n << " itype " << c.itype;
    }
}

// One point of a curve, as the expected value of a hand-made reference.
struct Pt {
    float x, y;
};

void expect_points(const std::vector<Pt>& want, int n, const std::vector<float>& x, const std::vector<float>& y)
{
    ASSERT_EQ(n, (int)want.size());
    for (int j = 0; j < n; ++j) {
        EXPECT_FLOAT_EQ(x[j], want[j].x) << "point " << j;
        EXPECT_NEAR(y[j], want[j].y, 1e-6f) << "point " << j;
    }
}

TEST(DisplayCurve, EveryStepDrawsItsExtremesInTheirOrder)
{
    // 4096 values (real, or the real parts of 4096 complex points), steps
    // of 4: narrow lines and dips that fall between the first values of
    // their steps each stand at their own height and place, the step's
    // first extreme first; a flat step is one point. Imaginary parts are
    // never drawn and never set the scale.
    struct Value {
        int point;
        float v;
    };
    struct Case {
        const char* what;
        int words, itype;
        std::vector<Value> lines;
        float absmax;
        std::map<int, std::vector<Value>> steps;   // the steps that are not flat
    };
    const Case cases[] = {
        {"real", 4096, 0, {{1001, 0.93f}, {2000, -0.5f}, {3000, 1.0f}}, 1.0f,
         {{250, {{1000, 0}, {1001, 0.93f}}}, {500, {{2000, -0.5f}, {2001, 0}}}, {750, {{3000, 1.0f}, {3001, 0}}}}},
        {"complex", 8192, 1, {{1001, 2.0f}, {4095, 1.0f}}, 2.0f,
         {{250, {{1000, 0}, {1001, 2.0f}}}, {1023, {{4092, 0}, {4095, 1.0f}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int stride = c.itype == 1 ? 2 : 1;
        std::vector<float> d(c.words, 0.0f);
        for (int k = 1; stride == 2 && k < c.words; k += 2) d[k] = 100.0f;
        for (const auto& l : c.lines) d[l.point * stride] = l.v;
        std::vector<Pt> want;
        auto point = [&](const Value& p) { want.push_back({p.point / 4096.0f, 0.3f + 0.65f * p.v / c.absmax}); };
        for (int b = 0; b < 1024; ++b) {
            auto it = c.steps.find(b);
            if (it == c.steps.end()) point({4 * b, 0.0f});
            else
                for (const auto& p : it->second) point(p);
        }
        std::vector<float> x(CURVE_POINTS_MAX), y(CURVE_POINTS_MAX);
        float absmax = 0.0f;
        const int n = disp_make_curve(c.words, d.data(), absmax, 1.0f, c.itype, 0.3f, x.data(), y.data());
        EXPECT_EQ(absmax, c.absmax);
        expect_points(want, n, x, y);
    }
}

TEST(DisplayCurve, NoMoreThanTheLimitAndEveryExtremeDrawn)
{
    // Values that change sign at every point (every step has two extremes):
    // whatever the size, at most 2048 points, running left to right, and
    // the largest and the smallest value both drawn at their heights.
    struct Case {
        int n, itype;
    };
    const Case cases[] = {{2047, 0}, {2048, 0}, {2049, 0}, {4097, 0}, {65537, 0}, {131072, 0},
                          {4097, 1}, {4098, 1}, {65536, 1}, {262144, 1}};
    for (const auto& c : cases) {
        const int stride = c.itype == 1 ? 2 : 1;
        std::vector<float> d(c.n, 1000.0f);   // imaginary parts stay 1000
        float top = 0.0f, high = -1e30f, low = 1e30f;
        for (int k = 0, i = 0; k < c.n; k += stride, ++i) {
            d[k] = (i % 2 ? -1.0f : 1.0f) * (float)(1 + (i * 7) % 97);
            top = std::max(top, std::fabs(d[k]));
            high = std::max(high, d[k]);
            low = std::min(low, d[k]);
        }
        std::vector<float> x(CURVE_POINTS_MAX), y(CURVE_POINTS_MAX);
        float absmax = 0.0f;
        const int n = disp_make_curve(c.n, d.data(), absmax, 1.0f, c.itype, 0.3f, x.data(), y.data());
        EXPECT_LE(n, CURVE_POINTS_MAX) << c.n << " itype " << c.itype;
        EXPECT_GT(n, CURVE_POINTS_MAX / 2) << c.n << " itype " << c.itype;
        EXPECT_EQ(absmax, top) << c.n << " itype " << c.itype;
        for (int j = 1; j < n; ++j) ASSERT_LT(x[j - 1], x[j]) << c.n << " itype " << c.itype << " point " << j;
        EXPECT_NEAR(*std::max_element(y.begin(), y.begin() + n), 0.3f + 0.65f * high / top, 1e-6f) << c.n;
        EXPECT_NEAR(*std::min_element(y.begin(), y.begin() + n), 0.3f + 0.65f * low / top, 1e-6f) << c.n;
    }
}

TEST(DisplayCurve, PointsOfSampledValues)
{
    // Complex data: only the real parts (even offsets) are drawn, and the
    // maximum is taken over them alone.
    std::vector<float> d = {1.0f, 100.0f, -4.0f, 100.0f, 2.0f, 100.0f};
    std::vector<float> x(CURVE_POINTS_MAX), y(CURVE_POINTS_MAX);
    float absmax = 0.0f;
    int n = disp_make_curve(6, d.data(), absmax, 2.0f, 1, 0.3f, x.data(), y.data());
    ASSERT_EQ(n, 3);
    EXPECT_EQ(absmax, 4.0f);
    const float expect_x[3] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    const float values[3] = {1.0f, -4.0f, 2.0f};
    for (int j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(x[j], expect_x[j]);
        // absmax / scale stands 0.65 of the window above the baseline.
        EXPECT_NEAR(y[j], 0.3f + 0.65f * 2.0f * values[j] / 4.0f, 1e-6f);
    }
}

TEST(DisplayCurve, KnownMaximumIsKept)
{
    std::vector<float> d = {1.0f, 2.0f, 3.0f};
    std::vector<float> x(CURVE_POINTS_MAX), y(CURVE_POINTS_MAX);
    float absmax = 6.0f;
    disp_make_curve(3, d.data(), absmax, 1.0f, 0, 0.0f, x.data(), y.data());
    EXPECT_EQ(absmax, 6.0f);
    EXPECT_NEAR(y[2], 0.65f * 0.5f, 1e-6f);
}

TEST(DisplayCurve, AllZeroIsAFlatLineAndMaximumOne)
{
    // 4096 zeros: 1024 flat steps, one point each.
    std::vector<float> d(4096, 0.0f);
    std::vector<float> x(CURVE_POINTS_MAX), y(CURVE_POINTS_MAX);
    float absmax = 0.0f;
    int n = disp_make_curve(4096, d.data(), absmax, 1.0f, 0, 0.3f, x.data(), y.data());
    EXPECT_EQ(n, 1024);
    EXPECT_EQ(absmax, 1.0f);
    for (int j = 0; j < n; ++j) EXPECT_EQ(y[j], 0.3f);
    EXPECT_FLOAT_EQ(x[1023], 4092.0f / 4096.0f);
}

TEST(DisplayCurve, HeightsOfValuesNearTheLargestFloat)
{
    // absmax * 1.5384616 overflows a float above about 2.2e38.
    struct Case {
        float top, scale;
    };
    const Case cases[] = {{3.0e38f, 1.0f}, {2.3e38f, 1.0f}, {3.4e38f, 0.5f}, {2.0e38f, 1.0f}};
    for (const auto& c : cases) {
        std::vector<float> d = {c.top, -c.top, c.top / 2.0f, 0.0f};
        std::vector<float> x(CURVE_POINTS_MAX), y(CURVE_POINTS_MAX);
        float absmax = 0.0f;
        ASSERT_EQ(disp_make_curve(4, d.data(), absmax, c.scale, 0, 0.3f, x.data(), y.data()), 4);
        EXPECT_EQ(absmax, c.top);
        const float rel[4] = {1.0f, -1.0f, 0.5f, 0.0f};
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(y[j], 0.3f + 0.65f * c.scale * rel[j], 1e-6f) << c.top << " point " << j;
    }
}

TEST(DisplayCurve, ScaleZeroDrawsNothing)
{
    std::vector<float> d = {1.0f, 2.0f, 3.0f};
    std::vector<float> x(CURVE_POINTS_MAX), y(CURVE_POINTS_MAX);
    float absmax = 0.0f;
    int n = -1;
    std::string out = capture_stdout([&] { n = disp_make_curve(3, d.data(), absmax, 0.0f, 0, 0.3f, x.data(), y.data()); });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(absmax, 0.0f);
    EXPECT_EQ(out, " no display scaling is 0\n");
}

TEST(LevelImage, Steps)
{
    struct Case {
        int count, unit, max_side, step;
    };
    const Case cases[] = {
        {512, 1, 512, 1},  {513, 1, 512, 2},  {1024, 1, 512, 2}, {2048, 1, 512, 4}, {1024, 2, 512, 2},
        {2048, 2, 512, 4}, {1500, 2, 512, 4}, {100, 2, 512, 2},  {1, 1, 512, 1},    {2048, 1, 128, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(disp_level_step(c.count, c.unit, c.max_side), c.step)
            << c.count << " unit " << c.unit << " side " << c.max_side;
}

TEST(LevelImage, ColourIndexOfSignRanges)
{
    // factor = scale * 32 / absmax with absmax 32, scale 1: factor 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        int low, high, index;
    };
    const Case cases[] = {
        {0.0f, 0, 63, 31},    {32.0f, 0, 63, 63},  {-32.0f, 0, 63, 0},   {0.9f, 0, 63, 31},
        {-0.9f, 0, 63, 31},   {1.0f, 0, 63, 32},   {-1.0f, 0, 63, 30},   {1e30f, 0, 63, 63},
        {-1e30f, 0, 63, 0},   {-5.0f, 31, 63, 31}, {0.5f, 31, 63, 31},   {5.0f, 31, 63, 36},
        {5.0f, 0, 31, 31},    {-5.0f, 0, 31, 26},  {nan, 31, 63, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(disp_level_index(1.0f, c.value, c.low, c.high), c.index) << c.value << " in " << c.low << ".."
                                                                           << c.high;
}

TEST(LevelImage, HighestRowOnTop)
{
    // 4 rows (F1) of 3 values (F2); value = 10 * row + column.
    std::vector<float> m;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c) m.push_back((float)(10 * r + c));
    std::vector<uint8_t> img(512 * 512);
    float absmax = 0.0f;
    int w = 0, h = 0;
    ASSERT_EQ(disp_make_level_image(512, 3, 4, m.data(), absmax, 1.0f, 0, 0, 0, 0, 0, 0, 0, w, h, img.data()), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(absmax, 43.0f);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k) {
            const float v = (float)(10 * (4 - j) + k + 1);
            EXPECT_EQ(img[(size_t)(j * 3 + k)], disp_level_index(32.0f / 43.0f, v, 0, 63)) << j << "," << k;
        }
    EXPECT_EQ(img[0], 61);   // row 4, column 1: 41 * 32 / 43 = 30.5, so 30 + 32 - 1
}

TEST(LevelImage, ZoomedWindowWithMaximumOfTheWholeMatrix)
{
    // 8 x 8; the window F1 3..5, F2 2..4; the largest value lies outside it.
    std::vector<float> m(64, 0.0f);
    m[0] = -64.0f;                 // row 1, column 1
    m[(5 - 1) * 8 + (2 - 1)] = 32.0f;   // row 5, column 2: top left of the image
    m[(3 - 1) * 8 + (4 - 1)] = -32.0f;  // row 3, column 4: bottom right
    std::vector<uint8_t> img(512 * 512);
    float absmax = 0.0f;
    int w = 0, h = 0;
    ASSERT_EQ(disp_make_level_image(512, 8, 8, m.data(), absmax, 2.0f, 0, 0, 1, 3, 2, 5, 4, w, h, img.data()), 0);
    EXPECT_EQ(absmax, 64.0f);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(img[0], 63);      // 2 * 32 / 64 * 32 = 32
    EXPECT_EQ(img[8], 0);       // -32
    EXPECT_EQ(img[4], 31);
}

TEST(LevelImage, LargeMatricesAreSampledTo512)
{
    struct Case {
        int side, itype, w, h, col_step;
    };
    const Case cases[] = {
        {1024, 0, 512, 512, 2},
        {2048, 0, 512, 512, 4},
        {1024, 1, 512, 512, 2},
        {1000, 1, 500, 500, 2},   // the column step stays even
    };
    std::vector<uint8_t> img(512 * 512);
    for (const auto& c : cases) {
        std::vector<float> m((size_t)c.side * c.side, 0.0f);
        // A ramp along F2 shows which columns were taken.
        for (int r = 0; r < c.side; ++r)
            for (int k = 0; k < c.side; ++k) m[(size_t)r * c.side + k] = (float)k;
        float absmax = 0.0f;
        int w = 0, h = 0;
        ASSERT_EQ(disp_make_level_image(512, c.side, c.side, m.data(), absmax, 1.0f, c.itype, 0, 0, 0, 0, 0, 0, w,
                                        h, img.data()),
                  0);
        EXPECT_EQ(w, c.w) << c.side;
        EXPECT_EQ(h, c.h) << c.side;
        EXPECT_EQ(absmax, (float)((c.side - 1) / c.col_step * c.col_step)) << c.side;
        // The last column of the image is column 1 + (w - 1) * step.
        const float last = (float)((w - 1) * c.col_step);
        EXPECT_EQ(img[(size_t)w - 1], disp_level_index(32.0f / absmax, last, 0, 63)) << c.side;
    }
}

TEST(LevelImage, Refusals)
{
    std::vector<float> m(16, 1.0f);
    std::vector<uint8_t> img(512 * 512);
    int w = 0, h = 0;
    struct Case {
        float scale;
        int sign, zoom, f1lo, f2lo, f1hi, f2hi;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, 0, 0, 0, 0, 0, 0, " no display scaling is 0\n"},
        {1.0f, 0, 1, 0, 1, 4, 4, " Wrong zoom window\n"},
        {1.0f, 0, 1, 1, 1, 5, 4, " Wrong zoom window\n"},
        {1.0f, 0, 1, 1, 1, 4, 5, " Wrong zoom window\n"},
        {1.0f, 2, 0, 0, 0, 0, 0, " Error with parameters in Display2d\n"},
    };
    for (const auto& c : cases) {
        float absmax = 0.0f;
        int st = 0;
        std::string out = capture_stdout([&] {
            st = disp_make_level_image(512, 4, 4, m.data(), absmax, c.scale, 0, c.sign, c.zoom, c.f1lo, c.f2lo,
                                       c.f1hi, c.f2hi, w, h, img.data());
        });
        EXPECT_EQ(st, 1) << c.text;
        EXPECT_EQ(out, c.text);
    }
}

} // namespace
