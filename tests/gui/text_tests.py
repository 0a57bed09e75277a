#!/usr/bin/env python3
"""GUI tests that follow a text with a display, as a reader with an X
display does: every line of the README's quick start and of HELP
phasing in its printed order, the display lines (DISP1D, ZM, PH) done as
the text says, on the harness of gui_tests.py. The session cases of
these texts skip the display lines; these run them.

  text_tests.py --bindir DIR --srcdir DIR TEST
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "session"))
import gui_tests as g  # noqa: E402
from gui_tests import check, drag_band, box_widget, poll_values  # noqa: E402
from phase_3d_tests import widget_at  # noqa: E402
import run_case  # noqa: E402

SRC = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SLOW = 300   # seconds for a line of the quick start on a loaded machine


def place_quick_start(s):
    """The fixture FID in HOME, proc1d.g in the data directory, and an
    orvuplot there that keeps the page."""
    shutil.copy(os.path.join(SRC, "tests", "fixtures", "h1-600mhz-s2pul.fid"), s.home)
    os.makedirs(os.path.join(s.data, "macro"), exist_ok=True)
    shutil.copy(os.path.join(SRC, "share", "macro", "proc1d.g"), os.path.join(s.data, "macro"))
    spooler = os.path.join(s.data, "orvuplot")
    with open(spooler, "w") as f:
        f.write('#!/bin/sh\ncp "$1" printed.ps\n')
    os.chmod(spooler, 0o755)


def run_line(s, n, line):
    """Runs one line of the text; it must end (its mark follows it: it
    asked for nothing more) without an error."""
    s.send(line)
    s.send("PRINT '@@ line %d done'" % n)
    s.wait_output(" @@ line %d done\n" % n, timeout=SLOW)
    said = s.since_mark()
    check("***" not in said, "line %d (%s) failed:\n%s" % (n, line, said))


def test_quick_start(s):
    """The README's quick start: proc1d.g, DISP1D 1 opens the 1D window,
    ZM 1 the Zoom Box, where a rubber band over the water line and
    "Zoom  IN" zoom onto it, PH the Phase Box, whose OK keeps the phase;
    then the analysis from ZOOM 0 to PAGE finds the 27 lines on the whole
    spectrum and hands the page to orvuplot, and EXIT ends the run."""
    place_quick_start(s)
    for n, line in enumerate(run_case.example_lines(SRC, "README.md"), 1):
        word = line.split()[0]
        if word == "EXIT":
            s.send(line)
            s.wait_output("Do you want to keep the LOG file?")
            s.send("n")
            continue
        if word == "PH":
            s.send(line)
            box = s.wait_window("Phase Box")
            s.mark = len(s.output())
            widget = widget_at(s, box, 50, 120)
            s.click(widget)
            s.wait_gone("Phase Box")
            s.wait_output(" 0 order =")
            continue
        run_line(s, n, line)
        if word == "DISP1D":
            s.wait_window("1D Display")
        elif word == "ZM":
            box = s.wait_window("Zoom Box")
            _, ax, ay, aw, _ = s.leaves(s.wait_window("1D Display"))[0]
            # The water line, 4.86 ppm, stands at 0.66 of the axis
            # (18.03 to -2.01 ppm).
            drag_band(s, ax, ay, int(aw * 0.62), int(aw * 0.70))
            s.click(box_widget(s, box, 5, 255))
            poll_values(s, ("$ZOOM",), (1,))
            s.send("PRINT (ITOP($ZOOM_1D[1],1,1) > 4.86 & ITOP($ZOOM_1D[2],1,1) < 4.86)")
            s.wait_output(" 1\n")
        elif word == "PEAK":
            check("Number of peak detected :        27" in s.since_mark(), "PEAK: %s" % s.since_mark())
    check(os.path.exists(os.path.join(s.home, "printed.ps")), "no page handed to orvuplot")


def test_phasing_topic(s):
    """HELP phasing from a fresh run: DISP1D 1 shows the README's
    spectrum, and every other line runs after it as printed."""
    place_quick_start(s)
    for n, line in enumerate(run_case.example_lines(SRC, "share/help/phasing.hlp"), 1):
        run_line(s, n, line)
        if line.split()[0] == "DISP1D":
            s.wait_window("1D Display")


TESTS = {
    "quick_start": (test_quick_start, {"program": "orvu-16M", "ends": True}),
    "phasing_topic": (test_phasing_topic, {"program": "orvu-16M"}),
}

if __name__ == "__main__":
    sys.exit(g.main(TESTS))
