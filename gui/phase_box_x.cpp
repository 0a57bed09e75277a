// The Phase Box's widgets: a small panel of step buttons for the two
// orders, OK and Cancel, placed near the right edge of the screen.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <Xm/Xm.h>
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>

#include <cstdint>
#include <cstdio>

#include "gui/phase_box.hpp"
#include "gui/x_session.hpp"

namespace {

struct StepButton {
    const char* label;
    int x;
    float step;
};
constexpr StepButton kSteps[] = {{"-90", 5, -90.0f}, {"-10", 50, -10.0f}, {"-1", 95, -1.0f},
                                 {"+1", 145, 1.0f},  {"+10", 190, 10.0f}, {"+90", 235, 90.0f}};
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];
// Row of each order's buttons and of its label.
constexpr int kOrderRowY[2] = {30, 85};
constexpr int kOrderLabelY[2] = {3, 65};

// Client data of a step button: the order in the high part, the button's
// index in the low.
XtPointer step_data(int order, int index) { return (XtPointer)(intptr_t)(order * 16 + index); }

void on_step(Widget, XtPointer data, XtPointer)
{
    int code = (int)(intptr_t)data;
    box_phase_step(code / 16, kSteps[code % 16].step);
}

void on_ok(Widget, XtPointer, XtPointer)
{
    box_phase_destroy_shell();
    box_phase_end_ok();
}

void on_cancel(Widget, XtPointer, XtPointer)
{
    box_phase_destroy_shell();
    box_phase_end_cancel();
}

void on_close(Widget, XtPointer, XtPointer)
{
    box_phase_destroy_shell();
    box_phase_end_close();
}

Widget push_button(Widget parent, const char* label, int x, int y, int w, int h)
{
    return XtVaCreateManagedWidget(label, xmPushButtonWidgetClass, parent, XmNx, (Position)x, XmNy, (Position)y,
                                   XmNwidth, (Dimension)w, XmNheight, (Dimension)h, XmNrecomputeSize, False,
                                   nullptr);
}

} // namespace

void* box_phase_create_shell()
{
    Display* d = g_session.display;
    static char geometry[32];
    std::snprintf(geometry, sizeof geometry, "+%d+1", WidthOfScreen(XtScreen(g_session.toplevel)) - 435);
    Widget shell = XtVaCreatePopupShell("Phase Box", topLevelShellWidgetClass, g_session.toplevel, XmNgeometry,
                                        geometry, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom size_window = XmInternAtom(d, (char*)"WM_SIZE_WINDOW", False);
    XmRemoveWMProtocols(shell, &size_window, 1);
    Atom del = XmInternAtom(d, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(shell, del, on_close, nullptr);
    Widget work = XtVaCreateManagedWidget("work_area", xmBulletinBoardWidgetClass, shell, XmNwidth, 280,
                                          XmNheight, 155, XmNnoResize, True, XmNresizePolicy, XmRESIZE_NONE,
                                          XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    const char* titles[2] = {"0th Order", "1st Order"};
    for (int order = 0; order < 2; ++order) {
        XtVaCreateManagedWidget(titles[order], xmLabelWidgetClass, work, XmNx, (Position)5, XmNy,
                                (Position)kOrderLabelY[order], nullptr);
        for (int i = 0; i < kStepCount; ++i) {
            Widget b = push_button(work, kSteps[i].label, kSteps[i].x, kOrderRowY[order], 40, 30);
            XtAddCallback(b, XmNactivateCallback, on_step, step_data(order, i));
        }
    }
    XtAddCallback(push_button(work, "OK", 50, 120, 60, 30), XmNactivateCallback, on_ok, nullptr);
    XtAddCallback(push_button(work, "Cancel", 170, 120, 60, 30), XmNactivateCallback, on_cancel, nullptr);
    XtRealizeWidget(shell);
    XtPopup(shell, XtGrabNone);
    XFlush(d);
    return shell;
}

void box_phase_forget()
{
    // A box the lost display ended never had its OK.
    box_phase_undo();
    g_phase_box = PhaseBoxState{};
    g_phase_box_state = 0;
    g_pivot_drawing = 0;
}

void box_phase_destroy_shell()
{
    Widget shell = (Widget)g_phase_box.shell;
    g_phase_box.shell = nullptr;
    if (!shell) return;
    XtDestroyWidget(shell);
    XFlush(g_session.display);
}
