#!/usr/bin/env python3
"""Plot axes label only the values on their axis.

The real program draws the axes (PLOTAXIS) and the grids (GRID) of 1D and
2D data sets whose axes lie wholly below 0, cross it, or start at a
multiple of the spacing, in Hz, ppm, points and seconds, in PostScript and
in HP-GL. A PostScript file is run through ghostscript with a show that
reports where each text starts and a stroke that reports each segment; an
HP-GL file is read back with the reader of plot/render. The values on each
axis are worked out here from the spectral parameters; the labels must be
exactly the multiples of the spacing between the axis's end values, each
where its value lies, and every mark and line must stay in the box (the
marks of an axis reach 0.2 cm outside it, away from the box).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import axis_labels_test as axis  # noqa: E402
import render_test  # noqa: E402

CX, CY = 20.0, 20.0
S = 28.346457  # PostScript points per cm
TOL = 0.01     # cm: HP-GL units are 1/400 cm, PostScript texts list-directed
MARK = 0.2     # the longest mark outside the box

# (what, dimension, sizes, spectral widths, offsets, nucleus frequencies,
# unit, dx, dy, command lines). 2D lists are F1 then F2; the x axis is F2
# (the 1D axis in 1D), the y axis F1, with index 1 at the left and the
# bottom. Each case is plotted with each command line, in both languages.
CASES = [
    ("2D, -1 to -10 ppm on both axes", 2, (64, 1024), (5400.0, 5400.0), (-6000.0, -6000.0), (600.0, 600.0),
     "PPM", 3.0, 3.0, ("PLOTAXIS F12", "PLOTAXIS F1", "GRID F12")),
    ("2D, F2 below 0 Hz, F1 across 0 Hz", 2, (128, 512), (4000.0, 5400.0), (-1100.0, -7000.0), (400.0, 600.0),
     "HZ", 1500.0, 1000.0, ("PLOTAXIS F12", "GRID F12")),
    ("2D, F1 below 0 ppm, F2 above", 2, (256, 256), (1200.0, 3000.0), (-4100.0, 300.0), (100.0, 600.0),
     "PPM", 1.0, 4.0, ("PLOTAXIS F12", "GRID F1")),
    ("2D, points", 2, (64, 1024), (5400.0, 5400.0), (-6000.0, -6000.0), (600.0, 600.0),
     "INDEX", 100.0, 10.0, ("PLOTAXIS F12", "GRID F12")),
    ("1D, -1 to -10 ppm", 1, (1024,), (5400.0,), (-6000.0,), (600.0,),
     "PPM", 4.0, 10.0, ("PLOTAXIS F2", "GRID F2")),
    ("1D, -0.7 to -3.2 ppm, marks 0.5 apart", 1, (2048,), (1500.0,), (-1920.0,), (600.0,),
     "PPM", 0.5, 10.0, ("PLOTAXIS F2", "GRID F2")),
    ("1D, 7.5 to -2.5 ppm", 1, (1024,), (6000.0,), (-1500.0,), (600.0,),
     "PPM", 2.0, 10.0, ("PLOTAXIS F2",)),
    ("1D, points from 1 every 1", 1, (8,), (1000.0,), (0.0,), (600.0,),
     "INDEX", 1.0, 10.0, ("PLOTAXIS F2", "GRID F2")),
    ("1D, seconds from 0", 1, (1024,), (1000.0,), (0.0,), (600.0,),
     "SECOND", 0.1, 10.0, ("PLOTAXIS F2", "GRID F2")),
]

PS_PROBE = r"""
/rep { 30 string cvs print ( ) print } def
/pt { transform matrix defaultmatrix itransform exch rep rep (\n) print } def
/show { currentpoint transform matrix defaultmatrix itransform (T ) print exch rep rep print (\n) print } bind def
/stroke { { (M ) print pt } { (L ) print pt } { 6 { pop } repeat } { } pathforall newpath } bind def
/showpage { } def
"""


def axis_values(n, sw, off, f, unit):
    """The values at index 1 and at index n."""
    def value(i):
        if unit == "INDEX":
            return float(i)
        if unit == "SECOND":
            return (i - 1) / (2.0 * sw)
        hz = (n - i) * sw / (n - 1) + off
        return hz / f if unit == "PPM" else hz
    return value(1), value(n)


def expected(v0, v1, d, length):
    """The multiples of d from v0 to v1, each with its position along an
    axis of that length, and those too near an end to be sure of (float
    end values); a start that is a multiple itself is sure."""
    lo, hi = min(v0, v1), max(v0, v1)
    near = 1e-5 * d
    k, sure, maybe = int(lo // d) - 1, [], []
    while k * d <= hi + near:
        v = k * d
        p = (v0 - v) * length / (v0 - v1) + 0.0
        if lo + near < v < hi - near or (v == v0 and (v0 / d).is_integer()):
            sure.append((v, p))
        elif lo - near <= v <= hi + near:
            maybe.append((v, p))
        k += 1
    return sure, maybe


def script():
    lines = ["PLOTOFFSET 0 0", "ROTATE 0", "CX %g" % CX, "CY %g" % CY]
    plots = []
    for plotter, ext in (("p", "ps"), ("H", "hpgl")):
        lines.append("PLOTTER " + plotter)
        for c, (what, dim, sizes, sw, off, f, unit, dx, dy, commands) in enumerate(CASES):
            lines += ["DIM %d" % dim, "CHSIZE " + " ".join(map(str, sizes)), "SPECW " + " ".join(map(repr, sw)),
                      "OFFSET " + " ".join(map(repr, off)), "FREQ 600 " + " ".join(map(repr, f)),
                      "PLOTAXIS? %s %r %r" % (unit, dx, dy)]
            for j, command in enumerate(commands):
                name = "c%d_%d.%s" % (c, j, ext)
                lines += ["%s %s" % (command, name), "FORGET " + name]
                plots.append((name, c, command))
    return "\n".join(lines + ["EXIT", "n", ""]), plots


def ps_read(gs, home, names):
    """Each file's segments and labels, in cm on the plot (rotate 0, no
    offsets: page X = 17 + S y, Y = 820 - S x)."""
    cmd = [gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", "-c", PS_PROBE]
    for name in names:
        # A path still open at the end of the file is drawn by the page's end.
        cmd += ["-c", "(FILE %s\n) print" % name, "-f", os.path.join(home, name), "-c", "stroke"]
    p = subprocess.run(cmd, capture_output=True, timeout=300)
    out = p.stdout.decode("latin-1")
    if p.returncode != 0 or p.stderr:
        raise RuntimeError("ghostscript failed: %s %s" % (out[-1000:], p.stderr[-1000:]))
    files, cur, start = {}, None, None
    plot = lambda X, Y: ((820.0 - float(Y)) / S, (float(X) - 17.0) / S)
    for line in out.splitlines():
        f = line.split(" ", 3)
        if f[0] == "FILE":
            cur = files[f[1]] = ([], [])
        elif f[0] == "M":
            start = plot(f[1], f[2])
        elif f[0] == "L":
            end = plot(f[1], f[2])
            cur[0].append((start, end))
            start = end
        elif f[0] == "T":
            cur[1].append((plot(f[1], f[2]), f[3] if len(f) > 3 else ""))
    return files


def hpgl_read(text):
    segments, labels = render_test.hpgl_read(text)
    cm = lambda p: (p[0] / 400.0, p[1] / 400.0)
    return [(cm(a), cm(b)) for a, b in segments], [(cm(p), t) for p, t in labels]


def check(case, command, segments, labels):
    """The faults of one plot."""
    what, dim, sizes, sw, off, f, unit, dx, dy, _ = case
    bad = []
    x_range = axis_values(sizes[-1], sw[-1], off[-1], f[-1], unit)
    y_range = axis_values(sizes[0], sw[0], off[0], f[0], unit) if dim == 2 else None
    code = command.split()[1]
    grid = command.startswith("GRID")
    want_x = code in ("F2", "F12")
    want_y = code in ("F1", "F12")
    x_sure, x_maybe = expected(*x_range, dx, CX)
    h_x = 0.09375 * abs(CX * dx / (x_range[0] - x_range[1]))
    if y_range:
        y_sure, y_maybe = expected(*y_range, dy, CY)
        h_y = 0.09375 * abs(CY * dy / (y_range[0] - y_range[1]))

    def compare(axis_name, found, sure, maybe):
        """found: (value, position) of each label or line."""
        for v, p in found:
            hits = [(w, q) for w, q in sure + maybe if abs(w - v) <= 1e-6 * abs(dx if axis_name == "x" else dy)]
            if not hits:
                bad.append("%s: %g is not a multiple on the axis" % (axis_name, v))
            elif abs(hits[0][1] - p) > TOL:
                bad.append("%s: %g at %.4f cm, its value lies at %.4f" % (axis_name, v, p, hits[0][1]))
        for v, p in sure:
            if not any(abs(w - v) <= 1e-6 * abs(dx if axis_name == "x" else dy) for w, _ in found):
                bad.append("%s: no %g at %.4f cm" % (axis_name, v, p))

    if grid:
        if labels:
            bad.append("a grid with texts %s" % [t for _, t in labels])
        xs, ys = [], []
        for (x0, y0), (x1, y1) in segments:
            for x, y in ((x0, y0), (x1, y1)):
                if not (-TOL <= x <= CX + TOL and -TOL <= y <= CY + TOL):
                    bad.append("a line reaches (%.3f, %.3f), outside the box" % (x, y))
            if abs(x0 - x1) <= TOL:
                xs.append(x0)
            elif abs(y0 - y1) <= TOL:
                ys.append(y0)
        # A line's value, from its position, to compare with the labels'.
        value_at = lambda r, p, length: r[0] - p / length * (r[0] - r[1])
        if want_x:
            compare("x", [(round(value_at(x_range, x, CX) / dx) * dx, x) for x in xs], x_sure, x_maybe)
        elif xs:
            bad.append("vertical lines without F2")
        if want_y and y_range:
            compare("y", [(round(value_at(y_range, y, CY) / dy) * dy, y) for y in ys], y_sure, y_maybe)
        elif ys:
            bad.append("horizontal lines without F1")
        return bad

    for (x0, y0), (x1, y1) in segments:
        for x, y in ((x0, y0), (x1, y1)):
            if not (-TOL <= x <= CX + MARK + TOL and -MARK - TOL <= y <= CY + TOL):
                bad.append("a mark reaches (%.3f, %.3f), outside the box" % (x, y))
    x_found, y_found = [], []
    for (x, y), text in labels:
        if text == unit:
            continue
        try:
            v = float(text)
        except ValueError:
            bad.append("label %r is not a number" % text)
            continue
        if abs(y + 0.5) <= TOL:
            x_found.append((v, x + h_x))                  # from its mark by the shift
        elif abs(x - (CX + 0.4)) <= TOL and y_range:
            y_found.append((v, y + 0.5 * (h_x if want_x else h_y)))
        else:
            bad.append("label %r at (%.3f, %.3f), on no axis" % (text, x, y))
    if want_x:
        compare("x", x_found, x_sure, x_maybe)
    if want_y and y_range:
        compare("y", y_found, y_sure, y_maybe)
    return bad


def main():
    a = axis.gs_args()
    if a is None:
        return 1
    failures = []
    with axis.fresh_home("orvu-range-") as (home, data):
        text, plots = script()
        if axis.run_orvu(a.orvu, home, data, text) is None:
            return 1
        ps = ps_read(a.gs, home, [name for name, _, _ in plots if name.endswith(".ps")])
        for name, c, command in plots:
            if name.endswith(".ps"):
                segments, labels = ps[name]
            else:
                with open(os.path.join(home, name), encoding="latin-1") as f:
                    segments, labels = hpgl_read(f.read())
            for b in check(CASES[c], command, segments, labels):
                failures.append("%s (%s, %s): %s" % (name, CASES[c][0], command, b))
    for f in failures:
        print(f)
    print("%d plots, %d faults" % (len(plots), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
