// SVD linear prediction and Cadzow denoising: DT->SVD, SVDCLEAN1,
// SVDCLEAN2, SVD->DT, SVD->AR and SVDLIST.
#include <algorithm>
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/lp.hpp"
#include "proc/lp_svd.hpp"

namespace {

// Decomposes a matrix built from the 1D data into singular values and uses these to denoise the
// data or to derive AR coefficients. DT->SVD must come first: it leaves U, V and the singular
// values in lp_arrays() and their sizes in g_lp. SVDCLEAN1 and SVDCLEAN2 then lower nsvd, the
// number of values in use. SVD->DT rebuilds the data from what is kept, and SVD->AR computes the
// coefficients that the AR commands read.
constexpr const char* kBadValue = "error with value";

int fail_reading() { return interp_fail("Error in reading."); }

int32_t fit_max() { return kBuildProfile.fit_max; }

// Rows of the data matrix for a size considered and an order.
int32_t matrix_rows(int32_t size, int32_t cols) { return size / 2 - cols - 1; }

// The limits of the data matrix, with their messages.
int check_matrix(int32_t rows, int32_t cols)
{
    // Widened before multiplying, since the square of fit_max and the product of rows and columns
    // may exceed a 32-bit int.
    const long long fit2 = static_cast<long long>(fit_max()) * fit_max();
    if (static_cast<long long>(rows) * cols > fit2)
        return lp_fail_limit("((size/2)-order-1)*order should be smaller            than: ", fit2);
    if (cols > fit_max()) return lp_fail_order_limit(fit_max());
    // A long narrow matrix can pass the product test and still fail here: with fit_max at 256, 400
    // rows by 20 columns are 8000 elements, well below 65536, but 400 rows are too many.
    if (rows > fit_max()) return lp_fail_limit("(size/2)-order-1 should be smaller than: ", fit_max());
    return ST_OK;
}

int cmd_dt_svd()
{
    if (lp_check_data(kBuildProfile.mem_pro_1d) != ST_OK) return ST_ERROR;
    LpParams& lp = g_lp;
    if (lp.order < 1) return interp_fail("Wrong value for order, or other LP parameter");
    if (g_input.level == LEVEL_TERMINAL) msg_print_int("order of the AR evaluation :    ", lp.order);
    int size = g_spec.si1_1d;
    param_push_prompt("Size of data considered ?   ");
    if (param_get_int(size) != ST_OK) return fail_reading();
    if (size % 2 != 0) return interp_fail("Data size must be even. ");
    // Points beyond the data set would be whatever the 1D area holds.
    if (size > g_spec.si1_1d) return interp_fail("Size too big for operation  ");
    // This guarantees at least as many rows as columns. Order 20 needs 82 floats: 82 / 2 - 20 - 1
    // = 20 rows for 20 columns.
    if (size < 4 * lp.order + 2)
        return interp_fail("((size/2)-order-1) should be larger                 than order  ");
    // For 1024 floats and order 20 this gives 512 - 20 - 1 = 491 rows.
    const int32_t rows = matrix_rows(size, lp.order);
    if (check_matrix(rows, lp.order) != ST_OK) return ST_ERROR;

    // Stored only after every check, so a refused answer leaves the previous decomposition and its
    // sizes in step.
    lp.lp_size = size;
    lp.svd_rows = rows;
    // The order is copied because ORDER may change later; the other commands go by svd_cols, which
    // still describes U and V.
    lp.svd_cols = lp.order;
    LpArrays& arrays = lp_arrays();
    svd_hankel_matrix(area_1d(), lp.svd_cols, rows, arrays.hankel.data());
    if (svd_decompose(arrays.hankel.data(), rows, lp.svd_cols, arrays.singular.data(), arrays.u.data(),
                      arrays.v.data()) != ST_OK) {
        // U, V and s are partly rewritten: nothing is left to clean or use.
        lp.nsvd = 0;
        return ST_ERROR;
    }
    // Rows are at least as many as columns, so there is one singular value per column and all of
    // them start in use.
    lp.nsvd = lp.svd_cols;
    return ST_OK;
}

// What SVDCLEAN1 and SVDCLEAN2 check first.
int check_clean()
{
    if (lp_check_data(kBuildProfile.mem_pro_1d) != ST_OK) return ST_ERROR;
    // The data may have been replaced by a shorter set since DT->SVD, so nsvd is measured against
    // the current size.
    if (g_lp.nsvd < 1 || g_lp.nsvd > std::min(g_spec.si1_1d / 4, fit_max())) return interp_fail(kBadValue);
    return ST_OK;
}

int read_noise(bool& noise)
{
    // Accepting the default leaves the noise power alone; only "yes" turns the reduction on.
    std::string answer = "no";
    param_push_prompt(" Do you want to reduce noise power ?");
    if (param_ask_yes_no(answer, "svdclean") != ST_OK) return ST_ERROR;
    noise = answer == "yes";
    return ST_OK;
}

int cmd_svdclean1()
{
    if (check_clean() != ST_OK) return ST_ERROR;
    int q = g_lp.nsvd;
    param_push_prompt(" Number of svd to keep ?");
    // The count can only stay or shrink. Getting dropped values back takes a new DT->SVD.
    if (param_get_int(q) != ST_OK || q > g_lp.nsvd || q < 1) return fail_reading();
    bool noise = false;
    if (read_noise(noise) != ST_OK) return fail_reading();
    // The routine needs both the old count and the new one, so nsvd is lowered only afterwards.
    svd_clean_count(lp_arrays().singular.data(), g_lp.nsvd, q, noise);
    g_lp.nsvd = q;
    return ST_OK;
}

int cmd_svdclean2()
{
    if (check_clean() != ST_OK) return ST_ERROR;
    float level = 0;
    param_push_prompt(" Level value ?  ");
    if (param_get_real(level) != ST_OK || level < 0) return fail_reading();
    bool noise = false;
    if (read_noise(noise) != ST_OK) return fail_reading();
    // Here the level decides the count: the routine returns how many values remain in use.
    g_lp.nsvd = svd_clean_threshold(lp_arrays().singular.data(), g_lp.nsvd, noise, level);
    return ST_OK;
}

// The decomposition still fits the current data: rows from lp_size and
// the stored order, and the size considered within the data set.
bool decomposition_usable(const LpParams& lp)
{
    // The same minimum as in DT->SVD: 20 columns need an lp_size of 82 or more. Data cut below
    // lp_size since then make the decomposition unusable.
    return lp.svd_cols > 0 && lp.lp_size >= 4 * lp.svd_cols + 2 && lp.lp_size <= g_spec.si1_1d;
}

int cmd_svd_dt()
{
    if (lp_check_data(0) != ST_OK) return ST_ERROR;
    LpParams& lp = g_lp;
    if (lp.nsvd <= 0 || !decomposition_usable(lp)) return interp_fail(kBadValue);
    // Gives the rows DT->SVD found as long as lp_size and svd_cols are still its own.
    lp.svd_rows = matrix_rows(lp.lp_size, lp.svd_cols);
    if (check_matrix(lp.svd_rows, lp.svd_cols) != ST_OK) return ST_ERROR;
    if (lp.order > kBuildProfile.ar_max()) return lp_fail_order_limit(kBuildProfile.ar_max());
    if (lp.nsvd > lp.svd_cols) return fail_reading();
    LpArrays& arrays = lp_arrays();
    svd_to_data(arrays.singular.data(), lp.nsvd, area_1d(), lp.svd_cols, lp.svd_rows, arrays.u.data(),
                arrays.v.data(), arrays.hankel.data());
    // Only the part that was decomposed is rebuilt: with 1024 floats and an lp_size of 512 the
    // data set ends up with 512.
    g_spec.si1_1d = lp.lp_size;
    dc_data_changed();
    return ST_OK;
}

int cmd_svd_ar()
{
    if (lp_check_data(kBuildProfile.mem_pro_1d) != ST_OK) return ST_ERROR;
    LpParams& lp = g_lp;
    if (!decomposition_usable(lp)) return interp_fail(kBadValue);
    lp.svd_rows = matrix_rows(lp.lp_size, lp.svd_cols);
    const long long fit2 = static_cast<long long>(fit_max()) * fit_max();
    // The limits of check_matrix, but answered with one common message.
    if (static_cast<long long>(lp.svd_rows) * lp.svd_cols > fit2 || lp.svd_rows > fit_max() ||
        lp.svd_cols > fit_max())
        return interp_fail(kBadValue);
    if (lp.order > kBuildProfile.ar_max()) return lp_fail_order_limit(kBuildProfile.ar_max());
    int choice = 3;
    param_push_prompt("coeff forward (1) or backward(2) or both(3)?");
    if (param_get_int(choice) != ST_OK || choice < 1 || choice > 3) return fail_reading();
    LpArrays& arrays = lp_arrays();
    // The decomposition covers only the matrix; the values to be predicted are read from the data,
    // which should therefore still be those given to DT->SVD.
    const float* data = area_1d();
    if (choice != 2)
        svd_to_ar_forward(arrays.singular.data(), lp.nsvd, data, arrays.ar_forward.data(), lp.svd_cols, lp.svd_rows,
                          arrays.u.data(), arrays.v.data(), arrays.work3.data());
    // work3 is scratch for both calls, which is fine because they run one after the other.
    if (choice != 1)
        svd_to_ar_backward(arrays.singular.data(), lp.nsvd, data, arrays.ar_backward.data(), lp.svd_cols,
                           lp.svd_rows, arrays.u.data(), arrays.v.data(), arrays.work3.data());
    // The number of coefficients is the column count and not nsvd: order 20 cleaned down to 5
    // singular values still gives 20 coefficients.
    lp.nar = lp.svd_cols;
    return ST_OK;
}

int cmd_svdlist()
{
    // Printed before the check, so the user sees the count that gets refused.
    msg_print_int("number of SVD : ", g_lp.nsvd);
    if (g_lp.nsvd < 1 || g_lp.nsvd > fit_max()) return interp_fail(kBadValue);
    int from = 1, to = 1;
    if (lp_read_range(g_lp.nsvd, from, to) != ST_OK) return interp_fail(kBadValue);
    msg_print("Singular values");
    lp_list_array(lp_arrays().singular.data(), from, to);
    return ST_OK;
}

const CommandRow kRows[] = {
    {"DT->SVD", cmd_dt_svd},
    {"SVDCLEAN1", cmd_svdclean1},
    {"SVDCLEAN2", cmd_svdclean2},
    {"SVD->DT", cmd_svd_dt},
    {"SVD->AR", cmd_svd_ar},
    {"SVDLIST", cmd_svdlist},
};

} // namespace

// The rows live as long as the program, so the view may be kept.
std::span<const CommandRow> lp_svd_commands() { return kRows; }
