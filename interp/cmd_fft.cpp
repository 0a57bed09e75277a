// The Fourier transform commands RFT, IFTBIS, IRFT, FTBIS, FT and IFT: in
// place along one axis or a group of axes of the current data set. They
// differ only in the kernel, its flags, the state each axis must be in and
// is left in, and whether the result is scaled by 2/n per axis.
#include <span>
#include <string>

#include "data/fft.hpp"
#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/interrupt.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

namespace {

enum class After { set, clear, keep };

struct Transform {
    bool real_kernel;     // fft_real family, else fft_complex
    int sign;             // exponent sign
    int direction;        // real transforms: +1 real in, -1 real out
    bool needs_complex;   // the state every named axis must be in
    After after;          // what happens to the axes' itype bits
    bool inverse;         // scaled by 2/n per axis
    const char* prompt_2d;
    int default_2d;
    const char* prompt_3d;   // first part; padded and completed below
};

const Transform kRft{true, 1, 1, false, After::set, false, "rft in F1, F2, or F12 ? ", 2, "rft in F1, F2, F3"};
const Transform kIftbis{true, -1, 1, false, After::set, true, "iftbis in F1, F2, or F12 ?  ", 3, "iftbis in F1, F2, F3"};
const Transform kIrft{true, -1, -1, true, After::clear, true, "irft in F1, F2, or F12 ?    ", 3, "irft in F1, F2, F3"};
const Transform kFtbis{true, 1, -1, true, After::clear, false, "ftbis in F1, F2, or F12 ", 3, "ft in F1, F2, F3"};
const Transform kFt{false, 1, 0, true, After::keep, false, "ft in F1, F2, or F12 ?  ", 3, "ft in F1, F2, F3"};
const Transform kIft{false, -1, 0, true, After::keep, true, "ift in F1, F2, or F12 ? ", 3, "ift in F1, F2, F3"};

// The axes under mask must all be real, or all complex, as t requires.
int check_state(const Transform& t, int itype, int mask)
{
    if (t.needs_complex) {
        if ((itype & mask) != mask) return interp_fail("Data-set should be Complex");
    } else if ((itype & mask) != 0) {
        return interp_fail("Data-set of wrong itype for operation");
    }
    return ST_OK;
}

int check_pow2(int32_t n)
{
    return sys_pow2_gap(n) == 0 ? ST_OK : interp_fail("data size must be a power of two");
}

// A column pass works on whole columns of n1 words, which must fit the
// one-dimensional work space.
bool column_fits(int32_t n1) { return n1 <= kBuildProfile.mem_pro_1d; }

void update_itype(const Transform& t, int32_t& itype, int mask)
{
    if (t.after == After::set) itype |= mask;
    if (t.after == After::clear) itype &= ~mask;
}

// The kernel on an n1 x n2 matrix: code 1 rows, 2 columns, 3 both.
void run_matrix(const Transform& t, float* m, int32_t n1, int32_t n2, int code)
{
    if (t.real_kernel)
        fft_real_rows_cols(m, n1, n2, t.sign, t.direction, code);
    else
        fft_complex_matrix(m, n1, n2, t.sign, code);
}

void scale(const Transform& t, float* x, int64_t words, double n)
{
    if (!t.inverse) return;
    const float factor = static_cast<float>(2.0 / n);
    vec_scale(x, x, factor, static_cast<int32_t>(words));
}

int transform_1d(const Transform& t)
{
    SpectralParams& s = g_spec;
    if (int st = check_state(t, s.itype_1d, 1)) return st;
    if (int st = check_pow2(s.si1_1d)) return st;
    float* x = area_1d();
    if (t.real_kernel)
        fft_real(x, s.si1_1d, t.sign, t.direction);
    else
        fft_complex(x, s.si1_1d / 2, t.sign);
    scale(t, x, s.si1_1d, s.si1_1d);
    update_itype(t, s.itype_1d, 1);
    return ST_OK;
}

int transform_2d(const Transform& t)
{
    SpectralParams& s = g_spec;
    int code = t.default_2d;
    if (dc_read_axis(t.prompt_2d, code) != ST_OK) return interp_fail("Error in reading.");
    if (code < 1 || code > 3) return interp_fail("error with value");
    // itype bit 1 is F1, bit 0 is F2; the kernel's code 1 means rows (F2).
    const int mask = code == 1 ? 2 : code == 2 ? 1 : 3;
    if (int st = check_state(t, s.itype_2d, mask)) return st;
    if (code != 2)
        if (int st = check_pow2(s.si1_2d)) return st;
    if (code != 1)
        if (int st = check_pow2(s.si2_2d)) return st;
    if (code != 2 && !column_fits(s.si1_2d)) return interp_fail("Size too big for operation");
    float* m = area_2d();
    const int kernel_code = code == 1 ? 2 : code == 2 ? 1 : 3;
    run_matrix(t, m, s.si1_2d, s.si2_2d, kernel_code);
    const int64_t words = int64_t(s.si1_2d) * s.si2_2d;
    const double n = code == 1 ? s.si1_2d : code == 2 ? s.si2_2d : 0.5 * double(s.si1_2d) * s.si2_2d;
    scale(t, m, words, n);
    update_itype(t, s.itype_2d, mask);
    return ST_OK;
}

// F2 (code 2) or F23 (code 3) on every F1 plane.
void run_planes(const Transform& t, float* c, int32_t n1, int32_t n2, int32_t n3, int code)
{
    const int64_t plane = int64_t(n2) * n3;
    for (int32_t i = 0; i < n1; ++i) {
        run_matrix(t, c + i * plane, n2, n3, code);
        if (g_interrupt) return;
    }
}

int transform_3d(const Transform& t, bool& changed)
{
    SpectralParams& s = g_spec;
    int code = 4;
    const std::string prompt = std::string(t.prompt_3d) + std::string(47 - std::string(t.prompt_3d).size(), ' ') +
                               "and corresponding combinations";
    if (dc_read_axis(prompt.c_str(), code) != ST_OK) return interp_fail("Error in reading.");
    if (code < 1 || code > 7) return interp_fail("error with value");
    const int rest = code / 2;   // 1 F2, 2 F3, 3 F23
    // Columns too long for the work space refuse the whole command before
    // anything moves; the other checks of the F2/F3 group come after F1.
    const bool rest_fits = !(rest == 1 || rest == 3) || column_fits(s.si2_3d);
    float* c = area_3d();
    const int64_t words = size_product(s.si1_3d, s.si2_3d, s.si3_3d);
    if (code % 2 == 1) {
        if (int st = check_state(t, s.itype_3d, 4)) return st;
        if (int st = check_pow2(s.si1_3d)) return st;
        if (!column_fits(s.si1_3d) || !rest_fits) return interp_fail("Size too big for operation");
        run_matrix(t, c, s.si1_3d, s.si2_3d * s.si3_3d, 2);
        scale(t, c, words, s.si1_3d);
        update_itype(t, s.itype_3d, 4);
        changed = true;
    }
    if (rest == 1) {
        if (int st = check_state(t, s.itype_3d, 2)) return st;
        if (int st = check_pow2(s.si2_3d)) return st;
        if (!rest_fits) return interp_fail("Size too big for operation");
        run_planes(t, c, s.si1_3d, s.si2_3d, s.si3_3d, 2);
        scale(t, c, words, s.si2_3d);
        update_itype(t, s.itype_3d, 2);
    } else if (rest == 2) {
        if (int st = check_state(t, s.itype_3d, 1)) return st;
        if (int st = check_pow2(s.si3_3d)) return st;
        run_matrix(t, c, s.si1_3d * s.si2_3d, s.si3_3d, 1);
        scale(t, c, words, s.si3_3d);
        update_itype(t, s.itype_3d, 1);
    } else if (rest == 3) {
        if (int st = check_state(t, s.itype_3d, 3)) return st;
        if (int st = check_pow2(s.si2_3d)) return st;
        if (int st = check_pow2(s.si3_3d)) return st;
        if (!rest_fits) return interp_fail("Size too big for operation");
        run_planes(t, c, s.si1_3d, s.si2_3d, s.si3_3d, 3);
        scale(t, c, words, 0.5 * double(s.si2_3d) * s.si3_3d);
        update_itype(t, s.itype_3d, 3);
    }
    return ST_OK;
}

int run(const Transform& t)
{
    // The 3D groups run one after the other: a failure in the second
    // leaves the first transformed, and the data has changed all the same.
    bool changed = false;
    int st;
    switch (g_spec.dim) {
    case 1: st = transform_1d(t); break;
    case 2: st = transform_2d(t); break;
    default: st = transform_3d(t, changed); break;
    }
    if (st == ST_OK || changed) dc_data_changed();
    return st;
}

int cmd_rft() { return run(kRft); }
int cmd_iftbis() { return run(kIftbis); }
int cmd_irft() { return run(kIrft); }
int cmd_ftbis() { return run(kFtbis); }
int cmd_ft() { return run(kFt); }
int cmd_ift() { return run(kIft); }

const CommandRow kRows[] = {
    {"RFT", cmd_rft},
    {"IFTBIS", cmd_iftbis},
    {"IRFT", cmd_irft},
    {"FTBIS", cmd_ftbis},
    {"FT", cmd_ft},
    {"IFT", cmd_ift},
};

} // namespace

std::span<const CommandRow> fft_commands() { return kRows; }
