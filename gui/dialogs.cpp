// The message, input and progress dialogs. Message and input dialogs wait
// in the local event loop (the gate is closed meanwhile); progress dialogs
// are drawn while the computation runs and have no loop of their own.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <Xm/Xm.h>
#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

#include "gui/gate.hpp"
#include "gui/x_session.hpp"

namespace {

// Builds modal Motif dialogs of two kinds. Message and input boxes set this shared result to 0,
// show their form and wait in gui_wait_until until a callback or the loss of the window makes it
// nonzero, then destroy the shell. Progress dialogs do not wait: opening one pushes it on a stack,
// and a step draws in the top one and removes it once its bar is done. As the boxes share one
// result, it must be reset before each wait.
int g_message_box_result = 0;   // 0 waiting, 1 ok, 2 cancel

void on_ok(Widget, XtPointer, XtPointer) { g_message_box_result = 1; }
void on_cancel(Widget, XtPointer, XtPointer) { g_message_box_result = 2; }
// Leaves the result at 0, so closing the window from its frame does not end the wait.
void on_close_ignored(Widget, XtPointer, XtPointer) {}
// Destroyed by another client, the dialog can no longer be answered: it
// ends as cancelled.
void on_structure(Widget w, XtPointer, XEvent* e, Boolean*)
{
    // The test for 0 keeps an answer already given from turning into a cancel when the window goes
    // away afterwards.
    if (e->type == DestroyNotify && e->xdestroywindow.window == XtWindow(w) && g_message_box_result == 0)
        g_message_box_result = 2;
}
bool answered(void*) { return g_message_box_result != 0; }

// A dialog shell named by the title, holding a modal form "Message" placed
// at (dx, dy) from the screen centre, whose window-manager close does
// nothing.
Widget make_dialog(const std::string& title, int dx, int dy, Widget& form)
{
    // Without XmDO_NOTHING Motif would unmap the dialog on a close request, while the wait for an
    // answer went on.
    Widget shell = XtVaCreatePopupShell(title.c_str(), xmDialogShellWidgetClass, g_session.toplevel,
                                        XmNallowShellResize, True, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom del = XmInternAtom(g_session.display, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(shell, del, on_close_ignored, nullptr);
    XtAddEventHandler(shell, StructureNotifyMask, False, on_structure, nullptr);
    Screen* scr = XtScreen(g_session.toplevel);
    // The form is created unmanaged because managing the child of a dialog shell pops it up;
    // callers add the contents first. XmNdefaultPosition must be off, or Motif would centre the
    // form and ignore x and y. On a screen 1920 wide with dx 0, x is 960 - 100 = 860.
    form = XtVaCreateWidget("Message", xmFormWidgetClass, shell, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                            XmNnoResize, True, XmNdefaultPosition, False, XmNx,
                            (Position)(WidthOfScreen(scr) / 2 + dx - 100), XmNy,
                            (Position)(HeightOfScreen(scr) / 2 + dy - 100), nullptr);
    return shell;
}

// The frame with the text of a message or the prompt of an input dialog.
Widget make_text_frame(Widget form, const std::string& text)
{
    Widget frame = XtVaCreateManagedWidget(
        "frame", xmFrameWidgetClass, form, XmNmarginWidth, 25, XmNmarginHeight, 10, XmNshadowThickness, 0,
        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
        XmNleftOffset, 10, XmNrightOffset, 10, XmNtopOffset, 10, nullptr);
    XmString s = XmStringCreateLocalized((char*)text.c_str());
    XtVaCreateManagedWidget("label", xmLabelWidgetClass, frame, XmNlabelString, s, nullptr);
    // The label keeps its own copy of the string, so this one can be freed at once.
    XmStringFree(s);
    return frame;
}

// Places the button below above. With left null it is attached to the form's left edge, otherwise
// to the right of that button, which must already exist in the same form.
Widget make_button(Widget form, const char* name, Widget above, Widget left, XtCallbackProc cb)
{
    Widget b = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset,
        10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    if (left) XtVaSetValues(b, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left, XmNleftOffset, 10, nullptr);
    else XtVaSetValues(b, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    return b;
}

// The form must have all its children by now, since managing it puts it on the screen. Returns
// once a result is set and the widgets are destroyed, so neither argument may be used afterwards.
void show_and_wait(Widget shell, Widget form)
{
    XtManageChild(form);
    XtRealizeWidget(shell);
    gui_wait_until(answered, nullptr);
    XtUnrealizeWidget(shell);
    XtDestroyWidget(shell);
    // Sends the requests out now, so the dialog disappears even if the program computes for a
    // while before it handles events again.
    XFlush(g_session.display);
}

// One open progress dialog. The entry owns its GC, which is freed separately because destroying
// the shell does not release it. total is the count that gui_progress_bar measures the steps
// against.
struct ProgressDialog {
    Widget shell;
    Widget area;
    GC gc;
    int total;
};
// Used as a stack: the last entry is the dialog opened most recently and the one that steps draw
// in.
std::vector<ProgressDialog> g_progress;

} // namespace

// Returns 1 when there is no display and 0 once the box is gone. The result itself is not
// examined, so a box destroyed from outside also returns 0.
int box_message_show(std::string_view title, std::string_view text)
{
    // A result left over from the previous dialog would end the wait immediately.
    g_message_box_result = 0;
    if (!g_gui.active) {
        gui_no_display_message();
        return 1;
    }
    Widget form;
    Widget shell = make_dialog(std::string(title), 0, 0, form);
    Widget frame = make_text_frame(form, std::string(text));
    make_button(form, "ok", frame, nullptr, on_ok);
    show_and_wait(shell, form);
    return 0;
}

// Returns 0 with the typed text in value, or 1 with value unchanged after a cancel, a destroyed
// window or a missing display.
int box_input_show(std::string_view title, std::string_view prompt, std::string& value)
{
    g_message_box_result = 0;
    if (!g_gui.active) {
        gui_no_display_message();
        return 1;
    }
    Widget form;
    Widget shell = make_dialog(std::string(title), 0, 0, form);
    Widget frame = make_text_frame(form, std::string(prompt));
    Widget frame2 = XtVaCreateManagedWidget(
        "frame2", xmFrameWidgetClass, form, XmNshadowType, XmSHADOW_ETCHED_IN, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, frame, XmNleftOffset,
        10, XmNrightOffset, 10, XmNtopOffset, 10, nullptr);
    // Limits the proposed text to GATE_TEXT_MAX characters; the text typed by the user is not cut
    // here.
    std::string start = value.substr(0, std::min<size_t>(value.size(), GATE_TEXT_MAX));
    Widget field = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, frame2, XmNvalue, start.c_str(), nullptr);
    // Pressing Enter in the field counts as ok.
    XtAddCallback(field, XmNactivateCallback, on_ok, nullptr);
    Widget ok = make_button(form, "ok", frame2, nullptr, on_ok);
    make_button(form, "cancel", frame2, ok, on_cancel);
    // Puts the keyboard in the text field, so the user can type without clicking first.
    XtVaSetValues(form, XmNinitialFocus, field, nullptr);

    XtManageChild(form);
    XtRealizeWidget(shell);
    gui_wait_until(answered, nullptr);
    // The text must be fetched while the field still exists, before the shell is destroyed below.
    if (g_message_box_result == 1) {
        char* typed = XmTextFieldGetString(field);
        std::string t = typed ? typed : "";
        // The string from XmTextFieldGetString belongs to the caller. XtFree accepts null.
        XtFree(typed);
        value = t;
    }
    XtUnrealizeWidget(shell);
    XtDestroyWidget(shell);
    XFlush(g_session.display);
    return g_message_box_result == 1 ? 0 : 1;
}

void box_progress_open(int total)
{
    if (!g_gui.active) return;
    // Beyond the stack's places the report runs without a dialog.
    if ((int)g_progress.size() >= PROGRESS_MAX) return;
    // Nested dialogs are shifted by 50 pixels per level, 50 for the first and 100 for the second,
    // so the outer ones stay partly visible.
    int d = (int)g_progress.size() + 1;
    Widget form;
    Widget shell = make_dialog("In Progress ...", 50 * d, 50 * d, form);
    Widget frame = XtVaCreateManagedWidget(
        "frame2", xmFrameWidgetClass, form, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
        XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightOffset, 10,
        XmNtopOffset, 10, XmNbottomOffset, 10, nullptr);
    Widget area = XtVaCreateManagedWidget("copy", xmDrawingAreaWidgetClass, frame, XmNwidth, PROGRESS_BAR_WIDTH,
                                          XmNheight, 10, nullptr);
    XtManageChild(form);
    // The drawing area has no X window until the shell is realized, and XCreateGC needs that
    // window.
    XtRealizeWidget(shell);
    XGCValues v;
    v.foreground = 1;
    v.background = 0;
    GC gc = XCreateGC(g_session.display, XtWindow(area), GCForeground | GCBackground, &v);
    g_progress.push_back({shell, area, gc, total});
    XFlush(g_session.display);
}

namespace {

// Needs a non-empty stack. The entry is copied first, because pop_back destroys the original while
// its shell and GC are still to be released.
void progress_close_top()
{
    ProgressDialog p = g_progress.back();
    g_progress.pop_back();
    XtUnrealizeWidget(p.shell);
    XtDestroyWidget(p.shell);
    XFreeGC(g_session.display, p.gc);
    XFlush(g_session.display);
}

} // namespace

void box_progress_step(int done)
{
    if (!g_gui.active || g_progress.empty()) return;
    ProgressDialog& p = g_progress.back();
    // done is the total reached so far, not an increment, so the bar is redrawn from the left edge
    // at its full new width.
    ProgressBar bar = gui_progress_bar(done, p.total);
    if (bar.width > 0)
        XFillRectangle(g_session.display, XtWindow(p.area), p.gc, 0, 0, (unsigned)bar.width, 10);
    // No event loop runs during the computation, so without the flush the bar could stay in Xlib's
    // buffer.
    XFlush(g_session.display);
    // Has to come last: closing pops the entry that p refers to.
    if (bar.done) progress_close_top();
}

// Drops the records without any X call, so it does not depend on a working display connection.
// Later steps then find an empty stack and do nothing.
void box_dialogs_forget()
{
    g_progress.clear();
    g_message_box_result = 0;
}
