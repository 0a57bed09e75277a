// Commands that take lines, planes, diagonals and sub-blocks out of the
// data sets: ROW, COL, VERT, PLANE, DIAG and EXTRACT.
#include <algorithm>
#include <cstdint>
#include <span>

#include "data/cube.hpp"
#include "data/mat.hpp"
#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/processing.hpp"

namespace {

// Reads a coordinate after a prompt; a failing reader ends the command.
bool read_coordinate(const char* prompt, int& index, int axis)
{
    if (prompt) param_push_prompt(prompt);
    return param_get_coordinate(index, axis) == ST_OK;
}

// Rows of the 2D area lie end to end, si2_2d words each, so a row is one plain copy from offset
// (row - 1) * si2_2d. Row 3 of a matrix with si2_2d = 1024 starts at word 2048. Only dim 1 is
// refused: in dim 3 the command reads whatever plane the 2D area holds.
int cmd_row()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) return dc_fail_dim(1);
    if (s.si2_2d > dc_mem_1d()) return interp_fail("Size too big for operation");
    // The reader works on a local copy, so a failed read or an index outside 1..si1_2d leaves
    // g_proc.row as it was.
    int row = g_proc.row;
    if (!read_coordinate("enter row to select", row, 1)) return interp_fail("Error in reading.");
    if (row < 1 || row > s.si1_2d) return interp_fail("Outside data-set limits");
    g_proc.row = row;
    vec_copy(area_1d(), area_2d() + int64_t(row - 1) * s.si2_2d, s.si2_2d);
    s.si1_1d = s.si2_2d;
    // The line runs along F2 at a fixed F1. coord1_1d holds that fixed coordinate, and coord2_1d
    // is just set to 1 because a 2D source has no second one.
    s.along_1d = 2;
    s.coord1_1d = row;
    s.coord2_1d = 1;
    axis_line_from_2d(2);
    dc_show_1d();
    s.max_1d = 0;
    return ST_OK;
}

// Neighbouring points of a column are si2_2d words apart, so the column is gathered with that
// stride. The start index counts from 1, which is why col is passed without subtracting 1: column
// 5 of a matrix with si2_2d = 256 takes words 5, 261, 517 and so on.
int cmd_col()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) return dc_fail_dim(1);
    if (s.si1_2d > dc_mem_1d()) return interp_fail("Size too big for operation");
    int col = g_proc.col;
    if (!read_coordinate("enter column to select", col, 2)) return interp_fail("Error in reading.");
    if (col < 1 || col > s.si2_2d) return interp_fail("Outside data-set limits");
    g_proc.col = col;
    vec_get_strided(area_1d(), area_2d(), col, s.si1_2d, s.si2_2d);
    s.si1_1d = s.si1_2d;
    s.along_1d = 1;
    s.coord1_1d = col;
    s.coord2_1d = 1;
    axis_line_from_2d(1);
    dc_show_1d();
    s.max_1d = 0;
    return ST_OK;
}

// A line of the cube along plane_axis through two fixed coordinates on the
// other two axes (in increasing axis order).
int cmd_vert()
{
    SpectralParams& s = g_spec;
    if (s.dim != 3) return interp_fail("Available in dim 3 only");
    // PLANE stores this axis, so it normally has to run before VERT. The line taken here is
    // perpendicular to that plane.
    const int axis = s.plane_axis;
    if (axis < 1 || axis > 3) return interp_fail("Choose a plane first");
    // Entry 0 is padding, so that the table can be indexed by axis number 1 to 3.
    const int32_t size[4] = {0, s.si1_3d, s.si2_3d, s.si3_3d};
    if (size[axis] > dc_mem_1d()) return interp_fail("Size too big for operation");
    const int fixed1 = axis == 1 ? 2 : 1;
    const int fixed2 = axis == 3 ? 2 : 3;

    param_push_prompt("vertical along axis F" + std::to_string(axis));
    param_push_prompt("enter coordinates:");
    int v1 = g_proc.vert1;
    if (!read_coordinate("along first dim :", v1, fixed1)) return interp_fail("Error in reading.");
    if (v1 < 1 || v1 > size[fixed1]) return interp_fail("Outside data-set limits");
    int v2 = g_proc.vert2;
    if (!read_coordinate("along second dim :", v2, fixed2)) return interp_fail("Error in reading.");
    if (v2 < 1 || v2 > size[fixed2]) return interp_fail("Outside data-set limits");
    // Both coordinates are stored together, after both have passed their checks, so a bad second
    // value doesn't leave a half-updated pair.
    g_proc.vert1 = v1;
    g_proc.vert2 = v2;

    // F3 varies fastest in the cube, then F2, then F1. One step along F3 is 1 word, along F2
    // si3_3d words, and along F1 a whole F2 x F3 plane.
    const int64_t plane = int64_t(s.si2_3d) * s.si3_3d;
    const float* c = area_3d();
    float* out = area_1d();
    switch (axis) {
    // Here v1 is the F2 and v2 the F3 coordinate, and the start index counts from 1. With si2_3d =
    // 4 and si3_3d = 8, v1 = 3 and v2 = 5 start at word 2 * 8 + 5 = 21 and step by 32.
    case 1: vec_get_strided(out, c, int64_t(v1 - 1) * s.si3_3d + v2, s.si1_3d, int32_t(plane)); break;
    case 2: vec_get_strided(out, c, (v1 - 1) * plane + v2, s.si2_3d, s.si3_3d); break;
    // A line along F3 is contiguous, so it is copied from a pointer whose offset counts from 0;
    // hence v2 - 1 here, against the plain v2 in the strided cases.
    default: vec_copy(out, c + (int64_t(v1 - 1) * s.si2_3d + (v2 - 1)) * s.si3_3d, s.si3_3d); break;
    }
    s.si1_1d = size[axis];
    s.along_1d = axis;
    s.coord1_1d = v1;
    s.coord2_1d = v2;
    axis_line_from_3d(axis);
    dc_show_1d();
    s.max_1d = 0;
    return ST_OK;
}

int cmd_plane()
{
    SpectralParams& s = g_spec;
    if (s.dim != 3) return interp_fail("Available in dim 3 only");
    // Axis codes add up one bit per axis: F1 is 1, F2 is 2, F3 is 4. The code is turned back into
    // an axis number below, and combinations such as F13 (5) are refused because a plane is
    // orthogonal to a single axis.
    int code = dc_axis_to_code(s.plane_axis);
    if (dc_read_axis("plane orthogonal to which axis (F1,F2,or F3 ?", code) != ST_OK)
        return interp_fail("Error in reading.");
    int axis = 0;
    if (code == 1 || code == 2) axis = code;
    else if (code == 4) axis = 3;
    else return interp_fail("error with value");

    const int32_t size[4] = {0, s.si1_3d, s.si2_3d, s.si3_3d};
    // The two remaining axes, in axis order, give the 2D F1 and F2.
    const int a1 = axis == 1 ? 2 : 1;
    const int a2 = axis == 3 ? 2 : 3;
    // The product is formed in 64 bits so that two large sizes can't overflow before the
    // comparison. For axis 2 of a 64 x 128 x 256 cube the plane is 64 x 256, or 16384 words.
    if (int64_t(size[a1]) * size[a2] > dc_mem_2d()) return interp_fail("Size too big for operation");

    int index = s.plane_index;
    if (!read_coordinate("which plane :", index, axis)) return interp_fail("Error in reading.");
    // An index below 1 also resets the remembered plane to 1, while one past the end leaves it
    // alone.
    if (index < 1) {
        s.plane_index = 1;
        return interp_fail("error with value");
    }
    if (index > size[axis]) return interp_fail("Outside data-set limits");

    // The axis and index are remembered only once both are valid; VERT later takes its direction
    // from plane_axis.
    s.plane_axis = axis;
    s.plane_index = index;
    switch (axis) {
    case 1: cube_get_plane_f1(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, index); break;
    case 2: cube_get_plane_f2(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, index); break;
    default: cube_get_plane_f3(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, index); break;
    }
    s.si1_2d = size[a1];
    s.si2_2d = size[a2];
    axis_plane_from_3d(axis);
    s.plane_number = index;
    s.max_2d = 0;
    dc_refresh();
    return ST_OK;
}

// The diagonal kernels step r = long/short points along the longer axis
// per point of the shorter one and leave the last long - r*short points
// unwritten; those are zeroed so no stale words stay in the result.
int32_t diagonal_written(int32_t a, int32_t b)
{
    // For sizes 300 and 1000 the ratio is 3, so 900 points are written and 100 remain to be
    // zeroed. With 256 and 1024 nothing remains. A zero size returns 0, which avoids the division
    // and has the caller clear the whole length.
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    return lo > 0 ? (hi / lo) * lo : 0;
}

int cmd_diag()
{
    SpectralParams& s = g_spec;
    if (s.dim == 2) {
        if (s.itype_2d != 0) return interp_fail("dataset should be real, use REAL to change itype");
        // The diagonal is as long as the longer axis.
        const int32_t n = std::max(s.si1_2d, s.si2_2d);
        if (n > dc_mem_1d()) return interp_fail("Size too big for operation");
        s.si1_1d = n;
        s.itype_1d = 0;
        mat_diagonal(area_1d(), area_2d(), s.si1_2d, s.si2_2d);
        const int32_t done = diagonal_written(s.si1_2d, s.si2_2d);
        vec_fill(area_1d() + done, 0.0f, n - done);
        dc_show_1d();
        s.max_1d = 0;
        axis_line_from_2d(2);
        dc_refresh();
        return ST_OK;
    }
    if (s.dim != 3) return dc_fail_dim(s.dim);

    if (s.itype_3d != 0) return interp_fail("dataset should be real, use REAL to change itype");
    // The starting value 1 means F1 alone, which the switch below refuses; only the pairs F12 (3),
    // F13 (5) and F23 (6) name a diagonal.
    int code = 1;
    if (dc_read_axis("which diagonal plane? F1=F2(F12), F2=F3(F23)    or F1=F3(F13) ?", code) != ST_OK)
        return interp_fail("Error in reading.");
    const int32_t n1 = s.si1_3d, n2 = s.si2_3d, n3 = s.si3_3d;
    int32_t rows = 0, len = 0;
    switch (code) {
    // The two paired axes merge into one with the longer size, and the third axis is kept. F12 on
    // a 128 x 512 x 64 cube gives 512 rows of 64 points.
    case 3: rows = std::max(n1, n2); len = n3; break;
    case 6: rows = n1; len = std::max(n2, n3); break;
    case 5: rows = std::max(n1, n3); len = n2; break;
    default: return interp_fail("error with value");
    }
    if (int64_t(rows) * len > dc_mem_2d()) return interp_fail("Size too big for operation");
    s.si1_2d = rows;
    s.si2_2d = len;
    axis_plane_from_3d(code == 3 ? 2 : 3);
    s.itype_2d = 0;
    float* out = area_2d();
    cube_diagonal_plane(out, area_3d(), n1, n2, n3, code);
    // For F23 the diagonal runs along each row, so every row has its own tail to clear. With n2 =
    // 100 and n3 = 250, that is the last 50 words of each 250-word row.
    if (code == 6) {
        const int32_t done = diagonal_written(n2, n3);
        for (int32_t i = 0; i < rows; ++i) vec_fill(out + int64_t(i) * len + done, 0.0f, len - done);
    } else {
        const int32_t done = code == 3 ? diagonal_written(n1, n2) : diagonal_written(n1, n3);
        // For F12 and F13 the diagonal runs down the rows, so the unwritten part is one block of
        // whole rows at the end.
        vec_fill(out + int64_t(done) * len, 0.0f, (rows - done) * len);
    }
    s.max_2d = 0;
    dc_refresh();
    return ST_OK;
}

// New offset and width of an axis cut to the points lo..hi of n.
void cut_axis(float& offset, float& specw, int32_t n, int32_t lo, int32_t hi)
{
    // The offset belongs to the high-index end of the axis, so it moves by the width of the points
    // dropped above hi. It must be computed before specw shrinks. Keeping 257..512 of 1024 points
    // with specw 8000 and offset 0 gives offset 4000 and specw 2000.
    offset = float(n - hi) * specw / float(n) + offset;
    specw = float(hi - lo + 1) * specw / float(n);
}

int extract_1d()
{
    SpectralParams& s = g_spec;
    if (g_input.verbose) msg_print_int("Actual size:", s.si1_1d);
    // The window reader wants column and row bounds; a 1D data set counts as a single row, and the
    // row bounds are not used afterwards.
    int lo = 1, row_lo = 1, hi = s.si1_1d, row_hi = 1;
    if (param_get_window(lo, row_lo, hi, row_hi) != ST_OK) return interp_fail("Error in reading.");
    // The axis is cut while si1_1d still holds the old size, which the formula divides by.
    cut_axis(s.offset_1d, s.specw_1d, s.si1_1d, lo, hi);
    s.si1_1d = hi - lo + 1;
    if (g_input.verbose) msg_print_int("New size:", s.si1_1d);
    // The copy is done in place towards lower addresses. The two ranges overlap when lo - 1 is
    // less than the new size, so vec_copy has to handle that.
    vec_copy(area_1d(), area_1d() + (lo - 1), s.si1_1d);
    return ST_OK;
}

int extract_2d()
{
    SpectralParams& s = g_spec;
    dc_print_record(ListRecord().text("Actual size (F1 x F2):").i(s.si1_2d).i(s.si2_2d).str());
    // The window is given columns first, so F2 bounds come before F1 bounds, although the messages
    // print F1 first.
    int col_lo = 1, row_lo = 1, col_hi = s.si2_2d, row_hi = s.si1_2d;
    if (param_get_window(col_lo, row_lo, col_hi, row_hi) != ST_OK) return interp_fail("Error in reading.");
    dc_print_record(
        ListRecord().text("Extracting from").i(row_lo).i(col_lo).text(" to ").i(row_hi).i(col_hi).str());
    dc_print_record(
        ListRecord().text("New size (F1 x F2):").i(row_hi - row_lo + 1).i(col_hi - col_lo + 1).str());
    cut_axis(s.offset_1_2d, s.specw_1_2d, s.si1_2d, row_lo, row_hi);
    cut_axis(s.offset_2_2d, s.specw_2_2d, s.si2_2d, col_lo, col_hi);
    // len goes in as the old row length, which is needed to find the rows, and comes back as the
    // new one; rows is output only.
    int32_t rows = 0, len = s.si2_2d;
    mat_extract(area_2d(), rows, len, col_lo, col_hi, row_lo, row_hi);
    s.si1_2d = rows;
    s.si2_2d = len;
    return ST_OK;
}

std::string eight_columns(int32_t a, int32_t b, int32_t c) { return fmt_i(a, 8) + fmt_i(b, 8) + fmt_i(c, 8); }

int extract_3d()
{
    SpectralParams& s = g_spec;
    const int32_t size[3] = {s.si1_3d, s.si2_3d, s.si3_3d};
    msg_print("Actual size is (F1xF2xF3)" + eight_columns(size[0], size[1], size[2]));
    int lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0};
    param_push_prompt("extract from (F1,F2,F3)");
    for (int a = 0; a < 3; ++a)
        if (param_get_coordinate(lo[a], a + 1) != ST_OK) return interp_fail("Error in reading.");
    param_push_prompt("to");
    for (int a = 0; a < 3; ++a) {
        // A lower corner at the largest index has no index above it; it is
        // refused by the checks below either way.
        hi[a] = lo[a] < INT32_MAX ? lo[a] + 1 : lo[a];
        if (param_get_coordinate(hi[a], a + 1) != ST_OK) return interp_fail("Error in reading.");
    }
    for (int a = 0; a < 3; ++a) {
        // On an axis of 64 points lo may be 1..62 and hi 3..64, with hi above lo. So 2..3 is
        // accepted and 1..2 is not, and an axis with fewer than 3 points is always refused.
        bool ok = lo[a] >= 1 && lo[a] <= size[a] - 2 && hi[a] >= 3 && hi[a] <= size[a] && hi[a] >= lo[a] + 1;
        if (!ok) return interp_fail("error with value");
    }
    msg_print("extracting from" + eight_columns(lo[0], lo[1], lo[2]) + " to" + eight_columns(hi[0], hi[1], hi[2]));
    msg_print("New size is (F1xF2xF3)" +
              eight_columns(hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1));
    float* offset[3] = {&s.offset_1_3d, &s.offset_2_3d, &s.offset_3_3d};
    float* specw[3] = {&s.specw_1_3d, &s.specw_2_3d, &s.specw_3_3d};
    // This is the cut_axis formula for three axes. All offsets are done first because they need
    // the uncut widths.
    for (int a = 0; a < 3; ++a) *offset[a] = float(size[a] - hi[a]) * *specw[a] / float(size[a]) + *offset[a];
    for (int a = 0; a < 3; ++a) *specw[a] = float(hi[a] - lo[a] + 1) * *specw[a] / float(size[a]);
    // As in 2D, n2 and n3 enter with the old sizes to locate the data and return the new ones,
    // while n1 is only an output.
    int32_t n1 = 0, n2 = s.si2_3d, n3 = s.si3_3d;
    cube_extract(area_3d(), n1, n2, n3, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    s.si1_3d = n1;
    s.si2_3d = n2;
    s.si3_3d = n3;
    return ST_OK;
}

int cmd_extract()
{
    int st = ST_OK;
    switch (g_spec.dim) {
    case 1: st = extract_1d(); break;
    case 2: st = extract_2d(); break;
    case 3: st = extract_3d(); break;
    default: return dc_fail_dim(g_spec.dim);
    }
    // A refused extraction returns here, so the zoom state is kept and no data change is
    // announced.
    if (st != ST_OK) return st;
    g_zoom.zoom = 0;
    dc_data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"PLANE", cmd_plane},
    {"DIAG", cmd_diag},
    {"EXTRACT", cmd_extract},
    {"ROW", cmd_row},
    {"COL", cmd_col},
    {"VERT", cmd_vert},
};

} // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const CommandRow> move_commands() { return kRows; }
