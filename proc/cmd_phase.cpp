// PHASE, HPHASE and AUTOPHASE: phase correction of the current data set in
// place.
#include <span>
#include <vector>

#include "data/spectral.hpp"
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
#include "proc/maxent.hpp"
#include "proc/phase.hpp"
#include "proc/processing.hpp"

namespace {

// Lines and columns are gathered into WorkVector.
bool line_fits(int32_t n) { return n <= kBuildProfile.mem_pro_1d; }

// The Hilbert kernel builds a complex line of twice the length in its buffer.
bool hilbert_fits(int32_t n) { return int64_t(2) * n <= kBuildProfile.mem_pro_1d; }

// The Hilbert kernel's own buffer of $MEM_PRO_1D words, made once.
float* hilbert_buffer()
{
    static std::vector<float> buf(static_cast<size_t>(kBuildProfile.mem_pro_1d));
    return buf.data();
}

// The two flavours differ in the kernel and in the state the axis must be
// in: complex for PHASE, real for HPHASE.
struct Flavour {
    bool hilbert;
};

int wrong_state(const Flavour& f)
{
    return interp_fail(f.hilbert ? "Data-set of wrong itype for operation" : "Data-set should be Complex");
}

// A matrix of rows x row_len phased along axis (1 columns, 2 rows).
int run_matrix(const Flavour& f, float* m, int32_t rows, int32_t row_len, int axis)
{
    const float ph0 = g_proc.ph0, ph1 = g_proc.ph1;
    const int32_t line = axis == 1 ? rows : row_len;
    if (axis == 1 && !line_fits(rows)) return interp_fail("Size too big for operation");
    if (!f.hilbert) {
        phase_correct_2d(m, rows, row_len, ph0, ph1, axis, work_vector());
        return ST_OK;
    }
    if (!dc_is_pow2(line)) return interp_fail("data size must be a power of two");
    if (!hilbert_fits(line)) return interp_fail("Size too big for operation");
    phase_hilbert_2d(m, rows, row_len, ph0, ph1, axis, work_vector(), hilbert_buffer(), kBuildProfile.mem_pro_1d);
    return ST_OK;
}

int run_1d(const Flavour& f)
{
    const SpectralParams& s = g_spec;
    if (f.hilbert) {
        if (s.itype_1d != 0) return wrong_state(f);
        if (!dc_is_pow2(s.si1_1d)) return interp_fail("data size must be a power of two");
        if (!hilbert_fits(s.si1_1d)) return interp_fail("Size too big for operation");
        phase_hilbert_1d(area_1d(), g_proc.ph0, g_proc.ph1, s.si1_1d, hilbert_buffer(), kBuildProfile.mem_pro_1d);
    } else {
        if (s.itype_1d != 1) return wrong_state(f);
        phase_correct(area_1d(), g_proc.ph0, g_proc.ph1, s.si1_1d / 2);
    }
    return ST_OK;
}

// Whether the axis under mask of itype is in the state the flavour needs.
bool state_ok(const Flavour& f, int itype, int mask)
{
    const bool complex = (itype & mask) != 0;
    return f.hilbert ? !complex : complex;
}

int run_2d(const Flavour& f)
{
    const SpectralParams& s = g_spec;
    int code = 2;
    if (dc_read_axis("Phase in F1 or F2 ? ", code) != ST_OK) return interp_fail("Error in reading.");
    if (code != 1 && code != 2) return interp_fail("error with value");
    // itype bit 1 is F1, bit 0 is F2.
    if (!state_ok(f, s.itype_2d, code == 1 ? 2 : 1)) return wrong_state(f);
    return run_matrix(f, area_2d(), s.si1_2d, s.si2_2d, code);
}

int run_3d(const Flavour& f)
{
    const SpectralParams& s = g_spec;
    int code = 4;
    if (dc_read_axis("phase in F1, F2, or F3  ", code) != ST_OK) return interp_fail("Error in reading.");
    float* c = area_3d();
    switch (code) {
    case 1:
        if (!state_ok(f, s.itype_3d, 4)) return wrong_state(f);
        return run_matrix(f, c, s.si1_3d, s.si2_3d * s.si3_3d, 1);
    case 2: {
        if (!state_ok(f, s.itype_3d, 2)) return wrong_state(f);
        const int64_t plane = int64_t(s.si2_3d) * s.si3_3d;
        for (int32_t i = 0; i < s.si1_3d; ++i) {
            if (int st = run_matrix(f, c + i * plane, s.si2_3d, s.si3_3d, 1)) return st;
            if (g_interrupt) break;
        }
        return ST_OK;
    }
    case 4:
        if (!state_ok(f, s.itype_3d, 1)) return wrong_state(f);
        return run_matrix(f, c, s.si1_3d * s.si2_3d, s.si3_3d, 2);
    default:
        return interp_fail("error with value");
    }
}

int run_phase(const Flavour& f)
{
    // Once both are read they are $PH0/$PH1: they stay the next defaults
    // even when the command fails afterwards.
    param_push_prompt("enter phase correction ph0 and ph1");
    param_push_prompt("values are in degree");
    float ph0 = g_proc.ph0, ph1 = g_proc.ph1;
    if (param_get_real(ph0) != ST_OK) return interp_fail("Error in reading.");
    if (param_get_real(ph1) != ST_OK) return interp_fail("Error in reading.");
    g_proc.ph0 = ph0;
    g_proc.ph1 = ph1;
    int st;
    switch (g_spec.dim) {
    case 1: st = run_1d(f); break;
    case 2: st = run_2d(f); break;
    default: st = run_3d(f); break;
    }
    if (st == ST_OK) dc_data_changed();
    return st;
}

int cmd_phase() { return run_phase(Flavour{false}); }
int cmd_hphase() { return run_phase(Flavour{true}); }

int cmd_autophase()
{
    SpectralParams& s = g_spec;
    if (s.dim != 2) return interp_fail("command available on 2D data only");
    if (s.itype_2d != 3) return interp_fail("Data-set should be Complex");
    const int32_t mem_max = kBuildProfile.mem_max;
    const int64_t words = int64_t(s.si1_2d) * s.si2_2d;
    if (words > int64_t(3) * (mem_max / 8) || !line_fits(s.si1_2d)) return interp_fail("Size too big for operation");
    float ph0_f1 = 0, ph1_f1 = 0, ph0_f2 = 0, ph1_f2 = 0;
    int order = 1;
    param_push_prompt("Autophase on 0 order or both 0 and 1 orders (0/1)?  ");
    if (param_get_int(order) != ST_OK) return interp_fail("Error in reading.");
    if (order != 0 && order != 1) return interp_fail("error with value");

    // The phased copy lies in the upper part of the 3D area: any other data
    // set reaching it is protected as for every scratch there; a DATA set
    // reaching it is lost.
    const int32_t copy_start = 5 * (mem_max / 8);
    int32_t refused = 0;
    area_check_scratch(copy_start, refused, 0);
    if (refused) return ST_ERROR;
    if (g_data_area.lost != 1 && g_data_area.size > copy_start - mem_max / 2) g_data_area.lost = 1;

    AutoPhaseData d{area_2d(), area_3d() + copy_start, work_vector(), s.si1_2d, s.si2_2d, s.absmax};
    phase_auto(d, ph0_f1, ph1_f1, ph0_f2, ph1_f2, g_maxent.iter, g_maxent.miniter, order, g_input.verbose);

    msg_print("Phase corrections:");
    dc_print_record(ListRecord().text("  in F1:  ").r(ph0_f1).r(ph1_f1).str());
    dc_print_record(ListRecord().text("  in F2:  ").r(ph0_f2).r(ph1_f2).str());
    dc_data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"PHASE", cmd_phase},
    {"HPHASE", cmd_hphase},
    {"AUTOPHASE", cmd_autophase},
};

} // namespace

std::span<const CommandRow> phase_commands() { return kRows; }
