// The stacked plot commands: its settings and STPL, which draws the rows
// of the 2D buffer on the screen or on a plot file.
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/stacked.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// Reads the stacked plot's settings into the shared g_display and g_plot, and draws the 2D buffer
// with them. The setting commands only store values; cmd_stpl copies those values into a
// StackedSettings when it runs, so a change shows at the next STPL. The functions report through
// their status, and stacked_commands hands out the table that ties command names to them.
int fail_reading() { return interp_fail("Error in reading."); }

// STSKIP, STSHIFT and STSKEW: a value that cannot be read fails the
// command and leaves the setting.
int cmd_stskip()
{
    int v = g_display.stskip;
    if (param_get_int(v) != ST_OK) return fail_reading();
    g_display.stskip = v;
    return ST_OK;
}

int cmd_stshift()
{
    float v = g_display.stshift;
    if (param_get_real(v) != ST_OK) return fail_reading();
    g_display.stshift = v;
    return ST_OK;
}

int cmd_stskew()
{
    float v = g_display.stskew;
    if (param_get_real(v) != ST_OK) return fail_reading();
    g_display.stskew = v;
    return ST_OK;
}

// The increment may equal the line height cy but not exceed it: with cy at 10, 10 is stored and
// 10.5 is refused with the old value kept.
int cmd_stdy()
{
    float v = g_display.stdy;
    if (param_get_real(v) != ST_OK) return fail_reading();
    if (v > g_plot.cy) return interp_fail("error with value");
    g_display.stdy = v;
    return ST_OK;
}

// STPL?: every setting of the stacked plot, each announced first.
int cmd_stpl_settings()
{
    // Each value is stored as soon as it is read, so a failure further on does not undo the
    // settings already given.
    auto real = [](const char* what, float& field) {
        msg_print(what);
        float v = field;
        if (param_get_real(v) != ST_OK) return false;
        field = v;
        return true;
    };
    // The || chain stops at the first value that cannot be read, and the later prompts are then
    // not printed.
    if (!real("Length of a single line (cx):", g_plot.cx) || !real("Height of the larger line (cy):", g_plot.cy) ||
        !real("Scaling factor (scale):", g_display.scale) ||
        !real("Increment between each line (stdy):", g_display.stdy))
        return fail_reading();
    // stskip is an int and the lambda takes a float field, so the same steps are written out here.
    msg_print("Skip every n-th line (stskip):");
    int skip = g_display.stskip;
    if (param_get_int(skip) != ST_OK) return fail_reading();
    g_display.stskip = skip;
    if (!real("Global shifting of the plot (stshift):", g_display.stshift) ||
        !real("Skewing of the horizontal line (stskew):", g_display.stskew))
        return fail_reading();
    return ST_OK;
}

int cmd_stpl()
{
    std::string out = "*PLOTTER";
    // The device is read before the data and the zoom are checked, so a read error is reported
    // ahead of either refusal.
    if (param_get_device(out) != ST_OK) return fail_reading();
    if (g_spec.dim != 2) return interp_fail("command available on 2D data only");
    if (g_zoom.zoom == 1) return interp_fail("Command not available.");
    StackedSettings s;
    s.scale = g_display.scale;
    s.stskip = g_display.stskip;
    s.stshift = g_display.stshift;
    s.stskew = g_display.stskew;
    s.cx = g_plot.cx;
    s.cy = g_plot.cy;
    s.stdy = g_display.stdy;
    const SpectralParams& p = g_spec;
    if (out == "*SCREEN") {
        // The window's slot comes back, 0 when it could not be opened.
        int device = -1;
        // The drawing call changes device, which is why it is a variable and is tested afterwards.
        plot_stacked(device, area_2d(), p.si1_2d, p.si2_2d, p.itype_2d, s);
        return device == 0 ? ST_ERROR : ST_OK;
    }
    if (out == "*PRINTER") return interp_fail("Output device not supported");
    int status = ST_OK;
    plot_open_file(CH_PLOT, out, status);
    if (status != ST_OK) return interp_fail("unable to open file");
    int device = CH_PLOT;
    plot_stacked(device, area_2d(), p.si1_2d, p.si2_2d, p.itype_2d, s);
    // The status of the command comes from closing the unit, so a file that was drawn but cannot
    // be closed properly still fails.
    return plot_close_unit(CH_PLOT) == ST_OK ? ST_OK : interp_fail("error in writing");
}

const CommandRow kRows[] = {
    {"STSKIP", cmd_stskip}, {"STSHIFT", cmd_stshift}, {"STSKEW", cmd_stskew},
    {"STDY", cmd_stdy},     {"STPL?", cmd_stpl_settings}, {"STPL", cmd_stpl},
};

} // namespace

std::span<const CommandRow> stacked_commands() { return kRows; }
