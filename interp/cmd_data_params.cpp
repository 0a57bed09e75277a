// Commands that set the spectral parameters of the current data or report
// on it without changing it: UNIT, ITYPE, ABSMAX, SPECW, OFFSET, FREQ, MAX
// and WINDOW.
#include <algorithm>
#include <cmath>
#include <span>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/peaks.hpp"

namespace {

int fail_reading() { return interp_fail("Error in reading."); }

// Reads n reals into values; the fields change only when all were read.
int read_reals(float* const* fields, int n)
{
    // Room for three values, so n must not exceed 3; the callers pass one field per axis.
    float values[3];
    for (int i = 0; i < n; ++i) {
        // The present value of the field is what param_get_real starts from, which makes it the
        // default.
        values[i] = *fields[i];
        if (param_get_real(values[i]) != ST_OK) return ST_ERROR;
    }
    for (int i = 0; i < n; ++i) *fields[i] = values[i];
    return ST_OK;
}

int cmd_unit()
{
    param_push_prompt("Enter Unit value");
    // Read into a copy, so that a failed answer leaves g_unit as it was.
    std::string unit = g_unit.text;
    if (param_get_unit(unit) != ST_OK) return fail_reading();
    g_unit.text = unit;
    return ST_OK;
}

// The accepted range runs from 0 to a limit that depends on the dimension. A failed read and a
// value out of range end with the same message, and the stored type is then unchanged.
int cmd_itype()
{
    const int dim = g_spec.dim;
    int32_t& itype = spec_itype(dim);
    const int old = itype;
    param_push_prompt("Do you know what you're doing ?");
    int value = old;
    if (param_get_int(value) != ST_OK || value < 0 || value > spec_itype_limit(dim)) {
        itype = old;
        return interp_fail("error with value");
    }
    itype = value;
    // Asks for a redraw only when the type really changed, and not in 3D.
    if (value != old && dim != 3) g_windows.refresh = 1;
    return ST_OK;
}

// Sets the recorded maximum by hand; the data are not looked at. Zero is accepted and negative
// values are refused.
int cmd_absmax()
{
    const float old = g_spec.absmax;
    param_push_prompt("Value of maximum point of the data");
    float value = old;
    if (param_get_real(value) != ST_OK) return fail_reading();
    if (value < 0) return interp_fail("error with value: should be positive");
    // A new maximum more than 1e8 times larger or smaller than the old one is refused: from 1, the
    // value 5e7 passes and 2e8 does not. The test is skipped when either is 0, as no ratio exists
    // then. In double precision the products cannot overflow, even for the largest float.
    if (old != 0 && value != 0) {
        const double a = std::fabs((double)old), b = std::fabs((double)value);
        if (a > 1e8 * b || b > 1e8 * a) return interp_fail("error with value");
    }
    g_spec.absmax = value;
    if (value != old) g_windows.refresh = 1;
    return ST_OK;
}

// The fields are listed in the order the user types them, F1 first. read_reals stores them
// together, so a failure on the second width leaves the first one unchanged too.
int cmd_specw()
{
    SpectralParams& s = g_spec;
    int st = ST_OK;
    if (s.dim == 1) {
        param_push_prompt("Enter Spectral width");
        float* f[] = {&s.specw_1d};
        st = read_reals(f, 1);
    } else if (s.dim == 2) {
        param_push_prompt("Enter Spectral widths in F1 and F2");
        float* f[] = {&s.specw_1_2d, &s.specw_2_2d};
        st = read_reals(f, 2);
    } else if (s.dim == 3) {
        param_push_prompt("Enter Spectral widths in F1, F2, F3");
        float* f[] = {&s.specw_1_3d, &s.specw_2_3d, &s.specw_3_3d};
        st = read_reals(f, 3);
    }
    // read_reals reports nothing itself, so the message is given here, once for all dimensions.
    return st == ST_OK ? ST_OK : fail_reading();
}

int cmd_offset()
{
    SpectralParams& s = g_spec;
    int st = ST_OK;
    if (s.dim == 1) {
        param_push_prompt("Enter offset of right-most point");
        float* f[] = {&s.offset_1d};
        st = read_reals(f, 1);
    } else if (s.dim == 2) {
        // Two prompt lines are pushed before the first read; both belong to the same question.
        param_push_prompt("Enter offset of upperright-most point");
        param_push_prompt("in F1 and F2");
        float* f[] = {&s.offset_1_2d, &s.offset_2_2d};
        st = read_reals(f, 2);
    } else if (s.dim == 3) {
        param_push_prompt("Enter offset of upperright-most point");
        param_push_prompt("in F1, F2, F3");
        float* f[] = {&s.offset_1_3d, &s.offset_2_3d, &s.offset_3_3d};
        st = read_reals(f, 3);
    }
    return st == ST_OK ? ST_OK : fail_reading();
}

// The 1H frequency is one value shared by all dimensions, while the nucleus frequencies are kept
// per dimension and axis. In 2D the command takes three answers: 1H, F1 and F2.
int cmd_freq()
{
    SpectralParams& s = g_spec;
    // Read everything first: a failed answer leaves the frequencies alone.
    float freq = s.freq;
    float axis[3] = {};
    static const char* kPrompts[] = {"Enter F1 nucleus frequency", "Enter F2 nucleus frequency",
                                     "Enter F3 nucleus frequency"};
    // Pointers to the fields of the current dimension, filled up to n, let one loop read them and
    // another store them.
    float* fields[3] = {};
    int n = 0;
    if (s.dim == 1) {
        fields[n++] = &s.freq_1d;
    } else if (s.dim == 2) {
        fields[n++] = &s.freq_1_2d;
        fields[n++] = &s.freq_2_2d;
    } else if (s.dim == 3) {
        fields[n++] = &s.freq_1_3d;
        fields[n++] = &s.freq_2_3d;
        fields[n++] = &s.freq_3_3d;
    }
    param_push_prompt("(All values are in MegaHertz)");
    param_push_prompt("Enter 1H frequency");
    if (param_get_real(freq) != ST_OK) return fail_reading();
    for (int i = 0; i < n; ++i) {
        param_push_prompt(s.dim == 1 ? "Enter nucleus frequency" : kPrompts[i]);
        axis[i] = *fields[i];
        if (param_get_real(axis[i]) != ST_OK) return fail_reading();
    }
    s.freq = freq;
    for (int i = 0; i < n; ++i) *fields[i] = axis[i];
    return ST_OK;
}

int cmd_max()
{
    const float* x = area_current();
    const int32_t n = g_work.current_size;
    // Both extremes start from the first point, so x[0] is read whatever the size is. They are
    // signed values: for data running from -9 to 4 the minimum reported is -9. absmax is not
    // changed.
    float lo = x[0], hi = x[0];
    int32_t ilo = 1, ihi = 1;
    vec_minmax(lo, hi, ilo, ihi, x, n);
    g_peak_params.max_1 = hi;
    g_peak_params.max_2 = lo;
    msg_print_real("value of maximum point: ", hi);
    msg_print_real("value of minimum point: ", lo);
    return ST_OK;
}

// WINDOW: one weight per point of each axis, the last axis first.
int cmd_window()
{
    const SpectralParams& s = g_spec;
    // All axes share one buffer, so their sizes add up. A 4 by 8 plane needs 12 weights: F2 takes
    // indices 0 to 7 and F1 takes 8 to 11.
    int64_t total = 0;
    if (s.dim == 1) total = s.si1_1d;
    else if (s.dim == 2) total = (int64_t)s.si1_2d + s.si2_2d;
    else if (s.dim == 3) total = (int64_t)s.si1_3d + s.si2_3d + s.si3_3d;
    if (total > kBuildProfile.mem_pro_1d) return interp_fail("Size too big for operation");

    // These starting values are the 1D case, which asks for no axis; 2D and 3D replace all three.
    int axis = 1;        // coordinate axis of the current dimension
    int64_t first = 0;   // weights of that axis start after this many
    int32_t size = s.si1_1d;
    if (s.dim == 3) {
        param_push_prompt("window in F1, F2, or F3");
        // The codes are 1, 2 and 4 for F1, F2 and F3, with F3 as the default. Another code, such
        // as 3, is refused, since one window belongs to one axis.
        int code = 4;
        if (param_get_axis_code(code) != ST_OK) return fail_reading();
        if (code == 1) {
            axis = 1, first = (int64_t)s.si3_3d + s.si2_3d, size = s.si1_3d;
        } else if (code == 2) {
            axis = 2, first = s.si3_3d, size = s.si2_3d;
        } else if (code == 4) {
            axis = 3, first = 0, size = s.si3_3d;
        } else {
            return interp_fail("error with value");
        }
    } else if (s.dim == 2) {
        param_push_prompt("Window in F1 or F2?");
        int code = 2;
        if (param_get_axis_code(code) != ST_OK) return fail_reading();
        if (code == 1) {
            axis = 1, first = s.si2_2d, size = s.si1_2d;
        } else if (code == 2) {
            axis = 2, first = 0, size = s.si2_2d;
        } else {
            return interp_fail("error with value");
        }
    }
    // From here on, index 0 is the first point of the chosen axis.
    float* w = window_buffer() + first;

    param_push_prompt("Enter window starting point (0 to reset):");
    int start = 1;
    if (param_get_coordinate(start, axis) != ST_OK || start < 0 || start > size) return fail_reading();
    if (start == 0) {
        // A reset gives weight 1 to the chosen axis only; the others keep theirs. A negative size
        // fills nothing.
        std::fill(w, w + std::max(size, 0), 1.0f);
        return ST_OK;
    }
    param_push_prompt("Enter window ending point:");
    // Three points by default, fewer at the edge: with 8 points, a start of 7 proposes 8.
    int end = std::min(start + 2, size);
    if (param_get_coordinate(end, axis) != ST_OK || end > size || end < start) return fail_reading();
    // Both ends are included and count from 1: 3 to 5 clears indices 2, 3 and 4. Weights outside
    // stay as they are, so successive windows add up until a reset.
    std::fill(w + (start - 1), w + end, 0.0f);
    return ST_OK;
}

const CommandRow kRows[] = {
    {"UNIT", cmd_unit},
    {"ITYPE", cmd_itype},
    {"ABSMAX", cmd_absmax},
    {"SPECW", cmd_specw},
    {"OFFSET", cmd_offset},
    {"FREQ", cmd_freq},
    {"MAX", cmd_max},
    {"WINDOW", cmd_window},
};

} // namespace

std::span<const CommandRow> data_param_commands() { return kRows; }
