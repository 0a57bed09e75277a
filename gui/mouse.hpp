// The mouse in the display windows, as plain state and decisions: the held
// buttons, the chord filter, the rubber bands, the click that MONOPOINT
// waits for, and the conversion of a pointer position to data indices.
// The X handlers only translate events, draw what they are told and apply
// the result, so every gesture can be tested without a display.
#pragma once
#include <cstdint>
#include <string>

#include "gui/pixels.hpp"

// A rubber band of one window slot, in pixels from the top left.
struct RubberBand {
    int x0 = 0, y0 = 0;             // anchor: where Button2 went down
    int x1 = 0, y1 = 0;             // corner: the pointer now, or where Button2 came up
    int left = 0, top = 0;          // the rectangle on screen
    int width = 0, height = 0;
    int drawn = 0;                  // a rectangle is visible in the window
    int active = 0;                 // Button2 is dragging it
};

struct MouseState {
    int button1_held = 0, button2_held = 0, button3_held = 0;
    // 0 idle, 1 after a press, 2 after a second press before the first
    // release, 3 while the last release of a chord is awaited.
    int press_count = 0;
    int click_awaited = 0;          // MONOPOINT waits
    int zoom_source = 0;            // slot of the band finished last; 0 none
    RubberBand bands[WINDOW_SLOT_MAX + 1];   // 1..9
};
extern MouseState g_mouse;

// One rectangle to draw with XOR (drawing it twice erases it).
struct BandRect {
    int slot, left, top, width, height;
};

// What one event asks of the X side, in this order: the XOR rectangles,
// then the zoom, the phase pivot, $BUTTON and the point.
struct MouseActions {
    int rect_count = 0;
    BandRect rects[2 * WINDOW_SLOT_MAX + 2];
    bool zoom = false;          // zoom to the band of zoom_source
    bool phase_pivot = false;   // the Phase Box takes its pivot from the pointer
    int button = 0;             // a single-button click: $BUTTON := this code
    bool store_point = false;   // the click MONOPOINT waited for: store the pointer as entry 1
};

// The events of window slot (1..9) at pixel x, y; button 1..3 (others are
// ignored). current: the window shows the current dimension.
MouseActions mouse_press(MouseState& m, int slot, int button, int x, int y, bool current);
MouseActions mouse_button2_motion(MouseState& m, int slot, int x, int y);
// The band's release logic first, then the click's; phase_box: the Phase
// Box is open.
MouseActions mouse_release(MouseState& m, int slot, int button, int x, int y, bool current, bool phase_box);

// A window opened in slot: a fresh band and no buttons held.
void mouse_window_opened(MouseState& m, int slot);
// The window's picture is copied over the screen: a band that is not being
// dragged is gone from it.
void mouse_window_shown(MouseState& m, int slot);
// The band last finished, when it is still drawn.
bool mouse_finished_band(const MouseState& m, int& slot, int& x0, int& y0, int& x1, int& y1);
void mouse_forget_bands(MouseState& m);

// What a pointer fraction means along one axis of the shown data: the zoom
// window (when zoomed), the size and whether the axis is complex.
struct IndexAxis {
    int zoomed = 0;
    int low = 1, high = 1;
    int size = 0;
    bool complex = false;
};
// Fraction 0..1 to a 1-based index: low + trunc(f * width) zoomed,
// trunc(f * size) + 1 otherwise; odd on a complex axis; at most size.
int32_t disp_axis_index(float f, const IndexAxis& a);

// The current data (dimension, sizes, itypes and zoom window) as axes.
struct IndexAxes {
    int dim = 0;
    IndexAxis x;   // 1D, or F2 in 2D
    IndexAxis y;   // F1 in 2D
};
IndexAxes disp_current_index_axes();
// Pointer fractions to indices of the current data: in 1D x is the index
// and y is 1; in 2D x the F2 column and y the F1 row. false in other
// dimensions, where nothing is computed.
bool disp_fraction_to_index(float xf, float yf, int32_t& xi, int32_t& yi);

// The value of the current data at 1-based indices (1D: i; 2D: row i,
// column j); 0 outside the data.
float disp_data_value(int dim, int32_t i, int32_t j);

// The Zoom Box read-out for the pointer at fractions xf, yf; an empty text
// leaves its label alone.
struct Readout {
    std::string f1, f2, intensity;
};
Readout disp_readout(float xf, float yf);

// MONOPOINT: waits, with the gate closed, for a click in a window of the
// current dimension. no_window: no such window is open (or it went away);
// interrupted: Control-C.
enum class WaitClick { clicked, no_window, interrupted };
WaitClick disp_wait_click();
// With the display: no buttons held, no bands, and "Zoom  IN" reaches the bands.
void disp_init_mouse();
// Called by every window as it opens: the mouse handlers, the Button1 grab
// with its crosshair, and the band's XOR context.
void disp_install_mouse_handlers(int slot);
