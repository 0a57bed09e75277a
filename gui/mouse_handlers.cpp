// The X side of the mouse in the display windows: events go to the gesture
// logic of mouse.cpp, and what it decides is drawn and stored here.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdint>

#include "data/spectral.hpp"
#include "gui/mouse.hpp"
#include "gui/phase_box.hpp"
#include "gui/point_stack.hpp"
#include "gui/x_session.hpp"
#include "gui/zoom.hpp"

namespace {

// Looks the slot up afresh on each call, so a slot number kept in an event handler or in a band
// rectangle gives null once its window is gone. Slots count from 1, and index 0 of the array is
// refused.
WindowSlot* open_slot(int slot)
{
    if (!g_gui.active || slot < 1 || slot > WINDOW_SLOT_MAX) return nullptr;
    WindowSlot& s = g_disp.slots[slot];
    return s.window ? &s : nullptr;
}

int data_slot(XtPointer p) { return (int)(intptr_t)p; }

// Dimension 2 accepts two window kinds, image and contour. With any dimension outside 1 to 3 no
// window counts as current.
bool shows_current_dim(const WindowSlot& s)
{
    switch (g_spec.dim) {
    case 1: return s.window_type == WTYPE_1D;
    case 2: return s.window_type == WTYPE_IMAGE || s.window_type == WTYPE_CONTOUR;
    case 3: return s.window_type == WTYPE_3D;
    default: return false;
    }
}

// X takes 16-bit coordinates and sizes.
short to_x_coord(int v) { return (short)std::clamp(v, -32768, 32767); }
// The clamp must come before the cast: 70000 cast directly would wrap to 4464, and -1 would become
// 65535.
unsigned short to_x_size(int v) { return (unsigned short)std::clamp(v, 0, 65535); }

// Carries out what the gesture logic decided. Rectangles are drawn and flushed before the zoom or
// pivot runs, because those can redraw the windows. Each rectangle names its own slot, which need
// not be the slot of the event.
void apply(const MouseActions& a, int slot, int x, int y)
{
    for (int i = 0; i < a.rect_count; ++i) {
        const BandRect& r = a.rects[i];
        WindowSlot* s = open_slot(r.slot);
        // band_gc is made in disp_install_mouse_handlers. It draws in XOR, so a second drawing of
        // the same rectangle erases the first.
        if (!s || !s->band_gc) continue;
        XDrawRectangle(g_session.display, s->window, s->band_gc, to_x_coord(r.left), to_x_coord(r.top),
                       to_x_size(r.width), to_x_size(r.height));
    }
    if (a.rect_count) XFlush(g_session.display);
    if (a.zoom) zoom_to_rubber_band();
    if (a.phase_pivot) box_phase_pivot(3);
    if (a.button) disp_store_button(a.button);
    if (a.store_point) {
        WindowSlot* s = open_slot(slot);
        float xf = 0, yf = 0;
        int32_t xi = 0, yi = 0;
        if (s) disp_pointer_fraction(x, y, s->width, s->height, xf, yf);
        // A window of another kind than 1D or 2D gives no indices to store.
        if (disp_fraction_to_index(xf, yf, xi, yi)) disp_store_click_point(xi, yi);
    }
}

void on_press(Widget, XtPointer data, XEvent* e, Boolean*)
{
    int slot = data_slot(data);
    WindowSlot* s = open_slot(slot);
    // The type is tested before xbutton is read, since XEvent is a union and that member only
    // holds for button events.
    if (!s || e->type != ButtonPress) return;
    const XButtonEvent& b = e->xbutton;
    apply(mouse_press(g_mouse, slot, (int)b.button, b.x, b.y, shows_current_dim(*s)), slot, b.x, b.y);
}

void on_motion(Widget, XtPointer data, XEvent* e, Boolean*)
{
    int slot = data_slot(data);
    WindowSlot* s = open_slot(slot);
    if (!s || e->type != MotionNotify) return;
    // Only the latest position of a burst matters.
    Display* d = g_session.display;
    // The event is copied because Xt owns the one passed in, and the loop overwrites the copy with
    // newer positions.
    XEvent latest = *e;
    while (XPending(d)) {
        XEvent next;
        XPeekEvent(d, &next);
        // Peeking leaves the event in the queue. Stopping at the first event of another type or
        // window keeps the order, so a button release is still handled after the motion that came
        // before it.
        if (next.type != MotionNotify || next.xmotion.window != s->window) break;
        XNextEvent(d, &latest);
    }
    const XMotionEvent& m = latest.xmotion;
    if (m.state & Button2Mask) apply(mouse_button2_motion(g_mouse, slot, m.x, m.y), slot, m.x, m.y);
    // The Zoom Box reads out the point under the pointer while a button is held.
    float xf = 0, yf = 0;
    // The fractions are filled by the last test and used only when it holds. With the pointer
    // outside the window the readout keeps its last values.
    if (box_zoom_is_open() && shows_current_dim(*s) && disp_pointer_fraction(m.x, m.y, s->width, s->height, xf, yf)) {
        Readout r = disp_readout(xf, yf);
        box_zoom_set_readout(r.f1.c_str(), r.f2.c_str(), r.intensity.c_str());
    }
}

void on_release(Widget, XtPointer data, XEvent* e, Boolean*)
{
    int slot = data_slot(data);
    WindowSlot* s = open_slot(slot);
    if (!s || e->type != ButtonRelease) return;
    const XButtonEvent& b = e->xbutton;
    // The release is also told whether the Phase Box runs on this slot. If the answer asks for a
    // new pivot, apply calls box_phase_pivot(3), which queries the pointer position itself instead
    // of using the event's.
    MouseActions a = mouse_release(g_mouse, slot, (int)b.button, b.x, b.y, shows_current_dim(*s),
                                   box_phase_runs_on(slot));
    apply(a, slot, b.x, b.y);
}

// Gives the zoom code access to the finished band through g_zoom_band_hooks, so that it need not
// know g_mouse.
bool band_hook(int& slot, int& x0, int& y0, int& x1, int& y1)
{
    return mouse_finished_band(g_mouse, slot, x0, y0, x1, y1);
}

void forget_hook() { mouse_forget_bands(g_mouse); }

// Polled by disp_wait_click. It also ends the wait when no window of the current dimension is
// left, because no click could then arrive.
bool click_done(void*)
{
    return g_mouse.click_awaited == 0 || disp_find_current_window(g_spec.dim) < 0;
}

} // namespace

// Replaces the whole gesture state, so it belongs before any window gets its handlers.
void disp_init_mouse()
{
    g_mouse = MouseState{};
    g_zoom_band_hooks.finished_band = band_hook;
    g_zoom_band_hooks.forget_bands = forget_hook;
}

// The window must already exist, as the grab and the GC are made on it. Call it once for each
// opened window, since band_gc is overwritten. The slot number itself travels as client data, so
// nothing has to be allocated or freed.
void disp_install_mouse_handlers(int slot)
{
    WindowSlot* s = open_slot(slot);
    if (!s) return;
    Display* d = g_session.display;
    XtPointer data = (XtPointer)(intptr_t)slot;
    XtAddEventHandler(s->drawing_area, ButtonPressMask, False, on_press, data);
    XtAddEventHandler(s->drawing_area, ButtonMotionMask, False, on_motion, data);
    XtAddEventHandler(s->drawing_area, ButtonReleaseMask, False, on_release, data);
    // Holding Button1 keeps the pointer in the window, with a crosshair.
    XGrabButton(d, Button1, AnyModifier, s->window, True, ButtonPressMask | ButtonReleaseMask | Button1MotionMask,
                GrabModeAsync, GrabModeAsync, s->window, g_disp.crosshair_cursor);
    Pixel fg = 0, bg = 0;
    XtVaGetValues(s->drawing_area, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    XGCValues v;
    v.function = GXxor;
    // XOR with fg ^ bg swaps the two colours. With bg 0x0F and fg 0x35 the value is 0x3A: 0x0F
    // becomes 0x35, and drawing again brings back 0x0F.
    v.foreground = fg ^ bg;
    v.line_width = 2;
    v.line_style = LineSolid;
    s->band_gc = XCreateGC(d, s->window, GCFunction | GCForeground | GCLineWidth | GCLineStyle, &v);
    mouse_window_opened(g_mouse, slot);
}

WaitClick disp_wait_click()
{
    if (!g_gui.active) return WaitClick::no_window;
    g_mouse.click_awaited = 1;
    disp_set_cursor_all(0);
    bool not_interrupted = gui_wait_until(click_done, nullptr);
    disp_set_cursor_all(2);
    // Read before the flag is cleared below, since 0 is also the sign of a click. An interruption
    // takes precedence over a click in the result.
    bool clicked = g_mouse.click_awaited == 0;
    g_mouse.click_awaited = 0;
    if (!not_interrupted) return WaitClick::interrupted;
    return clicked ? WaitClick::clicked : WaitClick::no_window;
}
