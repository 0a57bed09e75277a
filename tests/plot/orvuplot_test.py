#!/usr/bin/env python3
"""The spooler script share/orvuplot, run as the program runs it.

Each run gets a PATH of its own that holds only rm and, where the case
asks, a fake lpr or lp that records its arguments: a printed file is
handed over whole and then removed; HP-GL goes raw; without a print
command the file is kept and its full path told; a failed print keeps the
file and fails; a name with shell characters or a leading dash is only
ever a file name.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FAKE = """#!/bin/sh
for a in "$@"; do printf '%s\\n' "$a"; done > "{log}"
exit {status}
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script", required=True)
    a = ap.parse_args()
    failures = []
    cases = [
        # name, file, type, printer (name, exit status) or None, expected exit,
        # file kept, expected printer arguments, text expected on stdout
        ("lpr prints PostScript", "Orvu_Temp.Plot", "postscript", ("lpr", 0), 0, False,
         ["--", "Orvu_Temp.Plot"], ""),
        ("lpr sends HP-GL raw", "out.hpgl", "HPGL", ("lpr", 0), 0, False, ["-l", "--", "out.hpgl"], ""),
        ("lp when there is no lpr", "a.ps", "postscript", ("lp", 0), 0, False, ["-s", "--", "a.ps"], ""),
        ("lp sends HP-GL raw", "a.hpgl", "HPGL", ("lp", 0), 0, False, ["-s", "-o", "raw", "--", "a.hpgl"], ""),
        ("no print command: kept, and told where", "keep.ps", "postscript", None, 0, True, None,
         "the plot is kept in {home}/keep.ps"),
        ("a failed print keeps the file", "fail.ps", "postscript", ("lpr", 2), 1, True, ["--", "fail.ps"], ""),
        ("shell characters are a name", "x;touch pwned $(touch pwned2)", "postscript", ("lpr", 0), 0, False,
         ["--", "x;touch pwned $(touch pwned2)"], ""),
        ("a leading dash is a name", "-r", "postscript", ("lpr", 0), 0, False, ["--", "-r"], ""),
    ]
    for what, name, kind, printer, exit_want, kept_want, args_want, says in cases:
        tmp = tempfile.mkdtemp(prefix="orvuplot-")
        try:
            home = os.path.join(tmp, "home")
            bindir = os.path.join(tmp, "bin")
            os.makedirs(home)
            os.makedirs(bindir)
            os.symlink(shutil.which("rm"), os.path.join(bindir, "rm"))
            log = os.path.join(tmp, "printer.log")
            if printer:
                fake = os.path.join(bindir, printer[0])
                with open(fake, "w") as f:
                    f.write(FAKE.format(log=log, status=printer[1]))
                os.chmod(fake, 0o755)
            with open(os.path.join(home, name), "w") as f:
                f.write("%! ORVU V4\n")
            r = subprocess.run([a.script, name, kind], cwd=home, capture_output=True, timeout=30,
                               env={"PATH": bindir, "HOME": home})
            out = r.stdout.decode()
            kept = os.path.exists(os.path.join(home, name))
            printed = open(log).read().splitlines() if os.path.exists(log) else None
            problems = []
            if r.returncode != exit_want:
                problems.append(f"exit {r.returncode}, expected {exit_want}")
            if kept != kept_want:
                problems.append(f"file kept: {kept}")
            if printed != args_want:
                problems.append(f"printer arguments {printed}, expected {args_want}")
            if says and says.format(home=home) not in out:
                problems.append(f"says {out!r}")
            if any(f.startswith("pwned") for f in os.listdir(home)):
                problems.append("a shell command ran")
            if problems:
                failures.append(f"{what}: " + "; ".join(problems) + f" (stderr {r.stderr.decode()!r})")
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
