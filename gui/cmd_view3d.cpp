// The 3D display commands: the view settings, the 3D window, and the cube
// drawn on the screen (REF3D) or on a plot file (PLOT3D).
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/view3d.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// Holds the 3D view settings, opens and closes the 3D window, and draws the cube in that window or
// on a plot file. The setting commands write g_view3d, and nothing is redrawn until REF3D or
// PLOT3D runs. Both of those load the view first, then pass view3d_draw_cube a CubeView that
// current_cube fills from the shared globals. DISP3D 1 must come before REF3D, while PLOT3D needs
// no window.
constexpr const char* kNotAvailable = "Command not available.";
constexpr const char* kDim3Only = "Available in dim 3 only";

int fail_reading() { return interp_fail("Error in reading."); }

// A value the reader refuses fails the command and leaves the setting.
int set_real(float& field)
{
    float v = field;
    if (param_get_real(v) != ST_OK) return fail_reading();
    field = v;
    return ST_OK;
}

// These six differ only in the field they pass by reference; set_real does the reading and
// storing, and puts no limit on the value.
int cmd_alpha() { return set_real(g_view3d.alpha); }
int cmd_beta() { return set_real(g_view3d.beta); }
int cmd_gama() { return set_real(g_view3d.gama); }
int cmd_scale3d() { return set_real(g_view3d.scale3d); }
int cmd_cz() { return set_real(g_view3d.cz); }
int cmd_znot() { return set_real(g_view3d.znot); }

// The three offsets change together, only when all three are read.
int cmd_offset3d()
{
    // Local copies hold the three values until the last read succeeds, so a failure on Z leaves X
    // and Y as they were too.
    float x = g_view3d.offset3d_x, y = g_view3d.offset3d_y, z = g_view3d.offset3d_z;
    param_push_prompt(" offset on X axis : ");
    if (param_get_real(x) != ST_OK) return fail_reading();
    param_push_prompt(" offset on Y axis : ");
    if (param_get_real(y) != ST_OK) return fail_reading();
    param_push_prompt(" offset on Z axis : ");
    if (param_get_real(z) != ST_OK) return fail_reading();
    g_view3d.offset3d_x = x;
    g_view3d.offset3d_y = y;
    g_view3d.offset3d_z = z;
    return ST_OK;
}

int cmd_axis3d()
{
    param_push_prompt("Contours in which direction ?");
    int code = g_view3d.axis3d;
    if (param_get_axis_code(code) != ST_OK) return fail_reading();
    g_view3d.axis3d = code;
    return ST_OK;
}

// Returns a reference, so assigning to window_3d() writes the slot in g_windows itself. A slot of
// 0 means that no window is open.
int& window_3d() { return g_windows.window_ids[10]; }

// Keeps the disp3d flag and the window slot in step: after a successful command they are 1 with a
// nonzero slot, or 0 with slot 0.
int cmd_disp3d()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    param_push_prompt("Open or close 3D display window (1/0)");
    int v = g_display.disp3d;
    if (param_get_int(v) != ST_OK) return fail_reading();
    if (v != 0 && v != 1) return interp_fail("error with value");
    g_display.disp3d = v;
    if (v == 0) {
        // Closing is skipped when the slot is already 0, so DISP3D 0 can be repeated.
        if (window_3d() != 0) view3d_close_window(window_3d());
        window_3d() = 0;
        return ST_OK;
    }
    // A window that is already open is kept, so a second DISP3D 1 does not open another and lose
    // the first slot.
    if (window_3d() == 0) {
        window_3d() = view3d_open_window(15.0f, 15.0f, "3D Display");
        if (window_3d() == 0) {
            // The flag was set before the window was tried; it goes back to 0 so that cmd_ref3d
            // refuses to draw without a window.
            g_display.disp3d = 0;
            return interp_fail("Unable to open window");
        }
    }
    return ST_OK;
}

// The current cube with the display settings.
CubeView current_cube(int device, int slot)
{
    const SpectralParams& s = g_spec;
    CubeView c;
    c.device = device;
    c.slot = slot;
    c.si1 = s.si1_3d;
    c.si2 = s.si2_3d;
    c.si3 = s.si3_3d;
    c.cube = area_3d();
    c.itype = s.itype_3d;
    c.scale = g_display.scale;
    c.axis3d = g_view3d.axis3d;
    c.cx = g_plot.cx;
    c.cy = g_plot.cy;
    c.cz = g_view3d.cz;
    c.level = g_display.level;
    c.sign = g_display.sign;
    c.loga = g_display.loga;
    c.ccolor = g_display.ccolor;
    c.zoom = g_zoom.zoom;
    // zoom_3d holds a low and a high for each axis in turn, so a = 1 (F2) takes entries 2 and 3.
    // The limits are copied whatever the zoom state, which travels beside them in c.zoom.
    for (int a = 0; a < 3; ++a) {
        c.low[a] = g_zoom.zoom_3d[2 * a];
        c.high[a] = g_zoom.zoom_3d[2 * a + 1];
    }
    c.clear = g_display.clear;
    return c;
}

int cmd_ref3d()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    if (g_spec.dim != 3) return interp_fail(kDim3Only);
    if (g_display.disp3d != 1) return interp_fail("3D display is not active");
    // The view is loaded from the settings before the drawing, or changes made since the last load
    // would not show.
    view3d_load_view();
    // Device 0 goes with a window slot here; cmd_plot3d passes the file unit with slot 0 instead.
    view3d_draw_cube(current_cube(0, window_3d()), g_spec.absmax);
    return ST_OK;
}

int cmd_plot3d()
{
    std::string out = "*PLOTTER";
    if (param_get_device(out) != ST_OK) return fail_reading();
    if (g_spec.dim != 3) return interp_fail(kDim3Only);
    // Both names are refused before the file is opened, so neither can end up as the name of a
    // plot file.
    if (out == "*SCREEN" || out == "*PRINTER") return interp_fail("Output device not supported");
    int status = ST_OK;
    plot_open_file(CH_PLOT, out, status);
    if (status != ST_OK) return interp_fail("unable to open file");
    view3d_load_view();
    CubeView c = current_cube(CH_PLOT, 0);
    // Changes this copy alone; the ccolor setting in g_display stays as it is for the next REF3D.
    c.ccolor = 0;
    view3d_draw_cube(c, g_spec.absmax);
    return plot_close_unit(CH_PLOT) == ST_OK ? ST_OK : interp_fail("error in writing");
}

const CommandRow kRows[] = {
    {"ALPHA", cmd_alpha},   {"BETA", cmd_beta},         {"GAMA", cmd_gama},     {"SCALE3D", cmd_scale3d},
    {"CZ", cmd_cz},         {"ZNOT", cmd_znot},         {"OFFSET3D", cmd_offset3d}, {"AXIS3D", cmd_axis3d},
    {"DISP3D", cmd_disp3d}, {"REF3D", cmd_ref3d},       {"PLOT3D", cmd_plot3d},
};

} // namespace

std::span<const CommandRow> view3d_commands() { return kRows; }
