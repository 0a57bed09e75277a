// Plot axes, grids and peak markers through the HP-GL driver (offsets 0:
// a point at (x, y) cm is written as trunc(400 x), trunc(400 y)), read back
// from the file as lines and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/plot_axes.hpp"
#include "lang/channels.hpp"

namespace {

struct Seg {
    int x1, y1, x2, y2;
};
struct Label {
    int x, y;
    std::string text;
    std::string dir;
};

struct Page {
    std::vector<Seg> segs;
    std::vector<Label> labels;
    std::vector<std::string> messages;

    bool has_seg(int x1, int y1, int x2, int y2) const
    {
        for (const Seg& s : segs)
            if (s.x1 == x1 && s.y1 == y1 && s.x2 == x2 && s.y2 == y2) return true;
        return false;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const Label& l : labels) t.push_back(l.text);
        return t;
    }
};

// Reads the HP-GL lines back: pen moves and draws, labels and directions.
Page read_hpgl(const std::string& path)
{
    Page page;
    std::ifstream in(path);
    std::string line, dir = "DI 1 0;";
    int x = 0, y = 0;
    bool down = false;
    while (std::getline(in, line)) {
        std::string l = line.substr(line.find_first_not_of(' '));
        if (l.rfind("DI", 0) == 0) {
            dir = l;
            continue;
        }
        if (l.rfind("LO1;LB", 0) == 0) {
            std::string t = l.substr(6);
            if (!t.empty() && t.back() == '\3') t.pop_back();
            page.labels.push_back({x, y, t, dir});
            continue;
        }
        size_t pa = l.find("PA");
        if (pa == std::string::npos) continue;
        if (l.rfind("PU;", 0) == 0) down = false;
        if (l.rfind("PD;", 0) == 0) down = true;
        int nx, ny;
        if (std::sscanf(l.c_str() + pa, "PA%d,%d", &nx, &ny) != 2) continue;
        if (down) page.segs.push_back({x, y, nx, ny});
        x = nx;
        y = ny;
    }
    return page;
}

class PlotAxes : public ::testing::Test {
protected:
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("orvu-axes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    PlotState saved_plot_ = g_plot;
    SpectralParams saved_spec_ = g_spec;
    ZoomState saved_zoom_ = g_zoom;
    CurrentUnit saved_unit_ = g_unit;
    DisplayParams saved_display_ = g_display;

    void SetUp() override
    {
        g_plot = PlotState{};
        g_plot.plotter = 2;
        g_plot.plotoffset_x = g_plot.plotoffset_y = 0.0f;
        g_zoom.zoom = 0;
        g_unit.text = "HZ";
    }
    void TearDown() override
    {
        g_plot = saved_plot_;
        g_spec = saved_spec_;
        g_zoom = saved_zoom_;
        g_unit = saved_unit_;
        g_display = saved_display_;
        std::filesystem::remove(path_);
    }

    // A 2D data set whose F2 axis runs from hi ppm at index 1 to lo ppm at
    // index si2 (and F1 likewise).
    void data_2d(int si1, int si2, float hi_ppm)
    {
        g_spec.dim = 2;
        g_spec.si1_2d = si1;
        g_spec.si2_2d = si2;
        g_spec.freq_1_2d = g_spec.freq_2_2d = 400.0f;
        g_spec.specw_1_2d = g_spec.specw_2_2d = 400.0f * hi_ppm;
        g_spec.offset_1_2d = g_spec.offset_2_2d = 0.0f;
    }

    Page axes(int code, const char* unit, float dx, float dy, int grid, float cx = 20.0f, float cy = 20.0f)
    {
        EXPECT_TRUE(channel_open(CH_PLOT, path_.string(), "w"));
        plot_axes(CH_PLOT, cx, cy, 0.0f, 0.0f, code, unit, dx, dy, grid);
        EXPECT_EQ(plot_close_unit(CH_PLOT), 0);
        return read_hpgl(path_.string());
    }
};

int u(double cm) { return (int)std::trunc(400.0f * (float)cm); }   // as the driver rounds

TEST_F(PlotAxes, PpmFromTenToZeroEveryTwoCentimetres)
{
    data_2d(64, 1024, 10.0f);
    Page p = axes(2, "PPM", 1.0f, 1.0f, 0);
    std::vector<std::string> want = {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "PPM"};
    EXPECT_EQ(p.texts(), want);
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // Labels shifted left by 0.09375 of the spacing, 0.5 cm below the axis.
        EXPECT_EQ(p.labels[i].x, u(2.0 * i - 0.1875));
        EXPECT_EQ(p.labels[i].y, u(-0.5));
        EXPECT_TRUE(p.has_seg(u(2.0 * i), 0, u(2.0 * i), u(-0.2)));   // label mark
    }
    EXPECT_EQ(p.labels[11].x, u(10.0));
    EXPECT_EQ(p.labels[11].y, u(-1.0));
    EXPECT_TRUE(p.has_seg(0, 0, u(20.0), 0));   // the axis
    // A longer mark halfway between labels, short ones at the tenths.
    EXPECT_TRUE(p.has_seg(u(1.0), 0, u(1.0), u(-0.4f / 3.0f)));
    EXPECT_TRUE(p.has_seg(u(0.2), 0, u(0.2), u(-0.2f / 3.0f)));
    EXPECT_EQ(g_unit.text, "HZ");   // the current unit comes back
}

TEST_F(PlotAxes, IndexAxisRoundsItsFirstLabelUp)
{
    data_2d(64, 1024, 10.0f);
    Page p = axes(2, "INDEX", 100.0f, 100.0f, 0);
    std::vector<std::string> want = {"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000", "INDEX"};
    EXPECT_EQ(p.texts(), want);
    const float p0 = 99.0f * 20.0f / 1023.0f, s = 20.0f * 100.0f / 1023.0f;
    EXPECT_NEAR(p.labels[0].x, 400.0 * (p0 - 0.09375 * s), 1.0);
    // The tenth marks left of the first label, the fifth a longer one.
    EXPECT_TRUE(p.has_seg(u(p0 - 0.5f * s), 0, u(p0 - 0.5f * s), u(-0.4f / 3.0f)) ||
                p.has_seg(u(p0 - 0.5f * s) + 1, 0, u(p0 - 0.5f * s) + 1, u(-0.4f / 3.0f)));
}

TEST_F(PlotAxes, LabelsKeepOnlyTheDecimalsTheyNeed)
{
    struct Case {
        float hi_ppm, dx;
        std::vector<std::string> want;
    } cases[] = {
        {10.0f, 2.5f, {"10", "7.5", "5", "2.5", "0", "PPM"}},
        {1.0f, 0.125f, {"1", "0.875", "0.75", "0.625", "0.5", "0.375", "0.25", "0.125", "0", "PPM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        data_2d(64, 1024, c.hi_ppm);
        EXPECT_EQ(axes(2, "PPM", c.dx, c.dx, 0).texts(), c.want);
    }
}

TEST_F(PlotAxes, LabelsThatWouldRunIntoEachOtherLeaveEveryOtherOneOut)
{
    // 10 to 0 ppm every 0.25 on 20 cm: labels 0.5 cm apart, but "9.75"
    // takes 0.975 cm in 0.15 cm characters (cells of 0.225 cm and half a
    // cell between labels). Every other one is left out, those at whole
    // multiples of 0.5 ppm, each where it stood, and every label mark
    // stays.
    data_2d(64, 1024, 10.0f);
    Page p = axes(2, "PPM", 0.25f, 1.0f, 0);
    std::vector<std::string> want;
    for (int i = 0; i <= 20; ++i) want.push_back(i % 2 == 0 ? std::to_string(10 - i / 2) : std::to_string(9 - i / 2) + ".5");
    want.push_back("PPM");
    EXPECT_EQ(p.texts(), want);
    for (int i = 0; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.labels[i].x, u(1.0 * i - 0.09375 * 0.5));
    }
    for (int i = 0; i <= 40; ++i) EXPECT_TRUE(p.has_seg(u(0.5 * i), 0, u(0.5 * i), u(-0.2))) << i;
    // At 0.5 ppm apart on 20 cm (1 cm) every label fits.
    EXPECT_EQ(axes(2, "PPM", 0.5f, 1.0f, 0).texts(), want);
    // A grid keeps a line at every position.
    EXPECT_EQ(axes(2, "PPM", 0.25f, 1.0f, 1).segs.size(), 41u);
}

// A 1D data set of these values, real, with that $ABSMAX (0: unknown).
void data_1d(const std::vector<float>& values, float absmax)
{
    area_init();
    g_spec.dim = 1;
    g_spec.si1_1d = (int)values.size();
    g_spec.itype_1d = 0;
    g_spec.absmax = absmax;
    std::copy(values.begin(), values.end(), area_1d());
}

TEST_F(PlotAxes, OneDimensionalYAxisStandsRightOfTheBoxWithUprightLabels)
{
    // 100 at 0.95 of 13 cm, 0 at 0.3 of it: 0.845 cm per 10, the bottom
    // at -46.2 and the top at 107.7; labels every 10 from -40 to 100, and
    // no unit name: the PLOTAXIS? unit is the x axis's, not the intensity's.
    data_1d({0.0f, 100.0f}, 100.0f);
    g_display.scale = 1.0f;
    Page p = axes(1, "PPM", 100.0f, 10.0f, 0, 20.0f, 13.0f);
    std::vector<std::string> want = {"-40", "-30", "-20", "-10", "0", "10", "20", "30", "40", "50", "60", "70",
                                     "80", "90", "100"};
    EXPECT_EQ(p.texts(), want);
    auto height = [](double v) { return 13.0 * (0.3 + 0.65 * v / 100.0); };
    auto has_mark = [&](double y, double len) {
        for (const Seg& s : p.segs)
            if (s.x1 == u(20.0) && s.x2 == u(20.0 + len) && std::abs(s.y1 - 400.0 * y) <= 1.0 && s.y2 == s.y1)
                return true;
        return false;
    };
    for (int i = 0; i <= 14; ++i) {
        SCOPED_TRACE(i);
        const double y = height(10.0 * i - 40.0);
        EXPECT_EQ(p.labels[i].x, u(20.4));
        EXPECT_NEAR(p.labels[i].y, 400.0 * y, 1.0);   // at the height of its value
        EXPECT_EQ(p.labels[i].dir, "DI 0 99;");
        EXPECT_TRUE(has_mark(y, 0.2));
    }
    EXPECT_TRUE(p.has_seg(u(20.0), u(13.0), u(20.0), 0));
    // A longer mark at 5, short ones at the tenths; below -40 down to the
    // bottom, the one half a spacing below it longer.
    EXPECT_TRUE(has_mark(height(5.0), 0.4 / 3.0));
    EXPECT_TRUE(has_mark(height(1.0), 0.2 / 3.0));
    EXPECT_TRUE(has_mark(height(-45.0), 0.4 / 3.0));
    EXPECT_TRUE(has_mark(height(-46.0), 0.2 / 3.0));
}

// Where a driver puts things across the plot's y direction (rotate 0):
// HP-GL units, or PostScript points along the page.
struct AcrossY {
    std::vector<double> points;                           // every move and draw
    std::vector<std::pair<std::string, double>> labels;   // label text and its start
};

AcrossY read_across_y(const std::string& path, int plotter)
{
    AcrossY r;
    if (plotter == 2) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            size_t pa = line.find("PA");
            int x, y;
            if (pa != std::string::npos && std::sscanf(line.c_str() + pa, "PA%d,%d", &x, &y) == 2) r.points.push_back(y);
        }
        for (const Label& l : read_hpgl(path).labels) r.labels.push_back({l.text, (double)l.y});
        return r;
    }
    std::ifstream in(path);
    std::string line;
    double text_x = 0.0;
    while (std::getline(in, line)) {
        double x, y;
        char tail[8] = {};
        if (std::sscanf(line.c_str(), " n %lf %lf %7s", &x, &y, tail) == 3 && std::string(tail) == "m") {
            r.points.push_back(x);
        } else if (std::sscanf(line.c_str(), " %lf %lf %7s", &x, &y, tail) == 3) {
            if (std::string(tail) == "l") r.points.push_back(x);
            if (std::string(tail) == "m") text_x = x;   // where the next text starts
        } else if (line.size() > 7 && line.compare(line.size() - 6, 6, ") show") == 0) {
            size_t open = line.find('(');
            r.labels.push_back({line.substr(open + 1, line.size() - 6 - open - 1), text_x});
        }
    }
    return r;
}

TEST_F(PlotAxes, OneDimensionalYLabelsSitWhereThePlotPutsTheirValues)
{
    struct Case {
        const char* what;
        int plotter, code;
        float vheight, scale, absmax, dy;
        std::vector<float> data;
        std::vector<std::string> texts;   // every text of the axis, in order
        std::vector<std::pair<const char*, int>> on;   // label and the data point at its height
    };
    const Case cases[] = {
        {"HP-GL, zero line at 0.3", 2, 1, 0.3f, 1.0f, 0.0f, 100.0f,
         {0.0f, 30.0f, 100.0f, -20.0f}, {"0", "100"}, {{"0", 0}, {"100", 2}}},
        {"PostScript, zero line at 0.3", 1, 1, 0.3f, 1.0f, 0.0f, 100.0f,
         {0.0f, 30.0f, 100.0f, -20.0f}, {"0", "100"}, {{"0", 0}, {"100", 2}}},
        {"HP-GL, zero line at 0.55, both axes", 2, 3, 0.55f, 1.0f, 100.0f, 100.0f,
         {0.0f, -100.0f, 100.0f}, {"INDEX", "-100", "0", "100"}, {{"-100", 1}, {"0", 0}, {"100", 2}}},
        {"PostScript, zero line at 0.55, both axes", 1, 3, 0.55f, 1.0f, 100.0f, 100.0f,
         {0.0f, -100.0f, 100.0f}, {"INDEX", "-100", "0", "100"}, {{"-100", 1}, {"0", 0}, {"100", 2}}},
        {"SCALE 2: the top of the curve is 50", 2, 1, 0.3f, 2.0f, 100.0f, 100.0f,
         {0.0f, 50.0f, 100.0f}, {"0", "50"}, {{"0", 0}, {"50", 1}}},
        {"SCALE -1 turns the curve over", 2, 1, 0.3f, -1.0f, 100.0f, 100.0f,
         {0.0f, -100.0f, 50.0f}, {"0", "-100"}, {{"0", 0}, {"-100", 1}}},
        {"30 percent of 100 rounds down to 25", 2, 1, 0.3f, 1.0f, 0.0f, 30.0f,
         {0.0f, 100.0f, 25.0f, -25.0f}, {"-25", "0", "25", "50", "75", "100"},
         {{"-25", 3}, {"0", 0}, {"25", 2}, {"100", 1}}},
        {"small values, zero line at 0.2", 1, 1, 0.2f, 1.0f, 0.0f, 25.0f,
         {0.0f, 2.0f, 0.5f, -0.5f}, {"-0.5", "0", "0.5", "1", "1.5", "2"},
         {{"-0.5", 3}, {"0", 0}, {"0.5", 2}, {"2", 1}}},
    };
    const std::filesystem::path curve_path = path_.string() + "-curve";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_plot.plotter = c.plotter;
        g_plot.vheight = c.vheight;
        g_display.scale = c.scale;
        data_1d(c.data, c.absmax);
        // The axis first: with $ABSMAX unknown it finds what PLOT will.
        ASSERT_TRUE(channel_open(CH_PLOT, path_.string(), "w"));
        plot_axes(CH_PLOT, 16.0f, 10.0f, 0.0f, 0.0f, c.code, "INDEX", 100.0f, c.dy, 0);
        ASSERT_EQ(plot_close_unit(CH_PLOT), 0);
        ASSERT_TRUE(channel_open(CH_PLOT, curve_path.string(), "w"));
        plot_1d(CH_PLOT, (int)c.data.size(), area_1d(), g_spec.absmax, c.scale, 0, 16.0f, 10.0f, c.vheight);
        ASSERT_EQ(plot_close_unit(CH_PLOT), 0);
        const AcrossY axis = read_across_y(path_.string(), c.plotter);
        const AcrossY curve = read_across_y(curve_path.string(), c.plotter);
        std::vector<std::string> texts;
        for (const auto& l : axis.labels) texts.push_back(l.first);
        EXPECT_EQ(texts, c.texts);
        ASSERT_EQ(curve.points.size(), c.data.size() + 1);   // and the pen's way home
        // HP-GL units are whole; PostScript moves and draws have 2 decimals.
        const double slack = c.plotter == 2 ? 0.0 : 0.0051;
        for (const auto& [text, k] : c.on) {
            SCOPED_TRACE(text);
            bool found = false;
            for (const auto& l : axis.labels) {
                if (l.first != text) continue;
                found = true;
                EXPECT_NEAR(l.second, curve.points[k], slack);
            }
            EXPECT_TRUE(found);
        }
    }
    std::filesystem::remove(curve_path);
}

// Labels of any magnitude: each at most 9 characters, read as a number
// (an exponent form where the digits do not fit), the value the curve has
// at the label's height, all different. The value at a height is read off
// the curve itself: point 0 is 0 and point 4 the case's top value.
TEST_F(PlotAxes, OneDimensionalLabelsReadTheirValuesAtAnyMagnitude)
{
    struct Case {
        float top, other, vheight, scale, dy;
    };
    const Case cases[] = {
        {1e-6f, -3e-7f, 0.3f, 1.0f, 20.0f},
        {3e-5f, -1e-5f, 0.3f, 1.0f, 20.0f},
        {2.5e-4f, -1e-4f, 0.3f, 1.0f, 10.0f},
        {0.01f, 0.0f, 0.3f, 1.0f, 20.0f},
        {1.0f, -0.3f, 0.55f, 1.0f, 20.0f},
        {12345.0f, -4000.0f, 0.3f, 1.0f, 20.0f},
        {4.2e7f, -1e7f, 0.3f, 1.0f, 5.0f},
        {1e8f, -3e7f, 0.3f, 1.0f, 20.0f},
        {1.5e9f, -5e8f, 0.3f, 1.0f, 20.0f},
        {1e12f, -4e11f, 0.55f, 1.0f, 20.0f},
        {3.3e20f, 1e20f, 0.3f, 1.0f, 20.0f},
        {1e30f, -2e29f, 0.3f, 1.0f, 20.0f},
        {3e38f, -1e38f, 0.3f, 1.0f, 20.0f},   // near the largest float
        // Negative ranges: the zero line high, or the curve turned over.
        {-2.5e9f, 1e9f, 0.8f, 1.0f, 20.0f},
        {-7e-6f, 2e-6f, 0.8f, 1.0f, 20.0f},
        {-1e10f, 2e9f, 0.3f, -1.0f, 20.0f},
        {-4e-8f, 1e-8f, 0.3f, -1.0f, 20.0f},
        {1e9f, -2e8f, 0.3f, 0.5f, 20.0f},
        // Dense labels, with more digits each.
        {-1.5e-10f, 5e-11f, 0.3f, -1.0f, 1.0f},
        {2e15f, -7e14f, 0.3f, 1.0f, 1.0f},
        {1.5e9f, -5e8f, 0.3f, 1.0f, 1.0f},
    };
    const std::filesystem::path curve_path = path_.string() + "-curve";
    for (int plotter : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (plotter == 1 ? "PostScript" : "HP-GL") << ", top " << c.top
                                            << ", scale " << c.scale << ", dy " << c.dy);
            g_plot.plotter = plotter;
            g_plot.vheight = c.vheight;
            g_display.scale = c.scale;
            std::vector<float> data(16, 0.0f);
            data[4] = c.top;
            data[9] = c.other;
            data_1d(data, 0.0f);
            ASSERT_TRUE(channel_open(CH_PLOT, path_.string(), "w"));
            plot_axes(CH_PLOT, 16.0f, 10.0f, 0.0f, 0.0f, 1, "INDEX", 100.0f, c.dy, 0);
            ASSERT_EQ(plot_close_unit(CH_PLOT), 0);
            ASSERT_TRUE(channel_open(CH_PLOT, curve_path.string(), "w"));
            plot_1d(CH_PLOT, (int)data.size(), area_1d(), g_spec.absmax, c.scale, 0, 16.0f, 10.0f, c.vheight);
            ASSERT_EQ(plot_close_unit(CH_PLOT), 0);
            const AcrossY axis = read_across_y(path_.string(), plotter);
            const AcrossY curve = read_across_y(curve_path.string(), plotter);
            ASSERT_EQ(curve.points.size(), data.size() + 1);
            const double y0 = curve.points[0], y_top = curve.points[4];
            // The top reaches 0.95 of the box.
            const double span_cm = std::fabs(c.scale) * (0.95 - c.vheight) * 10.0;
            ASSERT_NEAR(std::fabs(y_top - y0), (plotter == 2 ? 400.0 : 28.346457) * span_cm, 1.0);
            auto value_at = [&](double y) { return (y - y0) / (y_top - y0) * (double)c.top; };
            // Two HP-GL units' worth of value.
            const double tol = 0.005 / span_cm * std::fabs((double)c.top);
            ASSERT_GE(axis.labels.size(), 3u);
            std::vector<double> read;
            for (const auto& [text, y] : axis.labels) {
                SCOPED_TRACE(text);
                EXPECT_LE(text.size(), 9u);
                char* end = nullptr;
                const double v = std::strtod(text.c_str(), &end);
                EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number";
                EXPECT_NEAR(v, value_at(y), tol);
                read.push_back(v);
            }
            // In the order of their heights, all different.
            for (size_t i = 1; i < read.size(); ++i) {
                const bool up = (axis.labels[i].second - axis.labels[i - 1].second) * (y_top - y0) * c.top > 0.0;
                EXPECT_TRUE(up ? read[i] > read[i - 1] : read[i] < read[i - 1])
                    << axis.labels[i - 1].first << " then " << axis.labels[i].first;
            }
        }
    }
    std::filesystem::remove(curve_path);
}

TEST_F(PlotAxes, XLabelsOfSmallSpacingsKeepTheirDigits)
{
    // 0.0001 ppm to 0 every 0.00002: five decimals, which fit.
    data_2d(64, 1024, 0.0001f);
    std::vector<std::string> want = {"0.0001", "0.00008", "0.00006", "0.00004", "0.00002", "0", "PPM"};
    EXPECT_EQ(axes(2, "PPM", 0.00002f, 1.0f, 0).texts(), want);
}

TEST_F(PlotAxes, GridDrawsOnlyLinesAtTheLabelPositions)
{
    data_2d(1024, 1024, 10.0f);
    Page p = axes(3, "PPM", 2.0f, 5.0f, 1);
    EXPECT_TRUE(p.labels.empty());
    // x: 10, 8, .. 0 every 4 cm; y: 10, 5, 0 every 10 cm.
    ASSERT_EQ(p.segs.size(), 6u + 3u);
    for (int i = 0; i <= 5; ++i) EXPECT_TRUE(p.has_seg(u(4.0 * i), 0, u(4.0 * i), u(20.0))) << i;
    for (int i = 0; i <= 2; ++i) EXPECT_TRUE(p.has_seg(0, u(10.0 * i), u(20.0), u(10.0 * i))) << i;
}

TEST_F(PlotAxes, EmptyRangeDrawsOnlyTheAxisAndItsUnit)
{
    data_2d(1, 1, 10.0f);
    Page p = axes(2, "PPM", 1.0f, 1.0f, 0);
    std::vector<std::string> want = {"PPM"};
    EXPECT_EQ(p.texts(), want);
}

TEST_F(PlotAxes, PeakMarkerIsACrossWithItsNumber)
{
    EXPECT_TRUE(channel_open(CH_PLOT, path_.string(), "w"));
    plot_peak_marker(CH_PLOT, 5.0f, 4.0f, 0.25f, 12);
    EXPECT_EQ(plot_close_unit(CH_PLOT), 0);
    Page p = read_hpgl(path_.string());
    ASSERT_EQ(p.segs.size(), 2u);
    EXPECT_TRUE(p.has_seg(u(4.75), u(4.0), u(5.25), u(4.0)));
    EXPECT_TRUE(p.has_seg(u(5.0), u(3.75), u(5.0), u(4.25)));
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0].text, "12");
    EXPECT_EQ(p.labels[0].x, u(5.5));
    EXPECT_EQ(p.labels[0].y, u(4.0));
    draw_peak_marker(0, 0.5f, 0.5f, 0.1f, 1);   // slot 0: nothing, and no harm
}

} // namespace
