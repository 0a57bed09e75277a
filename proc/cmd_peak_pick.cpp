// PEAK and the settings of peak picking: MINIMAX, SIGN_PEAK, ZERO_QU.
#include <algorithm>
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/peak_pick.hpp"
#include "proc/peaks.hpp"
#include "proc/scratch.hpp"

namespace {

// Finds peaks in the current real data set and stores them in the table for its dimension. PEAK
// picks directly in 1D and 2D; in 3D it runs the 2D picker on one plane after another and merges
// the results into the 3D table. The other commands set the limits, sign and absolute mode in
// g_peak_params that these searches read. A table that fills up gives a message, not a failure,
// and the peaks already found are kept.
constexpr const char* kNotReal = "dataset should be real, use REAL to change itype";
constexpr const char* kReading = "Error in reading.";
constexpr const char* kTooMany = "too many peaks,change parameters in MINIMAX";

void report_count(int32_t n) { msg_print_int("Number of peak detected :", n); }

int read_radius()
{
    param_push_prompt("Enter packing radius:");
    // Cleared before the read, so the default offered is 0 rather than the last radius, and a
    // failed read leaves 0.
    g_peak_params.peak_radius = 0;
    int r = 0;
    if (param_get_int(r) != ST_OK) return interp_fail(kReading);
    g_peak_params.peak_radius = r;
    return ST_OK;
}

int peak_1d()
{
    const SpectralParams& s = g_spec;
    PeakParams& pp = g_peak_params;
    if (s.itype_1d != 0) return interp_fail(kNotReal);
    PeakTable1D& t = g_pk1d;
    t.npk1d = 0;
    const PickRange range = peak_scan_range(s.si1_1d, g_zoom.zoom == 1, g_zoom.zoom_1d[0], g_zoom.zoom_1d[1]);
    bool full = false;
    // max_2 is the lower limit and max_1 the upper one, as MINIMAX stores them.
    t.npk1d = peak_pick_1d(area_1d(), s.si1_1d, pp.max_2, pp.max_1, pp.sign_peak, range, t, peak_max(), full);
    if (full) msg_print(kTooMany);
    report_count(t.npk1d);
    // Only the entries just picked get the unknown shape; the rest of the table is not touched.
    std::fill(t.pk1d_t.begin(), t.pk1d_t.begin() + t.npk1d, (float)SHAPE_UNKNOWN);
    t.origin_1d = PK_ORIGIN_PICKER;
    return ST_OK;
}

Pick2D plane_scan(const float* data, int32_t rows, int32_t cols, PickRange f1, PickRange f2)
{
    const PeakParams& pp = g_peak_params;
    Pick2D scan;
    scan.data = data;
    scan.si1 = rows;
    scan.si2 = cols;
    scan.min = pp.max_2;
    scan.max = pp.max_1;
    scan.sign = pp.sign_peak;
    // zero_qu reaches the picker here for 2D sets and single planes; the 1D search does not read
    // it.
    scan.absolute = pp.zero_qu;
    scan.f1 = f1;
    scan.f2 = f2;
    return scan;
}

int peak_2d()
{
    const SpectralParams& s = g_spec;
    if (s.itype_2d != 0) return interp_fail(kNotReal);
    if (read_radius() != ST_OK) return ST_ERROR;
    const bool zoom = g_zoom.zoom == 1;
    const int* z = g_zoom.zoom_2d;   // F2 low, F1 low, F2 high, F1 high
    const Pick2D scan = plane_scan(area_2d(), s.si1_2d, s.si2_2d, peak_scan_range(s.si1_2d, zoom, z[1], z[3]),
                                   peak_scan_range(s.si2_2d, zoom, z[0], z[2]));
    PeakTable2D& t = g_pk2d;
    bool full = false;
    t.npk2d = peak_pick_2d(scan, t, peak_max(), full, scratch_vector(), scratch_vector_size());
    if (full) msg_print(kTooMany);
    // Grouping needs four scratch words per peak and two more, so 100 peaks take 402. If the
    // scratch vector is too short, the peaks stay ungrouped without a message. 4LL keeps the
    // product in 64 bits.
    if (g_peak_params.peak_radius > 0 && 4LL * t.npk2d + 2 <= scratch_vector_size())
        peak_group_2d(g_peak_params.peak_radius, t.npk2d, t, scratch_vector());
    report_count(t.npk2d);
    t.origin_2d = PK_ORIGIN_PICKER;
    return ST_OK;
}

int peak_3d()
{
    const SpectralParams& s = g_spec;
    const PeakParams& pp = g_peak_params;
    if (s.itype_3d != 0) return interp_fail(kNotReal);
    if (read_radius() != ST_OK) return ST_ERROR;   // kept, not used in 3D
    PeakTable3D& t = g_pk3d;
    // The 2D table is the work space for each plane, so a 3D search destroys any 2D peaks held
    // there.
    PeakTable2D& plane = g_pk2d;
    t.npk3d = 0;
    const bool zoom = g_zoom.zoom == 1;
    const int* z = g_zoom.zoom_3d;   // F1, F2, F3 low/high pairs
    int32_t qlo = 1, qhi = s.si1_3d;
    if (zoom) {
        // The zoom is clipped to the planes that exist: 5 to 200 on 128 planes becomes 5 to 128.
        // If nothing is left, the loop does not run and the count is 0.
        qlo = std::max(qlo, z[0]);
        qhi = std::min(qhi, z[1]);
    }
    const PickRange f2 = peak_scan_range(s.si2_3d, zoom, z[2], z[3]);
    const PickRange f3 = peak_scan_range(s.si3_3d, zoom, z[4], z[5]);
    const int64_t plane_words = (int64_t)s.si2_3d * s.si3_3d;
    // Built once outside the loop, because the merge carries it from one plane to the next.
    PeakChain3D chain(peak_max());
    // An interrupt is noticed between planes; the peaks merged so far are kept and the command
    // still returns ST_OK.
    for (int32_t q = qlo; q <= qhi && !g_interrupt; ++q) {
        // q counts from 1, hence q - 1: with planes of 64 by 128, or 8192 words, plane 3 starts at
        // word 16384.
        const Pick2D scan = plane_scan(area_3d() + (q - 1) * plane_words, s.si2_3d, s.si3_3d, f2, f3);
        bool full = false;
        plane.npk2d = peak_pick_2d(scan, plane, peak_max(), full, scratch_vector(), scratch_vector_size());
        if (full) msg_print(kTooMany);
        // A full 3D table ends the search: later planes could only drop entries.
        if (!peak_merge_plane_3d(plane, plane.npk2d, q, pp.sign_peak, pp.zero_qu, t, peak_max(), chain)) {
            msg_print(kTooMany);
            break;
        }
    }
    report_count(t.npk3d);
    t.origin_3d = PK_ORIGIN_PICKER;
    // Empties the work table, so that the last plane's peaks do not pass for a 2D result.
    plane.npk2d = 0;
    return ST_OK;
}

int cmd_peak()
{
    switch (g_spec.dim) {
    case 2: return peak_2d();
    case 3: return peak_3d();
    default: return peak_1d();
    }
}

int cmd_minimax()
{
    PeakParams& pp = g_peak_params;
    param_push_prompt("Enter minimum value of peak:");
    float lo = pp.max_2;
    if (param_get_real(lo) != ST_OK) return interp_fail(kReading);
    // Stored before the maximum is asked for, so the new minimum stays even if the second read
    // fails.
    pp.max_2 = lo;
    param_push_prompt("Enter maximum value of peak:");
    float hi = pp.max_1;
    if (param_get_real(hi) != ST_OK) return interp_fail(kReading);
    pp.max_1 = hi;
    return ST_OK;
}

int cmd_sign_peak()
{
    param_push_prompt("Find positive peaks or negative peaks? (1/-1)");
    int v = g_peak_params.sign_peak;
    // A failed read and a value other than 1 or -1 end alike, with the old sign kept.
    if (param_get_int(v) != ST_OK || (v != 1 && v != -1)) return interp_fail("error with value");
    g_peak_params.sign_peak = v;
    return ST_OK;
}

int cmd_zero_qu()
{
    param_push_prompt("Normal integration (0)," + std::string(28, ' ') + "Absolute value integration (1):");
    int v = g_peak_params.zero_qu;
    if (param_get_int(v) != ST_OK || (v != 0 && v != 1)) return interp_fail("error with value");
    g_peak_params.zero_qu = v;
    return ST_OK;
}

const CommandRow kRows[] = {
    {"PEAK", cmd_peak},
    {"MINIMAX", cmd_minimax},
    {"SIGN_PEAK", cmd_sign_peak},
    {"ZERO_QU", cmd_zero_qu},
};

} // namespace

std::span<const CommandRow> peak_pick_commands() { return kRows; }
