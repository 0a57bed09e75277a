// The widgets of the forms: the dialog shell, the column of fields (in a
// scrolled window for a non-modal form), the field widgets bound to their
// records, the row of buttons, and the wait of a modal form.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <Xm/Xm.h>
#include <Xm/ArrowB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "gui/form_box.hpp"
#include "gui/gate.hpp"
#include "gui/x_session.hpp"

namespace {

// Handles only: the shell's destruction takes these widgets down with it, so dropping an entry
// destroys nothing. They are kept apart from FormBox so that the records stay free of X types.
struct FormWidgets {
    Widget outer = nullptr;    // "Message" (modal) or "menu_bar_form"
    Widget scroll = nullptr;   // non-modal only
    Widget column = nullptr;   // the row-column of the fields
};
// An entry is made at the end of box_form_create and erased when the shell is destroyed. The
// functions that add to or show a form look it up here first, so a pointer to a form already gone
// gives status 1 and is not dereferenced.
std::unordered_map<FormBox*, FormWidgets> g_widgets;

// The caller frees the result with XmStringFree. Motif copies a string given as a resource, so it
// can be freed as soon as the widget exists.
XmString make_label(std::string_view text) { return XmStringCreateLocalized((char*)std::string(text).c_str()); }

std::string text_of(Widget field)
{
    // Motif hands over an allocated copy of the text, which has to be released with XtFree once it
    // is in the string.
    char* t = XmTextFieldGetString(field);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

// Called by close_form after it has marked the form closed. The record is not freed here but in
// on_shell_destroyed, so callbacks that still arrive during the destruction find a valid record
// and are turned away by its closed flag.
void take_down(FormBox& f) { gui_destroy_widget((Widget)f.shell); }
void ring() { XBell(g_session.display, 100); }

// The record goes with its shell: after this no callback of its widgets runs.
void on_shell_destroyed(Widget, XtPointer data, XtPointer)
{
    auto* f = (FormBox*)data;
    g_widgets.erase(f);
    form_free(f);
}

// The four callbacks get the record as client data and leave the decision to box_form_press, which
// ignores a form already closed, so a second click does nothing.
void box_form_on_ok(Widget, XtPointer data, XtPointer) { box_form_press(*(FormBox*)data, FormButton::ok); }
void box_form_on_apply(Widget, XtPointer data, XtPointer) { box_form_press(*(FormBox*)data, FormButton::apply); }
void box_form_on_cancel(Widget, XtPointer data, XtPointer) { box_form_press(*(FormBox*)data, FormButton::cancel); }
void box_form_on_close(Widget, XtPointer data, XtPointer) { box_form_press(*(FormBox*)data, FormButton::close); }

void box_form_on_text_edit(Widget w, XtPointer data, XtPointer) { ((FormField*)data)->store(text_of(w)); }
void box_form_on_enum_choice(Widget, XtPointer data, XtPointer)
{
    // Every choice button has its own record, and the records of one enum name the same variable,
    // so storing this record's text replaces the previous choice.
    auto* r = (FormField*)data;
    r->store(r->choice);
}

void box_form_on_file_ok(Widget w, XtPointer data, XtPointer)
{
    auto* r = (FormField*)data;
    char* t = XmTextGetString(XmFileSelectionBoxGetChild(w, XmDIALOG_TEXT));
    std::string chosen = t ? t : "";
    XtFree(t);
    // Set by add_text for file fields, the one kind of field that has a browse arrow and so
    // reaches this callback.
    Widget field = (Widget)r->text;
    // The change callback stores it.
    XmTextFieldSetString(field, (char*)chosen.c_str());
    // With the cursor at the end, the file name stays in view when the path is longer than the
    // field.
    XmTextFieldSetInsertionPosition(field, XmTextFieldGetLastPosition(field));
    // The dialog is hidden, not destroyed: the arrow keeps it for the next browse.
    XtUnmanageChild(w);
}

void box_form_on_file_cancel(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

void box_form_on_browse(Widget arrow, XtPointer data, XtPointer)
{
    // The file dialog is made at the first press and remembered in the arrow's user data; later
    // presses find it there and show it again. Its parent is the field's own form widget, so it is
    // destroyed together with the form.
    XtPointer made = nullptr;
    XtVaGetValues(arrow, XmNuserData, &made, nullptr);
    Widget dialog = (Widget)made;
    if (!dialog) {
        XmString mask = make_label("*");
        Arg a[1];
        XtSetArg(a[0], XmNdirMask, mask);
        dialog = XmCreateFileSelectionDialog(XtParent(arrow), (char*)"file selection", a, 1);
        XmStringFree(mask);
        XtAddCallback(dialog, XmNokCallback, box_form_on_file_ok, data);
        XtAddCallback(dialog, XmNcancelCallback, box_form_on_file_cancel, nullptr);
        XtVaSetValues(arrow, XmNuserData, (XtPointer)dialog, nullptr);
    }
    XtManageChild(dialog);
}

Widget field_frame(Widget column, unsigned char shadow)
{
    return XtVaCreateManagedWidget("frame", xmFrameWidgetClass, column, XmNshadowType, shadow, nullptr);
}

void add_enum(Widget column, std::string_view label, const FieldPlan& plan)
{
    Widget frame = field_frame(column, XmSHADOW_ETCHED_IN);
    // The pane and its buttons come before the option menu, which needs both at creation: the pane
    // as its submenu and the current button as its history, the choice it shows. With choices
    // "a,b,c" and a variable holding "b", plan.current is 1 and the second button is shown.
    Widget pane = XmCreatePulldownMenu(frame, (char*)"menu_pane", nullptr, 0);
    Widget current = nullptr;
    for (size_t i = 0; i < plan.records.size(); ++i) {
        FormField* r = plan.records[i];
        XmString s = make_label(r->choice);
        Widget b = XtVaCreateManagedWidget(r->choice.c_str(), xmPushButtonWidgetClass, pane, XmNlabelString, s,
                                           nullptr);
        XmStringFree(s);
        XtAddCallback(b, XmNactivateCallback, box_form_on_enum_choice, (XtPointer)r);
        if ((int)i == plan.current) current = b;
    }
    XmString s = make_label(label);
    Arg a[3];
    XtSetArg(a[0], XmNsubMenuId, pane);
    XtSetArg(a[1], XmNlabelString, s);
    XtSetArg(a[2], XmNmenuHistory, current);
    Widget option = XmCreateOptionMenu(frame, (char*)"row_column1", a, 3);
    XmStringFree(s);
    XtManageChild(option);
}

void add_text(Widget column, std::string_view label, const FieldPlan& plan)
{
    FormField* r = plan.records[0];
    Widget frame = field_frame(column, XmSHADOW_ETCHED_IN);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, frame, nullptr);
    XmString s = make_label(label);
    Widget lab = XtVaCreateManagedWidget("label", xmLabelWidgetClass, form, XmNlabelString, s, XmNleftAttachment,
                                         XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_FORM, nullptr);
    XmStringFree(s);
    const bool file = plan.type == FieldType::file;
    Widget text = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, form, XmNcolumns, 20, XmNvalue,
                                          plan.shown.c_str(), XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                          XmATTACH_WIDGET, XmNleftWidget, lab, nullptr);
    // The callbacks are added after the initial text is in place, so building the field stores
    // nothing; form_plan_field has already bound the value.
    XmTextFieldSetInsertionPosition(text, XmTextFieldGetLastPosition(text));
    XtAddCallback(text, XmNactivateCallback, box_form_on_text_edit, (XtPointer)r);
    XtAddCallback(text, XmNlosingFocusCallback, box_form_on_text_edit, (XtPointer)r);
    // A plain text field is stored on Return or when it loses the focus, and it stretches to the
    // right edge. A file field leaves that edge to the arrow and is also stored at each change,
    // because the file dialog sets its text without a Return or a focus change.
    if (!file) {
        XtVaSetValues(text, XmNrightAttachment, XmATTACH_FORM, nullptr);
        return;
    }
    r->text = text;
    XtAddCallback(text, XmNvalueChangedCallback, box_form_on_text_edit, (XtPointer)r);
    Widget arrow = XtVaCreateManagedWidget("Right", xmArrowButtonWidgetClass, form, XmNarrowDirection,
                                           XmARROW_RIGHT, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                           XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, text,
                                           XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(arrow, XmNactivateCallback, box_form_on_browse, (XtPointer)r);
}

void add_message(Widget column, std::string_view label)
{
    // A message binds no variable and has no record. Its frame has no shadow, so the text sits in
    // the column without a visible border.
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, column, XmNshadowThickness, 0, nullptr);
    XmString s = make_label(label);
    XtVaCreateManagedWidget("label", xmLabelWidgetClass, frame, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// form_new sets the result to 0 and close_form sets it to 1 or -1, so any nonzero value ends the
// wait.
bool loop_answered(void*) { return form_loop_result != 0; }

} // namespace

FormBox* box_form_create(std::string_view title, std::string_view command, int flags)
{
    if (!g_gui.active) return nullptr;
    g_form_hooks.take_down = take_down;
    g_form_hooks.bell = ring;
    std::string name(title);
    // XmDO_NOTHING keeps Motif from taking the shell down when the window manager closes it. The
    // protocol callback below decides instead, since a form whose command is running must stay
    // until that command ends.
    Widget shell = XtVaCreatePopupShell(name.c_str(), xmDialogShellWidgetClass, g_session.toplevel,
                                        XmNallowShellResize, True, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    FormBox* f = form_new(shell, title, command, flags);
    if (!f) {
        // The destroy callback is not attached yet, so on_shell_destroyed does not run for a shell
        // that never got a record.
        XtDestroyWidget(shell);
        return nullptr;
    }
    XtAddCallback(shell, XmNdestroyCallback, on_shell_destroyed, (XtPointer)f);
    Atom del = XmInternAtom(g_session.display, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(shell, del, box_form_on_close, (XtPointer)f);

    FormWidgets w;
    Screen* scr = XtScreen(g_session.toplevel);
    // Created unmanaged, so nothing appears until box_form_show manages it. Without the default
    // position the given one holds: on a screen 1920 pixels wide x is 860, which centres a form
    // 200 pixels wide.
    w.outer = XtVaCreateWidget(f->modal ? "Message" : "menu_bar_form", xmFormWidgetClass, shell, XmNnoResize, True,
                               XmNdefaultPosition, False, XmNx, (Position)(WidthOfScreen(scr) / 2 - 100), XmNy,
                               (Position)100, nullptr);
    Widget holder = w.outer;
    if (!f->modal) {
        // The bottom stays unattached for now, because the button frame it will rest on is made in
        // box_form_show.
        w.scroll = XtVaCreateManagedWidget("scroll", xmScrolledWindowWidgetClass, w.outer, XmNscrollingPolicy,
                                           XmAUTOMATIC, XmNresizable, True, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                           nullptr);
        holder = w.scroll;
    }
    w.column = XtVaCreateManagedWidget("menu_bar_form", xmRowColumnWidgetClass, holder, XmNorientation, XmVERTICAL,
                                       nullptr);
    g_widgets[f] = w;
    return f;
}

int box_form_add_field(FormBox* form, std::string_view label, std::string_view variable, std::string_view type,
                       std::string_view values, std::string_view default_value)
{
    auto it = g_widgets.find(form);
    if (it == g_widgets.end()) return 1;
    FieldPlan plan;
    // The binding comes first, so a refused field leaves no widget behind. The record pointers in
    // the plan stay valid as callback data while the form grows, since its vectors hold the
    // records through unique_ptr.
    if (form_plan_field(*form, variable, type, values, default_value, plan) != 0) return 1;
    Widget column = it->second.column;
    switch (plan.type) {
    case FieldType::enumeration: add_enum(column, label, plan); break;
    case FieldType::message: add_message(column, label); break;
    // The string, int, real and file types share the text field; an unknown type was refused
    // above.
    default: add_text(column, label, plan); break;
    }
    return 0;
}

int box_form_add_separator(FormBox* form)
{
    auto it = g_widgets.find(form);
    if (it == g_widgets.end()) return 1;
    // One etched line with space around it.
    const unsigned char types[5] = {XmNO_LINE, XmNO_LINE, XmSHADOW_ETCHED_IN, XmNO_LINE, XmNO_LINE};
    for (unsigned char t : types)
        XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, it->second.column, XmNseparatorType, t,
                                nullptr);
    return 0;
}

int box_form_show(FormBox* f)
{
    auto it = g_widgets.find(f);
    if (it == g_widgets.end()) return 1;
    const FormWidgets w = it->second;

    Widget frame;
    // A modal form has its buttons as the last row of the column. A non-modal one has them below
    // the scrolled window, so they stay visible while the fields scroll.
    if (f->modal) {
        frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, w.column, nullptr);
    } else {
        frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, w.outer, XmNleftAttachment, XmATTACH_FORM,
                                        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                        XmNresizable, False, nullptr);
        XtVaSetValues(w.scroll, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, frame, nullptr);
    }
    Widget row = XtVaCreateManagedWidget(" frame_form", xmRowColumnWidgetClass, frame, XmNorientation, XmHORIZONTAL,
                                         nullptr);
    const struct {
        int on;
        const char* name;
        XtCallbackProc cb;
    } buttons[] = {{f->ok, "ok", box_form_on_ok}, {f->apply, "Apply", box_form_on_apply},
                   {f->cancel, "cancel", box_form_on_cancel}};
    // The creation flags choose the buttons: FORMBOX_FLAGS gives all three, DIALOGBOX_FLAGS leaves
    // out Apply.
    for (const auto& b : buttons) {
        if (!b.on) continue;
        Widget pb = XtVaCreateManagedWidget(b.name, xmPushButtonWidgetClass, row, nullptr);
        XtAddCallback(pb, XmNactivateCallback, b.cb, (XtPointer)f);
    }

    if (!f->modal) {
        // The scrolled area fits the fields, within 200 pixels of the
        // screen's size; a cut side leaves room for the other's scroll bar.
        XtWidgetGeometry pref{};
        // The column is asked for its preferred size, so the fields have to be added before this
        // call. A column of 300 by 1000 on a 1280 by 1024 screen gives 315 by 1015; the height is
        // cut to 824 and the width grows to 335.
        XtQueryGeometry(w.column, nullptr, &pref);
        Screen* scr = XtScreen(g_session.toplevel);
        int width = pref.width + 15, height = pref.height + 15;
        if (height > HeightOfScreen(scr) - 200) {
            height = HeightOfScreen(scr) - 200;
            width += 20;
        }
        if (width > WidthOfScreen(scr) - 200) {
            width = WidthOfScreen(scr) - 200;
            height += 20;
        }
        XtVaSetValues(w.scroll, XmNwidth, (Dimension)width, XmNheight, (Dimension)height, nullptr);
    }
    // Managing the child of a dialog shell also pops the shell up.
    XtManageChild(w.outer);
    XtRealizeWidget((Widget)f->shell);
    // A non-modal form returns at once and lives on through its callbacks.
    if (!f->modal) return 0;

    disp_set_cursor_all(0);
    // Events are still handled during the wait, so the buttons' callbacks can run and set the
    // result.
    gui_wait_until(loop_answered, nullptr);
    disp_set_cursor_all(2);
    // The answer is taken from the global, not from the record, because closing the form may
    // already have freed that.
    int result = form_loop_result;
    form_loop_result = 0;
    if (result == 0) {
        // Control-C: the dialog goes as if cancelled; the interpreter
        // reports the interruption.
        box_form_press(*f, FormButton::cancel);
        // The cancel has just set the result to -1; clearing it keeps an old answer from being
        // left behind.
        form_loop_result = 0;
        return 2;
    }
    return result == -1 ? 1 : 0;
}

void box_form_forget_all()
{
    // The widgets went with the display, so the handles are dropped without any call to X.
    g_widgets.clear();
    form_forget_all();
}

int box_form_test()
{
    FormBox* f = box_form_create("Ceci est un test", "", TESTDIAG_FLAGS);
    if (!f) return 1;
    // For a message only the label counts: form_plan_field returns 0 before it looks at the
    // variable, the values or the default.
    int status = box_form_add_field(f, "Chaine 1", "", "message", "null", "null");
    std::printf("%d\n", status);
    std::fflush(stdout);
    // The form is modal, so this blocks until the dialog is answered or the wait is interrupted.
    box_form_show(f);
    return 0;
}
