// Commands that change the values of the current data set without
// changing its shape: MULT, ADDBASE, EVALN, ABS, PLUS, MINUS, the DATA-area
// combinations ADDDATA, MINDATA, MAXDATA and MULTDATA, SYM and PROJ.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "data/mat.hpp"
#include "data/proj3d.hpp"
#include "data/spectral.hpp"
#include "data/stats.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/maxent.hpp"

namespace {

int fail_reading() { return interp_fail("Error in reading."); }

// The factor starts at 1, so the value offered at the prompt leaves the data as they are. A failed
// read returns before any word is touched.
int cmd_mult()
{
    param_push_prompt("multiply data-set by a scalar");
    float factor = 1.0f;
    if (param_get_real(factor) != ST_OK) return fail_reading();
    float* x = area_current();
    vec_scale(x, x, factor, g_work.current_size);
    // Scaling multiplies the largest magnitude by |factor|, so the maximum is derived without
    // another scan: 50 with a factor of -2 gives 100. An absmax of 0 stays 0.
    g_spec.absmax = std::fabs(factor * g_spec.absmax);
    dc_refresh();
    return ST_OK;
}

// Subtracts an offset from every word and keeps g_maxent.shift in step with what is left. The
// current shift is the value offered, so EVALN followed by ADDBASE with that value removes the
// measured mean.
int cmd_addbase()
{
    const float before = g_maxent.shift;
    param_push_prompt("enter vertical offset to substract:");
    float value = before;
    if (param_get_real(value) != ST_OK) return fail_reading();
    vec_add_constant(area_current(), -value, g_work.current_size);
    // The shift is now the offset still present in the data: with 5 before, subtracting 5 leaves 0
    // and subtracting 3 leaves 2.
    g_maxent.shift = before - value;
    dc_data_changed();
    return ST_OK;
}

// Measures the standard deviation and mean of a region and stores them as the MaxEnt noise and
// shift; the data are only read. Both results go to locals first, so a failed read keeps the
// former settings.
int cmd_evaln()
{
    const SpectralParams& s = g_spec;
    float sd = 0, mean = 0;
    if (s.dim == 1) {
        param_push_prompt("Enter points to calculate noise:");
        int lo = 1, row_lo = 1, hi = s.si1_1d, row_hi = 1;
        if (param_get_window(lo, row_lo, hi, row_hi) != ST_OK) return fail_reading();
        // Points are numbered from 1 and both ends count: 11 to 20 starts at word 10 of the area
        // and covers 10 points.
        stat_mean_sd(area_1d() + (lo - 1), hi - lo + 1, sd, mean);
    } else if (s.dim == 2) {
        if (stat_mean_sd_window(area_2d(), s.si1_2d, s.si2_2d, sd, mean) != ST_OK) return fail_reading();
    } else {
        return dc_fail_dim(s.dim);
    }
    g_maxent.noise = sd;
    g_maxent.shift = mean;
    msg_print_real("Noise value:", g_maxent.noise);
    msg_print_real("Overall offset:", g_maxent.shift);
    return ST_OK;
}

// itype 0 means real on all axes. The sign commands need this, because they treat each word as a
// value of its own and would otherwise alter the two parts of a complex point separately.
bool current_is_real() { return spec_itype(g_spec.dim) == 0; }

// absmax is not touched: dropping the signs leaves the largest magnitude as it was.
int cmd_abs()
{
    if (!current_is_real()) return interp_fail("dataset should be real, use REAL to change itype");
    float* x = area_current();
    vec_abs(x, x, g_work.current_size);
    dc_refresh();
    return ST_OK;
}

// PLUS keeps the positive part, MINUS the negative part; the maximum
// follows every new word.
int clip_sign(bool keep_positive)
{
    if (!current_is_real()) return interp_fail("dataset should be real, use REAL to change itype");
    float* x = area_current();
    // Starting from the old maximum, the result can grow but not shrink: words -9 and 4 with
    // absmax 9 become 0 and 4 under PLUS, and absmax stays 9. Under MINUS no word exceeds 0, so a
    // nonnegative absmax comes out unchanged.
    float absmax = g_spec.absmax;
    for (int32_t i = 0; i < g_work.current_size; ++i) {
        x[i] = keep_positive ? std::max(x[i], 0.0f) : std::min(x[i], 0.0f);
        absmax = std::max(absmax, x[i]);
    }
    g_spec.absmax = absmax;
    dc_refresh();
    return ST_OK;
}

int cmd_plus() { return clip_sign(true); }
int cmd_minus() { return clip_sign(false); }

// The checks every command combining the current data with the DATA area
// makes, in this order.
int check_data_area(bool same_itype)
{
    const DataAreaParams& d = g_data_area;
    if (d.lost) return interp_fail("please load data first");
    // The total word count is compared, not the length of each axis, so 64 x 128 and 128 x 64
    // count as the same size.
    if (d.dim != g_spec.dim || d.size != g_work.current_size)
        return interp_fail("Size not compatible with current data-set");
    // Sum, minimum and maximum work word by word and need equal types. MULTDATA passes false, and
    // then the type of the current data alone decides how both operands are read.
    if (same_itype && d.itype != spec_itype(g_spec.dim))
        return interp_fail("Data-set of wrong itype for operation");
    return ST_OK;
}

enum class Combine { add, min, max };

int combine_with_data(Combine how)
{
    // The check has already reported its message, so only the status is passed on.
    if (check_data_area(true) != ST_OK) return ST_ERROR;
    float* x = area_current();
    const float* y = area_data();
    const int32_t n = g_work.current_size;
    switch (how) {
    case Combine::add: vec_axpy(x, x, y, 1.0f, n); break;
    case Combine::min: vec_min_elementwise(x, x, y, n); break;
    case Combine::max: vec_max_elementwise(x, x, y, n); break;
    }
    dc_data_changed();
    return ST_OK;
}

int cmd_adddata() { return combine_with_data(Combine::add); }
int cmd_mindata() { return combine_with_data(Combine::min); }
int cmd_maxdata() { return combine_with_data(Combine::max); }

int cmd_multdata()
{
    if (check_data_area(false) != ST_OK) return ST_ERROR;
    const SpectralParams& s = g_spec;
    float* x = area_current();
    const float* y = area_data();
    if (s.dim == 1) {
        // A complex point takes two words, hence half the count: 1024 words are 512 products.
        if (s.itype_1d == 1) vec_mul_complex(x, x, y, s.si1_1d / 2);
        else vec_mul(x, x, y, s.si1_1d);
    } else if (s.dim == 2) {
        const int32_t n1 = s.si1_2d, n2 = s.si2_2d;
        switch (s.itype_2d) {
        case 0: vec_mul(x, x, y, n1 * n2); break;
        case 1: vec_mul_complex(x, x, y, n1 * n2 / 2); break;
        case 2: {
            // Complex along F1: a column of the data and the same column of
            // the DATA area side by side in the WorkVector.
            if (int64_t(2) * n1 > dc_mem_1d()) return interp_fail("Size too big for operation");
            float* w = work_vector();
            // Along F1 the two parts of a point lie in successive rows, so they become neighbours
            // only once the column is gathered. The first n1 words of w hold the data and take the
            // result, the next n1 hold the DATA column; n1 = 512 therefore needs 1024 words.
            for (int32_t j = 1; j <= n2; ++j) {
                vec_get_strided(w, x, j, n1, n2);
                vec_get_strided(w + n1, y, j, n1, n2);
                vec_mul_complex(w, w, w + n1, n1 / 2);
                vec_put_strided(w, x, j, n1, n2);
            }
            break;
        }
        default: mat_mul_hypercomplex(x, x, y, n1, n2); break;
        }
    } else {
        return interp_fail("Command not available.");
    }
    dc_data_changed();
    return ST_OK;
}

int cmd_sym()
{
    const SpectralParams& s = g_spec;
    if (s.dim != 2) return interp_fail("command available on 2D data only");
    // Symmetrizing pairs point (i, j) with (j, i), which exists for every point only in a square
    // matrix.
    if (s.si1_2d != s.si2_2d) return interp_fail("sizeF1 and sizeF2 must be equal");
    if (s.itype_2d != 0) return interp_fail("dataset should be real, use REAL to change itype");
    param_push_prompt("Mean value (1) or smallest value (2) ?");
    int mode = 2;
    if (param_get_int(mode) != ST_OK) return fail_reading();
    // 3 is the weighted mean, which the question does not offer.
    if (mode < 1 || mode > 3) return interp_fail("error with value");
    mat_symmetrize(area_2d(), s.si1_2d, mode);
    dc_data_changed();
    return ST_OK;
}

// The M/S answer of PROJ: 1 sum, 2 maximum, 0 anything else; -1 when it
// could not be read.
int read_projection_kind()
{
    param_push_prompt("Choose Mean or Skyline (M/S)");
    std::string answer = "S";
    if (param_get_string(answer) != ST_OK) return -1;
    answer = upper(trim(answer));
    return answer == "M" ? 1 : answer == "S" ? 2 : 0;
}

int proj_2d()
{
    SpectralParams& s = g_spec;
    int code = 2;
    if (dc_read_axis("along which axis (F1 or F2)?", code) != ST_OK) return fail_reading();
    int along = 0;
    int32_t len = 0;
    // The axis named is the one that disappears. Projecting a 256 x 1024 set along F1 leaves a
    // line of 1024 points that runs along F2, so along becomes 2.
    if (code == 1) {
        if (s.si2_2d > dc_mem_1d()) return interp_fail("Size too big for operation");
        along = 2;
        len = s.si2_2d;
    } else if (code == 2) {
        if (s.si1_2d > dc_mem_1d()) return interp_fail("Size too big for operation");
        along = 1;
        len = s.si1_2d;
    } else {
        return interp_fail("error with value");
    }
    // The answer is read before any 1D parameter is written, so a refused one leaves the 1D set
    // and its sizes alone.
    const int kind = read_projection_kind();
    if (kind < 0) return fail_reading();
    if (kind == 0) return interp_fail("error with value");
    s.si1_1d = len;
    s.along_1d = along;
    // The length of the collapsed axis, so that the range 1 to last takes in all of it: 256 in the
    // F1 case of a 256 x 1024 set.
    const int32_t last = code == 1 ? s.si1_2d : s.si2_2d;
    if (kind == 1) mat_project_sum(area_1d(), area_2d(), s.si1_2d, s.si2_2d, code, 1, last);
    else mat_project_max(area_1d(), area_2d(), s.si1_2d, s.si2_2d, code, 1, last);
    axis_line_from_2d(along);
    dc_show_1d();
    // Zero marks the maximum as unknown; a later PUT ROW or PUT COL then clears absmax too instead
    // of merging a stale value.
    s.max_1d = 0;
    return ST_OK;
}

int proj_3d()
{
    SpectralParams& s = g_spec;
    int code = dc_axis_to_code(s.plane_axis);
    if (dc_read_axis("along which axis (F1, F2 or F3)?", code) != ST_OK) return fail_reading();
    int axis = 0;
    int32_t rows = 0, len = 0;
    // Axis codes go 1, 2, 4, so F3 arrives as 4 and is turned into axis 3. Rows and len are the
    // two remaining axes in ascending order.
    switch (code) {
    case 1: axis = 1; rows = s.si2_3d; len = s.si3_3d; break;
    case 2: axis = 2; rows = s.si1_3d; len = s.si3_3d; break;
    case 4: axis = 3; rows = s.si1_3d; len = s.si2_3d; break;
    default: return interp_fail("error with value");
    }
    // The product is formed in 64 bits, since two large axes could overflow 32 bits and slip under
    // the limit.
    if (int64_t(rows) * len > dc_mem_2d()) return interp_fail("Size too big for operation");
    // The new 2D sizes stay even when the M/S answer is refused.
    s.si1_2d = rows;
    s.si2_2d = len;
    s.plane_axis = axis;
    axis_plane_from_3d(axis);
    const int kind = read_projection_kind();
    if (kind < 0) return fail_reading();
    if (kind == 0) return interp_fail("error with value");
    // The unused entry 0 lets the axis number index its own length, which is the full range to
    // project over.
    const int32_t size[4] = {0, s.si1_3d, s.si2_3d, s.si3_3d};
    if (kind == 1) proj3d_sum(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, axis, 1, size[axis]);
    else proj3d_max(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, axis, 1, size[axis]);
    s.max_2d = 0;
    return ST_OK;
}

int cmd_proj()
{
    switch (g_spec.dim) {
    case 2: return proj_2d();
    case 3: return proj_3d();
    default: return dc_fail_dim(g_spec.dim);
    }
}

// Binds each command word to its handler. The table has static storage, so the span returned by
// arith_commands stays valid for the whole run.
const CommandRow kRows[] = {
    {"PROJ", cmd_proj},
    {"SYM", cmd_sym},
    {"ADDDATA", cmd_adddata},
    {"MINDATA", cmd_mindata},
    {"MAXDATA", cmd_maxdata},
    {"MULTDATA", cmd_multdata},
    {"ABS", cmd_abs},
    {"PLUS", cmd_plus},
    {"MINUS", cmd_minus},
    {"MULT", cmd_mult},
    {"EVALN", cmd_evaln},
    {"ADDBASE", cmd_addbase},
};

} // namespace

std::span<const CommandRow> arith_commands() { return kRows; }
