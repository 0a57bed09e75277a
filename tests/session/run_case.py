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
  === filesize BYTES        a limit on the size of any file the run writes
                            (as "ulimit -f" sets it)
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
                            be run or skipped, so a case follows its text.
                            Such a case follows the text from its start:
                            its own lines between two example lines may
                            only read (PRINT, SET, IF, FOR, PKLIST,
                            LISTFILEC, macros of the case made of such
                            lines) and set no variable the text reads;
                            only display lines may be skipped; it places
                            no data of its own (files: .g macros and
                            executables; copies: the quick start's FID).
                            Each example line is followed by a mark line:
                            a line that leaves a parameter out takes it as
                            its answer, and the case fails. Every page it
                            plots must lie on an A4 page.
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
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

PROMPT = "Orvu>"
KINDS = {"input", "output", "file", "datafile", "copy", "datacopy", "expect-file", "expect-absent", "exit",
         "options", "program", "args", "env", "timeout", "filesize", "runs", "disk", "examples"}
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
    the lines "    Orvu> command" of its code blocks, whole. In a help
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
        # Taken whole, as a user copies it: a note on the line is typed too.
        for l in lines:
            m = re.match(r" {4}Orvu> (.*)", l)
            if m:
                out.append(m.group(1).rstrip())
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


# Lines that only draw on a display: a run without one may skip them.
DISPLAY_COMMANDS = {"DISP1D", "DISP2D", "CDISP2D", "DISP3D", "ZM", "PH", "SHOW", "SHOWC", "SHOWPEAK",
                    "SHOWPEAKS", "SHOWFIT", "SHOWLINE", "SHOWTEXT"}

# Printed after each example line: a line that leaves a parameter out
# takes this as its answer, and its mark is missing from the output.
MARK = "@@ example {} done @@"
MARK_LINE = re.compile(r"Orvu> @@ example (\d+) done @@\n")


def tokens(text):
    """The parameters of a line: words, 'texts' and (expressions)."""
    out, i = [], 0
    while i < len(text):
        if text[i].isspace():
            i += 1
            continue
        j = i
        if text[i] in "'\"":
            j = text.find(text[i], i + 1)
            j = len(text) if j < 0 else j + 1
        elif text[i] == "(":
            depth = 0
            while j < len(text):
                depth += {"(": 1, ")": -1}.get(text[j], 0)
                j += 1
                if depth == 0:
                    break
        else:
            while j < len(text) and not text[j].isspace():
                j += 1
        out.append(text[i:j])
        i = j
    return out


def reader_problem(line, macros, seen=()):
    """Why a line of a case's own, run between the example lines of a
    text, could change what the text's lines do (None when it only reads:
    PRINT, SET and IF on variables, loops, PKLIST, LISTFILEC and macros
    of the case made of such lines)."""
    t = tokens(line.strip())
    if not t or t[0].startswith(";"):
        return None
    w = t[0].upper()
    if w == "IF" and len(t) >= 3:
        return None if t[2:] == ["THEN"] else reader_problem(" ".join(t[2:]), macros, seen)
    forms = {"PRINT": 2, "ELSE": 1, "ENDIF": 1, "ENDFOR": 1, "ENDWHILE": 1, "WHILE": 2, "PKLIST": 3,
             "LISTFILEC": 1}
    if forms.get(w) == len(t):
        return None
    if w == "SET" and len(t) == 4 and t[2] in ("=", ":="):
        return None
    if w == "FOR" and len(t) == 6 and t[2] == "=" and t[4].upper() == "TO":
        return None
    name = t[0][1:] if t[0].startswith("@") else t[0]
    if name in macros:
        if name in seen:
            return None
        for l in macros[name]:
            why = reader_problem(l, macros, seen + (name,))
            if why:
                return f"{why} (in {name})"
        return None
    return f"'{line.strip()}' may change data or settings"


def set_names(lines, macros):
    """The variables that lines of the case set (SET, FOR)."""
    names = set()
    for l in lines + [m for body in macros.values() for m in body]:
        t = tokens(l.strip())
        if len(t) >= 2 and t[0].upper() in ("SET", "FOR"):
            names.add(re.sub(r"\[.*", "", t[1]).lower())
    return names


def with_examples(lines, examples, src, macros=None, strict=True):
    """The input with each ">>>" line replaced by the examples it stands
    for, each followed by its mark line; raises ValueError when they do
    not come out even, when a skipped line is no display line, or when a
    line of the case's own between two example lines could change what
    the next ones do (it may only read). Also returns the numbers of the
    example lines whose mark follows them."""
    macros = macros or {}
    out, i = [], 0
    steps = [k for k, l in enumerate(lines) if l.strip().startswith(">>>")]
    for k, l in enumerate(lines):
        m = re.fullmatch(r">>>(?: (skip) )? ?(\d*)", l.strip())
        if not m:
            if strict and steps and k < steps[-1]:
                why = reader_problem(l, macros)
                if why:
                    raise ValueError(f"between the example lines of {src} a case may only read: {why}")
            out.append(l)
            continue
        n = int(m.group(2) or 1)
        if i + n > len(examples):
            raise ValueError(f"the input asks for more examples than {src} gives ({len(examples)})")
        if m.group(1):
            shown = [e for e in examples[i:i + n] if e.split()[0].upper() not in DISPLAY_COMMANDS]
            if shown and strict:
                raise ValueError(f"only display lines may be skipped: {' | '.join(shown)}")
        else:
            for e in examples[i:i + n]:
                i += 1
                out.append(e)
                if strict:
                    out.append(f"PRINT '{MARK.format(i)}'")
            continue
        i += n
    if i != len(examples):
        raise ValueError(f"examples of {src} not run: " + " | ".join(examples[i:]))
    used = {v for v in set_names([l for k, l in enumerate(lines) if strict and steps and k < steps[-1]], macros)
            if any(re.search(r"\$" + re.escape(v) + r"\b", e, re.I) for e in examples)}
    if used:
        raise ValueError(f"the case sets variables that lines of {src} read: {' '.join(sorted(used))}")
    # The last line of a run is read at the end of the input: no mark after
    # it (EXIT would take it as its answer).
    if out and out[-1].startswith("PRINT '@@ example"):
        out.pop()
    return out, [int(re.search(r"\d+", l).group()) for l in out if l.startswith("PRINT '@@ example")]


# What a text tells its reader to fetch: the quick start's FID.
FIXTURES = {"tests/fixtures/h1-600mhz-s2pul.fid"}


def example_case_problem(sections):
    """A case that follows a text starts where the text says, so it may
    place no data of its own: files in HOME are macros (.g, read-only
    ones where they run between the text's lines) or stand-ins for
    outside programs (executable), copies only what the text fetches,
    and the data directory holds only what installs there."""
    for s in sections:
        k, args = s["kind"], s["args"]
        if k == "file" and not (args[0].endswith(".g") or "executable" in args[1:]):
            return f"a case that follows a text places no data of its own: === file {args[0]}"
        if k == "copy" and args[0] not in FIXTURES:
            return f"a case that follows a text copies only what the text fetches: === copy {args[0]}"
        if k in ("datafile",) or (k == "datacopy" and not args[0].startswith("share/")):
            return f"a case that follows a text finds only what installs in the data directory: === {k}"
    return None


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


# The paper a page is meant for (A4, in points): the page mapping puts
# the top of the plot at 820 of its 842.
PAPER = (595, 842)


def ink_box(gs, path):
    """The box of what a PostScript file draws, in page points, also what
    lies off the paper: rendered on a large page with its origin moved."""
    r = subprocess.run([gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", "-dDEVICEWIDTHPOINTS=4000",
                        "-dDEVICEHEIGHTPOINTS=4000", "-c", "<</PageOffset [1000 1000]>> setpagedevice", "-f", path,
                        "-c", "showpage"], capture_output=True, timeout=60)
    m = re.search(rb"%%HiResBoundingBox: (\S+) (\S+) (\S+) (\S+)", r.stderr)
    return tuple(float(v) - 1000 for v in m.groups()) if m else None


def check_plot_files(home, on_paper=False):
    """Renders every PostScript plot file in home; returns the problems
    (with on_paper also what lies off an A4 page). A page not yet ended
    gets its "showpage" from the command line (path is absolute, so it
    never reads as an option)."""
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
            box = ink_box(gs, path) if on_paper else None
            if box and (box[0] < 0 or box[1] < 0 or box[2] > PAPER[0] or box[3] > PAPER[1]):
                problems.append(f"plot file {rel} draws off the paper (0 0 {PAPER[0]} {PAPER[1]}): "
                                f"from {box[0]:.0f} {box[1]:.0f} to {box[2]:.0f} {box[3]:.0f}")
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
    marks = {}
    strict = bool(examples)
    if examples:
        ex = [l for src in examples for l in example_lines(a.srcdir, src)]
        problem = example_case_problem(sections) if strict else None
        if problem:
            print(problem)
            return 1
        macros = {s["args"][0]: s["lines"] for s in sections if s["kind"] == "file" and s["args"][0].endswith(".g")}
        try:
            inputs = [s for s in sections if s["kind"] == "input" and any(l.startswith(">>>") for l in s["lines"])]
            for s in inputs:
                if s["kind"] == "input":
                    s["lines"], run = with_examples(s["lines"], ex, " ".join(examples), macros, strict)
                    marks[int(s["args"][0]) if s["args"] else 0] = run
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
        file_size = None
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
            elif k == "filesize":
                file_size = int(s["args"][0])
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
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))

        for run in range(runs):
            try:
                p = subprocess.run([os.path.join(a.bindir, program)] + args, input=run_stdin.get(run + 1, stdin),
                                   cwd=home, env=env, capture_output=True, timeout=timeout,
                                   preexec_fn=limit_file_size if file_size is not None else None)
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
            if strict:
                run_marks = marks.get(run + 1, marks.get(0, []))
                found = [int(m) for m in MARK_LINE.findall(out)]
                for n in run_marks:
                    if n not in found:
                        print(f"example line {n} ({ex[n - 1]}) asked for more than the line gives: "
                              "the next line of the run became its answer")
                        ok = False
                        break
                out = MARK_LINE.sub("", out)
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
        for problem in check_plot_files(home, on_paper=strict):
            print(problem)
            ok = False
    finally:
        for m in reversed(mounts):
            subprocess.run(["umount", m], capture_output=True)
        shutil.rmtree(tmp, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
