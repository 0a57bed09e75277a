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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_tests as g  # noqa: E402
from gui_tests import check, click_ok  # noqa: E402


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


TESTS = {
    "box_closed_while_waiting": (test_box_closed_while_waiting, {}),
    "box_3d_closed_while_waiting": (test_box_3d_closed_while_waiting, {}),
}

if __name__ == "__main__":
    sys.exit(g.main(TESTS))
