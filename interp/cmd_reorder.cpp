// Commands that reorder the words of the current data set or change its
// shape: REVERSE, INVF, REVF, SWA, USWA, FLIP, FLOP, TRANSPOSE, MODIFYSIZE
// and DSA.
//
// Two storage forms of a complex axis meet here: interleaved pairs (the
// program's own form) and all real parts followed by all imaginary parts
// (SWA and USWA convert); FLIP and FLOP move the imaginary parts of the
// last axis into the axis before it and back.
#include <span>
#include <string>
#include <utility>

#include "data/mat.hpp"
#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/transpose.hpp"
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

namespace {

// Each of these helpers reports its text and hands back ST_ERROR, so a command can return the call
// itself; execute_command then unwinds the macro levels.
int fail_reading() { return interp_fail("Error in reading."); }
int fail_pow2() { return interp_fail("data size must be a power of two"); }
int fail_itype() { return interp_fail("Data-set of wrong itype for operation"); }
int fail_too_big() { return interp_fail("Size too big for operation"); }
int fail_even() { return interp_fail("Data size must be even."); }

// A line of count words, stride apart from start (1-based), taken into the
// WorkVector, changed by fn and put back.
template <class Fn>
void through_work_vector(float* data, int64_t start, int32_t count, int32_t stride, Fn fn)
{
    // count is not limited here, so the callers compare it with dc_mem_1d() first. In a matrix of
    // 4 rows of 8 words, start 3 with stride 8 gathers words 3, 11, 19 and 27, which is one
    // column, and puts the result back in the same places.
    float* w = work_vector();
    vec_get_strided(w, data, start, count, stride);
    fn(w, count);
    vec_put_strided(w, data, start, count, stride);
}

void reverse_line(float* x, int32_t n, bool complex_axis)
{
    // The complex routine is given a number of pairs, not of words: a line of 8 words is 4 points.
    if (complex_axis) vec_reverse_complex(x, n / 2);
    else vec_reverse(x, n);
}

// ---- REVERSE ----------------------------------------------------------------

int cmd_reverse()
{
    const SpectralParams& s = g_spec;
    if (s.dim == 1) {
        reverse_line(area_1d(), s.si1_1d, s.itype_1d == 1);
        dc_refresh();
        return ST_OK;
    }
    if (s.dim == 2) {
        // Axis codes are sums of bits, F1 = 1, F2 = 2 and F3 = 4, so the 3 offered here means both
        // axes.
        int code = 3;
        if (dc_read_axis("in F1, F2, or F12 ?", code) != ST_OK) return fail_reading();
        const bool f2 = code == 2 || code == 3, f1 = code == 1 || code == 3;
        const int32_t n1 = s.si1_2d, n2 = s.si2_2d;
        // Only F1 lines pass through the work vector; F2 rows are contiguous and reversed in
        // place, so n2 needs no limit. Testing before the F2 loop means a refusal leaves the
        // matrix untouched.
        if (f1 && n1 > dc_mem_1d()) return fail_too_big();
        float* m = area_2d();
        if (f2) {
            const bool cx = param_axis_is_complex(2, s.itype_2d, 2) != 0;
            for (int32_t i = 0; i < n1; ++i) reverse_line(m + int64_t(i) * n2, n2, cx);
        }
        if (f1) {
            const bool cx = param_axis_is_complex(1, s.itype_2d, 2) != 0;
            for (int32_t j = 1; j <= n2; ++j)
                through_work_vector(m, j, n1, n2, [cx](float* w, int32_t n) { reverse_line(w, n, cx); });
        }
        dc_refresh();
        return ST_OK;
    }
    if (s.dim != 3) return dc_fail_dim(s.dim);

    int code = 3;
    if (dc_read_axis("in F1, F2, F3, or combination?", code) != ST_OK) return fail_reading();
    const bool f3 = (code & 4) != 0, f2 = (code & 2) != 0, f1 = (code & 1) != 0;
    const int32_t n1 = s.si1_3d, n2 = s.si2_3d, n3 = s.si3_3d;
    // F3 lines are contiguous and need no limit. Both strided axes are tested before the first
    // word moves, so a combination is not refused halfway through.
    if ((f2 && n2 > dc_mem_1d()) || (f1 && n1 > dc_mem_1d())) return fail_too_big();
    float* c = area_3d();
    const int64_t plane = int64_t(n2) * n3;
    if (f3) {
        // The axis is passed as its code, so F3 is 4 here and not 3.
        const bool cx = param_axis_is_complex(4, s.itype_3d, 3) != 0;
        for (int64_t r = 0; r < int64_t(n1) * n2; ++r) reverse_line(c + r * n3, n3, cx);
    }
    if (f2) {
        const bool cx = param_axis_is_complex(2, s.itype_3d, 3) != 0;
        // Plane i begins after i * plane words, and the points of an F2 line lie n3 apart. With n2
        // = 4 and n3 = 8, i = 1 and k = 3 give start 35 and the words 35, 43, 51 and 59.
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t k = 1; k <= n3; ++k)
                through_work_vector(c, i * plane + k, n2, n3,
                                    [cx](float* w, int32_t n) { reverse_line(w, n, cx); });
    }
    if (f1) {
        const bool cx = param_axis_is_complex(1, s.itype_3d, 3) != 0;
        // Every word of the first plane starts one F1 line, whose further points lie a whole plane
        // apart.
        for (int64_t p = 1; p <= plane; ++p)
            through_work_vector(c, p, n1, int32_t(plane), [cx](float* w, int32_t n) { reverse_line(w, n, cx); });
    }
    dc_refresh();
    return ST_OK;
}

// ---- INVF, REVF ---------------------------------------------------------------

int cmd_invf()
{
    if (g_spec.dim != 1) return interp_fail("Command not available.");
    float* x = area_1d();
    // The vector is both source and destination, so the result replaces the data directly.
    vec_conjugate(x, x, g_spec.si1_1d);
    return ST_OK;
}

// Negates the blocks 3-4, 7-8, 11-12 ... (each block len words, count
// blocks in all); a pair that does not lie wholly inside is left.
void negate_odd_block_pairs(float* x, int64_t count, int64_t len)
{
    const float minus_one = -1.0f;
    // b is a 1-based block number, and the two blocks of a pair are adjacent, so one scaling of 2
    // * len words covers both. With count 8 and len 16, b = 3 negates the 32 words from offset 32
    // and b = 7 the 32 words from offset 96; with count 7 the second pass is skipped.
    for (int64_t b = 3; b + 1 <= count; b += 4) {
        float* p = x + (b - 1) * len;
        vec_scale(p, p, minus_one, int32_t(2 * len));
    }
}

int cmd_revf()
{
    const SpectralParams& s = g_spec;
    if (s.dim == 1) {
        vec_negate_odd_pairs(area_1d(), area_1d(), s.si1_1d);
        dc_refresh();
        return ST_OK;
    }
    if (s.dim == 2) {
        int code = 2;
        if (dc_read_axis("Revf in F1, F2 or F12 ?", code) != ST_OK) return fail_reading();
        float* m = area_2d();
        // The matrix goes through as one run of size_2d words. No row length is passed, so the
        // pattern is counted from the first word of the matrix and not from the start of each row.
        if (code == 2 || code == 3) vec_negate_odd_pairs(m, m, s.size_2d);
        // Along F1 a point is a whole row, so the sign pattern is applied to blocks of si2_2d
        // words.
        if (code == 1 || code == 3) negate_odd_block_pairs(m, s.si1_2d, s.si2_2d);
        dc_refresh();
        return ST_OK;
    }
    if (s.dim != 3) return dc_fail_dim(s.dim);
    int code = 4;
    if (dc_read_axis("revf in F1, F2, or F3", code) != ST_OK) return fail_reading();
    float* c = area_3d();
    // Unlike the 2D case, one axis at a time is accepted here; a combination such as F12 (code 3)
    // falls to the default before any data change.
    switch (code) {
    case 4: vec_negate_odd_pairs(c, c, s.size_3d); break;
    // The rows of all planes are numbered as one series, so the count of four runs on across plane
    // boundaries.
    case 2: negate_odd_block_pairs(c, int64_t(s.si1_3d) * s.si2_3d, s.si3_3d); break;
    case 1: negate_odd_block_pairs(c, s.si1_3d, int64_t(s.si2_3d) * s.si3_3d); break;
    default: return interp_fail("error with value");
    }
    dc_refresh();
    return ST_OK;
}

// ---- SWA, USWA ----------------------------------------------------------------

// to_pairs: SWA (halves to interleaved pairs); otherwise USWA.
int swap_halves(bool to_pairs)
{
    SpectralParams& s = g_spec;
    auto shuffle = [to_pairs](float* x, int32_t n) {
        if (to_pairs) vec_interleave_halves(x, n);
        else vec_split_halves(x, n);
    };
    if (s.dim == 1) {
        // SWA starts from itype 0 and USWA from itype 1. The refusal keeps the same conversion
        // from being applied twice in a row, which would scramble the words.
        if (s.itype_1d != (to_pairs ? 0 : 1)) return fail_itype();
        if (!dc_is_pow2(s.si1_1d)) return fail_pow2();
        shuffle(area_1d(), s.si1_1d);
        s.itype_1d = to_pairs ? 1 : 0;
        dc_refresh();
        return ST_OK;
    }
    if (s.dim != 2) return interp_fail("Command not available.");

    int code = 2;
    if (dc_read_axis(to_pairs ? "Swa in F1, F2, or F12 ?" : "USwa in F1, F2, or F12 ?", code) != ST_OK)
        return fail_reading();
    const bool f2 = code == 2 || code == 3, f1 = code == 1 || code == 3;
    const int32_t n1 = s.si1_2d, n2 = s.si2_2d;
    // SWA needs the axis real, USWA complex.
    const bool f2_complex = s.itype_2d == 1 || s.itype_2d == 3;
    // itype_2d holds one bit per axis: 1 for a complex F2 and 2 for a complex F1.
    const bool f1_complex = s.itype_2d == 2 || s.itype_2d == 3;
    // All tests for both axes come before the first shuffle, so an F12 request that fails on F1
    // has not already converted F2 and changed itype_2d.
    if (f2) {
        // Equality is the wrong state for either command: SWA on an axis already complex (true,
        // true) or USWA on a real one (false, false).
        if (f2_complex == to_pairs) return fail_itype();
        if (!dc_is_pow2(n2)) return fail_pow2();
    }
    if (f1) {
        if (f1_complex == to_pairs) return fail_itype();
        if (!dc_is_pow2(n1)) return fail_pow2();
        if (n1 > dc_mem_1d()) return fail_too_big();
    }
    float* m = area_2d();
    if (f2) {
        for (int32_t i = 0; i < n1; ++i) shuffle(m + int64_t(i) * n2, n2);
        // The test above guarantees that this axis bit is clear for SWA and set for USWA, so
        // adding or subtracting it cannot carry into the other bit. SWA in F12 takes itype 0 to 1
        // and then to 3; USWA takes 3 back to 0.
        s.itype_2d += to_pairs ? 1 : -1;
    }
    if (f1) {
        for (int32_t j = 1; j <= n2; ++j) through_work_vector(m, j, n1, n2, shuffle);
        s.itype_2d += to_pairs ? 2 : -2;
    }
    dc_refresh();
    return ST_OK;
}

int cmd_swa() { return swap_halves(true); }
int cmd_uswa() { return swap_halves(false); }

// ---- FLIP, FLOP ---------------------------------------------------------------

void print_2d_sizes()
{
    // The sizes are read from g_spec at the time of the call, so FLIP and FLOP update them first
    // and print afterwards.
    dc_print_record(ListRecord().text("Si1im:").i(g_spec.si1_2d).text("  Si2:").i(g_spec.si2_2d).str());
}

void print_3d_sizes()
{
    const SpectralParams& s = g_spec;
    dc_print_record(
        ListRecord().text("Si1 :").i(s.si1_3d).text(" Si2 : ").i(s.si2_3d).text(" Si3 : ").i(s.si3_3d).str());
}

// Splits every block of len words of the count blocks at x.
void split_blocks(float* x, int64_t count, int64_t len)
{
    for (int64_t b = 0; b < count; ++b) vec_split_halves(x + b * len, int32_t(len));
}

void interleave_blocks(float* x, int64_t count, int64_t len)
{
    for (int64_t b = 0; b < count; ++b) vec_interleave_halves(x + b * len, int32_t(len));
}

int cmd_flip()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) return dc_fail_dim(1);
    if (s.dim == 2) {
        // FLIP needs F2 complex and F1 real: the imaginary parts become extra F1 rows, and F1 must
        // be free to take on the pairing.
        if (s.itype_2d != 1) return fail_itype();
        if (!dc_is_pow2(s.si2_2d) || s.si2_2d < 2) return fail_pow2();
        // Each row becomes its real half followed by its imaginary half. Halving si2_2d then makes
        // these halves two rows, without further moves: 4 rows of 8 words turn into 8 rows of 4,
        // alternately real and imaginary.
        split_blocks(area_2d(), s.si1_2d, s.si2_2d);
        s.si2_2d /= 2;
        s.si1_2d *= 2;
        print_2d_sizes();
        s.itype_2d = 2;
        return ST_OK;
    }
    if (s.dim != 3) return dc_fail_dim(s.dim);

    int code = 2;
    if (dc_read_axis("flip F3 with which dim (F1/F2) ?", code) != ST_OK) return fail_reading();
    const int64_t plane = int64_t(s.si2_3d) * s.si3_3d;
    if (code == 2) {
        // Accepted are the types with the F3 bit (1) set and the F2 bit (2) clear; the F1 bit (4)
        // may be either.
        if (s.itype_3d != 1 && s.itype_3d != 5) return fail_itype();
        if (!dc_is_pow2(s.si3_3d) || s.si3_3d < 2) return fail_pow2();
        split_blocks(area_3d(), int64_t(s.si1_3d) * s.si2_3d, s.si3_3d);
        s.si3_3d /= 2;
        s.si2_3d *= 2;
        // Adding 1 clears the F3 bit and sets the F2 bit in one step: 1 becomes 2 and 5 becomes 6.
        s.itype_3d += 1;
    } else if (code == 1) {
        // Here F3 must be complex and F1 real, while F2 may be either.
        if (s.itype_3d != 1 && s.itype_3d != 3) return fail_itype();
        if (!dc_is_pow2(s.si3_3d) || s.si3_3d < 2) return fail_pow2();
        // The shuffle works on whole planes: a plane length that is not a
        // power of two would leave the words where they are.
        if (!dc_is_pow2(plane)) return fail_pow2();
        // The split runs over a whole plane, so its real words come first and its imaginary words
        // after them, each half forming a new plane. A cube of 2 x 4 x 8 has planes of 32 words
        // and becomes 4 x 4 x 4.
        split_blocks(area_3d(), s.si1_3d, plane);
        s.si3_3d /= 2;
        s.si1_3d *= 2;
        // Adding 3 moves the complex mark from F3 to F1: 1 becomes 4 and 3 becomes 6.
        s.itype_3d += 3;
    } else {
        return interp_fail("error with value");
    }
    print_3d_sizes();
    return ST_OK;
}

int cmd_flop()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) return dc_fail_dim(1);
    if (s.dim == 2) {
        if (s.itype_2d != 2) return fail_itype();
        if (!dc_is_pow2(s.si2_2d)) return fail_pow2();
        // Rows are joined two by two, real with imaginary, so an odd count would leave one without
        // a partner.
        if (s.si1_2d % 2 != 0) return fail_even();
        // Two adjacent rows form one block, which is interleaved into a single row of pairs. This
        // undoes FLIP: 8 rows of 4 words become 4 rows of 8.
        interleave_blocks(area_2d(), s.si1_2d / 2, int64_t(2) * s.si2_2d);
        s.si2_2d *= 2;
        if (s.si1_2d > 1) s.si1_2d /= 2;
        print_2d_sizes();
        s.itype_2d = 1;
        return ST_OK;
    }
    if (s.dim != 3) return dc_fail_dim(s.dim);

    int code = 2;
    if (dc_read_axis("flop F3 with which dim (F1/F2) ??", code) != ST_OK) return fail_reading();
    const int64_t plane = int64_t(s.si2_3d) * s.si3_3d;
    if (code == 2) {
        if (s.itype_3d != 2 && s.itype_3d != 6) return fail_itype();
        if (!dc_is_pow2(s.si3_3d)) return fail_pow2();
        // An even F2 size also keeps each pair inside its own plane. With 2 planes of 3 rows, the
        // third row would be joined to the first row of the next plane.
        if (s.si2_3d % 2 != 0) return fail_even();
        interleave_blocks(area_3d(), int64_t(s.si1_3d) * s.si2_3d / 2, int64_t(2) * s.si3_3d);
        s.si3_3d *= 2;
        if (s.si2_3d > 1) s.si2_3d /= 2;
        // This reverses the step made by FLIP: 2 goes back to 1 and 6 to 5.
        s.itype_3d -= 1;
    } else if (code == 1) {
        if (s.itype_3d != 4 && s.itype_3d != 6) return fail_itype();
        if (!dc_is_pow2(s.si3_3d)) return fail_pow2();
        if (s.si1_3d % 2 != 0) return fail_even();
        // Whole pairs of planes are shuffled; see FLIP.
        if (!dc_is_pow2(plane)) return fail_pow2();
        // The first plane of each pair supplies the real parts and the second the imaginary parts
        // of one plane with F3 twice as long.
        interleave_blocks(area_3d(), s.si1_3d / 2, 2 * plane);
        s.si3_3d *= 2;
        if (s.si1_3d > 1) s.si1_3d /= 2;
        s.itype_3d -= 3;
    } else {
        return interp_fail("error with value");
    }
    print_3d_sizes();
    return ST_OK;
}

// ---- TRANSPOSE --------------------------------------------------------------

// itype with the bits b1 and b2 exchanged.
int swap_bits(int itype, int b1, int b2)
{
    // Both bits are read before either is cleared, otherwise the second value would be lost. For
    // itype 5 and bits 0 and 1, the values are 1 and 0, clearing leaves 4, and the result is 6.
    const int v1 = (itype >> b1) & 1, v2 = (itype >> b2) & 1;
    itype &= ~((1 << b1) | (1 << b2));
    return itype | (v1 << b2) | (v2 << b1);
}

int cmd_transpose()
{
    SpectralParams& s = g_spec;
    if (s.dim == 2) {
        if (!dc_is_pow2(s.si1_2d) || !dc_is_pow2(s.si2_2d)) return fail_pow2();
        // The matrix is passed as a cube of one plane whose last two axes are exchanged. The call
        // needs the old sizes, so the swaps follow it.
        mat_transpose_axes(area_2d(), 1, s.si1_2d, s.si2_2d, 23);
        std::swap(s.si1_2d, s.si2_2d);
        // The specw and offset values belong to an axis and must travel with it, as must its
        // complex bit in itype_2d.
        std::swap(s.specw_1_2d, s.specw_2_2d);
        std::swap(s.offset_1_2d, s.offset_2_2d);
        s.itype_2d = swap_bits(s.itype_2d, 0, 1);
        dc_refresh();
        return ST_OK;
    }
    if (s.dim != 3) return dc_fail_dim(s.dim);

    int code = 3;
    if (dc_read_axis("Transpose which way? (F12,F13 or F23)", code) != ST_OK) return fail_reading();
    // Pointers into g_spec, indexed from 0 for F1, let one piece of code exchange any two axes and
    // write the fields themselves.
    int32_t* size[3] = {&s.si1_3d, &s.si2_3d, &s.si3_3d};
    float* specw[3] = {&s.specw_1_3d, &s.specw_2_3d, &s.specw_3_3d};
    float* offset[3] = {&s.offset_1_3d, &s.offset_2_3d, &s.offset_3_3d};
    int a = 0, b = 0, kernel_code = 0;
    switch (code) {
    // Code 3 is F1 + F2, 5 is F1 + F3 and 6 is F2 + F3. The kernel names the same pair by its two
    // axis digits.
    case 3: a = 0; b = 1; kernel_code = 12; break;
    case 5: a = 0; b = 2; kernel_code = 13; break;
    case 6: a = 1; b = 2; kernel_code = 23; break;
    default: return interp_fail("error with value");
    }
    if (!dc_is_pow2(*size[a]) || !dc_is_pow2(*size[b])) return fail_pow2();
    mat_transpose_axes(area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, kernel_code);
    std::swap(*size[a], *size[b]);
    std::swap(*specw[a], *specw[b]);
    std::swap(*offset[a], *offset[b]);
    // itype bits count from the last axis: F1 is bit 2, F3 bit 0.
    s.itype_3d = swap_bits(s.itype_3d, 2 - a, 2 - b);
    return ST_OK;
}

// ---- MODIFYSIZE, DSA -----------------------------------------------------------

int cmd_modifysize()
{
    SpectralParams& s = g_spec;
    if (s.dim == 2) {
        param_push_prompt("Enter new sizes in F1 and F2:");
        int n1 = s.si1_2d;
        if (param_get_int(n1) != ST_OK) return fail_reading();
        // This must come before the default for n2 is worked out, because n1 is the divisor there.
        if (n1 < 1) return interp_fail("error with value");
        // The offered n2 keeps the total: a 4 x 8 matrix with n1 = 2 offers 16. With n1 = 3 the
        // division gives 10, and accepting it is refused below since 30 is not 32.
        int n2 = int(int64_t(s.si2_2d) * s.si1_2d / n1);
        if (param_get_int(n2) != ST_OK) return fail_reading();
        if (size_product(n1, n2) != s.size_2d) return interp_fail("error with value");
        // No words move; the same run of data is only divided into rows differently, and itype_2d
        // is kept.
        s.si1_2d = n1;
        s.si2_2d = n2;
        g_zoom.zoom = 0;
        dc_refresh();
        return ST_OK;
    }
    if (s.dim != 3) return dc_fail_dim(s.dim);
    param_push_prompt("enter new sizes in F1, F2 and F3:");
    int n1 = s.si1_3d;
    if (param_get_int(n1) != ST_OK) return fail_reading();
    if (n1 < 1) return interp_fail("error with value");
    // This default assumes F3 stays as it is: for 4 x 8 x 16, n1 = 8 offers n2 = 4, and the old n3
    // completes the total.
    int n2 = int(int64_t(s.si2_3d) * s.si1_3d / n1);
    if (param_get_int(n2) != ST_OK) return fail_reading();
    int n3 = s.si3_3d;
    if (param_get_int(n3) != ST_OK) return fail_reading();
    // Every size at least 1 and none above the total.
    const int64_t total = s.size_3d;
    // The range tests stand first so that the product is formed only from factors between 1 and
    // the total.
    if (n2 < 1 || n3 < 1 || n1 > total || n2 > total || n3 > total || size_product(n1, n2, n3) != total)
        return interp_fail("error with value");
    s.si1_3d = n1;
    s.si2_3d = n2;
    s.si3_3d = n3;
    dc_print_record(ListRecord().text("new size are:").i(n1).i(n2).i(n3).str());
    dc_refresh();
    return ST_OK;
}

int cmd_dsa()
{
    const SpectralParams& s = g_spec;
    param_push_prompt("Enter number of points to shift by:");
    int shift = 2;
    if (param_get_int(shift) != ST_OK) return fail_reading();
    param_push_prompt("Enter factor:");
    float factor = -1.0f;
    if (param_get_real(factor) != ST_OK) return fail_reading();
    int32_t len = 0;
    int64_t runs = 0;
    switch (s.dim) {
    case 1: len = s.si1_1d; runs = 1; break;
    case 2: len = s.si2_2d; runs = s.si1_2d; break;
    case 3: len = s.si3_3d; runs = int64_t(s.si1_3d) * s.si2_3d; break;
    default: return dc_fail_dim(s.dim);
    }
    // A shift must stay inside one run, so it lies between 1 and len - 1.
    if (shift < 1 || shift >= len) return interp_fail("error with value");
    float* x = area_current();
    // Each row along the last axis is handled on its own, so the shift does not reach into the
    // next row.
    for (int64_t r = 0; r < runs; ++r) vec_shift_add(x + r * len, len, shift, factor);
    // Adding shifted words makes new values, so the stored maximum is reset too; the commands that
    // only move words or change signs get by with dc_refresh.
    dc_data_changed();
    return ST_OK;
}

// Keywords are upper case because execute_command converts the typed word before looking it up.
const CommandRow kRows[] = {
    {"TRANSPOSE", cmd_transpose},
    {"MODIFYSIZE", cmd_modifysize},
    {"REVERSE", cmd_reverse},
    {"DSA", cmd_dsa},
    {"INVF", cmd_invf},
    {"REVF", cmd_revf},
    {"SWA", cmd_swa},
    {"USWA", cmd_uswa},
    {"FLIP", cmd_flip},
    {"FLOP", cmd_flop},
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const CommandRow> reorder_commands() { return kRows; }
