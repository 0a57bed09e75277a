/*
 * Projects cube coordinates to two dimensions and draws a cube's frame and contour lines with that
 * projection. One module-wide g_proj holds the view; each setter changes its part and rebuilds the
 * coefficients, and the line, text, polyline and plot calls all go through view3d_project.
 * view3d_draw_cube sets only the axis scales, so angles, zoom, distance and offsets must be loaded
 * beforehand, normally by view3d_load_view. It then draws the frame and lets draw_planes trace
 * each chosen plane into a PlaneSink, which puts the flat lines back at their place in the cube.
 */
#include "gui/view3d.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/cube.hpp"
#include "data/sizes.hpp"
#include "data/work_area.hpp"
#include "gui/contour_trace.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "lang/channels.hpp"
#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"

// Changing a field here does not move the picture until view3d_load_view copies it into the
// projection. axis3d and cz are not copied there; a CubeView carries its own.
View3DParams g_view3d;

namespace {

constexpr float kDegree = 0.017453294f;
// The smallest perspective divisor: a point at or behind the eye lands far
// off instead of dividing by zero.
constexpr float kMinDepth = 1e-6f;
constexpr int kPolylineMax = 32768;

// The inputs of the view and the coefficients made from them: a gives the numerator of u, b that
// of v, and p the common divisor. The coefficients are zero until rebuild has run, so view3d_init
// or a setter must come before the first projection.
struct View3DProjection {
    float alpha = 0, beta = 0, gamma = 0;
    float ca = 1, cb = 1, cg = 1, sa = 0, sb = 0, sg = 0;
    float z = 0.5f;
    float sx = 1, sy = 1, sz = 1;
    float ox = 0, oy = 0, oz = 0;
    float pf = 10.0f;
    float a1 = 0, a2 = 0, a3 = 0, a4 = 0;
    float b1 = 0, b2 = 0, b3 = 0, b4 = 0;
    float p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};
View3DProjection g_proj;

// R = Rz(alpha) Ry(beta) Rx(gamma), zoomed, scaled per axis, then divided
// by the perspective term.
void rebuild()
{
    View3DProjection& p = g_proj;
    p.a1 = p.z * p.sx * p.ca * p.cb;
    p.a2 = p.z * p.sy * (p.ca * p.sb * p.sg - p.sa * p.cg);
    p.a3 = p.z * p.sz * (p.sa * p.sg + p.ca * p.sb * p.cg);
    // The offsets stay outside the zoom, so zooming does not scale them.
    p.a4 = p.ox;
    p.b1 = p.z * p.sx * p.sa * p.cb;
    p.b2 = p.z * p.sy * (p.ca * p.cg + p.sa * p.sb * p.sg);
    p.b3 = p.z * p.sz * (p.sa * p.sb * p.cg - p.ca * p.sg);
    p.b4 = p.oy;
    p.p1 = -p.pf * p.z * p.sx * p.sb;
    p.p2 = p.pf * p.z * p.sy * p.cb * p.sg;
    p.p3 = p.pf * p.z * p.sz * p.cb * p.cg;
    // The divisor is 1 + pf * (depth - oz). With pf 0 it is 1 for every point, which makes the
    // projection parallel and leaves oz without effect.
    p.p4 = 1.0f - p.pf * p.oz;
}

// The references must point into g_proj, because rebuild reads the new sine and cosine from there.
// They are stored before the call for that reason.
void set_angle(float radians, float& angle, float& c, float& s)
{
    angle = radians;
    c = std::cos(radians);
    s = std::sin(radians);
    rebuild();
}

std::string marker_number(int number) { return trim(fmt_i(number, 10)); }

// The lines of one plane, turned into cube coordinates and drawn. The
// plane's columns and rows are two cube axes, its position the third.
class PlaneSink : public ContourSink {
public:
    // Keeps a reference to the CubeView, which must outlive the sink.
    PlaneSink(const CubeView& c, int family) : c_(c), family_(family) {}
    // Place of the plane along its own axis, in cube points; draw_planes sets it before each
    // trace.
    float position = 0.0f;

    void begin_level(int k, int n, bool negative) override
    {
        if (c_.device != CH_PLOT && c_.ccolor == 1)
            draw_set_foreground(c_.slot, contour_level_colour(k, n, negative));
    }
    // count must not exceed CONTOUR_LINE_MAX, the length of the coordinate arrays.
    void line(int count, const float* col, const float* row) override
    {
        for (int i = 0; i < count; ++i) {
            // This mapping must agree with row_axis and col_axis in draw_planes: family 0 has F3
            // across and F2 down, family 1 F3 and F1, family 2 F2 and F1.
            switch (family_) {
            case 0: x_[i] = col[i]; y_[i] = row[i]; z_[i] = position; break;
            case 1: x_[i] = col[i]; y_[i] = position; z_[i] = row[i]; break;
            default: x_[i] = position; y_[i] = col[i]; z_[i] = row[i]; break;
            }
        }
        if (c_.device != CH_PLOT) {
            view3d_polyline(c_.slot, count, x_, y_, z_);
            return;
        }
        view3d_plot_move(CH_PLOT, x_[0], y_[0], z_[0]);
        for (int i = 1; i < count; ++i) view3d_plot_draw(CH_PLOT, x_[i], y_[i], z_[i]);
    }
    bool stop() override { return g_interrupt != 0; }

private:
    const CubeView& c_;
    int family_;
    float x_[CONTOUR_LINE_MAX], y_[CONTOUR_LINE_MAX], z_[CONTOUR_LINE_MAX];
};

// Contour lines of the planes perpendicular to F1, F2 and F3, in that
// order, for the families chosen in axis3d. Each plane is copied into the
// 2D area, which keeps the last one; a plane larger than the 2D area
// would run into the cube itself, so it is traced where it lies instead.
void draw_planes(const CubeView& c, const int lo[3], const int hi[3], float absmax)
{
    float levels[CONTOUR_LEVEL_MAX];
    const int n = contour_levels(absmax, c.scale, c.level, c.loga, levels);
    const int64_t size[3] = {c.si1, c.si2, c.si3};
    const int complex_bit[3] = {4, 2, 1};
    int step[3];
    // A complex axis advances by 2, so one member of each pair is drawn.
    for (int a = 0; a < 3; ++a) step[a] = (c.itype & complex_bit[a]) ? 2 : 1;
    // The rows and columns of each family's planes.
    const int row_axis[3] = {1, 0, 0}, col_axis[3] = {2, 2, 1};
    const int64_t room = c.plane_room >= 0 ? c.plane_room : kBuildProfile.mem_pro_2d();

    for (int f = 0; f < 3; ++f) {
        if (!(c.axis3d & (1 << f))) continue;
        const int ra = row_axis[f], ca = col_axis[f];
        const int64_t rows = size[ra], cols = size[ca];
        // The test uses the full axis sizes, not the zoom window, because the copy is a whole
        // plane with cols words to a row.
        const bool copy = rows * cols <= room;
        PlaneSink sink(c, f);
        for (int q = lo[f]; q <= hi[f]; q += step[f]) {
            ContourGrid g;
            g.rs = step[ra];
            g.cs = step[ca];
            g.nr = (hi[ra] - lo[ra] + 1) / g.rs;
            g.nc = (hi[ca] - lo[ca] + 1) / g.cs;
            // Zero-based start of the window inside the whole plane; the counts above are already
            // in steps, so 1 to 256 on a complex axis gives 128.
            g.y0 = lo[ra] - 1;
            g.x0 = lo[ca] - 1;
            if (copy) {
                float* plane = area_2d();
                if (f == 0) cube_get_plane_f1(plane, c.cube, c.si1, c.si2, c.si3, q);
                else if (f == 1) cube_get_plane_f2(plane, c.cube, c.si1, c.si2, c.si3, q);
                else cube_get_plane_f3(plane, c.cube, c.si1, c.si2, c.si3, q);
                g.data = plane;
                g.stride = cols;
            } else {
                // F3 runs fastest, so point (i1, i2, i3) lies at (i1-1)*si2*si3 + (i2-1)*si3 +
                // (i3-1). With si2 4 and si3 8, point (1, 2, 3) is word 10. The three cases below
                // set start, stride and column step from this formula.
                const int64_t plane_words = size[1] * size[2];
                if (f == 0) {
                    g.data = c.cube + (int64_t)(q - 1) * plane_words;
                    g.stride = size[2];
                } else if (f == 1) {
                    g.data = c.cube + (int64_t)(q - 1) * size[2];
                    g.stride = plane_words;
                } else {
                    // Along a row of the plane the values lie si3 apart.
                    g.data = c.cube + (q - 1);
                    g.stride = plane_words;
                    g.x0 = (int64_t)(lo[ca] - 1) * size[2];
                    g.cs = step[ca] * c.si3;
                }
            }
            // Counts in points from the window's start: with lo 5 and step 2, plane 9 sits at
            // position 2.
            sink.position = (float)(q - lo[f]) / (float)step[f];
            bool done = contour_trace(g, levels, n, c.sign, sink);
            if (c.device != CH_PLOT) view3d_show(c.slot);
            // An interrupt ends the remaining families too, after the lines traced so far have
            // been shown.
            if (!done || g_interrupt) return;
        }
    }
}

} // namespace

// Resets both the settings and the projection, but does not load one into the other: pf is 10 and
// the offsets are 0 until view3d_load_view brings in znot 100 and offsets of 0.3.
void view3d_init()
{
    g_view3d = View3DParams{};
    g_proj = View3DProjection{};
    rebuild();
}

void view3d_set_alpha(float radians) { set_angle(radians, g_proj.alpha, g_proj.ca, g_proj.sa); }
void view3d_set_beta(float radians) { set_angle(radians, g_proj.beta, g_proj.cb, g_proj.sb); }
void view3d_set_gamma(float radians) { set_angle(radians, g_proj.gamma, g_proj.cg, g_proj.sg); }

void view3d_set_zoom(float z)
{
    g_proj.z = z;
    rebuild();
}

// view3d_draw_cube replaces these on each valid draw. They stay in force afterwards, so markers
// added later land in the same cube coordinates.
void view3d_set_axis_scales(float sx, float sy, float sz)
{
    g_proj.sx = sx;
    g_proj.sy = sy;
    g_proj.sz = sz;
    rebuild();
}

void view3d_set_offsets(float ox, float oy, float oz)
{
    g_proj.ox = ox;
    g_proj.oy = oy;
    g_proj.oz = oz;
    rebuild();
}

void view3d_set_distance(float znot)
{
    // A negative znot also ends up as 0, the parallel case; 100 gives 0.01.
    g_proj.pf = znot > 1e-7f ? 1.0f / znot : 0.0f;
    rebuild();
}

void view3d_project(float x, float y, float z, float& u, float& v)
{
    const View3DProjection& p = g_proj;
    float w = p.p1 * x + p.p2 * y + p.p3 * z + p.p4;
    // Written as a negation so that a NaN divisor is replaced too. With pf 0.01 and offsets of
    // 0.3, the origin has w = 0.997 and lands at u = 0.3009.
    if (!(w > kMinDepth)) w = kMinDepth;
    u = (p.a1 * x + p.a2 * y + p.a3 * z + p.a4) / w;
    v = (p.b1 * x + p.b2 * y + p.b3 * z + p.b4) / w;
}

// Angles are converted from degrees here. The axis scales are left alone, since they belong to the
// cube being drawn.
void view3d_load_view()
{
    const View3DParams& v = g_view3d;
    view3d_set_alpha(v.alpha * kDegree);
    view3d_set_beta(v.beta * kDegree);
    view3d_set_gamma(v.gama * kDegree);
    view3d_set_zoom(v.scale3d);
    view3d_set_distance(v.znot);
    view3d_set_offsets(v.offset3d_x, v.offset3d_y, v.offset3d_z);
}

int view3d_open_window(float width_cm, float height_cm, std::string_view title)
{
    return disp_open_2d_window(width_cm, height_cm, title, 3);
}

void view3d_close_window(int& slot) { disp_close_window(slot); }
void view3d_clear(int slot) { draw_clear(slot); }
void view3d_show(int slot) { disp_show(slot); }

void view3d_line(int slot, float x1, float y1, float z1, float x2, float y2, float z2)
{
    float u1, v1, u2, v2;
    // Projecting the two ends is enough, because perspective keeps a straight line straight as
    // long as neither end meets the depth floor.
    view3d_project(x1, y1, z1, u1, v1);
    view3d_project(x2, y2, z2, u2, v2);
    draw_line(slot, u1, v1, u2, v2);
}

void view3d_text(int slot, float x, float y, float z, std::string_view text)
{
    float u, v;
    view3d_project(x, y, z, u, v);
    draw_text(slot, u, v, text);
}

void view3d_polyline(int slot, int n, const float* x, const float* y, const float* z)
{
    // The buffers are kept between calls to avoid allocating for each contour line, so this
    // function must not run in two threads at once.
    static std::vector<float> u, v;
    // Points past the limit are dropped and the line ends early; fewer than two points draw
    // nothing.
    n = std::min(n, kPolylineMax);
    if (n < 2) return;
    u.resize((size_t)n);
    v.resize((size_t)n);
    for (int i = 0; i < n; ++i) view3d_project(x[i], y[i], z[i], u[(size_t)i], v[(size_t)i]);
    draw_polyline(slot, n, u.data(), v.data());
}

void view3d_plot_move(int unit, float x, float y, float z)
{
    float u, v;
    view3d_project(x, y, z, u, v);
    plot_move(unit, u, v);
}

void view3d_plot_draw(int unit, float x, float y, float z)
{
    float u, v;
    view3d_project(x, y, z, u, v);
    plot_draw(unit, u, v);
}

void view3d_plot_text(int unit, std::string_view text, float x, float y, float z)
{
    float u, v;
    view3d_project(x, y, z, u, v);
    plot_text(unit, text, u, v);
}

void view3d_draw_cube(const CubeView& c, float& absmax)
{
    const int32_t size[3] = {c.si1, c.si2, c.si3};
    int lo[3], hi[3];
    // The window is checked before anything is drawn, so a wrong one leaves the picture, the axis
    // scales and absmax untouched.
    for (int a = 0; a < 3; ++a) {
        lo[a] = c.zoom == 1 ? c.low[a] : 1;
        hi[a] = c.zoom == 1 ? c.high[a] : size[a];
        if (c.zoom == 1 && (lo[a] < 1 || hi[a] > size[a])) {
            term_line(" Wrong zoom window");
            return;
        }
    }
    // Edges in points and the scales that make them cz, cy and cx long; a
    // complex axis counts complex points.
    const float box[3] = {c.cz, c.cy, c.cx};
    const int complex_bit[3] = {4, 2, 1};
    float edge[3], s[3];
    for (int a = 0; a < 3; ++a) {
        edge[a] = (float)(hi[a] - lo[a]);
        // An axis of 1 to 256 has edge 255, and a 20 cm box gives scale 20/255. If it is complex,
        // the edge becomes 127.5 and the scale doubles, so the product stays 20. A single point
        // has edge 0 and takes the box length as its scale, which avoids dividing by zero.
        s[a] = edge[a] > 0.0f ? box[a] / edge[a] : box[a];
        if (c.itype & complex_bit[a]) {
            s[a] *= 2.0f;
            edge[a] *= 0.5f;
        }
    }
    const float l1 = edge[0], l2 = edge[1], l3 = edge[2];
    const bool screen = c.device != CH_PLOT;
    if (screen) {
        // The cube fits the window's unit square before the zoom.
        float m = std::max({c.cx, c.cy, c.cz});
        if (m != 0.0f)
            for (float& v : s) v /= m;
    }
    // The order turns round here, because s starts with F1 while x runs along F3. This must come
    // before the first line, as everything below is projected with these scales.
    view3d_set_axis_scales(s[2], s[1], s[0]);

    if (!screen) {
        const int u = CH_PLOT;
        // One pen path covers the bottom, the upright at the origin and the top; the three moves
        // after it add the other uprights, so each of the 12 edges is drawn once.
        view3d_plot_move(u, 0, 0, 0);
        view3d_plot_draw(u, l3, 0, 0);
        view3d_plot_draw(u, l3, l2, 0);
        view3d_plot_draw(u, 0, l2, 0);
        view3d_plot_draw(u, 0, 0, 0);
        view3d_plot_draw(u, 0, 0, l1);
        view3d_plot_draw(u, l3, 0, l1);
        view3d_plot_draw(u, l3, l2, l1);
        view3d_plot_draw(u, 0, l2, l1);
        view3d_plot_draw(u, 0, 0, l1);
        view3d_plot_move(u, l3, 0, l1);
        view3d_plot_draw(u, l3, 0, 0);
        view3d_plot_move(u, 0, l2, 0);
        view3d_plot_draw(u, 0, l2, l1);
        view3d_plot_move(u, l3, l2, l1);
        view3d_plot_draw(u, l3, l2, 0);
        view3d_plot_move(u, 0, 0, 0);
        view3d_plot_text(u, "F1", 0, 0, 1.05f * l1);
        view3d_plot_text(u, "F2", 0, 1.05f * l2, 0);
        view3d_plot_text(u, "F3", 1.05f * l3, 0, 0);
        view3d_plot_text(u, "0", -0.05f * l3, -0.05f * l2, -0.05f * l1);
    } else {
        // With any other value the cube is drawn over what the window already holds.
        if (c.clear == 1) view3d_clear(c.slot);
        if (c.ccolor == 1) draw_set_foreground(c.slot, 64);
        // The fifth corner repeats the first to close the rectangle; the uprights below need only
        // the first four.
        const float fx[5] = {0, l3, l3, 0, 0}, fy[5] = {0, 0, l2, l2, 0};
        const float bottom[5] = {0, 0, 0, 0, 0}, top[5] = {l1, l1, l1, l1, l1};
        view3d_polyline(c.slot, 5, fx, fy, bottom);
        view3d_polyline(c.slot, 5, fx, fy, top);
        for (int k = 0; k < 4; ++k) view3d_line(c.slot, fx[k], fy[k], 0, fx[k], fy[k], l1);
        view3d_text(c.slot, 0, 0, 1.05f * l1, "F1");
        view3d_text(c.slot, 0, 1.05f * l2, 0, "F2");
        view3d_text(c.slot, 1.05f * l3, 0, 0, "F3");
        view3d_text(c.slot, -0.05f * l3, -0.05f * l2, -0.05f * l1, "0");
        view3d_show(c.slot);
    }

    if (c.scale != 0.0f) {
        // The search covers the whole cube, not just the zoom window, so the contour levels do not
        // change with the zoom. The result goes back to the caller, who can pass it in again to
        // skip the search.
        if (absmax == 0.0f) {
            const int64_t n = size_product(c.si1, c.si2, c.si3);
            float m = 0.0f;
            for (int64_t k = 0; k < n; ++k) m = std::fmax(m, std::fabs(c.cube[k]));
            absmax = m;
        }
        draw_planes(c, lo, hi, absmax);
    }
    // Reached after an interrupted trace as well, so the window is still shown or the pen still
    // sent home.
    if (screen) view3d_show(c.slot);
    else plot_pen_home(CH_PLOT);
}

// s is in cube points, so the arms differ in length on screen when the axis scales differ. The
// number starts at x + 2s, one half size beyond the end of the arm.
void view3d_peak_marker(int slot, float x, float y, float z, float s, int number)
{
    if (slot == 0) return;
    view3d_line(slot, x - s, y, z, x + s, y, z);
    view3d_line(slot, x, y - s, z, x, y + s, z);
    view3d_line(slot, x, y, z - s, x, y, z + s);
    view3d_text(slot, x + 2.0f * s, y, z, marker_number(number));
    view3d_show(slot);
}
