#!/usr/bin/env python3
"""GUI tests of the Phase Box (PH) and the 3D Box (CHECK3D), on the
harness of gui_tests.py (its own Xvfb server, xprobe, xdotool).

  phase_3d_tests.py --bindir DIR --srcdir DIR TEST
"""
import math
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_tests as g  # noqa: E402
from gui_tests import check, xdo, area_pixels, settle, drawn_near  # noqa: E402

SCREEN_W = 1280
BACKGROUND = "000000"


def widget_at(s, shell, dx, dy):
    """The leaf widget of shell placed at (dx, dy) from the shell's corner."""
    bx, by, _, _ = s.geom(shell)
    for leaf in s.leaves(shell):
        if (leaf[1] - bx, leaf[2] - by) == (dx, dy):
            return leaf
    raise g.Failure("no widget at %d,%d in %s" % (dx, dy, [(l[1] - bx, l[2] - by) for l in s.leaves(shell)]))


# ---------------------------------------------------------------- Phase Box

# x of the six step buttons, -90 -10 -1 +1 +10 +90; y of each order's row.
STEP_X = {-90: 5, -10: 50, -1: 95, 1: 145, 10: 190, 90: 235}
ORDER_Y = {0: 30, 1: 85}


def step(s, box, order, degrees):
    s.click(widget_at(s, box, STEP_X[degrees], ORDER_Y[order]))


def ok(s, box):
    s.click(widget_at(s, box, 50, 120))


def cancel(s, box):
    s.click(widget_at(s, box, 170, 120))


def column_drawn(rows, x, top=5, bottom=None):
    """True when column x (or a neighbour) is drawn at both ends."""
    bottom = len(rows) - 5 if bottom is None else bottom
    return all(any(rows[y][x + dx] != BACKGROUND for dx in (-1, 0, 1)) for y in (top, bottom))


def peak_drawn(rows, x):
    """True when something stands high above the baseline at column x."""
    return any(rows[y][x + dx] != BACKGROUND for y in range(10, 40) for dx in (-1, 0, 1))


def open_phase_box(s):
    s.send("PH")
    box = s.wait_window("Phase Box")
    return box


def test_phase_box(s):
    """PH's refusals with a display; the box at its place; a step re-phases
    and redraws while typed lines are dropped; Cancel gives the data back
    and zeroes $PH0, $PH1; the pivot moves with a middle click and the
    data turn about it; OK keeps the phased data and prints the angles; a
    close by the window manager keeps the last preview."""
    # One real point of 1 at complex point 101 of 500, 100/499 across.
    for line in ("DIM 1", "CHSIZE 1000", "ZERO", "SETVAL 201 1", "DISP1D 1", "PH"):
        s.send(line)
    s.wait_output("Data-set of wrong itype for operation")
    for line, refusal in (("ITYPE 1 DISP1D 0 PH", "Display must be on"),
                          ("DIM 2 PH", "command available on 1D data only")):
        s.send(line)
        s.wait_output(refusal)
    s.send("DIM 1 DISP1D 1")
    s.send("PRINT ready")
    s.wait_output(" ready")
    area = s.leaves(s.wait_window("1D Display"))[0]
    wid, ax, ay, aw, ah = area
    peak_x = int((aw - 1) * 100 / 499)
    check(peak_drawn(area_pixels(s, "1D Display")[3], peak_x), "no peak at column %d before PH" % peak_x)

    # Cancel after a few steps.
    box = open_phase_box(s)
    check(s.geom(box)[:2] == (SCREEN_W - 435, 1), "Phase Box at %s" % (s.geom(box),))
    # The pivot at the middle: two lines through the whole height.
    settle(s, "1D Display", lambda rows: column_drawn(rows, int((aw - 1) * 0.498))
           and column_drawn(rows, int((aw - 1) * 0.502)), "no pivot marker at the middle")
    s.send("PRINT dropped")
    s.wait_read()
    step(s, box, 0, 90)
    # The real part of the point is gone after +90; the redrawn preview
    # shows the pivot again.
    settle(s, "1D Display", lambda rows: not peak_drawn(rows, peak_x), "the preview still shows the peak")
    check(column_drawn(area_pixels(s, "1D Display")[3], int((aw - 1) * 0.498)), "no pivot marker on the preview")
    step(s, box, 1, 10)
    step(s, box, 0, -1)
    s.mark = len(s.output())
    cancel(s, box)
    s.wait_gone("Phase Box")
    s.wait_output(" no phase correction")
    s.send("PRINT ($VAL[201] == 1 & $VAL[202] == 0 & $PH0 == 0 & $PH1 == 0)")
    s.wait_output(" 1\n")
    check(" dropped" not in s.output(), "a line typed while the box waited ran")
    check(peak_drawn(area_pixels(s, "1D Display")[3], peak_x), "the peak not back after Cancel")

    # OK: +90 on the zero order and +20 on the first about the middle, the
    # pivot moved a quarter in, +10 more on the first order.
    box = open_phase_box(s)
    step(s, box, 0, 90)
    step(s, box, 1, 10)
    step(s, box, 1, 10)
    px = 147
    xdo(s, "mousemove", ax + px, ay + 100, "click", "2")
    quarter = int((aw - 1) * (px / aw - 0.002))
    settle(s, "1D Display", lambda rows: column_drawn(rows, quarter)
           and not column_drawn(rows, int((aw - 1) * 0.498)), "the pivot marker did not move")
    step(s, box, 1, 10)
    s.mark = len(s.output())
    ok(s, box)
    s.wait_gone("Phase Box")
    # The phase at the pivot stays 90: ph0' = (0.5 - p) 30 + 90 + (p - 0.5) 20.
    p = px / aw
    ph0 = (0.5 - p) * 30 + 90 + (p - 0.5) * 20
    s.wait_output(" 0 order =%8.1f 1 order =    30.0" % ph0)
    s.send("PRINT (abs($PH0 - %.5f) < 0.001 & $PH1 == 30)" % ph0)
    s.wait_output(" 1\n")
    # Point 101 of 500 turned by ph0' + 30 (100/499 - 1/2); its real part
    # is the cosine whichever way it turns.
    turn = math.radians(ph0 + 30 * (100 / 499 - 0.5))
    s.send("PRINT (abs($VAL[201] - %.6f) < 1e-4 & abs($VAL[201] * $VAL[201] + $VAL[202] * $VAL[202] - 1) < 1e-5)" % math.cos(turn))
    s.wait_output(" 1\n")

    # A close by the window manager keeps the last preview and its results.
    s.send("ZERO SETVAL 201 1")
    s.send("PRINT again")
    s.wait_output(" again")
    box = open_phase_box(s)
    step(s, box, 0, 90)
    s.x("close", box)
    s.wait_gone("Phase Box")
    s.send("PRINT ($PH0 == 90 & $PH1 == 0 & abs($VAL[201]) < 1e-6 & abs(abs($VAL[202]) - 1) < 1e-6)")
    s.wait_output(" 1\n")


def test_phase_box_fid(s):
    """PH on the spectrum of the real 600 MHz FID: refused on the FID
    itself (real data), then +90 on the zero order and OK turn the
    strongest line (complex point 25072) by 90 degrees, its magnitude
    kept: the imaginary part 5.5043e7 becomes the real one."""
    here = os.path.dirname(os.path.abspath(__file__))
    shutil.copy(os.path.join(here, "..", "fixtures", "h1-600mhz-s2pul.fid"), s.home)
    for line in ("DIM 2", "READV h1-600mhz-s2pul.fid", "ROW 1", "DIM 1", "DISP1D 1", "PH"):
        s.send(line)
    s.wait_output("Data-set of wrong itype for operation", timeout=60)
    for line in ("ITYPE 1", "FT", "SET m = ($VAL[50143] * $VAL[50143] + $VAL[50144] * $VAL[50144])", "PRINT ready"):
        s.send(line)
    s.wait_output(" ready", timeout=60)
    box = open_phase_box(s)
    step(s, box, 0, 90)
    s.mark = len(s.output())
    ok(s, box)
    s.wait_gone("Phase Box")
    s.wait_output(" 0 order =    90.0 1 order =     0.0")
    s.send("PRINT (abs(($VAL[50143] * $VAL[50143] + $VAL[50144] * $VAL[50144]) / $m - 1) < 1e-5)")
    s.wait_output(" 1\n")
    s.send("PRINT (abs(abs($VAL[50143]) / 55042634.4 - 1) < 1e-3 & abs(abs($VAL[50144]) / 9791246.8 - 1) < 1e-2)")
    s.wait_output(" 1\n")


def test_phase_box_fid_line_tops(s):
    """The quick start's spectrum of the real FID, on the whole width: the
    narrow line at 1.727 ppm (words 53249..53412), 93% of HDO's height
    (words 42783..43438), stands at its height on the screen, as HDO does;
    so it does in the Phase Box's preview after +90 and -90 on the zero
    order. The tops are found by the program itself."""
    here = os.path.dirname(os.path.abspath(__file__))
    shutil.copy(os.path.join(here, "..", "fixtures", "h1-600mhz-s2pul.fid"), s.home)
    os.makedirs(os.path.join(s.data, "macro"))
    shutil.copy(os.path.join(here, "..", "..", "share", "macro", "proc1d.g"), os.path.join(s.data, "macro"))
    with open(os.path.join(s.home, "top.g"), "w") as f:
        f.write("SET lo = $_\nSET hi = $_\nSET best = -1e30\nSET at = 0\n"
                "FOR k = $lo TO $hi STEP 2\n  IF ($VAL[$k] > $best) THEN\n    SET best = $VAL[$k]\n"
                "    SET at = $k\n  ENDIF\nENDFOR\nPRINT ($at;$best)\n")
    s.send("proc1d.g h1-600mhz-s2pul.fid")
    s.wait_output("Spectrum written to spectrum.h", timeout=60)
    def numbers(line):
        """The numbers the line prints (its last output line)."""
        start = len(s.output())
        s.send(line)
        s.send("PRINT asked")
        s.wait_output(" asked", timeout=60)
        text = s.output()[start:s.output().rindex(" asked")]
        return [float(v) for v in text.replace("Orvu>", " ").split()]

    tops = []
    for lo, hi in ((42783, 43438), (53249, 53412)):
        at, value = numbers("top.g %d %d" % (lo, hi))
        tops.append((int(at), value))
    check(abs(tops[1][1] / tops[0][1] - 0.93) < 0.01, "line tops %s" % tops)
    s.send("DISP1D 1")
    absmax = numbers("PRINT $ABSMAX")[0]
    check(absmax == tops[0][1], "$ABSMAX %g, HDO's top %g" % (absmax, tops[0][1]))

    def misplaced(rows, w, h):
        """The lines whose top does not stand at its value's row."""
        out = []
        for at, value in tops:
            col = int((w - 1) * ((at - 1) // 2) / 32768)
            top = min(y for y, row in enumerate(rows) for x in (col - 1, col, col + 1) if row[x] != BACKGROUND)
            want = int((h - 1) - (h - 1) * (0.3 + 0.65 * value / absmax))
            if abs(top - want) > 1:
                out.append("the line at word %d stands at row %d, not %d" % (at, top, want))
        return out

    _, w, h, rows = area_pixels(s, "1D Display")
    wrong = misplaced(rows, w, h)
    check(not wrong, "display: %s" % wrong)
    box = open_phase_box(s)
    # +90 turns the lines into dispersion (the preview differs), -90 back.
    step(s, box, 0, 90)
    settle(s, "1D Display", lambda rows: len(misplaced(rows, w, h)) == 2, "no preview after +90")
    step(s, box, 0, -90)
    try:
        settle(s, "1D Display", lambda rows: not misplaced(rows, w, h), "")
    except g.Failure:
        raise g.Failure("preview: %s" % misplaced(area_pixels(s, "1D Display")[3], w, h))
    s.mark = len(s.output())
    ok(s, box)
    s.wait_gone("Phase Box")
    s.wait_output(" 0 order =     0.0 1 order =     0.0")


# ---------------------------------------------------------------- 3D Box

def project(w, h, p, view, scale):
    """Pixel of cube point p in a w x h 3D window: R = Rz(alpha) Ry(beta)
    Rx(gamma) applied to the scaled point, zoomed, shifted, divided by the
    perspective 1 + (zoom (R q)_z - oz) / znot."""
    a, b, c = (math.radians(v) for v in view["angles"])
    q = [scale * v for v in p]
    # Rx(gamma), then Ry(beta), then Rz(alpha).
    x, y, z = q
    y, z = y * math.cos(c) - z * math.sin(c), y * math.sin(c) + z * math.cos(c)
    x, z = x * math.cos(b) + z * math.sin(b), -x * math.sin(b) + z * math.cos(b)
    x, y = x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)
    zoom, znot = view["zoom"], view["znot"]
    ox, oy, oz = view["offsets"]
    d = 1 + (zoom * z - oz) / znot
    u = (zoom * x + ox) / d
    v = (zoom * y + oy) / d
    return int((w - 1) * u), int((h - 1) - (h - 1) * v)


def outline_drawn(rows, w, h, view):
    """The middles of the outline cube's bottom edges (10 points a side,
    9 x 1/9 = one unit) are drawn."""
    return all(drawn_near(rows, *project(w, h, p, view, 1 / 9))
               for p in ((4.5, 0, 0), (9, 4.5, 0), (4.5, 9, 0), (0, 4.5, 0)))


def test_box_3d(s):
    """CHECK3D's refusals; the box at the right edge, once however often it
    is opened; a preset and an arrow redraw the outline in the new view;
    "F1+2+3" turns it; Refresh draws the data in that view; the box goes
    with CHECK3D 0, its window manager's close and DISP3D 0."""
    for line, refusal in (("DIM 1 CHECK3D 1", "Available in dim 3 only"),
                          ("DIM 3 CHSIZE 3 3 3 SETVAL 2 2 2 10 CHECK3D 1", "3D display is not active")):
        s.send(line)
        s.wait_output(refusal)
    s.send("DISP3D 1")
    s.send("CHECK3D x")
    s.wait_output("Error in reading.")
    s.send("CHECK3D 1")
    box = s.wait_window("3D Box")
    check(s.geom(box)[:2] == (SCREEN_W - 155, 1), "3D Box at %s" % (s.geom(box),))
    s.send("CHECK3D 1")
    s.send("PRINT ready")
    s.wait_output(" ready")
    check(len(s.find("3D Box")) == 1, "two 3D Boxes")

    _, w, h, _ = area_pixels(s, "3D Display")
    view = {"angles": (0, 0, 0), "zoom": 0.5, "znot": 100.0, "offsets": (0.3, 0.3, 0.3)}
    settle(s, "3D Display", lambda rows: outline_drawn(rows, w, h, view), "no outline in the view at opening")

    s.click(widget_at(s, box, 20, 255))                    # F2+F3
    view["offsets"] = (0.2, 0.2, 0.3)
    old = project(w, h, (4.5, 0, 0), dict(view, offsets=(0.3, 0.3, 0.3)), 1 / 9)
    settle(s, "3D Display", lambda rows: outline_drawn(rows, w, h, view) and not drawn_near(rows, *old),
           "F2+F3 did not move the outline")
    # Right: the x offset +0.1 on the view as the commands left it.
    s.send("ZNOT 50")
    s.send("PRINT znot")
    s.wait_output(" znot")
    s.click(widget_at(s, box, 100, 50))                    # Right
    view["offsets"] = (0.3, 0.2, 0.3)
    view["znot"] = 50.0
    settle(s, "3D Display", lambda rows: outline_drawn(rows, w, h, view), "Right did not shift the outline")

    s.click(widget_at(s, box, 80, 255))                    # F1+2+3
    view = {"angles": (150, 145, 45), "zoom": 0.5, "znot": 50.0, "offsets": (0.5, 0.5, 0.3)}
    settle(s, "3D Display", lambda rows: outline_drawn(rows, w, h, view), "F1+2+3 did not turn the outline")

    # Refresh draws the data: 3 points a side at 20/2/20 = 0.5, contours
    # around the centre of the F1 plane through it.
    s.click(widget_at(s, box, 20, 500))
    contour = [(1.75, 1, 1), (1, 1.75, 1), (0.25, 1, 1), (1, 0.25, 1)]
    settle(s, "3D Display", lambda rows: all(drawn_near(rows, *project(w, h, p, view, 0.5)) for p in contour),
           "Refresh did not draw the data in the new view")

    s.send("CHECK3D 0")
    s.wait_gone("3D Box")
    s.send("CHECK3D 1")
    box = s.wait_window("3D Box")
    s.x("close", box)
    s.wait_gone("3D Box")
    s.send("CHECK3D 1")
    s.wait_window("3D Box")
    s.send("DISP3D 0")
    s.wait_gone("3D Box")
    s.wait_gone("3D Display")


TESTS = {
    # "status": 1 marks a run with a PH or CHECK3D refused on purpose: a
    # piped run that saw a failure ends with status 1.
    "phase_box": (test_phase_box, {"status": 1}),
    "phase_box_fid": (test_phase_box_fid, {"program": "orvu-16M", "status": 1}),
    "phase_box_fid_line_tops": (test_phase_box_fid_line_tops, {"program": "orvu-16M"}),
    "box_3d": (test_box_3d, {"status": 1}),
}

if __name__ == "__main__":
    sys.exit(g.main(TESTS))
