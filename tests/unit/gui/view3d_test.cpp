// The 3D projection against hand-worked rotations and perspective, and the
// cube frame written in HP-GL (offsets 0: a point (x, y) cm is written as
// trunc(400 x), trunc(400 y)).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/work_area.hpp"
#include "gui/plot.hpp"
#include "gui/view3d.hpp"
#include "lang/channels.hpp"

namespace {

class View3D : public ::testing::Test {
protected:
    View3DParams saved_ = g_view3d;
    void SetUp() override { view3d_init(); }
    void TearDown() override
    {
        view3d_init();
        g_view3d = saved_;
    }
};

struct ViewCase {
    const char* what;
    float alpha, beta, gama, zoom, znot;
    float sx, sy, sz;
    float x, y, z;
    float u, v;
};

TEST_F(View3D, ProjectionTable)
{
    // Offsets 0.3 everywhere (the defaults).
    const ViewCase cases[] = {
        {"no rotation, parallel: z plays no part", 0, 0, 0, 0.5f, 0, 2, 3, 1, 1, 2, 5, 1.3f, 3.3f},
        {"ZNOT 1e-8 is parallel too", 0, 0, 0, 0.5f, 1e-8f, 2, 3, 1, 1, 2, 5, 1.3f, 3.3f},
        {"ZNOT 100: w = 0.005 z + 0.997", 0, 0, 0, 0.5f, 100, 1, 1, 1, 1, 2, 10, 0.8f / 1.047f, 1.3f / 1.047f},
        {"alpha 90: x goes up, y goes left", 90, 0, 0, 0.5f, 0, 1, 1, 1, 1, 2, 0, 0.3f - 1.0f, 0.3f + 0.5f},
        {"beta 90: z goes right, x away", 0, 90, 0, 0.5f, 0, 1, 1, 4, 3, 0, 1, 0.3f + 2.0f, 0.3f},
        {"gamma 90: z goes down, y away", 0, 0, 90, 0.5f, 0, 1, 1, 2, 0, 5, 1, 0.3f, 0.3f - 1.0f},
        {"zoom 2 on all three", 0, 0, 0, 2, 0, 1, 1, 1, 1, 1, 1, 2.3f, 2.3f},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_view3d.alpha = c.alpha;
        g_view3d.beta = c.beta;
        g_view3d.gama = c.gama;
        g_view3d.scale3d = c.zoom;
        g_view3d.znot = c.znot;
        view3d_load_view();
        view3d_set_axis_scales(c.sx, c.sy, c.sz);
        float u = 0, v = 0;
        view3d_project(c.x, c.y, c.z, u, v);
        EXPECT_NEAR(u, c.u, 2e-6);
        EXPECT_NEAR(v, c.v, 2e-6);
    }
}

TEST_F(View3D, PerspectiveStaysTenUntilTheFirstLoad)
{
    // Zoom 0.5, offsets 0, pf 10: w = 5 z + 1.
    float u = 0, v = 0;
    view3d_project(1, 2, 1, u, v);
    EXPECT_NEAR(u, 0.5f / 6.0f, 1e-7);
    EXPECT_NEAR(v, 1.0f / 6.0f, 1e-7);
    view3d_set_distance(10);   // pf 0.1: w = 0.05 z + 1
    view3d_project(1, 2, 1, u, v);
    EXPECT_NEAR(u, 0.5f / 1.05f, 1e-7);
}

TEST_F(View3D, ASmallViewingDistanceNeverDividesByZero)
{
    // ZNOT 0.2 puts the eye inside the cube: pf 5, w = 2.5 z - 0.5 is 0 at
    // z 0.2 and negative in front of it.
    g_view3d.znot = 0.2f;
    view3d_load_view();
    for (float z : {0.0f, 0.1f, 0.2f, 0.3f, -5.0f}) {
        for (float x : {-1.0f, 0.0f, 1.0f}) {
            float u = 0, v = 0;
            view3d_project(x, 1, z, u, v);
            EXPECT_TRUE(std::isfinite(u) && std::isfinite(v)) << x << " " << z;
            // A point behind the eye stays on its own side.
            float num_u = 0.5f * x + 0.3f;
            if (num_u != 0) {
                EXPECT_EQ(std::signbit(u), std::signbit(num_u)) << x << " " << z;
            }
        }
    }
    float u = 0, v = 0;
    view3d_project(0, 0, 0.4f, u, v);   // w = 0.5: an ordinary point
    EXPECT_NEAR(u, 0.6f, 1e-6);
}

struct Pt {
    int x, y;
};

class CubePlot : public View3D {
protected:
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("orvu-cube-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    PlotState saved_plot_ = g_plot;

    void SetUp() override
    {
        View3D::SetUp();
        area_init();   // planes are copied into the 2D area
        g_plot = PlotState{};
        g_plot.plotter = 2;
        g_plot.plotoffset_x = g_plot.plotoffset_y = 0.0f;
    }
    void TearDown() override
    {
        g_plot = saved_plot_;
        std::filesystem::remove(path_);
        View3D::TearDown();
    }

    // Draws the cube and returns the lines written.
    std::vector<std::string> draw(const CubeView& c, float& absmax)
    {
        EXPECT_TRUE(channel_open(CH_PLOT, path_.string(), "w"));
        view3d_draw_cube(c, absmax);
        EXPECT_EQ(plot_close_unit(CH_PLOT), 0);
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    static std::vector<Pt> points(const std::vector<std::string>& lines)
    {
        std::vector<Pt> pts;
        for (const std::string& l : lines) {
            size_t pa = l.find("PA");
            if (pa == std::string::npos) continue;
            Pt p{};
            if (std::sscanf(l.c_str() + pa, "PA%d,%d", &p.x, &p.y) == 2) pts.push_back(p);
        }
        return pts;
    }
};

TEST_F(CubePlot, FrameAndLabelsOfAPlainView)
{
    // No rotation, no perspective: x = F3 and y = F2 are seen flat, F1
    // points at the viewer. 3 x 4 x 5 points; cx 8, cy 6: s3 = 8/4, s2 = 6/3.
    g_view3d.znot = 0;
    view3d_load_view();
    std::vector<float> cube(3 * 4 * 5, 0.0f);
    CubeView c;
    c.device = CH_PLOT;
    c.si1 = 3;
    c.si2 = 4;
    c.si3 = 5;
    c.cube = cube.data();
    c.cx = 8;
    c.cy = 6;
    c.cz = 10;
    c.scale = 0;
    float absmax = 0;
    std::vector<std::string> lines = draw(c, absmax);
    std::vector<Pt> p = points(lines);
    // Corners in cm: (0.3 + 0.5 * 2 * x, 0.3 + 0.5 * 2 * y) for x 0..4, y 0..3.
    auto at = [](float x, float y) { return Pt{(int)std::trunc(400 * (0.3f + x)), (int)std::trunc(400 * (0.3f + y))}; };
    const Pt path[] = {at(0, 0), at(4, 0), at(4, 3), at(0, 3), at(0, 0), at(0, 0), at(4, 0), at(4, 3), at(0, 3),
                       at(0, 0), at(4, 0), at(4, 0), at(0, 3), at(0, 3), at(4, 3), at(4, 3), at(0, 0),
                       // labels F1, F2 (1.05 x 3), F3 (1.05 x 4), 0 (-0.05 of each edge)
                       at(0, 0), at(0, 3.15f), at(4.2f, 0), at(-0.2f, -0.15f),
                       // home
                       Pt{0, 0}};
    ASSERT_EQ(p.size(), std::size(path));
    for (size_t k = 0; k < p.size(); ++k) {
        EXPECT_NEAR(p[k].x, path[k].x, 1) << k;
        EXPECT_NEAR(p[k].y, path[k].y, 1) << k;
    }
    int labels = 0;
    for (const std::string& l : lines)
        if (l.find("LB") != std::string::npos) ++labels;
    EXPECT_EQ(labels, 4);
    EXPECT_EQ(absmax, 0.0f);   // scale 0 stops before the planes
}

TEST_F(CubePlot, AComplexAxisKeepsItsEdgeLength)
{
    // F3 complex, 256 words: an edge of 127.5 complex points at twice the
    // scale is still cx long. Values of both signs: absmax is the largest size.
    g_view3d.znot = 0;
    view3d_load_view();
    std::vector<float> cube(2 * 2 * 256, 1.0f);
    cube[700] = -7.5f;
    CubeView c;
    c.device = CH_PLOT;
    c.si1 = 2;
    c.si2 = 2;
    c.si3 = 256;
    c.itype = 1;
    c.cube = cube.data();
    c.cx = 10;
    c.cy = 10;
    c.cz = 10;
    c.axis3d = 0;
    float absmax = 0;
    std::vector<Pt> p = points(draw(c, absmax));
    ASSERT_GE(p.size(), 2u);
    EXPECT_NEAR(p[1].x, 400 * 5.3, 1);
    EXPECT_EQ(absmax, 7.5f);
}

TEST_F(CubePlot, AZoomWindowOutsideTheCubeDrawsNothing)
{
    std::vector<float> cube(8, 1.0f);
    CubeView c;
    c.device = CH_PLOT;
    c.si1 = c.si2 = c.si3 = 2;
    c.cube = cube.data();
    c.zoom = 1;
    c.low[0] = c.low[1] = c.low[2] = 1;
    c.high[0] = c.high[1] = 2;
    c.high[2] = 3;
    float absmax = 0;
    testing::internal::CaptureStdout();
    std::vector<std::string> lines = draw(c, absmax);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Wrong zoom window\n");
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(absmax, 0.0f);
}

// A 2 x 2 x 2 cube, one corner 10, one level (10/32): the plane F1 = 2
// holds the matrix 0 0 / 0 10 whose line cuts off its upper right corner,
// from the right edge (1, 1/32) to the top edge (1/32, 1). Edges of one
// point and CX = CY = CZ = 2 make a point 1 cm on the page.
TEST_F(CubePlot, ThePlanesOfOneFamilyAndTheLastOneKept)
{
    g_view3d.znot = 0;
    g_view3d.offset3d_x = g_view3d.offset3d_y = 0;
    view3d_load_view();
    std::vector<float> cube(8, 0.0f);
    cube[7] = 10.0f;   // F1 2, F2 2, F3 2
    CubeView c;
    c.device = CH_PLOT;
    c.si1 = c.si2 = c.si3 = 2;
    c.cube = cube.data();
    c.cx = c.cy = c.cz = 2;
    c.level = 1;
    c.sign = 1;
    c.axis3d = 1;
    float absmax = 0;
    std::vector<std::string> lines = draw(c, absmax);
    EXPECT_EQ(absmax, 10.0f);
    // The frame's 17 points and 4 labels come first; the plane's line
    // follows, then the pen goes home.
    std::vector<Pt> p = points(lines);
    ASSERT_EQ(p.size(), 17u + 4u + 2u + 1u);
    EXPECT_EQ(p[21].x, 400);
    EXPECT_EQ(p[21].y, 12);
    EXPECT_EQ(p[22].x, 12);
    EXPECT_EQ(p[22].y, 400);
    const float* plane = area_2d();
    EXPECT_EQ(std::vector<float>(plane, plane + 4), (std::vector<float>{0, 0, 0, 10}));
}

// Planes too large for the 2D area are traced where they lie in the cube:
// the same lines as through a copy, for every family, complex axes and a
// zoom window included.
TEST_F(CubePlot, PlanesTracedInPlaceDrawWhatCopiedPlanesDraw)
{
    g_view3d.alpha = 25;
    g_view3d.beta = -10;
    g_view3d.gama = 40;
    view3d_load_view();
    const int s1 = 6, s2 = 10, s3 = 12;
    std::vector<float> cube((size_t)(s1 * s2 * s3));
    for (int i = 0; i < s1; ++i)
        for (int j = 0; j < s2; ++j)
            for (int k = 0; k < s3; ++k)
                cube[(size_t)((i * s2 + j) * s3 + k)] =
                    std::sin(0.7f * (float)i + 0.3f) * std::cos(0.5f * (float)j) * std::sin(0.45f * (float)k + 1.0f);
    struct Case {
        int itype, zoom;
    };
    for (Case k : {Case{0, 0}, Case{7, 0}, Case{5, 1}, Case{2, 1}}) {
        SCOPED_TRACE(k.itype * 10 + k.zoom);
        CubeView c;
        c.device = CH_PLOT;
        c.si1 = s1;
        c.si2 = s2;
        c.si3 = s3;
        c.cube = cube.data();
        c.itype = k.itype;
        c.axis3d = 7;
        c.level = 5;
        c.zoom = k.zoom;
        const int low[3] = {2, 3, 3}, high[3] = {6, 10, 10};
        std::copy(low, low + 3, c.low);
        std::copy(high, high + 3, c.high);
        float a1 = 0, a2 = 0;
        draw(c, a1);   // both runs below then start with the pen up
        a1 = 0;
        std::vector<std::string> copied = draw(c, a1);
        c.plane_room = 0;
        std::vector<std::string> in_place = draw(c, a2);
        EXPECT_GT(copied.size(), 100u);
        ASSERT_EQ(copied.size(), in_place.size());
        for (size_t i = 0; i < copied.size(); ++i) ASSERT_EQ(copied[i], in_place[i]) << i;
    }
}

// A plane of F1 larger than the 2D area would run over the cube behind
// it; the cube in the 3D area comes out of the drawing untouched.
TEST_F(CubePlot, ALargePlaneLeavesTheCubeAlone)
{
    const int s1 = 2, s2 = 1024, s3 = 1024;
    float* cube = area_3d();
    const int64_t n = (int64_t)s1 * s2 * s3;
    // A gentle slope: few lines, and every row of a plane different.
    auto value = [](int64_t w) { return (float)(w % 1024) / 1023.0f * 3.0f + (float)(w / 1024 % 1024) * 1e-4f; };
    for (int64_t w = 0; w < n; ++w) cube[w] = value(w);
    CubeView c;
    c.device = CH_PLOT;
    c.si1 = s1;
    c.si2 = s2;
    c.si3 = s3;
    c.cube = cube;
    c.axis3d = 1;
    c.level = 1;
    float absmax = 0;
    draw(c, absmax);
    EXPECT_NEAR(absmax, 3.1023f, 1e-4);
    int64_t changed = 0;
    for (int64_t w = 0; w < n; ++w) changed += cube[w] != value(w);
    EXPECT_EQ(changed, 0);
}

} // namespace
