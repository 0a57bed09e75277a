/*
 * Gives commands their common checks, axis input and redraw marks, built on the shared g_spec and
 * g_windows. A command typically reads its axes, tests its sizes, changes the data and then marks
 * the displays. Marking only sets a flag; execute_command does the redrawing later.
 */
#include "interp/data_cmd.hpp"

#include "data/spectral.hpp"
#include "gui/gui.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

int32_t dc_mem_1d() { return kBuildProfile.mem_pro_1d; }
int32_t dc_mem_2d() { return kBuildProfile.mem_pro_2d(); }
int32_t dc_mem_max() { return kBuildProfile.mem_max; }

int dc_fail_dim(int dim) { return interp_fail("Command not available in dim " + ld_int(dim)); }

void dc_data_changed()
{
    g_spec.absmax = 0;
    g_windows.refresh = 1;
}

void dc_refresh() { g_windows.refresh = 1; }

void dc_print_record(const std::string& record) { msg_print(record); }

// A power of two has a single set bit: 8 & 7 is 0, while 12 & 11 leaves 8.
bool dc_is_pow2(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

int dc_read_axis(const char* prompt, int& code)
{
    param_push_prompt(prompt);
    int read = code;
    if (param_get_axis_code(read) != ST_OK) return ST_ERROR;
    // F3 in 2D, say, names nothing the data have: a command given it would
    // do nothing, or only part of what was asked.
    const int axes = g_spec.dim == 3 ? 7 : g_spec.dim == 2 ? 3 : 1;
    // In 2D the mask is 3, so F13 (5) leaves bit 4 over and is refused.
    if ((read & ~axes) != 0) return ST_ERROR;
    code = read;
    return ST_OK;
}

int dc_axis_to_code(int axis) { return axis == 3 ? 4 : axis; }

void dc_show_1d() { disp_show_current_1d(); }
