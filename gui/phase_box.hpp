// The Phase Box: phasing a 1D complex spectrum by hand. The box keeps a
// copy of the data in WorkVector, re-phases that copy after every step
// and redraws the 1D window, with the pivot of the first-order ramp shown
// as two thin lines.
#pragma once
#include <cstdint>

struct PhaseBoxState {
    float* data = nullptr;   // the 1D buffer, phased in place
    void* shell = nullptr;   // the box's shell (a Widget)
    int slot = 0;            // the 1D window
    float pivot = 0.5f;      // fraction of the whole 1D data
    float ph0 = 0.0f;        // degrees; the phase at the pivot
    float ph1 = 0.0f;        // degrees
    float* ph0_out = nullptr;
    float* ph1_out = nullptr;
};
extern PhaseBoxState g_phase_box;
// 0 idle, -1 while the box runs, 1 once OK, Cancel or a close ended it.
extern int32_t g_phase_box_state;
// 1 while the pivot marker is being drawn.
extern int32_t g_pivot_drawing;

// The zero-order phase handed to phase_correct, whose ramp turns about the
// middle of the data, so that the phase at the pivot is ph0.
float phase_effective_ph0(float pivot, float ph0, float ph1);

// The 1D zoom window the box draws and converts through: low..high words,
// or the whole data when not zoomed.
struct PhaseView {
    int zoom = 0;
    int low = 1, high = 1;
    int si1 = 1;
};
PhaseView phase_current_view();
// A window fraction as a data fraction, and back.
float phase_window_to_data(const PhaseView& v, float x);
float phase_data_to_window(const PhaseView& v, float pivot);
// The pivot moved to data fraction p: ph0 follows so that the effective
// zero-order phase, and so the phased data, stay as they are.
void phase_move_pivot(float p, float& ph0, float ph1, float& pivot);

// mode 0 saves si1 words of data into WorkVector, 1 copies them back, 2
// copies them back, stores ph0' and ph1 in $PH0 and $PH1, phases and
// redraws, 3 stores ph0' and ph1 and prints them.
void box_phase_apply(float* data, float pivot, int slot, float ph0, float ph1, int mode);
// The pivot marker: mode 1 redraws the displays, draws and shows; 2 draws
// only; 3 redraws and takes the pivot from the pointer when it is in the
// window, then shows.
void box_phase_pivot(int mode);
// Draws the marker; in mode 3 x (a window fraction) first becomes the pivot.
void box_phase_draw_pivot(float x, float& ph0, float ph1, float& pivot, int slot, int mode);

// The step buttons: order 0 or 1, the step in degrees.
void box_phase_step(int order, float step);
// The endings; each sets g_phase_box_state to 1. The X side destroys the
// shell before calling them.
void box_phase_end_ok();
void box_phase_end_cancel();
void box_phase_end_close();
// While the box runs: the saved data back and the angles and results 0,
// as Cancel leaves them. No call to X: a lost display ends the box so too.
void box_phase_undo();

// Runs the box until it is ended. Without a display the results become 0.
void box_phase_open(float* data, int slot, float& ph0, float& ph1);
// The box runs on this window: its shows draw the pivot, its close is refused.
bool box_phase_runs_on(int slot);

// The X side (phase_box_x.cpp): makes and pops up the shell, destroys it.
void* box_phase_create_shell();
void box_phase_destroy_shell();
