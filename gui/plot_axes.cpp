// Scale axes and grids on a plot file, and the peak markers on the screen
// and on a plot file.
#include "gui/plot_axes.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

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
// 4 decimals, tidied. Longer than 9 characters or off the value when the
// value is large or small; axis_texts then writes it another way.
std::string label_text(float f)
{
    int d = 4;
    if (f == std::trunc(f)) d = 0;
    else if (10.0f * f == std::trunc(10.0f * f)) d = 1;
    else if (100.0f * f == std::trunc(100.0f * f)) d = 2;
    return expr_tidy_number(" " + fmt_f(f, 15, d));
}

constexpr size_t kLabelWidth = 9;

// How far a label's text is from its value; infinite when it does not
// read as a number or does not fit.
double text_error(const std::string& text, double v)
{
    if (text.empty() || text.size() > kLabelWidth) return INFINITY;
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    if (*end != '\0') return INFINITY;
    return std::fabs(read - v);
}

// The value with the fewest decimals that keep it within tol, as long as
// it fits; else with as many decimals as fit.
std::string fixed_text(double v, double tol)
{
    std::string best;
    for (int d = 0; d <= 8; ++d) {
        std::string t = expr_tidy_number(" " + fmt_f(v, 30, d));
        if (t.size() > kLabelWidth) break;
        best = t;
        if (text_error(t, v) <= tol) break;
    }
    return best;
}

// The value in exponent form, "1.5E9", "-2.5E-5", or with a whole mantissa,
// "-2475E-13", where only that fits: the fewest digits that keep it within
// tol, else as many as fit.
std::string exponent_text(double v, double tol)
{
    if (std::fabs(v) <= tol) return "0";
    std::string best;
    for (int p = 0; p <= 8; ++p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", p, v);
        std::string s = buf;
        const size_t e = s.find('E');
        std::string mant = s.substr(0, e);
        const int exp10 = std::atoi(s.c_str() + e + 1);
        if (mant.find('.') != std::string::npos) {
            while (mant.back() == '0') mant.pop_back();
            if (mant.back() == '.') mant.pop_back();
        }
        std::string t = mant + "E" + std::to_string(exp10);
        // The same digits as a whole number: one character less for the
        // point, one more for each extra exponent digit.
        const size_t point = mant.find('.');
        if (t.size() > kLabelWidth && point != std::string::npos) {
            const int decimals = (int)(mant.size() - point - 1);
            std::string whole = mant.substr(0, point) + mant.substr(point + 1);
            std::string alt = whole + "E" + std::to_string(exp10 - decimals);
            if (alt.size() < t.size()) t = alt;
        }
        if (t.size() > kLabelWidth) {
            if (best.empty()) best = t.substr(0, kLabelWidth);
            break;
        }
        best = t;
        if (text_error(t, v) <= tol) break;
    }
    return best;
}

std::string first9(std::string_view unit) { return trim_right(unit.substr(0, std::min<size_t>(9, unit.size()))); }

// One axis, in the frame of the axis: positions along it from 0 to len,
// marks drawn across it by mark(pos, length), labels and grid lines by
// the callers' functions.
struct AxisScale {
    float first;   // value of the first label
    double n;      // ... in spacings
    float p0;      // its position
    float s;       // label spacing
    float h;       // label shift
    bool usable;
};

// The first multiple of d (> 0) on an axis that starts at v0 and whose
// values fall along it (w > 0) or rise, in spacings: never one beyond the
// start, whatever the sign of v0.
double first_multiple(float v0, float w, float d)
{
    const double q = (double)v0 / d;
    double n = w > 0.0f ? std::floor(q) : std::ceil(q);
    // The quotient may round onto the multiple just beyond v0.
    if (w > 0.0f && (double)d * n > v0) n -= 1.0;
    if (w <= 0.0f && (double)d * n < v0) n += 1.0;
    return n + 0.0;   // never a "-0" label
}

AxisScale axis_scale(float v0, float w, float len, float d)
{
    AxisScale a{};
    const double n = first_multiple(v0, w, d);
    a.first = (float)(d * n);
    a.n = n;
    a.p0 = (v0 - a.first) * len / w;
    a.s = std::fabs(len * d / w);
    a.h = 0.09375f * a.s;
    // An empty range (or a zero spacing) gives no positions to label.
    a.usable = std::isfinite(a.p0) && std::isfinite(a.s) && a.s > 0.0f;
    return a;
}

// The labelled positions of an axis, in order along it, and the m tenth
// marks below the first one, p0 - 0.1 k s for k = m..1.
struct Tick {
    float p;    // position
    float f;    // value, as the position was found
    double v;   // value, for a text that must say more than f can
    double n;   // value in spacings
};
struct Ticks {
    std::vector<Tick> labels;
    float p0 = 0.0f;
    float s = 0.0f;
    int m = 0;
    double dv = 0.0;   // the values' spacing
};

// The texts of an axis's labels. Each reads its value to a hundredth of
// the spacing, so that two labels never read alike: the usual fixed form
// while every label fits 9 characters, else exponent form for all of them,
// so that one axis does not mix the two.
std::vector<std::string> axis_texts(const Ticks& t)
{
    const double tol = 0.01 * t.dv;
    std::vector<std::string> fixed, expo;
    double fixed_worst = 0.0, expo_worst = 0.0;
    for (const Tick& l : t.labels) {
        std::string a = label_text(l.f);
        if (!(text_error(a, l.v) <= tol)) a = fixed_text(l.v, tol);
        fixed_worst = std::fmax(fixed_worst, text_error(a, l.v));
        fixed.push_back(a);
    }
    if (fixed_worst <= tol) return fixed;
    for (const Tick& l : t.labels) {
        std::string b = exponent_text(l.v, tol);
        expo_worst = std::fmax(expo_worst, text_error(b, l.v));
        expo.push_back(b);
    }
    // Labels so dense that neither form tells them apart: the closer one.
    return expo_worst <= fixed_worst ? expo : fixed;
}

// Labels every s from p0 on, their values d apart.
Ticks linear_ticks(const AxisScale& a, float len, float w, float d)
{
    Ticks t;
    if (!a.usable) return t;
    const double m_real = std::trunc(10.0 * a.p0 / a.s);
    if (!(std::fabs(m_real) < 1.0e6)) return t;
    const int m = (int)m_real;
    if (a.p0 - 0.1f * (float)m * a.s > len) return t;
    t.p0 = a.p0;
    t.s = a.s;
    t.m = m;
    t.dv = std::fabs(d);
    const double n_real = std::trunc((len - a.p0) / a.s) + 1.0;
    if (!(n_real < 1.0e6)) return t;
    const int n = (int)n_real;
    float f = a.first;
    for (int i = 0; i < n; ++i) {
        float p = a.p0 + (float)i * a.s;
        if (p > len) break;
        // The value at p: f may have drifted by the float steps.
        const double v = (double)a.first + (w > 0.0f ? -1.0 : 1.0) * (double)i * (double)d;
        t.labels.push_back({p, f, v, a.n + (w > 0.0f ? -1.0 : 1.0) * (double)i});
        f = w > 0.0f ? f - d : f + d;
    }
    return t;
}

// The label spacing of the 1D intensity axis: dy percent of the full scale
// (absmax/scale), rounded down to 1, 2, 2.5 or 5 times a power of ten, so
// that the labels read round values whatever $ABSMAX and SCALE are.
double intensity_step(double full, double dy)
{
    const double want = std::fabs(full * dy) / 100.0;
    if (!(want > 0.0) || !std::isfinite(want)) return 0.0;
    const double e = std::floor(std::log10(want));
    double step = 0.0;
    for (double de : {-1.0, 0.0, 1.0})
        for (double c : {1.0, 2.0, 2.5, 5.0}) {
            const double v = c * std::pow(10.0, e + de);
            if (v <= want * (1.0 + 1e-6)) step = std::max(step, v);
        }
    return step;
}

// The 1D intensity axis: labels at whole multiples of the step, each at
// the very height PLOT gives that value.
Ticks intensity_ticks(const Plot1dScale& map, float dy)
{
    Ticks t;
    const double step_d = intensity_step((double)map.absmax / map.scale, dy);
    const float step = (float)step_d;
    if (!(step > 0.0f) || !std::isfinite(step)) return t;
    const float s = std::fabs(map.y(step) - map.y(0.0f));
    if (!(s > 0.0f) || !std::isfinite(s)) return t;
    // The values at the bottom and at the top of the box.
    const double d = std::isinf(map.d) ? map.d_wide() : map.d;
    const double v0 = -(double)map.vheight * d / map.scale;
    const double v1 = (1.0 - map.vheight) * d / map.scale;
    const double k_lo = std::ceil(std::min(v0, v1) / step), k_hi = std::floor(std::max(v0, v1) / step);
    if (!(k_hi - k_lo < 1.0e6) || !(k_lo > -1.0e9) || !(k_hi < 1.0e9)) return t;
    const bool rising = map.y(step) > map.y(0.0f);
    for (double k = k_lo; k <= k_hi; k += 1.0) {
        const double kk = (rising ? k : k_lo + k_hi - k) + 0.0;   // never a "-0" label
        const float v = (float)kk * step;
        const float p = map.y(v);
        if (p >= 0.0f && p <= map.cy) t.labels.push_back({p, v, kk * step_d, kk});
    }
    if (t.labels.empty()) return t;
    t.p0 = t.labels[0].p;
    t.s = s;
    t.m = (int)std::min(std::trunc(10.0 * t.p0 / s), 1.0e6);
    t.dv = step_d;
    return t;
}

// Whether labels k spacings apart read round values where those one
// spacing apart do (1, 2, 2.5 or 5 times a power of ten): 1, 2, 2.5, 4 or
// 5 times a power of ten apart, or every other one of them.
bool round_multiple(double dv, double k)
{
    auto mantissa = [](double x) {
        const double m = x / std::pow(10.0, std::floor(std::log10(x)));
        return std::round(m * 1e6) / 1e6;
    };
    auto in = [](double m, std::initializer_list<double> set) {
        for (double v : set)
            if (m == v || m == 10.0 * v) return true;
        return false;
    };
    if (k == 2.0 || !(dv > 0.0) || !std::isfinite(dv) || !in(mantissa(dv), {1.0, 2.0, 2.5, 5.0})) return true;
    return in(mantissa(k * dv), {1.0, 2.0, 2.5, 4.0, 5.0});
}

// The labels written on an axis in the plot's direction axis_degrees, by
// their index in t, and their texts. Labels never run into one another:
// where they would, only those at a multiple of k spacings are written,
// k = 2, 4, 5, 10, 20, 25, ... the first whose texts leave room. Each
// stays at its value's position; the marks of the others stay too.
std::vector<size_t> shown_labels(const Ticks& t, int axis_degrees, std::vector<std::string>& texts)
{
    std::vector<size_t> shown;
    for (double decade = 1.0;; decade *= 10.0) {
        for (double m : {1.0, 2.0, 2.5, 4.0, 5.0}) {
            const double k = m * decade;
            if (k != std::trunc(k) || !round_multiple(t.dv, k)) continue;
            shown.clear();
            Ticks kept = t;
            kept.labels.clear();
            for (size_t i = 0; i < t.labels.size(); ++i)
                if (std::fmod(t.labels[i].n, k) == 0.0) {
                    shown.push_back(i);
                    kept.labels.push_back(t.labels[i]);
                }
            // Too few to run into each other; never none.
            if (shown.empty() && !t.labels.empty()) {
                size_t best = 0;
                for (size_t i = 1; i < t.labels.size(); ++i)
                    if (std::fabs(t.labels[i].n) < std::fabs(t.labels[best].n)) best = i;
                shown.push_back(best);
                kept.labels.push_back(t.labels[best]);
            }
            texts = axis_texts(kept);
            if (shown.size() <= 1) return shown;
            bool room = true;
            for (size_t j = 1; j < shown.size() && room; ++j) {
                // Labels lie in order along the axis, each from its own
                // position by the same shift.
                float lo0, hi0, lo1, hi1;
                plot_text_reach(texts[j - 1], axis_degrees, axis_degrees, lo0, hi0);
                plot_text_reach(texts[j], axis_degrees, axis_degrees, lo1, hi1);
                room = kept.labels[j - 1].p + hi0 <= kept.labels[j].p + lo1;
            }
            if (room) return shown;
        }
    }
}

// The marks of an axis in the plot's direction axis_degrees (axes only),
// with a label or a grid line at each labelled position.
template <class Mark, class Label>
void draw_ticks(const Ticks& t, float len, bool axes, int axis_degrees, Mark mark, Label label)
{
    if (axes) {
        for (int k = t.m; k >= 1; --k) {
            float q = t.p0 - 0.1f * (float)k * t.s;
            if (q > len) break;
            mark(q, k == 5 ? kHalfTick : kTick);
        }
    }
    std::vector<std::string> texts(t.labels.size());
    std::vector<size_t> shown;
    if (axes) {
        std::vector<std::string> shown_texts;
        shown = shown_labels(t, axis_degrees, shown_texts);
        for (size_t j = 0; j < shown.size(); ++j) texts[shown[j]] = shown_texts[j];
    }
    size_t next = 0;
    for (size_t i = 0; i < t.labels.size(); ++i) {
        const Tick& l = t.labels[i];
        if (axes) mark(l.p, kLabelTick);
        if (!axes) {
            label(l.p, texts[i]);
        } else if (next < shown.size() && shown[next] == i) {
            label(l.p, texts[i]);
            ++next;
        }
        if (axes) {
            for (int j = 1; j <= 9; ++j) {
                float q = l.p + 0.1f * (float)j * t.s;
                if (q > len) return;
                mark(q, j == 5 ? kHalfTick : kTick);
            }
        }
    }
}

} // namespace

void plot_axes(int unit, float cx, float cy, float height, float inset, int axes, std::string_view axis_unit,
               float dx, float dy, int grid)
{
    float vl, vr, vb = 0.0f, vt = 0.0f;
    {
        UnitSwap swap(axis_unit);
        const bool zoom = g_zoom.zoom == 1;
        if (g_spec.dim == 1) {
            vl = index_value(zoom ? g_zoom.zoom_1d[0] : 1, 1);
            vr = index_value(zoom ? g_zoom.zoom_1d[1] : g_spec.si1_1d, 1);
        } else {
            vl = index_value(zoom ? g_zoom.zoom_2d[0] : 1, 2);
            vr = index_value(zoom ? g_zoom.zoom_2d[2] : g_spec.si2_2d, 2);
            vb = index_value(zoom ? g_zoom.zoom_2d[1] : 1, 1);
            vt = index_value(zoom ? g_zoom.zoom_2d[3] : g_spec.si1_2d, 1);
        }
    }
    const float wx = vl - vr;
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
        auto label = [&](float p, const std::string& text) {
            if (draw_axes) {
                plot_text(unit, text, p - a.h, height - 0.5f);
            } else {
                plot_move(unit, p, 0.0f);
                plot_draw(unit, p, cy);
            }
        };
        draw_ticks(linear_ticks(a, cx, wx, dx), cx, draw_axes, 0, mark, label);
        if (draw_axes) plot_text(unit, first9(axis_unit), 0.5f * cx, height - 1.0f);
    }
    if (axes == 1 || axes == 3) {
        plot_text_angle(unit, 90);
        if (cy < 0.0f) {
            msg_print("Cannot have a negative y width for plot!");
            plot_text_angle(unit, 0);
            return;
        }
        // In 1D the y axis is the intensity, placed as PLOT places it, and
        // each label starts at the very height of its value.
        Ticks ticks;
        float shift = 0.0f;
        if (g_spec.dim == 1) {
            ticks = intensity_ticks(plot_1d_current_scale(cy), dy);
        } else {
            const float wy = vb - vt;
            AxisScale a = axis_scale(vb, wy, cy, dy);
            shift = 0.5f * (x_drawn ? x_shift : a.h);
            ticks = linear_ticks(a, cy, wy, dy);
        }
        const float x = cx - inset;
        if (draw_axes) {
            plot_move(unit, x, cy);
            plot_draw(unit, x, 0.0f);
        }
        auto mark = [&](float p, float len) {
            plot_move(unit, x, p);
            plot_draw(unit, x + len, p);
        };
        auto label = [&](float p, const std::string& text) {
            if (draw_axes) {
                plot_text(unit, text, x + 0.4f, p - shift);
            } else {
                plot_move(unit, 0.0f, p);
                plot_draw(unit, cx, p);
            }
        };
        draw_ticks(ticks, cy, draw_axes, 90, mark, label);
        // A 1D intensity has no unit: the axis unit names the x axis only.
        if (draw_axes && g_spec.dim != 1) plot_text(unit, first9(axis_unit), x + 1.0f, 0.5f * cy);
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
