// The commands of the X session: BUTTONBOX and CLOSEBUTTON (button boxes),
// ALERT (a message box) and FREEZE (frozen copies of display windows).
#include <string>

#include "gui/gate.hpp"
#include "gui/gui.hpp"
#include "gui/x_session.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// Defines four interpreter commands and lists them in a table that gui_commands hands out. A
// handler asks for its arguments through parameter prompts, passes them to the window layer, and
// returns ST_OK or the result of interp_fail. BUTTONBOX, CLOSEBUTTON and FREEZE refuse to run
// unless g_gui.config_graph is 1, while ALERT falls back to a printed line.
constexpr const char* kNotAvailable = "Command not available.";
constexpr const char* kWidgetError = "Error in Motif Widget creation";

int read_text(const char* prompt, std::string& value)
{
    param_push_prompt(prompt);
    return param_get_string(value);
}

int cmd_buttonbox()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    std::string title = "Title";
    if (read_text("Enter title for Button Box", title) != ST_OK) return interp_fail("Error in reading.");
    Widget box = gui_create_button_box(trim_right(title));
    if (!box) return interp_fail(kWidgetError);
    // Reads label and command pairs until the label is "*", the one successful way out. The label
    // starts as "*" again in each round, so the previous button's label is not carried over.
    for (;;) {
        std::string label = "*";
        param_push_prompt("Enter list of label / command. Finish with *");
        int st = read_text("Enter command label", label);
        if (st != ST_OK) return interp_fail(trim(label) == "*" ? kWidgetError : "Error in reading.");
        if (trim(label) == "*") {
            gui_realize_title_bar();
            return ST_OK;
        }
        label = trim_right(label);
        // Compared in upper case, so "separator" works too. No command is asked for after it,
        // which makes the word unusable as a button label.
        if (upper(label) == "SEPARATOR") {
            gui_add_box_separator(box);
            continue;
        }
        std::string command = "cmd";
        if (read_text("Enter command", command) != ST_OK) return interp_fail("Error in reading.");
        // An expression that built more than a line holds is refused when
        // pressed, as such a line typed would be.
        const bool cut = param_value_was_cut();
        if (gui_add_command_button(box, label, trim_right(command), cut) != 0) return interp_fail(kWidgetError);
    }
}

int cmd_closebutton()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    gui_close_all_boxes();
    return ST_OK;
}

int cmd_alert()
{
    std::string text = "Alert";
    if (read_text("Enter string", text) != ST_OK) return interp_fail(kNotAvailable);
    if (g_gui.config_graph == 1) box_message_show("Alert", trim(text));
    else msg_print("Alert :" + text);
    return ST_OK;
}

int cmd_freeze()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    param_push_prompt("Enter window (1:disd1d 2:disp2d 3:contour 4:3D) ");
    int kind = 1;
    // Checked before the call, so disp_freeze_by_type receives a window number from 1 to 4.
    if (param_get_int(kind) != ST_OK || kind < 1 || kind > 4) return interp_fail("Error in reading.");
    disp_freeze_by_type(kind);
    if (kind == 0) return interp_fail("Error in reading.");
    g_windows.refresh = 0;
    return ST_OK;
}

// A handler is reachable through its row here, so a new command needs both.
const CommandRow kCommands[] = {
    {"BUTTONBOX", cmd_buttonbox},
    {"CLOSEBUTTON", cmd_closebutton},
    {"ALERT", cmd_alert},
    {"FREEZE", cmd_freeze},
};

} // namespace

// The span refers to a static array, so it stays valid while the program runs.
std::span<const CommandRow> gui_commands() { return kCommands; }
