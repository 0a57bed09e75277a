// The zoom arithmetic and its application to the current data.
#include "gui/zoom.hpp"

#include <algorithm>
#include <cstdint>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/point_stack.hpp"
#include "lang/params.hpp"

// Turns requests to zoom, shift, widen or reset into index windows and carries them out on the
// program's state. The arithmetic works on a ZoomState and a ZoomSizes handed to it, while thin
// wrappers pass g_zoom and sizes read afresh from g_spec. New limits are clamped to the data, and
// on a complex axis they are trimmed to an odd low and an even high. The steps that also draw
// change g_zoom first, then refresh the displays and last the thumbnail rectangle, so that the
// drawing sees the new window.
ZoomBandHooks g_zoom_band_hooks;

namespace {

// Rounds a low limit up, and make_even rounds a high limit down, so parity trims a window inwards:
// 50..79 becomes 51..78.
int make_odd(int n) { return n % 2 == 0 ? n + 1 : n; }
int make_even(int n) { return n % 2 != 0 ? n - 1 : n; }

// One axis of a window: the complex parity, then the data's extent.
void fit_axis(int& low, int& high, int size, bool complex_axis)
{
    // Parity comes before the clamp: with 64 points a fraction of 1.0 gives a high of 65, which
    // parity turns into 64. On a real axis the clamp below does the same.
    if (complex_axis) {
        low = make_odd(low);
        high = make_even(high);
    }
    low = std::max(low, 1);
    high = std::min(high, size);
}

// True for windows of one or two points and for reversed limits, since high - low is then at most
// 1.
bool too_narrow(int low, int high) { return high - low <= 1; }

bool f2_complex(int itype) { return itype == 1 || itype == 3; }
bool f1_complex(int itype) { return itype == 2 || itype == 3; }

// Shift of one axis by a third of its width.
void shift_axis(int& low, int& high, int size, bool up)
{
    // Of 100 points, 41..70 gives t = 9 and moves up to 50..79. A three-point window gives t = 0
    // and stays where it is.
    const int t = (high - low) / 3;
    if (up) {
        if (high + t < size) {
            low += t;
            high += t;
        } else {
            // At the edge the window keeps its width: 85..99 of 100 points becomes 86..100. The
            // low limit is worked out first because it needs the old high.
            low = std::max(size - (high - low), 1);
            high = size;
        }
    } else {
        if (low - t > 0) {
            low -= t;
            high -= t;
        } else {
            high = std::min(high - low + 1, size);
            low = 1;
        }
    }
}

void widen_axis(int& low, int& high, int size)
{
    // Both sides grow by half the old width, so 41..70 becomes 27..84. Each side is clamped by
    // itself, so at an edge the window grows on the other side alone.
    const int h = (high - low) / 2;
    low = std::max(low - h, 1);
    high = std::min(high + h, size);
}

void parity(int& low, int& high, bool complex_axis)
{
    if (!complex_axis) return;
    low = make_odd(low);
    high = make_even(high);
}

} // namespace

void zoom_apply_fraction(ZoomState& z, const ZoomSizes& s, int flag, float y_low, float x_low, float y_high,
                         float x_high)
{
    if (s.dim == 1) {
        const int size = s.si1_1d;
        int low = z.zoom_1d[0], high = z.zoom_1d[1];
        if (z.zoom == 0) {
            low = (int)((float)size * x_low + 1.0f);
            high = (int)((float)size * x_high + 1.0f);
        } else {
            const int w = high - low + 1;
            // Fractions here are relative to the window already shown: 101..200 with 0.25 and 0.5
            // gives 126..151. The high limit is set first because both sums start from the old
            // low.
            high = low + (int)((float)w * x_high);
            low = low + (int)((float)w * x_low);
        }
        fit_axis(low, high, size, s.itype_1d == 1);
        // A band of fewer than 3 points leaves the zoom as it was, on or
        // off: the remembered window may be stale or beyond the data.
        if (too_narrow(low, high)) return;
        z.zoom_1d[0] = low;
        z.zoom_1d[1] = high;
    } else if (s.dim == 2) {
        int f2lo = z.zoom_2d[0], f1lo = z.zoom_2d[1], f2hi = z.zoom_2d[2], f1hi = z.zoom_2d[3];
        if (z.zoom == 0) {
            f2lo = (int)((float)s.si2_2d * x_low + 1.0f);
            f2hi = (int)((float)s.si2_2d * x_high + 1.0f);
            f1lo = (int)((float)s.si1_2d * y_low + 1.0f);
            f1hi = (int)((float)s.si1_2d * y_high - 1.0f);
        } else {
            const int w2 = f2hi - f2lo + 1, w1 = f1hi - f1lo + 1;
            f2hi = f2lo + (int)((float)w2 * x_high);
            f1hi = f1lo + (int)((float)w1 * y_high) - 1;
            f2lo = f2lo + (int)((float)w2 * x_low);
            f1lo = f1lo + (int)((float)w1 * y_low);
        }
        fit_axis(f2lo, f2hi, s.si2_2d, f2_complex(s.itype_2d));
        fit_axis(f1lo, f1hi, s.si1_2d, f1_complex(s.itype_2d));
        // Both axes must pass before anything is stored, so a band that is too thin in one
        // direction cannot leave half a new window behind.
        if (too_narrow(f2lo, f2hi) || too_narrow(f1lo, f1hi)) return;
        z.zoom_2d[0] = f2lo;
        z.zoom_2d[1] = f1lo;
        z.zoom_2d[2] = f2hi;
        z.zoom_2d[3] = f1hi;
    }
    z.zoom = flag;
}

void zoom_apply_shift(ZoomState& z, const ZoomSizes& s, int direction)
{
    if (z.zoom != 1) return;
    if (s.dim == 1) {
        if (direction != 3 && direction != 4) return;
        shift_axis(z.zoom_1d[0], z.zoom_1d[1], s.si1_1d, direction == 3);
        parity(z.zoom_1d[0], z.zoom_1d[1], s.itype_1d == 1);
    } else if (s.dim == 2) {
        if (direction == 1 || direction == 2)
            shift_axis(z.zoom_2d[1], z.zoom_2d[3], s.si1_2d, direction == 1);
        else if (direction == 3 || direction == 4)
            shift_axis(z.zoom_2d[0], z.zoom_2d[2], s.si2_2d, direction == 3);
        else
            return;
        // A shift or a clamp can break the odd and even limits, so they are restored afterwards.
        // Trimming inwards keeps the window inside the data.
        parity(z.zoom_2d[0], z.zoom_2d[2], f2_complex(s.itype_2d));
        parity(z.zoom_2d[1], z.zoom_2d[3], f1_complex(s.itype_2d));
    }
}

void zoom_apply_widen(ZoomState& z, const ZoomSizes& s)
{
    if (z.zoom != 1) return;
    if (s.dim == 1) {
        widen_axis(z.zoom_1d[0], z.zoom_1d[1], s.si1_1d);
        parity(z.zoom_1d[0], z.zoom_1d[1], s.itype_1d == 1);
    } else if (s.dim == 2) {
        widen_axis(z.zoom_2d[0], z.zoom_2d[2], s.si2_2d);
        widen_axis(z.zoom_2d[1], z.zoom_2d[3], s.si1_2d);
        parity(z.zoom_2d[0], z.zoom_2d[2], f2_complex(s.itype_2d));
        parity(z.zoom_2d[1], z.zoom_2d[3], f1_complex(s.itype_2d));
    }
}

float zoom_scaled(float scale, int code)
{
    switch (code) {
    case 1: return scale * 0.5f;
    case 2: return scale * 2.0f;
    // Code 3 undoes code 4, as 1.2 times 0.8333333 is 1 to float precision; it therefore lowers
    // the scale by a sixth, not a fifth.
    case 3: return scale * 0.8333333f;
    case 4: return scale * 1.2f;
    default: return scale;
    }
}

void zoom_exchange_axes(int w[4], int si1, int si2, int itype)
{
    if (si1 < 1 || si2 < 1) return;
    // The product is formed in 64 bits so that large sizes cannot overflow. With si1 = 256 and si2
    // = 1024, F2 limits 257 and 512 become F1 limits 64 and 128 before the parity fix.
    auto conv = [](int v, int num, int den) { return (int)((int64_t)v * num / den); };
    const int f2lo = w[0], f1lo = w[1], f2hi = w[2], f1hi = w[3];
    int new_f1lo = conv(f2lo, si1, si2), new_f1hi = conv(f2hi, si1, si2);
    int new_f2lo = conv(f1lo, si2, si1), new_f2hi = conv(f1hi, si2, si1);
    param_fix_window_parity(new_f1lo, new_f2lo, new_f1hi, new_f2hi, itype);
    w[0] = new_f2lo;
    w[1] = new_f1lo;
    w[2] = new_f2hi;
    w[3] = new_f1hi;
}

Words1D zoom_1d_words()
{
    const int size = g_spec.si1_1d;
    if (size < 1) return {0, area_1d()};
    int low = 1, high = size;
    if (g_zoom.zoom == 1) {
        low = std::clamp(g_zoom.zoom_1d[0], 1, size);
        // Taking low as the lower bound keeps at least one word even when the stored window lies
        // beyond the data. A window of 101..200 gives 100 words from offset 100.
        high = std::clamp(g_zoom.zoom_1d[1], low, size);
    }
    return {high - low + 1, area_1d() + (low - 1)};
}

ZoomSizes zoom_current_sizes()
{
    const SpectralParams& s = g_spec;
    return ZoomSizes{s.dim, s.si1_1d, s.itype_1d, s.si1_2d, s.si2_2d, s.itype_2d};
}

int disp_current_dim() { return g_spec.dim; }

void zoom_set_from_fraction(int, int flag, float y_low, float x_low, float y_high, float x_high)
{
    zoom_apply_fraction(g_zoom, zoom_current_sizes(), flag, y_low, x_low, y_high, x_high);
}

void zoom_shift(int, int direction) { zoom_apply_shift(g_zoom, zoom_current_sizes(), direction); }

void zoom_widen() { zoom_apply_widen(g_zoom, zoom_current_sizes()); }

void disp_scale_step(int code) { g_display.scale = zoom_scaled(g_display.scale, code); }

// The stored limits stay, but the next zoom by fractions starts from the whole data because the
// mark is 0.
void zoom_off() { g_zoom.zoom = 0; }

// Changes state without drawing; the caller has to refresh the displays.
void disp_reset_view()
{
    g_spec.absmax = 0.0f;
    g_display.scale = 1.0f;
    g_zoom.zoom = 0;
    g_display.clear = 1;
    g_points.npoint = 0;
}

void zoom_get_window(float& f2_low, float& f1_low, float& f2_high, float& f1_high, int& si1, int& si2)
{
    si1 = g_spec.si1_2d;
    si2 = g_spec.si2_2d;
    if (g_zoom.zoom == 0) {
        f2_low = f1_low = f2_high = f1_high = 0.0f;
        return;
    }
    f2_low = (float)g_zoom.zoom_2d[0];
    f1_low = (float)g_zoom.zoom_2d[1];
    f2_high = (float)g_zoom.zoom_2d[2];
    f1_high = (float)g_zoom.zoom_2d[3];
}

void zoom_to_band(int slot, int x0, int y0, int x1, int y1)
{
    const int w = disp_window_width(slot), h = disp_window_height(slot);
    if (w <= 0 || h <= 0) return;
    float xa = (float)x0 / (float)w, xb = (float)x1 / (float)w;
    // Pixels count from the top and fractions from the bottom, hence the flip: in a window 400
    // high, y = 100 gives 0.75. The min and max below let a band be dragged in any direction.
    float ya = 1.0f - (float)y0 / (float)h, yb = 1.0f - (float)y1 / (float)h;
    zoom_set_from_fraction(slot, 1, std::min(ya, yb), std::min(xa, xb), std::max(ya, yb), std::max(xa, xb));
    disp_refresh_all();
}

void zoom_to_rubber_band()
{
    int slot = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The band has to be read before forget_bands marks it as not drawn. Either hook may still be
    // null.
    if (g_zoom_band_hooks.finished_band && g_zoom_band_hooks.finished_band(slot, x0, y0, x1, y1))
        zoom_to_band(slot, x0, y0, x1, y1);
    if (g_zoom_band_hooks.forget_bands) g_zoom_band_hooks.forget_bands();
    disp_show_all();
    zoom_thumbnail_rectangle(1);
}

void zoom_out_step()
{
    zoom_widen();
    disp_refresh_all();
    disp_show_all();
    zoom_thumbnail_rectangle(1);
}
