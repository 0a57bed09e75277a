#!/usr/bin/env python3
"""Plot files written by the real program, rendered and read back.

The program runs a script that writes PostScript and HP-GL pages (a 1D
spectrum of the real FID, texts with parentheses and backslashes, pens,
colours, both orientations) and spools each page to a fake orvuplot that
keeps a copy. Every PostScript page must render with ghostscript, as text
(txtwrite, which must find every title and label) and as an image (png16m),
without an error; its ink must lie on the page where the plot box is. The
HP-GL pages are read back by a small HP-GL reader of our own, which checks
the segments and labels.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

FAKE_SPOOLER = """#!/bin/sh
n=$(ls spooled | wc -l)
cp -- "$1" "spooled/$n-$2" && rm -f -- "$1"
"""

SCRIPT = r"""
DIM 1 ITYPE 1
READV h1-600mhz-s2pul.fid
y
ITYPE 1
FT
PLOT *PL
TITLE 'Proton (600 MHz) \ FID' *PL
PLOTTEXT 'label ((nested)) \\ done' 2 15 *PL
PLOTTEXT ')(' 2 14 *PL
PAGE *PL
PEN 6 styles.ps
PCOLOR 2 styles.ps
PLOTLINE 0 0 20 20 styles.ps
PEN 4 styles.ps
PCOLOR 6 styles.ps
PLOTLINE 0 20 20 0 styles.ps
PLOTTEXT 'pens and colours' 5 10 styles.ps
PAGE styles.ps
ROTATE 1
CX 15
CY 10
PLOTLINE 0 0 15 10 turned.ps
PLOTTEXT 'turned page' 1 5 turned.ps
PAGE turned.ps
ROTATE 0
CX 20
CY 20
PLOTTER H
DIM 1
CHSIZE 64
ITYPE 0
ZERO
SETVAL 32 1
ABSMAX 0
PLOT curve.hpgl
PLOTTEXT 'peak (x) \ here' 10 19 curve.hpgl
PAGE curve.hpgl
"""

# PostScript pages in the order they are spooled: the texts txtwrite must
# find, and the page area (points, x0 y0 x1 y1) that must hold the ink.
# Unturned, the plot's y axis runs across the page from 17 + 28.35 points
# (the 1 cm offset): the 20 cm box and the title above it reach past the
# width of an A4 sheet, as the page layout is meant.
PS_PAGES = [
    (["Proton (600 MHz) \\ FID", "label ((nested)) \\\\ done", ")("], (44, 200, 650, 793)),
    (["pens and colours"], (44, 200, 615, 793)),
    (["turned page"], (10, 500, 600, 793)),
]


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, timeout=120, **kw)


def hpgl_read(data):
    """Segments (pen-down PA moves) and labels of an HP-GL page."""
    segments, labels = [], []
    pos, pen_down = (0, 0), False
    i, n = 0, len(data)
    while i < n:
        c = data[i]
        if c in " \n\r;":
            i += 1
            continue
        op = data[i:i + 2]
        i += 2
        if op == "LB":
            end = data.index("\x03", i)
            labels.append((pos, data[i:end]))
            i = end + 1
            continue
        j = i
        while j < n and data[j] not in ";\n" and not (data[j].isalpha() and data[j] not in "eE"):
            j += 1
        args = data[i:j].strip()
        i = j
        if op == "PU":
            pen_down = False
        elif op == "PD":
            pen_down = True
        elif op == "PA":
            x, y = (int(v) for v in args.split(","))
            if pen_down:
                segments.append((pos, (x, y)))
            pos = (x, y)
        elif op in ("IN", "DF", "CS", "SI", "SL", "DI", "SP", "LO", "PG"):
            pass
        else:
            raise ValueError(f"unknown HP-GL instruction {op!r}")
    return segments, labels


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--orvu", required=True)
    ap.add_argument("--srcdir", required=True)
    ap.add_argument("--gs", default="gs")
    a = ap.parse_args()
    if not shutil.which(a.gs):
        print(f"ghostscript ({a.gs}) not found")
        return 1
    failures = []
    tmp = tempfile.mkdtemp(prefix="orvu-plot-")
    try:
        home = os.path.join(tmp, "home")
        data = os.path.join(tmp, "datadir")
        bindir = os.path.join(tmp, "bin")
        for d in (home, data, bindir, os.path.join(home, "spooled")):
            os.makedirs(d)
        spooler = os.path.join(bindir, "orvuplot")
        with open(spooler, "w") as f:
            f.write(FAKE_SPOOLER)
        os.chmod(spooler, 0o755)
        shutil.copy(os.path.join(a.srcdir, "tests/fixtures/h1-600mhz-s2pul.fid"), home)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY",)}
        env.update(HOME=home, ORVU_DATADIR=data, PATH=bindir + ":/usr/bin:/bin")
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        p = run([a.orvu], input=SCRIPT.encode(), cwd=home, env=env)
        out = p.stdout.decode("latin-1")
        out = out[out.find("Orvu>"):]
        if p.returncode != 0 or "***" in out:
            print(out[-3000:], p.stderr.decode("latin-1")[-2000:])
            return 1
        spooled = sorted(os.listdir(os.path.join(home, "spooled")), key=lambda s: int(s.split("-")[0]))
        kinds = [s.split("-", 1)[1] for s in spooled]
        if kinds != ["postscript"] * 3 + ["HPGL"]:
            print("spooled pages:", spooled)
            return 1
        for name, (texts, area) in zip(spooled, PS_PAGES):
            path = os.path.join(home, "spooled", name)
            with open(path, "rb") as f:
                head = f.readline()
            if head != b"%! ORVU V4\n":
                failures.append(f"{name}: first line {head!r}")
            gs = [a.gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"]
            t = run(gs + ["-sDEVICE=txtwrite", "-sOutputFile=-", path])
            text = t.stdout.decode("latin-1")
            if t.returncode != 0 or "Error" in text or t.stderr:
                failures.append(f"{name}: txtwrite failed ({t.returncode}): {text[-500:]} {t.stderr[-500:]}")
            for want in texts:
                if want not in text:
                    failures.append(f"{name}: text {want!r} not found in {text!r}")
            png = os.path.join(tmp, name + ".png")
            r = run(gs + ["-sDEVICE=png16m", "-r50", "-sOutputFile=" + png, path])
            if r.returncode != 0 or r.stderr or not os.path.getsize(png):
                failures.append(f"{name}: png16m failed ({r.returncode}): {r.stderr[-500:]}")
            b = run(gs + ["-sDEVICE=bbox", path])
            m = re.search(rb"%%HiResBoundingBox: ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)", b.stderr)
            if b.returncode != 0 or not m:
                failures.append(f"{name}: no bounding box: {b.stderr[-300:]}")
            else:
                box = [float(v) for v in m.groups()]
                inside = box[0] >= area[0] and box[1] >= area[1] and box[2] <= area[2] and box[3] <= area[3]
                if not inside or box[2] - box[0] < 50 or box[3] - box[1] < 50:
                    failures.append(f"{name}: ink at {box}, expected within {area}")
        # The HP-GL page: 64 points, one segment between each two, x
        # growing by 20/64 cm = 125 units, the zero line at 0.3 of 20 cm and
        # the peak (point 32) at 0.95 of it; offsets of 1 cm (400 units).
        with open(os.path.join(home, "spooled", spooled[3]), encoding="latin-1") as f:
            segments, labels = hpgl_read(f.read())
        curve = segments[:63]
        xs = [s[1][0] for s in curve]
        if len(segments) != 63 or curve[0][0] != (400, 400 + 2400):
            failures.append(f"HP-GL: {len(segments)} segments, first {curve[:1]}")
        if any(abs((x - 400) - 125 * (k + 1)) > 1 for k, x in enumerate(xs)):
            failures.append(f"HP-GL: x positions {xs[:5]}...")
        ys = [s[1][1] for s in curve]
        if abs(ys[30] - (400 + 7600)) > 1 or any(abs(y - 2800) > 1 for k, y in enumerate(ys) if k != 30):
            failures.append(f"HP-GL: y positions {ys}")
        if labels != [((400 + 4000, 400 + 7600), "peak (x) \\ here")]:
            failures.append(f"HP-GL labels {labels}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
