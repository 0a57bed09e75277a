#!/usr/bin/env python3
"""GUI tests of what Control-C, Cancel and a lost display leave behind,
and of the zoom, forms, boxes and lines that must not go wrong, on the
harness of gui_tests.py (its own Xvfb server, xprobe, xdotool, the proxy
display that cuts the connection).

  cancel_tests.py --bindir DIR --srcdir DIR TEST
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_tests as g  # noqa: E402
from gui_tests import check, drag_band, box_widget, poll_values, settle  # noqa: E402
from phase_3d_tests import open_phase_box, step, cancel, peak_drawn  # noqa: E402
from form_tests import button_row, text_fields, retype  # noqa: E402

# One real point of 1 at complex point 101 of 500, the rest 0.
PHASE_DATA = ("DIM 1", "CHSIZE 1000", "ZERO", "SETVAL 201 1", "ITYPE 1", "DISP1D 1")
# The data and the angles as they were before PH.
AS_BEFORE = "PRINT ($VAL[201] == 1 & $VAL[202] == 0 & $PH0 == 0 & $PH1 == 0)"


def phase_box_stepped(s):
    for line in PHASE_DATA + ("PRINT ready",):
        s.send(line)
    s.wait_output(" ready")
    aw = s.leaves(s.wait_window("1D Display"))[0][3]
    peak_x = int((aw - 1) * 100 / 499)
    box = open_phase_box(s)
    # After +90 the real part of the point is gone from the preview.
    step(s, box, 0, 90)
    settle(s, "1D Display", lambda rows: not peak_drawn(rows, peak_x), "the preview still shows the peak")
    step(s, box, 1, 10)
    time.sleep(0.3)
    return box


def test_phase_interrupt(s):
    """PH ended by Control-C after a few steps fails with "Aborted by
    user" and leaves the data and $PH0, $PH1 as Cancel does."""
    box = phase_box_stepped(s)
    s.mark = len(s.output())
    s.proc.send_signal(signal.SIGINT)
    s.wait_gone("Phase Box")
    s.wait_output("Aborted by user")
    s.wait_output("Orvu>")
    s.send(AS_BEFORE)
    s.wait_output(" 1\n")
    # Cancel leaves the same, for comparison.
    box = open_phase_box(s)
    step(s, box, 0, 90)
    cancel(s, box)
    s.wait_gone("Phase Box")
    s.send(AS_BEFORE)
    s.wait_output(" 1\n")


def test_phase_lost(s):
    """The display lost while the Phase Box runs: PH fails, and the data
    and $PH0, $PH1 are as before PH, not as last previewed."""
    phase_box_stepped(s)
    s.mark = len(s.output())
    s.proxy.cut()
    s.wait_output(" No graphic possible !")
    s.wait_output("Orvu>")
    out = s.since_mark()
    check("*** Error in processing command : PH" in out, "PH did not fail:\n" + out)
    s.send(AS_BEFORE)
    s.wait_output(" 1\n")


def test_exit_lost(s):
    """EXIT asks about the journal with the display up; the display goes
    while it waits: the answer typed after the loss answers the question
    (the journal is kept on "y") and the run ends."""
    s.send("PRINT $CONFIG_GRAPH")
    s.wait_output(" 1\n")
    s.send("EXIT")
    s.wait_output("Do you want to keep the LOG file? (y/n)")
    s.wait_read()
    s.proxy.cut()
    # Let the loss reach the program before the answer does.
    time.sleep(0.5)
    s.send("y")
    try:
        status = s.proc.wait(timeout=5)
    except g.subprocess.TimeoutExpired:
        # The answer went elsewhere: the end of input ends the run.
        s.proc.stdin.close()
        status = s.proc.wait(timeout=g.WAIT)
        check(False, "the run went on after \"y\":\n" + s.output())
    check(status == 0, "exit status %s at EXIT" % status)
    check(os.path.exists(os.path.join(s.home, "orvu.log")), "the journal was deleted after \"y\"")


def test_idle_interrupt(s):
    """A Control-C pressed while nothing runs belongs to no command: the
    next typed line runs, and an ALERT waits for its ok."""
    s.send("PRINT $CONFIG_GRAPH")
    s.wait_output(" 1\n")
    s.proc.send_signal(signal.SIGINT)
    time.sleep(0.3)
    s.send("PRINT after")
    s.wait_output(" after")
    s.wait_output("Orvu>")
    check("Aborted by user" not in s.since_mark(), "a typed line took the idle Control-C:\n" + s.since_mark())
    s.proc.send_signal(signal.SIGINT)
    time.sleep(0.3)
    s.send("ALERT hello")
    alert = s.wait_window("Alert")
    s.send("PRINT dropped")
    s.wait_read()
    time.sleep(0.5)
    check(s.find("Alert"), "the ALERT gave up its wait")
    g.click_ok(s, alert)
    s.wait_gone("Alert")
    s.send("PRINT done")
    s.wait_output(" done")
    out = s.output()
    check("Aborted by user" not in out, "a command took the idle Control-C:\n" + out)
    check(" dropped" not in out, "a line typed while the ALERT waited ran:\n" + out)


def test_idle_interrupt_zoom_box(s):
    """A Control-C pressed while nothing runs does not cut short the redraw
    a Zoom Box button starts: after X2 the contours of a 2 x 2 matrix with
    10 in its last corner are redrawn whole, the highest of the 8 levels
    (now 10/64 each) along x + y = 1.125 of the window."""
    for line in ("DIM 2", "CHSIZE 2 2", "SETVAL 2 2 10", "CDISP2D 1", "ZM 1", "PRINT ready"):
        s.send(line)
    s.wait_output(" ready")
    box = s.wait_window("Zoom Box")
    times2 = box_widget(s, box, 75, 125)
    _, w, h, _ = g.area_pixels(s, "Contour Plot")
    green = "00ff00"
    top1 = g.contour_point(w, h, 0.625, 0.625)
    top2 = g.contour_point(w, h, 0.5625, 0.5625)
    settle(s, "Contour Plot", lambda rows: g.near(rows, *top1, green), "no highest level at %s" % (top1,))
    s.mark = len(s.output())
    s.proc.send_signal(signal.SIGINT)
    time.sleep(0.3)
    s.click(times2)
    # The button's action before any typed line, which would drop the
    # Control-C itself.
    time.sleep(0.5)
    poll_values(s, ("$SCALE",), (2,))
    settle(s, "Contour Plot", lambda rows: g.near(rows, *top2, green) and not g.near(rows, *top1, green),
           "X2 after an idle Control-C: no highest level at %s" % (top2,))
    check("Aborted by user" not in s.since_mark(), "the redraw took the idle Control-C:\n" + s.since_mark())


DIALOG = "DIALOGBOX Size Points int n 1024 Kind enum a,b k b New string m made *"
DIALOG_PROBE = "PRINT ($n;$k;exist(\"m\"))"


def ask_dialog(s):
    """Shows the dialog over $n = 5 and $k = zz (no choice: the dialog
    sets the first, a) and types into its two text fields."""
    s.send(DIALOG)
    dialog = s.wait_window("Size")
    fields = text_fields(s, dialog)
    check(len(fields) == 2, "text fields %s" % fields)
    retype(s, fields[0], "2048")
    retype(s, fields[1], "typed")
    return dialog


def test_dialog_lost(s):
    """The display lost while a DIALOGBOX waits: DIALOGBOX fails and its
    variables are as they were."""
    s.send("SET n = 5 SET k = zz")
    ask_dialog(s)
    s.mark = len(s.output())
    s.proxy.cut()
    s.wait_output(" No graphic possible !")
    s.wait_output("Orvu>")
    check("*** Error in processing command : DIALOGBOX" in s.since_mark(), "DIALOGBOX did not fail:\n"
          + s.since_mark())
    s.send(DIALOG_PROBE)
    s.wait_output(" 5 zz 0\n")


def test_dialog_cancel_restores(s):
    """A DIALOGBOX cancelled, closed or ended by Control-C leaves every
    variable it binds as it was: a typed value is not kept, an enum's
    variable reset to the first choice gets its text back, a variable the
    dialog made is gone. "ok" keeps the values."""
    s.send("SET n = 5 SET k = zz")
    for how in ("cancel", "close", "interrupt"):
        dialog = ask_dialog(s)
        s.mark = len(s.output())
        if how == "cancel":
            s.click(button_row(s, dialog)[1])
        elif how == "close":
            s.x("close", dialog)
        else:
            s.proc.send_signal(signal.SIGINT)
        s.wait_gone("Size")
        s.wait_output("Orvu>")
        s.send(DIALOG_PROBE)
        s.wait_output(" 5 zz 0\n")
    dialog = ask_dialog(s)
    s.click(button_row(s, dialog)[0])
    s.wait_gone("Size")
    s.send(DIALOG_PROBE)
    s.wait_output(" 2048 a 1\n")
    s.send("PRINT $m")
    s.wait_output(" typed\n")


def test_zoom_narrow(s):
    """A rubber band narrower than 3 points, zoomed with "Zoom  IN" while
    unzoomed, leaves the zoom off, also when the window remembered from
    before is beyond the data."""
    for line in ("DIM 1", "CHSIZE 1000", "ZOOM 1 257 596", "ZOOM 0", "CHSIZE 100", "SETVAL 50 1", "DISP1D 1",
                 "ZM 1"):
        s.send(line)
    box = s.wait_window("Zoom Box")
    zoom_in, times2 = box_widget(s, box, 5, 255), box_widget(s, box, 75, 125)
    area = s.leaves(s.wait_window("1D Display"))[0]
    _, ax, ay, aw, _ = area
    # Columns 300 to 302 of 587 over 100 points: point 52 both ends.
    drag_band(s, ax, ay, 300, 302)
    s.click(zoom_in)
    # X2 comes after Zoom IN: once the scale is 2 the zoom has been tried.
    s.click(times2)
    poll_values(s, ("$SCALE",), (2,))
    s.send("PRINT ($ZOOM == 0 & $ZOOM_1D[1] == 257 & $ZOOM_1D[2] == 596)")
    s.wait_output(" 1\n")


def test_form_places(s):
    """FORMBOX and DIALOGBOX that fail on a field free their form place:
    after 60 of them, forms are still made and work."""
    for i in range(30):
        s.send("FORMBOX Bad%d 'print x' Field bogus v 1 *" % i)
        s.send("DIALOGBOX Bad%d Field bogus v 1 *" % i)
    s.send("PRINT sent")
    s.wait_output(" sent")
    out = s.output()
    check(out.count("Error in Motif Widget creation") == 60, "not 60 failures:\n" + out)
    s.mark = len(s.output())
    s.send("FORMBOX Good 'print good' Note message *")
    s.wait_output("Orvu>")
    form = s.wait_window("Good")
    check("Error" not in s.since_mark(), "FORMBOX failed:\n" + s.since_mark())
    s.click(button_row(s, form)[1])
    s.wait_output(" good")
    s.send("TESTDIAG")
    s.wait_output("0\n")
    test = s.wait_window("Ceci est un test")
    s.click(button_row(s, test)[0])
    s.wait_gone("Ceci est un test")
    s.send("PRINT after")
    s.wait_output(" after")
    check("Error" not in s.since_mark(), "TESTDIAG failed:\n" + s.since_mark())


def test_box_places(s):
    """A box closed by the window manager gives its place back once,
    however often it is shown and closed again; new boxes keep their
    places on the screen."""
    s.send("BUTTONBOX Tools Fit 'print fit' *")
    bar = s.wait_window("orvu")
    s.wait_output("Orvu>")
    for _ in range(4):
        s.click(s.leaves(bar)[0])
        tools = s.wait_window("Tools")
        s.x("close", tools)
        s.wait_gone("Tools")
    # The first place is free again: the next box takes it, and the one
    # after that the second place.
    for i, (name, x) in enumerate((("Two", 1), ("Three", 51))):
        s.send("BUTTONBOX %s A 'print a' *" % name)
        s.wait_output("Orvu>")
        s.click(s.leaves(bar)[i + 1])
        check(s.geom(s.wait_window(name))[:2] == (x, 81), "box %s at %s" % (name, s.geom(s.wait_window(name)),))
    # Places 3 to 23 run along the screen; the 24th is at its left edge
    # again, not beyond its right one (1280 wide, a box needs 100).
    for i in range(3, 25):
        s.send("BUTTONBOX B%d A 'print a' *" % i)
    s.wait_output("Orvu>")
    s.send("PRINT made")
    s.wait_output(" made")
    s.click(s.leaves(bar)[24])
    last = s.wait_window("B24")
    check(s.geom(last)[:2] == (1, 81), "24th box at %s" % (s.geom(last),))


def test_long_line(s):
    """With a display a typed line longer than 256 characters is refused
    as at the terminal, not run cut; blanks past the end do not count."""
    s.send("SET v = 1")
    # Cut at 256 characters, this would set v to 2.
    s.send("SET v = 2 ; " + "x" * 300)
    s.wait_output("line longer than 256 characters")
    s.send("PRINT $v")
    s.wait_output(" 1\n")
    line = "PRINT " + "y" * 250
    s.send(line + "      ")
    s.wait_output(" " + "y" * 250)


def test_long_button_line(s):
    """A button's command that an expression built past 256 characters is
    refused when pressed, in the box that shows a button's errors, as the
    line typed would be, not run cut; one of exactly 256 runs whole."""
    s.send("SET v = 1")
    s.send("SET x = " + "x" * 248)
    # Cut at 256 characters, the first would set v to 2.
    s.send("BUTTONBOX Long Cut ('SET v = 2 ; ' // $x) Whole ('PRINT ' // $x // 'zz') *")
    s.send("PRINT built")
    s.wait_output(" built")
    s.click(s.leaves(s.wait_window("orvu"))[0])
    box = s.wait_window("Long")
    cut, whole = s.leaves(box)
    s.click(cut)
    g.click_ok(s, s.wait_window("Error"))
    s.wait_gone("Error")
    s.send("PRINT $v")
    s.wait_output(" 1\n")
    s.mark = len(s.output())
    s.click(whole)
    s.wait_output(" " + "x" * 248 + "zz")


def answer_errors(s, boxes=1):
    """Errors shown in boxes one after the other, each answered with ok."""
    for _ in range(boxes):
        err = s.wait_window("Error")
        g.click_ok(s, err)
        deadline = time.time() + g.WAIT
        while err in s.find("Error"):
            check(time.time() < deadline, "the Error box stayed")
            time.sleep(0.1)


def press_refused(s, button):
    """Presses a button whose command is refused."""
    s.click(button)
    answer_errors(s)


def test_long_form_line(s):
    """A form's command that an expression built past 256 characters is
    refused by Apply and by ok, as a button's is, not run cut; ok still
    closes the form. One of exactly 256 runs whole."""
    s.send("SET v = 1")
    s.send("SET x = " + "x" * 248)
    # Cut at 256 characters, it would set v to 2.
    s.send("FORMBOX Cut ('SET v = 2 ; ' // $x) *")
    ok, apply, _ = button_row(s, s.wait_window("Cut"))
    press_refused(s, apply)
    press_refused(s, ok)
    s.wait_gone("Cut")
    s.send("PRINT $v")
    s.wait_output(" 1\n")
    s.send("FORMBOX Whole ('PRINT ' // $x // 'zz') *")
    apply = button_row(s, s.wait_window("Whole"))[1]
    s.mark = len(s.output())
    s.click(apply)
    s.wait_output(" " + "x" * 248 + "zz")


def test_long_file_line(s):
    """A button's or a form's command read from a line of a file that goes
    on past 256 characters is refused when run, not run cut."""
    with open(os.path.join(s.home, "cmd.txt"), "w") as f:
        f.write("SET v = 2 ; " + "x" * 300 + "\n")
        f.write("SET v = 3 ; " + "x" * 300 + "\n")
    s.send("SET v = 1")
    s.send("OPEN cmd.txt")
    s.send("BUTTONBOX File Cut <cmd.txt *")
    s.send("FORMBOX Form <cmd.txt *")
    apply = button_row(s, s.wait_window("Form"))[1]
    press_refused(s, apply)
    s.click(s.leaves(s.wait_window("orvu"))[0])
    press_refused(s, s.leaves(s.wait_window("File"))[0])
    s.send("PRINT $v")
    s.wait_output(" 1\n")


def test_long_dialog_answer(s):
    """An answer typed in the input dialog that goes on past 256 characters
    is refused, as at the terminal, not taken cut: here the command of a
    one-line IF run from a button. One of exactly 256 is taken whole."""
    s.send("SET v = 1")
    s.send("BUTTONBOX Ask Do 'IF 1' *")
    s.click(s.leaves(s.wait_window("orvu"))[0])
    do = s.leaves(s.wait_window("Ask"))[0]

    def answer(text):
        dialog = s.wait_window("Orvu")
        field = max(s.leaves(dialog), key=lambda l: l[3] if l[4] < 60 else 0)
        s.click(field)
        for i in range(0, len(text), 64):
            s.type(text[i:i + 64])
        s.key("Return")
        s.wait_gone("Orvu")

    s.click(do)
    # Cut at 256 characters, it would set v to 2.
    answer("SET v = 2 ; " + "x" * 260)
    # The answer refused, then the command that asked fails.
    answer_errors(s, 2)
    s.wait_output("*** Error in processing command : IF")
    s.send("PRINT $v")
    s.wait_output(" 1\n")
    s.mark = len(s.output())
    s.click(do)
    answer("PRINT " + "y" * 250)
    s.wait_output(" " + "y" * 250)


# The 1D data and 2D data of BCORR 3 kept word by word, and compared.
BCORR_KEEP = """SET n := $SI1_1D
IF ($DIM == 2) THEN
  SET n := ($SI1_2D*$SI2_2D)
ENDIF
FOR i = 1 TO $n
  SET kept[$i] := $VAL[$i]
ENDFOR
"""
BCORR_SAME = """SET same = 1
FOR i = 1 TO $n
  IF ($VAL[$i] != $kept[$i]) THEN
    SET same = 0
  ENDIF
ENDFOR
PRINT ('same';$same)
"""


def test_bcorr_interrupt(s):
    """BCORR 3 with settings that keep one line busy for half an hour
    (ITERMA2 2147483647) ends at Control-C with "Aborted by user." and the
    data as they were, in 1D and in 2D; the next command runs."""
    for name, text in (("keep.g", BCORR_KEEP), ("same.g", BCORR_SAME)):
        with open(os.path.join(s.home, name), "w") as f:
            f.write(text)
    runs = (
        ("DIM 1", "SIMU 1000 64 1 1 100 0.1 0 0", "FT", "REAL", "APPROX 10", "BCORR 3"),
        ("DIM 2", "CHSIZE 4 64", "ONE", "ADDNOISE 1 -1", "APPROX 110", "BCORR 3 F2"),
    )
    for lines in runs:
        for line in lines[:-2] + ("ITERMA2 2147483647", lines[-2], "@keep.g", "PRINT ready"):
            s.send(line)
        s.wait_output(" ready")
        s.send(lines[-1])
        s.wait_read()
        time.sleep(0.5)
        s.mark = len(s.output())
        s.proc.send_signal(signal.SIGINT)
        s.wait_output("Aborted by user.", timeout=5)
        s.send("@same.g")
        s.wait_output(" same 1")


TESTS = {
    # "status": 1: a command of the run fails on purpose (PH and DIALOGBOX
    # interrupted or cancelled, forms past the screen's places, the line
    # too long), so the piped run ends with 1.
    "phase_interrupt": (test_phase_interrupt, {"status": 1}),
    "bcorr_interrupt": (test_bcorr_interrupt, {"status": 1}),
    "phase_lost": (test_phase_lost, {"proxy": {"cut_at": None}, "status": 1}),
    "exit_lost": (test_exit_lost, {"ends": True, "proxy": {"cut_at": None}}),
    "idle_interrupt": (test_idle_interrupt, {}),
    "idle_interrupt_zoom_box": (test_idle_interrupt_zoom_box, {}),
    "dialog_cancel_restores": (test_dialog_cancel_restores, {"status": 1}),
    "dialog_lost": (test_dialog_lost, {"proxy": {"cut_at": None}, "status": 1}),
    "zoom_narrow": (test_zoom_narrow, {}),
    "form_places": (test_form_places, {"status": 1}),
    "box_places": (test_box_places, {}),
    "long_line": (test_long_line, {"status": 1}),
    "long_button_line": (test_long_button_line, {"status": 1}),
    "long_form_line": (test_long_form_line, {"status": 1}),
    "long_file_line": (test_long_file_line, {"status": 1}),
    "long_dialog_answer": (test_long_dialog_answer, {"status": 1}),
}

if __name__ == "__main__":
    sys.exit(g.main(TESTS))
