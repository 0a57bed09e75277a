// The 3D Box without its widgets: the view settings it reads and writes,
// what each button does, and CHECK3D. The widgets are in box3d_x.cpp.
#include "gui/box3d.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "data/spectral.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/view3d.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// The two size factors are reciprocals, so a plus and then a minus bring the scale back to within
// rounding: 0.5 goes to 0.55 and returns to 0.5.
constexpr float kGrow = 1.1f;
constexpr float kShrink = 0.9090909090909091f;
constexpr float kShift = 0.1f;
// The outline drawn after a change: a cube of this many points a side.
constexpr int kOutlinePoints = 10;

struct Preset {
    float alpha, beta, gamma, offset;
};

// The angle buttons: which angle, and the step in degrees.
struct AngleStep {
    int angle;   // 0 alpha, 1 beta, 2 gamma
    float step;
};

// Returns a reference, so the caller's += changes the state itself. An index other than 0 or 1
// selects gamma.
float& angle_of(Box3DState& s, int angle) { return angle == 0 ? s.alpha : angle == 1 ? s.beta : s.gamma; }

// Replaces every view field with the program's current settings but leaves slot and scale_at_open,
// so Reset still finds the scale of the opening.
void reread(Box3DState& s)
{
    view3d_get_params(s.alpha, s.beta, s.gamma, s.scale3d, s.znot, s.offset_x, s.offset_y, s.offset_z, s.cx, s.cy,
                      s.cz);
}

void apply(const Box3DState& s)
{
    view3d_set_params(s.slot, s.alpha, s.beta, s.gamma, s.scale3d, s.znot, s.offset_x, s.offset_y, s.offset_z,
                      s.cx, s.cy, s.cz);
}

// The one offset goes to both x and y; offset_z, scale3d, znot and the box sizes stay as the state
// holds them.
void set_preset(Box3DState& s, const Preset& p)
{
    s.alpha = p.alpha;
    s.beta = p.beta;
    s.gamma = p.gamma;
    s.offset_x = s.offset_y = p.offset;
}

} // namespace

void view3d_get_params(float& alpha, float& beta, float& gamma, float& scale3d, float& znot, float& offset_x,
                       float& offset_y, float& offset_z, float& cx, float& cy, float& cz)
{
    const View3DParams& v = g_view3d;
    alpha = v.alpha;
    beta = v.beta;
    gamma = v.gama;
    scale3d = v.scale3d;
    znot = v.znot;
    offset_x = v.offset3d_x;
    offset_y = v.offset3d_y;
    offset_z = v.offset3d_z;
    cx = g_plot.cx;
    cy = g_plot.cy;
    cz = v.cz;
}

void view3d_set_params(int slot, float alpha, float beta, float gamma, float scale3d, float znot, float offset_x,
                       float offset_y, float offset_z, float cx, float cy, float cz)
{
    g_plot.cx = cx;
    g_plot.cy = cy;
    View3DParams& v = g_view3d;
    v.cz = cz;
    v.alpha = alpha;
    v.beta = beta;
    v.gama = gamma;
    v.scale3d = scale3d;
    v.znot = znot;
    v.offset3d_x = offset_x;
    v.offset3d_y = offset_y;
    v.offset3d_z = offset_z;
    // Takes no arguments, so the settings must already be in the globals at this point; called
    // earlier, it would work from the previous view.
    view3d_load_view();
    // Scale 0: the frame and its labels only, no data.
    CubeView c;
    c.device = 0;
    c.slot = slot;
    c.si1 = c.si2 = c.si3 = kOutlinePoints;
    c.cube = nullptr;
    c.itype = 0;
    c.scale = 0.0f;
    c.axis3d = 0;
    c.cx = cx;
    c.cy = cy;
    c.cz = cz;
    c.level = 1;
    c.sign = 1;
    c.loga = 1.0f;
    c.ccolor = 1;
    c.zoom = 0;
    c.clear = 1;
    float absmax = 1.0f;
    view3d_draw_cube(c, absmax);
}

Box3DState box_3d_initial_state(int slot)
{
    Box3DState s;
    s.slot = slot;
    reread(s);
    // Must follow reread: before it, scale3d is still the struct's default of 0.5.
    s.scale_at_open = s.scale3d;
    return s;
}

void box_3d_press(Box3DState& s, Box3DButton b)
{
    using B = Box3DButton;
    // In the order of the enumerators f1f2 to f123, because the index is the distance from f1f2.
    static constexpr Preset kPresets[4] = {
        {0.0f, -90.0f, -90.0f, 0.2f},   // F1+F2
        {0.0f, 0.0f, -90.0f, 0.2f},     // F1+F3
        {0.0f, 0.0f, 0.0f, 0.2f},       // F2+F3
        {150.0f, 145.0f, 45.0f, 0.5f},  // F1+2+3
    };
    // Indexed by the distance from alpha_minus10, four steps an angle: beta_plus1 is 6 further on
    // and finds {1, 1.0f}. Reordering the enumerators means reordering this table.
    static constexpr AngleStep kAngles[12] = {
        {0, -10.0f}, {0, -1.0f}, {0, 1.0f}, {0, 10.0f}, {1, -10.0f}, {1, -1.0f},
        {1, 1.0f},   {1, 10.0f}, {2, -10.0f}, {2, -1.0f}, {2, 1.0f}, {2, 10.0f},
    };
    switch (b) {
    case B::up: reread(s); s.offset_y += kShift; break;
    case B::down: reread(s); s.offset_y -= kShift; break;
    case B::left: reread(s); s.offset_x -= kShift; break;
    case B::right: reread(s); s.offset_x += kShift; break;
    case B::size_minus: reread(s); s.scale3d *= kShrink; break;
    case B::size_plus: reread(s); s.scale3d *= kGrow; break;
    // No reread here or for the presets, and apply stores all the fields: settings changed by a
    // command since the box last read them go back to the box's values.
    case B::size_reset: s.scale3d = s.scale_at_open; break;
    case B::f1f2:
    case B::f1f3:
    case B::f2f3:
    case B::f123: set_preset(s, kPresets[(int)b - (int)B::f1f2]); break;
    // Every button without a case of its own lands here, so a new one needs its case above, or its
    // number would index past the table or before it.
    default: {
        const AngleStep& a = kAngles[(int)b - (int)B::alpha_minus10];
        reread(s);
        angle_of(s, a.angle) += a.step;
        break;
    }
    }
    apply(s);
}

// Works on the state as held, without a reread; 0 becomes 1 and 250 becomes 100.
void box_3d_set_znot(Box3DState& s, int value)
{
    s.znot = (float)std::clamp(value, 1, 100);
    apply(s);
}

// The negated comparison sends NaN to 1 as well, and both limits are tested before the cast
// because converting a float outside int's range is undefined. 57.9 gives 57, 0.3 gives 1.
int box_3d_scale_start(float znot)
{
    // trunc, kept on the scale's own range.
    if (!(znot >= 1.0f)) return 1;
    if (znot >= 100.0f) return 100;
    return (int)znot;
}

// 155 is the width of the box's work area. On a screen 1280 wide x is 1125, or 970 with the Zoom
// Box open.
int box_3d_x(int screen_width, bool zoom_box_open) { return screen_width - (zoom_box_open ? 310 : 155); }

namespace {

int cmd_check3d()
{
    // All three refusals come before the prompt, so a refused command reads no parameter and
    // leaves an open box alone.
    if (g_gui.config_graph != 1) return interp_fail("Command not available.");
    if (g_spec.dim != 3) return interp_fail("Available in dim 3 only");
    if (g_display.disp3d != 1) return interp_fail("3D display is not active");
    param_push_prompt("Open or close 3D Box (1/0)");
    int v = box_3d_is_open() ? 1 : 0;
    if (param_get_int(v) != ST_OK) return interp_fail("Error in reading.");
    // A 1 while the box is open only raises it; a number other than 0 or 1 changes nothing and
    // still returns ST_OK.
    if (v == 1) box_3d_open(g_windows.window_ids[10]);
    else if (v == 0) box_3d_close();
    return ST_OK;
}

const CommandRow kRows[] = {{"CHECK3D", cmd_check3d}};

} // namespace

std::span<const CommandRow> box3d_commands() { return kRows; }
