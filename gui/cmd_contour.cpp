// FPLOT, the contour segment file of the current 2D data (or of the plane
// in the 2D buffer), and SHOWC, the joined 2D file drawn from the cache.
#include <cstdio>
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "files/joined.hpp"
#include "files/new_file.hpp"
#include "gui/contour.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/format.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

int cmd_fplot()
{
    const int dim = g_spec.dim;
    if (dim != 2 && dim != 3) return interp_fail("Command not available in dim " + ld_int(dim));
    if ((dim == 2 ? g_spec.itype_2d : g_spec.itype_3d) != 0)
        return interp_fail("Data-set of wrong itype for operation");
    std::string name = "*PLOTTER";
    if (param_get_device(name) != ST_OK) return interp_fail("Error in reading.");
    if (name == "*SCREEN" || name.rfind("*PR", 0) == 0) return interp_fail("Output device not supported");
    // Always a new file; "*PLOTTER" is taken as it stands.
    if (!channel_open(CH_FPLOT, name, "wbx")) return interp_fail("unable to open file");
    if (dim == 3 && g_spec.absmax == 0.0f) contour_search_absmax_3d();
    const ZoomState& z = g_zoom;
    std::FILE* fp = channel(CH_FPLOT).fp;
    const FileId id = file_id_of(fileno(fp));
    contour_write_segments(fp, g_spec.si1_2d, g_spec.si2_2d, area_2d(), g_spec.absmax, g_display.scale,
                           g_spec.itype_2d, g_display.level, g_display.sign, g_display.loga, z.zoom, z.zoom_2d[1],
                           z.zoom_2d[0], z.zoom_2d[3], z.zoom_2d[2]);
    bool ok = std::fflush(fp) == 0 && !std::ferror(fp);
    ok = std::fclose(fp) == 0 && ok;
    channel(CH_FPLOT).fp = nullptr;
    channel_close(CH_FPLOT);
    if (ok) return ST_OK;
    // A segment file cut short would read as a map with fewer lines.
    file_remove_created(name, id);
    return interp_fail("error in writing");
}

float ppm_2d(int index, int axis)
{
    float ppm = 0.0f;
    if (axis == 1)
        unit_index_to_ppm(index, g_spec.si1_2d, g_spec.specw_1_2d, g_spec.offset_1_2d, g_spec.freq_1_2d, ppm);
    else
        unit_index_to_ppm(index, g_spec.si2_2d, g_spec.specw_2_2d, g_spec.offset_2_2d, g_spec.freq_2_2d, ppm);
    return ppm;
}

int cmd_showc()
{
    if (g_joined.c_joined == 0) return interp_fail("No currently joined data-set");
    if (joined_values_usable() != ST_OK) return ST_ERROR;
    const int slot = g_windows.window_ids[3];
    if (slot == 0) return interp_fail("Display must be on");
    // The window of the 2D buffer (or its zoom window), in ppm.
    const ZoomState& z = g_zoom;
    const bool zoom = z.zoom == 1;
    const int f1_low = zoom ? z.zoom_2d[1] : 1, f1_high = zoom ? z.zoom_2d[3] : g_spec.si1_2d;
    const int f2_low = zoom ? z.zoom_2d[0] : 1, f2_high = zoom ? z.zoom_2d[2] : g_spec.si2_2d;
    contour_show_joined(slot, g_display.scale, g_display.level, g_display.sign, g_display.loga, g_display.ccolor,
                        ppm_2d(f1_low, 1), ppm_2d(f2_low, 2), ppm_2d(f1_high, 1), ppm_2d(f2_high, 2),
                        g_display.clear);
    return ST_OK;
}

const CommandRow kRows[] = {
    {"FPLOT", cmd_fplot},
    {"SHOWC", cmd_showc},
};

} // namespace

std::span<const CommandRow> contour_commands() { return kRows; }
