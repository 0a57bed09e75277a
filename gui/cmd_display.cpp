// The display commands: switching the 1D, 2D image and contour displays,
// their colours, and the settings the refresh draws with.
#include <cmath>
#include <span>

#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// Reads the parameters of the display commands, checks them and stores them in g_display, then
// either acts on a window at once or sets g_windows.refresh to ask for a redraw. The three on/off
// commands share switch_display, which works from a constant description of each display. The
// window slots in g_windows.window_ids link the commands: a switch fills a slot when it opens a
// window, and the colour commands look the slot up and refuse when it is 0. The handlers are
// handed out through the table at the end.
constexpr const char* kNotAvailable = "Command not available.";
constexpr const char* kReadError = "Error in reading.";
constexpr const char* kBadValue = "error with value";

// The window of each display switch and how it opens.
struct DisplaySwitch {
    const char* off_prompt;
    const char* on_prompt;
    // A pointer to member, so that one function can read and set whichever switch field of
    // g_display the description names.
    int DisplayParams::*field;
    int kind;   // slot index in DisplayWindows
    int (*open)();
};

int open_1d() { return disp_open_1d_window(16.8f, 8.4f, "1D Display"); }
// The image window takes the plot box size as it stands at the moment of opening; the contour
// window has a fixed size.
int open_image() { return disp_open_2d_window(g_plot.cx, g_plot.cy, "2D Display", 1); }
int open_contour() { return disp_open_2d_window(15.0f, 15.0f, "Contour Plot", 2); }

const DisplaySwitch kDisp1d{"(0) turn 1D display off.", "(1) turn 1D display on.", &DisplayParams::disp1d, 1,
                            open_1d};
const DisplaySwitch kDisp2d{"(0) turn 2D display off.", "(1) turn 2D display on.", &DisplayParams::disp2d, 2,
                            open_image};
const DisplaySwitch kCdisp2d{"(0) turn contour plot off.", "(1) turn contour plot on.", &DisplayParams::cdisp2d,
                             3, open_contour};

// Compares the old switch value with the wanted one and acts on a change: 0 to 1 opens, 1 to 0
// closes. Asking for the state already held opens and closes nothing. The new value is stored
// after the window work, so a failed opening cannot leave the switch at 1.
int switch_display(const DisplaySwitch& d)
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    int& value = g_display.*d.field;
    const int old = value;
    param_push_prompt(d.off_prompt);
    param_push_prompt(d.on_prompt);
    // A value that cannot be read leaves the display as it was.
    int wanted = old;
    if (param_get_int(wanted) != ST_OK) return interp_fail(kReadError);
    if (wanted != 0 && wanted != 1) return interp_fail(kBadValue);
    // A reference into the table, so the result of d.open() is recorded there directly.
    int& slot = g_windows.window_ids[d.kind];
    if (old == 0 && wanted == 1) {
        // The 1D window may still be open for another user of it.
        if (d.kind != 1 || slot == 0) slot = d.open();
        // Slot 0 means that there is no window.
        if (slot == 0) {
            value = 0;
            return interp_fail("Unable to open window");
        }
        g_windows.refresh = 1;
    } else if (old == 1 && wanted == 0) {
        disp_close_window(slot);
    }
    value = wanted;
    // Runs after the new value is stored, so it already sees the switch in its new state.
    if (d.kind == 1) disp_show_all();
    return ST_OK;
}

int cmd_disp1d() { return switch_display(kDisp1d); }
int cmd_disp2d() { return switch_display(kDisp2d); }
int cmd_cdisp2d() { return switch_display(kCdisp2d); }

int cmd_clear()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    param_push_prompt("Clear mode 1/0");
    int v = g_display.clear;
    // Unlike the colour settings, an unreadable value here does not keep the old mode: it falls
    // back to 1, as an out-of-range one does.
    if (param_get_int(v) != ST_OK || v < 0 || v > 1) {
        g_display.clear = 1;
        return interp_fail(kReadError);
    }
    g_display.clear = v;
    return ST_OK;
}

int read_colour_code(int& code)
{
    // The caller puts the value to offer in code before the call.
    param_push_prompt("Enter color index");
    param_push_prompt("1:white 2:red  3:yellow 4:green ");
    param_push_prompt("5:cian  6:blue 7:purple 8:black ");
    return param_get_int(code);
}

// Window 1..4 of COLOR and BCOLOR (4 the 3D window); its slot, or 0 after
// the failure was reported through status.
int read_colour_window(const char* prompt, int& status)
{
    param_push_prompt(prompt);
    int window = 1;
    if (param_get_int(window) != ST_OK || window < 1 || window > 4) {
        status = interp_fail(kReadError);
        return 0;
    }
    // Windows 1 to 3 are their own slot index, while 4 stands for index 10.
    const int slot = g_windows.window_ids[window == 4 ? 10 : window];
    // A slot number alone is not enough: a window whose width is 0 also counts as not displayed.
    if (slot == 0 || disp_window_width(slot) == 0) {
        status = interp_fail("Display must be on");
        return 0;
    }
    status = ST_OK;
    return slot;
}

int cmd_color()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    int code = g_display.color;
    if (read_colour_code(code) != ST_OK) return interp_fail(kReadError);
    int status = ST_OK;
    const int slot = read_colour_window("Enter window (1:disd1d 2:disp2d 3:contour 4:3D", status);
    if (slot == 0) return status;
    // Stored after the window has been found, so a refused window leaves the old colour in place.
    g_display.color = code;
    draw_set_pen_colour(slot, code);
    return ST_OK;
}

// Stores the colour without asking for a window or a redraw.
int cmd_scolor()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    int code = g_display.scolor;
    if (read_colour_code(code) != ST_OK) return interp_fail(kReadError);
    g_display.scolor = code;
    return ST_OK;
}

int cmd_ccolor()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    param_push_prompt("Contour plots in color (0/1)");
    int v = g_display.ccolor;
    if (param_get_int(v) != ST_OK) return interp_fail(kReadError);
    g_display.ccolor = v;
    return ST_OK;
}

int cmd_bcolor()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    // No setting holds the background colour, so the offer is 8, black in the prompt's list, at
    // each call.
    int code = 8;
    if (read_colour_code(code) != ST_OK) return interp_fail(kReadError);
    int status = ST_OK;
    const int slot = read_colour_window("Enter window (1:disp1d 2:disp2d 3:contour 4:3D", status);
    if (slot == 0) return status;
    draw_set_background_colour(slot, code);
    return ST_OK;
}

// SIGN and LEVEL: an integer in a range, reset to a default outside it;
// a change asks for a redraw (LEVEL only while contours are shown). One
// that cannot be read leaves the field.
int read_ranged(const char* prompt, int& field, int low, int high, int reset, bool redraw)
{
    param_push_prompt(prompt);
    int v = field;
    if (param_get_int(v) != ST_OK) return interp_fail(kReadError);
    // With LEVEL's range 1 to 64 and default 8, an entry of 100 sets the field to 8 and still
    // fails the command.
    if (v < low || v > high) {
        field = reset;
        return interp_fail(kBadValue);
    }
    // The comparison has to come before the assignment, or no change would ever be seen.
    if (v != field && redraw) g_windows.refresh = 1;
    field = v;
    return ST_OK;
}

int cmd_sign()
{
    return read_ranged("Plot Positive(1), Negative(-1) or Both (0) levels? ", g_display.sign, -1, 1, 0, true);
}

int cmd_level()
{
    return read_ranged("Number of contour levels :", g_display.level, 1, 64, 8, g_display.cdisp2d == 1);
}

int cmd_scale()
{
    param_push_prompt("Scale Value");
    float v = g_display.scale;
    if (param_get_real(v) != ST_OK) return interp_fail("Error in reading.");
    // Entering the same scale again asks for no redraw.
    if (v != g_display.scale) g_windows.refresh = 1;
    g_display.scale = v;
    return ST_OK;
}

int cmd_loga()
{
    param_push_prompt("Spacing between contour levels (1=equidistant)");
    float v = g_display.loga;
    if (param_get_real(v) != ST_OK) return interp_fail("Error in reading.");
    // Written as a negated test so that a NaN is refused as well; 1 itself passes and gives
    // equidistant levels.
    if (!(v >= 1.0f)) {
        g_display.loga = 1.0f;
        return interp_fail(kBadValue);
    }
    if (v != g_display.loga && g_display.cdisp2d == 1) g_windows.refresh = 1;
    g_display.loga = v;
    return ST_OK;
}

int cmd_ref()
{
    g_windows.refresh = 1;
    return ST_OK;
}

// Withdraws a redraw that is still pending, for example one that SCALE has just asked for. A later
// change of a setting can raise the flag again.
int cmd_unref()
{
    g_windows.refresh = 0;
    return ST_OK;
}

const CommandRow kCommands[] = {
    {"DISP1D", cmd_disp1d}, {"DISP2D", cmd_disp2d}, {"CDISP2D", cmd_cdisp2d}, {"CLEAR", cmd_clear},
    {"COLOR", cmd_color},   {"SCOLOR", cmd_scolor}, {"CCOLOR", cmd_ccolor},   {"BCOLOR", cmd_bcolor},
    {"SIGN", cmd_sign},     {"LEVEL", cmd_level},   {"SCALE", cmd_scale},     {"LOGA", cmd_loga},
    {"REF", cmd_ref},       {"UNREF", cmd_unref},
};

} // namespace

// The span points at a constant array with static lifetime, so it stays valid for the whole run.
std::span<const CommandRow> display_commands() { return kCommands; }
