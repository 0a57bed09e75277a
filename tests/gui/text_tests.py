#!/usr/bin/env python3
"""GUI tests that follow a text with a display, as a reader with an X
display does: every line of the README's quick start and of HELP
phasing in its printed order, the display lines (DISP1D, ZM, PH) done as
the text says, on the harness of gui_tests.py. The session cases of
these texts skip the display lines; these run them. HELP DISP2D's
colours are read against the image drawn.

  text_tests.py --bindir DIR --srcdir DIR TEST
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "session"))
import gui_tests as g  # noqa: E402
from gui_tests import check, drag_band, box_widget, poll_values, area_pixels  # noqa: E402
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
    # What the line prints counts from where it was sent: a fast line may
    # print before its mark is sent, which would otherwise move the mark
    # past its output.
    start = s.mark
    s.send("PRINT '@@ line %d done'" % n)
    s.mark = start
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


# The colour a pixel ("rrggbb") shows: black, or the nearest of the six
# hues of full saturation.
HUES = {"red": 0, "yellow": 60, "green": 120, "cyan": 180, "blue": 240, "magenta": 300}


def colour_name(pixel):
    r, g, b = (int(pixel[i:i + 2], 16) / 255 for i in (0, 2, 4))
    top, low = max(r, g, b), min(r, g, b)
    if top < 0.1:
        return "black"
    if top - low < 0.1:
        return "grey"
    if top == r:
        hue = 60 * ((g - b) / (top - low)) % 360
    elif top == g:
        hue = 60 * ((b - r) / (top - low)) + 120
    else:
        hue = 60 * ((r - g) / (top - low)) + 240
    return min(HUES, key=lambda n: min(abs(hue - HUES[n]), 360 - abs(hue - HUES[n])))


# Values drawn with $ABSMAX 32, so 1/32 of $ABSMAX/SCALE is 1 at SCALE 1:
# (value, SCALE, SIGN, the colour drawn). The first seven stand in the
# order HELP DISP2D names their colours.
LEVELS = [
    (1.5, 1, 0, "blue"), (16, 1, 0, "cyan"), (32, 1, 0, "green"),
    (-1.5, 1, 0, "magenta"), (-16, 1, 0, "red"), (-32, 1, 0, "yellow"), (0.9, 1, 0, "black"),
    (-0.9, 1, 0, "black"), (100, 1, 0, "green"), (-100, 1, 0, "yellow"),
    (8, 2, 0, "cyan"), (16, 2, 0, "green"), (-8, 2, 0, "red"), (0.4, 2, 0, "black"),
    (16, 1, 1, "cyan"), (-16, 1, 1, "black"), (16, 1, -1, "black"), (-16, 1, -1, "red"),
]


def test_disp2d_colours(s):
    """HELP DISP2D names the colours of the image's levels in the order
    they are drawn for growing positive values, then negative ones, then
    near 0; each value is drawn in the colour the table gives it, with
    SCALE and SIGN."""
    with open(os.path.join(SRC, "share", "help", "disp2d.hlp")) as f:
        told = re.findall(r"\b(%s)\b" % "|".join(list(HUES) + ["black"]), f.read())
    values = sorted({v for v, _, _, _ in LEVELS}, key=[v for v, _, _, _ in LEVELS].index)
    # One value a point on row 32 of 64 x 64 (8 x 8 pixels each).
    column = {v: 4 + 3 * k for k, v in enumerate(values)}
    s.send("DIM 2")
    s.send("CHSIZE 64 64")
    for v in values:
        s.send("SETVAL 32 %d %s" % (column[v], v))
    for line in ("ABSMAX 32", "DISP2D 1", "PRINT $DISP2D"):
        s.send(line)
    s.wait_output(" 1\n")
    s.wait_window("2D Display")
    shown = []
    for scale, sign in sorted({(c[1], c[2]) for c in LEVELS}, key=lambda p: (p != (1, 0), p)):
        s.send("SCALE %d" % scale)
        s.send("SIGN %d" % sign)
        s.send("PRINT ('drawn' ; ($SCALE == %d & $SIGN == %d & $ABSMAX == 32))" % (scale, sign))
        s.wait_output(" drawn 1\n")
        rows = area_pixels(s, "2D Display")[3]
        for v, sc, sg, want in LEVELS:
            if (sc, sg) != (scale, sign):
                continue
            got = colour_name(rows[(64 - 32) * 8 + 4][(column[v] - 1) * 8 + 4])
            check(got == want, "value %s at SCALE %d SIGN %d is %s, not %s" % (v, scale, sign, got, want))
            if len(shown) < 7:
                shown.append(got)
    check(told == shown, "HELP DISP2D names %s; drawn %s" % (told, shown))


TESTS = {
    "quick_start": (test_quick_start, {"program": "orvu-16M", "ends": True}),
    "phasing_topic": (test_phasing_topic, {"program": "orvu-16M"}),
    "disp2d_colours": (test_disp2d_colours, {}),
}

if __name__ == "__main__":
    sys.exit(g.main(TESTS))
