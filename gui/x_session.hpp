// Private to gui/: the X state of the run. Nothing outside gui/ includes
// this header, so X stays inside this folder.
#pragma once
#include "gui/gui.hpp"

#include <X11/Xlib.h>
#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "gui/colour_table.hpp"
#include "gui/pixels.hpp"

// A shell taken down while a local event loop waits: hidden at once,
// unrealised or destroyed once the outermost loop has ended.
struct PendingTakeDown {
    Widget widget;
    bool destroy;   // else unrealise
};

struct GuiSession {
    Widget toplevel = nullptr;        // the title-bar shell, parent of every popup
    XtAppContext app_context = nullptr;
    Display* display = nullptr;
    Widget title_bar = nullptr;       // row-column "menu_bar_titre"
    Widget last_box_shell = nullptr;
    int toplevel_realised = 0;
    XtInputId stdin_id = 0;
    bool stdin_ended = false;         // end of input seen, the run ends when nothing waits
    int wait_depth = 0;               // local event loops on the stack
    std::vector<PendingTakeDown> pending;
};
extern GuiSession g_session;

struct WindowSlot {
    int kind = 0;          // 0 free, 1 a 1D window, 2 a 2D image, contour or 3D window
    int window_type = 0;   // 1, 21, 22 or 3
    Widget shell = nullptr;
    Widget drawing_area = nullptr;
    Window window = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    GC band_gc = nullptr;  // XOR context of the rubber band
    int background_index = COLOUR_BACKGROUND;
    int width = 0, height = 0;
};

struct DisplayContext {
    int screen = 0;
    int depth = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    float px_per_cm_x = 0.0f, px_per_cm_y = 0.0f;
    XFontStruct* font = nullptr;
    Cursor arrow_cursor = 0, crosshair_cursor = 0, watch_cursor = 0;
    unsigned long pixels[COLOUR_COUNT] = {};
    int open_2d_count = 0;
    int freeze_counters[4] = {1, 1, 1, 1};
    WindowSlot slots[WINDOW_SLOT_MAX + 1];   // 1..9
};
extern DisplayContext g_disp;

// The one local event loop: takes toolkit events until done() holds, with
// the gate closed meanwhile. false when it stopped on Control-C instead.
bool gui_wait_until(bool (*done)(void*), void* data);
// Gives pending events (exposes, input) a turn without waiting.
void gui_take_pending_events();
// Takes a shell (or the title bar) down. A local event loop runs inside a
// callback, which may belong to that very shell: while one waits, the
// widget is only hidden, and goes when the outermost loop has ended,
// where the toolkit itself puts a destruction off until the callback that
// started the loop has returned.
void gui_destroy_widget(Widget w);
void gui_unrealise_shell(Widget shell);
// A shell shown again before its put-off unrealising happened keeps its windows.
void gui_keep_shell(Widget shell);

// Once the display is up, a protocol error ends nothing: it is noted, and
// the drawing that caused it looks. An error noted by the server.
struct XErrorNote {
    unsigned long serial;
    XID resource;
    int code;
};
// The serial of the next request: errors from here on belong to the caller.
unsigned long gui_request_mark();
// Waits for the server to answer every request so far and hands over the
// errors of the requests from mark on; false when there were none. Older
// ones stay for an outer look, or are dropped.
bool gui_errors_since(unsigned long mark, std::vector<XErrorNote>* errors, bool drop_older = false);
// A window destroyed behind the program's back: the errors that naming it
// still gives are expected and dropped.
void gui_note_dead_window(Window w);
// A shell whose window another client destroyed: the errors its widgets'
// windows still give are dropped, and it is closed as the window
// manager's close would close it.
void gui_close_destroyed_shell(Widget shell);
// The server's text for an error code.
std::string gui_error_text(int code);

void disp_init_display();
// Builds the colour table and recolours the cursors (mode 1 at start-up).
void color_setup_table(int mode);
// Standard text of a window that could not open.
void gui_no_display_message();
// The connection is gone: each part of the GUI drops what names X
// resources, without a call to X.
void box_zoom_forget();
void box_3d_forget();
void box_phase_forget();
void box_dialogs_forget();
void box_form_forget_all();

// Button boxes (boxes.cpp). The row-column that holds the buttons, or null
// when no more boxes can be made.
Widget gui_create_button_box(const std::string& title);
// status 1 when the label is empty. cut: the command was made longer than
// the gate takes, and the button is refused when pressed.
int gui_add_command_button(Widget box, const std::string& label, const std::string& command, bool cut);
void gui_add_box_separator(Widget box);
void gui_realize_title_bar();
void gui_close_all_boxes();
