// The zoom commands: ZOOM sets the zoom window or turns it off, RZOOM
// exchanges it between the axes after a transposition, ZM opens or closes
// the Zoom Box; SHOWLINE and SHOWTEXT draw over the current display at
// data coordinates.
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/point_stack.hpp"
#include "gui/zoom.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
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

constexpr const char* kNotAvailable = "Command not available.";

int cmd_zm()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    param_push_prompt("Open or close zoom box (1/0)");
    int v = box_zoom_is_open() ? 1 : 0;
    if (param_get_int(v) != ST_OK) return interp_fail(kReadError);
    if (v == 1) box_zoom_open();
    else if (v == 0) box_zoom_close();
    return ST_OK;
}

// The display window SHOWLINE and SHOWTEXT draw on, or 0 after the refusal
// was reported through status.
int show_window(int& status)
{
    status = ST_OK;
    const int dim = g_spec.dim;
    if (dim == 1 && g_display.disp1d == 1) return g_windows.window_ids[1];
    if (dim == 2) {
        if (g_display.cdisp2d == 1) return g_windows.window_ids[3];
        if (g_display.disp2d == 1) return g_windows.window_ids[2];
        status = interp_fail("Display must be on");
        return 0;
    }
    status = dc_fail_dim(dim);
    return 0;
}

// Index i as a fraction of the window low..high, at the middle of its point.
float window_fraction(int i, int low, int high)
{
    const int width = high - low + 1;
    if (width <= 0) return 0.0f;
    return ((float)i - (float)low + 0.5f) / (float)width;
}

// A data position as window fractions: x an F2 coordinate (1D: the point),
// y in 1D a height in percent, in 2D an F1 coordinate.
bool read_show_point(const char* x_prompt, float& fx, float& fy)
{
    const bool zoom = g_zoom.zoom == 1;
    param_push_prompt(x_prompt);
    int xi = 1;
    if (param_get_coordinate(xi, 2) != ST_OK) return false;
    if (g_spec.dim == 1) {
        fx = window_fraction(xi, zoom ? g_zoom.zoom_1d[0] : 1, zoom ? g_zoom.zoom_1d[1] : g_spec.si1_1d);
        param_push_prompt("Enter Y position (0-100%)");
        float percent = 10.0f;
        if (param_get_real(percent) != ST_OK) return false;
        fy = percent * 0.01f;
        return true;
    }
    const int* z = g_zoom.zoom_2d;   // F2 low, F1 low, F2 high, F1 high
    fx = window_fraction(xi, zoom ? z[0] : 1, zoom ? z[2] : g_spec.si2_2d);
    param_push_prompt("Enter Y position (in spectral coord)");
    int yi = 1;
    if (param_get_coordinate(yi, 1) != ST_OK) return false;
    fy = window_fraction(yi, zoom ? z[1] : 1, zoom ? z[3] : g_spec.si1_2d);
    return true;
}

// Draws in the SCOLOR pen, then puts the COLOR pen back and shows the window.
template <class Draw>
void draw_marks(int slot, Draw draw)
{
    draw_set_pen_colour(slot, g_display.scolor);
    draw();
    draw_set_pen_colour(slot, g_display.color);
    disp_show(slot);
}

int cmd_showline()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    int status = ST_OK;
    const int slot = show_window(status);
    if (status != ST_OK) return status;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!read_show_point("From X,Y position (in spectral coord)", x1, y1) ||
        !read_show_point("To X,Y position (in spectral coord) ", x2, y2))
        return interp_fail(kReadError);
    draw_marks(slot, [&] { draw_line(slot, x1, y1, x2, y2); });
    return ST_OK;
}

int cmd_showtext()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    int status = ST_OK;
    const int slot = show_window(status);
    if (status != ST_OK) return status;
    param_push_prompt("Enter string");
    std::string text = g_file_names.name;
    if (param_get_string(text) != ST_OK) return interp_fail(kReadError);
    text = trim_right(text);
    float x = 0, y = 0;
    if (!read_show_point("Enter X position (in spectral coord)", x, y)) return interp_fail(kReadError);
    draw_marks(slot, [&] { draw_text(slot, x, y, text); });
    return ST_OK;
}

const CommandRow kCommands[] = {
    {"ZOOM", cmd_zoom},
    {"RZOOM", cmd_rzoom},
    {"ZM", cmd_zm},
    {"SHOWLINE", cmd_showline},
    {"SHOWTEXT", cmd_showtext},
};

} // namespace

std::span<const CommandRow> zoom_commands() { return kCommands; }
