// Linear prediction by Burg's method: ORDER, DT->AR, BURG, AR->DT, AR->SP
// and ARLIST.
#include <algorithm>
#include <span>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/lp.hpp"
#include "proc/lp_burg.hpp"

namespace {

// Keeps one estimate of AR coefficients for the 1D data and uses it to lengthen the data or to
// compute a spectrum. DT->AR and BURG both go through keep_coefficients, which stores the forward
// and backward sets in lp_arrays() and their count and power in g_lp. AR->DT, AR->SP and ARLIST
// only read that state, so coefficients must have been stored before they run. Sizes in g_spec
// count floats while the numerical routines count complex points, hence the halvings.
constexpr const char* kBadValue = "error with value";
constexpr const char* kBadOrder = "Wrong value for order, or other LP parameter";
constexpr const char* kTooBig = "Size too big for operation  ";
constexpr const char* kOdd = "Data size must be even. ";

int fail_reading() { return interp_fail("Error in reading."); }

bool read_int(const char* prompt, int& value)
{
    param_push_prompt(prompt);
    return param_get_int(value) == ST_OK;
}

int32_t ar_max() { return kBuildProfile.ar_max(); }

// The order against 1 and AR_MAX, then the terminal-level report.
int check_order()
{
    if (g_lp.order < 1) return interp_fail(kBadOrder);
    if (g_lp.order > ar_max()) return lp_fail_order_limit(ar_max());
    return ST_OK;
}

void report_order()
{
    if (g_input.level == LEVEL_TERMINAL) msg_print_int("order of the AR evaluation :    ", g_lp.order);
}

// The coefficients of the current estimate become the forward set, the
// backward set follows from them.
void keep_coefficients(const LpComplex* a, int32_t p, double power)
{
    LpArrays& arrays = lp_arrays();
    // No bound is tested here: both callers have passed check_order, which holds p between 1 and
    // ar_max().
    std::copy(a, a + p, arrays.ar_forward.begin());
    lp_backward_from_forward(arrays.ar_forward.data(), p, arrays.ar_backward.data());
    g_lp.nar = p;
    g_lp.power = power;
}

// nar must fit the data and the arrays.
int check_nar(int32_t n)
{
    // A prediction looks back over nar points, so that many must exist: 64 floats give n = 32, and
    // a nar of 40 is refused even if the arrays could hold it.
    if (g_lp.nar < 1 || g_lp.nar > std::min(n, ar_max())) return interp_fail(kBadValue);
    return ST_OK;
}

// Only the upper limit is tested here. An order below 1 is stored and then refused by check_order
// when DT->AR or BURG runs.
int cmd_order()
{
    int order = g_lp.order;
    if (!read_int("Order for Linear prediction ?   ", order)) return fail_reading();
    if (order > ar_max()) return lp_fail_order_limit(ar_max());
    g_lp.order = order;
    return ST_OK;
}

int cmd_dt_ar()
{
    if (lp_check_data(kBuildProfile.mem_pro_1d) != ST_OK) return ST_ERROR;
    // Two floats make one complex point: si1_1d = 1024 gives n = 512.
    const int32_t n = g_spec.si1_1d / 2;
    if (check_order() != ST_OK) return ST_ERROR;
    // Short data can be stricter than AR_MAX, so the limit reported here is n.
    if (g_lp.order > n) return lp_fail_order_limit(n);
    report_order();
    // Estimated into scratch: a failure leaves the kept coefficients alone.
    LpArrays& arrays = lp_arrays();
    double power = 0;
    if (lp_burg(area_1d(), n, g_lp.order, power, arrays.work1.data(), arrays.fwd_err.data(),
                arrays.bwd_err.data()) != ST_OK)
        return ST_ERROR;
    keep_coefficients(arrays.work1.data(), g_lp.order, power);
    term_line(ListRecord().text("power").d(g_lp.power).str());
    g_spec.absmax = 0;
    return ST_OK;
}

int cmd_burg()
{
    if (lp_check_data(0) != ST_OK) return ST_ERROR;
    if (check_order() != ST_OK) return ST_ERROR;
    report_order();
    SpectralParams& s = g_spec;
    const int32_t n = s.si1_1d / 2;
    // The default doubles the data: 1024 floats offer 2048.
    int final_size = 2 * s.si1_1d;
    if (!read_int("Final size? ", final_size)) return fail_reading();
    if (g_lp.order > n) return lp_fail_order_limit(n);
    // BURG has to add points, so an unchanged size is refused too, whereas AR->DT accepts it.
    if (final_size <= s.si1_1d) return fail_reading();
    if (final_size > kBuildProfile.mem_pro_1d) return interp_fail(kTooBig);
    if (final_size % 2 != 0) return interp_fail(kOdd);
    LpArrays& arrays = lp_arrays();
    double power = 0;
    if (lp_burg_extend(area_1d(), g_lp.order, n, final_size / 2, g_input.verbose != 0, arrays.work1.data(),
                       &power) != ST_OK)
        return ST_ERROR;
    // Kept like DT->AR's, so that nar always counts the arrays' contents.
    keep_coefficients(arrays.work1.data(), g_lp.order, power);
    // The new size is recorded only after the extension succeeded; every earlier return leaves
    // si1_1d as it was.
    s.si1_1d = final_size;
    dc_data_changed();
    return ST_OK;
}

int cmd_ar_dt()
{
    if (lp_check_data(kBuildProfile.mem_pro_1d) != ST_OK) return ST_ERROR;
    SpectralParams& s = g_spec;
    const int32_t n = s.si1_1d / 2;
    if (check_nar(n) != ST_OK) return ST_ERROR;
    int final_size = s.si1_1d;
    if (!read_int("Final size? ", final_size) || final_size < s.si1_1d) return fail_reading();
    if (final_size > kBuildProfile.mem_pro_1d) return interp_fail(kTooBig);
    if (final_size % 2 != 0) return interp_fail(kOdd);
    int direction = 1;
    if (!read_int("Prediction forward (1) or backward(2)?  ", direction)) return ST_ERROR;
    if (direction != 1 && direction != 2) return fail_reading();
    const LpArrays& arrays = lp_arrays();
    // n tells the routine how many points are already there. With 1024 floats and a final size of
    // 1536, n is 512 and the total 768, so 256 points are predicted.
    const int status = direction == 1
                           ? lp_extend_forward(area_1d(), final_size / 2, arrays.ar_forward.data(), g_lp.nar, n)
                           : lp_extend_backward(area_1d(), final_size / 2, arrays.ar_backward.data(), g_lp.nar, n);
    // An overflow is a warning and not a failure: the new size is still recorded and the command
    // returns ST_OK.
    if (status != ST_OK) msg_print("Overflow during prediction! ");
    s.si1_1d = final_size;
    dc_data_changed();
    return ST_OK;
}

int cmd_ar_sp()
{
    // Complex points as many as si1_1d take twice its floats, hence half of the usual limit: 4096
    // floats of data call for 8192.
    if (lp_check_data(kBuildProfile.mem_pro_1d / 2) != ST_OK) return ST_ERROR;
    SpectralParams& s = g_spec;
    // The transform runs over si1_1d complex points.
    if (!dc_is_pow2(s.si1_1d)) return interp_fail("data size must be a power of two");
    if (check_nar(s.si1_1d / 2) != ST_OK) return ST_ERROR;
    lp_ar_spectrum(area_1d(), s.si1_1d, g_lp.power, lp_arrays().ar_forward.data(), g_lp.nar, work_vector());
    dc_data_changed();
    return ST_OK;
}

int cmd_arlist()
{
    if (g_lp.nar < 1 || g_lp.nar > kBuildProfile.fit_max) return interp_fail(kBadValue);
    msg_print_int("Number of AR coefficients : ", g_lp.nar);
    int choice = 1;
    if (!read_int("AR coeff. forward (1) or backward(2) ?  ", choice)) return fail_reading();
    int from = 1, to = 1;
    // The range is read before choice is judged, so a wrong choice is refused only after all the
    // answers were taken.
    if (lp_read_range(g_lp.nar, from, to) != ST_OK) return interp_fail(kBadValue);
    const LpArrays& arrays = lp_arrays();
    if (choice == 1) {
        msg_print("Forward coeff. of PE polynome");
        lp_list_array(arrays.ar_forward.data(), from, to);
    } else if (choice == 2) {
        msg_print("Backward coeff. of PE polynome");
        lp_list_array(arrays.ar_backward.data(), from, to);
    } else {
        return fail_reading();
    }
    return ST_OK;
}

const CommandRow kRows[] = {
    {"ORDER", cmd_order},
    {"DT->AR", cmd_dt_ar},
    {"BURG", cmd_burg},
    {"AR->DT", cmd_ar_dt},
    {"AR->SP", cmd_ar_sp},
    {"ARLIST", cmd_arlist},
};

} // namespace

// The span points at a table with static storage, so it stays valid for the whole run.
std::span<const CommandRow> lp_commands() { return kRows; }
