// GETC and PUTC: lines, planes, windows and sub-cubes moved between the
// joined file and the data set of the current dimension.
#include <cstdint>
#include <span>
#include <string>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/block_cache.hpp"
#include "files/joined.hpp"
#include "files/read_finish.hpp"
#include "files/write_finite.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

namespace {

constexpr const char* kReadError = "Error in reading.";

// The part a question asked for, in file indexes: axis 1..3 (0 for
// windows and cubes), the fixed indexes and the limits of each axis.
struct Part {
    int axis = 0;
    int index1 = 1, index2 = 1;
    // A line uses entry 0 alone. For a plane, entries 0 and 1 belong to the two axes that
    // other_axes gives, not to F1 and F2; windows and cubes go by file axis.
    int lo[3] = {1, 1, 1};
    int hi[3] = {1, 1, 1};
};

// What a question remembers between calls: GETC's values live in the
// spectral parameters, PUTC keeps its own.
struct Remembered {
    // Pointers to the stored answers: a question reads its defaults through them and writes back
    // after the whole question has been answered validly, so a failed one leaves the old defaults.
    int32_t* along;
    int32_t* coord1;
    int32_t* coord2;
    int32_t* plane_axis;
    int32_t* plane_number;
};

struct PutcMemory {
    int32_t along = 1, coord1 = 1, coord2 = 1, plane_axis = 1, plane_number = 1;
};
// Lives as long as the program, so PUTC's defaults carry over from call to call and do not disturb
// those of GETC.
PutcMemory g_putc;

Remembered getc_memory()
{
    SpectralParams& s = g_spec;
    return {&s.along_1d, &s.coord1_1d, &s.coord2_1d, &s.plane_axis, &s.plane_number};
}

Remembered putc_memory()
{
    return {&g_putc.along, &g_putc.coord1, &g_putc.coord2, &g_putc.plane_axis, &g_putc.plane_number};
}

// The low limit must lie below size, so of 8 points 7..7 passes but 8..8 does not, and an axis of
// one point has no valid range.
bool limits_ok(int lo, int hi, int size) { return 1 <= lo && lo < size && lo <= hi && hi <= size; }

// Pairs begin at an odd index, so the range is narrowed to whole pairs: 4..9 becomes 5..8. It can
// end up empty, 4..4 becoming 5..4, which part_extent then counts as 0 points.
void make_complex(int& low, int& high)
{
    if (low % 2 == 0) ++low;
    if (high % 2 != 0) --high;
}

// 3D axis codes: F3 (4) and F12 (3) both mean axis 3.
int axis_of_code_3d(int code)
{
    if (code == 1 || code == 2) return code;
    if (code == 3 || code == 4) return 3;
    return 0;
}

// The limits start as the whole axis, the default for both questions, and go back to it on a
// failure; the nonzero return is what tells the caller.
int cache_ask_limits(int& low, int& high, int size)
{
    low = 1;
    high = size;
    param_push_prompt("enter left limit");
    bool ok = param_get_int(low) == ST_OK;
    if (ok) {
        param_push_prompt("enter right limit");
        ok = param_get_int(high) == ST_OK;
    }
    if (ok && limits_ok(low, high, size)) return 0;
    msg_print("*** error whith window");
    low = 1;
    high = size;
    return 1;
}

// Reads count integers after one prompt.
bool read_ints(const char* prompt, int* v, int count)
{
    param_push_prompt(prompt);
    // On a failure the values already read stay in v, so callers pass local copies.
    for (int i = 0; i < count; ++i)
        if (param_get_int(v[i]) != ST_OK) return false;
    return true;
}

int cache_ask_corners(int& low1, int& low2, int& high1, int& high2, int size1, int size2)
{
    int lo[2] = {1, 1}, hi[2] = {size1, size2};
    bool ok = read_ints("enter lower left corner coordinates (row,col)", lo, 2) &&
              read_ints("enter upper right corner coordinates", hi, 2);
    if (ok && limits_ok(lo[0], hi[0], size1) && limits_ok(lo[1], hi[1], size2)) {
        low1 = lo[0];
        low2 = lo[1];
        high1 = hi[0];
        high2 = hi[1];
        return 0;
    }
    msg_print("*** error whith window");
    low1 = low2 = 1;
    high1 = size1;
    high2 = size2;
    return 2;
}

}  // namespace

// The type holds one bit per axis: 1 for axis 2, and 2 for axis 1. Type 2 therefore aligns axis 1
// and leaves axis 2 as it is.
void cache_align_complex_2d(int& low, int& high, int axis, int type)
{
    bool complex = axis == 2 ? (type == 1 || type == 3) : axis == 1 ? (type == 2 || type == 3) : false;
    if (complex) make_complex(low, high);
}

// Here axis 1 has the bit 4, axis 2 the bit 2 and axis 3 the bit 1. Type 5 = 4 + 1 aligns axes 1
// and 3 but not 2.
void cache_align_complex_3d(int& low, int& high, int axis, int type)
{
    bool complex = axis == 1 ? type > 3 : axis == 2 ? (type == 2 || type == 3 || type == 6 || type == 7)
                                                    : axis == 3 && type % 2 != 0;
    if (complex) make_complex(low, high);
}

namespace {

int cache_ask_range_1d(Part& p)
{
    if (cache_ask_limits(p.lo[0], p.hi[0], g_joined.c_sizef1) != 0) {
        msg_print("*** error with window");
        return 2;
    }
    // The single axis of a 1D file has its complex flag in the lowest bit of the type, where the
    // 2D rule looks for axis 2, so 2 is passed although the data are 1D.
    cache_align_complex_2d(p.lo[0], p.hi[0], 2, g_joined.c_type);
    return 0;
}

int cache_ask_line_2d(Part& p, const Remembered& m)
{
    int code = *m.along;
    param_push_prompt("line parallel to which axis (F1 or F2)");
    if (param_get_axis_code(code) != ST_OK) return 2;
    int index = *m.coord1;
    // A wrong axis code skips this question and falls through to the error below.
    if (code == 1 || code == 2) {
        param_push_prompt("which index :");
        if (param_get_int(index) != ST_OK) return 2;
    }
    // A line along F1 is chosen by its place on F2, and the other way round, so the index is
    // checked against the other axis.
    const int other = code == 1 ? g_joined.c_sizef2 : g_joined.c_sizef1;
    if ((code != 1 && code != 2) || index < 1 || index > other) {
        msg_print("*** error with axis");
        return 2;
    }
    int lo = 1, hi = 1;
    if (cache_ask_limits(lo, hi, joined_size(code)) != 0) return 1;
    cache_align_complex_2d(lo, hi, code, g_joined.c_type);
    *m.along = code;
    *m.coord1 = index;
    p.axis = code;
    p.index1 = index;
    p.lo[0] = lo;
    p.hi[0] = hi;
    return 0;
}

// The two axes kept when axis is fixed, in order.
void other_axes(int axis, int& a, int& b)
{
    // Axis 1 leaves 2 and 3, axis 2 leaves 1 and 3, axis 3 leaves 1 and 2. The questions and
    // transfer both use this order, so an index goes back to the axis it was asked for.
    a = axis == 1 ? 2 : 1;
    b = axis == 3 ? 2 : 3;
}

int cache_ask_line_3d(Part& p, const Remembered& m)
{
    // The memory holds an axis 1..3 but the question works on axis codes, so the default is
    // converted before and the answer after.
    int code = dc_axis_to_code(*m.along);
    param_push_prompt("line parallel to which axis (F1,F2,or F3)");
    if (param_get_axis_code(code) != ST_OK) return 2;
    const int axis = axis_of_code_3d(code);
    if (axis == 0) {
        msg_print("*** error with axis");
        return 2;
    }
    int i1 = *m.coord1, i2 = *m.coord2;
    param_push_prompt("which index in first dimension: ");
    if (param_get_int(i1) != ST_OK) return 2;
    param_push_prompt("which index in second dimension:");
    if (param_get_int(i2) != ST_OK) return 2;
    int a = 0, b = 0;
    other_axes(axis, a, b);
    // i1 belongs to the lower of the two fixed axes: for a line along F2, i1 is checked against F1
    // and i2 against F3.
    if (i1 < 1 || i1 > joined_size(a) || i2 < 1 || i2 > joined_size(b)) {
        msg_print("*** error with axis");
        return 2;
    }
    int lo = 1, hi = 1;
    if (cache_ask_limits(lo, hi, joined_size(axis)) != 0) return 1;
    cache_align_complex_3d(lo, hi, axis, g_joined.c_type);
    *m.along = axis;
    *m.coord1 = i1;
    *m.coord2 = i2;
    p.axis = axis;
    p.index1 = i1;
    p.index2 = i2;
    p.lo[0] = lo;
    p.hi[0] = hi;
    return 0;
}

int cache_ask_plane_3d(Part& p, const Remembered& m)
{
    int code = dc_axis_to_code(*m.plane_axis);
    param_push_prompt("plane orthogonal to which axis ?");
    if (param_get_axis_code(code) != ST_OK) return 2;
    const int axis = axis_of_code_3d(code);
    if (axis == 0) return 2;
    int index = *m.plane_number;
    param_push_prompt("which index :");
    if (param_get_int(index) != ST_OK) return 2;
    // No message is printed for a bad index here; cmd_getc and cmd_putc report any nonzero result.
    if (index < 1 || index > joined_size(axis)) return 2;
    int a = 0, b = 0;
    other_axes(axis, a, b);
    int lo1 = 1, lo2 = 1, hi1 = 1, hi2 = 1;
    if (cache_ask_corners(lo1, lo2, hi1, hi2, joined_size(a), joined_size(b)) != 0) return 2;
    *m.plane_axis = axis;
    *m.plane_number = index;
    p.axis = axis;
    p.index1 = index;
    p.lo[0] = lo1;
    p.lo[1] = lo2;
    p.hi[0] = hi1;
    p.hi[1] = hi2;
    return 0;
}

int cache_ask_window_2d(Part& p)
{
    return cache_ask_corners(p.lo[0], p.lo[1], p.hi[0], p.hi[1], g_joined.c_sizef1, g_joined.c_sizef2);
}

int cache_ask_cube_3d(Part& p)
{
    const int size[3] = {g_joined.c_sizef1, g_joined.c_sizef2, g_joined.c_sizef3};
    int lo[3] = {1, 1, 1}, hi[3] = {size[0], size[1], size[2]};
    bool ok = read_ints("enter lower left coordinates (F1,F2,F3)", lo, 3) &&
              read_ints("enter upper right coordinates (F1,F2,F3)", hi, 3);
    // One bad axis refuses the cube: alignment starts after all three have passed, so it works on
    // valid ranges.
    for (int j = 0; j < 3 && ok; ++j) ok = limits_ok(lo[j], hi[j], size[j]);
    if (!ok) {
        msg_print("*** error whith window");
        for (int j = 0; j < 3; ++j) {
            p.lo[j] = 1;
            p.hi[j] = size[j];
        }
        return 2;
    }
    for (int j = 0; j < 3; ++j) {
        cache_align_complex_3d(lo[j], hi[j], j + 1, g_joined.c_type);
        p.lo[j] = lo[j];
        p.hi[j] = hi[j];
    }
    return 0;
}

// The kind of part GETC and PUTC move for ($DIM, c_dim).
enum class Kind { range_1d, line_2d, line_3d, window_2d, plane_3d, cube_3d };

int ask(Kind kind, Part& p, const Remembered& m)
{
    switch (kind) {
    case Kind::range_1d: return cache_ask_range_1d(p);
    case Kind::line_2d: return cache_ask_line_2d(p, m);
    case Kind::line_3d: return cache_ask_line_3d(p, m);
    case Kind::window_2d: return cache_ask_window_2d(p);
    case Kind::plane_3d: return cache_ask_plane_3d(p, m);
    case Kind::cube_3d: return cache_ask_cube_3d(p);
    }
    return 2;
}

// Points along each varying axis of the part: (n1, n2, n3) as the part is
// laid out in memory (a line is n1 points, a plane or window n1 rows of
// n2, a cube all three).
void part_extent(const Part& p, Kind kind, int64_t n[3])
{
    // Both limits are included, so 5..8 counts 4 points. The cast comes first so that the
    // subtraction is done in 64 bits.
    n[0] = (int64_t)p.hi[0] - p.lo[0] + 1;
    n[1] = kind == Kind::window_2d || kind == Kind::plane_3d || kind == Kind::cube_3d ? (int64_t)p.hi[1] - p.lo[1] + 1 : 1;
    n[2] = kind == Kind::cube_3d ? (int64_t)p.hi[2] - p.lo[2] + 1 : 1;
}

// Turns a part back into the two corners of a box in the file. A fixed axis gets the same low and
// high; the others get the part's limits. GETC and PUTC share it, with mode giving the direction,
// so both use the same layout in memory.
int transfer(float* buf, Kind kind, const Part& p, int mode)
{
    const int32_t h = g_joined.c_joined;
    switch (kind) {
    case Kind::range_1d: return cache_access_1d(buf, h, p.lo[0], p.hi[0], mode);
    case Kind::line_2d:
        if (p.axis == 1) return cache_access_2d(buf, h, p.lo[0], p.index1, p.hi[0], p.index1, mode);
        return cache_access_2d(buf, h, p.index1, p.lo[0], p.index1, p.hi[0], mode);
    case Kind::line_3d: {
        int lo[3], hi[3];
        int a = 0, b = 0;
        other_axes(p.axis, a, b);
        // For a line along F2 with indexes 3 and 7 and limits 5..8, the corners become (3, 5, 7)
        // and (3, 8, 7).
        lo[p.axis - 1] = p.lo[0];
        hi[p.axis - 1] = p.hi[0];
        lo[a - 1] = hi[a - 1] = p.index1;
        lo[b - 1] = hi[b - 1] = p.index2;
        return cache_access_3d(buf, h, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], mode);
    }
    case Kind::window_2d: return cache_access_2d(buf, h, p.lo[0], p.lo[1], p.hi[0], p.hi[1], mode);
    case Kind::plane_3d: {
        int lo[3], hi[3];
        int a = 0, b = 0;
        other_axes(p.axis, a, b);
        lo[p.axis - 1] = hi[p.axis - 1] = p.index1;
        lo[a - 1] = p.lo[0];
        hi[a - 1] = p.hi[0];
        lo[b - 1] = p.lo[1];
        hi[b - 1] = p.hi[1];
        return cache_access_3d(buf, h, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], mode);
    }
    case Kind::cube_3d:
        return cache_access_3d(buf, h, p.lo[0], p.lo[1], p.lo[2], p.hi[0], p.hi[1], p.hi[2], mode);
    }
    return CS_ACCESS;
}

// The part GETC and PUTC move for ($DIM, c_dim); false after the message
// when there is none.
bool part_kind(bool put, Kind& kind)
{
    // $DIM 1 takes a range or a line, 2 a window or a plane, and any other value a cube, which
    // needs a 3D file.
    const int dim = g_spec.dim, cdim = g_joined.c_dim;
    if (dim == 1) {
        if (cdim < 1 || cdim > 3) {
            // PUTC says nothing here, and cmd_putc then returns ST_OK without writing.
            if (!put) interp_fail("Don't know what to do");
            return false;
        }
        kind = cdim == 1 ? Kind::range_1d : cdim == 2 ? Kind::line_2d : Kind::line_3d;
        return true;
    }
    if (dim == 2) {
        if (cdim == 2 || cdim == 3) {
            kind = cdim == 2 ? Kind::window_2d : Kind::plane_3d;
            return true;
        }
        if (cdim == 1 || put) dc_fail_dim(2);
        return false;
    }
    if (cdim == 3) {
        kind = Kind::cube_3d;
        return true;
    }
    if (put)
        dc_fail_dim(3);
    else
        interp_fail("Available in dim 3 only");
    return false;
}

// The complex bit of a file axis: bit (c_dim - axis) of the file's Type.
int axis_complex(int axis) { return (g_joined.c_type >> (g_joined.c_dim - axis)) & 1; }

bool too_big(int64_t n, int64_t limit)
{
    if (n <= limit) return false;
    msg_print("*** Size too big for operation");
    return true;
}

bool size_accepted(int64_t n)
{
    int32_t refused = 0;
    area_check_new_size(n, refused);
    return !refused;
}

int cache_load_params_1d(int axis, int64_t n)
{
    const BuildProfile& b = kBuildProfile;
    // Both tests come before any parameter is set, so a refusal leaves the sizes in g_spec alone.
    // The cast makes the sum of the three memory sizes 64-bit.
    if (too_big(n, (int64_t)b.mem_pro_1d + b.mem_pro_2d() + b.mem_max) || !size_accepted(n)) return 1;
    SpectralParams& s = g_spec;
    s.si1_1d = (int32_t)n;
    s.freq = g_joined.c_freq;
    s.specw_1d = joined_specw(axis);
    s.offset_1d = joined_offset(axis);
    s.freq_1d = joined_freq(axis);
    s.itype_1d = axis_complex(axis);
    return 0;
}

int cache_load_params_2d(int axis, int64_t rows, int64_t cols)
{
    const int64_t total = size_product(rows, cols);
    if (too_big(total, kBuildProfile.mem_max) || !size_accepted(total)) return 1;
    // A 2D file gives rows from axis 1 and columns from axis 2. For a plane of a 3D file they are
    // the axes left over: orthogonal to F2, rows come from F1 and columns from F3.
    int a = 1, b = 2;
    if (g_joined.c_dim == 3) other_axes(axis, a, b);
    SpectralParams& s = g_spec;
    s.si1_2d = (int32_t)rows;
    s.si2_2d = (int32_t)cols;
    s.size_2d = (int32_t)total;
    s.freq = g_joined.c_freq;
    s.specw_1_2d = joined_specw(a);
    s.offset_1_2d = joined_offset(a);
    s.freq_1_2d = joined_freq(a);
    s.specw_2_2d = joined_specw(b);
    s.offset_2_2d = joined_offset(b);
    s.freq_2_2d = joined_freq(b);
    // Packs the two flags as in a 2D type: complex along a alone gives 2, along b alone 1, along
    // both 3.
    s.itype_2d = axis_complex(a) * 2 + axis_complex(b);
    return 0;
}

int cache_load_params_3d(int64_t n1, int64_t n2, int64_t n3)
{
    const int64_t total = size_product(n1, n2, n3);
    if (too_big(total, kBuildProfile.mem_max) || !size_accepted(total)) return 1;
    SpectralParams& s = g_spec;
    s.si1_3d = (int32_t)n1;
    s.si2_3d = (int32_t)n2;
    s.si3_3d = (int32_t)n3;
    s.size_3d = (int32_t)total;
    // All three axes keep their places in a cube, so the type is copied whole, not rebuilt bit by
    // bit.
    s.itype_3d = g_joined.c_type;
    s.freq = g_joined.c_freq;
    s.specw_1_3d = g_joined.c_specwf1;
    s.specw_2_3d = g_joined.c_specwf2;
    s.specw_3_3d = g_joined.c_specwf3;
    s.offset_1_3d = g_joined.c_offsf1;
    s.offset_2_3d = g_joined.c_offsf2;
    s.offset_3_3d = g_joined.c_offsf3;
    s.freq_1_3d = g_joined.c_freq1;
    s.freq_2_3d = g_joined.c_freq2;
    s.freq_3_3d = g_joined.c_freq3;
    return 0;
}

int need_joined()
{
    return g_joined.c_joined ? ST_OK : interp_fail("No currently joined data-set");
}

int cmd_getc()
{
    if (need_joined() != ST_OK || joined_values_usable() != ST_OK) return ST_ERROR;
    Kind kind;
    if (!part_kind(false, kind)) return ST_ERROR;
    Part p;
    if (ask(kind, p, getc_memory()) != 0) return interp_fail(kReadError);
    int64_t n[3];
    part_extent(p, kind, n);
    // Limits emptied by the complex alignment (3..3 becomes 3..2) are
    // refused before anything of the data set changes.
    if (n[0] < 1 || n[1] < 1 || n[2] < 1) return interp_fail(kReadError);
    const int dim = g_spec.dim;
    // Taken after the questions, so that putting it back on a failed read undoes the sizes but
    // keeps the answers remembered in g_spec.
    const SpectralParams before = g_spec;
    // Counted on the data sets as they are, before the new sizes are set.
    const int64_t kept = read_kept_words(area_of_dim(dim), n[0] * n[1] * n[2]);
    int st = dim == 1   ? cache_load_params_1d(kind == Kind::range_1d ? 1 : p.axis, n[0])
             : dim == 2 ? cache_load_params_2d(p.axis, n[0], n[1])
                        : cache_load_params_3d(n[0], n[1], n[2]);
    if (st != 0) return interp_fail(kReadError);
    // What lands on data to keep is checked before any of it is read into
    // place: a block that cannot be read (or holds a word that is not
    // finite) leaves the data set as it was. Rows of the part along its
    // slowest axis.
    st = cache_read_kept_last(area_of_dim(dim), n[0], n[1] * n[2], kept,
                              [&](float* dst, int64_t a, int64_t b, int mode) {
                                  // Rows a..b count from 1 within the part: with p.lo[0] = 11,
                                  // rows 1..4 are file indexes 11..14. Working on a copy leaves p
                                  // as asked for the next call.
                                  Part q = p;
                                  q.lo[0] = p.lo[0] + (int32_t)(a - 1);
                                  q.hi[0] = p.lo[0] + (int32_t)(b - 1);
                                  return transfer(dst, kind, q, mode);
                              });
    if (st != CS_OK) {
        g_spec = before;
        return interp_fail(kReadError);
    }
    read_note_extent(dim, n[0] * n[1] * n[2]);
    // The old maximum no longer fits the new data. file_write_s starts its search from absmax, so
    // a stale larger value would end up in its header and scale.
    g_spec.absmax = 0;
    g_interp.data_loaded = 1;
    g_windows.refresh = 1;
    return ST_OK;
}

int64_t current_words()
{
    const SpectralParams& s = g_spec;
    if (s.dim == 1) return s.si1_1d;
    // Widened before multiplying, so two large int32 sizes cannot overflow the product.
    if (s.dim == 2) return (int64_t)s.si1_2d * s.si2_2d;
    return size_product(s.si1_3d, s.si2_3d, s.si3_3d);
}

int cmd_putc()
{
    if (need_joined() != ST_OK) return ST_ERROR;
    Kind kind;
    if (!part_kind(true, kind)) return g_spec.dim == 1 ? ST_OK : ST_ERROR;
    Part p;
    if (ask(kind, p, putc_memory()) != 0) return interp_fail(kReadError);
    const int dim = g_spec.dim;
    const char* fail = dim == 1 ? "error in writing" : kReadError;
    int64_t n[3];
    part_extent(p, kind, n);
    // Only values of the current data set go to the file, never what lies
    // behind it or behind the work array.
    if (size_product(n[0], n[1], n[2]) > current_words()) return interp_fail("Size too big for operation");
    // Nothing reaches the file when one value of the part is not finite.
    if (!write_data_finite(area_of_dim(dim), size_product(n[0], n[1], n[2]))) return ST_ERROR;
    if (transfer(area_of_dim(dim), kind, p, CT_WRITE) != CS_OK) return interp_fail(fail);
    return ST_OK;
}

const CommandRow kRows[] = {
    {"GETC", cmd_getc},
    {"PUTC", cmd_putc},
};

} // namespace

// The table is static, so the span stays valid after the return.
std::span<const CommandRow> getc_putc_commands() { return kRows; }
