// Scale axes and grids on a plot file, and the peak markers on the screen
// and on a plot file.
#include "gui/plot_axes.hpp"

#include <cmath>
#include <string>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"

namespace {

constexpr float kTick = 0.2f / 3.0f;   // a tenth of the label spacing
constexpr float kHalfTick = 0.4f / 3.0f;
constexpr float kLabelTick = 0.2f;

// The axis unit stands in for the current unit while the end values are
// converted; the current unit comes back on every path.
class UnitSwap {
public:
    explicit UnitSwap(std::string_view unit) : saved_(g_unit.text)
    {
        g_unit.text = trim_right(unit.substr(0, std::min<size_t>(8, unit.size())));
    }
    ~UnitSwap() { g_unit.text = saved_; }

private:
    std::string saved_;
};

float index_value(int index, int axis)
{
    float v = 0.0f;
    unit_int_index_to_current(v, index, axis);
    return v;
}

// The label text of a value: whole numbers without decimals, else 1, 2 or
// 4 decimals, tidied, at most 9 characters.
std::string label_text(float f)
{
    int d = 4;
    if (f == std::trunc(f)) d = 0;
    else if (10.0f * f == std::trunc(10.0f * f)) d = 1;
    else if (100.0f * f == std::trunc(100.0f * f)) d = 2;
    std::string s = expr_tidy_number(" " + fmt_f(f, 15, d));
    return s.substr(0, 9);
}

std::string first9(std::string_view unit) { return trim_right(unit.substr(0, std::min<size_t>(9, unit.size()))); }

// One axis, in the frame of the axis: positions along it from 0 to len,
// marks drawn across it by mark(pos, length), labels and grid lines by
// the callers' functions.
struct AxisScale {
    float first;   // value of the first label
    float p0;      // its position
    float s;       // label spacing
    float h;       // label shift
    bool usable;
};

AxisScale axis_scale(float v0, float w, float len, float d)
{
    AxisScale a{};
    a.first = w > 0.0f ? d * std::trunc(v0 / d) : d * std::trunc(v0 / d + 1.0f);
    a.p0 = (v0 - a.first) * len / w;
    a.s = std::fabs(len * d / w);
    a.h = 0.09375f * a.s;
    // An empty range (or a zero spacing) gives no positions to label.
    a.usable = std::isfinite(a.p0) && std::isfinite(a.s) && a.s > 0.0f;
    return a;
}

template <class Mark, class Label>
void draw_scale(const AxisScale& a, float len, float w, float d, bool axes, Mark mark, Label label)
{
    if (!a.usable) return;
    const double m_real = std::trunc(10.0 * a.p0 / a.s);
    if (!(std::fabs(m_real) < 1.0e6)) return;
    const int m = (int)m_real;
    if (a.p0 - 0.1f * (float)m * a.s > len) return;
    if (axes) {
        for (int k = m; k >= 1; --k) {
            float q = a.p0 - 0.1f * (float)k * a.s;
            if (q > len) break;
            mark(q, k == 5 ? kHalfTick : kTick);
        }
    }
    const double n_real = std::trunc((len - a.p0) / a.s) + 1.0;
    if (!(n_real < 1.0e6)) return;
    const int n = (int)n_real;
    float f = a.first;
    for (int i = 0; i < n; ++i) {
        float p = a.p0 + (float)i * a.s;
        if (p > len) return;
        if (axes) mark(p, kLabelTick);
        label(p, f);
        if (axes) {
            for (int j = 1; j <= 9; ++j) {
                float q = p + 0.1f * (float)j * a.s;
                if (q > len) return;
                mark(q, j == 5 ? kHalfTick : kTick);
            }
        }
        f = w > 0.0f ? f - d : f + d;
    }
}

} // namespace

void plot_axes(int unit, float cx, float cy, float height, float inset, int axes, std::string_view axis_unit,
               float dx, float dy, int grid)
{
    float vl, vr, vb, vt;
    {
        UnitSwap swap(axis_unit);
        const bool zoom = g_zoom.zoom == 1;
        if (g_spec.dim == 1) {
            vl = index_value(zoom ? g_zoom.zoom_1d[0] : 1, 1);
            vr = index_value(zoom ? g_zoom.zoom_1d[1] : g_spec.si1_1d, 1);
            vb = -30.0f;
            vt = 100.0f;
        } else {
            vl = index_value(zoom ? g_zoom.zoom_2d[0] : 1, 2);
            vr = index_value(zoom ? g_zoom.zoom_2d[2] : g_spec.si2_2d, 2);
            vb = index_value(zoom ? g_zoom.zoom_2d[1] : 1, 1);
            vt = index_value(zoom ? g_zoom.zoom_2d[3] : g_spec.si1_2d, 1);
        }
    }
    const float wx = vl - vr, wy = vb - vt;
    const bool draw_axes = grid == 0;
    float x_shift = 0.0f;
    bool x_drawn = false;

    plot_text_angle(unit, 0);
    if (axes == 2 || axes == 3) {
        if (cx < 0.0f) {
            msg_print("Cannot have a negative x width for plot!");
            return;
        }
        AxisScale a = axis_scale(vl, wx, cx, dx);
        x_shift = a.h;
        x_drawn = true;
        if (draw_axes) {
            plot_move(unit, 0.0f, height);
            plot_draw(unit, cx, height);
        }
        auto mark = [&](float p, float len) {
            plot_move(unit, p, height);
            plot_draw(unit, p, height - len);
        };
        auto label = [&](float p, float f) {
            if (draw_axes) {
                plot_text(unit, label_text(f), p - a.h, height - 0.5f);
            } else {
                plot_move(unit, p, 0.0f);
                plot_draw(unit, p, cy);
            }
        };
        draw_scale(a, cx, wx, dx, draw_axes, mark, label);
        if (draw_axes) plot_text(unit, first9(axis_unit), 0.5f * cx, height - 1.0f);
    }
    if (axes == 1 || axes == 3) {
        plot_text_angle(unit, 90);
        if (cy < 0.0f) {
            msg_print("Cannot have a negative y width for plot!");
            plot_text_angle(unit, 0);
            return;
        }
        AxisScale a = axis_scale(vb, wy, cy, dy);
        const float shift = 0.5f * (x_drawn ? x_shift : a.h);
        const float x = cx - inset;
        if (draw_axes) {
            plot_move(unit, x, cy);
            plot_draw(unit, x, 0.0f);
        }
        auto mark = [&](float p, float len) {
            plot_move(unit, x, p);
            plot_draw(unit, x + len, p);
        };
        auto label = [&](float p, float f) {
            if (draw_axes) {
                plot_text(unit, label_text(f), x + 0.4f, p - shift);
            } else {
                plot_move(unit, 0.0f, p);
                plot_draw(unit, cx, p);
            }
        };
        draw_scale(a, cy, wy, dy, draw_axes, mark, label);
        if (draw_axes) plot_text(unit, first9(axis_unit), x + 1.0f, 0.5f * cy);
    }
    plot_text_angle(unit, 0);
}

namespace {

std::string marker_number(int number) { return trim_left(fmt_i(number, 10)); }

} // namespace

void draw_peak_marker(int slot, float x, float y, float s, int number)
{
    if (slot == 0) return;
    draw_line(slot, x - s, y, x + s, y);
    draw_line(slot, x, y - s, x, y + s);
    draw_text(slot, x + 2.0f * s, y, marker_number(number));
    disp_show(slot);
}

void plot_peak_marker(int unit, float x, float y, float s, int number)
{
    plot_move(unit, x - s, y);
    plot_draw(unit, x + s, y);
    plot_move(unit, x, y - s);
    plot_draw(unit, x, y + s);
    plot_text(unit, marker_number(number), x + 2.0f * s, y);
}
