// The automatic baseline correction: its settings commands, the
// questionnaire BCORRP, the presets BCORRP0 and BCORRP1, the listing
// BCORRP?, and BCORR algorithm 3 with its driver over the lines of the data
// set and the staged debug mode.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"
#include "proc/bcorr_auto.hpp"
#include "proc/bcorr_cmd.hpp"

namespace {

// Keeps the settings of the automatic baseline correction in g_baseline and applies them to the
// data set. Single commands, the questionnaire and the presets write those settings, and the
// listing shows the ones that matter for the current choices. A correction starts in
// bcorr_automatic_command, which checks axis, type and length; bcorr_auto then runs the 1D line,
// the debug stages or correct_lines for 2D and 3D. Each line travels through the shared work
// arrays of bcorr_work(), so lines are handled one after another. g_interrupt is tested along the
// way, and an interrupted correction leaves the data as they were.
constexpr const char* kBadValue = "error with value";
constexpr const char* kNotReal = "dataset should be real, use REAL to change itype";
constexpr const char* kTooBig = "Size too big for operation  ";

// Several settings pack independent choices into decimal digits. For segm1 = 14, place 1 gives 4
// (dynamic clusters) and place 10 gives 1 (morphological filtering); for approx = 110, place 100
// gives 1 (elastic effect).
int digit(int32_t value, int32_t place) { return static_cast<int>((value / place) % 10); }

void push_prompts(std::initializer_list<const char*> lines)
{
    for (const char* l : lines) param_push_prompt(l);
}

using Accept = bool (*)(double);
// The tests take a double so that one function type serves both integer and real settings.
bool any(double) { return true; }
bool non_negative(double v) { return v >= 0; }
bool at_least_one(double v) { return v >= 1; }
bool blocbase_range(double v) { return v >= 1 && v <= 4096; }
bool degre_range(double v) { return v >= 0 && v <= 10; }
bool blciter_range(double v) { return v >= 1 && v <= 10; }
// Every sum of 1, 10 and 100 with at least one term; 0 is refused because some quantity must be
// chosen.
bool dcalgo_codes(double v) { return v == 1 || v == 10 || v == 11 || v == 100 || v == 101 || v == 110 || v == 111; }
bool dcdistance_codes(double v) { return v == 0 || v == 1; }
bool smooth1_codes(double v) { return v == 0 || v == 1 || v == 10 || v == 11; }
// The +10 filter goes only with a segmentation from 1 to 4, so 10 alone is refused.
bool segm1_codes(double v) { return (v >= 0 && v <= 4) || (v >= 11 && v <= 14); }
bool segm2_codes(double v) { return v == 0 || v == 1 || v == 2; }
// The elastic effect (+100) combines only with the moving average, units digit 0: 100 and 110
// pass, 101 and 111 do not.
bool approx_codes(double v) { return v == 0 || v == 1 || v == 10 || v == 11 || v == 100 || v == 110; }

// One setting: where it is kept, what it accepts and what a refused value
// leaves in its place.
struct Setting {
    const char* keyword;
    // Exactly one of the two pointers is set in each row. store and read_value test ifield first
    // and use rfield only when it is null.
    int32_t BaselineParams::*ifield;   // one of the two
    float BaselineParams::*rfield;
    Accept accept;
    double reset;
    bool strict_read;   // a read failure also stores the reset value
    const char* options[6];
};

void store(const Setting& s, double value)
{
    if (s.ifield)
        g_baseline.*s.ifield = static_cast<int32_t>(value);
    else
        g_baseline.*s.rfield = static_cast<float>(value);
}

// Reads a value with the current one as the default; status of the reader.
int read_value(const Setting& s, double& value)
{
    // The value goes back to the caller whatever the status, since run_setting still tests what a
    // failed read left behind.
    if (s.ifield) {
        int v = g_baseline.*s.ifield;
        const int st = param_get_int(v);
        value = v;
        return st;
    }
    float v = g_baseline.*s.rfield;
    const int st = param_get_real(v);
    value = v;
    return st;
}

// The test and reset value in a row serve the single command only. The questionnaire takes the
// field from here but passes its own test and reset: BLCU accepts any number with reset 0 as a
// command, but must be non-negative with reset 4 in BCORRP. A change of range may therefore be
// needed in both places.
const Setting kSettings[] = {
    {"BLOCBASE", &BaselineParams::blocbase, nullptr, blocbase_range, 1024, false, {}},
    {"DEGRE", &BaselineParams::degre, nullptr, degre_range, 10, false, {}},
    {"BLCITER", &BaselineParams::blciter, nullptr, blciter_range, 1, false, {}},
    {"BLCU", nullptr, &BaselineParams::blcu, any, 0, false, {}},
    {"BLCV", nullptr, &BaselineParams::blcv, any, 0, false, {}},
    {"BLCW", nullptr, &BaselineParams::blcw, any, 0, false, {}},
    {"SDB", nullptr, &BaselineParams::sdb, any, 0, false, {}},
    {"SDS", nullptr, &BaselineParams::sds, any, 0, false, {}},
    {"SCB", nullptr, &BaselineParams::scb, any, 0, false, {}},
    {"SCS", nullptr, &BaselineParams::scs, any, 0, false, {}},
    {"LEVELSEGM2", nullptr, &BaselineParams::levelsegm2, non_negative, 0, false, {}},
    {"LEVELHYSTE", nullptr, &BaselineParams::levelhyste, non_negative, 0, false, {}},
    {"MORPHOB", nullptr, &BaselineParams::morphob, non_negative, 0, false, {}},
    {"MORPHOS", nullptr, &BaselineParams::morphos, non_negative, 0, false, {}},
    {"WINMA", nullptr, &BaselineParams::winma, non_negative, 1, false, {}},
    {"WINMA2", nullptr, &BaselineParams::winma2, non_negative, 1, false, {}},
    {"WINLIN", nullptr, &BaselineParams::winlin, non_negative, 1, false, {}},
    {"WINSEGM2", nullptr, &BaselineParams::winsegm2, non_negative, 1, false, {}},
    {"ITERMA2", &BaselineParams::iterma2, nullptr, non_negative, 1, false, {}},
    {"DCITER", &BaselineParams::dciter, nullptr, non_negative, 1, false, {}},
    {"DCALGO", &BaselineParams::dcalgo, nullptr, dcalgo_codes, 2, false,
     {"  +1: With value", " +10: With 1st derivative", "+100: With 2sd derivatives"}},
    {"DCDISTANCE", &BaselineParams::dcdistance, nullptr, dcdistance_codes, 0, false,
     {"   0: Norm 1", "   1: Euclidian distance"}},
    {"DCFACTOR", nullptr, &BaselineParams::dcfactor, non_negative, 1, false, {}},
    {"SMOOTH1", &BaselineParams::smooth1, nullptr, smooth1_codes, 0, true,
     {"   0: Without", "  +1: Moving Average", " +10: Hysterisis"}},
    {"SEGM1", &BaselineParams::segm1, nullptr, segm1_codes, 1, true,
     {"   0: Without", "   1: Standard Deviation alone", "   2: Standard Deviation with 1st derivative",
      "   3: Threshold with 1st & 2sd derivatives", "   4: Nuees Dynamiques",
      " +10: Morphological mathematics filtering"}},
    {"SEGM2", &BaselineParams::segm2, nullptr, segm2_codes, 0, true, {"   0: Without", "   1: Interactif", "   2: Automatic"}},
    {"APPROX", &BaselineParams::approx, nullptr, approx_codes, 1, true,
     {"   0: Moving average", "   1: Legendre", " +00: Signal to zero", " +10: Linear interpolation of signal",
      "+100: Elastic effect"}},
};

// Compares text, not pointers. An unknown keyword gives the first row, BLOCBASE, so each command
// that runs through cmd_setting needs a row in kSettings with the same spelling.
const Setting& setting(const char* keyword)
{
    for (const Setting& s : kSettings)
        if (std::string_view(s.keyword) == keyword) return s;
    return kSettings[0];
}

// A refused value leaves the reset value. A failed read leaves the
// reader's 0, checked like a typed one; the reader has told the failure.
int run_setting(const Setting& s)
{
    // Unused option slots are null and skipped; the lines are pushed before the read so that they
    // come with its question.
    for (const char* l : s.options)
        if (l) param_push_prompt(l);
    double value = 0;
    const int st = read_value(s, value);
    // For the four settings marked strict, 0 is itself a valid code, so a 0 left by a failed read
    // would pass the test below and be stored as if it had been chosen.
    if (st != ST_OK && s.strict_read) {
        store(s, s.reset);
        return interp_fail(kBadValue);
    }
    // With a failed read that leaves 0, BLOCBASE falls outside 1 to 4096 and returns to 1024,
    // while DEGRE accepts the 0 and stores it. The message is given only when the read itself
    // succeeded, so a failure is not told twice.
    if (!s.accept(value)) {
        store(s, s.reset);
        return st == ST_OK ? interp_fail(kBadValue) : ST_ERROR;
    }
    store(s, value);
    return st == ST_OK ? ST_OK : ST_ERROR;
}

// Every settings command: the row is found by the keyword being run.
int cmd_setting() { return run_setting(setting(g_interp.keyword.c_str())); }

// ---- BCORRP: the questionnaire --------------------------------------------------

// One question: a failed read or a refused value leaves the reset value
// and ends the questionnaire.
int ask(std::initializer_list<const char*> lines, const char* keyword, Accept accept, double reset)
{
    push_prompts(lines);
    const Setting& s = setting(keyword);
    double value = 0;
    if (read_value(s, value) != ST_OK || !accept(value)) {
        store(s, reset);
        return ST_ERROR;
    }
    store(s, value);
    return ST_OK;
}

int questionnaire()
{
    // A reference, not a copy: each answer is in g_baseline as soon as ask returns, and the tests
    // below read it there to choose the next questions. A code must therefore be asked before the
    // values that depend on it. Answers stored before a failure stay stored.
    const BaselineParams& p = g_baseline;
    if (ask({"   --- Unit control --- (BLOCBASE)"}, "BLOCBASE", blocbase_range, 1024)) return ST_ERROR;
    if (ask({"   --- Iterations control ---", "   Number maximum of iterations ? (BLCITER)"}, "BLCITER",
            blciter_range, 1))
        return ST_ERROR;
    if (ask({"   Level ? (BLCW)"}, "BLCW", non_negative, 0)) return ST_ERROR;

    if (ask({"   --- Initial smooth of data --- (SMOOTH1)", "   0: Without", "  +1: Moving Average", " +10: Hysterisis"},
            "SMOOTH1", smooth1_codes, 0))
        return ST_ERROR;
    // The two digits are tested apart: 11 asks for WINMA and LEVELHYSTE, 1 only for WINMA, 10 only
    // for LEVELHYSTE, 0 for neither.
    if (digit(p.smooth1, 1) == 1 && ask({"   Number of points ? (WINMA)"}, "WINMA", at_least_one, 1)) return ST_ERROR;
    if (digit(p.smooth1, 10) == 1 && ask({"   Level ? (LEVELHYSTE)"}, "LEVELHYSTE", non_negative, 0)) return ST_ERROR;

    if (ask({"   --- First segmentation --- (SEGM1)", "   0: Without", "   1: Standard Deviation alone",
             "   2: Standard Deviation with 1st derivative", "   3: Threshold with 1st & 2sd derivatives",
             "   4: Nuees Dynamiques", " +10: Morphological mathematics filtering"},
            "SEGM1", segm1_codes, 1))
        return ST_ERROR;
    // Drops the +10 of the morphological filter, so 4 and 14 lead to the same cluster questions.
    // The filter has its own questions after this chain.
    const int kind = p.segm1 % 10;
    if (kind == 1 || kind == 2) {
        if (ask({"   BLCU ?"}, "BLCU", non_negative, 4)) return ST_ERROR;
        if (ask({"   BLCV ?"}, "BLCV", non_negative, 2)) return ST_ERROR;
    } else if (kind == 3) {
        // No range here; a failed read keeps the reader's 0.
        if (ask({"   SDB ?"}, "SDB", any, 0) || ask({"   SCB ?"}, "SCB", any, 0) || ask({"   SDS ?"}, "SDS", any, 0) ||
            ask({"   SCS ?"}, "SCS", any, 0))
            return ST_ERROR;
    } else if (kind == 4) {
        if (ask({"   Number of iterations ? (DCITER)"}, "DCITER", non_negative, 1)) return ST_ERROR;
        if (ask({"   Dynamic clusters algorithm : (DCALGO)", "     +1: With value", "    +10: With 1st derivative",
                 "   +100: With 2sd derivatives"},
                "DCALGO", dcalgo_codes, 2))
            return ST_ERROR;
        if (ask({"   Dynamic clusters distance : (DCDISTANCE)", "      0: Norm 1", "      1: Euclidian distance"},
                "DCDISTANCE", dcdistance_codes, 0))
            return ST_ERROR;
        if (ask({"   Dynamic clusters factor : (DCFACTOR)"}, "DCFACTOR", non_negative, 1)) return ST_ERROR;
    }
    if (digit(p.segm1, 10) == 1) {
        if (ask({"   Number of points for baseline (MORPHOB)"}, "MORPHOB", non_negative, 0)) return ST_ERROR;
        if (ask({"   Number of points for signal (MORPHOS)"}, "MORPHOS", non_negative, 0)) return ST_ERROR;
    }

    if (ask({"   --- Second segmentation --- (SEGM2)", "   0: Without", "   1: Interactif", "   2: Automatic"}, "SEGM2",
            segm2_codes, 0))
        return ST_ERROR;
    // Only a reminder: no value is read for it, and it is pushed ahead of the APPROX lines.
    if (p.segm2 == 1) param_push_prompt("   Do not forget to define the window !");
    if (p.segm2 == 2) {
        if (ask({"   Level ? (LEVELSEGM2)"}, "LEVELSEGM2", non_negative, 0)) return ST_ERROR;
        if (ask({"   Number of points ? (WINSEGM2)"}, "WINSEGM2", at_least_one, 1)) return ST_ERROR;
    }

    if (ask({"   --- Baseline estimation --- (APPROX)", "   0: Moving average", "   1: Legendre", " +00: Signal to zero",
             " +10: Linear interpolation of signal", "+100: Elastic effect"},
            "APPROX", approx_codes, 1))
        return ST_ERROR;
    // The tens digit is 1 for 10, 11 and 110, so linear interpolation asks for its window with
    // either kind of estimate.
    if (digit(p.approx, 10) == 1 && ask({"   Number of points ? (WINLIN)"}, "WINLIN", at_least_one, 1)) return ST_ERROR;
    // Among the codes approx_codes lets through, 1 and 11 are the Legendre ones and need a degree.
    // The rest, 0, 10, 100 and 110, are moving averages and need a window and an iteration count.
    if (p.approx == 1 || p.approx == 11) {
        if (ask({"   Degree of polynomial ? (DEGRE)"}, "DEGRE", degre_range, 10)) return ST_ERROR;
    } else {
        if (ask({"   Number of points ? (WINMA2)"}, "WINMA2", at_least_one, 1)) return ST_ERROR;
        if (ask({"   Number of iterations ? (ITERMA2)"}, "ITERMA2", at_least_one, 1)) return ST_ERROR;
    }
    return ST_OK;
}

int cmd_bcorrp() { return questionnaire() == ST_OK ? ST_OK : interp_fail(kBadValue); }

// Puts back the defaults that BaselineParams gives itself when constructed. The assignment
// replaces the whole structure, so nsegm and text, which no settings command writes, are saved
// first and put back afterwards.
int cmd_bcorrp0()
{
    BaselineParams& p = g_baseline;
    const BaselineParams d;
    const int32_t nsegm = p.nsegm;
    std::string text = p.text;
    p = d;
    p.nsegm = nsegm;
    p.text = text;
    return ST_OK;
}

// Sets a moving average with hysteresis (11), dynamic clusters on the first derivative with
// morphological filtering (14 with dcalgo 10), and a moving-average baseline with linear
// interpolation (10). Fields not named here, such as blcw, dcdistance and degre, keep their
// current values, so the result can depend on earlier commands. The values are stored without the
// range tests, so a new one has to be checked by hand against the accept functions.
int cmd_bcorrp1()
{
    BaselineParams& p = g_baseline;
    p.blocbase = 1024;
    p.smooth1 = 11;
    p.winma = 2;
    p.levelhyste = 0.01f;
    p.blciter = 1;
    p.segm1 = 14;
    p.dcalgo = 10;
    p.dciter = 30;
    p.dcfactor = 10000;
    p.morphob = 1;
    p.morphos = 0;
    p.segm2 = 0;
    p.approx = 10;
    p.winlin = 10;
    p.winma2 = 5;
    p.iterma2 = 2;
    return ST_OK;
}

// ---- BCORRP?: the listing ---------------------------------------------------------

const char* segm1_line(int32_t segm1)
{
    switch (segm1) {
    case 0: return "   0: Without";
    case 1: return "   1: Standard Deviation alone";
    case 11: return "  11: Standard Deviation & Morphological mathematics filtering";
    case 2: return "   2: Standard Deviation with 1st derivative";
    case 12:
        return "  12: Standard Deviation with 1st derivative &                    Morphological mathematics "
               "filtering";
    case 3: return "   3: Threshold with 1st & 2sd derivatives";
    case 13: return "  13: Threshold with 1st & 2sd derivatives &  Morphological mathematics filtering";
    case 4: return "   4: Dynamic clusters";
    case 14: return "  14: Dynamic clusters &                       Morphological mathematics filtering";
    default: return nullptr;
    }
}

const char* dcalgo_line(int32_t dcalgo)
{
    switch (dcalgo) {
    case 1: return "      1: With value";
    case 10: return "   10: With 1st derivative";
    case 11: return "     11: With value and 1st derivative";
    case 100: return "   100: With 2sd derivative";
    case 111: return "   111: With value and 1st and 2sd derivative";
    default: return nullptr;
    }
}

int cmd_bcorrp_list()
{
    // Not const, because listing the cluster algorithm overwrites the text field.
    BaselineParams& p = g_baseline;
    msg_print(" --- Unit control --- (BLOCBASE)");
    msg_print_int("Number of points for calculation of windows : ", p.blocbase);

    msg_print("   --- Iterations control ---");
    msg_print_int("   Number maximum of iterations (BLCITER) : ", p.blciter);
    msg_print_real("   Level : (BLCW) ", p.blcw);

    msg_print("   --- Initial smooth of data --- (SMOOTH1)");
    if (p.smooth1 == 0) msg_print("   0: Without");
    if (digit(p.smooth1, 1) == 1) {
        msg_print("  +1: Moving Average");
        msg_print_real("   Number of points : (WINMA) ", p.winma);
    }
    if (digit(p.smooth1, 10) == 1) {
        msg_print(" +10: Hysterisis");
        msg_print_real("   Level : (LEVELHYSTE) ", p.levelhyste);
    }

    msg_print("   --- First segmentation --- (SEGM1)");
    if (const char* line = segm1_line(p.segm1)) msg_print(line);
    // Same split as in the questionnaire: the units digit picks the group of values to show, and
    // the tens digit adds the morphological sizes further down. For 14 both parts appear.
    const int kind = p.segm1 % 10;
    if (kind == 1 || kind == 2) {
        msg_print_real("   BLCU : ", p.blcu);
        msg_print_real("   BLCV : ", p.blcv);
    } else if (kind == 3) {
        msg_print_real("   SDB : ", p.sdb);
        msg_print_real("   SCB : ", p.scb);
        msg_print_real("   SDS : ", p.sds);
        msg_print_real("   SCS : ", p.scs);
    } else if (kind == 4) {
        msg_print("    Dynamic clusters algorithm (DCALGO) :");
        // The line goes through the work text as a list-directed record.
        if (const char* line = dcalgo_line(p.dcalgo)) {
            p.text = ListRecord().text(line).str();
            msg_print(p.text);
        }
        msg_print("      Distance (DCDISTANCE) : ");
        msg_print(p.dcdistance == 1 ? "         1: Euclidian distance" : "         0: Norm 1");
        msg_print_int("      Number of iterations (DCITER) : ", p.dciter);
        msg_print_real("      Factor (DCFACTOR) : ", p.dcfactor);
    }
    if (digit(p.segm1, 10) == 1) {
        msg_print("      Morphological filtering (SEGM1) : ");
        msg_print_real("         Number of points for baseline         (MORPHOB) : ", p.morphob);
        msg_print_real("         Number of points for signal           (MORPHOS) : ", p.morphos);
    }

    msg_print("   --- Second segmentation --- (SEGM2)");
    if (p.segm2 == 0) msg_print("   0: Without");
    if (p.segm2 == 1) msg_print("   1: Interactif");
    if (p.segm2 == 2) {
        msg_print("   2: Automatic");
        msg_print_real("   Level : ", p.levelsegm2);
    }

    msg_print("   --- Baseline estimation --- (APPROX)");
    if (digit(p.approx, 1) == 0) {
        msg_print("   0: Moving average");
    } else {
        msg_print("   1: Legendre");
        msg_print_int("   Degree of polynomial (DEGRE) : ", p.degre);
    }
    msg_print(digit(p.approx, 10) == 0 ? " +00: Signal to zero" : " +10: Linear interpolation of signal");
    if (digit(p.approx, 100) == 1) msg_print("+100: Elastic effect");
    if (digit(p.approx, 10) == 1) msg_print_real("   Number of points (WINLIN) : ", p.winlin);
    // These are the accepted codes with units digit 0. They use the moving average, so its window
    // and iterations are shown here, where the Legendre codes have shown their degree above.
    if (p.approx == 0 || p.approx == 10 || p.approx == 100 || p.approx == 110) {
        msg_print_real("   Number of points (WINMA2) : ", p.winma2);
        msg_print_int("   Number of iterations (ITERMA2) : ", p.iterma2);
    }
    return ST_OK;
}

// ---- the driver -------------------------------------------------------------------

// WINDOW values by word of the buffer; words past its end were never set
// by WINDOW and count as 1.
float window_value(int64_t index0)
{
    return index0 >= 0 && index0 < kBuildProfile.mem_pro_1d ? window_buffer()[index0] : 1.0f;
}

// Gives a view into the shared WINDOW buffer, not a copy, cut to the words that exist. If the
// buffer had 1000 words, offset 900 with n = 300 would give a length of 100. With no room left,
// win keeps the state it was constructed with.
BcorrWindow own_window(int64_t offset, int32_t n)
{
    BcorrWindow win;
    const int64_t room = kBuildProfile.mem_pro_1d - offset;
    if (room > 0) {
        win.w = window_buffer() + offset;
        win.len = static_cast<int32_t>(std::min<int64_t>(n, room));
    }
    return win;
}

// Start counts from 1, as the callers compute it. The length is not tested here:
// bcorr_automatic_command has already compared it with bcorr_max(). The line is put back even if
// Control-C cut it short, which is why bcorr_auto keeps a copy of the whole set.
void correct(float* matrix, int64_t start, int32_t n, int32_t stride, int verbose, const BcorrWindow& win)
{
    BcorrWork& w = bcorr_work();
    vec_get_strided(w.v, matrix, start, n, stride);
    bcorr_auto_vector(g_baseline, w, n, verbose, win);
    vec_put_strided(w.v, matrix, start, n, stride);
}

// One pass of the pipeline on the 1D data up to a stage; the data show
// what that stage made.
int staged_debug(int verbose)
{
    BaselineParams& p = g_baseline;
    BcorrWork& w = bcorr_work();
    const int32_t n = g_spec.si1_1d;
    float* data = area_1d();
    push_prompts({"   0: Smooth", "   1: Derivative", "   2: Segmentation", "   3: Baseline estimation", "   4: Correction",
                  "   6: image+data->image"});
    int choice = 1;
    if (param_get_int(choice) != ST_OK) return interp_fail(kBadValue);
    const BcorrWindow win = own_window(0, n);
    BcorrSegments seg;
    // The pass works on this copy, so area_1d() stays untouched until a finished stage is copied
    // over it. The stage then replaces the data, and a later debug run starts from what the
    // earlier one left.
    std::copy(data, data + n, w.v);
    // A pass cut short by Control-C shows nothing.
    auto stopped = [] { return g_interrupt != 0; };
    switch (choice) {
    case 0:
        bcorr_pass(p, w, n, verbose, win, seg, BcorrStage::smooth);
        if (!stopped()) std::copy(w.w2, w.w2 + n, data);
        break;
    case 1: {
        bcorr_pass(p, w, n, verbose, win, seg, BcorrStage::derivatives);
        if (stopped()) break;
        // Both derivatives are ready at this point, the first in w2 and the second in w3. Any
        // number other than 1 or 2 leaves the data as they are.
        push_prompts({"   1: First derivative", "   2: Second derivative"});
        int which = 1;
        if (param_get_int(which) != ST_OK) return interp_fail(kBadValue);
        if (which == 1) std::copy(w.w2, w.w2 + n, data);
        if (which == 2) std::copy(w.w3, w.w3 + n, data);
        break;
    }
    case 2: {
        bcorr_pass(p, w, n, verbose, win, seg, BcorrStage::segment);
        if (stopped()) break;
        std::copy(w.m, w.m + n, data);
        // An empty line has no largest element, and reading one through max_element would go
        // outside the range.
        if (n > 0) {
            const float top = *std::max_element(w.m, w.m + n);
            // Draws the stretch from the end of one segment to the start of the next at the height
            // of the largest value in m. Positions count from 1 and both ends are included: an end
            // of 10 and a next start of 15 fill data[9] to data[14]. The limits are clipped to 1
            // and n before anything is written.
            for (int32_t s = 1; s < seg.count; ++s) {
                const int32_t a = std::max(seg.end[s - 1], 1), b = std::min(seg.start[s], n);
                for (int32_t i = a; i <= b; ++i) data[i - 1] = top;
            }
        }
        break;
    }
    case 3:
        bcorr_pass(p, w, n, verbose, win, seg, BcorrStage::estimate);
        if (!stopped()) std::copy(w.w4, w.w4 + n, data);
        break;
    case 4:
        bcorr_pass(p, w, n, verbose, win, seg, BcorrStage::correct);
        if (!stopped()) std::copy(w.v, w.v + n, data);
        break;
    // Runs no pass: the array from area_data() is added point by point to the current 1D data.
    case 6: {
        const float* saved = area_data();
        for (int32_t i = 0; i < n; ++i) data[i] += saved[i];
        break;
    }
    // Any other number changes nothing and still counts as success.
    default:
        break;
    }
    return ST_OK;
}

// The lines of a 2D or 3D set along the axis (code 1 F1, 2 F2, 4 F3),
// until Control-C. In 2D the WINDOW of the other axis, in 3D the product
// of the two fixed axes' values, skips a line when the second segmentation
// is the interactive one.
void correct_lines(float* d, int axis, int verbose)
{
    const SpectralParams& s = g_spec;
    const bool skip = g_baseline.segm2 == 1;
    if (s.dim == 2) {
        const int32_t si1 = s.si1_2d, si2 = s.si2_2d;
        if (axis == 1) {
            // In 2D the WINDOW buffer holds the si2 values of F2 first and the si1 values of F1
            // after them. A line along F1 therefore finds its own window at offset si2.
            const BcorrWindow win = own_window(si2, si1);
            progress_start(si2);
            for (int32_t k = 1; k <= si2; ++k) {
                progress_step(k);
                if (g_interrupt) break;
                if (skip && window_value(k - 1) == 0) continue;
                correct(d, k, si1, si2, verbose, win);
            }
        } else {
            const BcorrWindow win = own_window(0, si2);
            progress_start(si1);
            for (int32_t k = 1; k <= si1; ++k) {
                progress_step(k);
                if (g_interrupt) break;
                // The row number in F1 selects the value behind the F2 block: with si2 = 8, row 3
                // looks at word 10, counted from 0.
                if (skip && window_value(int64_t(si2) + k - 1) == 0) continue;
                correct(d, int64_t(k - 1) * si2 + 1, si2, 1, verbose, win);
            }
        }
        return;
    }

    const int32_t si1 = s.si1_3d, si2 = s.si2_3d, si3 = s.si3_3d;
    const int64_t plane = int64_t(si2) * si3;
    // The WINDOW values: F3 first, then F2, then F1.
    auto f3 = [&](int32_t k) { return window_value(k - 1); };
    auto f2 = [&](int32_t j) { return window_value(int64_t(si3) + j - 1); };
    auto f1 = [&](int32_t i) { return window_value(int64_t(si3) + si2 + i - 1); };
    int32_t done = 0;
    if (axis == 1) {
        const BcorrWindow win = own_window(int64_t(si3) + si2, si1);
        progress_start(static_cast<int>(plane));
        for (int32_t j = 1; j <= si2; ++j) {
            // The increment also runs after a continue, so skipped lines count as done and the
            // progress can reach the total. Control-C ends this loop through its condition, and
            // the test after it leaves the outer loop.
            for (int32_t k = 1; k <= si3 && !g_interrupt; ++k, ++done) {
                // The product is 0 as soon as one of the two fixed positions has the value 0, so
                // either axis alone can exclude the line.
                if (skip && f2(j) * f3(k) == 0) continue;
                // Points of an F1 line lie one plane apart. With si2 = 4 and si3 = 8, j = 2 and k
                // = 3 give words 11, 43, 75 and so on.
                correct(d, int64_t(j - 1) * si3 + k, si1, static_cast<int32_t>(plane), verbose, win);
            }
            if (g_interrupt) break;
            progress_step(done);
        }
    } else if (axis == 2) {
        const BcorrWindow win = own_window(si3, si2);
        progress_start(si1 * si3);
        for (int32_t i = 1; i <= si1; ++i) {
            for (int32_t k = 1; k <= si3 && !g_interrupt; ++k, ++done) {
                if (skip && f1(i) * f3(k) == 0) continue;
                // Within plane i the points of an F2 line are si3 words apart, starting at column
                // k.
                correct(d, int64_t(i - 1) * plane + k, si2, si3, verbose, win);
            }
            if (g_interrupt) break;
            progress_step(done);
        }
    } else {
        const BcorrWindow win = own_window(0, si3);
        progress_start(si1 * si2);
        for (int32_t i = 1; i <= si1; ++i) {
            for (int32_t j = 1; j <= si2 && !g_interrupt; ++j, ++done) {
                if (skip && f1(i) * f2(j) == 0) continue;
                // F3 lines are contiguous, hence stride 1. With si2 = 4 and si3 = 8, i = 2 and j =
                // 3 start at word (4 + 2) * 8 + 1 = 49.
                correct(d, (int64_t(i - 1) * si2 + j - 1) * si3 + 1, si3, 1, verbose, win);
            }
            if (g_interrupt) break;
            progress_step(done);
        }
    }
}

// Every line along the axis (1D: the data set). Control-C stops at the
// next poll, within a line or between lines, and leaves the whole data set
// as it was: the lines already corrected go back from a copy.
int bcorr_auto(int debug, int verbose, int axis)
{
    const SpectralParams& s = g_spec;
    if (debug) {
        // Tested before any data are touched; a 2D or 3D set gets the message, and the command
        // still ends as a success.
        if (s.dim != 1) {
            msg_print("DEBUG mode only in 1D");
            return ST_OK;
        }
        return staged_debug(verbose);
    }

    if (s.dim == 1) {
        BcorrWork& w = bcorr_work();
        const int32_t n = s.si1_1d;
        // The work array itself serves as the copy in 1D: after Control-C it is simply not written
        // back, so no separate backup is needed.
        std::copy(area_1d(), area_1d() + n, w.v);
        bcorr_auto_vector(g_baseline, w, n, verbose, own_window(0, n));
        if (!g_interrupt) std::copy(w.v, w.v + n, area_1d());
        return ST_OK;
    }
    float* const data = s.dim == 2 ? area_2d() : area_3d();
    const int64_t words = s.dim == 2 ? size_product(s.si1_2d, s.si2_2d) : size_product(s.si1_3d, s.si2_3d, s.si3_3d);
    // Must come before the allocation, since kSizeTooBig is a marker and not a usable number of
    // words.
    if (words == kSizeTooBig) return interp_fail(kTooBig);
    // The nothrow form turns a lack of memory into an ordinary command error instead of an
    // exception, and no line has been changed by then. The unique_ptr frees the copy on every way
    // out.
    const std::unique_ptr<float[]> before(new (std::nothrow) float[static_cast<size_t>(std::max<int64_t>(words, 1))]);
    if (!before) return interp_fail(kTooBig);
    std::copy(data, data + words, before.get());
    correct_lines(data, axis, verbose);
    // All lines go back, not only the last one, so the set never stays partly corrected after an
    // interrupt.
    if (g_interrupt) std::copy(before.get(), before.get() + words, data);
    return ST_OK;
}

// Most rows share cmd_setting, which finds its setting by the keyword being run; these names must
// match those in kSettings exactly.
const CommandRow kRows[] = {
    {"BLOCBASE", cmd_setting},
    {"DEGRE", cmd_setting},
    {"BLCITER", cmd_setting},
    {"BLCU", cmd_setting},
    {"BLCV", cmd_setting},
    {"BLCW", cmd_setting},
    {"SDB", cmd_setting},
    {"SDS", cmd_setting},
    {"SCB", cmd_setting},
    {"SCS", cmd_setting},
    {"LEVELSEGM2", cmd_setting},
    {"LEVELHYSTE", cmd_setting},
    {"MORPHOB", cmd_setting},
    {"MORPHOS", cmd_setting},
    {"WINMA", cmd_setting},
    {"WINMA2", cmd_setting},
    {"WINLIN", cmd_setting},
    {"WINSEGM2", cmd_setting},
    {"ITERMA2", cmd_setting},
    {"DCITER", cmd_setting},
    {"DCALGO", cmd_setting},
    {"DCDISTANCE", cmd_setting},
    {"DCFACTOR", cmd_setting},
    {"SMOOTH1", cmd_setting},
    {"SEGM1", cmd_setting},
    {"SEGM2", cmd_setting},
    {"APPROX", cmd_setting},
    {"BCORRP", cmd_bcorrp},
    {"BCORRP0", cmd_bcorrp0},
    {"BCORRP1", cmd_bcorrp1},
    {"BCORRP?", cmd_bcorrp_list},
};

} // namespace

// Entry for BCORR algorithm 3, called by cmd_bcorr once that choice is read. It works out the axis
// code and the line length n, refuses complex data along that axis, and then starts the run with
// the debug and verbose switches of the input. In 1D the code stays 2, but bcorr_auto handles that
// case without looking at it.
int bcorr_automatic_command()
{
    const SpectralParams& s = g_spec;
    int code = 2;
    int32_t n = 0;
    if (s.dim == 1) {
        if (param_axis_is_complex(1, s.itype_1d, 1) != 0) return interp_fail(kNotReal);
        n = s.si1_1d;
    } else {
        code = 1;
        param_push_prompt(s.dim == 2 ? "In F1 or F2 ?   " : "In F1, F2 of F3 ?   ");
        if (param_get_axis_code(code) != ST_OK) return interp_fail(kBadValue);
        if (code == 1)
            n = s.dim == 2 ? s.si1_2d : s.si1_3d;
        else if (code == 2)
            n = s.dim == 2 ? s.si2_2d : s.si2_3d;
        else if (code == 4 && s.dim == 3)
            n = s.si3_3d;
        else
            return interp_fail(kBadValue);
        const int itype = s.dim == 2 ? s.itype_2d : s.itype_3d;
        if (param_axis_is_complex(code, itype, s.dim) != 0) return interp_fail(kNotReal);
    }
    // n is the length along the chosen axis, so this one test covers every line that will be
    // loaded into the work arrays.
    if (n > kBuildProfile.bcorr_max()) return interp_fail(kTooBig);
    const int st = bcorr_auto(g_input.debug, g_input.verbose, code);
    if (st != ST_OK) return st;
    // Also reached after an interrupted run or a debug stage, since both return ST_OK; only a
    // failure skips it.
    dc_data_changed();
    return ST_OK;
}

// kRows has static storage, so the span stays valid for as long as the program runs.
std::span<const CommandRow> baseline_commands() { return kRows; }
