// The readers that depend on the current data: frequencies in Hz against a
// spectral width, coordinates in a unit along an axis, and windows.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "gui/point_stack.hpp"
#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

// Asks for values tied to the current data, showing the present value as the default and
// converting the answer before it is stored. Frequencies are scaled between internal units and Hz
// by the spectral width, so with a width of 1000 an internal 3141.59 is offered as about 500. A
// window is built from coordinate reads, one per limit, then adjusted for parity and checked
// against the data size. A non-zero status stops the sequence at once, so limits read before it
// keep their new values.
int param_get_hertz(float& value, float specw)
{
    if (specw == 0.0f) {
        msg_error("Spectral width should not be null");
        value = SPECW_UNIT;
        return ST_ERROR;
    }
    float hz = value * specw * 0.00015915494f;
    if (param_get_real(hz) != ST_OK) {
        value = SPECW_UNIT;
        return ST_ERROR;
    }
    // A frequency that overflows in the internal unit is refused like one
    // that overflows when read: the value stays.
    const float v = hz * SPECW_UNIT / specw;
    if (!std::isfinite(v)) {
        msg_print("*** error in reading");
        return ST_ERROR;
    }
    value = v;
    return ST_OK;
}

int param_get_coordinate(int& index, int axis)
{
    const AxisDesc a = unit_axis(axis);
    // The default carries no unit letter, so accepting it gives the same index back through the
    // default case below.
    std::string word = std::to_string(index);
    int st = param_get_string(word);
    if (st != ST_OK) return st;
    word = upper(trim(word));
    // Upper-casing first lets "3.5p" work like "3.5P": the letter picks the conversion and only
    // "3.5" goes to the evaluator. An empty word gets a blank as its unit, which keeps back() off
    // an empty string.
    char unit = word.empty() ? ' ' : word.back();
    std::string number_text = word;
    if (unit == 'H' || unit == 'P' || unit == 'S' || unit == 'I') number_text.pop_back();
    double number = 0;
    st = expr_text_to_number(number_text, number);
    if (st != ST_OK) return st;

    int32_t result = 0;
    switch (unit) {
    case 'H': st = unit_hz_to_int_index(number, a.n, a.sw, a.off, result); break;
    case 'P': st = unit_ppm_to_int_index(number, a.n, a.sw, a.off, a.f, result); break;
    case 'S': st = unit_seconds_to_int_index(number, a.sw, result); break;
    default:
        if (!std::isfinite(number)) {
            st = ST_ERROR;
            break;
        }
        result = (int32_t)std::clamp(std::trunc(number), (double)INT32_MIN, (double)INT32_MAX);
        break;
    }
    if (st != ST_OK) {
        msg_error("error with value");
        return ST_ERROR;
    }
    // Stored only here, so a failed answer leaves the caller's index as it was.
    index = result;
    return ST_OK;
}

int param_get_window(int& col_lo, int& row_lo, int& col_hi, int& row_hi)
{
    const int dim = g_spec.dim;
    if (dim == 1) {
        const int size = g_spec.si1_1d;
        int row_lo_unused = 0, row_hi_unused = 0;
        // Two clicked points give the defaults (and are used up); else the
        // defaults are clipped to the data.
        if (!point_take_window(g_points, col_lo, row_lo_unused, col_hi, row_hi_unused)) {
            col_lo = std::min(col_lo, size - 2);
            col_hi = std::min(col_hi, size);
        }
        param_push_prompt("enter left point");
        int st = param_get_coordinate(col_lo, 1);
        if (st != ST_OK) return st;
        param_push_prompt("enter right point");
        // Matters for clicked points, which skipped the clipping above.
        col_hi = std::min(col_hi, size);
        st = param_get_coordinate(col_hi, 1);
        if (st != ST_OK) return st;
        if (g_spec.itype_1d == 1) {
            // Type 1 data keeps whole pairs (1,2), (3,4): the left limit becomes odd and the right
            // one even, so 10 to 21 turns into 11 to 22.
            if (col_lo % 2 == 0) col_lo += 1;
            // INT_MAX is past the data either way; one more would overflow.
            if (col_hi % 2 != 0 && col_hi < INT_MAX) col_hi += 1;
        }
        // Tested after the parity step, which can shrink a window: 4 to 5 becomes 5 to 6 and
        // fails, as at least three points are needed.
        bool valid = col_lo > 0 && col_lo <= size - 2 && col_hi > 2 && col_hi <= size && col_lo + 1 < col_hi;
        if (!valid) {
            msg_print("*** error with window");
            col_lo = 1;
            col_hi = size;
            return ST_ERROR;
        }
        return ST_OK;
    }
    // Any other dimension succeeds with all four limits untouched.
    if (dim != 2 && dim != 3) return ST_OK;

    // A window of a plane: the 2D sizes serve for 2D and 3D data.
    const int si1 = g_spec.si1_2d;
    const int si2 = g_spec.si2_2d;
    if (!point_take_window(g_points, col_lo, row_lo, col_hi, row_hi)) {
        col_lo = std::min(col_lo, si2 - 2);
        row_lo = std::min(row_lo, si1);
        col_hi = std::min(col_hi, si2 - 2);
        row_hi = std::min(row_hi, si1);
    }
    param_push_prompt("enter lower left corner coordinates (row,col)");
    // Row before column, as the question says; the axis number selects the scale used for H, P and
    // S answers.
    int st = param_get_coordinate(row_lo, 1);
    if (st != ST_OK) return st;
    st = param_get_coordinate(col_lo, 2);
    if (st != ST_OK) return st;
    col_hi = std::min(col_hi, si2);
    row_hi = std::min(row_hi, si1);
    param_push_prompt("enter upper right corner coordinates");
    st = param_get_coordinate(row_hi, 1);
    if (st != ST_OK) return st;
    st = param_get_coordinate(col_hi, 2);
    if (st != ST_OK) return st;
    // This call takes rows before columns, unlike the parameter list here; all are int, so a swap
    // would compile.
    param_fix_window_parity(row_lo, col_lo, row_hi, col_hi, spec_itype(dim));
    bool valid = row_lo > 0 && row_lo <= si1 - 2 && col_lo > 0 && col_lo <= si2 - 2 && row_hi > 2 &&
                 row_hi <= si1 && col_hi > 2 && col_hi <= si2 && row_lo + 1 < row_hi && col_lo + 1 < col_hi;
    if (!valid) {
        msg_print("*** error with window");
        // A refused window becomes the whole plane, though the status still reports the error.
        row_lo = col_lo = 1;
        row_hi = si1;
        col_hi = si2;
        return ST_ERROR;
    }
    return ST_OK;
}
