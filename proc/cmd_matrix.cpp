// DIAGONALIZE, SQRT_E, ROTATION, BACKPROD and CLEAN_WAT: a real 2D data set
// taken as a matrix whose rows are vectors.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "data/mat.hpp"
#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/maxent.hpp"
#include "proc/rotation.hpp"

namespace {

constexpr const char* kOnly2d = "command available on 2D data only";
constexpr const char* kNotSquare = "sizeF1 and sizeF2 must be equal";
constexpr const char* kNotReal = "dataset should be real, use REAL to change itype";
constexpr const char* kTooBig = "Size too big for operation";

// The checks the commands share, in their order: 2D, square when asked, real.
int check_matrix(bool square)
{
    const SpectralParams& s = g_spec;
    if (s.dim != 2) return interp_fail(kOnly2d);
    if (square && s.si1_2d != s.si2_2d) return interp_fail(kNotSquare);
    if (s.itype_2d != 0) return interp_fail(kNotReal);
    return ST_OK;
}

int cmd_diagonalize()
{
    if (check_matrix(true) != ST_OK) return ST_ERROR;
    SpectralParams& s = g_spec;
    const int32_t n = s.si1_2d;
    if (2 * (int64_t)n * n > dc_mem_max() / 8) return interp_fail(kTooBig);

    // The solver works on a copy: the data stay as they were if it fails,
    // and no other area is used as scratch.
    float* m = area_2d();
    std::vector<double> a((size_t)n * n), w(n);
    vec_float_to_double(a.data(), m, n * n);
    if (rot_eigen_symmetric(a.data(), w.data(), n) != 0) return ST_ERROR;

    // Largest eigenvalue first, its eigenvector as row 1.
    float* d = area_1d();
    for (int32_t k = 0; k < n; ++k) {
        d[k] = (float)w[n - 1 - k];
        vec_double_to_float(m + (int64_t)k * n, a.data() + (int64_t)(n - 1 - k) * n, n);
    }
    s.si1_1d = n;
    s.itype_1d = 0;
    s.specw_1d = s.specw_2_2d;
    s.offset_1d = s.offset_2_2d;
    s.max_1d = 0;
    dc_data_changed();
    return ST_OK;
}

int cmd_sqrt_e()
{
    if (check_matrix(false) != ST_OK) return ST_ERROR;
    const SpectralParams& s = g_spec;
    if (s.si1_2d != s.si1_1d) return interp_fail("Size not compatible with current data-set");
    const float* d = area_1d();
    float* m = area_2d();
    for (int32_t i = 0; i < s.si1_2d; ++i) {
        const float g = (float)std::sqrt(std::fabs((double)d[i]));
        if (g_input.debug == 1) msg_print_real("eig : ", g);
        float* row = m + (int64_t)i * s.si2_2d;
        vec_scale(row, row, g, s.si2_2d);
    }
    dc_data_changed();
    return ST_OK;
}

int cmd_rotation()
{
    if (check_matrix(false) != ST_OK) return ST_ERROR;
    const SpectralParams& s = g_spec;
    // A pair is searched in fixed vectors of this length.
    if (s.si2_2d > ROT_VECTOR_MAX) return interp_fail(kTooBig);
    rot_columns(area_2d(), s.si1_2d, s.si2_2d, g_maxent.iter, g_maxent.miniter, g_maxent.tolerance,
                g_input.verbose);
    dc_data_changed();
    return ST_OK;
}

int cmd_backprod()
{
    if (check_matrix(false) != ST_OK) return ST_ERROR;
    SpectralParams& s = g_spec;
    const int64_t m = s.si2_2d, size = (int64_t)s.si1_2d * s.si2_2d;
    if (m * m > dc_mem_max() / 8 || size > dc_mem_max() / 8) return interp_fail(kTooBig);
    // The product is written over the data, so it reads from a copy of its own.
    float* d = area_2d();
    const std::vector<float> in(d, d + size);
    rot_back_product(d, in.data(), s.si1_2d, (int32_t)m);
    s.si1_2d = (int32_t)m;
    s.size_2d = (int32_t)(m * m);
    dc_data_changed();
    return ST_OK;
}

// The last region, the default of the next one (the whole row at first).
int g_clean_lo = 1, g_clean_hi = 0;

int cmd_clean_wat()
{
    if (check_matrix(true) != ST_OK) return ST_ERROR;
    SpectralParams& s = g_spec;
    const int32_t n = s.si1_2d;
    // The region is read as a window of one row: the rows are real.
    param_push_prompt("Enter the region to be removed");
    const int32_t old_si1 = s.si1_1d, old_itype = s.itype_1d;
    s.dim = 1;
    s.si1_1d = n;
    s.itype_1d = 0;
    int lo = g_clean_lo, hi = g_clean_hi > 0 ? g_clean_hi : n, row_lo = 1, row_hi = 1;
    const int st = param_get_window(lo, row_lo, hi, row_hi);
    s.dim = 2;
    s.si1_1d = old_si1;
    s.itype_1d = old_itype;
    // A refused region changes nothing.
    if (st != ST_OK) return ST_ERROR;
    g_clean_lo = lo;
    g_clean_hi = hi;
    mat_copy_rows_to_columns(area_2d(), n, lo, hi);
    dc_data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"DIAGONALIZE", cmd_diagonalize},
    {"SQRT_E", cmd_sqrt_e},
    {"ROTATION", cmd_rotation},
    {"BACKPROD", cmd_backprod},
    {"CLEAN_WAT", cmd_clean_wat},
};

} // namespace

std::span<const CommandRow> matrix_commands() { return kRows; }
