#!/usr/bin/env python3
"""Runs one session case: the real program on a script, in a fresh HOME.

A case file is made of sections, each starting with a line "=== kind [arg]":

  === input [N]             lines fed to standard input (of run N only
                            when N is given, see runs)
  === output [N]            expected terminal output (of run N only when
                            N is given)
  === file NAME [executable]  a file placed in HOME before the run (made
                            executable when asked: a fake outside script)
  === datafile NAME         a file placed in the data directory (ORVU_DATADIR)
  === copy SRC [NAME]       copy SRC (relative to the source tree) into HOME
  === datacopy SRC [NAME]   copy SRC (relative to the source tree) into the
                            data directory (e.g. a real help file)
  === expect-file NAME      expected content of a file in HOME after the run
  === expect-absent NAME    a file that must not exist after the run
  === exit N                expected exit status (default 0)
  === options WORD...       "full": compare the whole output, start-up
                            included (default: from the first prompt on);
                            "binary": files are given as hex bytes
  === program NAME          the executable to run (default orvu)
  === args WORD...          command-line arguments of the program
  === env NAME=VALUE...     environment settings of the run (e.g. TZ=UTC);
                            "{HOME}" in a value stands for the run's HOME
  === timeout SECONDS       time limit (default 60)
  === runs N                run the program N times one after the other in
                            the same HOME; the output and the exit status
                            are checked after each run, files after the last
                            (an input or output of run N also asks for N runs)
  === examples SRC          the example command lines of a help file or of
                            the README (SRC relative to the source tree),
                            run where the input says: a line ">>> N" of the
                            input stands for the next N of them (">>>" for
                            one), ">>> skip N" leaves N out (a display step
                            in a run without a display); every example must
                            be run or skipped, so a case follows its text
  === disk DIR SIZE         a small file system (tmpfs of SIZE, e.g. 16k)
                            mounted at DIR in HOME ("." for HOME itself)
                            before the files are placed, so that writes
                            there run out of space; needs root: the case
                            is skipped (status 77) otherwise

Lines before the first section are comments; any other section kind is
refused. Trailing blanks of every line are ignored in comparisons. A line
"..." in an expected section matches any number of lines; in the expected
output, "$HOME" stands for the run's HOME.

The case fails on a difference (a unified diff is printed), on another exit
status or a death by a signal, on a sanitizer report on standard error, and
when the program runs past the time limit. Every PostScript plot file the
run leaves in HOME is rendered with ghostscript, which must report no
error and find each text the file shows.
"""
import argparse
import difflib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

PROMPT = "Orvu>"
KINDS = {"input", "output", "file", "datafile", "copy", "datacopy", "expect-file", "expect-absent", "exit",
         "options", "program", "args", "env", "timeout", "runs", "disk", "examples"}
SKIPPED = 77


def parse(path):
    sections = []
    cur = None
    with open(path, encoding="latin-1") as f:
        for raw in f.read().split("\n"):
            if raw.startswith("=== "):
                parts = raw[4:].split()
                cur = {"kind": parts[0], "args": parts[1:], "lines": []}
                sections.append(cur)
            elif cur is not None:
                cur["lines"].append(raw)
    for s in sections:
        while s["lines"] and s["lines"][-1] == "":
            s["lines"].pop()
    return sections


def example_lines(srcdir, rel):
    """The example command lines of a text, in its order. In the README:
    the lines "    Orvu> command   comment" of its code blocks. In a help
    file (after its title line): the text after ": " up to the end of a
    line, or a whole line indented past the steps (by 4 or more) after
    one that ends in ":", when it starts with a command (a word with a
    help file) or a macro (a word ending in .g)."""
    with open(os.path.join(srcdir, rel), encoding="latin-1") as f:
        lines = f.read().split("\n")
    helpdir = os.path.join(srcdir, "share", "help")

    def command(text):
        words = text.split()
        if not words:
            return False
        w = words[0]
        return w.endswith(".g") or (re.fullmatch(r"[A-Z][A-Z0-9_>?-]*", w) is not None
                                    and os.path.isfile(os.path.join(helpdir, w.lower() + ".hlp")))

    out = []
    if rel.endswith(".md"):
        for l in lines:
            m = re.match(r" {4}Orvu> (.*)", l)
            if m:
                out.append(re.split(r" {2,}", m.group(1).strip())[0])
        return out
    prev = ""
    for l in lines[1:]:
        text = l.rstrip()
        if prev.endswith(":") and text.startswith("    ") and command(text.strip()):
            out.append(text.strip())
        else:
            for m in re.finditer(r": ", text):
                if command(text[m.end():]):
                    out.append(text[m.end():].strip())
                    break
        prev = text
    return out


def with_examples(lines, examples, src):
    """The input with each ">>>" line replaced by the examples it stands
    for; raises ValueError when they do not come out even."""
    out, i = [], 0
    for l in lines:
        m = re.fullmatch(r">>>(?: (skip) )? ?(\d*)", l.strip())
        if not m:
            out.append(l)
            continue
        n = int(m.group(2) or 1)
        if i + n > len(examples):
            raise ValueError(f"the input asks for more examples than {src} gives ({len(examples)})")
        if not m.group(1):
            out.extend(examples[i:i + n])
        i += n
    if i != len(examples):
        raise ValueError(f"examples of {src} not run: " + " | ".join(examples[i:]))
    return out


def norm(text):
    lines = [l.rstrip() for l in text.split("\n")]
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def match(expected, actual):
    """Line match where a lone "..." line matches any run of lines. Row by
    row over the expected lines, so long outputs need no deep recursion."""
    m = len(actual)
    ok = [True] + [False] * m          # ok[j]: lines so far match actual[:j]
    for e in expected:
        new = [False] * (m + 1)
        if e == "...":
            run = False
            for j in range(m + 1):
                run = run or ok[j]
                new[j] = run
        else:
            for j in range(1, m + 1):
                new[j] = ok[j - 1] and actual[j - 1] == e
        ok = new
    return ok[m]


def expand(expected, actual):
    """For the diff only: each "..." replaced by the actual lines it most
    plausibly stands for (up to the next expected line found in actual), so
    that the diff shows the real differences, not the wildcards."""
    out, j = [], 0
    for i, e in enumerate(expected):
        if e == "...":
            nxt = next((x for x in expected[i + 1:] if x != "..."), None)
            if nxt is None:
                k = len(actual)
            else:
                k = next((k for k in range(j, len(actual)) if actual[k] == nxt), j)
            out.extend(actual[j:k])
            j = k
        else:
            out.append(e)
            if j < len(actual) and actual[j] == e:
                j += 1
    return out


def report(title, expected, actual):
    print(f"--- {title}: expected / +++ actual")
    for l in difflib.unified_diff(expand(expected, actual), actual, "expected", "actual", lineterm="", n=3):
        print(l)


def ps_shown_texts(data):
    """The texts a plot file shows: the strings of its "(...) show" lines."""
    texts = []
    for line in data.split(b"\n"):
        m = re.fullmatch(rb" \((.*)\) show", line)
        if m:
            texts.append(re.sub(rb"\\(.)", rb"\1", m.group(1)).decode("latin-1"))
    return texts


def check_plot_files(home):
    """Renders every PostScript plot file in home; returns the problems. A
    page not yet ended gets its "showpage" from the command line (path is
    absolute, so it never reads as an option)."""
    problems = []
    for root, _, files in os.walk(home):
        for name in sorted(files):
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                data = f.read()
            if not data.startswith(b"%! ORVU V4\n"):
                continue
            rel = os.path.relpath(path, home)
            gs = shutil.which("gs")
            if not gs:
                return [f"ghostscript (gs) is needed to render the plot file {rel}"]
            r = subprocess.run([gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                                "-sOutputFile=-", path, "-c", "showpage"], capture_output=True, timeout=60)
            shown = r.stdout.decode("latin-1")
            if r.returncode != 0 or r.stderr or "Error" in shown:
                problems.append(f"plot file {rel} does not render: {shown[-500:]} {r.stderr.decode('latin-1')[-500:]}")
                continue
            flat = re.sub(r"\s+", "", shown)
            for t in ps_shown_texts(data):
                if re.sub(r"\s+", "", t) not in flat:
                    problems.append(f"plot file {rel}: text {t!r} not rendered")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bindir", required=True)
    ap.add_argument("--srcdir", required=True)
    ap.add_argument("case")
    a = ap.parse_args()
    sections = parse(a.case)
    unknown = [s["kind"] for s in sections if s["kind"] not in KINDS]
    if unknown:
        # A misspelt section would silently check nothing.
        print(f"unknown section kind(s): {', '.join(unknown)}")
        return 1
    opts = set()
    for s in sections:
        if s["kind"] == "options":
            opts.update(s["args"])
    binary = "binary" in opts
    examples = [s["args"][0] for s in sections if s["kind"] == "examples"]
    if examples:
        ex = [l for src in examples for l in example_lines(a.srcdir, src)]
        try:
            for s in sections:
                if s["kind"] == "input":
                    s["lines"] = with_examples(s["lines"], ex, " ".join(examples))
        except ValueError as e:
            print(e)
            return 1

    def content(s):
        text = "\n".join(s["lines"])
        if binary:
            return bytes.fromhex(re.sub(r"\s+", "", text))
        return (text + "\n").encode("latin-1") if s["lines"] else b""

    tmp = tempfile.mkdtemp(prefix="orvu-session-")
    ok = True
    mounts = []
    try:
        home = os.path.join(tmp, "home")
        data = os.path.join(tmp, "datadir")
        os.makedirs(home)
        os.makedirs(os.path.join(data, "macro"))
        os.makedirs(os.path.join(data, "help"))
        program, timeout, exit_expected, runs = "orvu", 60, 0, 1
        args, extra_env = [], {}
        stdin = b""
        run_stdin = {}
        for s in sections:
            if s["kind"] == "disk":
                where = os.path.normpath(os.path.join(home, s["args"][0]))
                os.makedirs(where, exist_ok=True)
                if os.geteuid() != 0:
                    print("skipped: mounting a small file system needs root")
                    return SKIPPED
                r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + s["args"][1], "tmpfs", where],
                                   capture_output=True)
                if r.returncode != 0:
                    print("skipped: cannot mount a tmpfs here")
                    return SKIPPED
                mounts.append(where)
        for s in sections:
            k = s["kind"]
            if k in ("file", "datafile"):
                dest = os.path.join(home if k == "file" else data, s["args"][0])
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                with open(dest, "wb") as f:
                    f.write(content(s))
                if "executable" in s["args"][1:]:
                    os.chmod(dest, 0o755)
            elif k in ("copy", "datacopy"):
                src = os.path.join(a.srcdir, s["args"][0])
                dest = os.path.join(home if k == "copy" else data,
                                    s["args"][1] if len(s["args"]) > 1 else os.path.basename(src))
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                shutil.copy(src, dest)
            elif k == "input":
                text = ("\n".join(s["lines"]) + "\n").encode("latin-1") if s["lines"] else b""
                if s["args"]:
                    run_stdin[int(s["args"][0])] = text
                else:
                    stdin = text
            elif k == "program":
                program = s["args"][0]
            elif k == "args":
                args = s["args"]
            elif k == "env":
                extra_env.update(kv.split("=", 1) for kv in s["args"])
            elif k == "timeout":
                timeout = float(s["args"][0])
            elif k == "exit":
                exit_expected = int(s["args"][0])
            elif k == "runs":
                runs = max(runs, int(s["args"][0]))
            if k in ("input", "output") and s["args"]:
                runs = max(runs, int(s["args"][0]))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "ORVU_DATADIR")}
        env["HOME"] = home
        env["ORVU_DATADIR"] = data
        env.update({k: v.replace("{HOME}", home) for k, v in extra_env.items()})
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        for run in range(runs):
            try:
                p = subprocess.run([os.path.join(a.bindir, program)] + args, input=run_stdin.get(run + 1, stdin),
                                   cwd=home, env=env, capture_output=True, timeout=timeout)
            except subprocess.TimeoutExpired as e:
                print(f"timed out after {timeout} s; output so far (last 3000 characters):")
                print((e.stdout or b"").decode("latin-1")[-3000:])
                if e.stderr:
                    print("stderr:\n" + e.stderr.decode("latin-1")[-3000:])
                return 1
            out = p.stdout.decode("latin-1")
            err = p.stderr.decode("latin-1")
            if "Sanitizer" in err or "runtime error" in err:
                print("sanitizer report:\n" + err)
                ok = False
            if p.returncode != exit_expected:
                if p.returncode < 0:
                    try:
                        how = signal.Signals(-p.returncode).name
                    except ValueError:
                        how = f"signal {-p.returncode}"
                    print(f"killed by {how}, expected exit status {exit_expected}")
                else:
                    print(f"exit status {p.returncode}, expected {exit_expected}")
                if err:
                    print("stderr:\n" + err)
                ok = False
            if "full" not in opts:
                pos = out.find(PROMPT)
                out = out[pos:] if pos >= 0 else out
            for s in sections:
                if s["kind"] == "output" and (not s["args"] or int(s["args"][0]) == run + 1):
                    exp, act = norm("\n".join(s["lines"]).replace("$HOME", home)), norm(out)
                    if not match(exp, act):
                        report("output" if runs == 1 else f"output of run {run + 1}", exp, act)
                        ok = False
        for s in sections:
            k = s["kind"]
            if k == "expect-file":
                path = os.path.join(home, s["args"][0])
                if not os.path.exists(path):
                    print(f"missing file {s['args'][0]}")
                    ok = False
                    continue
                with open(path, "rb") as f:
                    got = f.read()
                if binary:
                    if got != content(s):
                        print(f"file {s['args'][0]} differs:\n expected {content(s).hex()}\n actual   {got.hex()}")
                        ok = False
                else:
                    exp, act = norm("\n".join(s["lines"])), norm(got.decode("latin-1"))
                    if not match(exp, act):
                        report("file " + s["args"][0], exp, act)
                        ok = False
            elif k == "expect-absent":
                if os.path.exists(os.path.join(home, s["args"][0])):
                    print(f"file {s['args'][0]} should not exist")
                    ok = False
        for problem in check_plot_files(home):
            print(problem)
            ok = False
    finally:
        for m in reversed(mounts):
            subprocess.run(["umount", m], capture_output=True)
        shutil.rmtree(tmp, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
