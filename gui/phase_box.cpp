// The Phase Box without its widgets: the saved copy, the preview, the
// pivot marker, the steps and the endings, and PH. The widgets are in
// phase_box_x.cpp; all of this runs (and is tested) without a display.
#include "gui/phase_box.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/x_session.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/phase.hpp"
#include "proc/processing.hpp"

PhaseBoxState g_phase_box;
int32_t g_phase_box_state = 0;
int32_t g_pivot_drawing = 0;

namespace {

// Half the gap between the two lines of the marker, as a window fraction.
constexpr float kMarkerHalfGap = 0.002f;
// Where the preview puts the baseline.
constexpr float kPreviewHeight = 0.3f;

// The same count serves saving and restoring, so a restore covers exactly what was saved. A
// negative si1 gives 0 and copies nothing.
int32_t saved_words() { return std::clamp(g_spec.si1_1d, 0, kBuildProfile.mem_pro_1d); }

// The caller's results; $PH0 and $PH1 when the box was opened without its own.
float& result_ph0() { return g_phase_box.ph0_out ? *g_phase_box.ph0_out : g_proc.ph0; }
// The pointers are set only while box_phase_open runs, and the fallback applies at other times.
float& result_ph1() { return g_phase_box.ph1_out ? *g_phase_box.ph1_out : g_proc.ph1; }

// Only the zero order depends on the pivot. The first order is passed on as it is.
void store_results(float pivot, float ph0, float ph1)
{
    result_ph0() = phase_effective_ph0(pivot, ph0, ph1);
    result_ph1() = ph1;
}

// low counts words from 1, hence the low - 1. A zoom of 101 to 200 shows 100 words starting at
// data[100].
void preview_redraw(float* data, int slot)
{
    const PhaseView v = phase_current_view();
    if (v.zoom)
        disp_show_1d(slot, v.high - v.low + 1, data + (v.low - 1), g_spec.absmax, g_display.scale, 1,
                     kPreviewHeight, 1);
    else
        disp_show_1d(slot, g_spec.si1_1d, data, g_spec.absmax, g_display.scale, 1, kPreviewHeight, 1);
}

bool box_ended(void*) { return g_phase_box_state == 1; }

} // namespace

// Example: pivot 0.25, ph0 10 and ph1 40 give a lever of 0.25, a turn of 10 and the result 20.
// With the pivot at 0.5 the result is ph0 itself.
float phase_effective_ph0(float pivot, float ph0, float ph1)
{
    const float lever = 0.5f - pivot;
    const float turn = lever * ph1;
    return turn + ph0;
}

// low is clamped first and high then to at least low, so the width is never below 1 and the
// conversions can divide by it. With si1 1024 a zoom of 900 to 2000 becomes 900 to 1024.
PhaseView phase_current_view()
{
    PhaseView v;
    v.si1 = std::max(g_spec.si1_1d, 1);
    v.zoom = g_zoom.zoom == 1;
    v.low = 1;
    v.high = v.si1;
    if (v.zoom) {
        v.low = std::clamp(g_zoom.zoom_1d[0], 1, v.si1);
        v.high = std::clamp(g_zoom.zoom_1d[1], v.low, v.si1);
    }
    return v;
}

// Example: si1 1000 and a zoom of 101 to 300 are 200 words wide, so x 0.5 is word offset 200 and
// data fraction 0.2.
float phase_window_to_data(const PhaseView& v, float x)
{
    if (!v.zoom) return x;
    const float width = (float)(v.high - v.low + 1);
    const float at = x * width + (float)v.low - 1.0f;
    return at / (float)v.si1;
}

// Inverse of phase_window_to_data. A pivot outside the zoom gives a value outside 0 to 1: with si1
// 1000 and a zoom of 101 to 300, pivot 0.05 becomes -0.25.
float phase_data_to_window(const PhaseView& v, float pivot)
{
    if (!v.zoom) return pivot;
    const float at = (float)v.si1 * pivot - (float)v.low + 1.0f;
    return at / (float)(v.high - v.low + 1);
}

// Example: moving from 0.5 to 0.25 with ph0 20 and ph1 40 makes ph0 10, and phase_effective_ph0
// still gives 20. The turn needs the old pivot, so pivot is assigned last.
void phase_move_pivot(float p, float& ph0, float ph1, float& pivot)
{
    const float turn = (p - pivot) * ph1;
    ph0 = turn + ph0;
    pivot = p;
}

// Mode 0 has to run before 1 or 2, which overwrite data with whatever WorkVector holds. Another
// use of WorkVector while the box runs would destroy the saved spectrum.
void box_phase_apply(float* data, float pivot, int slot, float ph0, float ph1, int mode)
{
    const int32_t n = saved_words();
    float* saved = work_vector();
    switch (mode) {
    case 0: std::copy(data, data + n, saved); break;
    case 1: std::copy(saved, saved + n, data); break;
    case 2: {
        // Always from the saved copy: the steps never pile up rounding.
        std::copy(saved, saved + n, data);
        // The results change with every step and not just at OK, which is why box_phase_undo has
        // to zero them again.
        store_results(pivot, ph0, ph1);
        // Two words make one complex point, hence n / 2. The zero order passed is the effective
        // one just stored, not the angle at the pivot.
        phase_correct(data, result_ph0(), ph1, n / 2);
        preview_redraw(data, slot);
        break;
    }
    case 3:
        store_results(pivot, ph0, ph1);
        msg_print(" 0 order =" + fmt_f(result_ph0(), 8, 1) + " 1 order =" + fmt_f(ph1, 8, 1) + " ");
        break;
    default: break;
    }
}

// Only mode 3 changes ph0 and pivot. The data need no new phasing then, as the effective phase is
// unchanged. The marker is placed from the pivot after the move, so it follows the zoom.
void box_phase_draw_pivot(float x, float& ph0, float ph1, float& pivot, int slot, int mode)
{
    const PhaseView v = phase_current_view();
    if (mode == 3) phase_move_pivot(phase_window_to_data(v, x), ph0, ph1, pivot);
    const float f = phase_data_to_window(v, pivot);
    draw_line(slot, f - kMarkerHalfGap, 0.0f, f - kMarkerHalfGap, 1.0f);
    draw_line(slot, f + kMarkerHalfGap, 0.0f, f + kMarkerHalfGap, 1.0f);
}

void box_phase_pivot(int mode)
{
    PhaseBoxState& b = g_phase_box;
    // The flag stays up through the refresh, the drawing and the show, and is lowered at the
    // single exit.
    g_pivot_drawing = 1;
    if (mode != 2) disp_refresh_all();
    float x = 0.0f, y = 0.0f;
    switch (mode) {
    case 1:
        box_phase_draw_pivot(0.0f, b.ph0, b.ph1, b.pivot, b.slot, 1);
        disp_show(b.slot);
        break;
    case 2: box_phase_draw_pivot(0.0f, b.ph0, b.ph1, b.pivot, b.slot, 2); break;
    case 3:
        // The redraw above took the marker away: outside the window it
        // goes back where it was.
        if (disp_pointer_position(b.slot, x, y))
            box_phase_draw_pivot(x, b.ph0, b.ph1, b.pivot, b.slot, 3);
        else
            box_phase_draw_pivot(0.0f, b.ph0, b.ph1, b.pivot, b.slot, 2);
        disp_show(b.slot);
        break;
    default: break;
    }
    g_pivot_drawing = 0;
}

// Any order other than 0 changes ph1. Angles add up without wrapping, so four steps of +90 give
// 360. The total is applied to the saved data each time, not just the new step.
void box_phase_step(int order, float step)
{
    PhaseBoxState& b = g_phase_box;
    if (order == 0) b.ph0 += step;
    else b.ph1 += step;
    box_phase_apply(b.data, b.pivot, b.slot, b.ph0, b.ph1, 2);
}

// The data keep the phasing of the last step. Mode 3 replaces the plain ph0 stored first by the
// effective one, so the caller receives angles that hold about the middle of the data.
void box_phase_end_ok()
{
    PhaseBoxState& b = g_phase_box;
    result_ph0() = b.ph0;
    result_ph1() = b.ph1;
    box_phase_apply(b.data, b.pivot, b.slot, b.ph0, b.ph1, 3);
    g_phase_box_state = 1;
    disp_set_cursor(b.slot, 0);
}

void box_phase_undo()
{
    PhaseBoxState& b = g_phase_box;
    // WorkVector holds the saved spectrum only while the state is -1. After the box has ended this
    // returns without touching data or results.
    if (g_phase_box_state != -1 || !b.data) return;
    b.ph0 = b.ph1 = 0.0f;
    result_ph0() = 0.0f;
    result_ph1() = 0.0f;
    box_phase_apply(b.data, b.pivot, b.slot, b.ph0, b.ph1, 1);
}

void box_phase_end_cancel()
{
    PhaseBoxState& b = g_phase_box;
    term_write(" no phase correction \n");
    // Has to come before the state becomes 1, or the undo would do nothing.
    box_phase_undo();
    g_phase_box_state = 1;
    disp_set_cursor(b.slot, 0);
}

// Neither restores nor stores anything: the data and results stay as the last step left them,
// unless box_phase_undo ran first.
void box_phase_end_close()
{
    g_phase_box_state = 1;
    disp_set_cursor(g_phase_box.slot, 0);
}

bool box_phase_runs_on(int slot) { return g_phase_box_state == -1 && slot != 0 && slot == g_phase_box.slot; }

// Blocks until the box ends, serving events inside gui_wait_until. The buffer and both angle
// variables must therefore live for the whole call. A call while a box already runs returns at
// once and leaves the angles alone.
void box_phase_open(float* data, int slot, float& ph0, float& ph1)
{
    if (!g_gui.active) {
        gui_no_display_message();
        ph0 = ph1 = 0.0f;
        return;
    }
    if (g_phase_box_state == -1) return;
    g_phase_box = PhaseBoxState{};
    PhaseBoxState& b = g_phase_box;
    b.data = data;
    b.slot = slot;
    b.ph0_out = &ph0;
    b.ph1_out = &ph1;
    disp_set_cursor(slot, 1);
    g_pivot_drawing = 0;
    b.shell = box_phase_create_shell();
    box_phase_pivot(1);
    // The copy is made before the state turns -1 and before events are served, so no step or undo
    // can restore from an unfilled WorkVector.
    box_phase_apply(data, b.pivot, slot, b.ph0, b.ph1, 0);
    g_phase_box_state = -1;
    // Control-C ends the box without OK: the data and the angles go back
    // as with Cancel, and the interpreter reports the interruption.
    if (!gui_wait_until(box_ended, nullptr) && g_phase_box_state != 1) {
        box_phase_destroy_shell();
        box_phase_undo();
        box_phase_end_close();
    }
    g_phase_box_state = 0;
    // The caller's variables may not outlive this call, so the pointers to them are dropped.
    b.ph0_out = b.ph1_out = nullptr;
}

namespace {

int cmd_ph()
{
    if (g_gui.config_graph != 1) return interp_fail("Command not available.");
    if (g_spec.dim != 1) return interp_fail("command available on 1D data only");
    if (g_display.disp1d != 1) return interp_fail("Display must be on");
    if (g_spec.itype_1d != 1) return interp_fail("Data-set of wrong itype for operation");
    // Larger data would be cut by saved_words, and the box would then save and phase only part of
    // the spectrum.
    if (g_spec.si1_1d > kBuildProfile.mem_pro_1d) return interp_fail("Size too big for operation");
    box_phase_open(area_1d(), g_windows.window_ids[1], g_proc.ph0, g_proc.ph1);
    // Runs after Cancel as well. An absmax of 0 means not known, and the maximum is then measured
    // anew from the data.
    g_windows.refresh = 1;
    g_spec.absmax = 0.0f;
    return ST_OK;
}

const CommandRow kRows[] = {{"PH", cmd_ph}};

} // namespace

std::span<const CommandRow> phase_box_commands() { return kRows; }
