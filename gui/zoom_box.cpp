// The Zoom Box: buttons that move the zoom window and change the display
// scale, the Dim menu, the read-out of the point under the pointer, and a
// 128 x 128 miniature of the whole 2D matrix with the zoom window drawn on
// it. The callbacks change the zoom state and redraw at once, without the
// gate: they run between commands or inside a local event loop.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/ArrowB.h>
#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_draw.hpp"
#include "gui/display_params.hpp"
#include "gui/pixels.hpp"
#include "gui/x_session.hpp"
#include "gui/zoom.hpp"

namespace {

// Builds and runs a Motif box whose buttons change the zoom window and display scale, and keeps a
// miniature of the 2D matrix in an off-screen pixmap. Button callbacks change the state through
// the zoom functions, redraw the displays and, where the window has changed, update the rectangle
// on the miniature. The widgets and X resources live in g_box, where a null shell means closed.
// The rectangle is drawn with XOR straight on the window and never in the pixmap, so
// rectangle_drawn must match what is on the screen. Opening creates the pixmap before the graphics
// contexts and realizes the shell before colormaps are set.
constexpr int kBoxWidth = 150, kBoxHeight = 665;

// The pixmap and both graphics contexts are server resources that no widget owns, so
// box_zoom_close frees them itself.
struct Thumbnail {
    Widget area = nullptr;   // the drawing area "copy"
    Pixmap pixmap = 0;       // THUMB_SIDE x THUMB_SIDE at the screen depth
    GC gc = nullptr;
    GC xor_gc = nullptr;
    // Relative to the pixmap's corner, with the centring offset added when drawing. They are kept
    // because an XOR erase must repeat exactly the same rectangle.
    int x = 0, y = 0, width = 0, height = 0;   // the rectangle last drawn
    int rectangle_drawn = 0;
    int showing = 0;   // 1: the pixmap holds a miniature of the data, 0 the idle picture
};

struct ZoomBox {
    Widget shell = nullptr;   // null while the box is closed
    Widget f1 = nullptr, f2 = nullptr, intensity = nullptr;
    Widget dim_menu = nullptr;
    // Indexed by dimension minus one, so the 2D entry is number 1.
    Widget dim_entries[3] = {};
    Thumbnail thumb;
};
ZoomBox g_box;

void set_label(Widget w, const char* text)
{
    // The label widget keeps its own copy of the compound string, so this one is freed straight
    // after the call.
    XmString s = XmStringCreateLocalized((char*)text);
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

Widget make_label(Widget parent, const char* name, int x, int y, int width = 0, int height = 0)
{
    XmString s = XmStringCreateLocalized((char*)name);
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNx, (Position)x, XmNy, (Position)y,
                                       XmNlabelString, s, nullptr);
    XmStringFree(s);
    // The read-out labels: a fixed box, the text from its left edge (their
    // texts are padded wider than the box).
    if (width > 0)
        XtVaSetValues(w, XmNwidth, (Dimension)width, XmNheight, (Dimension)height, XmNrecomputeSize, False,
                      XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    return w;
}

// Called first on every button: the redraws the buttons start stop at a
// Control-C, and one left from the idle prompt is not theirs.
void drop_idle_interrupt(Widget, XtPointer, XtPointer) { gui_drop_idle_interrupt(); }

Widget make_button(Widget parent, const char* name, int x, int y, int width, int height, XtCallbackProc cb)
{
    XmString s = XmStringCreateLocalized((char*)name);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNx, (Position)x, XmNy, (Position)y,
                                       XmNwidth, (Dimension)width, XmNheight, (Dimension)height, XmNlabelString, s,
                                       nullptr);
    XmStringFree(s);
    // The wide buttons keep their size whatever their label.
    if (width == 130) XtVaSetValues(w, XmNrecomputeSize, False, nullptr);
    // Xt runs callbacks in the order they were added, so the old interrupt is dropped before the
    // button's action starts a redraw.
    XtAddCallback(w, XmNactivateCallback, drop_idle_interrupt, nullptr);
    XtAddCallback(w, XmNactivateCallback, cb, nullptr);
    return w;
}

void make_arrow(Widget parent, const char* name, int x, int y, unsigned char direction, XtCallbackProc cb)
{
    Widget w = XtVaCreateManagedWidget(name, xmArrowButtonWidgetClass, parent, XmNx, (Position)x, XmNy,
                                       (Position)y, XmNarrowDirection, direction, nullptr);
    XtAddCallback(w, XmNactivateCallback, drop_idle_interrupt, nullptr);
    XtAddCallback(w, XmNactivateCallback, cb, nullptr);
}

// The windows of a private colormap get it directly.
void use_colormap(Widget w)
{
    // A widget has no window until it is realized, so this has to run after XtRealizeWidget to
    // have any effect.
    if (!XtIsRealized(w) || g_disp.colormap == DefaultColormap(g_session.display, g_disp.screen)) return;
    XSetWindowColormap(g_session.display, XtWindow(w), g_disp.colormap);
}

// The offset of the pixmap centred in the thumbnail's window.
void thumbnail_offset(int& ox, int& oy)
{
    Dimension w = THUMB_SIDE, h = THUMB_SIDE;
    XtVaGetValues(g_box.thumb.area, XmNwidth, &w, XmNheight, &h, nullptr);
    // A window 150 wide gives an offset of 11. One narrower than the pixmap gives a negative
    // offset, such as -14 for 100, and the middle of the picture is shown.
    ox = ((int)w - THUMB_SIDE) / 2;
    oy = ((int)h - THUMB_SIDE) / 2;
}

// The copy wipes out the XOR rectangle but leaves rectangle_drawn alone. Callers either erase the
// rectangle beforehand or clear the mark afterwards; otherwise the next erase would draw it
// instead.
void thumbnail_show()
{
    Thumbnail& t = g_box.thumb;
    if (!t.area || !XtIsRealized(t.area)) return;
    int ox, oy;
    thumbnail_offset(ox, oy);
    XCopyArea(g_session.display, t.pixmap, XtWindow(t.area), t.gc, 0, 0, THUMB_SIDE, THUMB_SIDE, ox, oy);
    XFlush(g_session.display);
}

// The idle picture: a framed spectrum of three lines, one bit per pixel,
// rows of 16 bytes, the lowest bit leftmost.
const unsigned char* idle_bits()
{
    // Static, so the picture is computed on the first call and the returned pointer stays valid
    // for later ones.
    static unsigned char bits[THUMB_SIDE * THUMB_SIDE / 8];
    static bool made = false;
    if (made) return bits;
    made = true;
    auto set = [](int x, int y) {
        // Points outside the square are dropped rather than written past the array. The point x =
        // 10, y = 0 sets bit 2 of byte 1.
        if (x >= 0 && x < THUMB_SIDE && y >= 0 && y < THUMB_SIDE) bits[y * (THUMB_SIDE / 8) + x / 8] |= 1u << (x % 8);
    };
    for (int i = 4; i < THUMB_SIDE - 4; ++i) {
        set(i, 4);
        set(i, THUMB_SIDE - 5);
        set(4, i);
        set(THUMB_SIDE - 5, i);
    }
    const float centres[3] = {36.0f, 70.0f, 94.0f}, heights[3] = {60.0f, 90.0f, 40.0f};
    const int base = 110;
    int last = base;
    for (int x = 8; x < THUMB_SIDE - 8; ++x) {
        float v = 0.0f;
        for (int k = 0; k < 3; ++k) {
            // Every line is a Lorentzian with a half width of 2.5 pixels. At x = 70 the middle one
            // gives 90 and the tails of the others add less than 1, so the curve reaches y = 110 -
            // 90 = 20.
            const float d = ((float)x - centres[k]) / 2.5f;
            v += heights[k] / (1.0f + d * d);
        }
        const int y = base - (int)v;
        // A vertical run joins the point to the last one.
        for (int r = std::min(y, last); r <= std::max(y, last); ++r) set(x, r);
        last = y;
    }
    return bits;
}

// The colour-index image in the pixmap, at the visual's own pixel size.
void put_indices(const uint8_t* indices)
{
    Display* d = g_session.display;
    Thumbnail& t = g_box.thumb;
    // With no data and a line length of 0, Xlib works out bytes_per_line from the depth and the
    // 32-bit padding. The buffer below is sized from that result.
    XImage* img = XCreateImage(d, g_disp.visual ? g_disp.visual : DefaultVisual(d, g_disp.screen),
                               (unsigned)g_disp.depth, ZPixmap, 0, nullptr, THUMB_SIDE, THUMB_SIDE, 32, 0);
    if (!img) return;
    std::vector<uint8_t> data((size_t)img->bytes_per_line * THUMB_SIDE);
    img->data = (char*)data.data();
    ImageLayout layout{THUMB_SIDE, THUMB_SIDE, img->bits_per_pixel, img->bytes_per_line, img->byte_order == MSBFirst};
    // When the packer returns false for this pixel layout, the slower XPutPixel loop fills the
    // same buffer, with indices above 64 held at 64.
    if (!disp_pack_pixels(indices, g_disp.pixels, layout, data.data())) {
        for (int j = 0; j < THUMB_SIDE; ++j)
            for (int k = 0; k < THUMB_SIDE; ++k) {
                const int c = indices[j * THUMB_SIDE + k];
                XPutPixel(img, k, j, g_disp.pixels[c > 64 ? 64 : c]);
            }
    }
    XPutImage(d, t.pixmap, t.gc, img, 0, 0, 0, 0, THUMB_SIDE, THUMB_SIDE);
    // XDestroyImage also frees the data pointer it finds, which would release the vector's memory
    // a second time.
    img->data = nullptr;   // the vector owns it
    XDestroyImage(img);
}

bool a_2d_window_is_open() { return g_disp.open_2d_count > 0; }

void redraw_all() { disp_refresh_all(); }

// --- Button actions ---

void shift_and_redraw(int direction)
{
    zoom_shift(disp_find_current_window(disp_current_dim()), direction);
    redraw_all();
    disp_show_all();
    zoom_thumbnail_rectangle(1);
}

void box_zoom_on_up(Widget, XtPointer, XtPointer) { shift_and_redraw(1); }
void box_zoom_on_down(Widget, XtPointer, XtPointer) { shift_and_redraw(2); }
void box_zoom_on_right(Widget, XtPointer, XtPointer) { shift_and_redraw(3); }
void box_zoom_on_left(Widget, XtPointer, XtPointer) { shift_and_redraw(4); }

// The thumbnail is left alone: its rectangle does not depend on the scale, and the miniature keeps
// the scale it was caught with until the next catch.
void scale_and_redraw(int code)
{
    disp_scale_step(code);
    redraw_all();
}

void box_zoom_on_half(Widget, XtPointer, XtPointer) { scale_and_redraw(1); }
void box_zoom_on_times2(Widget, XtPointer, XtPointer) { scale_and_redraw(2); }
void box_zoom_on_minus20(Widget, XtPointer, XtPointer) { scale_and_redraw(3); }
void box_zoom_on_plus20(Widget, XtPointer, XtPointer) { scale_and_redraw(4); }

void box_zoom_on_reset(Widget, XtPointer, XtPointer)
{
    disp_reset_view();
    redraw_all();
    zoom_thumbnail_rectangle(0);
}

void box_zoom_on_zoom_in(Widget, XtPointer, XtPointer) { zoom_to_rubber_band(); }
void box_zoom_on_zoom_out(Widget, XtPointer, XtPointer) { zoom_out_step(); }

// Goes back to the whole data set but, unlike Reset, keeps the scale, the stored maximum and the
// point stack.
void box_zoom_on_full(Widget, XtPointer, XtPointer)
{
    zoom_off();
    redraw_all();
    zoom_thumbnail_rectangle(0);
}

void zoom_thumbnail_catch();

void box_zoom_on_catch(Widget, XtPointer, XtPointer)
{
    // Erasing first keeps rectangle_drawn in step, because the new picture is about to be copied
    // over the window. If the catch ends in the idle picture, the final call draws nothing.
    zoom_thumbnail_rectangle(0);
    zoom_thumbnail_catch();
    zoom_thumbnail_rectangle(1);
}

// The Dim entries run the typed command instead of setting the dimension here; the menu's own
// choice is brought up to date in box_zoom_reset_readout.
void box_zoom_on_dim1(Widget, XtPointer, XtPointer) { gui_run_command("dim 1"); }
void box_zoom_on_dim2(Widget, XtPointer, XtPointer) { gui_run_command("dim 2"); }
void box_zoom_on_dim3(Widget, XtPointer, XtPointer) { gui_run_command("dim 3"); }

void box_zoom_on_close(Widget, XtPointer, XtPointer) { box_zoom_close(); }

// --- The thumbnail ---

void zoom_thumbnail_idle()
{
    Thumbnail& t = g_box.thumb;
    if (!t.pixmap) return;
    // Keeps zoom_thumbnail_rectangle from drawing a zoom window on a picture that is not the data.
    t.showing = 0;
    Display* d = g_session.display;
    Pixel fg = 0, bg = 0;
    XtVaGetValues(t.area, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    // XCopyArea needs source and target of equal depth, so the one-bit picture is first expanded
    // to the screen depth in the area's own colours.
    Pixmap picture = XCreatePixmapFromBitmapData(d, t.pixmap, (char*)idle_bits(), THUMB_SIDE, THUMB_SIDE, fg, bg,
                                                 (unsigned)g_disp.depth);
    if (picture) {
        XCopyArea(d, picture, t.pixmap, t.gc, 0, 0, THUMB_SIDE, THUMB_SIDE, 0, 0);
        XFreePixmap(d, picture);
    }
    thumbnail_show();
}

// The colour-index image of the whole 2D matrix, sampled by whole steps to
// at most max_side per side. The displays' maximum is used but not
// changed: a coarser sampling must not replace it.
int zoom_thumbnail_image(int max_side, int& width, int& height, uint8_t* bytes)
{
    const SpectralParams& s = g_spec;
    // A local copy goes into the call, so whatever happens to it there cannot reach g_spec.
    float absmax = s.absmax;
    return disp_make_level_image(max_side, s.si2_2d, s.si1_2d, area_2d(), absmax, g_display.scale, s.itype_2d,
                                 g_display.sign, 0, 0, 0, 0, 0, width, height, bytes);
}

// Needs an open 2D window and 2D as the current dimension; without them, or when no image can be
// made, the idle picture is shown instead.
void zoom_thumbnail_catch()
{
    Thumbnail& t = g_box.thumb;
    if (!t.pixmap) return;
    const int slot = a_2d_window_is_open() && g_spec.dim == 2 ? disp_find_current_window(2) : -1;
    if (slot < 1) {
        zoom_thumbnail_idle();
        return;
    }
    Display* d = g_session.display;
    XGCValues v;
    XGetGCValues(d, g_disp.slots[slot].gc, GCForeground | GCBackground, &v);
    XChangeGC(d, t.gc, GCForeground | GCBackground, &v);
    static std::vector<uint8_t> image((size_t)THUMB_SIDE * THUMB_SIDE), resampled((size_t)THUMB_SIDE * THUMB_SIDE);
    int w = 0, h = 0;
    if (zoom_thumbnail_image(THUMB_SIDE, w, h, image.data()) != 0 || w < 1 || h < 1) {
        zoom_thumbnail_idle();
        return;
    }
    // Sampling by whole steps can leave fewer than THUMB_SIDE points on a side. The image is
    // stretched to the full square because the rectangle's arithmetic maps the whole matrix onto
    // that square.
    disp_resample(image.data(), w, h, resampled.data(), THUMB_SIDE, THUMB_SIDE);
    put_indices(resampled.data());
    thumbnail_show();
    t.showing = 1;
}

void zoom_thumbnail_on_expose(Widget, XtPointer, XtPointer call)
{
    auto* cb = (XmDrawingAreaCallbackStruct*)call;
    // A count other than 0 announces further Expose events of the same series, so the copy waits
    // for the last one.
    if (cb && cb->event && cb->event->type == Expose && cb->event->xexpose.count != 0) return;
    if (!g_box.shell) return;
    thumbnail_show();
    // The copy covered the rectangle.
    g_box.thumb.rectangle_drawn = 0;
    zoom_thumbnail_rectangle(1);
}

void zoom_thumbnail_on_resize(Widget w, XtPointer, XtPointer)
{
    // Zero width and height clear the whole window, and the final True makes the server send an
    // Expose. That event redraws the picture at its new centred offset, also when the window has
    // shrunk.
    if (XtIsRealized(w)) XClearArea(g_session.display, XtWindow(w), 0, 0, 0, 0, True);
}

GC zoom_thumbnail_make_xor_gc(Widget area)
{
    Pixel fg = 0, bg = 0;
    XtVaGetValues(area, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    XGCValues v;
    v.function = GXxor;
    // XOR with this value turns background into foreground and back: for pixels 5 and 3 it is 6, 5
    // ^ 6 gives 3 and 3 ^ 6 gives 5. Over other colours the line takes some other colour, but a
    // second drawing still restores them.
    v.foreground = fg ^ bg;
    v.line_width = 1;
    v.line_style = LineSolid;
    return XCreateGC(g_session.display, g_box.thumb.pixmap, GCFunction | GCForeground | GCLineWidth | GCLineStyle,
                     &v);
}

void zoom_create_thumbnail(Widget parent, int x, int y)
{
    Display* d = g_session.display;
    Thumbnail& t = g_box.thumb;
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, parent, XmNx, (Position)x, XmNy, (Position)y,
                                          nullptr);
    t.area = XtVaCreateManagedWidget("copy", xmDrawingAreaWidgetClass, form, XmNwidth, (Dimension)THUMB_SIDE,
                                     XmNheight, (Dimension)THUMB_SIDE, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                     nullptr);
    // Made before the graphics contexts, which are created on the pixmap because the drawing area
    // has no window until the shell is realized.
    t.pixmap = XCreatePixmap(d, RootWindow(d, g_disp.screen), THUMB_SIDE, THUMB_SIDE, (unsigned)g_disp.depth);
    Pixel fg = 0, bg = 0;
    XtVaGetValues(t.area, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    XGCValues v;
    v.foreground = fg;
    v.background = bg;
    t.gc = XCreateGC(d, t.pixmap, GCForeground | GCBackground, &v);
    t.xor_gc = zoom_thumbnail_make_xor_gc(t.area);
    XtAddCallback(t.area, XmNexposeCallback, zoom_thumbnail_on_expose, nullptr);
    XtAddCallback(t.area, XmNresizeCallback, zoom_thumbnail_on_resize, nullptr);
}

// Text of the read-out labels as the box opens, and after each command line.
constexpr const char* kOpenF1 = "F1:                       .";
constexpr const char* kOpenF2 = "F2:                      .";
constexpr const char* kOpenInt = "Int:                   .";
constexpr const char* kResetF1 = "F1:                      .";
constexpr const char* kResetF2 = "F2:                      .";
constexpr const char* kResetInt = "Int:                     .";

void make_dim_menu(Widget parent)
{
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, parent, XmNx, (Position)15, XmNy, (Position)360,
                                          XmNwidth, (Dimension)110, XmNheight, (Dimension)30, nullptr);
    // The pulldown must exist before the option menu, which receives it through XmNsubMenuId.
    Widget pulldown = XmCreatePulldownMenu(form, (char*)"pulldown", nullptr, 0);
    const char* names[3] = {"1D", "2D", "3D"};
    XtCallbackProc actions[3] = {box_zoom_on_dim1, box_zoom_on_dim2, box_zoom_on_dim3};
    for (int i = 0; i < 3; ++i) {
        g_box.dim_entries[i] = XtVaCreateManagedWidget(names[i], xmPushButtonWidgetClass, pulldown, nullptr);
        XtAddCallback(g_box.dim_entries[i], XmNactivateCallback, actions[i], nullptr);
    }
    XmString label = XmStringCreateLocalized((char*)"Dim");
    Arg args[6];
    int n = 0;
    // XtSetArg is a macro that uses its first argument more than once, so the counter is raised
    // outside it.
    XtSetArg(args[n], XmNsubMenuId, pulldown), ++n;
    XtSetArg(args[n], XmNlabelString, label), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    g_box.dim_menu = XmCreateOptionMenu(form, (char*)"row_column1", args, n);
    XmStringFree(label);
    XtManageChild(g_box.dim_menu);
}

// The Dim menu shows the entry of the current dimension. Motif's
// set-values on an option menu hands the menu's label the mnemonic
// NoSymbol; the label gadget takes that for a key and underlines it from
// an empty string, reading past that string's end at each redraw. Its
// "no mnemonic" is XK_VoidSymbol, given back here.
void show_dim_choice(Widget entry)
{
    Widget shown = nullptr;
    XtVaGetValues(g_box.dim_menu, XmNmenuHistory, &shown, nullptr);
    // Leaves the menu untouched when the entry is already shown, which also makes the mnemonic
    // repair below unnecessary.
    if (shown == entry) return;
    XtVaSetValues(g_box.dim_menu, XmNmenuHistory, entry, nullptr);
    XtVaSetValues(XmOptionLabelGadget(g_box.dim_menu), XmNmnemonic, (KeySym)XK_VoidSymbol, nullptr);
}

} // namespace

void box_zoom_open()
{
    if (!g_gui.active) {
        gui_no_display_message();
        return;
    }
    Display* d = g_session.display;
    // A second call reuses the existing box, bringing it back to the screen and to the front, so
    // there is never a second set of widgets behind g_box.
    if (g_box.shell) {
        XtMapWidget(g_box.shell);
        XRaiseWindow(d, XtWindow(g_box.shell));
        XFlush(d);
        return;
    }
    // At the right edge of the screen, one pixel from the top.
    static char geometry[32];
    // On a screen 1920 pixels wide this gives "+1770+1".
    std::snprintf(geometry, sizeof geometry, "+%d+1", WidthOfScreen(XtScreen(g_session.toplevel)) - kBoxWidth);
    // XmDO_NOTHING stops Motif from destroying the shell when the window manager closes it. The
    // protocol callback below runs box_zoom_close instead, which also frees the pixmap and
    // graphics contexts and clears g_box.
    g_box.shell = XtVaAppCreateShell("Zoom Box", "DArare", applicationShellWidgetClass, d, XmNgeometry, geometry,
                                     XmNdeleteResponse, XmDO_NOTHING, XmNcolormap, g_disp.colormap, nullptr);
    Atom del = XmInternAtom(d, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(g_box.shell, del, box_zoom_on_close, nullptr);
    Atom size_window = XmInternAtom(d, (char*)"WM_SIZE_WINDOW", False);
    XmRemoveWMProtocols(g_box.shell, &size_window, 1);

    // Children sit at fixed positions, so the box size has to leave room for them: the right-hand
    // buttons end at 75 + 65 = 140 of 150, and the last button at 630 + 25 = 655 of 665.
    Widget work = XtVaCreateManagedWidget("work_area", xmBulletinBoardWidgetClass, g_box.shell, XmNwidth,
                                          (Dimension)kBoxWidth, XmNheight, (Dimension)kBoxHeight, XmNnoResize, True,
                                          XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    make_label(work, "Shift", 15, 3);
    make_arrow(work, "Up", 65, 30, XmARROW_UP, box_zoom_on_up);
    make_arrow(work, "Down", 65, 70, XmARROW_DOWN, box_zoom_on_down);
    make_arrow(work, "Left", 30, 50, XmARROW_LEFT, box_zoom_on_left);
    make_arrow(work, "Right", 100, 50, XmARROW_RIGHT, box_zoom_on_right);
    make_label(work, "Scale", 15, 105);
    make_button(work, "/2", 5, 125, 65, 30, box_zoom_on_half);
    make_button(work, "X2", 75, 125, 65, 30, box_zoom_on_times2);
    make_button(work, "-20%", 5, 160, 65, 30, box_zoom_on_minus20);
    make_button(work, "+20%", 75, 160, 65, 30, box_zoom_on_plus20);
    make_button(work, "Reset", 5, 195, 130, 25, box_zoom_on_reset);
    make_label(work, "Zoom", 15, 235);
    make_button(work, "Zoom  IN", 5, 255, 130, 30, box_zoom_on_zoom_in);
    make_button(work, "Zoom OUT", 5, 290, 130, 30, box_zoom_on_zoom_out);
    make_button(work, "Full", 5, 325, 130, 25, box_zoom_on_full);
    make_dim_menu(work);
    g_box.f1 = make_label(work, kOpenF1, 5, 400, 110, 25);
    g_box.f2 = make_label(work, kOpenF2, 5, 430, 110, 25);
    g_box.intensity = make_label(work, kOpenInt, 5, 460, 110, 25);
    zoom_create_thumbnail(work, 0, 490);
    make_button(work, "Catch Spectrum", 5, 630, 130, 25, box_zoom_on_catch);

    XtRealizeWidget(g_box.shell);
    use_colormap(g_box.shell);
    use_colormap(g_box.thumb.area);
    // Replaces the opening texts and sets the Dim menu to the current dimension, so the labels and
    // menu entries must already be stored in g_box.
    box_zoom_reset_readout();
    // A new pixmap has undefined contents; this fills it before an Expose can copy it to the
    // window.
    zoom_thumbnail_idle();
}

void box_zoom_close()
{
    if (!g_box.shell) return;
    Display* d = g_session.display;
    Thumbnail& t = g_box.thumb;
    if (t.gc) XFreeGC(d, t.gc);
    if (t.xor_gc) XFreeGC(d, t.xor_gc);
    if (t.pixmap) XFreePixmap(d, t.pixmap);
    gui_destroy_widget(g_box.shell);
    // Comes last because t refers into g_box and its handles are needed for the freeing above. The
    // null shell then makes a second close do nothing.
    g_box = ZoomBox{};
    XFlush(d);
}

bool box_zoom_is_open() { return g_box.shell != nullptr; }

// Drops the handles without freeing X resources or destroying widgets, unlike box_zoom_close.
// Afterwards the box counts as closed and the next open builds a new one.
void box_zoom_forget() { g_box = ZoomBox{}; }

void box_zoom_set_readout(const char* f1, const char* f2, const char* intensity)
{
    if (!g_box.shell) return;
    // A null text is treated like an empty one, so a caller can update a single label.
    if (f1 && *f1) set_label(g_box.f1, f1);
    if (f2 && *f2) set_label(g_box.f2, f2);
    if (intensity && *intensity) set_label(g_box.intensity, intensity);
}

void box_zoom_reset_readout()
{
    if (!g_box.shell) return;
    const int dim = disp_current_dim();
    // A dimension outside 1 to 3 has no entry, so the menu then keeps its choice while the labels
    // are still reset.
    if (dim >= 1 && dim <= 3) show_dim_choice(g_box.dim_entries[dim - 1]);
    set_label(g_box.f2, kResetF2);
    set_label(g_box.f1, kResetF1);
    set_label(g_box.intensity, kResetInt);
}

void zoom_thumbnail_rectangle(int flag)
{
    if (!g_box.shell || !a_2d_window_is_open()) return;
    Thumbnail& t = g_box.thumb;
    // An idle picture has no rectangle, and an unrealized area has no window to draw in.
    if (!t.showing || !t.area || !XtIsRealized(t.area)) return;
    Display* d = g_session.display;
    Window w = XtWindow(t.area);
    int ox, oy;
    thumbnail_offset(ox, oy);
    // Drawing it again with XOR erases it.
    if (t.rectangle_drawn) {
        // The stored coordinates must be used here, before the new window overwrites them below.
        XDrawRectangle(d, w, t.xor_gc, ox + t.x, oy + t.y, (unsigned)t.width, (unsigned)t.height);
        t.rectangle_drawn = 0;
    }
    if (flag == 1) {
        float f2lo, f1lo, f2hi, f1hi;
        int si1, si2;
        zoom_get_window(f2lo, f1lo, f2hi, f1hi, si1, si2);
        // Both sizes are divisors below. With either at zero the old rectangle stays erased and no
        // new one is drawn.
        if (si1 > 0 && si2 > 0) {
            const float side = (float)THUMB_SIDE;
            t.x = (int)(f2lo / (float)si2 * side);
            // F1 counts upwards from the bottom, so the top edge comes from the high limit. For
            // 256 rows and 1024 columns, F2 257..512 and F1 65..128 give x = 32, y = 64 and a size
            // of 31 x 31.
            t.y = (int)(((float)si1 - f1hi) / (float)si1 * side);
            // Held at 0 because a negative width would turn into a huge number in the unsigned
            // cast.
            t.width = std::max((int)((f2hi - f2lo) / (float)si2 * side), 0);
            t.height = std::max((int)((f1hi - f1lo) / (float)si1 * side), 0);
            XDrawRectangle(d, w, t.xor_gc, ox + t.x, oy + t.y, (unsigned)t.width, (unsigned)t.height);
            t.rectangle_drawn = 1;
        }
    }
    XFlush(d);
}
