// The commands that work on a peak table as a whole: PKSYM and PKPROJ.
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/peak_tools.hpp"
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

const CommandRow kRows[] = {
    {"PKSYM", cmd_pksym},
    {"PKPROJ", cmd_pkproj},
};

} // namespace

std::span<const CommandRow> peak_tool_commands() { return kRows; }
