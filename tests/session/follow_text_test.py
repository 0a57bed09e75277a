#!/usr/bin/env python3
"""The rules run_case.py keeps for a case that follows a text (=== examples):
each is shown by a small case on a small text that breaks it, run through
run_case.py on the real program, which must refuse the case or fail it
with the reason; and the good forms pass.

  follow_text_test.py --bindir DIR --srcdir DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TOPIC = """T                a small topic
  DIM           1D: DIM 1
  SIMU          a line: SIMU 1000 64 1 1 120 0.1 0 0
  EM            a window: EM 1
  PKCLEAR       again empty: PKCLEAR
"""

# (what it shows, topic text, case text, a text the runner must print or
# None when the case passes)
CASES = [
    ("a line that leaves its parameter out takes the next line as its answer",
     "T  x\n  CX   the width: CX\n  CY   the height: CY 12\n",
     "=== input\n>>> 2\n",
     "example line 1 (CX) asked for more than the line gives"),
    ("between the text's lines the case only reads",
     TOPIC, "=== input\n>>> 2\nREAL\n>>> 2\n",
     "may only read: 'REAL' may change data or settings"),
    ("a macro of the case that changes data counts as such a line",
     TOPIC, "=== file m.g\nSET a = 1\nMULT 2\n=== input\n>>> 2\nm.g\n>>> 2\n",
     "'MULT 2' may change data or settings (in m.g)"),
    ("lines that only read pass",
     TOPIC, "=== file m.g\n; reads\nSET a := (VAL1D(1))\nIF ($a > 0) THEN\n  PRINT 'up'\nENDIF\n"
     "FOR i = 1 TO 2\n  PRINT $i\nENDFOR\n"
     "=== input\n>>> 2\nm.g\nPRINT ($SI1_1D)\nLISTFILEC\n>>> 2\n"
     "=== output\n...\nOrvu>Orvu>Orvu> up\n 1\n 2\nOrvu> 64\n...\n", None),
    ("only display lines may be skipped",
     TOPIC, "=== input\n>>> 2\n>>> skip 1\n>>>\n",
     "only display lines may be skipped: EM 1"),
    ("the case sets no variable the text reads",
     "T  x\n  DIM   1D: DIM 1\n  CX   the width: CX ($w)\n",
     "=== input\n>>>\nSET w = 12\n>>>\n",
     "the case sets variables that lines of"),
    ("the case places no data of its own",
     TOPIC, "=== file data.txt\n1 2\n=== input\n>>> 4\n",
     "places no data of its own: === file data.txt"),
    ("a page the text plots lies on the paper",
     "T  x\n  DIM   1D: DIM 1\n  SIMU   a line: SIMU 1000 64 1 1 120 0.1 0 0\n"
     "  ROTATE   upside down: ROTATE 1\n  CX   wide: CX 25\n  PLOT   the curve: PLOT p.ps\n",
     "=== input\n>>> 5\n", "draws off the paper"),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bindir", required=True)
    ap.add_argument("--srcdir", required=True)
    a = ap.parse_args()
    runner = os.path.join(a.srcdir, "tests", "session", "run_case.py")
    tmp = tempfile.mkdtemp(prefix="orvu-follow-")
    failed = 0
    try:
        src = os.path.join(tmp, "src")
        shutil.copytree(os.path.join(a.srcdir, "share", "help"), os.path.join(src, "share", "help"))
        # The README's lines are taken whole, as a user copies them: a note
        # on a line is typed with it.
        with open(os.path.join(src, "README.md"), "w") as f:
            f.write("A note on the line:\n\n    Orvu> PRINT 1     the number one\n")
        cases = CASES + [("a README line is typed whole, its note too", None,
                          "=== examples README.md\n=== input\n>>>\n=== output\nOrvu> 1\nOrvu>\n",
                          "the : command unknown")]
        for i, (what, topic, body, want) in enumerate(cases):
            if topic is not None:
                with open(os.path.join(src, "share", "help", "t.hlp"), "w") as f:
                    f.write(topic)
                body = "=== examples share/help/t.hlp\n" + body
            case = os.path.join(tmp, f"c{i}.case")
            with open(case, "w") as f:
                f.write("# " + what + "\n" + body)
            r = subprocess.run([sys.executable, runner, "--bindir", a.bindir, "--srcdir", src, case],
                               capture_output=True, text=True, timeout=120)
            ok = r.returncode == 0 if want is None else (r.returncode != 0 and want in r.stdout)
            if not ok:
                failed += 1
                print(f"FAILED: {what}\n  wanted {'a pass' if want is None else repr(want)}; "
                      f"status {r.returncode}, said:\n{r.stdout}{r.stderr}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{len(CASES) + 1 - failed} of {len(CASES) + 1} rules hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
