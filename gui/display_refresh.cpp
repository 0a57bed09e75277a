// The 1D and 2D displays and the refresh: the current data drawn into the
// open display windows once per command line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/contour.hpp"
#include "gui/display_draw.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/zoom.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"

namespace {

// Colour-table index of each pen colour code 1..8; other codes are white.
constexpr int kPenColours[9] = {64, 64, 16, 1, 63, 48, 32, 30, 31};

bool window_open(int slot) { return disp_window_width(slot) > 0; }

// The largest magnitude of the 3D data set, 1 when it is all zero.
float absmax_3d()
{
    const SpectralParams& s = g_spec;
    int64_t n = size_product(std::max(s.si1_3d, 0), std::max(s.si2_3d, 0), std::max(s.si3_3d, 0));
    n = std::min(n, area_capacity(3));
    const float* d = area_3d();
    float m = 0.0f;
    for (int64_t i = 0; i < n; ++i) m = std::fmax(m, std::fabs(d[i]));
    return m == 0.0f ? 1.0f : m;
}

} // namespace

int disp_pen_colour_index(int code) { return code >= 1 && code <= 8 ? kPenColours[code] : 64; }

void draw_set_pen_colour(int slot, int code) { draw_set_foreground(slot, disp_pen_colour_index(code)); }

void draw_set_background_colour(int slot, int code) { draw_set_background(slot, disp_pen_colour_index(code)); }

void disp_show_1d(int slot, int n, const float* data, float& absmax, float scale, int itype, float vheight,
                  int clear)
{
    if (!window_open(slot)) return;
    static float xs[CURVE_POINTS_MAX], ys[CURVE_POINTS_MAX];
    if (scale == 0.0f) {
        term_line(" no display scaling is 0");
        return;
    }
    if (clear == 1) draw_clear(slot);
    const int count = disp_make_curve(n, data, absmax, scale, itype, vheight, xs, ys);
    draw_polyline(slot, count, xs, ys);
    disp_show(slot);
}

void disp_show_2d_image(int slot, int si2, int si1, const float* data, float& absmax, float scale, int itype,
                        int sign, int zoom, int f1_low, int f2_low, int f1_high, int f2_high)
{
    if (!window_open(slot)) return;
    static std::vector<uint8_t> bytes((size_t)LEVEL_IMAGE_SIDE * LEVEL_IMAGE_SIDE);
    int width = 0, height = 0;
    if (disp_make_level_image(LEVEL_IMAGE_SIDE, si2, si1, data, absmax, scale, itype, sign, zoom, f1_low, f2_low,
                              f1_high, f2_high, width, height, bytes.data()) != 0)
        return;
    draw_clear(slot);
    draw_image(slot, width, height, bytes.data());
}

void disp_show_1d_over(int n, const float* values, int pen)
{
    const Words1D words = zoom_1d_words();
    n = std::min(n, words.n);
    float top = g_spec.absmax;
    if (top == 0.0f && n > 0) top = disp_curve_absmax(n, words.data, g_spec.itype_1d);
    const int slot = g_windows.window_ids[1];
    draw_set_pen_colour(slot, pen);
    disp_show_1d(slot, n, values, top, g_display.scale, g_spec.itype_1d, g_plot.vheight, 0);
    draw_set_pen_colour(slot, g_display.color);
}

void disp_show_current_1d()
{
    if (g_display.disp1d != 1) return;
    if (g_input.level != LEVEL_TERMINAL && !g_input.refmacro) return;
    const Words1D w = zoom_1d_words();
    disp_show_1d(g_windows.window_ids[1], w.n, w.data, g_spec.absmax, g_display.scale, g_spec.itype_1d,
                 g_plot.vheight, g_display.clear);
}

void disp_refresh_1d(int slot)
{
    const Words1D w = zoom_1d_words();
    disp_show_1d(slot, w.n, w.data, g_spec.absmax, g_display.scale, g_spec.itype_1d, g_plot.vheight,
                 g_display.clear);
}

void disp_refresh_2d_image(int slot, float& absmax)
{
    const SpectralParams& s = g_spec;
    const int* z = g_zoom.zoom_2d;   // F2 low, F1 low, F2 high, F1 high
    disp_show_2d_image(slot, s.si2_2d, s.si1_2d, area_2d(), absmax, g_display.scale, s.itype_2d, g_display.sign,
                       g_zoom.zoom, z[1], z[0], z[3], z[2]);
}

void disp_refresh_contour(int slot, float& absmax)
{
    const SpectralParams& s = g_spec;
    const int* z = g_zoom.zoom_2d;   // F2 low, F1 low, F2 high, F1 high
    contour_draw_2d(0, slot, s.si1_2d, s.si2_2d, area_2d(), absmax, g_display.scale, s.itype_2d, g_plot.cx,
                    g_plot.cy, g_display.level, g_display.sign, g_display.loga, g_display.ccolor, g_zoom.zoom, z[1],
                    z[0], z[3], z[2], g_display.clear);
}

void disp_refresh_all()
{
    if (g_input.level != LEVEL_TERMINAL && !g_input.refmacro) return;
    if (g_display.scale == 0.0f) {
        msg_print("*** no Display, SCALE is null");
        return;
    }
    // Nothing is shown without a display, so nothing is computed either.
    if (!g_gui.active) return;
    SpectralParams& s = g_spec;
    if (s.dim == 1 && g_display.disp1d == 1) {
        disp_refresh_1d(g_windows.window_ids[1]);
        return;
    }
    if (g_display.disp2d != 1 && g_display.cdisp2d != 1) return;
    // The 2D displays show the 2D buffer: in 1D its own kept maximum, so the
    // 1D one stays; in 3D the magnitude of the whole cube, so every plane
    // is drawn on one scale.
    float& absmax = s.dim == 1 ? s.max_2d : s.absmax;
    if (s.dim == 3 && absmax == 0.0f) absmax = absmax_3d();
    if (g_display.disp2d == 1) disp_refresh_2d_image(g_windows.window_ids[2], absmax);
    if (g_display.cdisp2d == 1) disp_refresh_contour(g_windows.window_ids[3], absmax);
}
