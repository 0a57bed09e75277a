// The display layer as the rest of the program sees it. Every entry point
// works, or does nothing, when no display is open, so everything else runs
// headless.
#pragma once
#include <string>
#include <string_view>

struct GuiFlags {
    int dialog_mode = 0;   // commands from the GUI: prompts and errors in dialogs
    int config_graph = 0;  // $CONFIG_GRAPH: a display is open
    int active = 0;        // the GUI is running its event loop
};
extern GuiFlags g_gui;

struct DisplayWindows {
    int refresh = 0;       // the open displays need a redraw
    int slot_1d = 0;       // window slot of the 1D display
    int slot_2d = 0;       // window slot of the 2D image display
};
extern DisplayWindows g_windows;


// The zoom window of the displays, in point indices from 1.
struct ZoomState {
    int zoom = 0;          // 1: displays use the zoom window, 0: the whole data set
    int zoom_1d[2] = {1, 4};              // low, high
    int zoom_2d[4] = {1, 1, 4, 4};        // F2 low, F1 low, F2 high, F1 high
    int zoom_3d[6] = {1, 4, 1, 4, 1, 4};  // F1 low, F1 high, F2 low, F2 high, F3 low, F3 high
};
extern ZoomState g_zoom;

// Opens the X session; 1 when a display is available, else 0.
int gui_open_session();
void gui_main_loop();
void gui_alert(std::string_view title, std::string_view text);
// Input dialog titled "Orvu": returns 0 with the answer in value, 1 when cancelled.
int gui_input_dialog(std::string_view prompt, std::string& value);
void gui_busy_cursor_on();
void gui_busy_cursor_off();
void disp_set_cursor_all(int mode);   // 2 watch, 0 arrow, on every window in use
void disp_refresh_all();
// Drawing hooks; without a display they do nothing.
void draw_clear(int slot);
void disp_show_1d(int slot, int n, const float* data, float& absmax, float scale, int itype, float vheight,
                  int clear);
void disp_show_2d_image(int slot, int si2, int si1, const float* data, float& absmax, float scale, int itype,
                        int sign, int zoom, int f1_low, int f2_low, int f1_high, int f2_high);
void box_zoom_reset_readout();
// The names that CONFIG and $CONFIG_WIN / $CONFIG_PLOT report.
std::string disp_graphics_name();
std::string plot_driver_name();
// The progress dialog of INITINPROGRESS / INPROGRESS in graphics mode.
void box_progress_open(int total);
void box_progress_step(int done);
