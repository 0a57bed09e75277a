// The commands that work on a peak table as a whole: PKSYM and PKPROJ,
// and the peak markers on the display windows (SHOWPEAK, SHOWPEAKS) and
// on a plot file (PLOTPEAKS).
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/plot_axes.hpp"
#include "gui/view3d.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/peak_tools.hpp"
#include "proc/peaks.hpp"
#include "proc/scratch.hpp"

namespace {

constexpr const char* kReading = "Error in reading.";
constexpr const char* kBadValue = "error with value";
constexpr const char* k2dOnly = "command available on 2D data only";

int read_tolerance(float& tol)
{
    param_push_prompt("Hertz tolerance ?");
    tol = 1.0f;
    return param_get_real(tol);
}

int cmd_pksym()
{
    if (g_spec.dim != 2) return interp_fail(k2dOnly);
    param_push_prompt("Remove (0) or add (1) non symmetrical values?");
    int mode = 1;
    if (param_get_int(mode) != ST_OK) return interp_fail(kReading);
    float tol;
    if (read_tolerance(tol) != ST_OK) return interp_fail(kReading);
    if ((mode != 0 && mode != 1) || !(tol >= 0.0f)) return interp_fail(kBadValue);
    int status = ST_OK;
    if (mode == 1) peak_symmetrize_add(status, tol);
    else peak_symmetrize_remove(scratch_vector(), scratch_vector_size(), status, tol);
    return status == ST_OK ? ST_OK : interp_fail("Size too big for operation");
}

int cmd_pkproj()
{
    if (g_spec.dim != 2) return interp_fail(k2dOnly);
    param_push_prompt("Projection along f1 or f2?");
    int axis = 2;
    if (param_get_axis_code(axis) != ST_OK) return interp_fail(kReading);
    param_push_prompt("Choose Mean or Skyline (M/S)");
    std::string mode = "S";
    if (param_get_string(mode) != ST_OK) return interp_fail(kReading);
    mode = upper(trim(mode));
    float tol;
    if (read_tolerance(tol) != ST_OK) return interp_fail(kReading);
    if ((axis != 1 && axis != 2) || (mode != "M" && mode != "S") || !(tol >= 0.0f))
        return interp_fail(kBadValue);
    int status = ST_OK;
    peak_project_2d_to_1d(status, axis, mode[0], tol);
    return status == ST_OK ? ST_OK : interp_fail("Size too big for operation");
}

// ---- Peak markers ----------------------------------------------------------

constexpr const char* kEmpty = "Peak table empty !";
constexpr const char* kNoDisplay = "Display must be on";

// Marks in a window are crosses of this half size (window fractions), in
// the 3D window of this one (cube points).
constexpr float kWindowMark = 0.01f;
constexpr float kCubeMark = 1.0f;

int32_t peak_count()
{
    switch (g_spec.dim) {
    case 1: return g_pk1d.npk1d;
    case 2: return g_pk2d.npk2d;
    default: return g_pk3d.npk3d;
    }
}

// The 2D windows a 2D or 3D peak is marked in, image first; 0 when off.
int window_slot(int kind) { return g_windows.window_ids[kind]; }
bool any_2d_window() { return window_slot(2) != 0 || window_slot(3) != 0; }
bool cube_window() { return g_display.disp3d == 1; }

// Where the marks of the current dimension go; the failure, or ST_OK.
// SHOWPEAK finds the empty table already refused by its index check.
int check_windows()
{
    if (g_spec.dim == 1) return window_slot(1) != 0 ? ST_OK : interp_fail(kNoDisplay);
    if (peak_count() == 0) return interp_fail(kEmpty);
    if (g_spec.dim == 2 && !any_2d_window()) return interp_fail(kNoDisplay);
    return ST_OK;
}

// A mark in window slot in the SCOLOR pen, unless the peak is not placed.
void mark_in(int slot, int32_t i, float y_1d)
{
    if (slot == 0) return;
    draw_set_pen_colour(slot, g_display.scolor);
    float x = 0.0f, y = y_1d;
    if (peak_window_place(g_spec.dim, i, x, y)) draw_peak_marker(slot, x, y, kWindowMark, (int)i + 1);
    draw_set_pen_colour(slot, g_display.color);
}

// Marks peak i (from 0) of the current table on the open windows. In 1D
// the numbers of neighbouring peaks stand on three heights.
void mark_peak(int32_t i)
{
    const int number = (int)i + 1;
    if (g_spec.dim == 1) {
        mark_in(window_slot(1), i, 0.96f - 0.03f * (float)(number % 3));
        return;
    }
    if (g_spec.dim == 3 && cube_window()) {
        float x, y, z;
        if (peak_cube_place(i, x, y, z)) view3d_peak_marker(window_slot(10), x, y, z, kCubeMark, number);
        return;
    }
    // 2D, or a 3D peak in the plane that the 2D windows show.
    mark_in(window_slot(2), i, 0.0f);
    mark_in(window_slot(3), i, 0.0f);
}

int cmd_showpeak()
{
    param_push_prompt("Which peak to show :");
    int k = 1;
    if (param_get_int(k) != ST_OK) return interp_fail(kReading);
    if (k < 1 || k > peak_count()) return interp_fail(kBadValue);
    if (check_windows() != ST_OK) return ST_ERROR;
    mark_peak(k - 1);
    return ST_OK;
}

int cmd_showpeaks()
{
    const int32_t n = peak_count();
    if (n == 0) return interp_fail(kEmpty);
    if (check_windows() != ST_OK) return ST_ERROR;
    for (int32_t i = 0; i < n; ++i) mark_peak(i);
    return ST_OK;
}

// A cross and the number of every peak, in cm of the plot box; peaks off
// the box (outside the zoom window) are left out.
void plot_peaks(float half)
{
    const float cx = g_plot.cx, cy = g_plot.cy;
    const int32_t n = peak_count();
    for (int32_t i = 0; i < n; ++i) {
        const int number = (int)i + 1;
        float x = 0.0f, y = 0.0f;
        if (!peak_window_place(g_spec.dim, i, x, y)) continue;
        x *= cx;
        // 1D: the numbers above the box, on three heights.
        y = g_spec.dim == 1 ? cy + 0.5f * (float)(number % 3) : y * cy;
        if (!(x >= 0.0f && x <= cx)) continue;
        if (g_spec.dim != 1 && !(y >= 0.0f && y <= cy)) continue;
        plot_peak_marker(CH_PLOT, x, y, half, number);
    }
}

int cmd_plotpeaks()
{
    param_push_prompt("size of the cross to plot (in cm) :");
    float size = 0.1f;
    if (param_get_real(size) != ST_OK) return interp_fail(kReading);
    const float half = std::fabs(0.5f * size);
    std::string device = "*PLOTTER";
    if (param_get_device(device) != ST_OK) return interp_fail(kReading);
    if (device.rfind("*PR", 0) == 0 || device.rfind("*S", 0) == 0)
        return interp_fail("Output device not supported");
    int status = ST_OK;
    plot_open_file(CH_PLOT, device, status);
    if (status != ST_OK) return interp_fail("unable to open file");
    if (g_spec.dim != 3 && peak_count() == 0) {
        plot_close_unit(CH_PLOT);
        return interp_fail(kEmpty);
    }
    plot_peaks(half);
    return plot_close_unit(CH_PLOT) == ST_OK ? ST_OK : interp_fail("error in writing");
}

const CommandRow kRows[] = {
    {"PKSYM", cmd_pksym},         {"PKPROJ", cmd_pkproj},     {"SHOWPEAK", cmd_showpeak},
    {"SHOWPEAKS", cmd_showpeaks}, {"PLOTPEAKS", cmd_plotpeaks},
};

} // namespace

std::span<const CommandRow> peak_tool_commands() { return kRows; }
