// MAXENT, MAXENTCONT and RESIDUE, and the commands that set the MaxEnt
// parameters. A run keeps the measured data in the DATA area and leaves the
// image as the current data set.
#include <initializer_list>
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
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/maxent.hpp"
#include "proc/maxent_cmd.hpp"

#include <cmath>

namespace {

// Runs maximum entropy processing on the current data set and keeps the parameters it uses. MAXENT
// checks the data, saves them with their axis parameters in the DATA area, gives the header the
// image's sizes and runs the solver with the image swapped into slot 0. MAXENTCONT runs again from
// the present image, and RESIDUE replaces that image by its difference from the saved data. Both
// need a nonzero iter_count and a DATA area that is not lost and matches the current dimension.
// The setting commands write g_maxent, which the next run reads.
constexpr const char* kNoise = "NOISE should not be 0.0, use EVALN";
constexpr const char* kNchannel = "Problem with NCHANNEL setting.";
constexpr const char* kItype = "Data-set of wrong itype for operation";
constexpr const char* kTooBig = "Size too big for operation";
constexpr const char* kPow2 = "data size must be a power of two";
constexpr const char* kNotAvailable = "Command not available.";
constexpr const char* kNoData = "please load data first";

int fail_reading() { return interp_fail("Error in reading."); }

// Smallest power of two that is not below n: 1000 gives 1024, 1024 stays 1024, and zero or less
// gives 1. The second loop test stops at 2^30, because one more doubling would overflow int32_t; a
// larger n therefore gets 2^30.
int32_t next_pow2(int32_t n)
{
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p *= 2;
    return p;
}

void push_prompts(std::initializer_list<const char*> lines)
{
    for (const char* l : lines) param_push_prompt(l);
}

// The image per channel: whole channels, each a power of two long.
bool channels_pow2(int32_t words, int nch)
{
    // The test of nch comes first so that the remainder and the division never see a zero divisor.
    // 3072 words in 3 channels pass, since each channel has 1024, though 3072 itself is no power
    // of two.
    return nch >= 1 && words % nch == 0 && dc_is_pow2(words / nch);
}

// Swaps the image into slot 0, runs, and swaps it back: slot 0 gets its
// former words again, the other slots keep the run's vectors. Returns why
// a diverging run was stopped, "" otherwise.
std::string run_in_slot0(int32_t n)
{
    vec_swap(area_current(), maxent_slot(0), n);
    // The reason is held until the second swap is done, so a run that was stopped also hands its
    // image back to the current area. Both swaps must use the same n.
    std::string why = maxent_run(g_input.verbose);
    vec_swap(area_current(), maxent_slot(0), n);
    return why;
}

// The run's slots 2, 3 and 5..7 hold no data set: a 3D set or another
// dimension's set reaching them is cut first (the DATA set sits in slot 4
// within its bound).
bool slots_cleared()
{
    int32_t refused = 0;
    area_check_scratch(dc_mem_max() / 4, refused, 0);
    return refused == 0;
}

int cmd_maxent()
{
    SpectralParams& s = g_spec;
    MaxEntParams& p = g_maxent;
    if (s.dim == 3) return dc_fail_dim(s.dim);
    if (!g_interp.data_loaded) return interp_fail(kNoData);
    if (p.noise == 0) return interp_fail(kNoise);
    if (p.nchannel < 1 || (p.nchannel > 1 && p.filter != 2)) return interp_fail(kNchannel);
    // Cleared ahead of the size checks, so a MAXENT refused further down also closes MAXENTCONT
    // and RESIDUE, which test for zero.
    p.iter_count = 0;

    const int nch = p.nchannel;
    MaxEntShape sh;
    sh.dim = s.dim;
    sh.nch = nch;
    if (s.dim == 1) {
        if (s.itype_1d != 1) return interp_fail(kItype);
        const int32_t d = s.si1_1d;
        if (d > dc_mem_1d()) return interp_fail(kTooBig);
        param_push_prompt("Current size of data :" + ld_int(d));
        param_push_prompt("Enter size of image :");
        // The default offered is the data size rounded up, such as 1024 for 1000 points. A smaller
        // image only draws a warning, but a size that is no power of two is refused.
        int l = next_pow2(d);
        if (param_get_int(l) != ST_OK) return fail_reading();
        if (l < d) msg_print("** image smaller than data ! **");
        if (!dc_is_pow2(l)) return interp_fail(kPow2);
        // l is the length of one channel and n that of all of them: 1024 with 3 channels gives
        // 3072. The product stays in 64 bits until it has passed the limits, and only then is it
        // narrowed into sh.n.
        const int64_t n = size_product(l, nch);
        if (n < 1 || n > dc_mem_1d() || int64_t(nch) * d > dc_mem_1d()) return interp_fail(kTooBig);
        sh.l = l;
        sh.n = int32_t(n);
        sh.d = d;
    } else {
        if (s.itype_2d != 3) return interp_fail(kItype);
        const int64_t d = int64_t(s.si1_2d) * s.si2_2d;
        if (d > dc_mem_max() / 8) return interp_fail(kTooBig);
        param_push_prompt("Data sizes in dim1, dim2 :" + ld_int(s.si1_2d) + ld_int(s.si2_2d));
        param_push_prompt("Enter sizes of image in dim1, dim2:");
        int i1 = next_pow2(s.si1_2d), i2 = next_pow2(s.si2_2d);
        if (param_get_int(i1) != ST_OK || param_get_int(i2) != ST_OK) return fail_reading();
        if (i1 < s.si1_2d || i2 < s.si2_2d) msg_print("** image smaller than data ! **");
        const int64_t n = size_product(i1, i2, nch);
        // Two limits hold together: the whole image against an eighth of dc_mem_max(), and the sum
        // of both sides times the channels against the 1D size. A long, thin image can pass the
        // first and fail the second.
        if (n < 1 || n > dc_mem_max() / 8 || int64_t(nch) * (int64_t(i1) + i2) > dc_mem_1d())
            return interp_fail(kTooBig);
        if (!dc_is_pow2(i1) || !dc_is_pow2(i2)) return interp_fail(kPow2);
        sh.i1 = i1;
        sh.i2 = i2;
        sh.n = int32_t(n);
        sh.d = int32_t(d);
        sh.d1 = s.si1_2d;
        sh.d2 = s.si2_2d;
    }
    if (!maxent_shape_fits(sh)) return interp_fail(kTooBig);
    // Last refusal point: up to here the current data, their header and the DATA area have not
    // been written by this command, so new checks belong above the copy.
    if (!slots_cleared()) return ST_ERROR;

    // The data and their axis parameters are saved while the header still holds the data's sizes
    // and itype; the assignments below replace these with the image's.
    vec_copy(area_data(), area_current(), sh.d);
    axis_save_to_data_area(s.dim);
    if (s.dim == 1) {
        s.si1_1d = sh.n;
        s.itype_1d = 0;
    } else {
        // During the run si1_2d counts the rows of one channel, while size_2d already counts the
        // words of all channels. With i1 = 256, i2 = 512 and 2 channels, the run sees 256 rows and
        // 262144 words, and afterwards si1_2d becomes 512.
        s.si1_2d = sh.i1;
        s.si2_2d = sh.i2;
        s.size_2d = sh.n;
        s.itype_2d = 0;
    }
    const std::string why = run_in_slot0(sh.n);
    if (s.dim == 2) s.si1_2d = sh.i1 * nch;
    // Marks the saved data as present, which MAXENTCONT and RESIDUE require.
    g_data_area.lost = 0;
    dc_data_changed();
    area_update_current_size();
    // A diverging run is reported only here, after the header and the DATA flag are settled, so
    // its image stays current despite the failure.
    return why.empty() ? ST_OK : interp_fail(why);
}

int cmd_maxentcont()
{
    SpectralParams& s = g_spec;
    const MaxEntParams& p = g_maxent;
    const DataAreaParams& d = g_data_area;
    if (s.dim == 3) return dc_fail_dim(s.dim);
    if (p.noise == 0) return interp_fail(kNoise);
    if (p.iter_count == 0) return interp_fail(kNotAvailable);
    if (p.nchannel < 1) return interp_fail(kNchannel);
    const int nch = p.nchannel;
    if (s.dim == 1) {
        if (s.itype_1d != 0) return interp_fail(kItype);
        if (!channels_pow2(s.si1_1d, nch)) return interp_fail(kPow2);
        // The saved data must have the dimension of the image and the itype that MAXENT accepted,
        // 1 in 1D and 3 in 2D; otherwise the image would be fitted to data of another kind.
        if (d.lost || d.dim != 1 || d.itype != 1) return interp_fail(kItype);
    } else {
        if (!channels_pow2(s.si1_2d, nch) || !dc_is_pow2(s.si2_2d)) return interp_fail(kPow2);
        if (s.itype_2d != 0) return interp_fail(kItype);
        if (d.lost || d.dim != 2 || d.itype != 3) return interp_fail(kNotAvailable);
    }
    // Taken while si1_2d still spans all channels; the division by nch follows only after the last
    // check, so a refusal leaves the header whole.
    const MaxEntShape sh = maxent_shape_of_current(true);
    if (!maxent_shape_fits(sh)) return interp_fail(kTooBig);
    if (!slots_cleared()) return ST_ERROR;

    // The division is exact because channels_pow2 has already refused a remainder, so the
    // multiplication after the run restores the same row count.
    if (s.dim == 2) s.si1_2d /= nch;
    const std::string why = run_in_slot0(sh.n);
    if (s.dim == 2) s.si1_2d *= nch;
    dc_data_changed();
    area_update_current_size();
    return why.empty() ? ST_OK : interp_fail(why);
}

int cmd_residue()
{
    SpectralParams& s = g_spec;
    const DataAreaParams& d = g_data_area;
    if (d.lost) return interp_fail(kNoData);
    if (s.dim == 3) return dc_fail_dim(s.dim);
    // The current set must have itype 0, as an image does. A finished RESIDUE sets 1 or 3, so a
    // second one straight after it is refused here.
    if (g_maxent.iter_count == 0 || spec_itype(s.dim) != 0) return interp_fail(kNotAvailable);
    const int nch = g_maxent.nchannel;
    if (s.dim == 1) {
        if (!channels_pow2(s.si1_1d, nch)) return interp_fail(kPow2);
        if (d.dim != 1 || d.itype != 1) return interp_fail(kItype);
    } else {
        if (!channels_pow2(s.si1_2d, nch) || !dc_is_pow2(s.si2_2d)) return interp_fail(kPow2);
        if (d.dim != 2 || d.itype != 3) return interp_fail(kNotAvailable);
    }
    // The image is read with its own sizes, before they become the data's.
    const MaxEntShape sh = maxent_shape_of_current(true);
    if (!maxent_shape_fits(sh)) return interp_fail(kTooBig);
    // One area serves as image, work space and result, so the image is overwritten. The header is
    // changed in the next step, once the image has been read.
    maxent_residue(area_current(), area_current(), area_current(), sh);
    maxent_residue_finish(sh);
    dc_data_changed();
    area_update_current_size();
    return ST_OK;
}

// ---- settings ------------------------------------------------------------------

int read_int(std::initializer_list<const char*> prompts, int& value)
{
    // On entry value holds the default offered to the user, so callers must set it before the
    // call.
    push_prompts(prompts);
    return param_get_int(value) == ST_OK ? ST_OK : fail_reading();
}

int read_real(std::initializer_list<const char*> prompts, float& value)
{
    push_prompts(prompts);
    return param_get_real(value) == ST_OK ? ST_OK : fail_reading();
}

// A setting that only stores what was typed.
int set_int(std::initializer_list<const char*> prompts, int MaxEntParams::*field)
{
    // The read works on a local copy, and a failed read leaves the stored setting as it was. The
    // value is not range-checked here; commands with limits test it afterwards.
    int v = g_maxent.*field;
    if (read_int(prompts, v) != ST_OK) return ST_ERROR;
    g_maxent.*field = v;
    return ST_OK;
}

// Same scheme as set_int for float settings. The member pointer picks the field, so one function
// serves them all.
int set_real(std::initializer_list<const char*> prompts, float MaxEntParams::*field)
{
    float v = g_maxent.*field;
    if (read_real(prompts, v) != ST_OK) return ST_ERROR;
    g_maxent.*field = v;
    return ST_OK;
}

int cmd_filter() { return set_int({"0: no filter, 1: automatic, 2: experimental."}, &MaxEntParams::filter); }
int cmd_ndisp() { return set_int({"(n) display every n iterations with MaxEnt processing."}, &MaxEntParams::ndisp); }
int cmd_increm() { return set_real({}, &MaxEntParams::increm); }
int cmd_overit()
{
    return set_int({"Enable over-iteration (1), Disable over-iteration (0)?"}, &MaxEntParams::overit);
}
int cmd_lambda() { return set_real({}, &MaxEntParams::lambda); }
int cmd_lambsp() { return set_real({}, &MaxEntParams::lambsp); }
int cmd_ivalue() { return set_real({}, &MaxEntParams::ivalue); }
int cmd_algo()
{
    // The choices add up to one integer: by this list 13 is conjugate gradient with line
    // minimization, and 113 adds the Wu correction.
    return set_int({"   1: ORVU equation", "   2: Steepest descent", "   3: Conjugate gradient",
                    " +10: Use Line Minimization", " +20: Use Bracketing and Line Minimization",
                    "+100: Use Wu correction"},
                   &MaxEntParams::algo);
}
int cmd_step() { return set_real({}, &MaxEntParams::fixed_step); }
int cmd_iter() { return set_int({"Enter number of iterations", "Enter 0 to iterate until converged:"}, &MaxEntParams::iter); }
int cmd_miniter()
{
    return set_int({"Enter number of iterations for line-minimization:"}, &MaxEntParams::miniter);
}
int cmd_tolerance()
{
    return set_real({"Enter tolerance on step for stopping line-mininization"}, &MaxEntParams::tolerance);
}
int cmd_stepmax() { return set_real({"Enter maximum step for line-minimization:"}, &MaxEntParams::stepmax); }
int cmd_output()
{
    return set_int({"Disable numeric output (0), ", "Enable numeric output at each MaxEnt iteration (1)?"},
                   &MaxEntParams::output);
}
int cmd_shift() { return set_real({"Value of the overall baseline shift of the data-set"}, &MaxEntParams::shift); }

int cmd_nchannel()
{
    if (set_int({"Number of channels for multi-channel MEM?"}, &MaxEntParams::nchannel) != ST_OK) return ST_ERROR;
    // The value is already stored when this test fails, so MAXENT, MAXENTCONT and RESIDUE go on
    // refusing until a count of 1 or more is entered.
    if (g_maxent.nchannel <= 0) return interp_fail(kNchannel);
    return ST_OK;
}

int cmd_lambcont()
{
    int v = g_maxent.lambcont;
    if (read_int({}, v) != ST_OK) return ST_ERROR;
    if (v < 0 || v > 2) {
        // An out-of-range value resets the setting to 1 rather than keeping the former one; a
        // failed read, by contrast, changes nothing.
        g_maxent.lambcont = 1;
        return interp_fail("error with value");
    }
    g_maxent.lambcont = v;
    return ST_OK;
}

int cmd_escale()
{
    if (set_real({"Enter scale for entropy:"}, &MaxEntParams::escale) != ST_OK) return ST_ERROR;
    if (g_maxent.escale == 0) {
        msg_print("Escale should not be 0.");
        // Zero is replaced by 1 and the command still succeeds, with only the message to tell the
        // user.
        g_maxent.escale = 1.0f;
    }
    return ST_OK;
}

int cmd_explim()
{
    if (set_real({"Enter exponential linear limit:"}, &MaxEntParams::explim) != ST_OK) return ST_ERROR;
    // explim_exp is derived from explim and must be renewed whenever explim changes; a limit of 1
    // gives about 2.718.
    g_maxent.explim_exp = std::exp(g_maxent.explim);
    return ST_OK;
}

int cmd_noise()
{
    MaxEntParams& p = g_maxent;
    if (set_real({"Value of the noise value of the data-set"}, &MaxEntParams::noise) != ST_OK) return ST_ERROR;
    if (p.noise == 0) {
        // noise itself stays 0, which is what makes MAXENT and MAXENTCONT refuse to run; only the
        // derived square gets a nonzero value.
        p.noise2 = 1.0f;
        return interp_fail(kNoise);
    }
    // Kept in step with noise: 0.5 gives 0.25.
    p.noise2 = p.noise * p.noise;
    return ST_OK;
}

int cmd_sumcons()
{
    MaxEntParams& p = g_maxent;
    // The former value is needed because only a change acts on the data. Entering 1 twice must not
    // save again, as the first point is by then 0 and the real word would be lost.
    const int old = p.sumcons;
    int v = old;
    if (read_int({"Sum constraint (0/1)?"}, v) != ST_OK) return ST_ERROR;
    if (v != 0 && v != 1) {
        p.sumcons = 0;
        return fail_reading();
    }
    p.sumcons = v;
    float* first = area_current();
    if (old == 0 && v == 1) {
        // Dimension, size and itype are recorded with the word, so that switching the constraint
        // off can tell whether the same kind of set is still current.
        p.sumcons_word = first[0];
        p.sumcons_dim = g_spec.dim;
        p.sumcons_size = g_work.current_size;
        p.sumcons_itype = spec_itype(g_spec.dim);
        first[0] = 0;
        msg_print("First point of data has been set to 0");
        dc_data_changed();
    } else if (old == 1 && v == 0 && p.sumcons_word != 0) {
        // The word goes back only into the data set it was taken from, never
        // into an image or another set that has replaced it since.
        if (p.sumcons_dim == g_spec.dim && p.sumcons_size == g_work.current_size &&
            p.sumcons_itype == spec_itype(g_spec.dim)) {
            first[0] = p.sumcons_word;
            dc_data_changed();
        }
        // The word is dropped whether or not it was put back, so it cannot be written into a later
        // data set.
        p.sumcons_word = 0;
        p.sumcons_dim = 0;
    }
    return ST_OK;
}

const CommandRow kRows[] = {
    {"MAXENT", cmd_maxent},     {"MAXENTCONT", cmd_maxentcont}, {"RESIDUE", cmd_residue},
    {"FILTER", cmd_filter},     {"NCHANNEL", cmd_nchannel},     {"SUMCONS", cmd_sumcons},
    {"NDISP", cmd_ndisp},       {"INCREM", cmd_increm},         {"OVERIT", cmd_overit},
    {"LAMBDA", cmd_lambda},     {"LAMBSP", cmd_lambsp},         {"LAMBCONT", cmd_lambcont},
    {"IVALUE", cmd_ivalue},     {"ALGO", cmd_algo},             {"STEP", cmd_step},
    {"ITER", cmd_iter},         {"MINITER", cmd_miniter},       {"TOLERANCE", cmd_tolerance},
    {"STEPMAX", cmd_stepmax},   {"OUTPUT", cmd_output},         {"ESCALE", cmd_escale},
    {"EXPLIM", cmd_explim},     {"SHIFT", cmd_shift},           {"NOISE", cmd_noise},
};

} // namespace

// Transforms the image into work, then combines the first sh.d words with the DATA area at weight
// -1, leaving the difference of the two in dest. RESIDUE passes one pointer for dest, work and
// image.
void maxent_residue(float* dest, float* work, const float* image, const MaxEntShape& sh)
{
    if (sh.dim == 2)
        maxent_forward_2d(work, image, sh);
    else
        maxent_forward_1d(work, image, sh);
    vec_axpy(dest, work, area_data(), -1.0f, sh.d);
}

// Changes the header only, not the words. It restores the data sizes held in sh and the itype that
// MAXENT asks of its input, so it must follow the last use of the image's own sizes.
void maxent_residue_finish(const MaxEntShape& sh)
{
    SpectralParams& s = g_spec;
    if (sh.dim == 2) {
        s.si1_2d = sh.d1;
        s.si2_2d = sh.d2;
        s.size_2d = sh.d;
        s.itype_2d = 3;
    } else {
        s.si1_1d = sh.d;
        s.itype_1d = 1;
    }
}

std::span<const CommandRow> maxent_commands() { return kRows; }
