/*
 * Turns a matrix into a stack of curves and sends the visible pieces to the screen or the plot
 * file. plot_stacked first has stacked_plan choose steps, counts and value scale; only an ok plan
 * goes on to stacked_trace. The tracer works through the rows from front to back, tests each point
 * against the highest curve drawn so far in its column, and hands pieces to a StackedSink, so one
 * tracer serves both outputs. Plan and settings must stay the same pair throughout, because the
 * horizon size and the row shifts come from both.
 */
#include "gui/stacked.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "lang/channels.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"

StackedCheck stacked_plan(const float* data, int32_t si1, int32_t si2, int32_t itype, const StackedSettings& s,
                          int64_t horizon_size, StackedPlan& plan)
{
    plan = StackedPlan{};
    if (s.stskip < 1 || s.scale == 0.0f) return StackedCheck::invalid;
    plan.cs = (itype & 1) ? 2 : 1;
    // A row of a complex F1 is a pair. A skip past the last row draws the
    // first row alone, and the step stays within the rows, however large
    // the skip.
    const int pair = (itype & 2) ? 2 : 1;
    const int rows = si1 >= pair ? si1 / pair : 1;
    plan.rs = pair * (s.stskip < rows ? s.stskip : rows);
    // Integer division drops an incomplete last step: 10 real rows with stskip 4 give 2 lines,
    // rows 0 and 4.
    plan.lines = si1 > 0 ? si1 / plan.rs : 0;
    plan.points = si2 > 0 ? si2 / plan.cs : 0;
    plan.dx = si2 > 0 ? s.cx * (float)plan.cs / (float)si2 : 0.0f;
    // Every row drawn starts up to |stshift| x lines entries further on.
    double reach = std::trunc(std::fabs((double)s.stshift) * plan.lines) + (si2 > 0 ? si2 : 0);
    // The reach counts si2 columns even where a complex F2 halves the points, so a plan that
    // passes never needs more than horizon_size entries. The negated test also refuses a NaN
    // shift.
    if (!(reach <= (double)horizon_size)) return StackedCheck::too_wide;
    float m = 0.0f;
    for (int k = 0; k < plan.lines; ++k) {
        const float* row = data + (int64_t)k * plan.rs * si2;
        for (int i = 0; i < plan.points; ++i) m = std::fmax(m, std::fabs(row[(int64_t)i * plan.cs]));
    }
    if (m == 0.0f) return StackedCheck::flat;
    // Only the drawn points set m. With scale 2, cy 20 and m 50, f is 0.8: the value 50 would
    // reach 40 cm, and the tracer clips it to 20.
    plan.f = s.scale * s.cy / m;
    return StackedCheck::ok;
}

int64_t stacked_horizon_entries(const StackedPlan& plan, const StackedSettings& s)
{
    return (int64_t)std::trunc(std::fabs((double)s.stshift) * plan.lines) + plan.points;
}

void plot_line_intersection(float x1, float x2, float ya1, float ya2, float yb1, float yb2, float& x, float& y)
{
    float ma = (ya2 - ya1) / (x2 - x1);
    float mb = (yb2 - yb1) / (x2 - x1);
    // Equal slopes would divide by zero below, and x1 == x2 makes the slopes infinite or NaN; both
    // fall back to the start of A. Otherwise, A from (0,0) to (1,2) and B from (0,1) to (1,1) meet
    // at (0.5, 1).
    if (ma == mb || !std::isfinite(ma) || !std::isfinite(mb)) {
        x = x1;
        y = ya1;
        return;
    }
    x = ((yb1 - x1 * mb) - (ya1 - x1 * ma)) / (ma - mb);
    y = ya1 - x1 * ma + ma * x;
}

void stacked_trace(const float* data, int32_t si2, const StackedPlan& plan, const StackedSettings& s,
                   float* horizon, StackedSink& sink)
{
    const int n = plan.points;
    if (plan.lines < 1 || n < 1) return;
    const int64_t entries = stacked_horizon_entries(plan, s);
    const float cy = std::fabs(s.cy);
    // Starting a little below zero lets the front row show its baseline and small negative values.
    for (int64_t e = 0; e < entries; ++e) horizon[e] = -0.1f * cy;
    // A positive skew lowers the right end of a row, so the whole row is first raised by the full
    // drop.
    const float b = s.cx * s.stskew > 0.0f ? s.cx * s.stskew : 0.0f;
    // A negative shift starts at the far right and moves back towards zero, which keeps the
    // horizon index from going negative.
    float a = s.stshift < 0.0f ? std::fabs(s.stshift) * (float)plan.lines : 0.0f;
    const int64_t s_max = entries - n;

    for (int k = 1; k <= plan.lines; ++k) {
        // The accumulated shift is kept inside the horizon it was sized for.
        int64_t sh = (int64_t)std::trunc(a);
        if (sh < 0) sh = 0;
        if (sh > s_max) sh = s_max;
        float* h = horizon + sh;   // h[i-1] is the entry of point i
        const float* row = data + (int64_t)(k - 1) * plan.rs * si2;
        auto point = [&](int i, float& x, float& y) {
            float v = plan.f * row[(int64_t)(i - 1) * plan.cs];
            // Clips to the height cy and keeps the sign: with cy 20, -30 becomes -20.
            if (std::fabs(v) > cy) v = cy * v / std::fabs(v);
            y = s.stdy * (float)k + v + b - s.stskew * (float)(i - 1) * plan.dx;
            x = plan.dx * (float)(sh + i);
        };
        float xp, yp;
        point(1, xp, yp);
        // A point level with the horizon counts as visible.
        bool vis_p = !(yp < h[0]);
        if (vis_p) sink.start(xp, yp);
        for (int i = 2; i <= n; ++i) {
            float xi, yi;
            point(i, xi, yi);
            bool vis_i = !(yi < h[i - 1]);
            if (vis_p && vis_i) {
                sink.segment(xp, yp, xi, yi);
            } else if (vis_p != vis_i) {
                float cxp, cyp;
                plot_line_intersection(xp, xi, yp, yi, h[i - 2], h[i - 1], cxp, cyp);
                if (vis_p) {
                    sink.segment(xp, yp, cxp, cyp);
                } else {
                    sink.start(cxp, cyp);
                    sink.segment(cxp, cyp, xi, yi);
                }
            }
            // The horizon takes point i-1 only now, because the crossing above needs the old
            // heights at both ends of the segment. Hidden points leave it unchanged.
            if (vis_p) h[i - 2] = yp;
            xp = xi;
            yp = yi;
            vis_p = vis_i;
        }
        if (vis_p) h[n - 1] = yp;
        a += s.stshift;
        if (!sink.line_done(k)) return;
    }
}

namespace {

// The plot file: a start lifts the pen, a segment draws to its end.
class PlotFileSink : public StackedSink {
public:
    void start(float x, float y) override { plot_move(CH_PLOT, x, y); }
    void segment(float, float, float x2, float y2) override { plot_draw(CH_PLOT, x2, y2); }
    bool line_done(int) override { return !g_interrupt; }
};

// The screen: connected segments go out as one polyline.
class ScreenSink : public StackedSink {
public:
    ScreenSink(int slot, float w, float h) : slot_(slot), w_(w), h_(h) {}
    // Nothing to do: segment carries its own start and notices a jump by itself.
    void start(float, float) override {}
    void segment(float x1, float y1, float x2, float y2) override
    {
        float u1 = u(x1), v1 = v(y1);
        // A start that differs from the last vertex opens a new polyline. The exact comparison
        // works because a joined segment repeats the same coordinates through the same mapping.
        if (xs_.empty() || xs_.back() != u1 || ys_.back() != v1) {
            flush();
            xs_.push_back(u1);
            ys_.push_back(v1);
        }
        xs_.push_back(u(x2));
        ys_.push_back(v(y2));
    }
    bool line_done(int k) override
    {
        flush();
        if (k % 16 == 0) disp_show(slot_);
        return !g_interrupt;
    }
    void flush()
    {
        if (xs_.size() >= 2) draw_polyline(slot_, (int)xs_.size(), xs_.data(), ys_.data());
        xs_.clear();
        ys_.clear();
    }

private:
    // Leaves a margin at the left and bottom: x = 0 maps to 1/11 and x = w_ to 1.
    float u(float x) const { return (x + 0.1f * w_) / (1.1f * w_); }
    float v(float y) const { return (y + 0.1f * h_) / (1.1f * h_); }
    int slot_;
    float w_, h_;
    std::vector<float> xs_, ys_;
};

// One line from standard input, whatever it holds.
void wait_return()
{
    term_flush();
    for (size_t n = 0; n < 4096; ++n) {
        int c = input_getc();
        if (c == EOF || c == '\n') return;
    }
}

} // namespace

// A refused plan prints its reason and leaves device as it was; a window that fails to open leaves
// it 0. After a screen plot, device still holds the number of the slot that was closed.
void plot_stacked(int& device, const float* data, int32_t si1, int32_t si2, int32_t itype,
                  const StackedSettings& s)
{
    StackedPlan plan;
    switch (stacked_plan(data, si1, si2, itype, s, kBuildProfile.mem_pro_1d, plan)) {
    case StackedCheck::invalid: term_line(" Invalid parameters"); return;
    case StackedCheck::too_wide: term_line(" Too many horizontal points"); return;
    case StackedCheck::flat: term_line(" Flat image!"); return;
    case StackedCheck::ok: break;
    }
    float* horizon = work_vector();
    if (device == CH_PLOT) {
        plot_begin_file(CH_PLOT);
        PlotFileSink sink;
        stacked_trace(data, si2, plan, s, horizon, sink);
        plot_pen_home(CH_PLOT);
    } else {
        // Room for the farthest sideways shift plus one row's width; the height below adds skew,
        // row steps and one full peak in the same way.
        const float w = std::fabs(s.stshift) * plan.dx * (float)plan.lines + s.cx;
        const float h = s.cx * std::fabs(s.stskew) + (float)plan.lines * s.stdy + std::fabs(s.cy);
        int slot = disp_open_2d_window(1.05f * w, 1.05f * h, "Stacked Plot", 2);
        device = slot;
        if (slot == 0) {
            msg_print("*** Unable to open window");
            return;
        }
        ScreenSink sink(slot, w, h);
        stacked_trace(data, si2, plan, s, horizon, sink);
        sink.flush();
        term_line(" Type return to refresh");
        wait_return();
        disp_show(slot);
        term_line(" Type return to continue");
        wait_return();
        disp_close_window(slot);
    }
    disp_show_all();
}
