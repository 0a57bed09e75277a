// The 3D Box's widgets: arrows, size, preset and angle buttons, the znot
// scale and Refresh on a bulletin board, at the right edge of the screen
// (beside the Zoom Box when that is open). No local loop: commands keep
// running while it is open.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <Xm/Xm.h>
#include <Xm/ArrowB.h>
#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Scale.h>

#include <cstdint>
#include <cstdio>

#include "gui/box3d.hpp"
#include "gui/x_session.hpp"

namespace {

// Null means closed: this pointer alone decides whether box_3d_open builds a new shell or raises
// the present one.
Widget g_shell = nullptr;
// What the callbacks edit. It is filled afresh only when a new shell is built, so raising an open
// box keeps its slot and its Reset scale.
Box3DState g_state;

using B = Box3DButton;

// The button's number travels inside the callback's data pointer itself, so there is nothing to
// allocate or free; on_button casts it back the same way.
XtPointer button_data(B b) { return (XtPointer)(intptr_t)b; }

// The 3D redraws a button starts stop at a Control-C; one left from the
// idle prompt is not theirs.
void on_button(Widget, XtPointer data, XtPointer)
{
    gui_drop_idle_interrupt();
    box_3d_press(g_state, (B)(intptr_t)data);
}

void on_scale(Widget, XtPointer, XtPointer call)
{
    auto* cb = (XmScaleCallbackStruct*)call;
    if (!cb) return;
    gui_drop_idle_interrupt();
    box_3d_set_znot(g_state, cb->value);
}

// Needs nothing from g_state: each press or scale move has already stored its settings in the
// globals.
void on_refresh(Widget, XtPointer, XtPointer) { gui_run_command("ref3d"); }

void on_close(Widget, XtPointer, XtPointer) { box_3d_close(); }

void label(Widget parent, const char* name, int x, int y)
{
    // The compiler can't check the types in an XtVa list, hence the casts to the resource's own
    // type; the closing nullptr ends the list.
    XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNx, (Position)x, XmNy, (Position)y, nullptr);
}

// With XmNrecomputeSize off the button keeps the given width and height instead of fitting its
// label. The widget is returned so that the caller attaches the callback, which differs for
// Refresh.
Widget push(Widget parent, const char* name, int x, int y, int w, int h)
{
    return XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNx, (Position)x, XmNy, (Position)y,
                                   XmNwidth, (Dimension)w, XmNheight, (Dimension)h, XmNrecomputeSize, False,
                                   nullptr);
}

void button(Widget parent, const char* name, int x, int y, int w, int h, B b)
{
    XtAddCallback(push(parent, name, x, y, w, h), XmNactivateCallback, on_button, button_data(b));
}

void arrow(Widget parent, const char* name, int x, int y, unsigned char direction, B b)
{
    Widget a = XtVaCreateManagedWidget(name, xmArrowButtonWidgetClass, parent, XmNx, (Position)x, XmNy,
                                       (Position)y, XmNarrowDirection, direction, nullptr);
    XtAddCallback(a, XmNactivateCallback, on_button, button_data(b));
}

// g_state must be filled before this runs, since the znot scale takes its starting value from it.
void build(Widget work)
{
    label(work, "Shift", 10, 3);
    arrow(work, "Up", 65, 30, XmARROW_UP, B::up);
    arrow(work, "Down", 65, 70, XmARROW_DOWN, B::down);
    arrow(work, "Left", 30, 50, XmARROW_LEFT, B::left);
    arrow(work, "Right", 100, 50, XmARROW_RIGHT, B::right);
    label(work, "Size", 10, 105);
    button(work, "-10%", 20, 125, 55, 30, B::size_minus);
    button(work, "+10%", 80, 125, 55, 30, B::size_plus);
    button(work, "Reset", 20, 160, 115, 25, B::size_reset);
    label(work, "Prefixed Positions", 10, 200);
    button(work, "F1+F2", 20, 220, 55, 30, B::f1f2);
    button(work, "F1+F3", 80, 220, 55, 30, B::f1f3);
    button(work, "F2+F3", 20, 255, 55, 30, B::f2f3);
    button(work, "F1+2+3", 80, 255, 55, 30, B::f123);
    const char* names[3] = {"Alpha", "Beta", "Gama"};
    const char* steps[4] = {"-10", "-1", "+1", "+10"};
    const int xs[4] = {10, 45, 80, 115};
    // Relies on the enumerators running angle by angle, each as -10, -1, +1, +10: a = 1 and k = 2
    // give alpha_minus10 + 6, which is beta_plus1, at x 80 and y 360. The last row ends at y 430,
    // just above the form at 435.
    for (int a = 0; a < 3; ++a) {
        label(work, names[a], 10, 295 + 45 * a);
        for (int k = 0; k < 4; ++k)
            button(work, steps[k], xs[k], 315 + 45 * a, 30, 25, (B)((int)B::alpha_minus10 + 4 * a + k));
    }
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, work, XmNx, (Position)5, XmNy, (Position)435,
                                          XmNwidth, (Dimension)135, XmNheight, (Dimension)65, XmNshadowType,
                                          XmSHADOW_ETCHED_IN, XmNshadowThickness, 2, nullptr);
    XmString title = XmStringCreateLocalized((char*)"Znot : ");
    Widget scale = XtVaCreateManagedWidget(
        "znot", xmScaleWidgetClass, form, XmNorientation, XmHORIZONTAL, XmNshowValue, True, XmNminimum, 1,
        XmNmaximum, 100, XmNvalue, box_3d_scale_start(g_state.znot), XmNtitleString, title, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // The scale keeps its own copy of the title, so the string is released once the widget exists.
    XmStringFree(title);
    // No drag callback is set, so the outline is redrawn when the slider is let go and not at each
    // step on the way.
    XtAddCallback(scale, XmNvalueChangedCallback, on_scale, nullptr);
    XtAddCallback(push(work, "Refresh", 20, 500, 115, 25), XmNactivateCallback, on_refresh, nullptr);
}

} // namespace

void box_3d_open(int slot)
{
    // Comes before anything that uses the display or the toplevel shell.
    if (!g_gui.active) {
        gui_no_display_message();
        return;
    }
    // Already open: the slot argument is ignored and the box goes on working on the one it was
    // opened with.
    if (g_shell) {
        XtPopup(g_shell, XtGrabNone);
        XRaiseWindow(g_session.display, XtWindow(g_shell));
        XFlush(g_session.display);
        return;
    }
    // Read before build, which needs znot, and before the first draw below.
    g_state = box_3d_initial_state(slot);
    Display* d = g_session.display;
    // Static because the shell is handed a pointer to this text, which must outlive the call. A
    // 1280 wide screen without the Zoom Box gives "+1125+1".
    static char geometry[32];
    std::snprintf(geometry, sizeof geometry, "+%d+1",
                  box_3d_x(WidthOfScreen(XtScreen(g_session.toplevel)), box_zoom_is_open()));
    // XmDO_NOTHING leaves the window manager's close to on_close. If the shell destroyed itself
    // instead, g_shell would go on pointing at a dead widget and the box would count as open.
    g_shell = XtVaCreatePopupShell("3D Box", topLevelShellWidgetClass, g_session.toplevel, XmNgeometry, geometry,
                                   XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom size_window = XmInternAtom(d, (char*)"WM_SIZE_WINDOW", False);
    XmRemoveWMProtocols(g_shell, &size_window, 1);
    Atom del = XmInternAtom(d, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(g_shell, del, on_close, nullptr);
    // The size is fixed whatever the children ask for; the width of 155 has to agree with the
    // offsets in box_3d_x.
    Widget work = XtVaCreateManagedWidget("work_area", xmBulletinBoardWidgetClass, g_shell, XmNwidth, 155,
                                          XmNheight, 540, XmNresizePolicy, XmRESIZE_NONE, XmNmarginWidth, 0,
                                          XmNmarginHeight, 0, nullptr);
    build(work);
    XtRealizeWidget(g_shell);
    XtPopup(g_shell, XtGrabNone);
    // Stores back the values just read, so the view doesn't change; the call is made for the
    // outline, which shows at once what the buttons will turn.
    view3d_set_params(g_state.slot, g_state.alpha, g_state.beta, g_state.gamma, g_state.scale3d, g_state.znot,
                      g_state.offset_x, g_state.offset_y, g_state.offset_z, g_state.cx, g_state.cy, g_state.cz);
    XFlush(d);
}

void box_3d_close()
{
    if (!g_shell) return;
    Widget shell = g_shell;
    // Cleared before the destruction, so that box_3d_is_open already says no while it runs and a
    // nested close returns at once.
    g_shell = nullptr;
    gui_destroy_widget(shell);
    XFlush(g_session.display);
}

bool box_3d_is_open() { return g_shell != nullptr; }

// Drops the pointer without any X call. The widget has to be destroyed elsewhere: if it still
// stood, the next open would build a second box beside it.
void box_3d_forget() { g_shell = nullptr; }
