// The X session: the connection, the toolkit loop with standard input as
// one of its sources, the gate's hooks, the busy cursor and the one local
// event loop that every wait for the user goes through.
// gui.hpp before the X headers: Xutil.h defines ZoomState as a macro.
#include "gui/gui.hpp"

#include <signal.h>
#include <unistd.h>

#include <Xm/Xm.h>
#include <Xm/Protocols.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <string>

#include "gui/display_params.hpp"
#include "gui/gate.hpp"
#include "gui/mouse.hpp"
#include "gui/x_session.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"
#include "lang/msg.hpp"
#include "lang/startup.hpp"
#include "lang/system.hpp"

GuiSession g_session;

void gui_close_all_boxes();

namespace {

int gate_execute(std::string_view line) { return execute_command(line); }
void gate_bell()
{
    if (g_session.display) XBell(g_session.display, 100);
}
// A piped run that saw a failure says so, display or not.
void gate_quit() { sys_exit(sys_run_status()); }

// Every complete line read so far is one command, typed at the terminal:
// dialog mode is off while it runs. A line that a wait drops changes
// nothing, so the command the wait belongs to goes on as it began.
void run_typed_lines(bool partial)
{
    std::string line;
    while (input_take_stdin_line(line, partial)) {
        if (g_gate.busy) {
            gui_run_command(line);
            continue;
        }
        const int mode = g_gui.dialog_mode;
        g_journal.printed = 1;
        g_gui.dialog_mode = 0;
        gui_run_command(line);
        g_gui.dialog_mode = mode;
    }
}

// The end of standard input ends the run as the terminal loop does, once
// no local loop waits for the user.
void end_of_input_if_free()
{
    if (!g_session.stdin_ended || g_gate.busy) return;
    run_typed_lines(true);
    main_end_of_input();
}

void on_stdin_input(XtPointer, int*, XtInputId*)
{
    char buf[4096];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // A closed or broken descriptor stays readable for ever: stop
        // watching it.
        XtRemoveInput(g_session.stdin_id);
        g_session.stdin_id = 0;
        g_session.stdin_ended = true;
        end_of_input_if_free();
        return;
    }
    input_feed_stdin(std::string_view(buf, (size_t)n));
    run_typed_lines(false);
}

void on_toplevel_close(Widget, XtPointer, XtPointer) { gui_close_all_boxes(); }

// Control-C does not wake the toolkit: look at the flag now and then.
void poll_tick(XtPointer data, XtIntervalId*)
{
    *(XtIntervalId*)data = 0;
}

// While the toolkit starts, its fatal errors and those of the connection
// jump back to the start instead of ending the process, and the run goes
// on without graphics. Nothing between the jump and its target owns
// anything that would need destroying.
jmp_buf toolkit_start_failed;

[[noreturn]] void abandon_toolkit_start() { longjmp(toolkit_start_failed, 1); }
// Xt declares its error handlers noreturn in their very type.
__attribute__((noreturn)) void on_toolkit_error(String) { abandon_toolkit_start(); }
__attribute__((noreturn)) void on_toolkit_error_msg(String, String, String, String, String*, Cardinal*)
{
    abandon_toolkit_start();
}
int on_x_error(Display*, XErrorEvent*) { abandon_toolkit_start(); }

// After the start an error is noted for the drawing that caused it; Xlib
// would end the process.
constexpr size_t kErrorNotesMax = 64;
std::vector<XErrorNote> g_error_notes;
std::vector<Window> g_dead_windows;
bool window_is_dead(XID id)
{
    return std::find(g_dead_windows.begin(), g_dead_windows.end(), id) != g_dead_windows.end();
}
int on_x_error_running(Display*, XErrorEvent* e)
{
    if (window_is_dead(e->resourceid)) return 0;
    // The newest errors are the ones still to be looked at.
    if (g_error_notes.size() >= kErrorNotesMax) g_error_notes.erase(g_error_notes.begin());
    g_error_notes.push_back({e->serial, e->resourceid, e->error_code});
    return 0;
}
int on_x_io_error(Display*) { abandon_toolkit_start(); }

void note_dead_tree(Widget w)
{
    if (XtIsRealized(w)) gui_note_dead_window(XtWindow(w));
    if (!XtIsComposite(w)) return;
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(w, XtNchildren, &kids, XtNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) note_dead_tree(kids[i]);
}

// A shell window of the program that the toolkit still knows was destroyed
// by another client: the errors that its widgets' windows still give are
// dropped, and the shell is closed as the window manager's close would.
XtEventDispatchProc g_destroy_dispatch = nullptr;
Boolean on_destroy_notify(XEvent* e)
{
    Widget w = XtWindowToWidget(e->xany.display, e->xdestroywindow.window);
    if (w && XtIsShell(w) && e->xdestroywindow.window == e->xdestroywindow.event) gui_close_destroyed_shell(w);
    return g_destroy_dispatch ? g_destroy_dispatch(e) : False;
}

// Opens the display and builds on it the application context and the
// title-bar shell; false when the toolkit or the connection failed.
bool start_toolkit()
{
    static char name[] = "orvu";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    XtAppSetErrorHandler(app, on_toolkit_error);
    XtAppSetErrorMsgHandler(app, on_toolkit_error_msg);
    XtDisplayInitialize(app, display, name, "DArare", nullptr, 0, &argc, argv);
    // Lets a test take the path of a toolkit that fails on a good display.
    if (std::getenv("ORVU_TEST_TOOLKIT_FAILS"))
        XtAppErrorMsg(app, "testFailure", "start", "OrvuTest", "toolkit start made to fail", nullptr, nullptr);
    Arg args[4];
    XtSetArg(args[0], XmNallowShellResize, True);
    XtSetArg(args[1], XmNgeometry, "+1+1");
    XtSetArg(args[2], XmNargc, argc);
    XtSetArg(args[3], XmNargv, argv);
    Widget toplevel = XtAppCreateShell(nullptr, "DArare", applicationShellWidgetClass, display, args, 4);
    XtVaSetValues(toplevel, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom del = XmInternAtom(display, (char*)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(toplevel, del, on_toplevel_close, nullptr);
    // Errors of the requests above arrive while the handlers still hold.
    XSync(display, False);
    XtAppSetErrorHandler(app, nullptr);
    XtAppSetErrorMsgHandler(app, nullptr);
    g_session.app_context = app;
    g_session.display = display;
    g_session.toplevel = toplevel;
    g_destroy_dispatch = XtSetEventDispatcher(display, DestroyNotify, on_destroy_notify);
    return true;
}

// Once the display is up, a lost connection jumps back to the innermost
// gui_watch_connection: Xlib ends the process when its handler returns.
jmp_buf* connection_watch = nullptr;
int on_connection_lost(Display*)
{
    if (connection_watch) longjmp(*connection_watch, 1);
    return 0;
}

// While the connection lives a write to it after the server has gone is
// an I/O error, not a signal that ends the process. Caught, not ignored:
// programs started meanwhile get SIGPIPE's default action back.
extern "C" void on_broken_pipe(int) {}
struct sigaction pipe_action;   // SIGPIPE's action before the display was opened

// One connection for the whole run, made here: a second one may be
// refused by a busy server, and the toolkit would end the program over
// it. A connection that fails half way is left unused.
bool open_display_and_toolkit()
{
    struct sigaction broken_pipe = {};
    broken_pipe.sa_handler = on_broken_pipe;
    sigaction(SIGPIPE, &broken_pipe, &pipe_action);
    XErrorHandler x_handler = XSetErrorHandler(on_x_error);
    XIOErrorHandler io_handler = XSetIOErrorHandler(on_x_io_error);
    volatile bool ok = false;
    if (!setjmp(toolkit_start_failed)) ok = start_toolkit();
    XSetErrorHandler(ok ? on_x_error_running : x_handler);
    XSetIOErrorHandler(ok ? on_connection_lost : io_handler);
    if (!ok) sigaction(SIGPIPE, &pipe_action, nullptr);
    return ok;
}

// The connection is gone: everything that names an X resource is dropped
// without another call to X, and the run goes on as one without a display.
// The waits and the gate that the jump left half way are reset too.
void forget_display()
{
    sigaction(SIGPIPE, &pipe_action, nullptr);
    g_gui = GuiFlags{};
    g_session = GuiSession{};
    g_gate.busy = 0;
    g_boxes = BoxLists{};
    g_windows = DisplayWindows{};
    for (int DisplayParams::*on : {&DisplayParams::disp1d, &DisplayParams::disp2d, &DisplayParams::cdisp2d,
                                   &DisplayParams::disp3d})
        g_display.*on = 0;
    g_disp = DisplayContext{};
    g_mouse = MouseState{};
    box_zoom_forget();
    box_3d_forget();
    box_phase_forget();
    box_dialogs_forget();
    box_form_forget_all();
    g_error_notes.clear();
    g_dead_windows.clear();
    msg_print("*** The connection to the display is lost");
}

} // namespace

void gui_no_display_message() { term_line("Orvu cannot open the display on X server"); }

int gui_open_session()
{
    // A test driver may have put its own executor in front of the interpreter.
    if (!g_gate.hooks.execute) g_gate.hooks.execute = gate_execute;
    if (!g_gate.hooks.bell) g_gate.hooks.bell = gate_bell;
    if (!g_gate.hooks.quit) g_gate.hooks.quit = gate_quit;
    if (!open_display_and_toolkit()) {
        term_line(std::string("Orvu cannot open the display on X server ") + XDisplayName(nullptr));
        g_gui.dialog_mode = 0;
        return 0;
    }
    g_gui.active = 1;
    g_gui.dialog_mode = 1;

    g_session.title_bar = nullptr;
    g_session.last_box_shell = nullptr;
    g_session.toplevel_realised = 0;
    g_boxes = BoxLists{};
    g_gate.busy = 0;

    input_set_raw_stdin(true);
    g_session.stdin_id = XtAppAddInput(g_session.app_context, 0, (XtPointer)XtInputReadMask, on_stdin_input, nullptr);
    // The colour table, the cursors and the font: the first requests after
    // the start, on a connection that may already be going.
    return gui_watch_connection(disp_init_display) ? 1 : 0;
}

bool gui_watch_connection(void (*run)())
{
    jmp_buf here;
    jmp_buf* outer = connection_watch;
    connection_watch = &here;
    if (setjmp(here)) {
        connection_watch = outer;
        forget_display();
        return false;
    }
    run();
    connection_watch = outer;
    return true;
}

void gui_main_loop()
{
    for (;;) {
        XtAppProcessEvent(g_session.app_context, XtIMAll);
        end_of_input_if_free();
    }
}

namespace {

void on_pending_destroyed(Widget w, XtPointer, XtPointer);

std::vector<PendingTakeDown>::iterator pending_entry(Widget w)
{
    auto& list = g_session.pending;
    return std::find_if(list.begin(), list.end(), [w](const PendingTakeDown& p) { return p.widget == w; });
}

// Off the screen without touching its windows, which a callback of it on
// the stack may still use.
void hide(Widget w)
{
    if (!XtIsRealized(w)) return;
    if (!XtIsShell(w)) {
        XtUnmapWidget(w);
        return;
    }
    XtPopdown(w);
    if (XtIsWMShell(w)) XWithdrawWindow(XtDisplay(w), XtWindow(w), XScreenNumberOfScreen(XtScreen(w)));
    else XtUnmapWidget(w);
}

void put_off(Widget w, bool destroy)
{
    auto it = pending_entry(w);
    if (it != g_session.pending.end()) {
        it->destroy = it->destroy || destroy;
    } else {
        g_session.pending.push_back({w, destroy});
        // Taken down some other way meanwhile: nothing is left to do.
        XtAddCallback(w, XtNdestroyCallback, on_pending_destroyed, nullptr);
    }
    hide(w);
}

void on_pending_destroyed(Widget w, XtPointer, XtPointer)
{
    auto it = pending_entry(w);
    if (it != g_session.pending.end()) g_session.pending.erase(it);
}

void take_down_pending()
{
    while (!g_session.pending.empty()) {
        PendingTakeDown p = g_session.pending.front();
        g_session.pending.erase(g_session.pending.begin());
        XtRemoveCallback(p.widget, XtNdestroyCallback, on_pending_destroyed, nullptr);
        if (p.destroy) XtDestroyWidget(p.widget);
        else if (XtIsRealized(p.widget)) XtUnrealizeWidget(p.widget);
    }
}

// Brackets every local event loop; the outermost one's end takes down
// what was put off meanwhile.
void enter_loop() { g_session.wait_depth += 1; }
void leave_loop()
{
    if (--g_session.wait_depth == 0) take_down_pending();
}

} // namespace

void gui_destroy_widget(Widget w)
{
    if (!w) return;
    if (g_session.wait_depth > 0) put_off(w, true);
    else XtDestroyWidget(w);
}

void gui_unrealise_shell(Widget shell)
{
    if (!shell) return;
    if (g_session.wait_depth > 0) put_off(shell, false);
    else if (XtIsRealized(shell)) XtUnrealizeWidget(shell);
}

void gui_keep_shell(Widget shell)
{
    auto it = pending_entry(shell);
    if (it == g_session.pending.end() || it->destroy) return;
    XtRemoveCallback(shell, XtNdestroyCallback, on_pending_destroyed, nullptr);
    g_session.pending.erase(it);
}

unsigned long gui_request_mark() { return g_gui.active ? NextRequest(g_session.display) : 0; }

bool gui_errors_since(unsigned long mark, std::vector<XErrorNote>* errors, bool drop_older)
{
    if (!g_gui.active) return false;
    Display* d = g_session.display;
    // A round trip only when a request since the mark may still be unanswered.
    if (NextRequest(d) > mark && LastKnownRequestProcessed(d) + 1 < NextRequest(d)) XSync(d, False);
    bool any = false;
    std::vector<XErrorNote> kept;
    for (const XErrorNote& n : g_error_notes) {
        // An error that came in before the news that another client had
        // destroyed its window: the window is closed by now, and the error
        // goes as the later ones on it do.
        if (window_is_dead(n.resource)) continue;
        if (n.serial < mark) {
            if (!drop_older) kept.push_back(n);
            continue;
        }
        any = true;
        if (errors) errors->push_back(n);
    }
    g_error_notes = std::move(kept);
    return any;
}

void gui_close_destroyed_shell(Widget shell)
{
    note_dead_tree(shell);
    Display* d = XtDisplay(shell);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.display = d;
    close.xclient.window = XtWindow(shell);
    close.xclient.message_type = XmInternAtom(d, (char*)"WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long)XmInternAtom(d, (char*)"WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    // Outside the toolkit's own dispatch nothing would put off what the
    // close destroys until the protocol handler has returned: this does.
    enter_loop();
    XtDispatchEventToWidget(shell, &close);
    leave_loop();
}

void gui_note_dead_window(Window w)
{
    if (w && std::find(g_dead_windows.begin(), g_dead_windows.end(), w) == g_dead_windows.end())
        g_dead_windows.push_back(w);
}

std::string gui_error_text(int code)
{
    char text[128] = "";
    if (g_gui.active) XGetErrorText(g_session.display, code, text, sizeof text);
    return text;
}

bool gui_wait_until(bool (*done)(void*), void* data)
{
    if (!g_gui.active) return false;
    int saved = g_gate.busy;
    g_gate.busy = 1;
    enter_loop();
    bool ok = true;
    XtIntervalId tick = 0;
    while (!done(data)) {
        if (g_interrupt) {
            ok = false;
            break;
        }
        if (!tick) tick = XtAppAddTimeOut(g_session.app_context, 200, poll_tick, &tick);
        XtAppProcessEvent(g_session.app_context, XtIMAll);
    }
    if (tick) XtRemoveTimeOut(tick);
    leave_loop();
    g_gate.busy = saved;
    return ok;
}

void gui_take_pending_events()
{
    if (!g_gui.active) return;
    enter_loop();
    while (XtAppPending(g_session.app_context)) XtAppProcessEvent(g_session.app_context, XtIMAll);
    leave_loop();
}

namespace {

void define_cursor(Widget w, Cursor c)
{
    if (w && XtIsRealized(w)) {
        if (c) XDefineCursor(g_session.display, XtWindow(w), c);
        else XUndefineCursor(g_session.display, XtWindow(w));
    }
}

void busy_cursor(Cursor c)
{
    if (!g_gui.active) return;
    if (g_session.toplevel_realised) define_cursor(g_session.toplevel, c);
    for (void* s : g_boxes.realised) define_cursor((Widget)s, c);
    for (void* s : g_boxes.forms) define_cursor((Widget)s, c);
    XFlush(g_session.display);
}

} // namespace

void gui_busy_cursor_on() { busy_cursor(g_disp.watch_cursor); }
void gui_busy_cursor_off() { busy_cursor(0); }

std::string disp_graphics_name() { return "X Windows 11"; }
