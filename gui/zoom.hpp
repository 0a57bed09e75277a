// The zoom window of the displays, the plots and the point conversions,
// and the operations that set, shift, widen and reset it. The arithmetic
// works on an explicit state and explicit sizes so it can be tested
// without the program's records; the zoom_ entry points below apply it to
// g_zoom and the current data.
#pragma once

// Indices count from 1. A complex axis keeps windows that start on an odd
// index and end on an even one.
struct ZoomState {
    int zoom = 0;          // 1: displays use the zoom window, 0: the whole data set
    int zoom_1d[2] = {1, 4};              // low, high
    int zoom_2d[4] = {1, 1, 4, 4};        // F2 low, F1 low, F2 high, F1 high
    int zoom_3d[6] = {1, 4, 1, 4, 1, 4};  // F1 low, F1 high, F2 low, F2 high, F3 low, F3 high
};
extern ZoomState g_zoom;

// What the arithmetic needs of the current data.
struct ZoomSizes {
    int dim = 1;
    int si1_1d = 0, itype_1d = 0;
    int si1_2d = 0, si2_2d = 0, itype_2d = 0;   // rows (F1), row length (F2)
};

// --- Pure arithmetic ---
// Window from fractions of the displayed window (x from the left, y from
// the bottom, 0..1). A result narrower than 3 points on an axis, or turned
// upside down, leaves the zoom as it was (window and mark); the window
// never leaves the data. Otherwise zoom := flag (also in other dimensions).
void zoom_apply_fraction(ZoomState& z, const ZoomSizes& s, int flag, float y_low, float x_low, float y_high,
                         float x_high);
// Shift by a third of the width, only when zoomed: 1D 3 right, 4 left;
// 2D 1 F1 up, 2 F1 down, 3 F2 right, 4 F2 left.
void zoom_apply_shift(ZoomState& z, const ZoomSizes& s, int direction);
// Widen by half the width on each side, only when zoomed.
void zoom_apply_widen(ZoomState& z, const ZoomSizes& s);
// Display scale after a scale button: x 0.5 (1), x 2 (2), x 0.8333333 (3),
// x 1.2 (4); other codes keep it.
float zoom_scaled(float scale, int code);
// The window F2 low, F1 low, F2 high, F1 high exchanged between the axes
// after a transposition of si1 x si2 data (products first, in integers),
// then the complex-axis parity of itype. Sizes below 1 change nothing.
void zoom_exchange_axes(int window[4], int si1, int si2, int itype);

// --- On the program's state ---
ZoomSizes zoom_current_sizes();
// The words of the 1D buffer that the display and PLOT draw: the zoom
// window when zoomed, where it lies inside the data; none without data.
struct Words1D {
    int n;
    const float* data;
};
Words1D zoom_1d_words();
int disp_current_dim();
// slot: the window the fractions were taken in (kept for the callers; the
// window applies to the current dimension whatever the slot).
void zoom_set_from_fraction(int slot, int flag, float y_low, float x_low, float y_high, float x_high);
void zoom_shift(int slot, int direction);
void zoom_widen();
void disp_scale_step(int code);
void zoom_off();
// $ABSMAX := 0, scale := 1, zoom off, clear mode 1, the point stack emptied.
void disp_reset_view();
// The 2D window as reals (all 0 when not zoomed) and the 2D sizes.
void zoom_get_window(float& f2_low, float& f1_low, float& f2_high, float& f1_high, int& si1, int& si2);

// A finished rubber band in window slot, pixels from the top left: zooms
// to it (flag 1), redraws every display, shows every window and redraws
// the thumbnail rectangle. Nothing when the window is not open.
void zoom_to_band(int slot, int x0, int y0, int x1, int y1);

// The rubber bands belong to the mouse handlers; "Zoom  IN" reaches them
// through these hooks, which the handlers fill in.
struct ZoomBandHooks {
    // The band last finished: its window slot and corners; false when none is drawn.
    bool (*finished_band)(int& slot, int& x0, int& y0, int& x1, int& y1) = nullptr;
    // Marks every window's band as not drawn.
    void (*forget_bands)() = nullptr;
};
extern ZoomBandHooks g_zoom_band_hooks;

// "Zoom  IN": zooms to the finished band when there is one; in every case
// forgets the bands, shows every window and redraws the thumbnail rectangle.
void zoom_to_rubber_band();
// "Zoom OUT": widens, redraws, shows every window and the thumbnail rectangle.
void zoom_out_step();

// --- The Zoom Box (nothing when it is closed or without a display) ---
void box_zoom_open();
void box_zoom_close();
bool box_zoom_is_open();
// Sets the read-out labels; an empty text leaves its label as it is.
void box_zoom_set_readout(const char* f1, const char* f2, const char* intensity);
// Redraws (flag 1) or erases (flag 0) the zoom window on the thumbnail.
void zoom_thumbnail_rectangle(int flag);
