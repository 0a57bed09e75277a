// From roots to the 1D peak table (RT->PK), the relaxation tools RELAXRATE,
// RCRYST, SLOPE, CALIBDI, METH and DIST, and the mirror-image FID of ZHU
// and ZHUOLD.
#include <algorithm>
#include <span>
#include <vector>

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
#include "proc/lp_relax.hpp"
#include "proc/peaks.hpp"
#include "proc/processing.hpp"

namespace {

// Fits peaks to linear-prediction roots, derives relaxation rates and distances from peaks or
// data, and doubles an FID by its mirror image. RT->PK fills the peak table g_pk1d, which
// RELAXRATE and RCRYST read. RELAXRATE or SLOPE leaves a rate in g_lp.relax, and DIST combines it
// with the reference distance and rate of CALIBDI and the pair type of METH, so DIST comes last.
// ZHU and ZHUOLD stand apart: they rewrite the 1D data in place and share their checks.
constexpr const char* kBadValue = "error with value";
constexpr const char* kOdd = "Data size must be even. ";
constexpr const char* kNot1D = "command available on 1D data only   ";
constexpr const char* kWrongItype = "Data-set of wrong itype for operation   ";
constexpr const char* kEmpty = "Peak table empty !  ";
constexpr const char* kNotNegative = "Relaxation rate should be strictly negative ";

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

// "Size of data considered ?   " into lp_size, which must be even.
int read_lp_size()
{
    int size = g_lp.lp_size;
    if (!read_int("Size of data considered ?   ", size)) return fail_reading();
    // Stored before the parity test, so even an odd answer is what the next prompt offers. The
    // range is left to the callers, whose limits differ.
    g_lp.lp_size = size;
    if (size % 2 != 0) return interp_fail(kOdd);
    return ST_OK;
}

int cmd_rt_pk()
{
    if (lp_check_data(kBuildProfile.mem_pro_1d) != ST_OK) return ST_ERROR;
    const SpectralParams& s = g_spec;
    const int32_t m = g_lp.nrt;
    // A quarter of the floats is half of the complex points: 256 floats are 128 points and allow
    // at most 64 roots.
    if (m < 1 || m > std::min(s.si1_1d / 4, kBuildProfile.fit_max)) return interp_fail(kBadValue);
    if (read_lp_size() != ST_OK) return ST_ERROR;
    // The fit needs at least one complex point per root: 10 roots ask for 20 floats or more.
    if (g_lp.lp_size < 2 * m || g_lp.lp_size > s.si1_1d) return interp_fail(kBadValue);
    int choice = 1;
    if (!read_int("roots forward (1) or \"matched\"(2)?  ", choice)) return fail_reading();
    float delay = 0;
    if (!read_real("First point delay?  ", delay)) return fail_reading();
    if (choice != 1 && choice != 2) return fail_reading();

    const double size = s.si1_1d;
    // The delay is scaled by the spectral width and the data size: a delay of 0.002 with specw_1d
    // 5000 and si1_1d 1000 gives 0.01. The cast makes the product run in double.
    const double tau = (double)delay * s.specw_1d / size;
    LpArrays& a = lp_arrays();
    // Choice 2 is the matched array that RTMATCH fills, not the backward one as in other commands.
    // In both cases nrt is the count.
    const LpComplex* roots = choice == 1 ? a.root_forward.data() : a.root_matched.data();
    // Worked out aside: the table changes only when the whole fit succeeded.
    std::vector<float> f(m), w(m), amp(m), ph(m);
    double deviation = 0;
    const RootPeaksStatus st = roots_to_peaks(roots, m, area_1d(), g_lp.lp_size / 2, size, tau,
                                              {f.data(), w.data(), amp.data(), ph.data()}, a.ipvt.data(), deviation);
    switch (st) {
    case RootPeaksStatus::no_roots:
        term_line(ListRecord().text("Warning : order is nul !").str());
        return ST_ERROR;
    case RootPeaksStatus::null_root:
        msg_print("You have a null root. Remove this root");
        msg_print("before caculating the peak's parameters");
        return ST_ERROR;
    case RootPeaksStatus::singular:
        msg_print(" phase matrix singular! ");
        return ST_ERROR;
    case RootPeaksStatus::ok:
        break;
    }
    PeakTable1D& t = g_pk1d;
    std::copy(f.begin(), f.end(), t.pk1d_f.begin());
    std::copy(w.begin(), w.end(), t.pk1d_w.begin());
    std::copy(amp.begin(), amp.end(), t.pk1d_a.begin());
    std::copy(ph.begin(), ph.end(), t.pk1d_p.begin());
    // A damped exponential transforms into a Lorentzian line, so every fitted peak gets that
    // shape.
    std::fill(t.pk1d_t.begin(), t.pk1d_t.begin() + m, (float)SHAPE_LORENTZ);
    t.npk1d = m;
    t.origin_1d = PK_ORIGIN_LP;
    g_proc.chi2 = (float)deviation;
    msg_print_real("Standard deviation is : ", g_proc.chi2);
    return ST_OK;
}

int cmd_relaxrate()
{
    if (g_spec.specw_1d == 0) return interp_fail(kBadValue);
    const PeakTable1D& t = g_pk1d;
    // Where the peaks came from is not tested: origin_1d plays no part, and only an empty table is
    // refused.
    if (t.npk1d == 0) return interp_fail(kEmpty);
    g_lp.relax = (float)lp_relaxation_rate(t.pk1d_p.data(), t.pk1d_w.data(), t.pk1d_a.data(), t.npk1d,
                                           g_spec.specw_1d);
    // A decay is a negative rate here. Zero or a positive value is stored all the same with a
    // warning, and DIST then refuses it.
    if (g_lp.relax < 0)
        msg_print_real("Value of the relaxation rate :  ", g_lp.relax);
    else
        msg_print_real("Warning: positive relaxation rate   ", g_lp.relax);
    return ST_OK;
}

int cmd_rcryst()
{
    const SpectralParams& s = g_spec;
    if (s.dim != 1) return interp_fail(kNot1D);
    if (s.itype_1d != 1) return interp_fail(kWrongItype);
    if (s.specw_1d == 0) return interp_fail(kBadValue);
    if (read_lp_size() != ST_OK) return ST_ERROR;
    if (g_lp.lp_size > s.si1_1d) return interp_fail(kBadValue);
    const PeakTable1D& t = g_pk1d;
    const RFactor r = lp_r_factor(area_1d(), g_lp.lp_size / 2, s.si1_1d, t.pk1d_p.data(), t.pk1d_w.data(),
                                  t.pk1d_a.data(), t.pk1d_f.data(), t.npk1d);
    // When the data are null, rcryst keeps its former value, and that is what gets printed. The
    // chi2 is replaced either way.
    if (r.data_null)
        msg_print("Be careful : all data are nul");
    else
        g_lp.rcryst = (float)r.r;
    g_lp.rcryst_chi2 = (float)r.chi2;
    msg_print_real("Value of the \"R factor\" :   ", g_lp.rcryst);
    msg_print_real("Value of the ki2 :  ", g_lp.rcryst_chi2);
    return ST_OK;
}

int cmd_slope()
{
    const SpectralParams& s = g_spec;
    if (s.dim != 1) return interp_fail(kNot1D);
    // With itype_1d at 0 each float is a point of its own, so count is not halved as lp_size is in
    // RCRYST.
    if (s.itype_1d != 0) return interp_fail(kWrongItype);
    int count = s.si1_1d;
    if (!read_int("How many points do you take for estimate ?  ", count) || count < 1) return fail_reading();
    if (s.specw_1d == 0) return interp_fail(kBadValue);
    // Never past the data.
    count = std::min(count, s.si1_1d);
    // The result goes to the same field as RELAXRATE's, so DIST uses whichever of the two ran
    // last.
    g_lp.relax = (float)lp_slope(area_1d(), count, s.specw_1d);
    if (g_lp.relax < 0)
        msg_print_real("Value of the slope :    ", g_lp.relax);
    else
        msg_print_real("Warning: negative slope !   ", g_lp.relax);
    return ST_OK;
}

int cmd_calibdi()
{
    // A refused value is kept (DIST checks it again); a failed read is not.
    float distance = g_lp.calibdi_1;
    if (!read_real("Calibrating distance ?  ", distance)) return fail_reading();
    g_lp.calibdi_1 = distance;
    // Written as a negation so that NaN is refused as well; a test for distance <= 0 would let it
    // through. On refusal the rate is not asked for and keeps its old value.
    if (!(distance > 0)) return interp_fail(kBadValue);
    float rate = g_lp.calibdi_2;
    if (!read_real("Calibrating Relaxation rate ?   ", rate)) return fail_reading();
    g_lp.calibdi_2 = rate;
    if (!(rate < 0)) return interp_fail(kNotNegative);
    return ST_OK;
}

int cmd_meth()
{
    int meth = 1;
    if (!read_int("Hydrogenes pair is: Hyd-hyd(0),hyd-methyl(1)           or methyl-methyl(2) ?", meth))
        return fail_reading();
    // The answer is stored without a check; DIST refuses it when lp_pair_factor returns 0.
    g_lp.meth = meth;
    return ST_OK;
}

int cmd_dist()
{
    if (g_pk1d.npk1d == 0) return interp_fail(kEmpty);
    if (!(g_lp.relax < 0)) return interp_fail(kNotNegative);
    // A calibration refused by CALIBDI stays stored; it must not reach the root.
    if (!(g_lp.calibdi_2 < 0)) return interp_fail(kNotNegative);
    const double factor = lp_pair_factor(g_lp.meth);
    if (factor == 0) return interp_fail(kBadValue);
    // Both rates are strictly negative at this point, so their ratio is positive and a root of it
    // exists: -0.5 against -2 gives 0.25 or 4.
    g_lp.dist = (float)lp_distance(g_lp.calibdi_1, g_lp.calibdi_2, factor, g_lp.relax);
    dc_print_record(ListRecord().text("Value of the distance : ").r(g_lp.dist).str());
    return ST_OK;
}

// The checks of ZHU and ZHUOLD.
int check_mirror()
{
    const SpectralParams& s = g_spec;
    if (s.dim != 1) return interp_fail(kNot1D);
    if (s.itype_1d != 1) return interp_fail(kWrongItype);
    // Mirroring can double the data, so twice the size must fit. The product is taken in 64 bits
    // because a size of 2^30 would already overflow a 32-bit int when doubled.
    if (2 * (int64_t)s.si1_1d > kBuildProfile.mem_pro_1d) return interp_fail("Size too big for operation  ");
    if (!dc_is_pow2(s.si1_1d)) return interp_fail("data size must be a power of two");
    return ST_OK;
}

int cmd_zhu()
{
    if (check_mirror() != ST_OK) return ST_ERROR;
    SpectralParams& s = g_spec;
    // The four pushes make up one question, answered by the single read below.
    param_push_prompt("where is the origin of time t=0?");
    param_push_prompt("-1: acquisition delayed by 1 dwell time ");
    param_push_prompt(" 0: first complex point ");
    param_push_prompt(" n: nth complex point   ");
    int k = 0;
    if (param_get_int(k) != ST_OK) return fail_reading();
    // The limits keep skip between 0 and si1_1d. With 8 floats, k runs from -1 to 3 and skip from
    // 0 to 8.
    if (k < -1 || k > s.si1_1d / 2 - 1) return interp_fail(kBadValue);
    const int32_t skip = 2 * k + 2;
    lp_mirror_fid(area_1d(), s.si1_1d, skip);
    // Computed from the old size, which lp_mirror_fid also needs, so this comes after the call.
    // With 8 floats, k = 0 gives skip = 2 and a new size of 14; k = -1 gives the full 16.
    s.si1_1d = 2 * s.si1_1d - skip;
    dc_refresh();
    return ST_OK;
}

// Does what ZHU does for k = -1: nothing is skipped and the size doubles exactly.
int cmd_zhuold()
{
    if (check_mirror() != ST_OK) return ST_ERROR;
    SpectralParams& s = g_spec;
    lp_mirror_fid(area_1d(), s.si1_1d, 0);
    s.si1_1d = 2 * s.si1_1d;
    dc_refresh();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"RT->PK", cmd_rt_pk}, {"RELAXRATE", cmd_relaxrate}, {"RCRYST", cmd_rcryst},
    {"SLOPE", cmd_slope},  {"CALIBDI", cmd_calibdi},     {"METH", cmd_meth},
    {"DIST", cmd_dist},    {"ZHU", cmd_zhu},             {"ZHUOLD", cmd_zhuold},
};

} // namespace

// Hands out a view of the static table; the caller has nothing to free.
std::span<const CommandRow> lp_relax_commands() { return kRows; }
