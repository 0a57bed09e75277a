// The display layer as the rest of the program sees it. Every entry point
// works, or does nothing, when no display is open, so everything else runs
// headless.
#pragma once
#include <string>
#include <string_view>

#include "gui/zoom.hpp"

struct GuiFlags {
    int dialog_mode = 0;   // commands from the GUI: prompts and errors in dialogs
    int config_graph = 0;  // $CONFIG_GRAPH: a display is open
    int active = 0;        // the GUI is running its event loop
};
extern GuiFlags g_gui;

struct DisplayWindows {
    // Slot of the window of each display kind, 0 when off: [1] 1D, [2] 2D
    // image, [3] contour, [10] 3D.
    int window_ids[11] = {};
    int refresh = 0;       // the open displays need a redraw
};
extern DisplayWindows g_windows;

// --- The X session ---
// Opens the X session; 1 when a display is available, else 0 (after
// printing why).
int gui_open_session();
// The toolkit loop with standard input as one of its sources; never returns.
[[noreturn]] void gui_main_loop();
// Runs run() with the connection to the display watched. When the
// connection is lost on the way, run() is left where it stands (what its
// frames own leaks, once), the display is forgotten without another call
// to X, the loss is reported, and the result is false: the run goes on as
// one without a display.
bool gui_watch_connection(void (*run)());
// The gate: hands one command text to the interpreter, or rings the bell
// while a local event loop waits. A text longer than 256 characters is
// refused as at the terminal, and so is one that was cut to fit (cut true);
// a Control-C from before the command is dropped.
void gui_run_command(std::string_view text, bool cut = false);
// Before a button's own action (Zoom Box, 3D Box) as before a gate command:
// a Control-C pending from the idle prompt is dropped.
void gui_drop_idle_interrupt();
void gui_busy_cursor_on();
void gui_busy_cursor_off();
// X protocol errors end nothing. Around a command: the mark before it, and
// after it 0, or 1 once the errors of its requests were reported and a
// display window they hit was closed.
unsigned long gui_drawing_mark();
int gui_drawing_status(unsigned long mark);

// --- Dialogs (nothing but a message without a display) ---
// Message box: 0 after "ok", 1 without a display.
int box_message_show(std::string_view title, std::string_view text);
// Input dialog: 0 with the answer in value, as typed (the reader refuses
// one too long), 1 when cancelled or without a display.
int box_input_show(std::string_view title, std::string_view prompt, std::string& value);
// The progress dialog of INITINPROGRESS / INPROGRESS in graphics mode.
void box_progress_open(int total);
void box_progress_step(int done);

// --- Display windows (slots 1..9; 0 when none could be opened) ---
int disp_open_1d_window(float width_cm, float height_cm, std::string_view title);
// mode 1 2D image (always 512 x 512), 2 contour or stacked plot, 3 3D.
int disp_open_2d_window(float width_cm, float height_cm, std::string_view title, int mode);
void disp_close_window(int& slot);
void disp_show(int slot);
void disp_show_all();
int disp_find_current_window(int dim);   // -1 when no window shows that dimension
int disp_window_width(int slot);         // pixels; 0 for a free slot
int disp_window_height(int slot);
void draw_set_foreground(int slot, int colour);
void draw_set_background(int slot, int colour);
void draw_clear(int slot);
void draw_line(int slot, float x1, float y1, float x2, float y2);
void draw_polyline(int slot, int n, const float* x, const float* y);
void draw_text(int slot, float x, float y, std::string_view text);
// A colour-index image (bytes 0..64, rows of src_w), resampled to the window.
void draw_image(int slot, int src_w, int src_h, const unsigned char* indices);
void draw_hook_noop();
void draw_hook_window_noop(int slot1, int slot2, int flag);
void disp_set_cursor(int slot, int mode);   // 0 arrow, 1 crosshair, 2 watch
void disp_set_cursor_all(int mode);         // on every window named in window_ids
int disp_pointer_position(int slot, float& x, float& y);
int disp_pointer_buttons(int slot);
void disp_freeze_window(int slot);
// FREEZE's worker: kind 1..4; the kind becomes 0 when nothing was frozen.
void disp_freeze_by_type(int& kind);

// --- The 1D and 2D displays (nothing drawn into a window that is not open) ---
// Redraws the open displays once; the dispatcher calls it after a command
// line that set the refresh mark.
void disp_refresh_all();
void disp_refresh_1d(int slot);
// absmax: the maximum the 2D buffer is drawn with (computed when 0).
void disp_refresh_2d_image(int slot, float& absmax);
void disp_refresh_contour(int slot, float& absmax);
// The 1D data as a curve of at most 2048 points; absmax 0 is computed and
// written back.
void disp_show_1d(int slot, int n, const float* data, float& absmax, float scale, int itype, float vheight,
                  int clear);
// The 2D data as a level image of at most 512 x 512, resampled to the window.
void disp_show_2d_image(int slot, int si2, int si1, const float* data, float& absmax, float scale, int itype,
                        int sign, int zoom, int f1_low, int f2_low, int f1_high, int f2_high);
// Values over the 1D data's curve: values[k] stands for the k-th point of
// zoom_1d_words(), n of them. Drawn in the pen `pen`, without clearing, with
// the very mapping of the data's curve (its itype, $ABSMAX, SCALE and
// VHEIGHT zero line), an unknown $ABSMAX being the data's, never the
// values'; then the pen goes back to $COLOR.
void disp_show_1d_over(int n, const float* values, int pen);
// New 1D data drawn at once (the 1D display on, at the terminal or with
// REFMACRO): the 1D buffer or its zoom window.
void disp_show_current_1d();
// Pen colour codes 1..8 (white, red, yellow, green, cian, blue, purple,
// black) to colour-table indices; other codes white.
int disp_pen_colour_index(int code);
void draw_set_pen_colour(int slot, int code);
void draw_set_background_colour(int slot, int code);
// Puts the Zoom Box read-out back to the current dimension.
void box_zoom_reset_readout();
// The names that CONFIG and $CONFIG_WIN / $CONFIG_PLOT report.
std::string disp_graphics_name();
std::string plot_driver_name();
