/*
 * Supports linear prediction commands with shared work arrays, checks on the current data, and
 * helpers to derive, select and list coefficients. The arrays are one set handed out by reference,
 * so what one step writes there is what the next one finds. lp_read_range checks the bounds that
 * lp_list_array then takes without a test.
 */
#include "proc/lp.hpp"

#include <string>

#include "data/spectral.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/journal.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

LpParams g_lp;

LpArrays& lp_arrays()
{
    // Built on the first call and kept until the program ends; later calls return the same arrays
    // with their contents.
    static LpArrays arrays = [] {
        const size_t fit = static_cast<size_t>(kBuildProfile.fit_max);
        const size_t ar = static_cast<size_t>(kBuildProfile.ar_max());
        const size_t points = static_cast<size_t>(kBuildProfile.mem_pro_1d) / 2 + 1;
        LpArrays a;
        a.u.resize(fit * fit);
        a.v.resize(fit * fit);
        a.hankel.resize(fit * fit);
        a.fwd_err.resize(points);
        a.bwd_err.resize(points);
        a.square.resize(ar * ar);
        a.ipvt.resize(ar);
        a.singular.resize(ar);
        a.work1.resize(ar);
        a.work2.resize(ar);
        a.work3.resize(8 * ar);
        a.ar_forward.resize(ar);
        a.ar_backward.resize(ar);
        a.root_matched.resize(ar);
        a.root_forward.resize(ar);
        a.root_backward.resize(ar);
        return a;
    }();
    return arrays;
}

int lp_check_data(int32_t size_max)
{
    const SpectralParams& s = g_spec;
    if (s.itype_1d != 1) return interp_fail("Data-set of wrong itype for operation   ");
    if (s.dim != 1) return interp_fail("command available on 1D data only   ");
    // A size_max of 0 or less switches the size test off.
    if (size_max > 0 && s.si1_1d > size_max) return interp_fail("Size too big for operation  ");
    return ST_OK;
}

int lp_fail_limit(const char* text, long long limit) { return interp_fail(ListRecord().text(text).i(limit).str()); }

int lp_fail_order_limit(long long limit) { return lp_fail_limit("Order should be smaller than: ", limit); }

// b must be a separate array, since writing it in place would destroy coefficients still to be
// read. For p = 2 and a = {-0.75, 0.125}, with roots 0.5 and 0.25, b becomes {-6, 8}, whose roots
// are 2 and 4.
void lp_backward_from_forward(const LpComplex* a, int32_t p, LpComplex* b)
{
    if (p < 1) return;
    const LpComplex last = a[p - 1];
    // Division by the last coefficient is impossible here, so b receives a plain copy.
    if (last == LpComplex(0, 0)) {
        for (int32_t i = 0; i < p; ++i) b[i] = a[i];
        return;
    }
    // The polynomial whose roots are the inverses of the forward roots: a
    // sum of exponentials is then predicted exactly in both directions.
    for (int32_t i = 1; i < p; ++i) b[i - 1] = a[p - i - 1] / last;
    b[p - 1] = 1.0 / last;
}

int lp_read_range(int32_t count, int& from, int& to)
{
    // Both ends are set to the full range before the prompts.
    from = 1;
    to = count;
    param_push_prompt("From which element ?");
    if (param_get_int(from) != ST_OK) return ST_ERROR;
    param_push_prompt("To which element ?  ");
    if (param_get_int(to) != ST_OK) return ST_ERROR;
    // No message is printed here, and from and to keep the refused values, so the caller must look
    // at the status before using them.
    if (from < 1 || to > count || from > to) return ST_ERROR;
    return ST_OK;
}

void lp_list_array(const LpComplex* array, int32_t from, int32_t to)
{
    // Both ends are included and count from 1; a from above to lists nothing.
    for (int32_t i = from; i <= to; ++i) {
        const std::string re = fmt_f(array[i - 1].real(), 15, 6);
        const std::string im = fmt_f(array[i - 1].imag(), 15, 6);
        term_line(re);
        term_line(im);
        journal_record(re);
        journal_record(im);
    }
}
