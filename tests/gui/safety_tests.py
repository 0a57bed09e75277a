#!/usr/bin/env python3
"""GUI tests of what the user or the server can do to the program's
windows behind its back: closing a box while a callback of it waits in a
dialog, and X protocol errors once the display is up. On the harness of
gui_tests.py (its own Xvfb server, xprobe, xdotool); run in the sanitizer
build, a use after free or a leak of a freed widget fails them.

  safety_tests.py --bindir DIR --srcdir DIR TEST
"""
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_tests as g  # noqa: E402
from gui_tests import check, click_ok  # noqa: E402
from form_tests import button_row, text_fields  # noqa: E402
from phase_3d_tests import widget_at  # noqa: E402


def sanitized(path):
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


class CheckedSession(g.Session):
    """The program under valgrind where it is not built with the sanitizers:
    the toolkit's own libraries are not instrumented, and a read of a freed
    widget happens inside them. Any error valgrind finds is the exit status
    99, with its report printed."""

    def _start_program(self, program):
        path = os.path.join(self.bindir, program)
        self.valgrind = shutil.which("valgrind") and not sanitized(path)
        if not self.valgrind:
            return super()._start_program(program)
        supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "x11.supp")
        self.proc = subprocess.Popen(["valgrind", "-q", "--error-exitcode=99", "--leak-check=no",
                                      "--suppressions=" + supp, path],
                                     cwd=self.home, env=self.program_env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=open(os.path.join(self.tmp, "stderr"), "w"))
        self.reader = threading.Thread(target=self._reader, daemon=True)
        self.reader.start()
        self.wait_output("Orvu>", timeout=4 * g.WAIT)

    def close(self):
        status, err = super().close()
        if status == 99 and getattr(self, "valgrind", False):
            print("valgrind:\n" + err)
        return status, err


# main() makes its sessions by this name.
g.Session = CheckedSession


def cancel_dialog(s, dialog):
    # "cancel" is the lowest widget right of "ok".
    leaves = sorted(s.leaves(dialog), key=lambda l: (-l[2], l[1]))
    s.click(leaves[1])


def still_runs(s, word):
    s.send("PRINT %s" % word)
    s.wait_output(" %s" % word)


# ---------------------------------------------------------------- item: closes under a wait

def test_box_closed_while_waiting(s):
    """A button box whose button waits in an input dialog is closed by the
    window manager, first the box itself, then the title bar (which takes
    every box down): the dialog still answers, the box goes once the
    button's command has ended, and the run goes on."""
    s.send("BUTTONBOX Tools Ask print *")
    still_runs(s, "built")
    bar = s.wait_window("orvu")
    for close_what in ("box", "title bar"):
        s.click(s.leaves(bar)[0])
        box = s.wait_window("Tools")
        s.click(s.leaves(box)[0])
        dialog = s.wait_window("Orvu")
        s.x("close", box if close_what == "box" else bar)
        s.wait_gone("Tools")
        cancel_dialog(s, dialog)
        s.wait_gone("Orvu")
        # The cancelled parameter is an error, shown in its box.
        click_ok(s, s.wait_window("Error"))
        s.wait_gone("Error")
        still_runs(s, "after_" + close_what.replace(" ", "_"))
        if close_what == "box":
            # Closed, not gone: the title bar shows it again.
            s.click(s.leaves(bar)[0])
            s.wait_window("Tools")
            s.x("close", s.wait_window("Tools"))
            s.wait_gone("Tools")
    s.wait_gone("orvu")
    # A new box after all that works as before.
    s.send("BUTTONBOX Again Say 'print again' *")
    still_runs(s, "built_again")
    bar = s.wait_window("orvu")
    s.click(s.leaves(bar)[0])
    again = s.wait_window("Again")
    s.mark = len(s.output())
    s.click(s.leaves(again)[0])
    s.wait_output(" again")


def test_box_3d_closed_while_waiting(s):
    """The 3D Box's Refresh fails in 1D and shows its error in a box; the
    3D Box is closed by the window manager meanwhile; ok ends the error,
    the 3D Box is gone and opens again."""
    for line in ("DIM 3", "CHSIZE 4 4 4", "DISP3D 1", "CHECK3D 1", "DIM 1"):
        s.send(line)
    box = s.wait_window("3D Box")
    still_runs(s, "ready")
    refresh = [l for l in s.leaves(box) if (l[1] - s.geom(box)[0], l[2] - s.geom(box)[1]) == (20, 500)]
    check(refresh, "no Refresh button")
    s.click(refresh[0])
    err = s.wait_window("Error")
    s.x("close", box)
    s.wait_gone("3D Box")
    click_ok(s, err)
    s.wait_gone("Error")
    still_runs(s, "after")
    s.send("DIM 3 CHECK3D 1")
    s.wait_window("3D Box")
    still_runs(s, "reopened")


# ---------------------------------------------------------------- X errors after the start

def xdo_window(s, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=s.env, check=True, timeout=g.WAIT)


def test_resize_too_large(s):
    """The 1D window made 40000 pixels wide from outside: the server cannot
    hold a picture that wide; the window keeps its old picture, says so,
    and draws on."""
    for line in ("DIM 1", "CHSIZE 1000", "ZERO", "SETVAL 500 1", "DISP1D 1"):
        s.send(line)
    shell = s.wait_window("1D Display")
    still_runs(s, "shown")
    xdo_window(s, "windowsize", shell, 40000, 300)
    s.wait_output("*** The display window is too large for the server: its picture keeps 587 x 293 pixels")
    check(s.geom(shell)[2:] == (40000, 300), "the window was not resized: %s" % (s.geom(shell),))
    s.send("MULT 2")
    still_runs(s, "drawn")
    check("X error" not in s.output(), "the redraw failed:\n" + s.output())
    s.send("PRINT $DISP1D")
    s.wait_output(" 1\n")


# Each display: its switch, the window's name, what redraws it.
DISPLAYS = (
    ("DIM 1 CHSIZE 100 ZERO SETVAL 50 1", "DISP1D", "1D Display", "MULT 2"),
    ("DIM 2 CHSIZE 16 16 ZERO SETVAL 8 8 1", "DISP2D", "2D Display", "MULT 2"),
    ("DIM 2 CHSIZE 16 16 ZERO SETVAL 8 8 1", "CDISP2D", "Contour Plot", "MULT 2"),
    ("DIM 3 CHSIZE 4 4 4 ZERO SETVAL 2 2 2 1", "DISP3D", "3D Display", "REF3D"),
)


def test_window_destroyed(s):
    """A display window destroyed by another client is forgotten as if it
    had been closed: its switch is off, the redraw that follows works, and
    the switch opens a new window."""
    for data, switch, name, redraw in DISPLAYS:
        s.send(data)
        s.send("%s 1" % switch)
        shell = s.wait_window(name)
        still_runs(s, "open_" + switch)
        xdo_window(s, "windowclose", shell)
        s.wait_gone(name)
        # The redraw straight after the destruction.
        s.send(redraw)
        s.send("PRINT $%s" % switch)
        s.wait_output(" 0\n")
        still_runs(s, "after_" + switch)
        s.send("%s 1" % switch)
        s.wait_window(name)
        s.send(redraw)
        still_runs(s, "again_" + switch)
        s.send("%s 0" % switch)
        s.wait_gone(name)


def test_window_destroyed_while_drawing(s):
    """A macro redraws the 1D window over and over, taking no events, when
    another client destroys the window: the next redraw meets the error,
    the window is closed, the command fails and the macro unwinds."""
    with open(os.path.join(s.home, "draw.g"), "w") as f:
        f.write("\n".join(["FOR i = 1 TO 10000000", "SETVAL 500 $i", "ENDFOR", "PRINT never"]) + "\n")
    for line in ("DIM 1", "CHSIZE 1000", "REFMACRO 1", "DISP1D 1"):
        s.send(line)
    shell = s.wait_window("1D Display")
    still_runs(s, "shown")
    s.send("@draw.g")
    s.wait_read()
    xdo_window(s, "windowclose", shell)
    s.wait_output("*** Error in processing command : SETVAL")
    out = s.since_mark()
    at = 0
    for line in ("***X error on a display window: the window is closed",
                 " *** Aborting execution of command file : draw.g", " *** Error in processing command : SETVAL"):
        found = out.find(line, at)
        check(found >= 0, "no %r:\n%s" % (line, out))
        at = found + len(line)
    s.send("PRINT $DISP1D")
    s.wait_output(" 0\n")
    s.send("DISP1D 1")
    s.wait_window("1D Display")
    still_runs(s, "again")
    check(" never" not in s.output(), "the macro went on")


def test_box_destroyed(s):
    """A box whose window another client destroyed is closed as by the
    window manager, an input dialog ends as cancelled: a button box is shown again from the title bar with
    working buttons, the title bar's destruction takes the boxes down as
    CLOSEBUTTON does, the 3D Box opens again."""
    s.send("BUTTONBOX Tools Fit 'print fit' Ask print *")
    still_runs(s, "built")
    bar = s.wait_window("orvu")
    s.click(s.leaves(bar)[0])
    # An input dialog that can no longer be answered is cancelled.
    s.click(s.leaves(s.wait_window("Tools"))[1])
    xdo_window(s, "windowclose", s.wait_window("Orvu"))
    click_ok(s, s.wait_window("Error"))
    s.wait_gone("Error")
    xdo_window(s, "windowclose", s.wait_window("Tools"))
    s.wait_gone("Tools")
    still_runs(s, "box_gone")
    s.click(s.leaves(bar)[0])
    tools = s.wait_window("Tools")
    s.mark = len(s.output())
    s.click(s.leaves(tools)[0])
    s.wait_output(" fit")
    xdo_window(s, "windowclose", bar)
    s.wait_gone("orvu")
    s.wait_gone("Tools")
    still_runs(s, "bar_gone")
    s.send("CLOSEBUTTON")
    s.send("BUTTONBOX Again Say 'print again' *")
    still_runs(s, "built_again")
    s.click(s.leaves(s.wait_window("orvu"))[0])
    s.wait_window("Again")

    # The 3D Box destroyed while a macro waits at the terminal, taking no
    # events: its CHECK3D meets the window first, fails, and the box is
    # closed; the next CHECK3D opens it.
    with open(os.path.join(s.home, "ask.g"), "w") as f:
        f.write("MULT\nCHECK3D 1\nPRINT never\n")
    s.send("DIM 3 CHSIZE 4 4 4 DISP3D 1 CHECK3D 1")
    box = s.wait_window("3D Box")
    s.send("@ask.g")
    s.wait_output("multiply data-set by a scalar")
    xdo_window(s, "windowclose", box)
    s.wait_gone("3D Box")
    s.send("1")
    s.wait_output("***X error on a window: the window is closed")
    s.wait_output("*** Error in processing command : CHECK3D")
    s.send("CHECK3D 1")
    s.wait_window("3D Box")
    still_runs(s, "box_3d_again")
    out = s.output()
    check("X error: " not in out and " never" not in out, "an X error was reported, or the macro went on:\n" + out)


# How often the Alert is destroyed before it is mapped: the errors of its
# making then arrive ahead of the news of its destruction, in most tries
# but not in all.
ALERT_TRIES = 8


def test_alert_destroyed(s):
    """An Alert whose window another client destroys ends as if answered,
    without an X error, and the macro that showed it goes on: whether the
    window goes once it is on the screen or the moment it is made, before
    the program has even mapped it."""
    with open(os.path.join(s.home, "alert.g"), "w") as f:
        f.write("ALERT hello\nPRINT went_on\n")
    for when in ["shown"] + ["made"] * ALERT_TRIES:
        s.mark = len(s.output())
        if when == "made":
            killer = subprocess.Popen([os.path.join(s.bindir, "tests", "xprobe"), "destroy-new"], env=s.env,
                                      stdout=subprocess.PIPE, text=True)
            check(killer.stdout.readline().strip() == "ready", "xprobe destroy-new did not start")
        s.send("@alert.g")
        if when == "made":
            killer.wait(timeout=g.WAIT)
        else:
            xdo_window(s, "windowclose", s.wait_window("Alert"))
        s.wait_output("Orvu>")
        out = s.since_mark()
        check(" went_on" in out and "X error" not in out,
              "an Alert destroyed once %s failed:\n%s" % (when, out))
        s.wait_gone("Alert")


def test_window_too_large(s):
    """A stacked plot of 1000 x 1000 cm asks for a 32767 x 32767 window,
    whose picture a server with 1 GB cannot hold: STPL fails with "Unable
    to open window" and the run goes on."""
    for line in ("DIM 2", "CHSIZE 16 16", "ZERO", "SETVAL 8 8 1", "CX 1000", "CY 1000", "STPL *S"):
        s.send(line)
    s.wait_output("*** Unable to open window")
    s.wait_output("Error in processing command : STPL")
    still_runs(s, "after")
    check(not s.find("Stacked Plot"), "the window stayed")


# ---------------------------------------------------------------- boxes opened again

def shown_again(s, name, open_it, close_it, modal=False):
    """Opens a box, closes it, opens it again: the second one is drawn
    from scratch, every label of it exposed. A modal box drops typed lines
    while it is up."""
    box = open_it()
    if not modal:
        still_runs(s, "open")
    close_it(box)
    s.wait_gone(name)
    still_runs(s, "closed")
    return open_it()


def test_reopen_zoom(s):
    """The Zoom Box opened, closed by ZM 0 and by the window manager, and
    opened again over 1D data, then its Dim menu used: each box draws its
    Dim menu afresh and DIM moves the menu's choice."""
    for line in ("DIM 1", "CHSIZE 256", "ONE", "DISP1D 1"):
        s.send(line)
    s.wait_window("1D Display")

    def open_it():
        s.send("ZM 1")
        return s.wait_window("Zoom Box")
    box = shown_again(s, "Zoom Box", open_it, lambda box: s.send("ZM 0"))
    s.x("close", box)
    s.wait_gone("Zoom Box")
    box = open_it()
    still_runs(s, "shown")
    # The menu's own choice of 2D.
    pick(s, g.box_widget(s, box, 15, 360), 1)
    g.poll_values(s, ("$DIM",), (2,))
    # A box opened in 2D moves its menu's choice from 1D as it opens.
    for dim in (2, 1):
        s.send("DIM %d" % dim)
        shown_again(s, "Zoom Box", open_it, lambda box: s.send("ZM 0"))
        still_runs(s, "dim_%d" % dim)


def test_reopen_3d(s):
    """The 3D Box closed by CHECK3D 0 and opened again, then closed by the
    window manager and opened again."""
    for line in ("DIM 3", "CHSIZE 4 4 4", "ONE", "DISP3D 1"):
        s.send(line)
    s.wait_window("3D Display")

    def open_it():
        s.send("CHECK3D 1")
        return s.wait_window("3D Box")
    shown_again(s, "3D Box", open_it, lambda box: s.send("CHECK3D 0"))
    shown_again(s, "3D Box", open_it, lambda box: s.x("close", box))
    still_runs(s, "shown")


def test_reopen_phase(s):
    """The Phase Box left by Cancel and by ok, and opened again."""
    for line in ("DIM 1", "CHSIZE 256", "ITYPE 1", "ONE", "DISP1D 1"):
        s.send(line)
    s.wait_window("1D Display")

    def open_it():
        s.send("PH")
        return s.wait_window("Phase Box")
    box = shown_again(s, "Phase Box", open_it, lambda box: s.click(widget_at(s, box, 170, 120)),
                      modal=True)
    s.click(widget_at(s, box, 50, 120))
    s.wait_gone("Phase Box")
    still_runs(s, "phased")


def test_reopen_buttons(s):
    """A button box shown from the title bar, closed by the window manager
    and shown again; its button still runs its command."""
    s.send("BUTTONBOX Tools Fit 'print fit' *")
    still_runs(s, "built")
    bar = s.wait_window("orvu")

    def open_it():
        s.click(s.leaves(bar)[0])
        return s.wait_window("Tools")
    box = shown_again(s, "Tools", open_it, lambda box: s.x("close", box))
    s.mark = len(s.output())
    s.click(s.leaves(box)[0])
    s.wait_output(" fit")


def pick(s, menu, entry):
    """Posts an option menu by a click on its button and clicks its entry
    number entry, counted from the top. The button is a gadget, found by
    clicking along the menu from the left until the pulldown shows."""
    root = int(s.x("root"))
    before = set(s.leaves(root))
    _, mx, my, mw, mh = menu
    entries = []
    for dx in range(10, mw, 20):
        g.xdo(s, "mousemove", mx + dx, my + mh // 2)
        time.sleep(0.1)
        g.xdo(s, "click", "1")
        deadline = time.time() + 0.5
        while not entries and time.time() < deadline:
            entries = [l for l in s.leaves(root) if l not in before]
            time.sleep(0.05)
        if entries:
            break
    check(entries, "the menu did not show")
    # A click that comes at once after the menu is posted can reach it
    # before it takes the pointer.
    time.sleep(0.5)
    s.click(sorted(entries, key=lambda l: l[2])[entry])


def test_reopen_form(s):
    """A form with a choice closed by the window manager and made again;
    its Apply runs with the choice the form opened with; the choice made
    in its menu, the form hidden and shown again (all of it redrawn), its
    Apply runs with the new choice."""
    def open_it():
        s.send("FORMBOX One 'print ($w;$k)' Width real w 3 Kind enum a,,b k b *")
        return s.wait_window("One")
    form = shown_again(s, "One", open_it, lambda form: s.x("close", form))
    s.mark = len(s.output())
    s.click(button_row(s, form)[1])
    s.wait_output(" 3 b")
    # The option menu: the wide leaf below the text field (not a scroll bar).
    field = text_fields(s, form)[0]
    menu = [l for l in s.leaves(form) if l[2] > field[2] and l[3] > 100 and l[4] > 25]
    check(len(menu) == 1, "no option menu in %s" % s.leaves(form))
    pick(s, menu[0], 0)
    xdo_window(s, "windowunmap", "--sync", form)
    xdo_window(s, "windowmap", "--sync", form)
    still_runs(s, "shown")
    s.mark = len(s.output())
    s.click(button_row(s, form)[1])
    s.wait_output(" 3 a")


TESTS = {
    # "status": 1: a command of the run fails on purpose (a cancelled
    # parameter, Refresh in 1D, REF3D after its window went, the unwound
    # macro, CHECK3D, STPL), so the piped run ends with 1.
    "box_closed_while_waiting": (test_box_closed_while_waiting, {"status": 1}),
    "box_3d_closed_while_waiting": (test_box_3d_closed_while_waiting, {"status": 1}),
    "resize_too_large": (test_resize_too_large, {}),
    "window_destroyed": (test_window_destroyed, {"status": 1}),
    "window_destroyed_while_drawing": (test_window_destroyed_while_drawing, {"status": 1}),
    "box_destroyed": (test_box_destroyed, {"status": 1}),
    "alert_destroyed": (test_alert_destroyed, {}),
    "window_too_large": (test_window_too_large, {"server_memory": 1 << 30, "status": 1}),
    "reopen_zoom": (test_reopen_zoom, {}),
    "reopen_3d": (test_reopen_3d, {}),
    "reopen_phase": (test_reopen_phase, {}),
    "reopen_buttons": (test_reopen_buttons, {}),
    "reopen_form": (test_reopen_form, {}),
}

if __name__ == "__main__":
    sys.exit(g.main(TESTS))
