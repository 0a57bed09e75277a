/*
 * Turns button and pointer events into lists of actions, and pointer fractions into data indices
 * and read-out text. A press starts a band or asks for a zoom, motion reshapes the band, and the
 * release ends it and decides whether the click counts; these steps share the MouseState passed in
 * and must see the events in order. The read-out path goes from fractions through the current axes
 * to 1-based indices, then to units and the data value.
 */
#include "gui/mouse.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"

MouseState g_mouse;

namespace {

// Anything but 1 or 2 yields button 3, so callers check the range first.
int& held(MouseState& m, int button)
{
    return button == 1 ? m.button1_held : button == 2 ? m.button2_held : m.button3_held;
}

void add_rect(MouseActions& a, int slot, const RubberBand& b)
{
    if (a.rect_count < (int)(sizeof a.rects / sizeof a.rects[0]))
        a.rects[a.rect_count++] = BandRect{slot, b.left, b.top, b.width, b.height};
}

bool valid_slot(int slot) { return slot >= 1 && slot <= WINDOW_SLOT_MAX; }

} // namespace

MouseActions mouse_press(MouseState& m, int slot, int button, int x, int y, bool current)
{
    MouseActions a;
    if (!current || button < 1 || button > 3 || !valid_slot(slot)) return a;
    // Stops at 2, so further presses still count as one chord; a value of 3 is left for the
    // release to clear.
    if (m.press_count < 2) m.press_count += 1;
    held(m, button) = 1;
    if (!m.button1_held) return a;
    if (button == 3 && !m.button2_held) {
        a.zoom = true;
        // Forgetting the held buttons makes the chord fire once; Button1 must go down again for
        // another.
        m.button1_held = m.button3_held = 0;
    } else if (button == 2) {
        RubberBand& b = m.bands[slot];
        if (!b.active) {
            b.active = 1;
            // One band on screen at a time.
            for (int s = 1; s <= WINDOW_SLOT_MAX; ++s)
                if (m.bands[s].drawn) {
                    // The XOR rectangle is sent again to erase it. This includes the slot's own
                    // old band, so it has to happen before the anchor below overwrites its
                    // coordinates.
                    add_rect(a, s, m.bands[s]);
                    m.bands[s].drawn = 0;
                }
            b.x0 = b.x1 = b.left = x;
            b.y0 = b.y1 = b.top = y;
            b.width = b.height = 0;
            add_rect(a, slot, b);
        }
        m.button1_held = m.button2_held = 0;
    }
    return a;
}

MouseActions mouse_button2_motion(MouseState& m, int slot, int x, int y)
{
    MouseActions a;
    if (!valid_slot(slot)) return a;
    RubberBand& b = m.bands[slot];
    if (!b.active) return a;
    // Set by motion, not by the press: a band that was never dragged stays undrawn, and
    // mouse_finished_band does not report it.
    b.drawn = 1;
    // The old rectangle goes out first to erase it, then the new one. On the first motion the old
    // one is the empty rectangle sent by the press.
    add_rect(a, slot, b);
    b.x1 = x;
    b.y1 = y;
    b.left = std::min(b.x0, b.x1);
    b.top = std::min(b.y0, b.y1);
    b.width = std::abs(b.x1 - b.x0);
    b.height = std::abs(b.y1 - b.y0);
    add_rect(a, slot, b);
    return a;
}

MouseActions mouse_release(MouseState& m, int slot, int button, int x, int y, bool current, bool phase_box)
{
    MouseActions a;
    if (button < 1 || button > 3 || !valid_slot(slot)) return a;

    // The band.
    RubberBand& b = m.bands[slot];
    // Tested before the band is ended below; otherwise the release that finishes a drag would also
    // move the pivot.
    if (!m.button1_held && button == 2 && !m.button3_held && !b.active && phase_box) a.phase_pivot = true;
    if (button == 2 && b.active) {
        // Only the corner moves. The rectangle keeps its last drawn place, so that a later XOR
        // erases exactly what is on screen.
        b.x1 = x;
        b.y1 = y;
        m.zoom_source = slot;
        b.active = 0;
    }
    held(m, button) = 0;

    // The click: a button released while no other is held.
    bool single = (button == 1 && !m.button2_held && !m.button3_held) ||
                  (button == 2 && !m.button1_held && !m.button3_held) ||
                  (button == 3 && !m.button2_held && !m.button1_held);
    if (single) a.button = button;
    // A chord (a press, another press and their releases) gives no point.
    if (m.press_count == 3) {
        m.press_count = 0;
        return a;
    }
    if (m.press_count == 2) {
        m.press_count = 3;
        return a;
    }
    if (m.press_count == 1) m.press_count = 0;
    // A click in a window of another dimension leaves the wait standing.
    if (m.click_awaited && current) {
        a.store_point = true;
        m.click_awaited = 0;
    }
    return a;
}

void mouse_window_opened(MouseState& m, int slot)
{
    if (!valid_slot(slot)) return;
    m.bands[slot] = RubberBand{};
    m.button1_held = m.button2_held = m.button3_held = 0;
}

void mouse_window_shown(MouseState& m, int slot)
{
    if (valid_slot(slot) && !m.bands[slot].active) m.bands[slot].drawn = 0;
}

bool mouse_finished_band(const MouseState& m, int& slot, int& x0, int& y0, int& x1, int& y1)
{
    if (!valid_slot(m.zoom_source)) return false;
    const RubberBand& b = m.bands[m.zoom_source];
    if (!b.drawn) return false;
    slot = m.zoom_source;
    x0 = b.x0;
    y0 = b.y0;
    x1 = b.x1;
    y1 = b.y1;
    return true;
}

void mouse_forget_bands(MouseState& m)
{
    for (RubberBand& b : m.bands) b.drawn = 0;
}

// Zoomed to 101..200, a fraction of 0.25 gives 101 + 25 = 126, and 127 on a complex axis. Unzoomed
// with size 1000, a fraction of 1 gives 1001, which the cap brings back to 1000. The 64-bit sum
// leaves room for that step past the end.
int32_t disp_axis_index(float f, const IndexAxis& a)
{
    int64_t n;
    if (a.zoomed) n = (int64_t)a.low + (int64_t)(f * (float)(a.high - a.low + 1));
    else n = (int64_t)(f * (float)a.size) + 1;
    if (a.complex && n % 2 == 0) n += 1;
    if (n > a.size) n = a.size;
    return (int32_t)n;
}

IndexAxes disp_current_index_axes()
{
    IndexAxes r;
    r.dim = g_spec.dim;
    if (r.dim == 1) {
        r.x = IndexAxis{g_zoom.zoom, g_zoom.zoom_1d[0], g_zoom.zoom_1d[1], g_spec.si1_1d, g_spec.itype_1d == 1};
    } else if (r.dim == 2) {
        const int it = g_spec.itype_2d;
        // The zoom window holds both low bounds before both high ones, so x takes entries 0 and 2,
        // y entries 1 and 3. Type 3 is complex along both axes.
        r.x = IndexAxis{g_zoom.zoom, g_zoom.zoom_2d[0], g_zoom.zoom_2d[2], g_spec.si2_2d, it == 1 || it == 3};
        r.y = IndexAxis{g_zoom.zoom, g_zoom.zoom_2d[1], g_zoom.zoom_2d[3], g_spec.si1_2d, it == 2 || it == 3};
    }
    return r;
}

bool disp_fraction_to_index(float xf, float yf, int32_t& xi, int32_t& yi)
{
    const IndexAxes axes = disp_current_index_axes();
    if (axes.dim == 1) {
        xi = disp_axis_index(xf, axes.x);
        yi = 1;
        return true;
    }
    if (axes.dim == 2) {
        xi = disp_axis_index(xf, axes.x);
        yi = disp_axis_index(yf, axes.y);
        return true;
    }
    return false;
}

float disp_data_value(int dim, int32_t i, int32_t j)
{
    if (dim == 1) {
        if (i < 1 || i > g_spec.si1_1d) return 0.0f;
        return area_1d()[i - 1];
    }
    if (dim == 2) {
        if (i < 1 || i > g_spec.si1_2d || j < 1 || j > g_spec.si2_2d) return 0.0f;
        // Rows lie one after another, si2_2d values each: with 1024 columns, row 3, column 5 is at
        // offset 2 * 1024 + 4 = 2052. The cast keeps the product from overflowing 32 bits.
        return area_2d()[(int64_t)(i - 1) * g_spec.si2_2d + (j - 1)];
    }
    return 0.0f;
}

namespace {

std::string c_format(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

} // namespace

Readout disp_readout(float xf, float yf)
{
    Readout r;
    const int dim = g_spec.dim;
    // In 3D no index exists, so the bare fractions are shown and the intensity stays empty.
    if (dim == 3) {
        r.f1 = c_format("F1:  %f", yf);
        r.f2 = c_format("F2:  %f", xf);
        return r;
    }
    int32_t xi = 0, yi = 0;
    if (!disp_fraction_to_index(xf, yf, xi, yi)) return r;
    float v = 0.0f;
    if (dim == 1) {
        unit_int_index_to_current(v, xi, 2);
        r.f1 = c_format("F1:  %f", v);
        r.intensity = c_format("Int:  %g", disp_data_value(1, xi, 0));
        return r;
    }
    unit_int_index_to_current(v, yi, 1);
    r.f1 = c_format("F1:  %f", v);
    unit_int_index_to_current(v, xi, 2);
    r.f2 = c_format("F2:  %f", v);
    // The row comes first here, so the F1 index yi precedes xi.
    r.intensity = c_format("Int:  %g", disp_data_value(2, yi, xi));
    return r;
}
