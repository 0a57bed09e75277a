// LINEFIT, LINEFITD and SHOWFIT: least-squares fits of Lorentz or Gauss
// lines to the current 1D or 2D data, starting from the peak table.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/zoom.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/fit.hpp"
#include "proc/fit_window.hpp"
#include "proc/maxent.hpp"
#include "proc/peaks.hpp"
#include "proc/processing.hpp"

namespace {

constexpr const char* kNotReal = "dataset should be real, use REAL to change itype";

int fail(const char* text) { return interp_fail(text); }

// Case and surrounding blanks do not matter, but the word must be complete: " gauss " gives
// SHAPE_GAUSS, "Gaus" gives -1. Callers test for a negative result before storing the code in a
// peak table.
int shape_code(const std::string& text)
{
    const std::string t = upper(trim(text));
    if (t == "GAUSS") return SHAPE_GAUSS;
    if (t == "LORENTZ") return SHAPE_LORENTZ;
    return -1;
}

// The values keep the caller's order: position, width, amplitude in 1D, and F2 position, F2 width,
// amplitude, F1 position, F1 width in 2D. That is a display order; the parameter vector puts the
// amplitude first.
void push_initial(int32_t k, std::initializer_list<float> values)
{
    param_push_prompt("Initial values :");
    ListRecord r;
    r.i(k);
    for (float v : values) r.r(v);
    param_push_prompt(r.str());
}

void report_counts(int32_t peaks, int32_t mfit)
{
    msg_print_int("Number of Peaks to be fitted :", peaks);
    msg_print_int("Number of parameters to be fitted :", mfit);
}

// LINEFIT's choice: amplitude, position(s) and width(s) of every peak in
// the window. Status 1 without a message for an unknown shape.
int fit_setup(const std::string& shape_text, const FitWindow& w, std::vector<int32_t>& lista)
{
    const int dim = g_spec.dim;
    const int32_t count = dim == 1 ? g_pk1d.npk1d : g_pk2d.npk2d;
    if (count <= 0) {
        msg_error("Peak-Table should not be empty !");
        return ST_ERROR;
    }
    // Not tested here but at the first peak inside the window. With no peak inside, an unknown
    // shape goes unnoticed, the list stays empty and run_fit reports the empty window instead.
    const int shape = shape_code(shape_text);
    int32_t peaks = 0;
    for (int32_t k = 1; k <= count; ++k) {
        if (dim == 1) {
            PeakTable1D& t = g_pk1d;
            if (!w.in_1d(t.pk1d_f[k - 1])) continue;
            if (shape < 0) return ST_ERROR;
            // The shape is written to the peak table itself, before anything is fitted, so it
            // stays there even when the fit later fails.
            t.pk1d_t[k - 1] = (float)shape;
            // A 1D peak owns four consecutive parameters, numbered from 1. Peak k gets 4k-3
            // (amplitude), 4k-2 (position) and 4k-1 (width): peak 2 adds 5, 6 and 7. Index 4k is
            // not listed, so it is held fixed.
            for (int32_t j = 3; j >= 1; --j) lista.push_back(4 * k - j);
            if (g_input.verbose == 1) push_initial(k, {t.pk1d_f[k - 1], t.pk1d_w[k - 1], t.pk1d_a[k - 1]});
        } else {
            PeakTable2D& t = g_pk2d;
            if (!w.in_2d(t.pk2d_f1f[k - 1], t.pk2d_f2f[k - 1])) continue;
            if (shape < 0) return ST_ERROR;
            t.pk2d_t[k - 1] = (float)shape;
            // Six parameters per peak in 2D, five of them listed: amplitude, F2 position, F2
            // width, F1 position, F1 width. Peak 2 adds 7 to 11 and leaves 12 fixed.
            for (int32_t j = 5; j >= 1; --j) lista.push_back(6 * k - j);
            if (g_input.verbose == 1)
                push_initial(k, {t.pk2d_f2f[k - 1], t.pk2d_f2w[k - 1], t.pk2d_a[k - 1], t.pk2d_f1f[k - 1],
                                 t.pk2d_f1w[k - 1]});
        }
        ++peaks;
    }
    if (g_input.verbose == 1) report_counts(peaks, (int32_t)lista.size());
    return ST_OK;
}

// LINEFITD's questions, peak by peak.
int fit_dialogue(const FitWindow& w, std::vector<int32_t>& lista)
{
    const int dim = g_spec.dim;
    const int32_t count = dim == 1 ? g_pk1d.npk1d : g_pk2d.npk2d;
    if (count <= 0) {
        msg_error("Peak-Table should not be empty !");
        return ST_ERROR;
    }
    // The window only decides which peak is proposed next; a number typed by the user is checked
    // against the table size alone.
    auto inside = [&](int32_t k) {
        return dim == 1 ? w.in_1d(g_pk1d.pk1d_f[k - 1]) : w.in_2d(g_pk2d.pk2d_f1f[k - 1], g_pk2d.pk2d_f2f[k - 1]);
    };
    struct Question {
        const char* prompt;
        int32_t back;   // the parameter is index per*k - back
    };
    static const Question k1d[] = {{"    Fit Amplitude (yes / no)", 3}, {"    Fit Frequency (yes / no)", 2},
                                   {"    Fit Width (yes / no)", 1}};
    // Asked with F1 before F2, while the parameters are stored with F2 first, which is why the
    // offsets run 5, 2, 1, 4, 3. Changing the order of the questions is harmless as long as each
    // prompt keeps its own offset.
    static const Question k2d[] = {{"    Fit Amplitude (yes / no)", 5}, {"    Fit F1 Frequency (yes / no)", 2},
                                   {"    Fit F1 Width (yes / no)", 1}, {"    Fit F2 Frequency (yes / no)", 4},
                                   {"    Fit F2 Width (yes / no)", 3}};
    const std::span<const Question> questions = dim == 1 ? std::span<const Question>(k1d) : std::span<const Question>(k2d);
    const int32_t per = dim == 1 ? 4 : 6;
    int32_t last = 0, peaks = 0;
    // Declared outside the loop, so the answer to one question is the starting value of the next,
    // across peaks as well.
    std::string answer = "yes";
    for (;;) {
        // The proposal is the first peak after the last one entered that lies in the window. When
        // none is left it stays 0, which is also the value that ends the dialogue, so accepting
        // the defaults walks through the window once and stops.
        int next = 0;
        for (int32_t k = last + 1; k <= count && !next; ++k)
            if (inside(k)) next = k;
        param_push_prompt("Enter peak number to fit, finish with 0");
        if (param_get_int(next) != ST_OK || next < 0 || next > count) return ST_ERROR;
        if (next == 0) break;
        last = next;
        // A reference into the table: the assignment further down changes the peak's stored shape
        // directly.
        float& shape = dim == 1 ? g_pk1d.pk1d_t[next - 1] : g_pk2d.pk2d_t[next - 1];
        param_push_prompt("    Type of line-shape : Gauss / Lorentz");
        // Any stored value other than SHAPE_GAUSS is offered as Lorentz, including that of a peak
        // whose shape has not been set.
        std::string text = shape == SHAPE_GAUSS ? "Gauss" : "Lorentz";
        if (param_get_string(text) != ST_OK) return ST_ERROR;
        const int code = shape_code(text);
        if (code < 0) return ST_ERROR;
        shape = (float)code;
        for (const Question& q : questions) {
            param_push_prompt(q.prompt);
            if (param_ask_yes_no(answer, "toto") != ST_OK) return ST_ERROR;
            // For peak 3 in 1D, a yes to the frequency question adds 4*3 - 2 = 10. A no leaves
            // that parameter out, and it keeps its table value during the fit.
            if (answer == "yes") lista.push_back(per * next - q.back);
        }
        ++peaks;
        if (g_input.verbose == 1) {
            if (dim == 1) {
                const PeakTable1D& t = g_pk1d;
                push_initial(next, {t.pk1d_f[next - 1], t.pk1d_w[next - 1], t.pk1d_a[next - 1]});
            } else {
                const PeakTable2D& t = g_pk2d;
                push_initial(next, {t.pk2d_f2f[next - 1], t.pk2d_f2w[next - 1], t.pk2d_a[next - 1],
                                    t.pk2d_f1f[next - 1], t.pk2d_f1w[next - 1]});
            }
        }
    }
    if (g_input.verbose == 1) report_counts(peaks, (int32_t)lista.size());
    return ST_OK;
}

// Shared body of both commands: check the data, collect the points, choose the parameters, pack
// the table into g_fit.a, fit, and unpack. The peak table receives fitted values only after the
// fit has succeeded.
int run_fit(bool dialogue)
{
    const SpectralParams& s = g_spec;
    const int dim = s.dim;
    if (dim == 3) return dc_fail_dim(dim);
    if (spec_itype(dim) != 0) return fail(kNotReal);
    const int32_t count = dim == 1 ? g_pk1d.npk1d : g_pk2d.npk2d;
    const int32_t limit = dim == 1 ? kBuildProfile.fit_max : kBuildProfile.fit2d_peak_max();
    if (count > limit) return fail("Too many peaks for operation");
    // The noise is handed to the fit with the points, so a zero value is refused before any
    // question is asked.
    if (g_maxent.noise == 0) return fail("NOISE should not be 0.0, use EVALN");
    std::string shape = "Lorentz";
    if (!dialogue) {
        param_push_prompt("fit : GAUSS or LORENTZ");
        if (param_get_string(shape) != ST_OK) return fail("Error in reading.");
    }
    const FitWindow w = fit_window();
    // Both ends of the window count: 101 to 200 is 100 points. The arithmetic is done in 64 bits
    // so that a large 2D product is compared with the limit before it is narrowed to int32_t for
    // the fit.
    const int64_t npts = dim == 1 ? (int64_t)w.hi1 - w.lo1 + 1 : ((int64_t)w.hi1 - w.lo1 + 1) * (w.hi2 - w.lo2 + 1);
    if (npts > kBuildProfile.mem_pro_1d / 2) return fail("Size too big for operation");

    // The abscissae are kept exact: N*row + column passes 2^24 on large sets.
    std::vector<double> x;
    std::vector<float> y;
    x.reserve(npts > 0 ? npts : 0);
    y.reserve(npts > 0 ? npts : 0);
    // One more than the larger dimension, so a column number is always smaller than the multiplier
    // and each (row, column) pair has its own abscissa. For a 4 by 4 set the factor is 5, and row
    // 2, column 3 becomes 13. The packing gets the same factor and must keep agreeing with it.
    const int32_t n_row = std::max(s.si1_2d, s.si2_2d) + 1;
    if (dim == 1) {
        for (int32_t k = w.lo1; k <= w.hi1; ++k) x.push_back(k), y.push_back(area_1d()[k - 1]);
    } else {
        for (int32_t c = w.lo2; c <= w.hi2; ++c)
            for (int32_t r = w.lo1; r <= w.hi1; ++r) {
                x.push_back((double)n_row * r + c);
                y.push_back(area_2d()[(int64_t)(r - 1) * s.si2_2d + c - 1]);
            }
    }

    std::vector<int32_t> lista;
    // This has to come before the packing, because the line shapes chosen here are written to the
    // table that is packed next.
    const int st = dialogue ? fit_dialogue(w, lista) : fit_setup(shape, w, lista);
    if (st != ST_OK) return fail("Error in reading.");
    // Also reached from the dialogue when no peak was entered or every question was answered no.
    if (lista.empty()) return fail("No peak within zoom window");

    // A copy that the packing may lower; the unpacking below uses this value and not count.
    int32_t n = count;
    if ((dim == 1 ? fit_table_to_params_1d(n) : fit_table_to_params_2d(n, n_row)) != ST_OK)
        return fail("Command not available.");
    const int32_t ma = g_fit.ma;
    // Zeros fill the list up to ma entries, and mfit counts the others, which stand in front. With
    // ma = 12 and only peak 2 chosen, the list is 5, 6, 7 followed by nine zeros, and mfit is 3.
    lista.resize(std::max<size_t>(lista.size(), (size_t)ma) + 0, 0);
    const int32_t mfit = (int32_t)std::count_if(lista.begin(), lista.end(), [](int32_t v) { return v != 0; });

    FitProblem p;
    p.x = x.data();
    p.y = y.data();
    p.weight = window_buffer();
    p.npts = (int32_t)npts;
    p.noise = g_maxent.noise;
    p.tolerance = g_maxent.tolerance;
    p.iter = g_maxent.iter;
    p.model = dim == 1 ? fit_model_1d : fit_model_2d;
    p.derivatives = dim == 1 ? fit_model_derivatives_1d : fit_model_derivatives_2d;
    p.verbose = g_input.verbose;
    p.debug = g_input.debug;
    float chi2 = 0;
    // On failure the function leaves here, so the fitted values are not copied to the table and
    // g_proc.chi2 keeps its earlier value.
    if (fit_levenberg_marquardt(p, g_fit.a.data(), ma, lista.data(), mfit, chi2) != ST_OK) return ST_ERROR;
    if (dim == 1) fit_params_to_table_1d(n, g_input.verbose);
    else fit_params_to_table_2d(n, g_input.verbose);
    // Stored per point, not as the raw sum: 250 over 100 points gives 2.5.
    g_proc.chi2 = npts > 0 ? chi2 / (float)npts : 0.0f;
    msg_print_real("Value of the final Chi Square :", g_proc.chi2);
    return ST_OK;
}

int cmd_linefit() { return run_fit(false); }
int cmd_linefitd() { return run_fit(true); }

int cmd_showfit()
{
    const SpectralParams& s = g_spec;
    if (s.dim != 1) return fail("command available on 1D data only");
    if (g_pk1d.npk1d == 0) return fail("Peak table empty !");
    // The points the 1D display draws: the zoom window where it lies
    // inside the data.
    const Words1D words = zoom_1d_words();
    const int64_t n = words.n;
    if (n > kBuildProfile.mem_pro_1d) return fail("Size too big for operation");
    // Turns the window's address back into a point number counted from 1, the abscissa LINEFIT
    // uses in 1D. A window starting 1000 values into the area gives 1001. With no points the
    // address is not used.
    const int64_t low = words.n > 0 ? words.data - area_1d() + 1 : 1;
    int32_t count = g_pk1d.npk1d;
    if (fit_table_to_params_1d(count) != ST_OK) return fail("Command not available.");
    g_pk1d.npk1d = count;   // the packing cut the table itself
    float* out = work_vector();
    // Indexed from the window's start, so a zoom far into the data stays
    // inside the buffer.
    for (int64_t k = 0; k < n; ++k) out[k] = fit_model_1d(g_fit.ma, g_fit.a.data(), (double)(low + k));
    // Over the 1D display (nothing is drawn where it is not open), in pen
    // 2, lying on the data where the fit is good.
    disp_show_1d_over(int(n), out, 2);
    return ST_OK;
}

const CommandRow kRows[] = {
    {"LINEFIT", cmd_linefit},
    {"LINEFITD", cmd_linefitd},
    {"SHOWFIT", cmd_showfit},
};

} // namespace

std::span<const CommandRow> fit_commands() { return kRows; }
