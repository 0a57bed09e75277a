#include "gui/gui.hpp"

GuiFlags g_gui;
DisplayWindows g_windows;
ZoomState g_zoom;

// No X session is opened yet: the program runs with the terminal alone.
int gui_open_session()
{
    g_gui.dialog_mode = 0;
    return 0;
}

void gui_main_loop() {}
void gui_alert(std::string_view, std::string_view) {}
int gui_input_dialog(std::string_view, std::string&) { return 1; }
void gui_busy_cursor_on() {}
void gui_busy_cursor_off() {}
void disp_set_cursor_all(int) {}
void disp_refresh_all() {}
void draw_clear(int) {}
void disp_show_1d(int, int, const float*, float&, float, int, float, int) {}
void disp_show_2d_image(int, int, int, const float*, float&, float, int, int, int, int, int, int, int) {}
void box_zoom_reset_readout() {}
std::string disp_graphics_name() { return "X Windows 11"; }
void box_progress_open(int) {}
void box_progress_step(int) {}
