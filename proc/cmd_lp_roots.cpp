// Polynomial roots of linear prediction: AR->RT, AR->RT2, RT->AR and the
// root tools RTINV, RTCLEAN, RTREFLECT, RTMATCH, RTSELECT, RTPIV, RTLIST
// and FREQLIST.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/lp.hpp"
#include "proc/lp_roots.hpp"
#include "proc/scratch.hpp"

namespace {

// Factors the AR polynomials into roots, edits the roots and multiplies them out into coefficients
// again. AR->RT and AR->RT2 fill the forward and backward root arrays of lp_arrays(), RTMATCH
// derives the matched array from these two, and RT->AR goes back to coefficients. All three root
// arrays share the one count g_lp.nrt, so a tool that shortens one array changes how many entries
// are used in the others. Prompts go through the small readers at the top, and most tools then
// call one routine on the chosen array.
constexpr const char* kBadValue = "error with value";
constexpr const char* kForwardRoots = "forward roots of PE polynome";
constexpr const char* kBackwardRoots = "backward roots of PE polynome";

int fail_reading() { return interp_fail("Error in reading."); }

bool read_int(const char* prompt, int& value)
{
    param_push_prompt(prompt);
    return param_get_int(value) == ST_OK;
}

bool read_real(const char* prompt, float& value)
{
    param_push_prompt(prompt);
    return param_get_real(value) == ST_OK;
}

// The count of coefficients or roots must fit the data and the arrays.
int check_count(int32_t count)
{
    if (lp_check_data(kBuildProfile.mem_pro_1d) != ST_OK) return ST_ERROR;
    // Four floats of data are required per coefficient or root: 1024 floats allow 256, unless
    // fit_max is lower.
    if (count < 1 || count > std::min(g_spec.si1_1d / 4, kBuildProfile.fit_max)) return interp_fail(kBadValue);
    return ST_OK;
}

// "forward (1) or backward(2) or both(3)" for the commands that convert.
int read_both(const char* prompt, int& choice)
{
    // Replaces whatever the caller put in choice, so the default offered is both sets.
    choice = 3;
    param_push_prompt(prompt);
    // A failed read returns without a message of its own; only a value outside 1 to 3 is reported
    // here.
    if (param_get_int(choice) != ST_OK) return ST_ERROR;
    if (choice < 1 || choice > 3) return fail_reading();
    return ST_OK;
}

// The root array of a choice: 1 forward, 2 backward, 3 matched.
LpComplex* root_array(int choice)
{
    LpArrays& a = lp_arrays();
    if (choice == 1) return a.root_forward.data();
    if (choice == 2) return a.root_backward.data();
    // Any value other than 1 or 2 ends up here, so callers must have checked the range first.
    return a.root_matched.data();
}

// "forward (1) or backward(2)" of the tools that work on one root array.
int read_direction(int& choice)
{
    choice = 1;
    if (!read_int("roots forward (1) or backward(2) ?  ", choice) || (choice != 1 && choice != 2))
        return interp_fail(kBadValue);
    return ST_OK;
}

// Newton's method with polishing. Its records go to the terminal when
// VERBOSE is on.
bool factor_into(const LpComplex* a, int32_t p, LpComplex* roots)
{
    // Static, hence shared by all calls: the forward and backward runs use it in turn, and the
    // function cannot be entered twice at once.
    static DprootbWork work;
    std::vector<std::string> trace;
    // With VERBOSE off the trace pointer is null and the loop below has nothing to print. With it
    // on, the records come out before any warning.
    const int kerr = lp_factor(a, p, roots, work, g_input.verbose ? &trace : nullptr);
    for (const std::string& line : trace) term_line(line);
    if (kerr > 0) {
        msg_print(" Warning from .FACTOR. : not all the roots located!");
        return false;
    }
    return true;
}

bool descend_into(const LpComplex* a, int32_t p, LpComplex* roots)
{
    // work3 serves as scratch here, so nothing kept there survives AR->RT2.
    return roots_from_ar_descent(a, p, roots, lp_arrays().work3.data());
}

// Prompts, order of work and bookkeeping are the same for both root finders; only the find
// function differs.
int ar_to_roots(bool (*find)(const LpComplex*, int32_t, LpComplex*))
{
    if (check_count(g_lp.nar) != ST_OK) return ST_ERROR;
    int choice = 3;
    if (read_both("roots forward (1) or backward(2) or both(3)?", choice) != ST_OK) return ST_ERROR;
    LpArrays& a = lp_arrays();
    bool ok = true;
    if (choice != 2) ok = find(a.ar_forward.data(), g_lp.nar, a.root_forward.data());
    // find stands before "&& ok" so that the backward roots are searched even when the forward
    // search failed, while the failure is still returned. An interrupt during the first search
    // skips the second.
    if (choice != 1 && !g_interrupt) ok = find(a.ar_backward.data(), g_lp.nar, a.root_backward.data()) && ok;
    g_lp.nrt = g_lp.nar;
    return ok ? ST_OK : ST_ERROR;
}

int cmd_ar_rt() { return ar_to_roots(factor_into); }

int cmd_ar_rt2() { return ar_to_roots(descend_into); }

int cmd_rt_ar()
{
    if (check_count(g_lp.nrt) != ST_OK) return ST_ERROR;
    int choice = 3;
    if (read_both("AR coeff. forward (1) or backward(2) or both(3)?", choice) != ST_OK) return ST_ERROR;
    LpArrays& a = lp_arrays();
    if (choice != 2) roots_to_ar(a.root_forward.data(), g_lp.nrt, a.ar_forward.data());
    if (choice != 1) roots_to_ar(a.root_backward.data(), g_lp.nrt, a.ar_backward.data());
    // The count holds for both coefficient sets. With choice 1 the backward coefficients stay what
    // they were, and with choice 2 the forward ones do.
    g_lp.nar = g_lp.nrt;
    return ST_OK;
}

int cmd_rtinv()
{
    int choice = 1;
    if (read_direction(choice) != ST_OK) return ST_ERROR;
    LpArrays& a = lp_arrays();
    const int nulls = choice == 1 ? roots_invert(a.root_backward.data(), a.root_forward.data(), g_lp.nrt)
                                  : roots_invert(a.root_forward.data(), a.root_backward.data(), g_lp.nrt);
    // The warning is repeated once for each null root, which has no inverse. The command still
    // succeeds.
    for (int k = 0; k < nulls; ++k) msg_print("Be careful : you have a null root   ");
    return ST_OK;
}

int cmd_rtclean()
{
    int choice = 1;
    if (read_direction(choice) != ST_OK) return ST_ERROR;
    // The shared count drops with the cleaned array: going from 12 to 7 backward roots also makes
    // the tools see 7 forward ones.
    g_lp.nrt = roots_clean(root_array(choice), g_lp.nrt);
    msg_print_int("new number of Roots :   ", g_lp.nrt);
    return ST_OK;
}

int cmd_rtreflect()
{
    int choice = 1;
    if (read_direction(choice) != ST_OK) return ST_ERROR;
    // Roots are changed in place and none is dropped, so nrt stays.
    roots_reflect(root_array(choice), g_lp.nrt);
    return ST_OK;
}

int cmd_rtmatch()
{
    // No default of its own: the last answer is offered.
    static int count = 0;
    // The answer is read straight into the static, so a count refused below is still offered the
    // next time.
    if (!read_int(" Number of exponentials to extract ?", count)) return fail_reading();
    if (count > g_lp.nrt || count < 1) return interp_fail(kBadValue);
    LpArrays& a = lp_arrays();
    // The distance table takes the room of the square work matrix.
    double* distance = reinterpret_cast<double*>(a.square.data());
    if (!roots_match(a.root_forward.data(), a.root_backward.data(), g_lp.nrt, count, distance,
                     a.root_matched.data())) {
        msg_print("Be careful : you have a null backward root  ");
        return ST_ERROR;
    }
    // The smaller count also applies to the forward and backward arrays. After extracting 5 of 20,
    // a second RTMATCH can ask for 5 at most until the roots are computed again.
    g_lp.nrt = count;
    return ST_OK;
}

int cmd_rtselect()
{
    param_push_prompt(ListRecord().text("Number of roots : ").i(g_lp.nrt).str());
    int choice = 1;
    if (!read_int("roots forward (1), backward(2) or                  \"matched\"(3)?", choice))
        return interp_fail(kBadValue);
    // The index list lives in the ScratchVector; each index offers the one
    // its previous use left at the same place.
    int32_t* list = scratch_vector();
    // One place is held back: with a vector of 8, k may run from 0 to 6, which is room for six
    // indices and the closing 0.
    const int32_t list_max = scratch_vector_size() - 1;
    std::vector<int> indices;
    for (int32_t k = 0;; ++k) {
        if (k >= list_max) return interp_fail("Too many points ");
        int index = list[k];
        if (!read_int("Enter index for each point, enter 0 to end. ", index)) return interp_fail(kBadValue);
        if (index > g_lp.nrt || index < 0) return interp_fail(kBadValue);
        // The closing 0 is stored too, so accepting every default repeats the last selection and
        // ends where it ended.
        list[k] = index;
        if (index == 0) break;
        indices.push_back(index);
    }
    if (choice < 1 || choice > 3) return interp_fail(kBadValue);
    // Order and repeats in the answers do not matter: 5, 2, 5, 0 becomes 2, 5 and nrt becomes 2. A
    // 0 at the first prompt gives an empty list and nrt = 0.
    sys_sort_unique_ints(indices);
    const std::vector<int32_t> sorted(indices.begin(), indices.end());
    roots_select(root_array(choice), sorted.data(), (int)sorted.size());
    g_lp.nrt = (int32_t)sorted.size();
    msg_print_int("New number of Roots ", g_lp.nrt);
    return ST_OK;
}

int cmd_rtpiv()
{
    float extent = 6.0f;
    if (!read_real("Cone extent?", extent)) return fail_reading();
    int n = g_lp.nrt;
    // Only the forward array is treated. n goes in as the current count and comes back as the new
    // one, which is why it is copied to nrt at the end.
    const PivotResult res = roots_pivot(lp_arrays().root_forward.data(), n, extent);
    for (PivotKind kind : res.kinds) {
        const char* text = kind == PivotKind::both_inside          ? "Pivoting roots"
                           : kind == PivotKind::difference_outside ? "Pivoting roots  : (zi-zr).ge.1)"
                                                                   : "Pivoting roots  : (zi+zr).ge.1)";
        dc_print_record(ListRecord().text(text).str());
    }
    term_line(ListRecord().i(res.removed).text(" roots removed, ").i(res.pivoted).text(" roots pivoted.").str());
    g_lp.nrt = n;
    return ST_OK;
}

int cmd_rtlist()
{
    msg_print_int("Number of Root  ", g_lp.nrt);
    if (g_lp.nrt < 1 || g_lp.nrt > kBuildProfile.fit_max) return interp_fail(kBadValue);
    // No default of its own: the last answer is offered.
    static int choice = 1;
    if (!read_int("roots forward (1), backward(2) or                 \"matched\"(3)? ", choice))
        return fail_reading();
    int from = 1, to = 1;
    if (lp_read_range(g_lp.nrt, from, to) != ST_OK) return interp_fail(kBadValue);
    if (choice < 1 || choice > 3) return fail_reading();
    // choice stays at 1 to 3 here, so the last text can only mean the matched array.
    msg_print(choice == 1 ? kForwardRoots : choice == 2 ? kBackwardRoots : "matched roots of PE polynome");
    lp_list_array(root_array(choice), from, to);
    return ST_OK;
}

int cmd_freqlist()
{
    // This setting and the shift are reset before their prompts. The previous values are therefore
    // not offered, and a failed read leaves 0 or 0.1 in place.
    g_lp.freqlist_center = 0;
    float centre = g_lp.freqlist_center;
    if (!read_real("Frequences centered on ?", centre)) return fail_reading();
    g_lp.freqlist_center = centre;
    g_lp.freqlist_shift = 0.1f;
    float shift = g_lp.freqlist_shift;
    if (!read_real("Maximum shift of frequence ?", shift)) return fail_reading();
    g_lp.freqlist_shift = shift;
    int choice = 1;
    if (!read_int("roots forward (1) or backward(2) ?  ", choice)) return fail_reading();
    if (choice != 1 && choice != 2) return fail_reading();
    msg_print(choice == 1 ? kForwardRoots : kBackwardRoots);
    const LpComplex* roots = root_array(choice);
    // The same ScratchVector supplies RTSELECT's defaults, so the indices found here are the first
    // ones RTSELECT offers if nothing else has used the vector since.
    int32_t* list = scratch_vector();
    const int count = roots_list_frequencies(roots, g_lp.nrt, g_lp.freqlist_shift, g_lp.freqlist_center,
                                             g_spec.specw_1d, list, scratch_vector_size());
    for (int k = 0; k < count; ++k) {
        const int i = list[k];
        // Listed indices start at 1, the way RTSELECT takes them: index 3 is roots[2].
        const LpComplex z = roots[i - 1];
        // The columns are real part, imaginary part, index, frequency and modulus.
        const std::string line = fmt_f(z.real(), 15, 6) + fmt_f(z.imag(), 15, 6) + fmt_i(i, 4) +
                                 fmt_f(roots_frequency(z, g_spec.specw_1d), 15, 6) + fmt_f(std::abs(z), 15, 6);
        term_line(line);
        journal_record(line);
    }
    return ST_OK;
}

// The two AR->RT rows lead to the same routine with a different root finder.
const CommandRow kRows[] = {
    {"AR->RT", cmd_ar_rt},       {"AR->RT2", cmd_ar_rt2},   {"RT->AR", cmd_rt_ar},
    {"RTINV", cmd_rtinv},        {"RTCLEAN", cmd_rtclean},  {"RTREFLECT", cmd_rtreflect},
    {"RTMATCH", cmd_rtmatch},    {"RTSELECT", cmd_rtselect}, {"RTPIV", cmd_rtpiv},
    {"RTLIST", cmd_rtlist},      {"FREQLIST", cmd_freqlist},
};

} // namespace

std::span<const CommandRow> lp_root_commands() { return kRows; }
