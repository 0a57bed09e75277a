// Button boxes: the title bar with one title button per box, the box
// shells that a title button shows, the command buttons that send their
// text through the gate, and CLOSEBUTTON.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <Xm/Xm.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Protocols.h>

#include <string>

#include "gui/gate.hpp"
#include "gui/x_session.hpp"
#include "lang/msg.hpp"

namespace {

// Each button owns its command text for the rest of the run.
struct ButtonCommand {
    std::string text;
    bool cut;
};

void on_command_button(Widget, XtPointer data, XtPointer)
{
    const auto* command = (const ButtonCommand*)data;
    gui_run_command(command->text, command->cut);
}

void on_title_button(Widget, XtPointer data, XtPointer)
{
    Widget shell = (Widget)data;
    if (!g_boxes.realise(shell)) {
        msg_error("Error in Motif Widget creation");
        return;
    }
    // Closed while a wait ran, it may still have its windows.
    gui_keep_shell(shell);
    XtRealizeWidget(shell);
    XtMapWidget(shell);
    XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void on_box_close(Widget w, XtPointer, XtPointer)
{
    gui_unrealise_shell(w);
    g_boxes.unrealise(w);
}

} // namespace

void gui_realize_title_bar()
{
    if (g_session.toplevel_realised) return;
    gui_keep_shell(g_session.toplevel);
    XtRealizeWidget(g_session.toplevel);
    XtMapWidget(g_session.toplevel);
    g_session.toplevel_realised = 1;
}

Widget gui_create_button_box(const std::string& title)
{
    if (g_boxes.full()) return nullptr;
    if (!g_session.title_bar) {
        g_session.title_bar = XtVaCreateWidget("menu_bar_titre", xmRowColumnWidgetClass, g_session.toplevel,
                                               XmNorientation, XmHORIZONTAL, nullptr);
        XtManageChild(g_session.title_bar);
        gui_realize_title_bar();
    }
    int x, y;
    Widget probe = nullptr;
    g_boxes.add_box(probe, x, y, WidthOfScreen(XtScreen(g_session.toplevel)));
    // The place is given as the shell's position: it holds when the shell
    // is realised later, and again after the window manager closed it.
    Widget shell = XtVaAppCreateShell(title.c_str(), "DArare", applicationShellWidgetClass, g_session.display,
                                      XmNx, (Position)x, XmNy, (Position)y, XmNdeleteResponse, XmDO_NOTHING,
                                      nullptr);
    g_boxes.shells.back() = shell;
    g_session.last_box_shell = shell;
    Atom del = XmInternAtom(g_session.display, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(shell, del, on_box_close, nullptr);
    Widget box = XtVaCreateManagedWidget("menu_bar_comm", xmRowColumnWidgetClass, shell, XmNorientation, XmVERTICAL,
                                         nullptr);
    if (!title.empty()) {
        Widget b = XtVaCreateManagedWidget(title.c_str(), xmPushButtonWidgetClass, g_session.title_bar, nullptr);
        XtAddCallback(b, XmNactivateCallback, on_title_button, (XtPointer)shell);
    }
    return box;
}

int gui_add_command_button(Widget box, const std::string& label, const std::string& command, bool cut)
{
    if (label.empty()) return 1;
    Widget b = XtVaCreateManagedWidget(label.c_str(), xmPushButtonWidgetClass, box, nullptr);
    auto* text = new ButtonCommand{command, cut};
    XtAddCallback(b, XmNactivateCallback, on_command_button, (XtPointer)text);
    return 0;
}

void gui_add_box_separator(Widget box)
{
    // One etched line with space around it.
    const unsigned char types[5] = {XmNO_LINE, XmNO_LINE, XmSHADOW_ETCHED_IN, XmNO_LINE, XmNO_LINE};
    for (unsigned char t : types)
        XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, box, XmNseparatorType, t, nullptr);
}

void gui_close_all_boxes()
{
    if (!g_gui.active) return;
    for (void* s : g_boxes.shells) gui_destroy_widget((Widget)s);
    g_boxes.clear_boxes();
    g_session.last_box_shell = nullptr;
    gui_destroy_widget(g_session.title_bar);
    g_session.title_bar = nullptr;
    gui_unrealise_shell(g_session.toplevel);
    g_session.toplevel_realised = 0;
}
