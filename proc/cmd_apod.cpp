// The window commands EM, GM, TM, SIN, SQSIN and JMULT, the commands that
// only set window parameters (LB, GB, JCONS), and the point operations
// MODULUS, REAL and GAUSS_CPX on complex data.
#include <span>
#include <string>

#include "data/apodize.hpp"
#include "data/mat.hpp"
#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/apod.hpp"
#include "proc/maxent.hpp"
#include "proc/processing.hpp"

namespace {

// Each of these helpers hands back the result of interp_fail, so a command can report its message
// and leave in a single return statement.
int fail_reading() { return interp_fail("Error in reading."); }
int fail_value() { return interp_fail("error with value"); }
int fail_size() { return interp_fail("Size too big for operation"); }
int fail_complex() { return interp_fail("Data-set should be Complex"); }

// The window vector holds one window per axis.
bool window_fits(int64_t words) { return words <= dc_mem_1d(); }
// The first size is widened to 64 bits before the addition, so the sum cannot wrap in 32 bits. The
// axis sizes are added, not multiplied: sizes 1024 and 512 need 1536 words.
bool fits_2d() { return window_fits(int64_t(g_spec.si1_2d) + g_spec.si2_2d); }
bool fits_3d() { return window_fits(int64_t(g_spec.si1_3d) + g_spec.si2_3d + g_spec.si3_3d); }

// Reads values in Hz against the given widths, into the internal unit.
int read_hertz(float* const* values, const float* widths, int count)
{
    // Values are read in axis order, and values[i] is converted with widths[i], so both arrays
    // must follow the order of the prompt. The first failure ends the loop with the earlier values
    // already overwritten; callers therefore pass pointers to local copies.
    for (int i = 0; i < count; ++i)
        if (param_get_hertz(*values[i], widths[i]) != ST_OK) return ST_ERROR;
    return ST_OK;
}

// EM and GM share everything but the kernels, the prompts and the fields.
struct Broadening {
    // The pointers to members let run_broadening work on the fields of either command. They are
    // named from the last axis backwards because the number of axes varies: 1D uses last alone, 2D
    // uses before for F1 and last for F2, 3D uses first3d, before and last for F1, F2 and F3.
    const char* prompt_1d;
    const char* prompt_2d[2];
    const char* prompt_3d[2];
    float ProcessingParams::*last;     // last axis
    float ProcessingParams::*before;   // the axis before
    float ProcessingParams::*first3d;  // F1 of 3D
    void (*kernel_1d)(float*, int32_t, float, int);
    void (*driver_2d)(float*, float*, int32_t, int32_t, float, float, int);
    void (*driver_3d)(float*, float*, int32_t, int32_t, int32_t, float, float, float, int);
};

// The fields run against the axis numbers: lb1 serves the only axis in 1D, F2 in 2D and F3 in 3D,
// while lb2 serves F1 in 2D and F2 in 3D. cmd_lb must pass the same pairing, or the widths it
// stores would be offered here for the wrong axis.
const Broadening kEm{"Exponential window:",
                     {"2D exponential window.", "Enter lb in F1 and F2:"},
                     {"3d exponential window", "enter lb in F1, 2 and 3"},
                     &ProcessingParams::lb1, &ProcessingParams::lb2, &ProcessingParams::lb3,
                     apod_exponential, mat_apodize_em, apod_exponential_3d};
const Broadening kGm{"Gaussian window:",
                     {"2D gaussian window:", "Enter gb in F1 and F2:"},
                     {"3d gaussian window", "enter gb in F1, 2 and 3"},
                     &ProcessingParams::gb1, &ProcessingParams::gb2, &ProcessingParams::gb3,
                     apod_gaussian, mat_apodize_gm, apod_gaussian_3d};

// The stored widths are copied into locals that serve as starting values, the answers are read
// into them, the window is applied, and only then are they written back. A failed read thus
// returns before the data or the stored widths are changed.
int run_broadening(const Broadening& b)
{
    SpectralParams& s = g_spec;
    ProcessingParams& p = g_proc;
    if (s.dim == 1) {
        float v = p.*b.last;
        param_push_prompt(b.prompt_1d);
        if (param_get_hertz(v, s.specw_1d) != ST_OK) return fail_reading();
        b.kernel_1d(area_1d(), s.si1_1d, v, s.itype_1d);
        p.*b.last = v;
    } else if (s.dim == 2) {
        // The size is tested before any prompt is pushed, so a data set that is too big is refused
        // without asking for values.
        if (!fits_2d()) return fail_size();
        float f1 = p.*b.before, f2 = p.*b.last;
        param_push_prompt(b.prompt_2d[0]);
        param_push_prompt(b.prompt_2d[1]);
        float* v[] = {&f1, &f2};
        const float widths[] = {s.specw_1_2d, s.specw_2_2d};
        if (read_hertz(v, widths, 2) != ST_OK) return fail_reading();
        b.driver_2d(work_vector(), area_2d(), s.si1_2d, s.si2_2d, f1, f2, s.itype_2d);
        p.*b.before = f1;
        p.*b.last = f2;
    } else {
        if (!fits_3d()) return fail_size();
        float f1 = p.*b.first3d, f2 = p.*b.before, f3 = p.*b.last;
        param_push_prompt(b.prompt_3d[0]);
        param_push_prompt(b.prompt_3d[1]);
        float* v[] = {&f1, &f2, &f3};
        const float widths[] = {s.specw_1_3d, s.specw_2_3d, s.specw_3_3d};
        if (read_hertz(v, widths, 3) != ST_OK) return fail_reading();
        b.driver_3d(work_vector(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, f1, f2, f3, s.itype_3d);
        p.*b.first3d = f1;
        p.*b.before = f2;
        p.*b.last = f3;
    }
    // Only a branch that has applied its window gets here; the failures above have all returned
    // without this call.
    dc_data_changed();
    return ST_OK;
}

int cmd_em() { return run_broadening(kEm); }
int cmd_gm() { return run_broadening(kGm); }

// LB and GB only store their values (1D and 2D).
int set_broadening(const char* prompt_1d, const char* const* prompt_2d, float ProcessingParams::*last,
                   float ProcessingParams::*before)
{
    SpectralParams& s = g_spec;
    ProcessingParams& p = g_proc;
    // Unlike run_broadening, no size test is needed, since no window is computed and only the
    // parameters change.
    if (s.dim == 1) {
        float v = p.*last;
        param_push_prompt(prompt_1d);
        if (param_get_hertz(v, s.specw_1d) != ST_OK) return fail_reading();
        p.*last = v;
    } else if (s.dim == 2) {
        // Both values must be read before either is stored, so a failure on the second leaves the
        // stored pair as it was.
        float f1 = p.*before, f2 = p.*last;
        param_push_prompt(prompt_2d[0]);
        param_push_prompt(prompt_2d[1]);
        float* v[] = {&f1, &f2};
        const float widths[] = {s.specw_1_2d, s.specw_2_2d};
        if (read_hertz(v, widths, 2) != ST_OK) return fail_reading();
        p.*before = f1;
        p.*last = f2;
    } else {
        return dc_fail_dim(s.dim);
    }
    return ST_OK;
}

// The same fields as in kEm are passed, so a width set here is the starting value of the next EM.
int cmd_lb()
{
    static const char* const k2d[] = {"2D line-brodening.", "Enter LB in dim 1 and dim 2 (J1,J2):"};
    return set_broadening("Enter Lorentzian line-brodening", k2d, &ProcessingParams::lb1, &ProcessingParams::lb2);
}

int cmd_gb()
{
    static const char* const k2d[] = {"2D gaussian broadening.", "Enter GB in dim 1 and dim 2 (J1,J2):"};
    return set_broadening("Enter Gaussian line-brodening:", k2d, &ProcessingParams::gb1, &ProcessingParams::gb2);
}

// JCONS and JMULT: the couplings and the mode letter. strict: the answer
// must be exactly P or A, else its first letter decides.
int read_couplings(const char* first_2d, bool strict, float& j1, float& j2, char& mode)
{
    SpectralParams& s = g_spec;
    // Both outputs start from the stored couplings. In 1D only j2 is asked for, and j1 goes back
    // to the caller with its stored value.
    j1 = g_proc.j1;
    j2 = g_proc.j2;
    if (s.dim == 1) {
        param_push_prompt("Enter J-coupling constant:");
        if (param_get_hertz(j2, s.specw_1d) != ST_OK) return ST_ERROR;
    } else {
        param_push_prompt(first_2d);
        param_push_prompt("Enter J in dim 1 and dim 2 (J1,J2):");
        float* v[] = {&j1, &j2};
        const float widths[] = {s.specw_1_2d, s.specw_2_2d};
        if (read_hertz(v, widths, 2) != ST_OK) return ST_ERROR;
    }
    param_push_prompt("Phase or antiphase deconvolution (P/A)?");
    // A multiplet of zero means that no mode was chosen yet: the word then starts empty instead of
    // holding a zero character.
    std::string word = g_maxent.multiplet ? std::string(1, g_maxent.multiplet) : std::string();
    if (param_get_string(word) != ST_OK) return ST_ERROR;
    word = upper(trim(word));
    // An empty answer becomes a blank, which the next test refuses, so word[0] is not read from an
    // empty word.
    const char c = word.empty() ? ' ' : word[0];
    if (c != 'P' && c != 'A') return ST_ERROR;
    // With strict set, "PHASE" is refused; without it, the same answer gives mode P. The mode is
    // written only after all tests, so the caller's variable is untouched on failure.
    if (strict && word.size() != 1) return ST_ERROR;
    mode = c;
    return ST_OK;
}

void store_couplings(float j1, float j2, char mode)
{
    if (g_spec.dim == 2) g_proc.j1 = j1;
    g_proc.j2 = j2;
    g_maxent.multiplet = mode;
}

int cmd_jcons()
{
    // The helpers below treat everything that is not 1D as 2D, so 3D has to be turned away before
    // they are called.
    if (g_spec.dim == 3) return dc_fail_dim(3);
    float j1 = 0, j2 = 0;
    char mode = 0;
    if (read_couplings("2D j-coupling.", true, j1, j2, mode) != ST_OK) return fail_reading();
    store_couplings(j1, j2, mode);
    return ST_OK;
}

int cmd_jmult()
{
    SpectralParams& s = g_spec;
    if (s.dim == 3) return dc_fail_dim(3);
    if (s.dim == 2 && !fits_2d()) return fail_size();
    float j1 = 0, j2 = 0;
    char mode = 0;
    // The mode word is checked strictly in 1D only; in 2D its first letter decides.
    if (read_couplings("2D j-coupling", s.dim == 1, j1, j2, mode) != ST_OK) return fail_reading();
    // Storing must come before the kernels, because the calls below take the couplings from g_proc
    // and not from the locals.
    store_couplings(j1, j2, mode);
    if (s.dim == 1)
        apod_jmult(area_1d(), s.si1_1d, g_proc.j2, mode, s.itype_1d);
    else
        mat_apodize_jmult(work_vector(), area_2d(), s.si1_2d, s.si2_2d, g_proc.j1, g_proc.j2, mode, s.itype_2d);
    dc_data_changed();
    return ST_OK;
}

int cmd_tm()
{
    SpectralParams& s = g_spec;
    ProcessingParams& p = g_proc;
    int a = p.tm1, b = p.tm2;
    param_push_prompt("Trapezoidal window, Enter 2 points :");
    if (param_get_int(a) != ST_OK || param_get_int(b) != ST_OK) return fail_reading();
    p.tm1 = a;
    p.tm2 = b;
    // Points count from 1 and must be in order; a equal to b is accepted. The upper limit depends
    // on the axes chosen and is tested in each branch.
    if (a <= 0 || b < a) return fail_value();
    if (s.dim == 1) {
        if (b > s.si1_1d) return fail_value();
        apod_trapeze(area_1d(), s.si1_1d, p.tm1, p.tm2, s.itype_1d);
    } else if (s.dim == 2) {
        if (!fits_2d()) return fail_size();
        int code = 3;
        if (dc_read_axis("filter in F1, F2, or F12 ?", code) != ST_OK) return fail_reading();
        // For F12 the same two points serve both axes, so the shorter one sets the limit. With
        // sizes 512 and 1024, b = 600 passes for F2 alone but fails for F1 or F12. An invalid code
        // also takes the minimum here, but the next line rejects it.
        const int32_t limit = code == 1 ? s.si1_2d : code == 2 ? s.si2_2d : std::min(s.si1_2d, s.si2_2d);
        if (code < 1 || code > 3 || b > limit) return fail_value();
        mat_apodize_trapeze(work_vector(), area_2d(), s.si1_2d, s.si2_2d, code, p.tm1, p.tm2, s.itype_2d);
    } else {
        if (!fits_3d()) return fail_size();
        int code = 7;
        if (dc_read_axis("filter in F1, F2, F3 and combinations ?", code) != ST_OK) return fail_reading();
        if (code < 1 || code > 7) return fail_value();
        // In 3D the code is a sum of bits, 1 for F1, 2 for F2 and 4 for F3. Code 5 therefore
        // checks b against F1 and F3 and ignores the size of F2.
        if ((code & 1) && b > s.si1_3d) return fail_value();
        if ((code & 2) && b > s.si2_3d) return fail_value();
        if ((code & 4) && b > s.si3_3d) return fail_value();
        apod_trapeze_3d(work_vector(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, code, p.tm1, p.tm2, s.itype_3d);
    }
    dc_data_changed();
    return ST_OK;
}

// SIN and SQSIN; the shift is offered afresh every time.
int run_sine(const char* second_line, float shift, bool squared)
{
    SpectralParams& s = g_spec;
    param_push_prompt("position of maximum between 0.0 and 0.5");
    param_push_prompt(second_line);
    if (param_get_real(shift) != ST_OK) return fail_reading();
    // Written as a negated range so that a NaN is refused too: both comparisons are false for it,
    // and the negation makes the test succeed.
    if (!(shift >= 0.0f && shift <= 0.5f)) return fail_value();
    if (s.dim == 1) {
        (squared ? apod_squared_sine_bell : apod_sine_bell)(area_1d(), s.si1_1d, shift, s.itype_1d);
    } else if (s.dim == 2) {
        if (!fits_2d()) return fail_size();
        int code = 3;
        if (dc_read_axis("Filter in F1, F2, or F12 ?", code) != ST_OK) return fail_reading();
        if (code < 1 || code > 3) return fail_value();
        (squared ? mat_apodize_sqsine : mat_apodize_sine)(work_vector(), area_2d(), s.si1_2d, s.si2_2d, code,
                                                          shift, s.itype_2d);
    } else {
        if (!fits_3d()) return fail_size();
        int code = 7;
        if (dc_read_axis("filter in F1, F2, F3 and combinations ?", code) != ST_OK) return fail_reading();
        if (code < 1 || code > 7) return fail_value();
        (squared ? apod_squared_sine_bell_3d : apod_sine_bell_3d)(work_vector(), area_3d(), s.si1_3d, s.si2_3d,
                                                                  s.si3_3d, code, shift, s.itype_3d);
    }
    dc_data_changed();
    return ST_OK;
}

int cmd_sin() { return run_sine("0.0 : cos ; 0.5 : sin", 0.0f, false); }
int cmd_sqsin() { return run_sine("0.0 : sqcos ; 0.5 :sqsin", 0.5f, true); }

int cmd_modulus()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) {
        if (s.itype_1d != 1) return fail_complex();
        phase_modulus(area_1d(), s.si1_1d);
        s.itype_1d = 0;
    } else if (s.dim == 2) {
        float* m = area_2d();
        // Type 3 is complex in both axes and is reduced by one call. Type 1 is complex in F2
        // alone, so each row is reduced by itself. Type 2, complex in F1 alone, is refused along
        // with real data.
        if (s.itype_2d == 3) {
            mat_modulus_hypercomplex(m, s.si1_2d, s.si2_2d);
        } else if (s.itype_2d == 1) {
            const int32_t old_len = s.si2_2d;
            for (int32_t i = 0; i < s.si1_2d; ++i) {
                // Each row gets its own copy of the length, so old_len remains the row stride
                // whatever the call does to n.
                int32_t n = old_len;
                phase_modulus(m + int64_t(i) * old_len, n);
            }
            // The F2 size is halved before the reshape, which receives the new sizes followed by
            // the old ones; old_len must still hold the former row length, for instance 1024 when
            // the new size is 512.
            s.si2_2d = old_len / 2;
            mat_change_shape(m, s.si1_2d, s.si2_2d, s.si1_2d, old_len);
        } else {
            return fail_complex();
        }
        s.itype_2d = 0;
    } else {
        if (s.itype_3d != 7) return fail_complex();
        phase_modulus_3d(area_3d(), s.si1_3d, s.si2_3d, s.si3_3d);
        s.itype_3d = 0;
    }
    dc_data_changed();
    return ST_OK;
}

// Rounds up so that a 1-based point goes to the number of its complex pair: 1 and 2 give 1, 3 and
// 4 give 2, 5 gives 3. Plain halving would send point 1 to 0.
int halve_zoom(int z) { return (z + 1) / 2; }

int cmd_real()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) {
        if (s.itype_1d != 1) return fail_complex();
        vec_real_part_in_place(area_1d(), s.si1_1d);
        s.itype_1d = 0;
        for (int& z : g_zoom.zoom_1d) z = halve_zoom(z);
    } else if (s.dim == 2) {
        int code = 3;
        if (dc_read_axis("Extract real in F1, in F2, or F12 ?", code) != ST_OK) return fail_reading();
        if (code < 1 || code > 3) return fail_value();
        // itype bit 1 is F1, bit 0 is F2.
        const int mask = code == 1 ? 2 : code == 2 ? 1 : 3;
        // The axis code and the type bits run in opposite order, hence the mask: code 1 (F1) tests
        // bit value 2. Every chosen axis must be complex, so code 3 needs type 3.
        if ((s.itype_2d & mask) != mask) return fail_complex();
        mat_real_part(area_2d(), s.si1_2d, s.si2_2d, code);
        // Only the chosen axes become real: type 3 with code 1 leaves type 1, still complex in F2.
        s.itype_2d &= ~mask;
        // Zoom bounds shrink only along an axis whose points were halved. Entries 0 and 2 belong
        // to F2, entries 1 and 3 to F1.
        if (mask & 1) {
            g_zoom.zoom_2d[0] = halve_zoom(g_zoom.zoom_2d[0]);
            g_zoom.zoom_2d[2] = halve_zoom(g_zoom.zoom_2d[2]);
        }
        if (mask & 2) {
            g_zoom.zoom_2d[1] = halve_zoom(g_zoom.zoom_2d[1]);
            g_zoom.zoom_2d[3] = halve_zoom(g_zoom.zoom_2d[3]);
        }
    } else {
        int code = 7;
        if (dc_read_axis("Enter mode F1, F2, F3, and combinations", code) != ST_OK) return fail_reading();
        if (code < 1 || code > 7) return fail_value();
        // itype bit 2 is F1, bit 1 F2, bit 0 F3.
        const int mask = ((code & 1) ? 4 : 0) | (code & 2) | ((code & 4) ? 1 : 0);
        // The mask mirrors the code, so code 3 (F1 and F2) gives 4 + 2 = 6 and code 1 gives 4. The
        // mask is meant for itype alone; phase_real_3d below receives the code as it was entered.
        if ((s.itype_3d & mask) != mask) return fail_complex();
        s.itype_3d &= ~mask;
        phase_real_3d(area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, code);
    }
    return ST_OK;
}

int cmd_gauss_cpx()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) {
        if (s.itype_1d != 1) return fail_complex();
        // The count passed is that of complex pairs, half the stored size: 1024 values make 512
        // pairs.
        apod_gauss_cpx(area_1d(), s.si1_1d / 2);
    }
    dc_data_changed();
    return ST_OK;
}

// Each row ties a command name to its handler; a new command of this group needs a row here to be
// part of what apod_commands returns.
const CommandRow kRows[] = {
    {"LB", cmd_lb},
    {"GB", cmd_gb},
    {"JCONS", cmd_jcons},
    {"JMULT", cmd_jmult},
    {"GAUSS_CPX", cmd_gauss_cpx},
    {"MODULUS", cmd_modulus},
    {"REAL", cmd_real},
    {"EM", cmd_em},
    {"GM", cmd_gm},
    {"TM", cmd_tm},
    {"SIN", cmd_sin},
    {"SQSIN", cmd_sqsin},
};

} // namespace

// The span refers to kRows without copying it, which holds because the table has static storage
// and lasts as long as the program.
std::span<const CommandRow> apod_commands() { return kRows; }
