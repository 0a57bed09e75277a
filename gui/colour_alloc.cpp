// Allocates the colour table on the screen: the table chosen by the
// visual's class, the pixels in the default colormap, or a private
// colormap when a dynamic default one is full, and the cursor colours.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "gui/colour_table.hpp"
#include "gui/x_session.hpp"
#include "lang/datadir.hpp"
#include "lang/system.hpp"
#include "lang/format.hpp"

namespace {

XColor xcolor(uint16_t r, uint16_t g, uint16_t b)
{
    XColor c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    c.flags = DoRed | DoGreen | DoBlue;
    return c;
}

XColor table_colour(const ColourSet& s, int i) { return xcolor(s.red[i], s.green[i], s.blue[i]); }
XColor cursor_colour(const Rgb16& c) { return xcolor(c.red, c.green, c.blue); }

void recolour_cursors(Display* d, const ColourSet& s)
{
    XColor abg = cursor_colour(s.arrow_bg), afg = cursor_colour(s.arrow_fg);
    XColor cbg = cursor_colour(s.cross_bg), cfg = cursor_colour(s.cross_fg);
    if (g_disp.arrow_cursor) XRecolorCursor(d, g_disp.arrow_cursor, &afg, &abg);
    if (g_disp.crosshair_cursor) XRecolorCursor(d, g_disp.crosshair_cursor, &cfg, &cbg);
}

// Every colour in the colormap, one by one; a colour that does not fit
// takes the black pixel.
void alloc_each(Display* d, Colormap cmap, const ColourSet& s)
{
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        XColor c = table_colour(s, i);
        g_disp.pixels[i] = XAllocColor(d, cmap, &c) ? c.pixel : BlackPixel(d, g_disp.screen);
    }
}

// The default colormap of a dynamic visual is too full: a private map that
// first copies the other applications' most-used cells.
void alloc_private(Display* d, Visual* vis, int entries, const ColourSet& s)
{
    Colormap def = DefaultColormap(d, g_disp.screen);
    Colormap priv = XCreateColormap(d, RootWindow(d, g_disp.screen), vis, AllocNone);
    int n = entries - 71;
    long last = -1;
    if (n > 0) {
        std::vector<XColor> cells((size_t)n);
        for (int j = 0; j < n; ++j) {
            cells[(size_t)j].pixel = (unsigned long)j;
            cells[(size_t)j].flags = DoRed | DoGreen | DoBlue;
        }
        XQueryColors(d, def, cells.data(), n);
        for (int j = 0; j < n; ++j) {
            XColor c = cells[(size_t)j];
            if (!XAllocColor(d, priv, &c)) continue;
            last = (long)c.pixel;
            if (c.pixel != (unsigned long)j) {
                unsigned long px;
                if (XAllocColorCells(d, priv, False, nullptr, 0, &px, 1)) {
                    XColor w = cells[(size_t)j];
                    w.pixel = px;
                    XStoreColor(d, priv, &w);
                    last = (long)px;
                }
            }
        }
    }
    unsigned long black = BlackPixel(d, g_disp.screen), white = WhitePixel(d, g_disp.screen);
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        // Keep the screen's black and white at their usual pixels.
        if ((long)black == last + 1) {
            XColor k = xcolor(0, 0, 0);
            if (XAllocColor(d, priv, &k)) last = (long)k.pixel;
        }
        if ((long)white == last + 1) {
            XColor w = xcolor(65535, 65535, 65535);
            if (XAllocColor(d, priv, &w)) last = (long)w.pixel;
        }
        XColor c = table_colour(s, i);
        if (XAllocColor(d, priv, &c)) {
            g_disp.pixels[i] = c.pixel;
            last = (long)c.pixel;
        } else {
            g_disp.pixels[i] = black;
        }
    }
    recolour_cursors(d, s);
    XInstallColormap(d, priv);
    g_disp.colormap = priv;
}

} // namespace

void color_setup_table(int)
{
    Display* d = g_session.display;
    int scr = g_disp.screen;
    Visual* vis = DefaultVisual(d, scr);
    int cls = vis->c_class;
    int entries = vis->map_entries;
    g_disp.visual = vis;
    g_disp.colormap = DefaultColormap(d, scr);

    bool known = cls == StaticGray || cls == GrayScale || cls == StaticColor || cls == TrueColor ||
                 cls == PseudoColor || cls == DirectColor;
    if (entries == 2 || !known) {
        // Two colours: levels below zero black, the rest white.
        for (int i = 0; i < COLOUR_COUNT; ++i) g_disp.pixels[i] = i <= 31 ? BlackPixel(d, scr) : WhitePixel(d, scr);
        ColourSet mono;
        mono.arrow_fg = mono.cross_fg = Rgb16{65535, 65535, 65535};
        recolour_cursors(d, mono);
        return;
    }
    ColourSet set;
    if (cls == StaticGray || cls == GrayScale) {
        color_grey_table(set);
    } else {
        std::string home = trim_right(sys_get_home());
        color_read_file(set, home + "/.orvucolor", datadir_path("orvucolor"));
    }
    bool dynamic = cls == GrayScale || cls == PseudoColor || cls == DirectColor;
    if (!dynamic || entries <= 64) {
        alloc_each(d, g_disp.colormap, set);
        recolour_cursors(d, set);
        return;
    }
    // Dynamic with room to spare: all 65 must fit, or the map is private.
    std::vector<unsigned long> got;
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        XColor c = table_colour(set, i);
        if (!XAllocColor(d, g_disp.colormap, &c)) break;
        got.push_back(c.pixel);
    }
    recolour_cursors(d, set);
    if ((int)got.size() == COLOUR_COUNT) {
        for (int i = 0; i < COLOUR_COUNT; ++i) g_disp.pixels[i] = got[(size_t)i];
        return;
    }
    if (!got.empty()) XFreeColors(d, g_disp.colormap, got.data(), (int)got.size(), 0);
    alloc_private(d, vis, entries, set);
}
