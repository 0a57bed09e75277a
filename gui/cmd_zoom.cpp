// The zoom commands: ZOOM sets the zoom window or turns it off, RZOOM
// exchanges it between the axes after a transposition.
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "gui/gui.hpp"
#include "gui/point_stack.hpp"
#include "gui/zoom.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

constexpr const char* kReadError = "Error in reading.";

// The 3D window: one axis read as a line, then the plane's two axes.
int read_window_3d()
{
    SpectralParams& s = g_spec;
    const int axis = s.plane_axis;
    if (axis < 1 || axis > 3) return interp_fail("Choose a plane first");
    int* z = g_zoom.zoom_3d;   // F1 low, F1 high, F2 low, F2 high, F3 low, F3 high
    const int sizes[3] = {s.si1_3d, s.si2_3d, s.si3_3d};
    const int axis_codes[3] = {1, 2, 4};

    param_push_prompt(" along axis F" + std::to_string(axis));
    // The line is checked against the size of its own axis, not against
    // whatever the 1D buffer holds.
    const int saved_size = s.si1_1d, saved_itype = s.itype_1d;
    s.si1_1d = sizes[axis - 1];
    s.itype_1d = param_axis_is_complex(axis_codes[axis - 1], s.itype_3d, 3);
    s.dim = 1;
    int unused_lo = 1, unused_hi = 1;
    int st = param_get_window(z[2 * (axis - 1)], unused_lo, z[2 * (axis - 1) + 1], unused_hi);
    s.si1_1d = saved_size;
    s.itype_1d = saved_itype;
    s.dim = 3;
    if (st != ST_OK) return interp_fail(kReadError);

    // Columns and rows of the plane perpendicular to the axis.
    static const char* const kPlane[3] = {" on F23 plane", " on F13 plane", " on F12 plane"};
    const int col_axis[3] = {3, 3, 2}, row_axis[3] = {2, 1, 1};
    int* col = z + 2 * (col_axis[axis - 1] - 1);
    int* row = z + 2 * (row_axis[axis - 1] - 1);
    param_push_prompt(kPlane[axis - 1]);
    // Likewise the plane is checked against the cube's own sizes and types.
    const int saved_si1 = s.si1_2d, saved_si2 = s.si2_2d, saved_itype_2d = s.itype_2d;
    const int t = s.itype_3d;
    const int plane_itype[3] = {t % 4, t % 2 + 2 * (t / 4), t / 2};
    s.si1_2d = sizes[row_axis[axis - 1] - 1];
    s.si2_2d = sizes[col_axis[axis - 1] - 1];
    s.itype_2d = plane_itype[axis - 1];
    s.dim = 2;
    st = param_get_window(col[0], row[0], col[1], row[1]);
    s.si1_2d = saved_si1;
    s.si2_2d = saved_si2;
    s.itype_2d = saved_itype_2d;
    s.dim = 3;
    if (st != ST_OK) return interp_fail(kReadError);
    return ST_OK;
}

int cmd_zoom()
{
    param_push_prompt("Zoom mode on (1) or off (0)?");
    int mark = g_zoom.zoom;
    // A failed read leaves 0: the zoom goes off and the reader's status ends the command.
    const int read = param_get_int(mark);
    if (mark == 1) {
        param_push_prompt("Enter zoom window coordinates:");
        int* z = g_zoom.zoom_2d;
        switch (g_spec.dim) {
        case 1: {
            int unused_lo = 1, unused_hi = 1;
            if (param_get_window(g_zoom.zoom_1d[0], unused_lo, g_zoom.zoom_1d[1], unused_hi) != ST_OK)
                return interp_fail(kReadError);
            break;
        }
        case 2:
            if (param_get_window(z[0], z[1], z[2], z[3]) != ST_OK) return interp_fail(kReadError);
            break;
        case 3:
            if (read_window_3d() != ST_OK) return ST_ERROR;
            break;
        default: break;
        }
        g_windows.refresh = 1;
        g_zoom.zoom = 1;
        g_points.npoint = 0;
        if (g_gui.config_graph) zoom_thumbnail_rectangle(1);
        return ST_OK;
    }
    if (mark == 0) {
        if (g_zoom.zoom != 0) g_windows.refresh = 1;
        g_zoom.zoom = 0;
        if (g_gui.config_graph) zoom_thumbnail_rectangle(0);
        return read;
    }
    return interp_fail("error with value");
}

int cmd_rzoom()
{
    const SpectralParams& s = g_spec;
    if (s.dim == 1) return dc_fail_dim(s.dim);
    if (g_zoom.zoom != 1) return interp_fail("Command available in zoom mode only");
    if (s.dim == 2) zoom_exchange_axes(g_zoom.zoom_2d, s.si1_2d, s.si2_2d, s.itype_2d);
    else if (s.dim == 3) zoom_exchange_axes(g_zoom.zoom_2d, s.si1_3d, s.si2_3d, s.itype_3d);
    if (g_gui.config_graph) zoom_thumbnail_rectangle(1);
    g_windows.refresh = 1;
    return ST_OK;
}

const CommandRow kCommands[] = {
    {"ZOOM", cmd_zoom},
    {"RZOOM", cmd_rzoom},
};

} // namespace

std::span<const CommandRow> zoom_commands() { return kCommands; }
