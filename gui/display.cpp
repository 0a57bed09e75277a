// Display windows: the nine slots, opening, closing and resizing, the
// drawing primitives into each slot's pixmap, cursors, pointer queries and
// frozen copies. Every entry point does nothing without a display.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <Xm/Xm.h>
#include <Xm/DrawingA.h>
#include <Xm/Protocols.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/box3d.hpp"
#include "gui/display_params.hpp"
#include "gui/mouse.hpp"
#include "gui/phase_box.hpp"
#include "gui/pixels.hpp"
#include "gui/x_session.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"

// Drawing here has two stages: the draw_* functions paint into a slot's pixmap, and disp_show
// copies that pixmap to the window, so an expose needs no recomputed data. g_disp holds the slots,
// pixel table, cursors and font they share, and disp_init_display must have filled it before a
// window opens. Callers and toolkit callbacks pass slot numbers, which open_slot turns into a live
// slot or null. X errors arrive late, so code that may fail takes a request mark first and asks
// for the errors since that mark afterwards. A frozen copy gets its own pixmap and shell and
// outlives its slot.
DisplayContext g_disp;

namespace {

// The common gate of slot users: null when the display is off, the number is outside
// 1..WINDOW_SLOT_MAX, or the slot holds no window. Slot 0 therefore serves as "no window" and can
// be passed in without a test.
WindowSlot* open_slot(int slot)
{
    if (!g_gui.active || slot < 1 || slot > WINDOW_SLOT_MAX) return nullptr;
    WindowSlot& s = g_disp.slots[slot];
    return s.window ? &s : nullptr;
}

// Callbacks carry the slot number, not a WindowSlot pointer, so a late callback looks the slot up
// again and finds null once it has been closed. The step through intptr_t bridges the different
// widths of int and pointer.
XtPointer slot_data(int slot) { return (XtPointer)(intptr_t)slot; }
int data_slot(XtPointer p) { return (int)(intptr_t)p; }

// The shell's colormap resource does not reach the windows: a private
// colormap is set on them directly.
void use_colormap(Widget shell, Window area)
{
    // Windows already use the default colormap, so only a private one needs setting. Both widgets
    // must be realized by now, because XtWindow has no window to give before that.
    if (g_disp.colormap == DefaultColormap(g_session.display, g_disp.screen)) return;
    XSetWindowColormap(g_session.display, XtWindow(shell), g_disp.colormap);
    XSetWindowColormap(g_session.display, area, g_disp.colormap);
}

// Reserves the lowest free slot by writing its kind, so kind must not be 0. The slot stays
// reserved until disp_close_window resets it; 0 is returned when all are taken.
int alloc_slot(int kind)
{
    for (int i = 1; i <= WINDOW_SLOT_MAX; ++i)
        if (g_disp.slots[i].kind == 0) {
            g_disp.slots[i].kind = kind;
            return i;
        }
    return 0;
}

void on_expose(Widget, XtPointer, XtPointer call)
{
    auto* cb = (XmDrawingAreaCallbackStruct*)call;
    // One redraw per storm: only the last expose of a series acts.
    if (cb && cb->event && cb->event->type == Expose && cb->event->xexpose.count != 0) return;
    // All open windows are copied again, not just the exposed one. A call without an event
    // structure also gets through to here.
    disp_show_all();
}

void on_resize(Widget w, XtPointer data, XtPointer)
{
    WindowSlot* s = open_slot(data_slot(data));
    if (!s) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    // X refuses a pixmap with a zero side, so such a size is ignored and the old picture stays.
    if (width == 0 || height == 0) return;
    Display* d = g_session.display;
    // Clearing with exposures on makes the server send an Expose even when the window shrank, so
    // the picture is copied again whether or not the new pixmap can be made.
    XClearArea(d, s->window, 0, 0, 0, 0, True);
    // A picture the server cannot hold (too wide, out of memory): the old
    // one stays, at its size.
    const unsigned long mark = gui_request_mark();
    Pixmap p = XCreatePixmap(d, s->window, width, height, (unsigned)g_disp.depth);
    if (gui_errors_since(mark, nullptr)) {
        msg_print("*** The display window is too large for the server: its picture keeps " + std::to_string(s->width) +
                  " x " + std::to_string(s->height) + " pixels");
        if (g_interp.running == 0) input_show_prompt(0);
        return;
    }
    // The old pixmap is freed only after the new one is known to exist. The early return above
    // thus leaves pixmap, width and height matching each other.
    XFreePixmap(d, s->pixmap);
    s->pixmap = p;
    s->width = width;
    s->height = height;
    // A new pixmap has undefined contents, so it is cleared at the new size before the displays
    // are drawn again.
    draw_clear(data_slot(data));
    disp_refresh_all();
}

// The window manager's close turns the display off through the gate.
void on_close(Widget, XtPointer data, XtPointer)
{
    WindowSlot* s = open_slot(data_slot(data));
    if (!s) return;
    // The shells are created with XmDO_NOTHING, so Motif does not destroy them by itself. The
    // window goes only if the command run here closes it.
    switch (s->window_type) {
    case WTYPE_1D:
        // The Phase Box draws into this window until it is ended.
        if (!box_phase_runs_on(data_slot(data))) gui_run_command("disp1d 0");
        break;
    case WTYPE_IMAGE: gui_run_command("disp2d 0"); break;
    case WTYPE_CONTOUR: gui_run_command("cdisp2d 0"); break;
    case WTYPE_3D:
        box_3d_close();
        gui_run_command("disp3d 0");
        break;
    default: break;
    }
}

void on_wm_freeze(Widget, XtPointer data, XtPointer) { disp_freeze_window(data_slot(data)); }

// Which display a slot shows, by its place in window_ids, and that
// display's switch.
int* display_switch_of(int slot, int*& window_id)
{
    // Indexed like window_ids: 1 for disp1d, 2 for disp2d, 3 for cdisp2d, 10 for disp3d. If
    // window_ids[3] equals the slot, the result points to cdisp2d and window_id to entry 3. The
    // null entries are never followed, because the loop visits just those four indices; a slot
    // found in none of them gives null for both.
    static int DisplayParams::*const kSwitches[11] = {nullptr, &DisplayParams::disp1d, &DisplayParams::disp2d,
                                                     &DisplayParams::cdisp2d, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, &DisplayParams::disp3d};
    for (int kind : {1, 2, 3, 10})
        if (g_windows.window_ids[kind] == slot) {
            window_id = &g_windows.window_ids[kind];
            return &(g_display.*kSwitches[kind]);
        }
    window_id = nullptr;
    return nullptr;
}

// The window is gone behind the program's back (destroyed by another
// client) or the server failed it: it is closed as by its switch, and what
// still names its windows goes without further errors.
void forget_window(int slot)
{
    WindowSlot* s = open_slot(slot);
    if (!s) return;
    // Both windows are noted as dead before disp_close_window runs, because closing still issues
    // requests that name them.
    gui_note_dead_window(XtWindow(s->shell));
    gui_note_dead_window(s->window);
    int* window_id = nullptr;
    if (int* on = display_switch_of(slot, window_id)) *on = 0;
    // disp_close_window zeroes the variable it is given, so it gets a copy. The window_ids entry
    // is cleared through the pointer found earlier, while it still held the slot number.
    int closing = slot;
    disp_close_window(closing);
    if (window_id) *window_id = 0;
}

void on_structure(Widget w, XtPointer data, XEvent* e, Boolean*)
{
    // StructureNotifyMask also delivers moves, resizes and map changes; only the destruction of
    // this very shell counts.
    if (e->type != DestroyNotify || e->xdestroywindow.window != XtWindow(w)) return;
    WindowSlot* s = open_slot(data_slot(data));
    // The slot may have been closed and reused by the time the event arrives. Comparing the shell
    // keeps a late event from closing the new window.
    if (s && s->shell == w) forget_window(data_slot(data));
}

// Builds the shell, drawing area, pixmap and GC of one slot and returns its number, or 0 when
// there is no display, no free slot or a server error. Errors are not checked step by step: the
// mark taken before the first request covers them all, and one test at the end decides.
int open_window(int kind, int type, float width_cm, float height_cm, std::string_view title)
{
    if (!g_gui.active) {
        gui_no_display_message();
        return 0;
    }
    int slot = alloc_slot(kind);
    if (slot == 0) return 0;
    WindowSlot& s = g_disp.slots[slot];
    // The 3D Box belongs to the 3D window it was opened on.
    if (type == WTYPE_3D) box_3d_close();
    int w, h;
    if (type == WTYPE_IMAGE) {
        w = h = IMAGE_WINDOW_SIZE;
    } else {
        w = disp_extent(g_disp.px_per_cm_x, width_cm);
        h = disp_extent(g_disp.px_per_cm_y, height_cm);
        // X rejects windows and pixmaps with a zero side, so a tiny or zero size in centimetres
        // still gives one pixel.
        if (w < 1) w = 1;
        if (h < 1) h = 1;
    }
    // Staggers the windows so that they do not cover each other fully: slot 1 goes to (50, 50),
    // slot 2 to (80, 70).
    int hint_x = 30 * slot + 20, hint_y = 20 * slot + 30;
    std::string name(title);
    Display* d = g_session.display;
    const unsigned long mark = gui_request_mark();
    s.shell = XtVaAppCreateShell(name.c_str(), "DArare", applicationShellWidgetClass, d, XmNwidth, w, XmNheight, h,
                                 XmNx, hint_x, XmNy, hint_y, XmNdeleteResponse, XmDO_NOTHING, XmNcolormap,
                                 g_disp.colormap, nullptr);
    Atom del = XmInternAtom(d, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(s.shell, del, on_close, slot_data(slot));
    // The window menu's Freeze entry (under a window manager that offers one).
    Atom motif_msgs = XmInternAtom(d, (char*)"_MOTIF_WM_MESSAGES", False);
    XmAddWMProtocols(s.shell, &motif_msgs, 1);
    // The number 2 in the menu entry is the message the window manager sends back. It must match
    // the 2 in the protocol callback below, or Freeze would do nothing.
    XtVaSetValues(s.shell, XmNmwmMenu, " Freeze f.send_msg 2", nullptr);
    XmAddProtocolCallback(s.shell, motif_msgs, 2, on_wm_freeze, slot_data(slot));

    s.drawing_area = XtVaCreateManagedWidget(type == WTYPE_1D ? "wid_image_1d" : "wid_image_2d",
                                             xmDrawingAreaWidgetClass, s.shell, XmNwidth, w, XmNheight, h, nullptr);
    // The drawing area has no X window until the shell is realized, and the colormap, pixmap, GC
    // and cursor calls that follow need that window.
    XtRealizeWidget(s.shell);
    s.window = XtWindow(s.drawing_area);
    use_colormap(s.shell, s.window);
    s.window_type = type;
    s.width = w;
    s.height = h;
    s.pixmap = XCreatePixmap(d, s.window, (unsigned)w, (unsigned)h, (unsigned)g_disp.depth);
    XGCValues v;
    v.foreground = g_disp.pixels[COLOUR_FOREGROUND];
    v.background = g_disp.pixels[COLOUR_BACKGROUND];
    unsigned long mask = GCForeground | GCBackground;
    // Without a font the GC keeps the server's default, and draw_text refuses to draw.
    if (g_disp.font) {
        v.font = g_disp.font->fid;
        mask |= GCFont;
    }
    s.gc = XCreateGC(d, s.window, mask, &v);
    s.background_index = COLOUR_BACKGROUND;

    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = hint_x;
    hints.y = hint_y;
    hints.width = w;
    hints.height = h;
    XSetWMNormalHints(d, XtWindow(s.shell), &hints);
    XDefineCursor(d, s.window, g_disp.arrow_cursor);
    // Expose and resize callbacks are added only now, because their handlers use the pixmap and GC
    // made above.
    XtAddCallback(s.drawing_area, XmNexposeCallback, on_expose, slot_data(slot));
    // The image window keeps its 512 x 512 picture whatever its size.
    if (type != WTYPE_IMAGE) XtAddCallback(s.drawing_area, XmNresizeCallback, on_resize, slot_data(slot));
    XtAddEventHandler(s.shell, StructureNotifyMask, False, on_structure, slot_data(slot));
    disp_install_mouse_handlers(slot);
    draw_clear(slot);
    // Counted before the error test below, since disp_close_window takes one off for these two
    // types; a failed window then leaves the count unchanged.
    if (type == WTYPE_IMAGE || type == WTYPE_CONTOUR) g_disp.open_2d_count += 1;
    // A window the server could not make whole (no memory for its picture)
    // is not kept.
    if (gui_errors_since(mark, nullptr)) {
        // Xlib hands out resource numbers itself, so window and pixmap are nonzero even when the
        // server refused them, and the normal close path can run. Closing may name things that
        // were never made, so the errors it raises are collected afterwards and ignored.
        disp_close_window(slot);
        gui_errors_since(mark, nullptr);
        return 0;
    }
    return slot;
}

// A frozen window: its own picture, no longer tied to the slot.
struct FrozenCopy {
    Widget shell;
    Pixmap pixmap;
    GC gc;
    // The slot's size at the moment of freezing. It stays fixed when the copy's shell is resized.
    int width, height;
};

void on_freeze_close(Widget, XtPointer data, XtPointer) { gui_destroy_widget(((FrozenCopy*)data)->shell); }

// The copy's picture goes with its shell, whenever that is.
void on_freeze_destroyed(Widget, XtPointer data, XtPointer)
{
    // The only place where a FrozenCopy is released. Closing the copy just destroys the shell, and
    // this destroy callback then frees the rest, so nothing else may delete it.
    auto* f = (FrozenCopy*)data;
    XFreePixmap(g_session.display, f->pixmap);
    XFreeGC(g_session.display, f->gc);
    delete f;
}

void on_freeze_expose(Widget w, XtPointer data, XtPointer)
{
    auto* f = (FrozenCopy*)data;
    Dimension ww = 0, wh = 0;
    XtVaGetValues(w, XmNwidth, &ww, XmNheight, &wh, nullptr);
    // Centres the picture. A 512-wide copy in a 600-wide window starts at column 44; in a 400-wide
    // window it starts at -56, so 56 columns are cut off on each side.
    XCopyArea(g_session.display, f->pixmap, XtWindow(w), f->gc, 0, 0, (unsigned)f->width, (unsigned)f->height,
              ((int)ww - f->width) / 2, ((int)wh - f->height) / 2);
}

void on_freeze_resize(Widget w, XtPointer, XtPointer)
{
    // The centre moves with the size, so the whole window is cleared with exposures on and
    // on_freeze_expose draws it again. The callback can come before the window exists, hence the
    // test.
    if (XtIsRealized(w)) XClearArea(g_session.display, XtWindow(w), 0, 0, 0, 0, True);
}

} // namespace

void disp_init_display()
{
    Display* d = g_session.display;
    // Resets the slots without freeing what they hold, so this belongs before any window is
    // opened. It comes first because the lines below fill the same structure.
    g_disp = DisplayContext{};
    disp_init_mouse();
    g_disp.screen = DefaultScreen(d);
    g_disp.depth = DefaultDepth(d, g_disp.screen);
    g_disp.px_per_cm_x =
        (float)disp_px_per_cm(DisplayWidth(d, g_disp.screen), DisplayWidthMM(d, g_disp.screen));
    g_disp.px_per_cm_y =
        (float)disp_px_per_cm(DisplayHeight(d, g_disp.screen), DisplayHeightMM(d, g_disp.screen));
    g_disp.font = XLoadQueryFont(d, "fixed");
    // Not fatal: windows still open, only without text.
    if (!g_disp.font) term_line("Orvu cannot find the font fixed on X server ");
    g_disp.arrow_cursor = XCreateFontCursor(d, XC_left_ptr);
    g_disp.crosshair_cursor = XCreateFontCursor(d, XC_crosshair);
    g_disp.watch_cursor = XCreateFontCursor(d, XC_watch);
    color_setup_table(1);
}

int disp_open_1d_window(float width_cm, float height_cm, std::string_view title)
{
    return open_window(1, WTYPE_1D, width_cm, height_cm, title);
}

int disp_open_2d_window(float width_cm, float height_cm, std::string_view title, int mode)
{
    // Any mode other than 1 or 2 opens a 3D window.
    int type = mode == 1 ? WTYPE_IMAGE : mode == 2 ? WTYPE_CONTOUR : WTYPE_3D;
    return open_window(2, type, width_cm, height_cm, title);
}

// Frees the slot's server resources, destroys its shell and sets the caller's variable to 0. The
// variable is zeroed even if nothing was open, so closing twice does no harm.
void disp_close_window(int& slot)
{
    WindowSlot* s = open_slot(slot);
    if (s) {
        Display* d = g_session.display;
        XFreePixmap(d, s->pixmap);
        XFreeGC(d, s->gc);
        // band_gc may never have been made, unlike the pixmap and GC, which an open slot has.
        if (s->band_gc) XFreeGC(d, s->band_gc);
        if (s->window_type == WTYPE_3D) box_3d_close();
        gui_destroy_widget(s->shell);
        // The type must be read before the slot is reset below. That reset also sets kind to 0,
        // which is what makes the slot available to alloc_slot again.
        if (s->window_type == WTYPE_IMAGE || s->window_type == WTYPE_CONTOUR) g_disp.open_2d_count -= 1;
        *s = WindowSlot{};
        XFlush(d);
    }
    slot = 0;
}

unsigned long gui_drawing_mark() { return gui_request_mark(); }

// Call with the mark gui_drawing_mark gave before the drawing began. Returns 0 when no error came
// since, else closes the windows concerned, prints one message and returns 1.
int gui_drawing_status(unsigned long mark)
{
    std::vector<XErrorNote> errors;
    // What went before the command was nobody's to report.
    if (!gui_errors_since(mark, &errors, true)) return 0;
    // A second mark, so that errors raised by closing windows below are collected apart from those
    // being handled and are not reported.
    const unsigned long forgetting = gui_request_mark();
    bool lost = false, gone = false;
    for (const XErrorNote& n : errors) {
        if (n.resource == 0) continue;
        bool slot_hit = false;
        for (int i = 1; i <= WINDOW_SLOT_MAX; ++i) {
            const WindowSlot& s = g_disp.slots[i];
            if (!s.window) continue;
            // An error may name the drawing area, the pixmap or the shell; each of them costs the
            // slot its window.
            if (n.resource == s.window || n.resource == s.pixmap || n.resource == XtWindow(s.shell)) {
                forget_window(i);
                slot_hit = true;
            }
        }
        lost = lost || slot_hit;
        if (slot_hit) continue;
        // A window the toolkit still has that the server no longer knows:
        // destroyed by another client, whose destruction is still on its way.
        if (n.code != BadWindow && n.code != BadDrawable) continue;
        Widget w = XtWindowToWidget(g_session.display, n.resource);
        while (w && !XtIsShell(w)) w = XtParent(w);
        if (w) {
            // Reached only for a window that belongs to no slot, such as a dialog or a frozen
            // copy. The shell is closed, since a child window is no use without it.
            gui_close_destroyed_shell(w);
            gone = true;
        }
    }
    gui_errors_since(forgetting, nullptr);
    // One message covers all the errors: a lost display window comes first, then another closed
    // window, and only if neither occurred the text of the first error.
    msg_error(lost   ? std::string("X error on a display window: the window is closed")
              : gone ? std::string("X error on a window: the window is closed")
                     : "X error: " + gui_error_text(errors.front().code));
    return 1;
}

void disp_show(int slot)
{
    WindowSlot* s = open_slot(slot);
    if (!s) return;
    // The copy overwrites a band that is not being dragged.
    mouse_window_shown(g_mouse, slot);
    if (box_phase_runs_on(slot) && !g_pivot_drawing) box_phase_pivot(2);
    XCopyArea(g_session.display, s->pixmap, s->window, s->gc, 0, 0, (unsigned)s->width, (unsigned)s->height, 0, 0);
    XFlush(g_session.display);
}

void disp_show_all()
{
    if (!g_gui.active) return;
    for (int i = 1; i <= WINDOW_SLOT_MAX; ++i)
        if (g_disp.slots[i].window) disp_show(i);
}

// The lowest slot of the wanted dimension wins, and image and contour windows both count as 2D.
// None gives -1, not the 0 that stands for no slot elsewhere.
int disp_find_current_window(int dim)
{
    if (!g_gui.active) return -1;
    for (int i = 1; i <= WINDOW_SLOT_MAX; ++i) {
        const WindowSlot& s = g_disp.slots[i];
        if (!s.window) continue;
        if ((dim == 1 && s.window_type == WTYPE_1D) ||
            (dim == 2 && (s.window_type == WTYPE_IMAGE || s.window_type == WTYPE_CONTOUR)) ||
            (dim == 3 && s.window_type == WTYPE_3D))
            return i;
    }
    return -1;
}

int disp_window_width(int slot)
{
    WindowSlot* s = open_slot(slot);
    return s ? s->width : 0;
}

int disp_window_height(int slot)
{
    WindowSlot* s = open_slot(slot);
    return s ? s->height : 0;
}

namespace {

// Colours outside 0..64 are clamped to the nearest end, so -3 reads entry 0 and 70 reads entry 64.
unsigned long pixel_of(int colour) { return g_disp.pixels[colour < 0 ? 0 : colour > 64 ? 64 : colour]; }

} // namespace

void draw_set_foreground(int slot, int colour)
{
    if (WindowSlot* s = open_slot(slot)) XSetForeground(g_session.display, s->gc, pixel_of(colour));
}

void draw_set_background(int slot, int colour)
{
    if (WindowSlot* s = open_slot(slot)) {
        XSetBackground(g_session.display, s->gc, pixel_of(colour));
        // draw_clear works from this index and not from the GC's background, so both must be set
        // together, with the same clamping as pixel_of.
        s->background_index = colour < 0 ? 0 : colour > 64 ? 64 : colour;
    }
}

void draw_clear(int slot)
{
    WindowSlot* s = open_slot(slot);
    if (!s) return;
    Display* d = g_session.display;
    XGCValues old;
    // The fill needs the background colour as foreground, so the current foreground is saved and
    // put back; callers can clear without choosing their drawing colour again.
    XGetGCValues(d, s->gc, GCForeground, &old);
    XSetForeground(d, s->gc, pixel_of(s->background_index));
    XFillRectangle(d, s->pixmap, s->gc, 0, 0, (unsigned)s->width, (unsigned)s->height);
    XSetForeground(d, s->gc, old.foreground);
    // Blanks the window without causing an Expose. What is drawn next appears only after
    // disp_show.
    XClearWindow(d, s->window);
}

void draw_line(int slot, float x1, float y1, float x2, float y2)
{
    WindowSlot* s = open_slot(slot);
    if (!s) return;
    PixelPoint a = disp_map_point(s->width, s->height, x1, y1);
    PixelPoint b = disp_map_point(s->width, s->height, x2, y2);
    XDrawLine(g_session.display, s->pixmap, s->gc, a.col, a.row, b.col, b.row);
}

void draw_polyline(int slot, int n, const float* x, const float* y)
{
    WindowSlot* s = open_slot(slot);
    if (!s || n < 2) return;
    std::vector<XPoint> pts;
    // Long lines go in pieces that share their end points.
    for (int start = 0; start < n - 1; start += POLYLINE_MAX - 1) {
        // X limits the length of a request. If POLYLINE_MAX were 5, nine points would go as points
        // 0..4 and then 4..8; the shared point 4 keeps the line unbroken, and the loop ends at
        // start 8.
        int count = std::min(POLYLINE_MAX, n - start);
        pts.resize((size_t)count);
        for (int i = 0; i < count; ++i) {
            PixelPoint p = disp_map_point(s->width, s->height, x[start + i], y[start + i]);
            pts[(size_t)i] = XPoint{(short)p.col, (short)p.row};
        }
        XDrawLines(g_session.display, s->pixmap, s->gc, pts.data(), count, CoordModeOrigin);
    }
}

void draw_text(int slot, float x, float y, std::string_view text)
{
    WindowSlot* s = open_slot(slot);
    // Without the font there is nothing to draw the text with.
    if (!s || !g_disp.font || text.empty()) return;
    PixelPoint p = disp_map_point(s->width, s->height, x, y);
    XDrawString(g_session.display, s->pixmap, s->gc, p.col, p.row, text.data(), (int)text.size());
}

void draw_image(int slot, int src_w, int src_h, const unsigned char* indices)
{
    WindowSlot* s = open_slot(slot);
    if (!s || src_w <= 0 || src_h <= 0) return;
    Display* d = g_session.display;
    // The source is first resampled to one colour index per pixel of the slot's picture, so the
    // image fills it whatever its own size.
    std::vector<uint8_t> target((size_t)s->width * (size_t)s->height);
    disp_resample(indices, src_w, src_h, target.data(), s->width, s->height);
    // The image is made at the visual's own pixel size, so a 24- or 32-bit
    // screen gets whole pixel values, not one byte each.
    XImage* img = XCreateImage(d, g_disp.visual, (unsigned)g_disp.depth, ZPixmap, 0, nullptr, (unsigned)s->width,
                               (unsigned)s->height, 32, 0);
    if (!img) return;
    // Xlib has worked out bytes_per_line, with rows padded to 32 bits: five pixels of 8 bits take
    // 8 bytes, not 5. The buffer must follow that figure and not the width.
    std::vector<uint8_t> data((size_t)img->bytes_per_line * (size_t)s->height);
    img->data = (char*)data.data();
    ImageLayout layout{s->width, s->height, img->bits_per_pixel, img->bytes_per_line, img->byte_order == MSBFirst};
    if (!disp_pack_pixels(target.data(), g_disp.pixels, layout, data.data())) {
        // The slow way for layouts disp_pack_pixels does not take: XPutPixel handles any pixel
        // size and byte order, one pixel at a time.
        for (int j = 0; j < s->height; ++j)
            for (int k = 0; k < s->width; ++k)
                XPutPixel(img, k, j, pixel_of(target[(size_t)j * (size_t)s->width + (size_t)k]));
    }
    XPutImage(d, s->pixmap, s->gc, img, 0, 0, 0, 0, (unsigned)s->width, (unsigned)s->height);
    img->data = nullptr;   // the vector owns it
    // XDestroyImage frees the data along with the structure, which is why the pointer had to be
    // cleared first.
    XDestroyImage(img);
    disp_show(slot);
}

void draw_hook_noop() {}
void draw_hook_window_noop(int, int, int) {}

void disp_set_cursor(int slot, int mode)
{
    WindowSlot* s = open_slot(slot);
    if (!s) return;
    Cursor c = mode == 1 ? g_disp.crosshair_cursor : mode == 2 ? g_disp.watch_cursor : g_disp.arrow_cursor;
    XDefineCursor(g_session.display, s->window, c);
    XFlush(g_session.display);
}

void disp_set_cursor_all(int mode)
{
    if (!g_gui.active) return;
    for (int kind : {1, 2, 3, 10}) {
        int slot = g_windows.window_ids[kind];
        // Only the watch is passed on. Any other mode, including 1 for the crosshair, gives the
        // arrow.
        if (slot) disp_set_cursor(slot, mode == 2 ? 2 : 0);
    }
}

int disp_pointer_position(int slot, float& x, float& y)
{
    x = y = 0.0f;
    WindowSlot* s = open_slot(slot);
    if (!s) return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    // False means the pointer is on another screen; x and y then stay at the 0 set above.
    if (!XQueryPointer(g_session.display, s->window, &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
    return disp_pointer_fraction(wx, wy, s->width, s->height, x, y) ? 1 : 0;
}

int disp_pointer_buttons(int slot)
{
    WindowSlot* s = open_slot(slot);
    if (!s) return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(g_session.display, s->window, &root, &child, &rx, &ry, &wx, &wy, &mask);
    return disp_button_code(mask);
}

void disp_freeze_window(int slot)
{
    if (!g_gui.active) {
        gui_no_display_message();
        return;
    }
    WindowSlot* s = open_slot(slot);
    if (!s) return;
    int counter = disp_freeze_counter_index(s->window_type);
    if (counter < 0) return;
    Display* d = g_session.display;
    // The counter advances with each copy of this type, so the titles get successive numbers.
    // Types without a counter were turned away above.
    std::string title = disp_freeze_title(s->window_type, g_disp.freeze_counters[counter]++);
    auto* f = new FrozenCopy{};
    f->width = s->width;
    f->height = s->height;
    f->shell = XtVaAppCreateShell(title.c_str(), "DArare", applicationShellWidgetClass, d, XmNwidth, f->width,
                                  XmNheight, f->height, XmNdeleteResponse, XmDO_NOTHING, XmNcolormap,
                                  g_disp.colormap, nullptr);
    Atom del = XmInternAtom(d, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(f->shell, del, on_freeze_close, f);
    XtAddCallback(f->shell, XmNdestroyCallback, on_freeze_destroyed, f);
    Widget area = XtVaCreateManagedWidget("copy", xmDrawingAreaWidgetClass, f->shell, XmNwidth, f->width,
                                          XmNheight, f->height, nullptr);
    // The window passed here only tells the server which screen to use; the pixmap does not depend
    // on it and survives the slot's closing.
    f->pixmap = XCreatePixmap(d, s->window, (unsigned)f->width, (unsigned)f->height, (unsigned)g_disp.depth);
    XGCValues v;
    XGetGCValues(d, s->gc, GCForeground | GCBackground, &v);
    f->gc = XCreateGC(d, s->window, GCForeground | GCBackground, &v);
    // Copied from the slot's pixmap and not from the screen, so parts hidden behind other windows
    // are included.
    XCopyArea(d, s->pixmap, f->pixmap, f->gc, 0, 0, (unsigned)f->width, (unsigned)f->height, 0, 0);
    XtAddCallback(area, XmNexposeCallback, on_freeze_expose, f);
    XtAddCallback(area, XmNresizeCallback, on_freeze_resize, f);
    XtRealizeWidget(f->shell);
    use_colormap(f->shell, XtWindow(area));
    XFlush(d);
}

void disp_freeze_by_type(int& kind)
{
    int type = disp_freeze_kind_type(kind);
    int frozen = 0;
    if (type != 0 && g_gui.active)
        for (int i = 1; i <= WINDOW_SLOT_MAX; ++i)
            if (g_disp.slots[i].window && g_disp.slots[i].window_type == type) {
                disp_freeze_window(i);
                ++frozen;
            }
    // kind doubles as the answer: it keeps its value if at least one window was frozen and becomes
    // 0 if none was.
    if (frozen == 0) kind = 0;
}
