#!/usr/bin/env python3
"""GUI tests: the real program on its own Xvfb server.

Each test starts Xvfb on a free display number (the server picks it and
reports it through -displayfd), no window manager, runs the program with
DISPLAY set, a fresh HOME and data directory, feeds standard input one
line at a time and waits for the output it expects. Windows are found by
name and read with tests/gui/xprobe (our own X client: window trees,
pixels as RGB, the window manager's close message); clicks and typing go
through xdotool.

  gui_tests.py --bindir DIR --srcdir DIR TEST
"""
import argparse
import array
import fcntl
import os
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

WAIT = 15.0   # seconds for anything to appear; generous for a loaded CI machine


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


class Requests:
    """Splits what a client sends to the X server into its requests, for
    the opcodes: the connection set-up first, then requests whose length
    (in words) is in their third and fourth bytes, or, when that is 0,
    in the four bytes after them (big requests)."""

    def __init__(self):
        self.setup = True
        self.order = "<"
        self.head = b""
        self.skip = 0

    def _wanted(self):
        if self.setup:
            return 12
        if len(self.head) >= 4 and struct.unpack(self.order + "H", self.head[2:4])[0] == 0:
            return 8
        return 4

    def _size(self):
        if self.setup:
            self.order = "<" if self.head[:1] == b"l" else ">"
            name, data = struct.unpack(self.order + "HH", self.head[6:10])
            return 12 + (name + 3) // 4 * 4 + (data + 3) // 4 * 4
        words = struct.unpack(self.order + "H", self.head[2:4])[0]
        if words == 0:
            words = struct.unpack(self.order + "I", self.head[4:8])[0]
        return 4 * words

    def feed(self, data):
        """The opcodes of the requests that begin in data."""
        opcodes = []
        i = 0
        while i < len(data):
            if self.skip:
                n = min(self.skip, len(data) - i)
                self.skip -= n
                i += n
                continue
            take = min(self._wanted() - len(self.head), len(data) - i)
            self.head += data[i:i + take]
            i += take
            if len(self.head) < self._wanted():
                continue
            if not self.setup:
                opcodes.append(self.head[0])
            self.skip = max(0, self._size() - len(self.head))
            self.setup = False
            self.head = b""
        return opcodes


class ProxyDisplay:
    """A display of its own in front of the real server, for servers that
    fail a client: after `connections` connections it closes every new one
    at once, as a server with no room left for another client does; with
    `cut_after` it drops a connection once the client has sent that many
    bytes, as a server that dies half way through; with `cut_at` (or after
    cut_at_request) once the client sends a request with that opcode; and
    cut() drops every connection at once, as a server that goes away."""

    def __init__(self, number, connections=None, cut_after=None, cut_at=None):
        self.target = "/tmp/.X11-unix/X%d" % number
        self.limit = connections
        self.cut_after = cut_after
        self.cut_at = cut_at
        self.links = []
        self.connections = 0
        self.lock_file = None
        for n in range(300, 1000):
            # The lock file keeps the test servers that pick their own
            # number off this one.
            lock = "/tmp/.X%d-lock" % n
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                # Clients try the abstract name first.
                sock.bind("\0/tmp/.X11-unix/X%d" % n)
            except OSError:
                sock.close()
                os.unlink(lock)
                continue
            self.number, self.sock, self.lock_file = n, sock, lock
            break
        check(self.lock_file, "no free display number for the proxy display")
        self.sock.listen(8)
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                client, _ = self.sock.accept()
            except OSError:
                return
            self.connections += 1
            if self.limit is not None and self.connections > self.limit:
                client.close()
                continue
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.target)
            link = (client, server)
            self.links.append(link)
            threading.Thread(target=self._pump, args=(link, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(link, False), daemon=True).start()

    def cut(self):
        for link in list(self.links):
            self._cut(link)

    def cut_at_request(self, opcode):
        self.cut_at = opcode

    @staticmethod
    def _cut(link):
        for s in link:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _pump(self, link, from_client):
        src, dst = link if from_client else link[::-1]
        requests = Requests() if from_client else None
        sent = 0
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                if from_client:
                    sent += len(data)
                    opcodes = requests.feed(data)
                    if ((self.cut_after is not None and sent > self.cut_after) or
                            (self.cut_at is not None and self.cut_at in opcodes)):
                        self._cut(link)
                        return
                dst.sendall(data)
        except OSError:
            pass
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        os.unlink(self.lock_file)


class Session:
    def __init__(self, bindir, program="orvu", screens=("1280x1024x24",), screen=0, fill=False,
                 proxy=None, program_env=None, server_memory=None):
        self.bindir = bindir
        self.server_memory = server_memory   # bytes of address space for the server
        self.tmp = tempfile.mkdtemp(prefix="orvu-gui-")
        self.home = os.path.join(self.tmp, "home")
        self.data = os.path.join(self.tmp, "data")
        os.makedirs(self.home)
        os.makedirs(self.data)
        self.xvfb = None
        self.proxy = None
        self.proc = None
        self.out = ""
        self.mark = 0
        self.lock = threading.Lock()
        self.filler = None
        try:
            self._start_server(screens)
            self.display = ":%d.%d" % (self.number, screen)
            self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home, ORVU_DATADIR=self.data)
            self.env.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0")
            self.env.pop("XAUTHORITY", None)
            # The program's own environment: the real display unless it gets
            # a proxy display in front of it.
            self.proxy = ProxyDisplay(self.number, **proxy) if proxy else None
            self.program_env = dict(self.env, **(program_env or {}))
            if self.proxy:
                self.program_env["DISPLAY"] = ":%d" % self.proxy.number
            if fill:
                # Another client that has taken every free colour cell.
                self.filler = subprocess.Popen([os.path.join(bindir, "tests", "xprobe"), "fill"], env=self.env,
                                               stdout=subprocess.PIPE)
                check(self.filler.stdout.readline().strip() == b"full", "the colormap was not filled")
            self._start_program(program)
        except BaseException:
            # A start that failed leaves no server or display behind.
            self.close()
            raise

    def _start_server(self, screens):
        r, w = os.pipe()
        args = ["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-dpi", "90", "-noreset"]
        for i, s in enumerate(screens):
            args += ["-screen", str(i), s]
        limit = self.server_memory

        def limit_server():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        self.xvfb = subprocess.Popen(args, pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(self.tmp, "xvfb.log"), "w"), preexec_fn=limit_server)
        os.close(w)
        text = b""
        deadline = time.time() + WAIT
        while not text.endswith(b"\n"):
            if time.time() > deadline or self.xvfb.poll() is not None:
                raise Failure("Xvfb did not start")
            chunk = os.read(r, 32)
            if not chunk:
                raise Failure("Xvfb did not report its display")
            text += chunk
        os.close(r)
        self.number = int(text.strip())

    def _start_program(self, program):
        self.proc = subprocess.Popen([os.path.join(self.bindir, program)], cwd=self.home, env=self.program_env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(os.path.join(self.tmp, "stderr"), "w"))
        self.reader = threading.Thread(target=self._reader, daemon=True)
        self.reader.start()
        self.wait_output("Orvu>")

    def _reader(self):
        while True:
            b = self.proc.stdout.read1(4096)
            if not b:
                return
            with self.lock:
                self.out += b.decode("latin-1")

    def output(self):
        with self.lock:
            return self.out

    def send(self, line):
        """Sends one line; later waits look at the output from here on."""
        self.mark = len(self.output())
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def wait_read(self, timeout=WAIT):
        """Waits until the program has read everything sent so far."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            n = array.array("i", [0])
            fcntl.ioctl(self.proc.stdin.fileno(), termios.FIONREAD, n)
            if n[0] == 0:
                return
            time.sleep(0.02)
        raise Failure("standard input not read")

    def wait_output(self, text, timeout=WAIT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.output()[self.mark:]:
                return
            if self.proc.poll() is not None:
                # The program has ended, but what it wrote last may still
                # be in the pipe: read to its end before looking again.
                self.reader.join(timeout=max(0.0, deadline - time.time()))
                if text in self.output()[self.mark:]:
                    return
                break
            time.sleep(0.02)
        raise Failure("no %r in the output:\n%s" % (text, self.output()[self.mark:]))

    def since_mark(self):
        return self.output()[self.mark:]

    def x(self, *args):
        r = subprocess.run([os.path.join(self.bindir, "tests", "xprobe")] + [str(a) for a in args],
                           env=self.env, capture_output=True, text=True, timeout=WAIT)
        check(r.returncode == 0, "xprobe %s failed: %s" % (args, r.stderr))
        return r.stdout

    def find(self, name):
        return [int(l) for l in self.x("find", name).split()]

    def wait_window(self, name, timeout=WAIT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            ids = self.find(name)
            if ids:
                return ids[0]
            time.sleep(0.05)
        raise Failure("no window %r" % name)

    def wait_gone(self, name, timeout=WAIT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.find(name):
                return
            time.sleep(0.05)
        raise Failure("window %r still there" % name)

    def geom(self, wid):
        x, y, w, h, _ = (int(v) for v in self.x("geom", wid).split())
        return x, y, w, h

    def leaves(self, wid):
        """The viewable windows inside wid that have no children, as
        (id, x, y, w, h) in root coordinates, top to bottom and left to
        right."""
        rows = [[int(v) for v in l.split()] for l in self.x("tree", wid).splitlines()]
        out = []
        for i, r in enumerate(rows):
            if i + 1 < len(rows) and rows[i + 1][0] > r[0]:
                continue
            out.append(tuple(r[1:]))
        return sorted(out, key=lambda l: (l[2], l[1]))

    def click(self, leaf):
        _, x, y, w, h = leaf
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                       env=self.env, check=True, timeout=WAIT)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=self.env, check=True, timeout=WAIT)

    def key(self, name):
        subprocess.run(["xdotool", "key", name], env=self.env, check=True, timeout=WAIT)

    def pixels(self, wid, x, y, w, h):
        return [l.split() for l in self.x("pixels", wid, x, y, w, h).splitlines()]

    def close(self):
        status = None
        if self.proc:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                status = self.proc.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proxy:
            self.proxy.close()
        if self.filler:
            self.filler.kill()
            self.filler.wait()
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        err = open(os.path.join(self.tmp, "stderr")).read() if self.proc else ""
        shutil.rmtree(self.tmp, ignore_errors=True)
        return status, err


# ---------------------------------------------------------------- tests

def test_stdin_lines(s):
    """With a display every complete line is one command however the bytes
    arrive; the end of standard input ends the run as the terminal loop
    does: the last unfinished line runs, and the journal goes as after
    EXIT with the default answer."""
    s.mark = len(s.output())
    s.proc.stdin.write(b"PRINT one\nPRINT tw")
    s.proc.stdin.flush()
    s.wait_output(" one")
    s.wait_read()
    check(" tw" not in s.since_mark(), "a partial line ran:\n" + s.since_mark())
    s.proc.stdin.write(b"o\nPRINT $CONFIG_GRAPH\n")
    s.proc.stdin.flush()
    s.wait_output(" two")
    s.wait_output(" 1")
    s.proc.stdin.write(b"PRINT last")
    s.proc.stdin.flush()
    s.proc.stdin.close()
    check(s.proc.wait(timeout=WAIT) == 0, "exit status at the end of the input")
    s.wait_output(" last")
    check(not os.path.exists(os.path.join(s.home, "orvu.log")), "journal kept")


def test_one_connection(s):
    """The program needs one connection to the display: on a server that
    refuses it a second one the run starts with graphics all the same."""
    s.send("PRINT $CONFIG_GRAPH")
    s.wait_output(" 1")
    s.send("BUTTONBOX Tools Fit 'print fit' *")
    s.wait_window("orvu")
    check(s.proxy.connections == 1, "%d connections to the display" % s.proxy.connections)


def test_no_graphics(s):
    """When the toolkit cannot start on the display, or the connection dies
    while it starts, the run goes on at the terminal as without a display:
    the same two lines, typed lines run, and EXIT ends it with status 0
    and removes the journal."""
    out = s.output()
    lines = ["Orvu cannot open the display on X server " + s.program_env["DISPLAY"], " No graphic possible !"]
    check(out.find(lines[0]) >= 0 and out.find(lines[0]) < out.find(lines[1]) < out.find("Orvu>"),
          "the start-up did not report %s" % lines)
    s.send("PRINT $CONFIG_GRAPH")
    s.wait_output(" 0")
    s.send("PRINT hello")
    s.wait_output(" hello")
    s.send("EXIT")
    s.send("n")
    check(s.proc.wait(timeout=WAIT) == 0, "exit status at EXIT")
    check(not os.path.exists(os.path.join(s.home, "orvu.log")), "journal kept")


# Opcodes of the requests a test cuts the connection at.
X_POLY_LINE = 65
X_ALLOC_COLOR = 84
X_BELL = 104

# The macros running when the connection goes: the macro, the request the
# connection goes at, a line typed after the macro's, and the lines of the
# unwinding (the start of each).
LOST_MACROS = {
    # The 1D display drawn over and over.
    "drawing": (["REFMACRO 1", "DISP1D 1", "FOR i = 1 TO 100000", "SETVAL 500 $i", "ENDFOR", "PRINT never"],
                X_POLY_LINE, None,
                [" *** Aborting execution of command file : lost.g", " *** Error in processing command : "]),
    # MONOPOINT waiting for a click: a line typed meanwhile rings the bell.
    "waiting": (["DISP1D 1", "MONOPOINT", "PRINT never"], X_BELL, "PRINT dropped",
                [" *** Aborting execution of command file : lost.g", " *** At line :          2",
                 " *** Error in processing command : MONOPOINT"]),
}


def test_connection_lost(s, when):
    """A connection that dies once the display is up (the server gone, a
    tunnel dropped) never ends the program: whether it goes while the
    display is set up ("setup", at its colour table), while the program
    waits for input ("idle") or while a macro draws or waits for a click,
    the program says so, a running macro unwinds as on an error, and the
    run goes on at the terminal as without a display; EXIT then ends it and
    removes the journal."""
    unwound = []
    if when == "idle":
        s.send("PRINT $CONFIG_GRAPH")
        s.wait_output(" 1\n")
        s.proxy.cut()
    elif when in LOST_MACROS:
        macro, opcode, typed, unwound = LOST_MACROS[when]
        with open(os.path.join(s.home, "lost.g"), "w") as f:
            f.write("\n".join(macro) + "\n")
        s.send("DIM 1 CHSIZE 1000")
        s.wait_output("Orvu>")
        s.proxy.cut_at_request(opcode)
        s.send("@lost.g")
        if typed:
            # Read by the wait, not with the macro's line.
            s.wait_read()
            s.wait_window("1D Display")
            s.proc.stdin.write((typed + "\n").encode())
            s.proc.stdin.flush()
    s.wait_output(" No graphic possible !")
    s.wait_output("Orvu>")
    out = s.since_mark()
    at = 0
    for line in [" *** The connection to the display is lost", " No graphic possible !"] + unwound:
        found = out.find(line, at)
        check(found >= 0, "no %r after the connection was lost:\n%s" % (line, out))
        at = found + len(line)
    check(" never" not in out and " dropped" not in out, "a line ran after the loss:\n" + out)
    s.send("PRINT $CONFIG_GRAPH")
    s.wait_output(" 0\n")
    s.send("PRINT after")
    s.wait_output(" after")
    s.send("EXIT")
    s.send("n")
    s.proc.wait(timeout=WAIT)
    check(not os.path.exists(os.path.join(s.home, "orvu.log")), "journal kept")


def lost_case(when, **opts):
    """A test of test_connection_lost, on a display behind a proxy; a run
    whose macro the loss cut short ends with status 1."""
    options = {"ends": True, "proxy": {"cut_at": None}, "status": 1 if when in LOST_MACROS else 0}
    options.update(opts)
    return (lambda s: test_connection_lost(s, when), options)


def test_boxes(s):
    """Boxes open at their places, one after the other; their buttons run
    their commands; a closed box frees its place; CLOSEBUTTON removes all."""
    s.send("BUTTONBOX Tools Fit 'print fit' separator Show 'print show' *")
    bar = s.wait_window("orvu")
    check(s.geom(bar)[:2] == (1, 1), "title bar at %s" % (s.geom(bar),))
    check(not s.find("Tools"), "the box is shown before its title button is pressed")
    s.click(s.leaves(bar)[0])
    tools = s.wait_window("Tools")
    check(s.geom(tools)[:2] == (1, 81), "first box at %s" % (s.geom(tools),))
    buttons = s.leaves(tools)
    # Fit, the five separators, Show; the etched one in the middle.
    check(len(buttons) == 7, "box holds %d widgets" % len(buttons))
    heights = [b[4] for b in buttons]
    check(heights[1:6] == [1, 1, 2, 1, 1] and min(heights[0], heights[6]) > 10,
          "not two buttons around an etched separator: %s" % buttons)
    s.mark = len(s.output())
    s.click(buttons[0])
    s.wait_output(" fit")
    s.click(buttons[6])
    s.wait_output(" show")

    s.send("BUTTONBOX Two A 'print a' *")
    s.wait_output("Orvu>")
    s.click(s.leaves(bar)[1])
    two = s.wait_window("Two")
    check(s.geom(two)[:2] == (51, 81), "second box at %s" % (s.geom(two),))
    # Pressing the title again keeps one window.
    s.click(s.leaves(bar)[1])
    s.x("close", tools)
    s.wait_gone("Tools")
    s.send("BUTTONBOX Three B 'print b' *")
    s.wait_output("Orvu>")
    s.click(s.leaves(bar)[2])
    three = s.wait_window("Three")
    check(s.geom(three)[:2] == (51, 81), "box after a close at %s" % (s.geom(three),))
    check(len(s.find("Two")) == 1, "two windows for one box")
    # The closed box can be shown again from the title bar.
    s.click(s.leaves(bar)[0])
    s.wait_window("Tools")

    s.send("CLOSEBUTTON")
    s.wait_output("Orvu>")
    for name in ("orvu", "Tools", "Two", "Three"):
        s.wait_gone(name)
    s.send("BUTTONBOX Again C 'print c' *")
    bar = s.wait_window("orvu")
    s.click(s.leaves(bar)[0])
    check(s.geom(s.wait_window("Again"))[:2] == (1, 81), "first place after CLOSEBUTTON")


def click_ok(s, dialog):
    # The "ok" button is the lowest, leftmost widget of the dialog.
    leaves = sorted(s.leaves(dialog), key=lambda l: (-l[2], l[1]))
    s.click(leaves[0])


def test_error_box(s):
    """An error from a button is shown in an "Error" box, not printed; the
    gate is closed while the box waits."""
    s.send("BUTTONBOX Err Bad 'freeze 3' *")
    bar = s.wait_window("orvu")
    s.click(s.leaves(bar)[0])
    box = s.wait_window("Err")
    s.mark = len(s.output())
    s.click(s.leaves(box)[0])
    err = s.wait_window("Error")
    s.send("PRINT dropped")
    s.wait_read()
    click_ok(s, err)
    s.wait_gone("Error")
    s.wait_output("Error in processing command : FREEZE")
    s.send("PRINT after")
    s.wait_output(" after")
    out = s.output()
    check("Error in reading." not in out, "the error was printed:\n" + out)
    check(" dropped" not in out, "a line typed while the box waited ran:\n" + out)


def test_failed_run(s, how):
    """With a display as without one, a piped run in which a command
    failed ends with status 1 at EXIT: a line typed at the terminal, or a
    button's command whose error is shown in a box."""
    if how == "typed":
        s.send("NOSUCHCOMMAND")
        s.wait_output("*** Error in processing command : NOSUCHCOMMAND")
        return
    s.send("BUTTONBOX Err Bad 'freeze 9' *")
    bar = s.wait_window("orvu")
    s.click(s.leaves(bar)[0])
    box = s.wait_window("Err")
    s.click(s.leaves(box)[0])
    click_ok(s, s.wait_window("Error"))
    s.wait_gone("Error")
    s.wait_output("*** Error in processing command : FREEZE")


# A macro whose Alert waits while a line is typed: its lines after the
# Alert, and what the terminal then shows of them.
DROPPED_LINE_MACROS = {
    "prompt": (["ALERT first", "MULT", "PRINT went_on"], " multiply data-set by a scalar"),
    "error": (["ALERT first", "FREEZE 9", "PRINT never"], " ***Error in reading."),
}


def test_dropped_line(s, what):
    """A line typed while the Alert of a macro run from the terminal waits
    is dropped and changes nothing: after ok the macro's next prompt is
    asked at the terminal, or its error printed there, not in a dialog, and
    lines typed afterwards run."""
    lines, shown = DROPPED_LINE_MACROS[what]
    with open(os.path.join(s.home, "m.g"), "w") as f:
        f.write("\n".join(lines) + "\n")
    s.send("@m.g")
    alert = s.wait_window("Alert")
    s.send("PRINT dropped")
    s.wait_read()
    click_ok(s, alert)
    s.wait_gone("Alert")
    s.wait_output(shown)
    check(not s.find("Orvu") and not s.find("Error"), "a dialog opened after the Alert")
    if what == "prompt":
        s.send("2")
        s.wait_output(" went_on")
    else:
        s.wait_output("*** Error in processing command : FREEZE")
    s.send("PRINT typed")
    s.wait_output(" typed")
    out = s.output()
    check(" dropped" not in out and " never" not in out, "a line ran that should not have:\n" + out)


def test_input_dialog(s):
    """A parameter missing from a button's command is asked for in a dialog."""
    s.send("BUTTONBOX Ask Say print *")
    bar = s.wait_window("orvu")
    s.click(s.leaves(bar)[0])
    box = s.wait_window("Ask")
    s.mark = len(s.output())
    s.click(s.leaves(box)[0])
    dialog = s.wait_window("Orvu")
    leaves = s.leaves(dialog)
    field = max(leaves, key=lambda l: l[3] if l[4] < 60 else 0)
    s.click(field)
    s.type("typed_word")
    click_ok(s, dialog)
    s.wait_gone("Orvu")
    s.wait_output(" typed_word")


def test_progress(s):
    """The progress bar is 150 pixels long at 2 of 4 and closes at 4."""
    s.send("INITINPROGRESS 4")
    s.wait_output("Orvu>")
    dialog = s.wait_window("In Progress ...")
    s.send("INPROGRESS 2")
    s.wait_output("Orvu>")
    bar = [l for l in s.leaves(dialog) if l[3] == 300 and l[4] == 10]
    check(len(bar) == 1, "no 300 x 10 bar in %s" % s.leaves(dialog))
    rows = s.pixels(bar[0][0], 0, 0, 300, 10)
    for row in rows:
        filled = [p == "000001" for p in row]
        check(filled == [True] * 150 + [False] * 150, "bar row %s" % row)
    s.send("INPROGRESS 4")
    s.wait_output("Orvu>")
    s.wait_gone("In Progress ...")


def test_windows(s):
    """Window sizes, FREEZE titles and the window manager's close."""
    for line, size in (("open1d 16.8 8.4 One", "587x293"), ("open2d 2 15 15 Cont", "525x525"),
                       ("open2d 1 15 15 Img", "512x512")):
        s.send(line)
        s.wait_output(": " + size)
    for name, size in (("One", (587, 293)), ("Cont", (525, 525)), ("Img", (512, 512))):
        check(s.geom(s.wait_window(name))[2:] == size, "%s is %s" % (name, s.geom(s.wait_window(name))))
    s.send("FREEZE 1")
    s.wait_output("Orvu>")
    s.send("FREEZE 1")
    s.wait_output("Orvu>")
    s.send("FREEZE 3")
    s.wait_output("Orvu>")
    for name in ("1D Display Frozen Number 1", "1D Display Frozen Number 2", "Contour Plot Frozen Number 1"):
        s.wait_window(name)
    s.send("FREEZE 4")
    s.wait_output("***Error in reading.")
    s.x("close", s.wait_window("One"))
    s.wait_output("display off: disp1d")
    s.wait_gone("One")
    s.x("close", s.wait_window("Cont"))
    s.wait_output("display off: cdisp2d")
    s.wait_gone("Cont")
    # The frozen copies stay, and go when their own window is closed.
    s.wait_window("1D Display Frozen Number 2")
    s.x("close", s.wait_window("1D Display Frozen Number 1"))
    s.wait_gone("1D Display Frozen Number 1")
    s.send("FREEZE 1")
    s.wait_output("***Error in reading.")


def image_pixels(s, want_class, want_depth):
    cls, depth = (int(v) for v in s.x("visual").split())
    check((cls, depth) == (want_class, want_depth), "visual class %d depth %d" % (cls, depth))
    s.send("open2d 1 15 15 Img")
    s.wait_output(": 512x512")
    img = s.wait_window("Img")
    s.send("image 1")
    s.wait_output("image drawn")
    # 2 x 2 source on 512 x 512: indices 0 and 15 above, 63 and 64 below.
    want = {(10, 10): "ffef00", (300, 10): "ff0000", (10, 300): "00ff00", (511, 511): "ffffff",
            (255, 255): "ffef00", (256, 256): "ffffff"}
    area = s.leaves(img)[0][0]
    for (x, y), colour in want.items():
        got = s.pixels(area, x, y, 1, 1)[0][0]
        check(got == colour, "pixel %d,%d is %s, not %s" % (x, y, got, colour))


def test_image_depth24(s):
    """A drawn image's colours on the 24-bit TrueColor screen."""
    image_pixels(s, 4, 24)


def test_image_depth8(s):
    """The same image on an 8-bit PseudoColor screen."""
    image_pixels(s, 3, 8)


def test_image_private_colormap(s):
    """On an 8-bit screen whose colormap another client has filled, the
    program's windows get a colormap of their own with the right colours."""
    image_pixels(s, 3, 8)


def area_pixels(s, name):
    """The drawing area of the window named name: its id, width, height and
    pixels (rows of "rrggbb")."""
    area = s.leaves(s.wait_window(name))[0]
    return area[0], area[3], area[4], s.pixels(area[0], 0, 0, area[3], area[4])


def curve_peak(rows, background="000000"):
    """The column whose drawn pixel stands highest, and that row."""
    best = None
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if p != background:
                return x, y
    return best


def test_display_1d(s):
    """The 1D display draws the 1D data as a curve: a single point of 1 in
    1000 zeros stands 0.65 of the height above the baseline at 0.3, at its
    column; the curve follows a change of the data and the zoom window."""
    for line in ("DIM 1", "CHSIZE 1000", "SETVAL 500 1", "DISP1D 1", "PRINT $DISP1D"):
        s.send(line)
    s.wait_output(" 1")
    _, w, h, rows = area_pixels(s, "1D Display")
    check((w, h) == (587, 293), "1D window %dx%d" % (w, h))
    # x = 499/1000 of 586, y = 0.95 of 292 from the bottom.
    x, y = curve_peak(rows)
    check(abs(x - 292) <= 1 and abs(y - 14) <= 1, "peak drawn at %d,%d" % (x, y))
    baseline = int(292 - 292 * 0.3)
    check(rows[baseline][100] == "ffffff" and rows[baseline - 3][100] == "000000",
          "baseline not at row %d: %s" % (baseline, [r[100] for r in rows[baseline - 3:baseline + 2]]))
    s.send("PRINT $ABSMAX")
    s.wait_output(" 1")

    # A command that changes the data: the window follows after the line
    # (SETVAL keeps the known maximum, 1).
    s.send("SETVAL 500 0 SETVAL 800 0.5")
    s.send("PRINT done1")
    s.wait_output(" done1")
    x, y = curve_peak(area_pixels(s, "1D Display")[3])
    half = int(292 - 292 * (0.3 + 0.5 * 0.65))
    check(abs(x - int(586 * 0.799)) <= 1 and abs(y - half) <= 1, "moved peak drawn at %d,%d" % (x, y))

    # Zoomed to 701..900 the peak is point 100 of 200.
    s.send("ZOOM 1 701 900")
    s.send("PRINT done2")
    s.wait_output(" done2")
    x, y = curve_peak(area_pixels(s, "1D Display")[3])
    check(abs(x - int(586 * 99 / 200)) <= 1, "zoomed peak drawn at %d,%d" % (x, y))

    # UNREF on the line keeps the old picture; SCALE then redraws.
    s.send("SETVAL 800 1 UNREF")
    s.send("PRINT done3")
    s.wait_output(" done3")
    x, y = curve_peak(area_pixels(s, "1D Display")[3])
    check(abs(y - half) <= 1, "UNREF redrew: peak at %d,%d" % (x, y))
    s.send("SCALE 0.25")
    s.send("PRINT done4")
    s.wait_output(" done4")
    x, y = curve_peak(area_pixels(s, "1D Display")[3])
    check(abs(y - int(292 - 292 * (0.3 + 0.25 * 0.65))) <= 1, "quarter-scale peak at %d,%d" % (x, y))

    s.send("DISP1D 0")
    s.wait_gone("1D Display")


def test_show_buffers(s):
    """SHOW draws a buffer in the 1D window without changing the data: the
    window buffer with one point of 1 at 300 of 1000 stands at the top of
    the automatic scale, at its column, in the SCOLOR pen (red); SHOW of
    a 2D-only buffer in 1D is refused; SHOW LINEFIT draws the model of the
    peak table over the data in the same pen."""
    for line in ("DIM 1", "CHSIZE 1000", "ZERO", "SETVAL 300 1", "PUT WINDOW", "ZERO", "DISP1D 1",
                 "SHOW WINDOW", "PRINT done1"):
        s.send(line)
    s.wait_output(" done1")
    _, w, h, rows = area_pixels(s, "1D Display")
    x, y = curve_peak(rows)
    check(abs(x - int(586 * 299 / 1000)) <= 1 and abs(y - 14) <= 1, "window peak drawn at %d,%d" % (x, y))
    check(rows[y][x][:4] == "ff00", "window curve in %s, not red" % rows[y][x])
    s.send("PRINT ($VAL[300]+0)")
    s.wait_output(" 0")
    s.send("SHOW AMOEBA")
    s.wait_output("command available on 2D data only")

    # The line model of a peak at 500 is drawn over the data's own peak.
    for line in ("SETVAL 500 1", "MINIMAX 0.5 2", "PEAK", "SHOW LINEFIT", "PRINT done2"):
        s.send(line)
    s.wait_output(" done2")
    rows = area_pixels(s, "1D Display")[3]
    x, y = curve_peak(rows)
    check(abs(x - 292) <= 1 and abs(y - 14) <= 1, "model peak drawn at %d,%d" % (x, y))
    check(rows[y][x][:4] == "ff00", "model curve in %s, not red" % rows[y][x])

    # SHOWFIT draws the model of the table as well, in pen 2 (red): the
    # model of a peak picked at 501 stands far above the flat data, at its
    # column; the data and the table stay as they are.
    for line in ("ZERO", "SETVAL 501 1", "PEAK", "ZERO", "DISP1D 0", "DISP1D 1", "SHOWFIT", "PRINT done3"):
        s.send(line)
    s.wait_output(" done3")
    _, w, h, rows = area_pixels(s, "1D Display")
    x, y = curve_peak(rows)
    check(abs(x - int(586 * 500 / 1000)) <= 1 and y < h // 2, "SHOWFIT peak drawn at %d,%d" % (x, y))
    check(rows[y][x][:4] == "ff00", "SHOWFIT curve in %s, not red" % rows[y][x])
    s.send("PRINT ($VAL[501]+0;$NPK1D+0)")
    s.wait_output(" 0 1")

    # In 2D the model is drawn as contours in the contour window, in the
    # same pen, around the peak at the middle of a 64 x 64 set of zeros;
    # nothing red far from it, and the data stay zeros. Refused without the
    # contour display, then with an empty peak table.
    with open(os.path.join(s.home, "mid.pk"), "w") as f:
        f.write(" 1\n 32 4 1 32 4\n")
    for line in ("DISP1D 0", "DIM 2", "CHSIZE 64 64", "ZERO", "SPECW 63 63", "OFFSET 0 0", "FREQ 1 1 1",
                 "SHOW LINEFIT"):
        s.send(line)
    s.wait_output("***Display must be on")
    for line in ("CDISP2D 1", "SHOW LINEFIT"):
        s.send(line)
    s.wait_output("***Peak table empty !")
    for line in ("PKREAD mid.pk yes", "SHOW LINEFIT", "PRINT ($VAL[2048]+0;$NPK2D+0)"):
        s.send(line)
    s.wait_output(" 0 1")
    _, w, h, _ = area_pixels(s, "Contour Plot")
    cx, cy = contour_point(w, h, 31.0 / 63, 31.0 / 63)
    red = lambda rows: [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p[:4] == "ff00"]
    rows = settle(s, "Contour Plot", lambda rows: len(red(rows)) > 0, "no red contour drawn")
    # (The window's frame, redrawn with the lines, is left out.)
    inside = [(x, y) for x, y in red(rows) if 3 <= x < w - 3 and 3 <= y < h - 3]
    check(inside, "no red contour inside the frame")
    far = [(x, y) for x, y in inside if abs(x - cx) > w / 4 or abs(y - cy) > h / 4]
    check(not far, "red drawn far from the peak at %s: %s" % ((cx, cy), far[:5]))


def test_display_2d(s):
    """The 2D image: a positive point in the top-level colour, a negative one
    in the lowest, zero black, the highest F1 row on top; SIGN 1 hides the
    negative levels; in 1D the image keeps its own maximum."""
    for line in ("DIM 2", "CHSIZE 64 64", "SETVAL 48 16 1", "SETVAL 16 48 -1", "DISP2D 1", "PRINT $DISP2D"):
        s.send(line)
    s.wait_output(" 1")
    _, w, h, rows = area_pixels(s, "2D Display")
    check((w, h) == (512, 512), "2D window %dx%d" % (w, h))
    # 64 x 64 on 512 x 512: each point is 8 x 8 pixels; F1 row r is image
    # row 64 - r.
    pos = (15 * 8 + 4, (64 - 48) * 8 + 4)
    neg = (47 * 8 + 4, (64 - 16) * 8 + 4)
    want = {pos: "00ff00", neg: "ffef00", (4, 4): "000000", (300, 100): "000000"}
    for (x, y), colour in want.items():
        check(rows[y][x] == colour, "pixel %d,%d is %s, not %s" % (x, y, rows[y][x], colour))
    s.send("PRINT $ABSMAX")
    s.wait_output(" 1")

    s.send("SIGN 1")
    s.send("PRINT done1")
    s.wait_output(" done1")
    rows = area_pixels(s, "2D Display")[3]
    check(rows[neg[1]][neg[0]] == "000000" and rows[pos[1]][pos[0]] == "00ff00",
          "SIGN 1: %s %s" % (rows[neg[1]][neg[0]], rows[pos[1]][pos[0]]))

    # In 1D, with the 1D display off, the image is drawn with the 2D
    # maximum and the 1D one stays as it was.
    for line in ("SIGN 0", "DIM 1", "CHSIZE 8", "SETVAL 1 4", "ABSMAX 4", "DIM 2", "SETVAL 48 16 2", "DIM 1",
                 "REF", "PRINT $ABSMAX"):
        s.send(line)
    s.wait_output(" 4")
    rows = area_pixels(s, "2D Display")[3]
    check(rows[pos[1]][pos[0]] == "00ff00", "image in 1D: %s" % rows[pos[1]][pos[0]])


def test_stacked_screen(s):
    """STPL on the screen plans its rows as on a plot file: a skip up to
    the largest integer, doubled on a complex F1, draws the first row in
    the window of its own (shown at the first return, gone at the
    second)."""
    for line in ("DIM 2", "CHSIZE 2 4", "ZERO", "SETVAL 1 2 1", "ITYPE 2", "STSKIP 2147483647", "STPL *S"):
        s.send(line)
    s.wait_output(" Type return to refresh")
    s.send("")
    s.wait_output(" Type return to continue")
    background = area_pixels(s, "Stacked Plot")[3][0][0]
    settle(s, "Stacked Plot", lambda rows: any(p != background for row in rows for p in row), "nothing drawn")
    s.send("")
    s.wait_gone("Stacked Plot")
    s.send("PRINT after")
    s.wait_output(" after")
    check("Flat image" not in s.output(), "the row was not drawn:\n" + s.output())


def xdo(s, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=s.env, check=True, timeout=WAIT)


def drag_band(s, ax, ay, x0, x1):
    """A rubber band over columns x0 to x1 of the area whose corner is at
    (ax, ay): Button1 held, a Button2 drag, both released."""
    xdo(s, "mousemove", ax + x0, ay + 50, "mousedown", "1", "mousedown", "2")
    xdo(s, "mousemove", ax + (x0 + x1) // 2, ay + 100)
    xdo(s, "mousemove", ax + x1, ay + 150)
    xdo(s, "mouseup", "2", "mouseup", "1")


def test_monopoint(s):
    """MONOPOINT waits for a click in the window of the current dimension
    and stores it on the point stack; lines typed meanwhile are dropped;
    Control-C ends the wait; without a window of the current dimension it
    refuses at once."""
    s.send("DIM 1 CHSIZE 1000 POINT_CLEAR")
    s.wait_output("Orvu>")
    s.send("open1d 16.8 8.4 One")
    s.wait_output(": 587x293")
    area = s.leaves(s.wait_window("One"))[0]
    _, ax, ay, aw, ah = area
    s.send("MONOPOINT")
    s.wait_read()
    s.send("PRINT dropped")
    s.wait_read()
    # 100 of 587 pixels across 1000 points: index trunc(170.36) + 1.
    xdo(s, "mousemove", ax + 100, ay + 50, "click", "1")
    s.wait_output("Orvu>")
    for line, want in (("PRINT $NPOINT", " 1"), ("PRINT $POINTX[1]", " 171"), ("PRINT $POINTY[1]", " 1"),
                       ("PRINT $BUTTON", " 1")):
        s.send(line)
        s.wait_output(want + "\n")
    check(" dropped" not in s.output(), "a line typed while MONOPOINT waited ran")

    # A second click after POINT_PUSH: both points, the latest first.
    s.send("POINT_PUSH MONOPOINT")
    s.wait_read()
    xdo(s, "mousemove", ax + 400, ay + 50, "click", "3")
    s.wait_output("Orvu>")
    s.send("PRINT ($POINTX[1] + 10000 * $POINTX[2])")
    # 400 / 587 * 1000 = 681.4
    s.wait_output(" 1710682\n")
    s.send("PRINT $BUTTON")
    s.wait_output(" 3\n")

    # Control-C ends the wait with the usual message.
    s.send("MONOPOINT")
    s.wait_read()
    s.proc.send_signal(signal.SIGINT)
    s.wait_output("Aborted by user.")
    s.send("PRINT after")
    s.wait_output(" after")

    # No 2D window: refused, not waited for.
    s.send("DIM 2 MONOPOINT")
    s.wait_output("Display must be on")
    s.send("PRINT still")
    s.wait_output(" still")


def view3d_pixel(w, h, x, y, z, scale, zoom=0.5, znot=100.0, off=(0.3, 0.3, 0.3)):
    """Where cube point (x, y, z) lands in a w x h 3D window with no
    rotation: u = (zoom s x + ox)/w, v = (zoom s y + oy)/w with the
    perspective w = zoom s z/znot + 1 - oz/znot."""
    d = zoom * scale * z / znot + 1 - off[2] / znot
    u = (zoom * scale * x + off[0]) / d
    v = (zoom * scale * y + off[1]) / d
    return int((w - 1) * u), int((h - 1) - (h - 1) * v)


def drawn_near(rows, x, y, background="000000", reach=1):
    return any(rows[y + dy][x + dx] != background
               for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1))


def test_display_3d(s):
    """DISP3D opens the 3D window and REF3D draws a 3 x 3 x 3 cube: the
    frame (edges of 2 points at scale 20/2/20 = 0.5), and in the F1 plane
    through the centre, where the cube holds its only value, the contour
    diamonds around that point with nothing at the point itself. The
    window closes again."""
    for line in ("DIM 3", "CHSIZE 3 3 3", "SETVAL 2 2 2 10", "DISP3D 1", "PRINT $DISP3D"):
        s.send(line)
    s.wait_output(" 1")
    s.send("REF3D")
    s.send("PRINT done1")
    s.wait_output(" done1")
    _, w, h, rows = area_pixels(s, "3D Display")
    check(abs(w - h) <= 1 and w > 300, "3D window %dx%d" % (w, h))
    px = lambda x, y, z: view3d_pixel(w, h, x, y, z, 0.5)
    # The middle of the four bottom edges and of a vertical edge.
    for p in ((1, 0, 0), (2, 1, 0), (1, 2, 0), (0, 1, 0), (1, 0, 2), (2, 2, 1)):
        x, y = px(*p)
        check(drawn_near(rows, x, y), "no edge at %s (pixel %d,%d)" % (p, x, y))
    # The lowest level 10/32 crosses the centre's edges at 1/32 of the way
    # from the neighbours, the highest (8 x 10/32) at 1/4 of it.
    for p in ((1.97, 1, 1), (1, 0.03, 1), (1.75, 1, 1), (1, 0.25, 1)):
        x, y = px(*p)
        check(drawn_near(rows, x, y), "no contour at %s (pixel %d,%d)" % (p, x, y))
    x, y = px(1, 1, 1)
    check(not drawn_near(rows, x, y, reach=2), "a line through the peak itself at %d,%d" % (x, y))

    s.send("DISP3D 0")
    s.wait_gone("3D Display")
    s.send("PRINT $DISP3D")
    s.wait_output(" 0")

def near(rows, x, y, colour, radius=3):
    """True when a pixel within radius of (x, y) has that colour."""
    return any(rows[j][i] == colour for j in range(max(0, y - radius), min(len(rows), y + radius + 1))
               for i in range(max(0, x - radius), min(len(rows[0]), x + radius + 1)))


def contour_point(w, h, fx, fy):
    """The pixel of window coordinates (fx, fy), y upwards."""
    return int((w - 1) * fx), int((h - 1) - (h - 1) * fy)


def settle(s, name, cond, what):
    """Reads the window named name until cond(rows) holds: the drawing may
    reach the server a little after the program has printed."""
    deadline = time.time() + WAIT
    while True:
        rows = area_pixels(s, name)[3]
        if cond(rows):
            return rows
        if time.time() > deadline:
            raise Failure(what)
        time.sleep(0.1)


def test_contour_2d(s):
    """The contour display of a 2 x 2 matrix with 10 in its last corner: the
    8 levels of 10/32 each cut that corner, the highest (colour 63) along
    x + y = 1.25 of the window, the lowest along x + y = 1.03125; LEVEL 1
    keeps only the lowest, now in colour 63; SIGN -1 finds no line."""
    for line in ("DIM 2", "CHSIZE 2 2", "SETVAL 2 2 10", "CDISP2D 1", "PRINT $CDISP2D"):
        s.send(line)
    s.wait_output(" 1")
    _, w, h, _ = area_pixels(s, "Contour Plot")
    check((w, h) == (525, 525), "contour window %dx%d" % (w, h))
    green = "00ff00"
    top = contour_point(w, h, 0.625, 0.625)
    low = contour_point(w, h, 0.515625, 0.515625)
    empty = contour_point(w, h, 0.3, 0.3)
    settle(s, "Contour Plot",
           lambda rows: near(rows, *top, green) and not near(rows, *low, green) and
           all(p == "000000" for p in rows[empty[1]][empty[0] - 20:empty[0] + 20]),
           "8 levels: no highest level at %s, or a line where none belongs" % (top,))

    s.send("LEVEL 1")
    s.send("PRINT done1")
    s.wait_output(" done1")
    settle(s, "Contour Plot", lambda rows: near(rows, *low, green) and not near(rows, *top, green),
           "LEVEL 1 lines misplaced")

    s.send("SIGN -1")
    s.send("PRINT done2")
    s.wait_output(" done2")
    settle(s, "Contour Plot", lambda rows: not near(rows, *low, green) and not near(rows, *top, green),
           "SIGN -1 drew a positive level")


def test_showc(s):
    """SHOWC draws the joined file, not the data in memory, in the contour
    window: the file holds the 2 x 2 matrix with 10 in its last corner, the
    memory zeros; its levels start from the file's Absmax."""
    s.send("SHOWC")
    s.wait_output("***No currently joined data-set")
    for line in ("DIM 2", "CHSIZE 2 2", "SETVAL 2 2 10", "WRITEC m.c", "JOIN m.c", "SETVAL 2 2 0"):
        s.send(line)
    s.send("SHOWC")
    s.wait_output("***Display must be on")
    s.send("CDISP2D 1")
    s.send("PRINT done1")
    s.wait_output(" done1")
    _, w, h, rows = area_pixels(s, "Contour Plot")
    top = contour_point(w, h, 0.625, 0.625)
    check(not near(rows, *top, "00ff00"), "a line drawn from zeros")
    start = len(s.output())
    s.send("SHOWC")
    s.send("PRINT done2")
    s.wait_output(" done2")
    check("***" not in s.output()[start:], "SHOWC failed:\n" + s.output()[start:])
    settle(s, "Contour Plot", lambda rows: near(rows, *top, "00ff00"), "no highest level at %s" % (top,))


def red_top(rows):
    """The highest red pixel (the SCOLOR pen, code 2): its column and row."""
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if p[:4] == "ff00":
                return x, y
    return None


def red_rows(rows, x):
    return [y for y, row in enumerate(rows) if row[x][:4] == "ff00"]


def test_showfit(s):
    """SHOWFIT draws the fitted model where the 1D display draws the data:
    a simulated Lorentzian line (20 high, 16 points wide, at point 820 of
    1024), picked and fitted, has the top of its model on the top of the
    data, and the model's zero on the data's zero line, whole, zoomed and
    with another VHEIGHT."""
    for line in ("DIM 1", "SIMU 1000 2048 1 1 200 0.02 0 0",
                 # Half the first point: no offset under the spectrum.
                 "SETVAL 1 (VAL1D(1)/2)", "SETVAL 2 (VAL1D(2)/2)", "FT", "REAL", "MAX",
                 "MINIMAX ($MAX[1]/2) ($MAX[1]*2)", "PEAK", "NOISE 0.01", "LINEFIT LORENTZ",
                 "DISP1D 1", "PRINT ($NPK1D+0)"):
        s.send(line)
    s.wait_output(" 1")
    for n, setting in enumerate(("", "ZOOM 1 770 870", "VHEIGHT 0.2")):
        if setting:
            s.send(setting)
        s.send("PRINT data%d" % n)
        s.wait_output(" data%d" % n)
        _, w, h, rows = area_pixels(s, "1D Display")
        # The data's curve (in the COLOR pen, not red): its top, and its zero
        # line far from the line, the lowest drawn row of column 20.
        drawn = lambda p: p != "000000" and p[:4] != "ff00"
        data_top = next((x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if drawn(p))
        zero = max(y for y, row in enumerate(rows) if drawn(row[20]))
        s.send("SHOWFIT")
        s.send("PRINT fit%d" % n)
        s.wait_output(" fit%d" % n)
        rows = settle(s, "1D Display", lambda rows: red_top(rows) is not None, "no model drawn")
        top = red_top(rows)
        check(abs(top[0] - data_top[0]) <= 2 and abs(top[1] - data_top[1]) <= 2,
              "%s: model's top at %s, the data's at %s" % (setting or "whole", top, data_top))
        check(any(abs(y - zero) <= 1 for y in red_rows(rows, 20)),
              "%s: model's zero at rows %s of column 20, the data's at %d" % (setting or "whole",
                                                                              red_rows(rows, 20), zero))


def test_show_linefit(s):
    """SHOW LINEFIT draws the model of the table with the 1D display's own
    mapping of the data, as SHOWFIT does: with $ABSMAX unknown (set to 0
    on a line that does not redraw), a table of the smaller of two lines,
    1 high and 10 high, draws the model's top on the
    data's small line, not at the top of the window, and $ABSMAX stays
    unknown. The same for complex data, where the display draws the real
    parts: the lines are at words 301 and 701."""
    for n, itype in enumerate((0, 1)):
        # Peaks are picked in real data; words 301 and 701 are real parts.
        for line in ("DIM 1", "CHSIZE 1000", "ITYPE 0", "ZERO", "SETVAL 301 10", "SETVAL 701 1", "MINIMAX 0.5 2",
                     "PEAK", "ITYPE %d" % itype, "DISP1D 1", "PRINT data%d" % n):
            s.send(line)
        s.wait_output(" data%d" % n)
        _, w, h, rows = area_pixels(s, "1D Display")
        # The data's small line: the highest drawn pixel near its column.
        col = int((w - 1) * 0.7)
        drawn = [y for y, row in enumerate(rows) for x in range(col - 2, col + 3) if row[x] != "000000"]
        small = min(drawn)
        s.send("ABSMAX 0 SHOW LINEFIT UNREF")
        s.send("PRINT ($ABSMAX;$NPK1D) PRINT fit%d" % n)
        s.wait_output(" fit%d" % n)
        check(s.output().endswith(" 0.00000000000            1\n fit%d\nOrvu>" % n),
              "$ABSMAX or the table after the model:\n" + s.output())
        rows = settle(s, "1D Display", lambda rows: red_top(rows) is not None, "no model drawn")
        top = red_top(rows)
        check(abs(top[0] - col) <= 2 and abs(top[1] - small) <= 2,
              "itype %d: model's top at %s, the data's small line's at %s" % (itype, top, (col, small)))


def value_row(h, v, absmax, vheight=0.3):
    """The row of the 1D window where a value v stands."""
    return int((h - 1) - (h - 1) * (vheight + 0.65 * v / absmax))


def column_extent(rows, col, drawn):
    """The highest and the lowest drawn row in columns col-1..col+1."""
    ys = [y for y, row in enumerate(rows) for x in (col - 1, col, col + 1) if drawn(row[x])]
    return min(ys), max(ys)


def test_line_tops(s):
    """Every narrow line stands at its height however many points the data
    have: single points between the first points of the steps of a 32768-
    point spectrum (a line of 1, one of 0.5, a dip of -0.25) reach their
    rows; so does a line of complex data seen through a zoom window, not
    the taller imaginary part beside it; and a narrow Lorentzian line of
    8192 points, its fitted model drawn over it by SHOWFIT and by SHOW
    LINEFIT, reaches the row of its largest value, the model's top on it."""
    data = lambda p: p != "000000" and p[:4] != "ff00"
    for line in ("DIM 1", "CHSIZE 32768", "ITYPE 0", "ZERO", "SETVAL 1000 1", "SETVAL 20007 0.5",
                 "SETVAL 30003 -0.25", "ABSMAX 1", "DISP1D 1", "PRINT ready1"):
        s.send(line)
    s.wait_output(" ready1")
    _, w, h, rows = area_pixels(s, "1D Display")
    for word, v in ((1000, 1.0), (20007, 0.5), (30003, -0.25)):
        col = int((w - 1) * (word - 1) / 32768)
        top, bottom = column_extent(rows, col, data)
        got = top if v > 0 else bottom
        check(abs(got - value_row(h, v, 1.0)) <= 1,
              "real: the line of %g at word %d reaches row %d, not %d" % (v, word, got, value_row(h, v, 1.0)))

    # Complex: words 8193..24576 are 8192 points; the real part of word
    # 20007 is point 5907 of them; its imaginary part is 0.9.
    for line in ("ITYPE 1", "SETVAL 20008 0.9", "ZOOM 1 8193 24576", "PRINT ready2"):
        s.send(line)
    s.wait_output(" ready2")
    rows = area_pixels(s, "1D Display")[3]
    col = int((w - 1) * 5907 / 8192)
    top = column_extent(rows, col, data)[0]
    check(abs(top - value_row(h, 0.5, 1.0)) <= 1,
          "zoomed complex: the line reaches row %d, not %d" % (top, value_row(h, 0.5, 1.0)))

    # A Lorentzian about 3 points wide, 8192 points, its top at point 3279
    # (between the first points of steps of 4).
    for line in ("ZOOM 0", "SIMU 1000 16384 1 1 599.81 1 0 0", "SETVAL 1 (VAL1D(1)/2)", "SETVAL 2 (VAL1D(2)/2)",
                 "FT", "REAL", "MAX", "ABSMAX ($MAX[1]*1.25)", "MINIMAX ($MAX[1]/2) ($MAX[1]*2)", "PEAK",
                 "NOISE 0.01", "LINEFIT LORENTZ", "PRINT ($NPK1D == 1 & $SI1_1D == 8192)"):
        s.send(line)
    s.wait_output(" 1\n")
    rows = settle(s, "1D Display", lambda rows: red_top(rows) is None, "an old model left")
    want = value_row(h, 0.8, 1.0)
    data_top = next((x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if data(p))
    check(abs(data_top[1] - want) <= 1, "Lorentzian: the data's top at row %d, not %d" % (data_top[1], want))
    for show in ("SHOWFIT", "SHOW LINEFIT"):
        s.send(show)
        s.send("PRINT %s" % show.replace(" ", ""))
        s.wait_output(" " + show.replace(" ", ""))
        rows = settle(s, "1D Display", lambda rows: red_top(rows) is not None, "no model drawn")
        top = red_top(rows)
        check(abs(top[0] - data_top[0]) <= 2 and abs(top[1] - data_top[1]) <= 2,
              "%s: model's top at %s, the data's at %s" % (show, top, data_top))
        s.send("REF")
        s.send("PRINT redrawn")
        s.wait_output(" redrawn")
        settle(s, "1D Display", lambda rows: red_top(rows) is None, "the model stays after a redraw")


def red_cross(rows, col, row, across, up):
    """True when the pixels across to each side of (col, row) and up above
    and below it, on the two arms of a marker cross, are red (the SCOLOR
    pen, code 2)."""
    pts = ((col - across, row), (col + across, row), (col, row - up), (col, row + up))
    return all(rows[y][x][:4] == "ff00" for x, y in pts)


def test_showpeaks(s):
    """SHOWPEAKS marks every peak with a red cross of half size 0.01 of
    the window (arms of 5.9 by 2.9 pixels in 1D, 5.1 in 2D) at its
    point's centre, (i - 0.5)/n across. In 1D the
    crosses of peaks 1, 2, 3 stand at 0.93, 0.90 and 0.96 of the height; a
    linked peak gets none; the next redraw takes the marks away and draws
    in the COLOR pen again. In 2D both open windows, the image and the
    contour plot, get the crosses at (F2, F1). Every axis has index i at
    n - i ppm."""
    with open(os.path.join(s.home, "one.pk"), "w") as f:
        f.write(" 4\n 750 1 1 0 0\n 500 1 1 0 0\n 250 1 1 0 0\n 100 -1 1 0 0\n")
    with open(os.path.join(s.home, "two.pk"), "w") as f:
        f.write(" 2\n 48 1 1 16 1\n 24 1 1 48 1\n")
    for line in ("DIM 1", "CHSIZE 1000", "ZERO", "SETVAL 250 1", "SPECW 999", "OFFSET 0", "FREQ 1 1", "PKREAD one.pk yes",
                 "DISP1D 1",
                 "PRINT $NPK1D"):
        s.send(line)
    s.wait_output(" 4")
    _, w, h, _ = area_pixels(s, "1D Display")
    check((w, h) == (587, 293), "1D window %dx%d" % (w, h))
    s.send("SHOWPEAKS")
    s.send("PRINT done1")
    s.wait_output(" done1")
    want = [contour_point(w, h, (p - 0.5) / 1000, y) for p, y in ((250, 0.93), (500, 0.90), (750, 0.96))]
    rows = settle(s, "1D Display", lambda rows: all(red_cross(rows, x, y, 4, 2) for x, y in want),
                  "1D crosses not at %s" % want)
    # Each number on its own height: no cross at the heights of the others.
    for i, (x, _) in enumerate(want):
        for j, (_, y) in enumerate(want):
            if i != j:
                check(not red_cross(rows, x, y, 4, 2), "peak %d also marked at row %d" % (i + 1, y))
    linked = contour_point(w, h, 899.5 / 1000, 0.93)
    check(not any(p[:4] == "ff00" for row in rows[:60] for p in row[linked[0] - 10:linked[0] + 10]),
          "the linked peak was marked")

    s.send("REF")
    s.send("PRINT done2")
    s.wait_output(" done2")
    rows = settle(s, "1D Display", lambda rows: not any(red_cross(rows, x, y, 4, 2) for x, y in want),
                  "marks left after the redraw")
    top = contour_point(w, h, 249.5 / 1000, 0.95)
    check(not any(p[:4] == "ff00" for row in rows for p in row), "red left after the redraw")
    check(drawn_near(rows, *top), "no curve at the peak %s after the redraw" % (top,))

    s.send("DISP1D 0")
    s.wait_gone("1D Display")
    for line in ("DIM 2", "CHSIZE 64 64", "SPECW 63 63", "OFFSET 0 0", "FREQ 1 1 1", "PKREAD two.pk yes",
                 "DISP2D 1", "CDISP2D 1", "PRINT $NPK2D"):
        s.send(line)
    s.wait_output(" 2")
    # Without a window manager both windows open at the top left: the
    # contour plot moves aside so that the image can be read.
    xdo(s, "windowmove", s.wait_window("Contour Plot"), 600, 0)
    for name, size in (("2D Display", 512), ("Contour Plot", 525)):
        _, w, h, _ = area_pixels(s, name)
        check((w, h) == (size, size), "%s window %dx%d" % (name, w, h))
    # The new windows may still get their size, and with it a redraw that
    # takes marks away: SHOWPEAKS again until both show them.
    want = {size: [contour_point(size, size, (f2 - 0.5) / 64, (f1 - 0.5) / 64) for f1, f2 in ((48, 16), (16, 40))]
            for size in (512, 525)}
    deadline = time.time() + WAIT
    while True:
        s.send("SHOWPEAKS")
        s.send("PRINT done3")
        s.wait_output(" done3")
        marked = [all(red_cross(area_pixels(s, name)[3], x, y, 3, 3) for x, y in want[size])
                  for name, size in (("2D Display", 512), ("Contour Plot", 525))]
        if all(marked):
            break
        check(time.time() < deadline, "crosses not at %s (image) or %s (contours): %s" % (want[512], want[525], marked))
        time.sleep(0.2)


def test_showpeaks_3d(s):
    """In 3D with the 3D window open SHOWPEAKS draws each peak there as
    three arms of one point through (F3 - 0.5, F2 - 0.5, F1 - 0.5) in
    cube coordinates: a 3 x 3 x 3 cube (frame from 0 to 2, scale 0.5) with
    a peak at its centre point (2, 2, 2) gets arms through (1.5, 1.5,
    1.5), the x arm from 0.5 to 2.5 and the y arm from 0.5 to 2.5, both
    reaching past the frame. A linked peak gets none. Index i at 3 - i
    ppm on every axis."""
    with open(os.path.join(s.home, "three.pk"), "w") as f:
        f.write(" 2\n 1 1 1 1 1 1 1\n 2 1 1 2 -1 2 1\n")
    for line in ("DIM 3", "CHSIZE 3 3 3", "ZERO", "SPECW 2 2 2", "OFFSET 0 0 0", "FREQ 1 1 1 1",
                 "PKREAD three.pk yes", "DISP3D 1", "REF3D", "PRINT $NPK3D"):
        s.send(line)
    s.wait_output(" 2")
    _, w, h, rows = area_pixels(s, "3D Display")
    px = lambda x, y, z: view3d_pixel(w, h, x, y, z, 0.5)
    arms = [(0.75, 1.5, 1.5), (2.25, 1.5, 1.5), (1.5, 0.75, 1.5), (1.5, 2.25, 1.5)]
    linked = [(1.25, 0.5, 0.5), (0.5, 1.25, 0.5)]
    for p in arms + linked:
        check(not drawn_near(rows, *px(*p), reach=0), "drawn at %s before SHOWPEAKS" % (p,))
    # A new window may still get its size and be cleared: again until the
    # arms are there.
    deadline = time.time() + WAIT
    while True:
        s.send("SHOWPEAKS")
        s.send("PRINT done1")
        s.wait_output(" done1")
        rows = area_pixels(s, "3D Display")[3]
        if all(drawn_near(rows, *px(*p)) for p in arms):
            break
        check(time.time() < deadline, "no arms at %s" % [px(*p) for p in arms])
        time.sleep(0.2)
    for p in linked:
        check(not drawn_near(rows, *px(*p), reach=0), "the linked peak drawn at %s" % (p,))


def poll(s, line, want):
    """Sends line until its output holds want: X events and typed lines
    are two sources, and a gesture may still be on its way."""
    deadline = time.time() + WAIT
    while time.time() < deadline:
        s.send(line)
        s.wait_output("Orvu>")
        if want in s.since_mark():
            return
        time.sleep(0.1)
    raise Failure("no %r after %r:\n%s" % (want, line, s.since_mark()))


def test_rubber_band(s):
    """Button1 held, a Button2 drag draws the band; Button1 and Button3
    then zoom to it: the 1D window runs over the band's columns, the band
    is gone from the screen, and a new click goes on the zoomed axis."""
    for line in ("DIM 1", "CHSIZE 1000", "SETVAL 500 1", "DISP1D 1", "PRINT $ZOOM"):
        s.send(line)
    s.wait_output(" 0")
    area = s.leaves(s.wait_window("1D Display"))[0]
    wid, ax, ay, aw, ah = area
    check((aw, ah) == (587, 293), "1D window %dx%d" % (aw, ah))
    check(s.pixels(wid, 100, 100, 1, 1)[0][0] == "000000", "background at 100,100")
    xdo(s, "mousemove", ax + 100, ay + 50, "mousedown", "1", "mousedown", "2")
    xdo(s, "mousemove", ax + 250, ay + 100)
    xdo(s, "mousemove", ax + 400, ay + 150)
    # The band's left edge crosses row 100 at column 100.
    deadline = time.time() + WAIT
    while s.pixels(wid, 100, 100, 1, 1)[0][0] == "000000":
        check(time.time() < deadline, "no band drawn")
        time.sleep(0.05)
    xdo(s, "mouseup", "2", "mouseup", "1")
    xdo(s, "mousedown", "1", "mousedown", "3", "mouseup", "3", "mouseup", "1")
    poll(s, "PRINT $ZOOM", " 1\n")
    # Columns 100 and 400 of 587 over 1000 points: trunc(1000 x + 1).
    s.send("PRINT $ZOOM_1D[1]")
    s.wait_output(" 171\n")
    s.send("PRINT $ZOOM_1D[2]")
    s.wait_output(" 682\n")
    check(s.pixels(wid, 100, 100, 1, 1)[0][0] == "000000", "band left on screen after the zoom")

    # Half way across the zoomed window: 171 + trunc(0.5 x 512).
    s.send("MONOPOINT")
    s.wait_read()
    xdo(s, "mousemove", ax + 293, ay + 50, "click", "1")
    s.wait_output("Orvu>")
    s.send("PRINT $POINTX[1]")
    s.wait_output(" 426\n")


def box_widget(s, box, rel_x, rel_y):
    """The leaf window of the Zoom Box whose top left corner lies at
    (rel_x, rel_y) of the box."""
    bx, by, _, _ = s.geom(box)
    for leaf in s.leaves(box):
        if (leaf[1] - bx, leaf[2] - by) == (rel_x, rel_y):
            return leaf
    raise Failure("no widget at %d,%d of the Zoom Box: %s" % (rel_x, rel_y, s.leaves(box)))


def poll_values(s, exprs, want):
    """Prints the expressions until they read want: a button's action runs
    when its event arrives, which may be after the last typed line."""
    line = " ".join("PRINT (%s+0)" % e for e in exprs)
    poll(s, line, "".join(" %s\n" % w for w in want))


def test_zoom_box(s):
    """ZM 1 opens the Zoom Box at the right edge of the screen; its arrows,
    "Zoom OUT", "Full", "Zoom  IN" and the scale buttons change the zoom
    window and the scale and redraw the display at once; the Dim menu
    sends DIM through the gate; "Catch Spectrum" shows the 2D matrix in
    the thumbnail with the zoom window drawn on it; ZM 0 and the window
    manager's close remove the box."""
    for line in ("DIM 1", "CHSIZE 1000", "SETVAL 500 1", "DISP1D 1", "ZOOM 1 101 400", "ZM 1"):
        s.send(line)
    box = s.wait_window("Zoom Box")
    check(s.geom(box) == (1280 - 150, 1, 150, 665), "Zoom Box at %s" % (s.geom(box),))
    up, down, left, right = (box_widget(s, box, x, y) for x, y in ((65, 30), (65, 70), (30, 50), (100, 50)))
    half, times2, reset = (box_widget(s, box, x, y) for x, y in ((5, 125), (75, 125), (5, 195)))
    zoom_in, zoom_out, full = (box_widget(s, box, x, y) for x, y in ((5, 255), (5, 290), (5, 325)))
    catch = box_widget(s, box, 5, 630)
    check(catch[3:] == (130, 25) and zoom_in[3:] == (130, 30), "button sizes %s %s" % (catch, zoom_in))
    copy = [l for l in s.leaves(box) if l[3:] == (128, 128)]
    check(len(copy) == 1, "no 128 x 128 thumbnail in %s" % s.leaves(box))

    # 101..400: a third of 299 is 99 to the right; then half of 299 on each
    # side; then a third of 597 to the left runs into point 1.
    s.click(right)
    poll_values(s, ("$ZOOM_1D[1]", "$ZOOM_1D[2]"), (200, 499))
    s.click(zoom_out)
    poll_values(s, ("$ZOOM_1D[1]", "$ZOOM_1D[2]"), (51, 648))
    s.click(left)
    poll_values(s, ("$ZOOM_1D[1]", "$ZOOM_1D[2]"), (1, 598))
    # The click redrew the window: point 500 of 1..598.
    settle(s, "1D Display", lambda rows: abs(curve_peak(rows)[0] - int(586 * 499 / 598)) <= 1,
           "not redrawn after the left arrow: peak at %s" % (curve_peak(area_pixels(s, "1D Display")[3]),))
    s.click(full)
    poll_values(s, ("$ZOOM",), (0,))
    settle(s, "1D Display", lambda rows: abs(curve_peak(rows)[0] - 292) <= 1, "not redrawn after Full")
    s.click(times2)
    poll_values(s, ("$SCALE",), (2,))
    settle(s, "1D Display", lambda rows: curve_peak(rows)[1] < 5, "X2 did not redraw the peak higher")
    s.click(half)
    s.click(half)
    poll_values(s, ("$SCALE*4",), (2,))
    s.send("ZOOM 1 101 400 PRINT zoomed")
    s.wait_output(" zoomed")
    s.click(reset)
    poll_values(s, ("$SCALE", "$ZOOM"), (1, 0))

    # A rubber band over columns 100 to 400, then "Zoom  IN".
    area = s.leaves(s.wait_window("1D Display"))[0]
    _, ax, ay, _, _ = area
    drag_band(s, ax, ay, 100, 400)
    s.click(zoom_in)
    poll_values(s, ("$ZOOM", "$ZOOM_1D[1]", "$ZOOM_1D[2]"), (1, 171, 682))

    # The Dim menu: its entries run DIM.
    root = int(s.x("root"))
    before = set(s.leaves(root))
    _, mx, my, mw, mh = box_widget(s, box, 15, 360)
    xdo(s, "mousemove", mx + mw - 15, my + mh // 2, "click", "1")
    deadline = time.time() + WAIT
    while True:
        entries = [l for l in s.leaves(root) if l not in before]
        if len(entries) == 3:
            break
        check(time.time() < deadline, "the Dim menu shows %s" % entries)
        time.sleep(0.05)
    # A click that comes at once after the menu is posted can reach it
    # before it takes the pointer; give it a moment.
    time.sleep(0.5)
    s.click(entries[1])
    poll_values(s, ("$DIM",), (2,))

    # 2D: a positive point at F1 48, F2 16 of 64 x 64, zoomed to 17..48 on
    # both axes; Up moves F1 by a third of 31, Right F2.
    for line in ("CHSIZE 64 64", "SETVAL 48 16 1", "DISP2D 1", "ZOOM 1 17 17 48 48"):
        s.send(line)
    s.wait_window("2D Display")
    s.click(up)
    poll_values(s, ("$ZOOM_2D[1]", "$ZOOM_2D[2]", "$ZOOM_2D[3]", "$ZOOM_2D[4]"), (27, 17, 58, 48))
    s.click(right)
    poll_values(s, ("$ZOOM_2D[1]", "$ZOOM_2D[2]", "$ZOOM_2D[3]", "$ZOOM_2D[4]"), (27, 27, 58, 58))
    s.click(down)
    s.click(down)
    poll_values(s, ("$ZOOM_2D[1]", "$ZOOM_2D[3]"), (7, 38))
    s.click(up)
    s.click(up)
    poll_values(s, ("$ZOOM_2D[1]", "$ZOOM_2D[3]"), (27, 58))

    # Button1 held and moved in the image fills the read-out labels; the
    # next command line puts them back.
    labels = [box_widget(s, box, 5, y)[0] for y in (400, 430, 460)]
    blank = [s.pixels(l, 0, 0, 110, 25) for l in labels]
    _, ix, iy, _, _ = s.leaves(s.wait_window("2D Display"))[0]
    xdo(s, "mousemove", ix + 200, iy + 200, "mousedown", "1")
    xdo(s, "mousemove", ix + 220, iy + 210)
    deadline = time.time() + WAIT
    while [s.pixels(l, 0, 0, 110, 25) for l in labels] == blank or \
            any(s.pixels(l, 0, 0, 110, 25) == b for l, b in zip(labels, blank)):
        check(time.time() < deadline, "the read-out did not change")
        time.sleep(0.05)
    xdo(s, "mouseup", "1")
    s.send("PRINT back")
    s.wait_output(" back")
    deadline = time.time() + WAIT
    while [s.pixels(l, 0, 0, 110, 25) for l in labels] != blank:
        check(time.time() < deadline, "the read-out was not reset after a command line")
        time.sleep(0.05)

    # The miniature: each point 2 x 2 pixels, the highest F1 row on top;
    # the window 27..58 on both axes from x = 27/64, y = 6/64 of 128, 62
    # pixels wide and high, drawn over the black zeros.
    s.click(catch)
    wid = copy[0][0]

    def thumbnail_ok(rows):
        point = rows[(64 - 48) * 2][15 * 2]
        edge = [rows[y][54] for y in range(20, 70)]
        return (point == "00ff00" and rows[40][53] == "000000" and rows[100][100] == "000000"
                and all(p != "000000" for p in edge) and rows[12][80] != "000000" and rows[74][80] != "000000")
    deadline = time.time() + WAIT
    while not thumbnail_ok(s.pixels(wid, 0, 0, 128, 128)):
        check(time.time() < deadline, "thumbnail: point %s, left edge %s, outside %s" % (
            s.pixels(wid, 30, 32, 1, 1)[0][0], s.pixels(wid, 54, 40, 1, 1)[0][0], s.pixels(wid, 53, 40, 1, 1)[0][0]))
        time.sleep(0.1)
    # "Full" erases the rectangle and keeps the miniature.
    s.click(full)
    poll_values(s, ("$ZOOM",), (0,))
    settle_pixels = lambda: s.pixels(wid, 0, 0, 128, 128)
    deadline = time.time() + WAIT
    while True:
        rows = settle_pixels()
        if rows[40][54] == "000000" and rows[32][30] == "00ff00":
            break
        check(time.time() < deadline, "rectangle left after Full: %s" % rows[40][54])
        time.sleep(0.1)

    s.send("ZM 0")
    s.wait_gone("Zoom Box")
    s.send("ZM 1")
    box = s.wait_window("Zoom Box")
    s.send("ZM 1")
    s.wait_output("Orvu>")
    check(len(s.find("Zoom Box")) == 1, "a second Zoom Box")
    s.x("close", box)
    s.wait_gone("Zoom Box")
    s.send("ZM 1")
    s.wait_window("Zoom Box")


def test_show_marks(s):
    """SHOWLINE and SHOWTEXT draw in the SCOLOR pen over the display of the
    current data at data positions (1D: y in percent; 2D: F1 rows), and are
    refused where no such display is on."""
    for line in ("DIM 1", "CHSIZE 1000", "DISP1D 1", "SHOWLINE 1 50 1000 50", "PRINT done1"):
        s.send(line)
    s.wait_output(" done1")
    # y 0.5 of 292 rows; x from 0.5/1000 to 999.5/1000 of 586.
    rows = settle(s, "1D Display", lambda rows: rows[146][10][:4] == "ff00" and rows[146][580][:4] == "ff00",
                  "no red line along row 146")
    check(rows[140][300] == "000000", "line drawn elsewhere")
    s.send("SCOLOR 4")
    s.send("SHOWTEXT Hello 500 80")
    s.send("PRINT done2")
    s.wait_output(" done2")
    # The text starts at column 292, its baseline at 0.8 of the height.
    settle(s, "1D Display", lambda rows: any(rows[y][x] != "000000" for y in range(45, 59) for x in range(292, 330)),
           "no text above 292,58")
    # Zoomed to 401..600, point 500 is the middle of the window.
    for line in ("SCOLOR 2", "ZOOM 1 401 600", "SHOWLINE 500 0 500 100", "PRINT done3"):
        s.send(line)
    s.wait_output(" done3")
    settle(s, "1D Display", lambda rows: rows[100][int(586 * 99.5 / 200)][:4] == "ff00",
           "no vertical line at the middle of the zoom window")

    for line in ("DIM 2", "CHSIZE 64 64", "ZOOM 0", "SHOWLINE 1 1 64 64"):
        s.send(line)
    s.wait_output("***Display must be on")
    s.send("DISP2D 1")
    s.wait_window("2D Display")
    s.send("SHOWLINE 1 32 64 32 PRINT done4")
    s.wait_output(" done4")
    # F1 row 32 of 64: (32 - 1 + 0.5) / 64 of 511 from the bottom.
    settle(s, "2D Display", lambda rows: rows[int(511 - 511 * 31.5 / 64)][100][:4] == "ff00",
           "no red line across the image")
    for line, want in (("DIM 3 SHOWTEXT a 1 1", "***Command not available in dim  3"),
                       ("DIM 1 DISP1D 0 SHOWLINE 1 1 2 2", "***Command not available in dim  1")):
        s.send(line)
        s.wait_output(want)



def test_show_unreadable(s):
    """A value SHOWLINE, SHOWTEXT or DISP2D cannot read fails the command
    after the reader's message, the F1 position of 2D data and SHOWTEXT's
    text too: nothing is drawn and the display stays on."""
    for line in ("DIM 2", "CHSIZE 64 64", "DISP2D 1"):
        s.send(line)
    s.wait_window("2D Display")
    for line, said in (("SHOWLINE 1 32 64 -3e38p", "***error with value"),
                       ("SHOWTEXT abc 1 3x", "*** error in arithmetic format"),
                       ("SHOWTEXT (1/0) 1 1", "*** expression error"),
                       ("DISP2D x", "*** error in reading")):
        s.send(line)
        s.wait_output(said)
        s.wait_output("***Error in reading.")
        s.wait_output("*** Error in processing command : " + line.split()[0])
    s.send("PRINT ($DISP2D ; 'after')")
    s.wait_output(" 1 after")
    rows = area_pixels(s, "2D Display")[3]
    check(all(p == "000000" for row in rows for p in row), "a mark was drawn")


TESTS = {
    "stdin_lines": (test_stdin_lines, {"ends": True}),
    "one_connection": (test_one_connection, {"proxy": {"connections": 1}}),
    "toolkit_fails": (test_no_graphics, {"ends": True, "program_env": {"ORVU_TEST_TOOLKIT_FAILS": "1"}}),
    # The connection and the toolkit's start take several kilobytes.
    "connection_cut": (test_no_graphics, {"ends": True, "proxy": {"cut_after": 1000}}),
    "lost_setup": lost_case("setup", proxy={"cut_at": X_ALLOC_COLOR}),
    "lost_idle": lost_case("idle"),
    "lost_drawing": lost_case("drawing"),
    "lost_waiting": lost_case("waiting"),
    "boxes": (test_boxes, {}),
    # From here on "status": 1 marks a run in which a command fails on
    # purpose: piped, it ends with 1 at EXIT (FREEZE 3, FREEZE 4, MONOPOINT
    # interrupted, SHOWLINE and SHOWC without their display, SHOW AMOEBA,
    # values SHOWLINE cannot read).
    "error_box": (test_error_box, {"status": 1}),
    "input_dialog": (test_input_dialog, {}),
    # The run's status at EXIT is checked by main().
    "failed_typed": (lambda s: test_failed_run(s, "typed"), {"status": 1}),
    "failed_button": (lambda s: test_failed_run(s, "button"), {"status": 1}),
    "dropped_line_prompt": (lambda s: test_dropped_line(s, "prompt"), {}),
    "dropped_line_error": (lambda s: test_dropped_line(s, "error"), {"status": 1}),
    "progress": (test_progress, {}),
    "windows": (test_windows, {"program": "tests/display_driver", "status": 1}),
    "monopoint": (test_monopoint, {"program": "tests/display_driver", "status": 1}),
    "rubber_band": (test_rubber_band, {}),
    "zoom_box": (test_zoom_box, {}),
    "show_marks": (test_show_marks, {"status": 1}),
    "show_unreadable": (test_show_unreadable, {"status": 1}),
    "show_buffers": (test_show_buffers, {"status": 1}),
    "showfit": (test_showfit, {}),
    "show_linefit": (test_show_linefit, {}),
    "line_tops": (test_line_tops, {}),
    "image_depth24": (test_image_depth24, {"program": "tests/display_driver"}),
    "image_depth8": (test_image_depth8, {"program": "tests/display_driver",
                                         "screens": ("1280x1024x24", "1024x768x8"), "screen": 1}),
    "display_1d": (test_display_1d, {}),
    "display_2d": (test_display_2d, {}),
    "stacked_screen": (test_stacked_screen, {}),
    "display_3d": (test_display_3d, {}),


    "contour_2d": (test_contour_2d, {}),
    "showc": (test_showc, {"status": 1}),
    "showpeaks": (test_showpeaks, {}),
    "showpeaks_3d": (test_showpeaks_3d, {}),
    "image_private_colormap": (test_image_private_colormap, {"program": "tests/display_driver",
                                                             "screens": ("1024x768x8",), "fill": True}),
}


def main(tests=TESTS):
    ap = argparse.ArgumentParser()
    ap.add_argument("--bindir", required=True)
    ap.add_argument("--srcdir", required=True)
    ap.add_argument("test", choices=sorted(tests))
    a = ap.parse_args()
    fn, opts = tests[a.test]
    opts = dict(opts)
    ends = opts.pop("ends", False)
    want_status = opts.pop("status", 0)
    s = None
    try:
        s = Session(os.path.abspath(a.bindir), **opts)
        fn(s)
        if not ends:
            s.send("EXIT")
            s.send("n")
        status, err = s.close()
        s = None
        check(status == want_status, "exit status %s" % status)
        for line in err.splitlines():
            check("runtime error" not in line and "Sanitizer" not in line, "sanitizer report:\n" + err)
    except (Failure, OSError, subprocess.SubprocessError) as e:
        print("FAIL:", e)
        if s:
            print("output:\n" + s.output())
            s.close()
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
