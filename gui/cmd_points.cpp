// The point stack commands: POINT_PUSH, POINT_POP, POINT_INPUT,
// POINT_CLEAR, and MONOPOINT, which waits for a click in a display window.
#include <span>

#include "data/spectral.hpp"
#include "gui/gui.hpp"
#include "gui/mouse.hpp"
#include "gui/point_stack.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

int cmd_point_push()
{
    switch (point_push(g_points)) {
    case PointPush::full: return interp_fail("Point stack full");
    case PointPush::empty: return interp_fail("Point stack empty");
    case PointPush::ok: break;
    }
    return ST_OK;
}

int cmd_point_pop()
{
    point_pop(g_points);
    return ST_OK;
}

int cmd_point_clear()
{
    g_points.npoint = 0;
    return ST_OK;
}

// The prompts offer entry 1, or 1 on an empty stack.
int read_index(const char* prompt, int32_t offered, int& value)
{
    value = g_points.npoint > 0 ? offered : 1;
    param_push_prompt(prompt);
    return param_get_int(value);
}

int cmd_point_input()
{
    const int dim = g_spec.dim;
    if (dim == 1) {
        int x = 0;
        if (read_index("Enter point coordinates ", g_points.pointx[0], x) != ST_OK)
            return interp_fail("Error in reading.");
        point_store(g_points, x, 1);
        return ST_OK;
    }
    if (dim == 2) {
        int f1 = 0, f2 = 0;
        if (read_index("Enter point coordinates in F1   ", g_points.pointy[0], f1) != ST_OK ||
            read_index("Enter point coordinates in F2   ", g_points.pointx[0], f2) != ST_OK)
            return interp_fail("Error in reading.");
        point_store(g_points, f2, f1);
        return ST_OK;
    }
    return dc_fail_dim(dim);
}

int cmd_monopoint()
{
    if (g_gui.config_graph != 1) return interp_fail("Command not available.");
    // Only a click in a window of the current dimension ends the wait.
    if (disp_find_current_window(g_spec.dim) < 0) return interp_fail("Display must be on");
    switch (disp_wait_click()) {
    case WaitClick::clicked: return ST_OK;
    case WaitClick::no_window: return interp_fail("Display must be on");
    case WaitClick::interrupted: return ST_OK;   // the interpreter reports the Control-C
    }
    return ST_OK;
}

const CommandRow kCommands[] = {
    {"MONOPOINT", cmd_monopoint},
    {"POINT_PUSH", cmd_point_push},
    {"POINT_POP", cmd_point_pop},
    {"POINT_INPUT", cmd_point_input},
    {"POINT_CLEAR", cmd_point_clear},
};

} // namespace

std::span<const CommandRow> point_commands() { return kCommands; }
