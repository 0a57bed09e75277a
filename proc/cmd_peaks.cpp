// The commands that edit, list, save, load and use a peak table as a
// whole. Each works on the table of the current dimension.
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "files/list_read.hpp"
#include "files/new_file.hpp"
#include "files/text_format.hpp"
#include "gui/point_stack.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/peak_fid.hpp"
#include "proc/peaks.hpp"
#include "proc/processing.hpp"
#include "proc/scratch.hpp"

namespace {

// Edits peak tables held as parallel columns, with positions and widths in data points and entries
// numbered from 1 for the user but from 0 in storage. Commands that handle whole entries go
// through peak_columns(), whose count and column pointers let one loop serve the 1D, 2D and 3D
// tables; commands that sample the spectrum or print a listing use the typed tables g_pk1d, g_pk2d
// and g_pk3d directly. The count decides which entries exist, so shrinking or growing a table
// comes down to moving column values and then setting the count. Handlers prompt for and read
// their parameters, report errors through fail(), and are reached through the kRows table at the
// end.
constexpr const char* kEmpty = "Peak table empty !";
constexpr const char* kBadValue = "error with value";
constexpr const char* kReading = "Error in reading.";
constexpr const char* kOutside = "Outside data-set limits";
constexpr const char* kTooBig = "Size too big for operation";
constexpr const char* kNoOpen = "unable to open file";

int fail(const char* text) { return interp_fail(text); }

// The rounded index of a position when 1 < index < n, else 0.
int64_t inner_index(float pos, int32_t n)
{
    // Adding a half and truncating rounds to the nearest point. With n = 512, 511.4 gives 511 and
    // is accepted, while 511.5 gives 512 and returns 0; at the low end 1.5 gives 2 and 1.4 gives
    // 1, which also returns 0. Zero can mean "no point" because real indices start at 1.
    const double j = std::trunc((double)pos + 0.5);
    return j > 1 && j < n ? (int64_t)j : 0;
}

// ---- PKCLEAR, PKRESET ------------------------------------------------------

int cmd_pkclear()
{
    *peak_columns(g_spec.dim).count = 0;
    return ST_OK;
}

// Reads the amplitudes again from the current data at each peak's rounded position, leaving
// positions and widths alone. A peak whose position rounds to an edge point or beyond in some
// dimension keeps its old amplitude.
int cmd_pkreset()
{
    const SpectralParams& s = g_spec;
    if (s.dim == 1) {
        PeakTable1D& t = g_pk1d;
        for (int32_t i = 0; i < t.npk1d; ++i)
            if (int64_t j = inner_index(t.pk1d_f[i], s.si1_1d)) t.pk1d_a[i] = area_1d()[j - 1];
    } else if (s.dim == 2) {
        PeakTable2D& t = g_pk2d;
        for (int32_t i = 0; i < t.npk2d; ++i) {
            const int64_t j1 = inner_index(t.pk2d_f1f[i], s.si1_2d), j2 = inner_index(t.pk2d_f2f[i], s.si2_2d);
            // Rows run along F1 and are si2_2d long, so with si2_2d = 256 the point j1 = 3, j2 = 5
            // lies at offset 2 * 256 + 4 = 516.
            if (j1 && j2) t.pk2d_a[i] = area_2d()[(j1 - 1) * s.si2_2d + j2 - 1];
        }
    } else if (s.dim == 3) {
        PeakTable3D& t = g_pk3d;
        for (int32_t i = 0; i < t.npk3d; ++i) {
            const int64_t j1 = inner_index(t.pk3d_f1f[i], s.si1_3d), j2 = inner_index(t.pk3d_f2f[i], s.si2_3d),
                          j3 = inner_index(t.pk3d_f3f[i], s.si3_3d);
            // F3 varies fastest, then F2, then F1. With si2_3d = 64 and si3_3d = 128, the point
            // (2, 3, 5) lies at ((1 * 64) + 2) * 128 + 4 = 8452.
            if (j1 && j2 && j3)
                t.pk3d_a[i] = area_3d()[((j1 - 1) * s.si2_3d + j2 - 1) * s.si3_3d + j3 - 1];
        }
    }
    return ST_OK;
}

// ---- SETPEAK -----------------------------------------------------------------

// One position in index units, checked against 1..n right after it is read.
int read_position(float& x, int32_t n)
{
    if (param_get_real(x) != ST_OK) return fail(kReading);
    // The test is written as a negated "inside" condition so that a NaN, for which both
    // comparisons are false, is refused too. Callers use the value as an array index straight
    // afterwards and depend on this.
    if (!(x >= 1 && x <= (float)n)) return fail(kOutside);
    return ST_OK;
}

// Moves one existing entry to a new position and resets what was known about its shape. The new
// coordinates go into locals first and the table is written only when all of them have passed
// read_position(), so a refused value leaves the entry as it was.
int cmd_setpeak()
{
    const SpectralParams& s = g_spec;
    const int32_t n = *peak_columns(s.dim).count;
    if (n < 1) return fail(kEmpty);
    param_push_prompt(ListRecord().text("Enter peak index, in the range 1:").i(n).str());
    int idx = 1;
    if (param_get_int(idx) != ST_OK) return fail(kReading);
    if (idx < 1 || idx > n) return fail(kBadValue);
    const int32_t e = idx - 1;
    if (s.dim == 1) {
        PeakTable1D& t = g_pk1d;
        param_push_prompt("Peak coordinate (in index)");
        // The current position is loaded before the read so that it serves as the default.
        float x = t.pk1d_f[e];
        if (read_position(x, s.si1_1d) != ST_OK) return ST_ERROR;
        t.pk1d_f[e] = x;
        // The width restarts at 3 points. This also replaces a width that peak_link() would have
        // read as a link to another peak.
        t.pk1d_w[e] = 3;
        // The cast truncates, so a position of 10.7 takes its amplitude from point 10, at offset
        // 9. The range check guarantees an offset from 0 to si1_1d - 1.
        t.pk1d_a[e] = area_1d()[(int64_t)x - 1];
        t.pk1d_p[e] = 0;
        t.pk1d_t[e] = SHAPE_UNKNOWN;
    } else if (s.dim == 2) {
        PeakTable2D& t = g_pk2d;
        param_push_prompt("Peak coordinates F1 - F2 (in index)");
        float f1 = t.pk2d_f1f[e], f2 = t.pk2d_f2f[e];
        // F1 is read before F2, matching the prompt, and each is checked against its own size. The
        // short-circuit stops at the first bad value without reading the next one.
        if (read_position(f1, s.si1_2d) != ST_OK || read_position(f2, s.si2_2d) != ST_OK) return ST_ERROR;
        t.pk2d_f2f[e] = f2;
        t.pk2d_f1f[e] = f1;
        t.pk2d_f2w[e] = t.pk2d_f1w[e] = 3;
        t.pk2d_a[e] = area_2d()[((int64_t)f1 - 1) * s.si2_2d + (int64_t)f2 - 1];
        t.pk2d_aerr[e] = 0;
        t.pk2d_t[e] = SHAPE_LORENTZ;
    } else {
        PeakTable3D& t = g_pk3d;
        param_push_prompt("Peak coordinates F1 - F2 - F3 (in index)");
        float f1 = t.pk3d_f1f[e], f2 = t.pk3d_f2f[e], f3 = t.pk3d_f3f[e];
        if (read_position(f1, s.si1_3d) != ST_OK || read_position(f2, s.si2_3d) != ST_OK ||
            read_position(f3, s.si3_3d) != ST_OK)
            return ST_ERROR;
        t.pk3d_f1f[e] = f1;
        t.pk3d_f2f[e] = f2;
        t.pk3d_f3f[e] = f3;
        t.pk3d_f1w[e] = t.pk3d_f2w[e] = t.pk3d_f3w[e] = 3;
        t.pk3d_a[e] = area_3d()[(((int64_t)f1 - 1) * s.si2_3d + (int64_t)f2 - 1) * s.si3_3d + (int64_t)f3 - 1];
    }
    return ST_OK;
}

// ---- POINT->PK ---------------------------------------------------------------

// The 2D data at column x, row y; 0 for a point outside the data.
float value_2d(int32_t x, int32_t y)
{
    const SpectralParams& s = g_spec;
    if (x < 1 || x > s.si2_2d || y < 1 || y > s.si1_2d) return 0;
    return area_2d()[(int64_t)(y - 1) * s.si2_2d + x - 1];
}

// Appends one entry for each stored point, with a width of 3 points and the amplitude found at
// that point, until the points or the room in the table run out. Entries added before the table
// filled up stay in it even though the command then fails.
int cmd_point_to_pk()
{
    const SpectralParams& s = g_spec;
    const PointStack& ps = g_points;
    if (ps.npoint < 1) return fail("Command not available.");
    const int32_t cap = peak_max();
    int32_t added = 0;
    // The second bound keeps the loop inside the point arrays should npoint exceed POINT_MAX.
    for (int32_t i = 0; i < ps.npoint && i < POINT_MAX; ++i) {
        const int32_t x = ps.pointx[i], y = ps.pointy[i];
        int32_t* count = peak_columns(s.dim).count;
        if (*count >= cap) break;
        // The old count is the 0-based slot of the new entry: with 7 peaks in the table, e is 7
        // and the new peak is number 8. The capacity test above must come first, because the count
        // is raised here before the columns are filled.
        const int32_t e = (*count)++;
        if (s.dim == 1) {
            PeakTable1D& t = g_pk1d;
            t.pk1d_f[e] = (float)x;
            t.pk1d_w[e] = 3;
            // A point may lie outside the data; it is still added, with amplitude 0.
            t.pk1d_a[e] = x >= 1 && x <= s.si1_1d ? area_1d()[x - 1] : 0.0f;
            t.pk1d_p[e] = 0;
            t.pk1d_t[e] = SHAPE_UNKNOWN;
        } else if (s.dim == 2) {
            PeakTable2D& t = g_pk2d;
            t.pk2d_f2f[e] = (float)x;
            t.pk2d_f2w[e] = 3;
            t.pk2d_a[e] = value_2d(x, y);
            t.pk2d_f1f[e] = (float)y;
            t.pk2d_f1w[e] = 3;
        } else {
            // The clicked plane is the 2D data shown; its axis places x and y.
            PeakTable3D& t = g_pk3d;
            t.pk3d_f3w[e] = t.pk3d_f1w[e] = t.pk3d_f2w[e] = 3;
            t.pk3d_a[e] = value_2d(x, y);
            // The third coordinate is not clicked but comes from the number of the displayed
            // plane. For example, a click at x = 100, y = 30 on plane 40 with plane_axis 2 gives
            // F3 = 100, F1 = 30 and F2 = 40.
            const float fx = (float)x, fy = (float)y, fq = (float)s.plane_number;
            if (s.plane_axis == 1) {
                t.pk3d_f3f[e] = fx; t.pk3d_f2f[e] = fy; t.pk3d_f1f[e] = fq;
            } else if (s.plane_axis == 2) {
                t.pk3d_f3f[e] = fx; t.pk3d_f1f[e] = fy; t.pk3d_f2f[e] = fq;
            } else {
                t.pk3d_f2f[e] = fx; t.pk3d_f1f[e] = fy; t.pk3d_f3f[e] = fq;
            }
        }
        ++added;
    }
    // The total is printed before the check below, so the user learns how many points went in even
    // when the command fails.
    msg_print_int("Number of added peak :", added);
    // Points that found no room are not dropped silently.
    if (added < ps.npoint) return fail(kTooBig);
    return ST_OK;
}

// ---- PKSELECT, PKRM, PKCLEAN ---------------------------------------------------

// Reads the index list ended by 0: sorted, without duplicates, without
// the 0. read_error is the message of a reading failure.
int read_index_list(int32_t n, const char* read_error, std::vector<int>& list)
{
    msg_print_int("Number of peaks in table :", n);
    list.clear();
    const int32_t room = scratch_vector_size();
    int prev = 0;
    for (;;) {
        param_push_prompt("Enter index for each point, enter 0 to end.");
        // The default is the index after the last one entered, which lets a run of neighbouring
        // peaks be accepted one by one.
        int v = prev + 1;
        if (param_get_int(v) != ST_OK) return fail(read_error);
        // Zero passes this test because it ends the list. With an empty table it is the only value
        // accepted.
        if (v > n || v < 0) return fail(kBadValue);
        if ((int32_t)list.size() + 1 > room) return fail(kTooBig);
        if (v == 0) break;
        list.push_back(v);
        prev = v;
    }
    // Both gathers rely on this order. Entering 5, 2, 5, 0 yields 2, 5.
    sys_sort_unique_ints(list);
    return ST_OK;
}

// Keeps exactly the listed entries (ascending 1-based indices), in order.
void keep_entries(const std::vector<int>& list)
{
    // The struct holds pointers into the table itself, so writing through col and count changes
    // the live table.
    PeakColumns c = peak_columns(g_spec.dim);
    const std::vector<int32_t> idx(list.begin(), list.end());
    // Source and destination are the same column. With ascending unique indices, the k-th kept
    // value comes from position k or later, so packing towards the front does not need a value
    // already overwritten: for 2, 5 the second entry moves to slot 1 and the fifth to slot 2. The
    // count is changed only after all columns have moved, which keeps them aligned.
    for (int k = 0; k < c.ncol; ++k) vec_gather(idx.data(), c.col[k], c.col[k], (int32_t)idx.size());
    *c.count = (int32_t)idx.size();
    msg_print_int("New number of peaks :", *c.count);
}

// An empty list, entered as a single 0, keeps nothing and so empties the table.
int cmd_pkselect()
{
    std::vector<int> list;
    if (read_index_list(*peak_columns(g_spec.dim).count, kReading, list) != ST_OK) return ST_ERROR;
    keep_entries(list);
    return ST_OK;
}

// The complement of PKSELECT: the listed entries go and the others close up in order. An empty
// list removes nothing.
int cmd_pkrm()
{
    PeakColumns c = peak_columns(g_spec.dim);
    std::vector<int> list;
    if (read_index_list(*c.count, kBadValue, list) != ST_OK) return ST_ERROR;
    const std::vector<int32_t> idx(list.begin(), list.end());
    // Each column is packed using the old count as its length, so the count may be lowered only
    // after the loop. Subtracting the list size is correct because the list has no duplicates; 10
    // peaks with 2 and 5 listed leave 8.
    for (int k = 0; k < c.ncol; ++k)
        vec_gather_unlisted(idx.data(), (int32_t)idx.size(), c.col[k], c.col[k], *c.count);
    *c.count -= (int32_t)idx.size();
    msg_print_int("New number of peaks :", *c.count);
    return ST_OK;
}

int cmd_pkclean()
{
    param_push_prompt("Remove the peaks who have amplitude less than ?");
    // The default threshold is taken from g_proc.chi2, but the value entered stays local and does
    // not change it.
    float threshold = g_proc.chi2;
    if (param_get_real(threshold) != ST_OK) return fail(kReading);
    PeakColumns c = peak_columns(g_spec.dim);
    const float* amp = c.col[2];   // the amplitude is the third column of every table
    // The indices are collected in ascending order without repeats, as keep_entries() needs, and
    // collection finishes before any column is moved, because amp points into the live table. Only
    // amplitudes strictly above the threshold are kept.
    std::vector<int> keep;
    for (int32_t i = 0; i < *c.count; ++i)
        if (amp[i] > threshold) keep.push_back(i + 1);
    keep_entries(keep);
    return ST_OK;
}

// ---- PKLIST --------------------------------------------------------------------

// A position in the current unit along axis.
float coord(float index, int axis)
{
    float v = 0;
    unit_index_to_current(v, index, axis);
    return v;
}

// A width in points as Hz along axis.
float width_hz(float w, int axis)
{
    const AxisDesc a = unit_axis(axis);
    // One point covers a.sw / a.n, so 3 points on an axis with sw = 5000 and n = 1000 are 15 Hz.
    // The test on n avoids a division by zero.
    return a.n > 0 ? w * a.sw / (float)a.n : 0.0f;
}

std::string shape_word(float t)
{
    if (t == SHAPE_UNKNOWN) return " unknown";
    if (t == SHAPE_LORENTZ) return " Lorentz";
    if (t == SHAPE_GAUSS) return " Gauss";
    return " " + ld_real(t);   // a code read from a file that names no shape
}

void print_link(int32_t k) { msg_print(fmt_x(7) + "Linked to peak #" + fmt_i(k, 6)); }

void list_1d(int32_t first, int32_t last)
{
    const PeakTable1D& t = g_pk1d;
    msg_print(fmt_x(2) + fmt_a("Index", 6) + fmt_a("Coord  ", 10) + fmt_a("Ampli  ", 15) + fmt_a("Volume  ", 15) +
              fmt_a("Width", 10) + fmt_a("Phase", 10) + fmt_a("Type", 6));
    for (int32_t i = first; i <= last; ++i) {
        const float f = t.pk1d_f[i - 1], w = t.pk1d_w[i - 1], a = t.pk1d_a[i - 1];
        const std::string head = fmt_i(i, 6) + fmt_f(coord(f, 1), 10, 3);
        // The width column does double duty: when peak_link() finds a peak number in it, it is not
        // a width, so volume, width, phase and type are left out and the link is printed instead.
        if (int32_t k = peak_link(w, t.npk1d)) {
            msg_print(head + fmt_f(a, 10, 3));
            print_link(k);
            continue;
        }
        // The volume is amplitude times width in points, not in Hz: amplitude 2 and width 3 give
        // 6.
        msg_print(head + fmt_g(a, 15, 6) + fmt_g(a * w, 15, 6) + fmt_f(width_hz(w, 1), 10, 3) +
                  fmt_f(t.pk1d_p[i - 1], 10, 3) + shape_word(t.pk1d_t[i - 1]));
    }
}

void list_2d(int32_t first, int32_t last)
{
    const PeakTable2D& t = g_pk2d;
    msg_print(fmt_x(2) + fmt_a("index", 6) + fmt_a("F1 Coord", 10) + fmt_a("F2 Coord", 10) + fmt_a("Ampli", 15) +
              fmt_a("Volume", 15) + fmt_a("F1 width", 10) + fmt_a("F2 width", 10) + fmt_a("Ampli err (%)", 16));
    for (int32_t i = first; i <= last; ++i) {
        const float a = t.pk2d_a[i - 1], w1 = t.pk2d_f1w[i - 1], w2 = t.pk2d_f2w[i - 1];
        const std::string head =
            fmt_i(i, 6) + fmt_f(coord(t.pk2d_f1f[i - 1], 1), 10, 3) + fmt_f(coord(t.pk2d_f2f[i - 1], 2), 10, 3);
        // In 2D the link is looked up in the F1 width alone. It has to be ruled out before the
        // widths are multiplied into a volume or converted to Hz.
        if (int32_t k = peak_link(w1, t.npk2d)) {
            msg_print(head + fmt_g(a, 15, 6));
            print_link(k);
            continue;
        }
        msg_print(head + fmt_g(a, 15, 6) + fmt_g(a * w1 * w2, 15, 6) + fmt_f(width_hz(w1, 1), 10, 3) +
                  fmt_f(width_hz(w2, 2), 10, 3) + fmt_g(t.pk2d_aerr[i - 1], 15, 6));
    }
}

void list_3d(int32_t first, int32_t last)
{
    const PeakTable3D& t = g_pk3d;
    msg_print(fmt_x(2) + fmt_a("index", 6) + fmt_a("F1 Coord", 10) + fmt_a("F2 Coord", 10) + fmt_a("F3 Coord", 10) +
              fmt_a("Ampli", 15) + fmt_a("Volume", 15) + fmt_a("F1 width", 10) + fmt_a("F2 width", 10) +
              fmt_a("F3 width", 10));
    for (int32_t i = first; i <= last; ++i) {
        const float a = t.pk3d_a[i - 1], w1 = t.pk3d_f1w[i - 1], w2 = t.pk3d_f2w[i - 1], w3 = t.pk3d_f3w[i - 1];
        const std::string head = fmt_i(i, 6) + fmt_f(coord(t.pk3d_f1f[i - 1], 1), 10, 3) +
                                 fmt_f(coord(t.pk3d_f2f[i - 1], 2), 10, 3) + fmt_f(coord(t.pk3d_f3f[i - 1], 3), 10, 3);
        // As in 2D, the F1 width carries the link, and a linked entry shows position and amplitude
        // only.
        if (int32_t k = peak_link(w1, t.npk3d)) {
            msg_print(head + fmt_g(a, 15, 6));
            print_link(k);
            continue;
        }
        msg_print(head + fmt_g(a, 15, 6) + fmt_g(a * w1 * w3 * w2, 15, 6) + fmt_f(width_hz(w1, 1), 10, 3) +
                  fmt_f(width_hz(w2, 2), 10, 3) + fmt_f(width_hz(w3, 3), 10, 3));
    }
}

// Both bounds are read before the empty-table test, so the command consumes its two parameters
// even when there is nothing to list. The defaults cover the whole table.
int cmd_pklist()
{
    const int dim = g_spec.dim;
    const int32_t n = *peak_columns(dim).count;
    param_push_prompt(ListRecord().text("Number of entry in peak table : ").i(n).str());
    param_push_prompt("From which element ?");
    int first = 1, last = n;
    if (param_get_int(first) != ST_OK) return fail(kReading);
    param_push_prompt("To which element ?");
    if (param_get_int(last) != ST_OK) return fail(kReading);
    if (n == 0) return fail(kEmpty);
    // The bounds are inclusive and 1-based. The list functions subtract 1 without checking again,
    // so they depend on this test.
    if (first <= 0 || first > n || last <= 0 || last > n || first > last) return fail(kBadValue);

    // An origin other than the three below prints no line.
    const int32_t origin = dim == 1 ? g_pk1d.origin_1d : dim == 2 ? g_pk2d.origin_2d : g_pk3d.origin_3d;
    if (origin == PK_ORIGIN_PICKER) msg_print("Peaks computed with Peak-Picker");
    else if (origin == PK_ORIGIN_INTEGRATOR) msg_print("Peaks computed with Integrator");
    else if (origin == PK_ORIGIN_LP) msg_print("Peaks computed with linear prediction");
    static const char* kCount[] = {"", "Number of 1D peaks :", "Number of 2D peaks :", "Number of 3D peaks :"};
    msg_print_int(kCount[dim >= 1 && dim <= 3 ? dim : 1], n);
    std::string unit = g_unit.text;
    // Pads or cuts the unit name to exactly 8 characters so that the heading keeps its width.
    unit.resize(8, ' ');
    msg_print("Peak coordinates in " + unit + " widthes in Hz");
    if (dim == 2) list_2d(first, last);
    else if (dim == 3) list_3d(first, last);
    else list_1d(first, last);
    return ST_OK;
}

// ---- PKWRITE, PKREAD -----------------------------------------------------------

// Positions are kept in ppm in the file, widths in points. The values of
// one entry in file order, with which of them are positions on which axis
// (0: not a position).
struct FileLayout {
    // The number of values in one record. It may not exceed 7, the size of the arrays below and of
    // the buffer in cmd_pkread().
    int nval;
    int axis[7];
    int column[7];   // index into peak_columns()
};

// PKWRITE and PKREAD both take the record order from here, so a change affects both and makes
// existing files read differently. In 2D, for example, value 0 is the F2 position and value 3 the
// F1 position, while the other three pass through unconverted.
FileLayout file_layout(int dim)
{
    if (dim == 2) return {5, {2, 0, 0, 1, 0}, {0, 1, 2, 3, 4}};
    if (dim == 3) return {7, {3, 0, 0, 1, 0, 2, 0}, {0, 1, 2, 3, 4, 5, 6}};
    return {5, {1, 0, 0, 0, 0}, {0, 1, 2, 3, 4}};
}

int read_peak_file_name(std::string& name)
{
    param_push_prompt("Enter file name");
    name = g_file_names.pkname;
    if (param_get_string(name) != ST_OK) return fail(kReading);
    // The name is remembered as the next default before any file is opened, so it stays even when
    // opening fails. Only the caller's copy is trimmed.
    g_file_names.pkname = name;
    name = trim_right(name);
    return ST_OK;
}

// Writes the number of peaks as the first record and then one record per peak in file_layout()
// order. All lines are built in memory before the first is written.
int cmd_pkwrite()
{
    std::string name;
    if (read_peak_file_name(name) != ST_OK) return ST_ERROR;
    NewFile out;
    if (!out.create(name)) return fail(kNoOpen);
    const int dim = g_spec.dim;
    const PeakColumns c = peak_columns(dim);
    const FileLayout lay = file_layout(dim);
    std::vector<std::string> lines = ListRecord().i(*c.count).file_lines();
    for (int32_t i = 0; i < *c.count; ++i) {
        ListRecord rec;
        for (int k = 0; k < lay.nval; ++k) {
            float v = c.col[lay.column[k]][i];
            if (lay.axis[k]) {
                // The conversion uses the axis of the current dimension. Storing ppm ties a peak
                // to the spectrum's scale, so reading it under another size or spectral width
                // gives a different index.
                const AxisDesc a = unit_axis_of(dim, lay.axis[k]);
                float ppm = 0;
                unit_index_to_ppm(v, a.n, a.sw, a.off, a.f, ppm);
                v = ppm;
            }
            // A blank before every value keeps a negative one apart from
            // the value before it.
            rec.text(" " + ld_real(v));
        }
        for (std::string& l : rec.file_lines()) lines.push_back(std::move(l));
    }
    bool ok = true;
    // After the first failed write ok stays false and the remaining lines are skipped.
    for (const std::string& l : lines) ok = ok && std::fprintf(out.fp(), "%s\n", l.c_str()) >= 0;
    // A peak file cut short would read back as a good one with fewer peaks.
    if (!ok || !out.keep()) return fail("error in writing");
    return ST_OK;
}

// Reads a file laid out as by PKWRITE, either replacing the table or appending to it. New entries
// are stored past the current count and become visible only when the count is raised at the very
// end, so a failed read adds nothing.
int cmd_pkread()
{
    std::string name;
    if (read_peak_file_name(name) != ST_OK) return ST_ERROR;
    // The file is opened before the question is asked, so a wrong name fails without touching the
    // table.
    std::FILE* fp = std::fopen(name.c_str(), "r");
    if (!fp) return fail(kNoOpen);
    param_push_prompt("Erase peak table ?");
    std::string answer = "yes";
    const int st = param_ask_yes_no(answer, "pkread");
    if (answer == "cancel" || st != ST_OK) {
        std::fclose(fp);
        return answer == "cancel" ? fail(kNoOpen) : ST_ERROR;
    }
    const int dim = g_spec.dim;
    PeakColumns c = peak_columns(dim);
    // Erasing takes effect before reading begins: if the read then fails, the table stays empty.
    // When appending, a failure leaves the old peaks as they were.
    if (answer == "yes") *c.count = 0;
    const int32_t start = *c.count;
    const FileLayout lay = file_layout(dim);
    const int32_t cap = peak_max();

    ListReader in(fp);
    int64_t records = 0;
    int32_t stored = 0;
    int status = in.read_int(records) == ST_OK ? ST_OK : ST_ERROR;
    const char* why = kReading;
    for (int64_t r = 0; status == ST_OK && r < records; ++r) {
        double v[7] = {};
        if (in.read(v, lay.nval) != ST_OK) {
            status = ST_ERROR;
            break;
        }
        bool inside = true;
        for (int k = 0; k < lay.nval && inside; ++k) {
            if (!lay.axis[k]) continue;
            const AxisDesc a = unit_axis_of(dim, lay.axis[k]);
            float index = 0;
            // A position must convert and fall within 1..n on its axis. The first one that does
            // not ends the loop, and the whole record is skipped without being an error, so fewer
            // peaks may be stored than the file announces.
            inside = unit_ppm_to_index(v[k], a.n, a.sw, a.off, a.f, index) == ST_OK && index >= 1 &&
                     index <= (float)a.n;
            v[k] = index;
        }
        if (!inside) continue;
        // Only accepted records count against the capacity. With 90 peaks present and room for
        // 100, the eleventh accepted record stops the read, and none of the ten before it is
        // added.
        if (start + stored + 1 > cap) {
            status = ST_ERROR;
            why = kTooBig;
            break;
        }
        // In 1D the fifth value must lie in 0..2, and the negated form also refuses a NaN. A
        // fraction such as 1.5 passes, which is why shape_word() can print a bare number.
        if (dim == 1 && !(v[4] >= 0 && v[4] <= 2)) {
            status = ST_ERROR;
            break;
        }
        for (int k = 0; k < lay.nval; ++k) c.col[lay.column[k]][start + stored] = (float)v[k];
        ++stored;
    }
    std::fclose(fp);
    if (status != ST_OK) return fail(why);
    dc_print_record(ListRecord().text("Read in ").i(stored).text(" peaks").str());
    *c.count = start + stored;
    return ST_OK;
}

// ---- PK->DT ----------------------------------------------------------------------

int cmd_pk_to_dt()
{
    SpectralParams& s = g_spec;
    if (s.dim != 1) return fail("command available on 1D data only");
    PeakTable1D& t = g_pk1d;
    if (t.npk1d == 0) return fail(kEmpty);
    // The peaks are turned into a time-domain signal in the 1D data area. Complex points take two
    // words each, hence half the size: 1024 words hold 512 points.
    lp_peaks_to_fid(s.si1_1d / 2, area_1d(), t.pk1d_a.data(), t.pk1d_w.data(), t.pk1d_p.data(), t.pk1d_f.data(),
                    t.npk1d, (float)-s.si1_1d, (float)s.si1_1d);
    // Marks the data as complex, the state PHASE requires of 1D data; dc_data_changed() then
    // announces the new contents.
    s.itype_1d = 1;
    dc_data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"PKCLEAR", cmd_pkclear},
    {"PKRESET", cmd_pkreset},
    {"SETPEAK", cmd_setpeak},
    {"POINT->PK", cmd_point_to_pk},
    {"PKSELECT", cmd_pkselect},
    {"PKCLEAN", cmd_pkclean},
    {"PKRM", cmd_pkrm},
    {"PKLIST", cmd_pklist},
    {"PKWRITE", cmd_pkwrite},
    {"PKREAD", cmd_pkread},
    {"PK->DT", cmd_pk_to_dt},
};

} // namespace

// The span refers to a static array, so it stays valid for the whole run of the program.
std::span<const CommandRow> peak_table_commands() { return kRows; }
