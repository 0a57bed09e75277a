// Integration of the peaks of the current table: INTEG (1D extents, 2D
// amoeba), MSKINTEG and MODIF_AMOEBA on the 2D label mask, the older
// INTEG-OLD and MSKINTEG-OLD, SUMREC over a rectangle and INT1D.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/units.hpp"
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
#include "proc/integ.hpp"
#include "proc/maxent.hpp"
#include "proc/peaks.hpp"
#include "proc/scratch.hpp"

namespace {

constexpr const char* kNotReal = "dataset should be real, use REAL to change itype";
constexpr const char* kBadValue = "error with value";
constexpr const char* kTooBig = "Size too big for operation";
constexpr const char* kOnly2d = "command available on 2D data only";
constexpr const char* kEmpty = "Peak table empty !";
constexpr const char* kNoiseWarning =
    "Warning: NOISE is 0.0, and the intensity errors wil not be calculated: use EVALN";

int fail(const char* text) { return interp_fail(text); }

// The mask sits in the last quarter of the 3D area: at most $MEM_MAX/4 points.
bool too_big_for_mask() { return (int64_t)g_spec.size_2d > kBuildProfile.mem_max / 4; }
// Divided before multiplying, so the intermediate result stays below mem_max and cannot overflow.
// With mem_max = 4000000 the mask starts at 3000000 and has 1000000 places.
int32_t mask_offset() { return kBuildProfile.mem_max / 4 * 3; }
float* integ_mask() { return area_3d() + mask_offset(); }

// Copies the current defaults into one value, so a caller must run read_fst first if the new
// answers are to take effect.
IntegSettings settings()
{
    const PeakParams& pp = g_peak_params;
    IntegSettings st;
    st.f = pp.integ_factor;
    st.s = pp.integ_slope;
    st.t = pp.integ_threshold;
    st.sign = pp.sign_peak;
    st.zero_qu = pp.zero_qu;
    return st;
}

// f, s and t on one prompt; the answers become the new defaults.
int read_fst(bool slope_positive)
{
    PeakParams& pp = g_peak_params;
    param_push_prompt("Enter values of factor, slope, and threshold:");
    float f = pp.integ_factor, s = pp.integ_slope, t = pp.integ_threshold;
    if (param_get_real(f) != ST_OK || param_get_real(s) != ST_OK || param_get_real(t) != ST_OK)
        return fail(kBadValue);
    // Written as a negation so that a factor that is not a number is refused along with zero and
    // negative ones.
    if (!(f > 0) || (slope_positive && s < 0)) return fail(kBadValue);
    pp.integ_factor = f;
    pp.integ_slope = s;
    pp.integ_threshold = t;
    return ST_OK;
}

// The scratch behind the mask may overwrite other data sets: ask first.
int check_mask_scratch()
{
    int32_t refused = 0;
    area_check_scratch(mask_offset(), refused, 1);
    return refused ? ST_ERROR : ST_OK;
}

// The unit name is padded or cut to exactly eight characters.
std::string unit_line()
{
    std::string unit = g_unit.text;
    unit.resize(8, ' ');
    return "Peak coordinates in " + unit;
}

float in_unit(float index, int axis)
{
    float v = 0;
    unit_index_to_current(v, index, axis);
    return v;
}

// A zero volume prints as 0.0% and avoids the division. An error of 5 on a volume of 200 prints as
// 2.5%.
std::string percent(float error, float volume)
{
    return fmt_f(volume == 0 ? 0.0f : 100.0f * error / volume, 6, 1) + "%";
}

// ---- 1D --------------------------------------------------------------------

struct Extent1D {
    int64_t l = 0, r = 0;   // 0: the peak lies outside the data
    double sum = 0;
    int64_t m = 0;
};

// Walks outwards from the peak's point in both directions, then adds up the data between the two
// ends, both included. The walks judge the values through st.work, but the sum takes the data as
// they are, with their sign. Ends at 98 and 103 give m = 6.
Extent1D extent_1d(const float* data, int32_t n, float pos, const IntegSettings& st)
{
    Extent1D e;
    // The fraction is dropped, not rounded: 100.7 starts from point 100. The test below is negated
    // so that a position that is not a number also counts as outside, before the conversion to an
    // integer.
    const double p = std::trunc((double)pos);
    if (!(p >= 1 && p <= n)) return e;
    const int64_t at = (int64_t)p;
    const float pv = st.work(data[at - 1]);
    e.r = integ_walk(data, 1, at, +1, 1, n, pv, st);
    e.l = integ_walk(data, 1, at, -1, 1, n, pv, st);
    for (int64_t k = e.l; k <= e.r; ++k) e.sum += data[k - 1];
    // Added up in double, then rounded once to single precision, the precision in which the volume
    // is computed.
    e.sum = (float)e.sum;
    e.m = e.r - e.l + 1;
    return e;
}

void header_1d()
{
    msg_print(unit_line());
    msg_print(fmt_x(2) + fmt_a("index", 6) + fmt_a("coord", 10) + fmt_a("volume", 15) +
              fmt_a("left/right extent", 12) + fmt_a("error", 6));
}

// INTEG and INTEG-OLD in 1D differ only in how the volume is formed.
int integ_1d(bool old)
{
    const PeakParams& pp = g_peak_params;
    const IntegSettings st = settings();
    const float noise = g_maxent.noise, shift = g_maxent.shift;
    PeakTable1D& t = g_pk1d;
    if (noise == 0) msg_print(kNoiseWarning);
    header_1d();
    for (int32_t i = 0; i < t.npk1d; ++i) {
        const float pos = t.pk1d_f[i];
        const Extent1D e = extent_1d(area_1d(), g_spec.si1_1d, pos, st);
        float v = 0, err = 0;
        // A peak outside the data keeps its width and amplitude in the table, and is printed with
        // zero volume, error and extents.
        if (e.m > 0) {
            const float sum = (float)e.sum, m = (float)e.m;
            // The shift is taken off once per point, with the sign of the peaks. For a sum of 100
            // over 6 points and a shift of 2 this gives 88, or 112 when sign_peak is -1. The two
            // forms agree for 1 and -1; for any other sign the old one still subtracts the plain
            // shift.
            if (old) v = pp.sign_peak == -1 ? sum + m * shift : sum - m * shift;
            else v = sum - (float)pp.sign_peak * m * shift;
            // A width, not an index: the extent's half length, at least 1.
            const float w = std::max(1.0f, (float)(e.r - e.l) / 2.0f);
            t.pk1d_w[i] = w;
            // The table holds an amplitude, so the volume is divided by the width: ends at 98 and
            // 103 give w = 2.5, and a volume of 50 is stored as 20. The lower limit on w keeps a
            // one-point extent from dividing by zero.
            t.pk1d_a[i] = v / w;
            // The noise of independent points adds in quadrature: 4 points with noise 3 give an
            // error of 6.
            err = (float)(std::sqrt((double)e.m) * noise);
            if (old) {
                g_peak_params.somrec = v;
                g_peak_params.somrec_error = err;
                g_peak_params.integ_extent[2] = (int32_t)e.l;
                g_peak_params.integ_extent[3] = (int32_t)e.r;
            }
        }
        // Extents are printed relative to the peak's point. For a peak at 100 reaching from 98 to
        // 103 the line shows -2 and 3. The base is 0 for a peak outside the data, where both ends
        // are 0 too.
        const int64_t base = e.m > 0 ? (int64_t)std::trunc(pos) : 0;
        msg_print(fmt_i(i + 1, 6) + fmt_f(in_unit(pos, 1), 10, 3) + fmt_g(v, 15, 6) + fmt_i(e.l - base, 6) +
                  fmt_i(e.r - base, 6) + " +/-" + percent(err, v));
    }
    t.origin_1d = PK_ORIGIN_INTEGRATOR;
    return ST_OK;
}

// ---- INTEG ----------------------------------------------------------------------

int cmd_integ()
{
    const SpectralParams& s = g_spec;
    if (s.dim == 3) return dc_fail_dim(s.dim);
    if (too_big_for_mask()) return fail(kTooBig);
    if (read_fst(false) != ST_OK) return ST_ERROR;
    if (spec_itype(s.dim) != 0) return fail(kNotReal);
    if (s.dim == 1) return integ_1d(false);

    param_push_prompt("Enter value of maximum amoeba radius");
    int radius = 3;
    // The amoeba gets the scratch vector as its ring buffer, so the radius is limited by the size
    // of that vector.
    if (param_get_int(radius) != ST_OK || radius > scratch_vector_size() / 16) return fail(kBadValue);
    if (check_mask_scratch() != ST_OK) return ST_ERROR;
    const int64_t size = (int64_t)s.si1_2d * s.si2_2d;
    // Labels of an earlier integration must go first, or they would be counted with the new ones.
    vec_fill(integ_mask(), 0.0f, (int32_t)size);
    Amoeba a;
    a.data = area_2d();
    a.mask = integ_mask();
    a.si1 = s.si1_2d;
    a.si2 = s.si2_2d;
    a.st = settings();
    a.verbose = g_input.verbose;
    a.ring = scratch_vector();
    integ_amoeba_2d(a, g_pk2d, radius);
    // An interrupted run stops before the volumes are formed; the mask then holds whatever was
    // labelled up to that point.
    if (g_interrupt) return ST_ERROR;
    integ_volumes_2d(area_2d(), integ_mask(), size, g_maxent.noise, g_maxent.shift, g_peak_params.sign_peak, g_pk2d);
    g_pk2d.origin_2d = PK_ORIGIN_INTEGRATOR;
    return ST_OK;
}

// The checks every mask command shares.
int check_mask_command()
{
    if (g_spec.dim != 2) return fail(kOnly2d);
    if (g_spec.itype_2d != 0) return fail(kNotReal);
    if (too_big_for_mask()) return fail(kTooBig);
    return ST_OK;
}

// Integrates the mask as it stands, without clearing it or growing the amoebas again. This is how
// labels changed by MODIF_AMOEBA find their way into the volumes.
int cmd_mskinteg()
{
    if (check_mask_command() != ST_OK) return ST_ERROR;
    integ_volumes_2d(area_2d(), integ_mask(), (int64_t)g_spec.si1_2d * g_spec.si2_2d, g_maxent.noise,
                     g_maxent.shift, g_peak_params.sign_peak, g_pk2d);
    return ST_OK;
}

// Sets the label of a single pixel and recomputes nothing. Label 0 is the value INTEG clears the
// mask to, so it takes the pixel away from its peak; otherwise the label is a peak number up to
// npk2d.
int cmd_modif_amoeba()
{
    if (check_mask_command() != ST_OK) return ST_ERROR;
    int row = 1, col = 1, label = 0;
    param_push_prompt("Enter the F1 pixel coordinate");
    if (param_get_int(row) != ST_OK || row < 1 || row > g_spec.si1_2d) return fail(kBadValue);
    param_push_prompt("Enter the F2 pixel coordinate");
    if (param_get_int(col) != ST_OK || col < 1 || col > g_spec.si2_2d) return fail(kBadValue);
    param_push_prompt("Enter the amoeba value");
    if (param_get_int(label) != ST_OK || label < 0 || label > g_pk2d.npk2d) return fail(kBadValue);
    if (check_mask_scratch() != ST_OK) return ST_ERROR;
    // Rows and columns count from 1 and the mask is stored row by row like the data: with si2_2d =
    // 512, row 3 and column 10 fall at 2*512 + 9 = 1033.
    integ_mask()[(int64_t)(row - 1) * g_spec.si2_2d + col - 1] = (float)label;
    return ST_OK;
}

// ---- INTEG-OLD, MSKINTEG-OLD -------------------------------------------------------

void header_old_2d()
{
    msg_print(fmt_x(2) + fmt_a("index", 6) + fmt_a("F1 coord", 10) + fmt_a("F2 coord", 10) + fmt_a("volume", 15) +
              fmt_x(4) + fmt_a("error", 6));
}

void line_old_2d(int32_t i, float volume, float error)
{
    const PeakTable2D& t = g_pk2d;
    msg_print(fmt_i(i + 1, 6) + fmt_f(in_unit(t.pk2d_f1f[i], 1), 10, 3) + fmt_f(in_unit(t.pk2d_f2f[i], 2), 10, 3) +
              fmt_g(volume, 15, 6) + " +/- " + percent(error, volume));
}

// For each peak, the walk along its row fixes a range of columns and the walk along its column a
// range of rows. Every row in that range is then searched for its own maximum and walked again
// from there, so the region can follow a slanted peak while staying inside the rectangle.
int integ_old_2d()
{
    const SpectralParams& s = g_spec;
    PeakTable2D& t = g_pk2d;
    PeakParams& pp = g_peak_params;
    const IntegSettings st = settings();
    if (check_mask_scratch() != ST_OK) return ST_ERROR;
    const int32_t si1 = s.si1_2d, si2 = s.si2_2d;
    const float* d = area_2d();
    float* mask = integ_mask();
    vec_fill(mask, 0.0f, (int32_t)((int64_t)si1 * si2));
    // All amplitudes are cleared before the main loop because a linked peak adds to its leader's
    // entry, possibly before the leader's own turn. Clearing each one inside the loop would lose
    // those sums.
    for (int32_t i = 0; i < t.npk2d; ++i) t.pk2d_a[i] = 0;
    std::vector<float> volume(t.npk2d, 0.0f), error(t.npk2d, 0.0f);
    // Gives a data index counted from 1, or 0 for a position outside, so the result can be tested
    // directly.
    auto index = [](float p, int32_t n) -> int32_t {
        const double j = std::trunc((double)p);
        return j >= 1 && j <= n ? (int32_t)j : 0;
    };
    for (int32_t i = 0; i < t.npk2d; ++i) {
        const int32_t c1 = index(t.pk2d_f1f[i], si1), c2 = index(t.pk2d_f2f[i], si2);
        if (!c1 || !c2) continue;
        // A linked peak is measured against its leader's value.
        const int32_t k = peak_link(t.pk2d_f1w[i], t.npk2d);
        int32_t p1 = c1, p2 = c2;
        if (k) {
            const int32_t l1 = index(t.pk2d_f1f[k - 1], si1), l2 = index(t.pk2d_f2f[k - 1], si2);
            // The leader's position is used only if it lies inside the data; otherwise the peak is
            // measured against its own value.
            if (l1 && l2) p1 = l1, p2 = l2;
        }
        const float pv = st.work(d[(int64_t)(p1 - 1) * si2 + p2 - 1]);
        const float* row_c1 = d + (int64_t)(c1 - 1) * si2;
        // Stride 1 moves along a row; the stride of si2 below moves from row to row within one
        // column.
        const int32_t a_lo = (int32_t)integ_walk(row_c1, 1, c2, -1, 1, si2, pv, st);
        const int32_t a_hi = (int32_t)integ_walk(row_c1, 1, c2, +1, 1, si2, pv, st);
        const int32_t l_lo = (int32_t)integ_walk(d + (c2 - 1), si2, c1, -1, 1, si1, pv, st);
        const int32_t l_hi = (int32_t)integ_walk(d + (c2 - 1), si2, c1, +1, 1, si1, pv, st);
        pp.integ_extent[0] = l_lo;
        pp.integ_extent[1] = l_hi;
        // Linked peaks mark the mask with their leader's number, so the mask shows the group as
        // one region.
        const float label = (float)(k ? k : i + 1);
        double sum = 0;
        int64_t m = 0;
        for (int32_t r = l_lo; r <= l_hi; ++r) {
            const float* row = d + (int64_t)(r - 1) * si2;
            // The strict comparison keeps the leftmost of equal maxima. The walks from this point
            // are limited to a_lo and a_hi, not to the full row.
            int32_t best = a_lo;
            for (int32_t c = a_lo + 1; c <= a_hi; ++c)
                if (st.work(row[c - 1]) > st.work(row[best - 1])) best = c;
            const int32_t w3 = (int32_t)integ_walk(row, 1, best, -1, a_lo, a_hi, pv, st);
            const int32_t w4 = (int32_t)integ_walk(row, 1, best, +1, a_lo, a_hi, pv, st);
            pp.integ_extent[2] = w3;
            pp.integ_extent[3] = w4;
            for (int32_t c = w3; c <= w4; ++c) {
                mask[(int64_t)(r - 1) * si2 + c - 1] = label;
                sum += row[c - 1];
                // Rounded to single precision after every point, so the running sum behaves like a
                // float; rounding once at the end can give slightly different volumes.
                sum = (float)sum;
            }
            m += w4 - w3 + 1;
        }
        pp.somrec = (float)sum - (float)m * g_maxent.shift;
        pp.somrec_error = (float)(std::sqrt((double)m) * g_maxent.noise);
        // Volumes add up: a leader listed after its linked peaks keeps theirs.
        t.pk2d_a[i] += pp.somrec;
        // A linked peak keeps its own volume as well as adding it to the leader: volumes of 10 and
        // 4 end as 14 for the leader and 4 for the linked peak. The printed error covers the
        // peak's own points only.
        if (k) t.pk2d_a[k - 1] += pp.somrec;
        volume[i] = pp.somrec;
        error[i] = pp.somrec_error;
    }
    msg_print(unit_line());
    header_old_2d();
    for (int32_t i = 0; i < t.npk2d; ++i) line_old_2d(i, t.pk2d_a[i], error[i]);
    t.origin_2d = PK_ORIGIN_INTEGRATOR;
    return ST_OK;
}

int cmd_integ_old()
{
    const SpectralParams& s = g_spec;
    if (s.dim == 1 && g_pk1d.npk1d == 0) return fail(kEmpty);
    if (s.dim == 2 && g_pk2d.npk2d == 0) return fail(kEmpty);
    if (s.dim == 2 && too_big_for_mask()) return fail(kTooBig);
    if (s.dim == 3) return dc_fail_dim(s.dim);
    if (read_fst(true) != ST_OK) return ST_ERROR;
    if (spec_itype(s.dim) != 0) return fail(kNotReal);
    return s.dim == 1 ? integ_1d(true) : integ_old_2d();
}

// Rebuilds the volumes from the labels in the mask in one pass over the data, then adds linked
// peaks to their leaders. No settings are asked for, since the regions are already drawn.
int cmd_mskinteg_old()
{
    if (g_spec.dim != 2) return fail(kOnly2d);
    if (too_big_for_mask()) return fail(kTooBig);
    PeakTable2D& t = g_pk2d;
    const int32_t n = t.npk2d;
    const int64_t size = (int64_t)g_spec.si1_2d * g_spec.si2_2d;
    const float* d = area_2d();
    const float* mask = integ_mask();
    std::vector<int64_t> m(n, 0);
    for (int32_t i = 0; i < n; ++i) t.pk2d_a[i] = 0;
    for (int64_t k = 0; k < size; ++k) {
        // A link is kept in the table as a negative peak number, so negating a mask label lets
        // peak_link do the decoding and the range check: label 3 is passed as -3 and comes back as
        // 3. Pixels without a usable label give 0 and are skipped.
        const int32_t l = peak_link(-mask[k], n);
        if (!l) continue;
        t.pk2d_a[l - 1] += d[k];
        ++m[l - 1];
    }
    // The volumes are copied before any are added, so the result does not depend on the order of
    // the table. If 3 is linked to 2 and 2 to 1, peak 1 receives only the volume peak 2 had by
    // itself.
    const std::vector<float> own(t.pk2d_a.begin(), t.pk2d_a.begin() + n);
    for (int32_t i = 0; i < n; ++i)
        if (int32_t k = peak_link(t.pk2d_f1w[i], n)) t.pk2d_a[k - 1] += own[i];
    header_old_2d();
    for (int32_t i = 0; i < n; ++i)
        line_old_2d(i, t.pk2d_a[i], (float)(std::sqrt((double)m[i]) * g_maxent.noise));
    t.origin_2d = PK_ORIGIN_INTEGRATOR;
    return ST_OK;
}

// ---- SUMREC, INT1D -------------------------------------------------------------------

int cmd_sumrec()
{
    const SpectralParams& s = g_spec;
    if (s.dim != 2) return fail(kOnly2d);
    PeakParams& pp = g_peak_params;
    param_push_prompt(" area where to integrate:");
    // The defaults span the whole data set, counted from 1 with both ends included.
    int col_lo = 1, row_lo = 1, col_hi = s.si2_2d, row_hi = s.si1_2d;
    const bool read = param_get_window(col_lo, row_lo, col_hi, row_hi) == ST_OK;
    double sum = 0;
    int64_t m = 0;
    if (read) {
        for (int32_t r = row_lo; r <= row_hi; ++r) {
            sum += vec_sum(area_2d() + (int64_t)(r - 1) * s.si2_2d + col_lo - 1, col_hi - col_lo + 1);
            sum = (float)sum;
        }
        // Rows 2 to 4 and columns 10 to 19 give 3*10 = 30 points.
        m = (int64_t)(row_hi - row_lo + 1) * (col_hi - col_lo + 1);
    }
    const float fm = (float)m;
    // For negative peaks the corrected sum is turned round so that the volume comes out positive:
    // a sum of -500 over 10 points with a shift of 2 gives 520.
    pp.somrec = pp.sign_peak == -1 ? -(float)sum + fm * g_maxent.shift : (float)sum - fm * g_maxent.shift;
    pp.somrec_error = std::sqrt(fm * g_maxent.noise);
    dc_print_record(ListRecord().text("volume=").r(pp.somrec).text("+/-").r(pp.somrec_error).str());
    // The failure is reported only here. With an unreadable window no point is summed, so the
    // stored and printed volume is zero and not the one of an earlier call.
    if (!read) return fail("error with window or with coordinates");
    return ST_OK;
}

int cmd_int1d()
{
    SpectralParams& s = g_spec;
    if (s.dim != 1) return fail("command available on 1D data only");
    // Works in place: the spectrum is replaced by its integral, and a second call integrates that
    // again. The change is announced afterwards, once the new values are there.
    vec_running_integral(area_1d(), s.si1_1d, s.itype_1d);
    dc_data_changed();
    return ST_OK;
}

// SUMREC and SOMREC are two names for the same command.
const CommandRow kRows[] = {
    {"INT1D", cmd_int1d},
    {"INTEG", cmd_integ},
    {"MSKINTEG", cmd_mskinteg},
    {"MODIF_AMOEBA", cmd_modif_amoeba},
    {"INTEG-OLD", cmd_integ_old},
    {"MSKINTEG-OLD", cmd_mskinteg_old},
    {"SUMREC", cmd_sumrec},
    {"SOMREC", cmd_sumrec},
};

} // namespace

std::span<const CommandRow> integ_commands() { return kRows; }
