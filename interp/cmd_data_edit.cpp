// Commands on the current data set as a whole: DIM switches the current
// dimension, ZERO and ONE fill the data, SETVAL sets one point and CHSIZE
// cuts or pads it to new sizes.
#include <algorithm>
#include <cmath>
#include <span>

#include "data/mat.hpp"
#include "data/sizes.hpp"
#include "data/spectral.hpp"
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

namespace {

int fail_reading() { return interp_fail("Error in reading."); }

// These three give the sizes of the build's memory areas in 64 bits, so that sums and products
// compared with them, such as mem_1d() + mem_2d(), are not formed in 32 bits.
int64_t mem_1d() { return kBuildProfile.mem_pro_1d; }
int64_t mem_2d() { return kBuildProfile.mem_pro_2d(); }
int64_t mem_max() { return kBuildProfile.mem_max; }

// A total of sizes as the int32 the record keeps; never beyond what the
// area of dim can hold.
int32_t total_in_area(int64_t words, int dim)
{
    // The clamp works on the 64-bit count before the cast narrows it: a negative total becomes 0
    // and one above the capacity becomes the capacity.
    return (int32_t)std::clamp<int64_t>(words, 0, area_capacity(dim));
}

// The old row count of a set about to be re-laid, limited to the rows that
// lie inside the work array.
int64_t whole_rows(int64_t rows, int64_t len, int dim)
{
    // A negative count from the record is taken as no rows at all.
    rows = std::max<int64_t>(rows, 0);
    // The division drops a partial row: with a capacity of 1000 and rows of 300 points, at most 3
    // rows count. A length of 0 skips the division and leaves rows as it is.
    return len > 0 ? std::min(rows, area_capacity(dim) / len) : rows;
}

// Switches the current dimension without converting any data. Each dimension has its own sizes and
// its own stored maximum, so absmax is stored under the old dimension and reloaded from the new
// one. The overflow messages only warn; the switch goes on after them.
int cmd_dim()
{
    SpectralParams& s = g_spec;
    const int old = s.dim;
    // Stored before the question is asked. A refused answer does no more than this, since absmax
    // and dim are still the old ones.
    if (old == 1) s.max_1d = s.absmax;
    else if (old == 2) s.max_2d = s.absmax;
    else if (old == 3) s.max_3d = s.absmax;

    param_push_prompt("enter dimension of spectrum (1, 2 or 3):");
    int dim = old;
    if (param_get_int(dim) != ST_OK) return fail_reading();
    if (dim < 1 || dim > 3) return interp_fail("error with value");
    if (dim == old) return ST_OK;

    const int64_t size_2d = size_product(s.si1_2d, s.si2_2d);
    const int64_t size_3d = size_product(s.si1_3d, s.si2_3d, s.si3_3d);
    // Each pair of dimensions tests the size of its lower one against the areas below the higher
    // one: between 1D and 3D the limit is the 1D and 2D areas together. On entering 2D or 3D the
    // total is also recomputed from the axis sizes, limited to the area.
    if (old == 3 && dim == 2) {
        s.size_2d = total_in_area(size_2d, 2);
        if (size_2d > mem_2d()) msg_print("3D buffer will be overflowed !");
        s.absmax = s.max_2d;
    } else if (old == 2 && dim == 3) {
        if (size_2d > mem_2d()) msg_print("2D buffer will be overflowed !");
        s.size_3d = total_in_area(size_3d, 3);
        s.absmax = s.max_3d;
    } else if (old == 2 && dim == 1) {
        if (s.si1_1d > mem_1d()) msg_print("2D buffer will be overflowed !");
        s.absmax = s.max_1d;
    } else if (old == 1 && dim == 2) {
        if (s.si1_1d > mem_1d()) msg_print("1D buffer will be overflowed !");
        s.size_2d = total_in_area(size_2d, 2);
        s.absmax = s.max_2d;
    } else if (old == 1 && dim == 3) {
        if (s.si1_1d > mem_1d() + mem_2d()) msg_print("1D buffer will be overflowed !");
        s.size_3d = total_in_area(size_3d, 3);
        s.absmax = s.max_3d;
    } else if (old == 3 && dim == 1) {
        if (s.si1_1d > mem_1d() + mem_2d()) msg_print("3D buffer will be overflowed !");
        s.absmax = s.max_1d;
    }
    s.dim = dim;
    area_update_current_size();
    if (dim == 1 || dim == 2) g_windows.refresh = 1;
    return ST_OK;
}

// Fills the number of points held in g_work.current_size, not the whole area. The value itself
// becomes absmax, which holds only for values that are not negative; 0 and 1 are the ones passed
// here.
int fill_current(float value)
{
    vec_fill(area_current(), value, g_work.current_size);
    g_spec.absmax = value;
    g_windows.refresh = 1;
    return ST_OK;
}

int cmd_zero() { return fill_current(0.0f); }
int cmd_one() { return fill_current(1.0f); }

// Coordinates count from 1 and are checked axis by axis as they are read, so a bad one stops the
// command before the value is asked for.
int cmd_setval()
{
    const SpectralParams& s = g_spec;
    int32_t sizes[3] = {s.si1_1d, 0, 0};
    int n = 1;
    if (s.dim == 2) {
        sizes[0] = s.si1_2d, sizes[1] = s.si2_2d, n = 2;
    } else if (s.dim == 3) {
        sizes[0] = s.si1_3d, sizes[1] = s.si2_3d, sizes[2] = s.si3_3d, n = 3;
    }
    param_push_prompt("Enter coordinates");
    int at[3] = {1, 1, 1};
    for (int k = 0; k < n; ++k) {
        if (param_get_coordinate(at[k], k + 1) != ST_OK) return fail_reading();
        if (at[k] < 1 || at[k] > sizes[k]) return interp_fail("error with value");
    }
    // The default has no meaning of its own: the last value typed here.
    static float last_value = 0;
    param_push_prompt("Enter Value");
    float value = last_value;
    if (param_get_real(value) != ST_OK) return fail_reading();
    // Kept before the capacity test below, so the value of a refused point is still the next
    // default.
    last_value = value;

    // The last axis runs fastest and the result counts from 1. In a 4 by 8 plane, point (2,3) is
    // word (2-1)*8+3 = 11, stored at index 10. With F2 = 4 and F3 = 8, point (2,3,5) is word
    // (1*4+2)*8+5 = 53.
    int64_t word = at[0];
    if (n == 2) word = (int64_t)(at[0] - 1) * sizes[1] + at[1];
    if (n == 3) word = ((int64_t)(at[0] - 1) * sizes[1] + (at[1] - 1)) * sizes[2] + at[2];
    // The axis sizes alone do not prove that the point lies in the area, because the record's
    // sizes may multiply to more than it holds.
    if (word > area_capacity(s.dim)) return interp_fail("error with value");
    area_current()[word - 1] = value;
    g_windows.refresh = 1;
    // An unknown maximum stays unknown: the new point alone says nothing
    // about the rest of the data.
    if (g_spec.absmax != 0) g_spec.absmax = std::max(g_spec.absmax, std::fabs(value));
    return ST_OK;
}

int chsize_1d()
{
    SpectralParams& s = g_spec;
    param_push_prompt("Enter new size :");
    int size = s.si1_1d;
    if (param_get_int(size) != ST_OK) return fail_reading();
    if (size > mem_1d() + mem_2d() + mem_max()) return interp_fail("Size too big for operation");
    if (size < 1) return interp_fail("error with value");
    if (s.itype_1d == 1 && size % 2 != 0) return interp_fail("Data size must be even.");
    int32_t refused = 0;
    area_check_new_size(size, refused);
    if (refused) return ST_ERROR;
    // The old size is limited to the area, so the copy never reads beyond it even when the record
    // gives a larger number.
    const int32_t old = std::clamp<int32_t>(s.si1_1d, 0, (int32_t)area_capacity(1));
    float* a = area_1d();
    vec_copy_pad(a, a, size, old);
    s.si1_1d = size;
    return ST_OK;
}

// Both sizes are read and tested before anything moves, so a refusal leaves data and record as
// they were.
int chsize_2d()
{
    SpectralParams& s = g_spec;
    param_push_prompt("Enter new sizes in F1 and F2:");
    int n1 = s.si1_2d, n2 = s.si2_2d;
    if (param_get_int(n1) != ST_OK) return fail_reading();
    if (param_get_int(n2) != ST_OK) return fail_reading();
    if (n1 < 1 || n2 < 1) return interp_fail("error with value");
    if ((param_axis_is_complex(1, s.itype_2d, 2) && n1 % 2 != 0) ||
        (param_axis_is_complex(2, s.itype_2d, 2) && n2 % 2 != 0))
        return interp_fail("Data size must be even.");
    // The product is formed in 64 bits and compared with mem_max before it is narrowed for
    // size_2d.
    const int64_t total = size_product(n1, n2);
    if (total > mem_max()) return interp_fail("Size too big for operation");
    int32_t refused = 0;
    area_check_new_size(total, refused);
    if (refused) return ST_ERROR;
    const int64_t o2 = std::max(s.si2_2d, 0);
    // A new row length moves the start of each row after the first: going from 8 to 6 points per
    // row, the second row starts at index 6 instead of 8. The old shape is needed for this, so the
    // record is updated only afterwards.
    mat_change_shape(area_2d(), n1, n2, (int32_t)whole_rows(s.si1_2d, o2, 2), (int32_t)o2);
    s.si1_2d = n1;
    s.si2_2d = n2;
    s.size_2d = (int32_t)total;
    return ST_OK;
}

int chsize_3d()
{
    SpectralParams& s = g_spec;
    param_push_prompt("Enter new sizes in F1, F2 and F3:");
    int n[3] = {s.si1_3d, s.si2_3d, s.si3_3d};
    for (int& v : n)
        if (param_get_int(v) != ST_OK) return fail_reading();
    // Axis codes of F1, F2 and F3, one bit each, as param_axis_is_complex is given them.
    static const int kCode[] = {1, 2, 4};
    for (int k = 0; k < 3; ++k)
        if (n[k] < 1) return interp_fail("error with value");
    for (int k = 0; k < 3; ++k)
        if (param_axis_is_complex(kCode[k], s.itype_3d, 3) && n[k] % 2 != 0)
            return interp_fail("Data size must be even.");
    const int64_t total = size_product(n[0], n[1], n[2]);
    if (total > mem_max()) return interp_fail("Size too big for operation");
    int32_t refused = 0;
    area_check_new_size(total, refused);
    if (refused) return ST_ERROR;

    // Two passes, the F3 runs and the F1 planes, in either order give the
    // same result; take the order whose intermediate size is smaller, so the
    // data never reaches past the larger of the old and new sizes.
    const int64_t o2 = std::max(s.si2_3d, 0), o3 = std::max(s.si3_3d, 0);
    const int64_t o1 = whole_rows(s.si1_3d, o2 * o3, 3);
    float* m = area_3d();
    auto reshape = [m](int64_t new_rows, int64_t new_len, int64_t old_rows, int64_t old_len) {
        mat_change_shape(m, (int32_t)new_rows, (int32_t)new_len, (int32_t)old_rows, (int32_t)old_len);
    };
    // Going from 2x4x8 to 4x4x4, F3 first needs 2*4*4 = 32 points in between and planes first
    // 4*4*8 = 128, so F3 goes first. The opposite change takes the other branch.
    if (o1 * o2 * n[2] <= (int64_t)n[0] * n[1] * o3) {
        reshape(o1 * o2, n[2], o1 * o2, o3);
        // A whole plane is treated as one long row. F2 is the outer axis within it, so cutting or
        // padding the end of that row removes or adds complete F3 runs.
        reshape(n[0], (int64_t)n[1] * n[2], o1, o2 * n[2]);
    } else {
        reshape(n[0], (int64_t)n[1] * o3, o1, o2 * o3);
        reshape((int64_t)n[0] * n[1], n[2], (int64_t)n[0] * n[1], o3);
    }
    s.si1_3d = n[0];
    s.si2_3d = n[1];
    s.si3_3d = n[2];
    s.size_3d = (int32_t)total;
    return ST_OK;
}

// The common end of the three variants, reached only on success: absmax goes to 0, meaning
// unknown, because a cut may have removed the largest point.
int cmd_chsize()
{
    int st = ST_OK;
    switch (g_spec.dim) {
    case 1: st = chsize_1d(); break;
    case 2: st = chsize_2d(); break;
    case 3: st = chsize_3d(); break;
    default: break;
    }
    if (st != ST_OK) return st;
    g_spec.absmax = 0;
    g_windows.refresh = 1;
    area_update_current_size();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"DIM", cmd_dim},
    {"ZERO", cmd_zero},
    {"ONE", cmd_one},
    {"SETVAL", cmd_setval},
    {"CHSIZE", cmd_chsize},
};

} // namespace

// The span refers to kRows itself, which has static storage, so it stays valid for the whole run.
std::span<const CommandRow> data_edit_commands() { return kRows; }
