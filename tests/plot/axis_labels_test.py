#!/usr/bin/env python3
"""The 1D intensity axis of PLOTAXIS F1, written by the real program.

The real FID is processed as the README's quick start does (proc1d.g, then
REAL: a spectrum whose tallest line is about 4.2e7) and plotted with its
intensity axis at several SCALE, VHEIGHT and label spacings, in PostScript
and in HP-GL; then the small data sets of large and small values that
showed labels cut to 9 characters. Every label must be at most 9
characters, read as a number, give the value that the plot puts at the
label's height (PLOT's mapping: 0 at VHEIGHT of the box, $ABSMAX/SCALE at
0.95 of it), and differ from every other label.
"""
import argparse
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

CX, CY = 16.0, 10.0
S = 28.346457  # PostScript points per cm

# (SCALE, VHEIGHT, y spacing in percent) for the FID's spectrum.
FID_CASES = [
    (1.0, 0.3, 50.0),
    (1.0, 0.3, 20.0),
    (1.0, 0.55, 5.0),
    (0.05, 0.3, 20.0),   # up to 8.5e8: nine digits and a sign
    (0.004, 0.3, 20.0),  # up to 1e10
    (40.0, 0.3, 10.0),   # the small lines
    (-1.0, 0.7, 20.0),   # turned over
]

# Small data sets of 16 points: (point 5, point 10, SCALE, VHEIGHT, spacing).
SET_CASES = [
    (1.5e9, -5e8, 1.0, 0.3, 20.0),
    (3e-5, -1e-5, 1.0, 0.3, 20.0),
    (-2e-7, 5e-8, -1.0, 0.3, 20.0),
    (1e30, -1e29, 1.0, 0.3, 20.0),
]


def script():
    lines = ["proc1d.g h1-600mhz-s2pul.fid", "REAL", "CX %g" % CX, "CY %g" % CY]
    plots = []
    for plotter, ext in (("p", "ps"), ("H", "hpgl")):
        lines.append("PLOTTER " + plotter)
        for i, (scale, vh, dy) in enumerate(FID_CASES):
            name = "fid%d.%s" % (i, ext)
            lines += ["SCALE %g" % scale, "VHEIGHT %g" % vh, "PLOTAXIS? PPM 1 %g" % dy, "PLOT " + name,
                      "PLOTAXIS F1 " + name, "FORGET " + name, "PRINT $ABSMAX"]
            plots.append((name, scale, vh))
    lines += ["DIM 1", "CHSIZE 16", "ITYPE 0", "UNIT INDEX"]
    for plotter, ext in (("p", "ps"), ("H", "hpgl")):
        lines.append("PLOTTER " + plotter)
        for i, (a, b, scale, vh, dy) in enumerate(SET_CASES):
            name = "set%d.%s" % (i, ext)
            lines += ["ZERO", "SETVAL 5 %g" % a, "SETVAL 10 %g" % b, "ABSMAX 0", "SCALE %g" % scale,
                      "VHEIGHT %g" % vh, "PLOTAXIS? INDEX 5 %g" % dy, "PLOT " + name, "PLOTAXIS F1 " + name,
                      "FORGET " + name, "PRINT $ABSMAX"]
            plots.append((name, scale, vh))
    return "\n".join(lines + ["EXIT", "n", ""]), plots


def ps_labels(text, rotate=0):
    """(height in cm, text) of each label: the text starts at the point of
    the move before its show; a label's height runs across the page
    (turned: down it)."""
    out, start = [], None
    for line in text.splitlines():
        f = line.split()
        if len(f) == 3 and f[2] == "m":
            start = (float(f[0]) - 17.0) / S - 1.0 if rotate == 0 else (820.0 - float(f[1])) / S - 1.0
        elif line.endswith(") show") and start is not None:
            out.append((start, line[line.index("(") + 1:-len(") show")]))
    return out


def hpgl_labels(text, rotate=0):
    out, y = [], None
    for line in text.splitlines():
        line = line.strip()
        if "PA" in line:
            y = int(line[line.index("PA") + 2:].split(",")[1 - rotate].split(";")[0])
        elif line.startswith("LO1;LB"):
            out.append((y / 400.0 - 1.0, line[6:].rstrip("\x03")))
    return out


def check(name, labels, absmax, scale, vh, cy=CY, min_labels=3):
    """The failures of one plot's labels."""
    bad = []
    full = absmax / scale
    # The value at y cm up the box, and how much value 0.005 cm stands for.
    value = lambda y: (y / cy - vh) / (0.95 - vh) * full
    tol = 0.005 / (cy * (0.95 - vh)) * abs(full)
    if len(labels) < min_labels:
        return ["%s: %d labels: %s" % (name, len(labels), labels)]
    read = []
    for y, t in labels:
        try:
            v = float(t)
        except ValueError:
            bad.append("%s: label %r is not a number" % (name, t))
            continue
        if len(t) > 9:
            bad.append("%s: label %r is longer than 9 characters" % (name, t))
        if abs(v - value(y)) > tol:
            bad.append("%s: label %r at %.4f cm, where the plot has %.6g" % (name, t, y, value(y)))
        read.append(v)
    if len(set(read)) != len(read):
        bad.append("%s: labels read alike: %s" % (name, [t for _, t in labels]))
    return bad


def gs_args():
    """The --orvu and --gs arguments of a test that renders with
    ghostscript; None (and why shown) when there is no ghostscript."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--orvu", required=True)
    ap.add_argument("--gs", default="gs")
    a = ap.parse_args()
    if not shutil.which(a.gs):
        print("ghostscript (%s) not found" % a.gs)
        return None
    return a


@contextlib.contextmanager
def fresh_home(prefix):
    """A fresh HOME and an empty data directory, removed afterwards."""
    tmp = tempfile.mkdtemp(prefix=prefix)
    try:
        home, data = os.path.join(tmp, "home"), os.path.join(tmp, "datadir")
        os.makedirs(home)
        os.makedirs(data)
        yield home, data
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def run_orvu(orvu, home, data, text):
    """The program's output from its first prompt on, run on text in home
    without a display; None (and what it printed shown) when it fails."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(HOME=home, ORVU_DATADIR=data)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    p = subprocess.run([orvu], input=text.encode(), cwd=home, env=env, capture_output=True, timeout=300)
    out = p.stdout.decode("latin-1")
    out = out[out.find("Orvu>"):]
    if p.returncode != 0 or "***" in out:
        print(out[-3000:], p.stderr.decode("latin-1")[-2000:])
        return None
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--orvu", required=True)
    ap.add_argument("--srcdir", required=True)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="orvu-axis-")
    failures = []
    try:
        home, data = os.path.join(tmp, "home"), os.path.join(tmp, "datadir")
        os.makedirs(home)
        os.makedirs(os.path.join(data, "macro"))
        shutil.copy(os.path.join(a.srcdir, "tests/fixtures/h1-600mhz-s2pul.fid"), home)
        shutil.copy(os.path.join(a.srcdir, "share/macro/proc1d.g"), os.path.join(data, "macro"))
        text, plots = script()
        out = run_orvu(a.orvu, home, data, text)
        if out is None:
            return 1
        # One $ABSMAX per plot, in order.
        absmax = []
        for line in out.splitlines():
            f = line.replace("Orvu>", " ").split()
            if len(f) == 1:
                try:
                    absmax.append(float(f[0]))
                except ValueError:
                    pass
        if len(absmax) != len(plots):
            print("expected %d values of $ABSMAX, got %s\n%s" % (len(plots), absmax, out[-2000:]))
            return 1
        if not 3e7 < absmax[0] < 6e7:
            failures.append("the FID's spectrum has $ABSMAX %g, not about 4.2e7" % absmax[0])
        for (name, scale, vh), top in zip(plots, absmax):
            with open(os.path.join(home, name), encoding="latin-1") as f:
                body = f.read()
            labels = ps_labels(body) if name.endswith(".ps") else hpgl_labels(body)
            failures += check(name, labels, top, scale, vh)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print(f)
    print("%d passed, %d failed" % (len(plots) - len({f.split(":")[0] for f in failures}),
                                     len({f.split(":")[0] for f in failures})))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
