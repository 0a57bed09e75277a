#!/usr/bin/env python3
"""Plot axis labels never overlap one another.

The real program plots the intensity axis (PLOTAXIS F1) of small 1D data
sets whose largest value runs from 1e-7 to 1e35, positive and negative,
at several label spacings, SCALE, VHEIGHT and box heights, and x axes
(PLOTAXIS F2) in Hz, ppm and points at spacings that give many labels, in
PostScript and in HP-GL, unturned and turned. Each label's box comes from
the font the file sets: a PostScript file is run through ghostscript with
a show that reports the ink box of every text on the page; an HP-GL file
is read back here, each label a box of its characters (a character cell
is 1.5 character widths, the last one without its spacing, one character
height high) in the direction the file gives. No two boxes of one plot
may overlap. On the intensity axes every label must still read the value
the plot has at its height, and at least two labels must be left.
"""
import math
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import axis_labels_test as axis  # noqa: E402

CX = 20.0

# The largest values: 1, 2 and 5 times each power of ten from 1e-7 to 1e35.
MAXIMA = [c * 10.0 ** e for e in range(-7, 36) for c in (1, 2, 5)][:-2]

# Spacings in percent of the full scale, and what is cycled through the
# maxima: (SCALE, VHEIGHT, CY) and ROTATE.
SPACINGS = (100.0, 20.0, 10.0, 5.0)
SHAPES = [(1.0, 0.3, 20.0), (-1.0, 0.3, 10.0), (0.5, 0.55, 20.0), (3.0, 0.3, 10.0), (1.0, 0.8, 15.0)]

# x axes of a 1D data set of SI points and SPECW Hz at 600 MHz:
# (SI, SPECW, unit, label spacing).
X_CASES = []
for e in range(-4, 31, 2):
    w = 1.5 * 10.0 ** e
    X_CASES += [(16, w, "HZ", w / 50.0), (16, w, "HZ", w / 20.0), (16, w, "PPM", w / 600.0 / 40.0)]
X_CASES += [(1024, 6000.0, "INDEX", 10.0), (4096, 6000.0, "INDEX", 50.0), (16384, 12000.0, "HZ", 250.0),
            (16384, 12000.0, "PPM", 0.25)]

PS_BOXES = r"""
/show { gsave dup false charpath flattenpath matrix defaultmatrix setmatrix pathbbox grestore
        4 array astore (BOX) print == == } bind def
/showpage { } def
"""


def script():
    lines = ["DIM 1", "CHSIZE 16", "ITYPE 0", "CX %g" % CX, "FREQ 600 600"]
    plots = []  # (file, kind, details)
    for plotter, ext in (("p", "ps"), ("H", "hpgl")):
        lines.append("PLOTTER " + plotter)
        n = 0
        for top in MAXIMA:
            for sign in (1.0, -1.0):
                for dy in SPACINGS:
                    scale, vh, cy = SHAPES[n % len(SHAPES)]
                    rotate = (n // 3) % 2
                    n += 1
                    name = "y%d.%s" % (len(plots), ext)
                    a, b = sign * top, -sign * 0.3 * top
                    lines += ["CY %g" % cy, "ROTATE %d" % rotate, "ZERO", "SETVAL 5 %g" % a, "SETVAL 10 %g" % b,
                              "ABSMAX 0", "SCALE %g" % scale, "VHEIGHT %g" % vh, "PLOTAXIS? INDEX 5 %g" % dy,
                              "PLOTAXIS F1 " + name, "FORGET " + name]
                    plots.append((name, "y", (scale, vh, cy, rotate, a, dy)))
        for si, specw, unit, dx in X_CASES:
            rotate = n % 2
            n += 1
            name = "x%d.%s" % (len(plots), ext)
            lines += ["CY 20", "ROTATE %d" % rotate, "CHSIZE %d" % si, "SPECW %r" % specw, "OFFSET 0",
                      "PLOTAXIS? %s %r 100" % (unit, dx), "PLOTAXIS F2 " + name, "FORGET " + name]
            plots.append((name, "x", (si, specw, unit, dx, rotate)))
        lines += ["CHSIZE 16", "ROTATE 0"]
    return "\n".join(lines + ["EXIT", "n", ""]), plots


def ps_boxes(gs, home, names):
    """The ink boxes (x0, y0, x1, y1 points) and texts of each file's shows."""
    cmd = [gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", "-c", PS_BOXES]
    for name in names:
        cmd += ["-c", "(FILE %s) =" % name, "-f", os.path.join(home, name)]
    p = subprocess.run(cmd, capture_output=True, timeout=600)
    out = p.stdout.decode("latin-1")
    if p.returncode != 0 or p.stderr:
        raise RuntimeError("ghostscript failed: %s %s" % (out[-1000:], p.stderr[-1000:]))
    boxes, cur, pending = {}, None, None
    for line in out.splitlines():
        if line.startswith("FILE "):
            cur = line[5:]
            boxes[cur] = []
        elif line.startswith("BOX["):
            pending = [float(v) for v in line[4:].strip("[] ").split()]
        elif pending is not None:
            boxes[cur].append((tuple(pending), line[1:-1]))
            pending = None
    return boxes


def hpgl_boxes(text):
    """The box (x0, y0, x1, y1 plotter units) and text of each label: the
    characters in cells 1.5 widths apart, from the label's point in the
    direction of DI."""
    out = []
    w = h = None
    run, rise = 1.0, 0.0
    pos = (0, 0)
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("CS0;SI"):
            w, h = (float(v) * 400.0 for v in line[6:].rstrip(";").split())
        elif line.startswith("DI"):
            run, rise = (float(v) for v in line[2:].rstrip(";").split())
        elif "PA" in line:
            x, y = line[line.index("PA") + 2:].split(";")[0].split(",")
            pos = (int(x), int(y))
        elif line.startswith("LO1;LB"):
            label = line[6:].rstrip("\x03")
            length = (1.5 * len(label) - 0.5) * w
            a = math.atan2(rise, run)
            u, v = (math.cos(a), math.sin(a)), (-math.sin(a), math.cos(a))
            corners = [(pos[0] + s * u[0] + t * v[0], pos[1] + s * u[1] + t * v[1])
                       for s in (0.0, length) for t in (0.0, h)]
            xs, ys = [c[0] for c in corners], [c[1] for c in corners]
            out.append(((min(xs), min(ys), max(xs), max(ys)), label))
    return out


def overlaps(boxes):
    bad = []
    for i in range(len(boxes)):
        for j in range(i + 1, len(boxes)):
            (a, ta), (b, tb) = boxes[i], boxes[j]
            if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                bad.append("%r runs into %r" % (ta, tb))
    return bad


def main():
    a = axis.gs_args()
    if a is None:
        return 1
    failures = {}
    with axis.fresh_home("orvu-boxes-") as (home, data):
        text, plots = script()
        if axis.run_orvu(a.orvu, home, data, text) is None:
            return 1
        ps = ps_boxes(a.gs, home, [pl[0] for pl in plots if pl[0].endswith(".ps")])
        for name, kind, details in plots:
            if name.endswith(".ps"):
                boxes = ps[name]
            else:
                with open(os.path.join(home, name), encoding="latin-1") as f:
                    boxes = hpgl_boxes(f.read())
            if kind == "x":
                # The unit name below the labels is not one of them (on a
                # turned HP-GL page the labels run up to it: the text
                # direction does not turn with the page).
                boxes = [bx for bx in boxes if bx[1] != details[2]]
            bad = overlaps(boxes)
            if kind == "y":
                scale, vh, cy, rotate, top, dy = details
                with open(os.path.join(home, name), encoding="latin-1") as f:
                    body = f.read()
                labels = axis.ps_labels(body, rotate) if name.endswith(".ps") else \
                    axis.hpgl_labels(body, rotate)
                # $ABSMAX 0: the axis takes the largest |value|, as a float.
                absmax = abs(struct.unpack("f", struct.pack("f", top))[0])
                bad += axis.check(name, labels, absmax, scale, vh, cy, min_labels=2)
            if bad:
                failures[name] = (details, [b.split(": ", 1)[-1] for b in bad])
    for lang in ("ps", "hpgl"):
        for kind in "yx":
            n = sum(1 for pl in plots if pl[0].endswith("." + lang) and pl[1] == kind)
            k = sum(1 for name in failures if name.endswith("." + lang) and name[0] == kind)
            print("%s %s axes: %d of %d with faults" % (lang, kind, k, n))
    for name, (details, bad) in failures.items():
        print("%s %s: %s" % (name, details, "; ".join(bad[:3])))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
