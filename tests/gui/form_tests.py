#!/usr/bin/env python3
"""GUI tests of the forms that macros build (FORMBOX, DIALOGBOX,
TESTDIAG), on the Xvfb session of gui_tests.py.

  form_tests.py --bindir DIR --srcdir DIR TEST
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_tests  # noqa: E402
from gui_tests import check  # noqa: E402


def button_row(s, wid):
    """The buttons of a form, left to right: the lowest row of widgets
    under the form's lowest part (a non-modal form's fields lie in a
    scrolled window above its buttons, some maybe clipped below them)."""
    rows = [[int(v) for v in l.split()] for l in s.x("tree", wid).splitlines()]
    tops = [i for i, r in enumerate(rows) if r[0] == 1]
    low = max(tops, key=lambda i: rows[i][3])
    end = next((i for i in tops if i > low), len(rows))
    part = rows[low:end]
    leaves = [tuple(r[1:]) for i, r in enumerate(part) if i + 1 == len(part) or part[i + 1][0] <= r[0]]
    bottom = max(l[2] for l in leaves)
    return sorted((l for l in leaves if abs(l[2] - bottom) < 5), key=lambda l: l[1])


def text_fields(s, wid):
    """The text fields of a form, top to bottom: the widest widgets of
    their rows (a label or an option menu stands left of each)."""
    rows = {}
    for l in s.leaves(wid):
        rows.setdefault(l[2], []).append(l)
    fields = []
    for y in sorted(rows):
        row = sorted(rows[y], key=lambda l: l[1])
        if len(row) >= 2 and row[-1][3] >= 100:
            fields.append(row[-1])
    return fields


def retype(s, field, text):
    """Replaces the text of a field and presses Return, which stores it."""
    s.click(field)
    s.key("End")
    for _ in range(12):
        s.key("BackSpace")
    s.type(text)
    s.key("Return")


def settle(s):
    """Lets the program take what was clicked or typed so far."""
    s.send("PRINT settled")
    s.wait_output(" settled")


def test_form_commands(s):
    """A form's Apply and ok run its command with the fields' values, in
    the form's own variables: two forms bound to the same name keep
    their own values, and one form's ok leaves the other's variables."""
    # Both open at the same place: the second, larger one covers the first.
    s.send("FORMBOX Two 'print ($w;$w)' Width real w 7 *")
    s.wait_output("Orvu>")
    two = s.wait_window("Two")
    s.send("FORMBOX One 'print ($w;$k)' Width real w 3 Kind enum a,,b k b *")
    s.wait_output("Orvu>")
    one = s.wait_window("One")

    ok, apply, cancel = button_row(s, one)
    s.mark = len(s.output())
    s.click(apply)
    s.wait_output(" 3 b")
    s.mark = len(s.output())
    s.click(apply)
    s.wait_output(" 3 b")
    fields = text_fields(s, one)
    check(len(fields) >= 1, "no text field in %s" % s.leaves(one))
    retype(s, fields[0], "4.5")
    settle(s)
    s.mark = len(s.output())
    s.click(ok)
    s.wait_output(" 4.5 b")
    s.wait_gone("One")

    # The other form's variable is still there.
    s.mark = len(s.output())
    two_buttons = button_row(s, two)
    check(len(two_buttons) == 3, "form buttons %s" % two_buttons)
    s.click(two_buttons[1])
    s.wait_output(" 7 7")
    check("Not allocated" not in s.since_mark(), "the second form lost its variable:\n" + s.since_mark())
    # None of the forms' variables is global.
    s.send("PRINT (exist(\"w\");exist(\"k\"))")
    s.wait_output(" 0 0")

    # The window manager's close drops the form without running it.
    s.mark = len(s.output())
    s.x("close", two)
    s.wait_gone("Two")
    s.send("PRINT closed")
    s.wait_output(" closed")
    check(" 7 7" not in s.since_mark(), "the close ran the command:\n" + s.since_mark())


def test_dialog_modal(s):
    """DIALOGBOX waits: a line typed meanwhile is dropped; ok leaves the
    value typed in the caller's variable. TESTDIAG prints 0 and waits."""
    s.send("DIALOGBOX Size Points int n 1024 *")
    dialog = s.wait_window("Size")
    s.send("PRINT dropped")
    s.wait_read()
    fields = text_fields(s, dialog)
    check(len(fields) == 1, "no text field in %s" % s.leaves(dialog))
    retype(s, fields[0], "2048")
    time.sleep(0.2)
    check(" dropped" not in s.output(), "a typed line ran while the dialog waited")
    buttons = button_row(s, dialog)
    check(len(buttons) == 2, "dialog buttons %s" % buttons)
    s.click(buttons[0])
    s.wait_gone("Size")
    s.wait_output("Orvu>")
    s.send("PRINT $n")
    s.wait_output(" 2048")
    check(" dropped" not in s.output(), "a typed line ran while the dialog waited")

    s.send("TESTDIAG")
    s.wait_output("0\n")
    test = s.wait_window("Ceci est un test")
    s.click(button_row(s, test)[1])
    s.wait_gone("Ceci est un test")
    s.send("PRINT after")
    s.wait_output(" after")


def test_dialog_cancel(s):
    """A dialog cancelled inside a macro aborts the macro with "Error in
    reading."; the lines after it do not run."""
    with open(os.path.join(s.home, "ask"), "w") as f:
        f.write("dialogbox Ask Value string v abc *\nprint reached\n")
    s.send("ask")
    dialog = s.wait_window("Ask")
    s.mark = len(s.output())
    buttons = button_row(s, dialog)
    check(len(buttons) == 2, "dialog buttons %s" % buttons)
    s.click(buttons[1])
    s.wait_gone("Ask")
    s.wait_output("Error in processing command")
    out = s.since_mark()
    check("Error in reading." in out, "no reading error:\n" + out)
    check("Aborting execution of command file : ask" in out, "the macro was not aborted:\n" + out)
    check(" reached" not in out, "the macro went on:\n" + out)


def test_form_busy(s):
    """While a dialog waits, a form's Apply, ok and cancel only ring the
    bell: nothing runs and the form stays; after the dialog they work."""
    # Three fields: the form's buttons lie below the dialog that opens
    # over it.
    s.send("FORMBOX Busy 'print ($a;$b)' A int a 1 B int b 2 C int c 3 *")
    s.wait_output("Orvu>")
    form = s.wait_window("Busy")
    buttons = button_row(s, form)
    check(len(buttons) == 3, "form buttons %s" % buttons)
    s.send("DIALOGBOX Wait Note message *")
    dialog = s.wait_window("Wait")
    dx, dy, dw, dh = s.geom(dialog)
    check(all(b[2] > dy + dh for b in buttons), "the dialog %s covers the form's buttons %s"
          % ((dx, dy, dw, dh), buttons))
    s.mark = len(s.output())
    for b in buttons:
        s.click(b)
    time.sleep(0.3)
    check(s.find("Busy"), "the form went while the dialog waited")
    check(" 1 2" not in s.since_mark(), "the form's command ran while the dialog waited:\n" + s.since_mark())
    s.click(button_row(s, dialog)[0])
    s.wait_gone("Wait")
    s.wait_output("Orvu>")
    s.mark = len(s.output())
    s.click(buttons[1])
    s.wait_output(" 1 2")


def test_dialog_close(s):
    """Closing a dialog through the window manager inside a macro aborts
    the macro as "cancel" does."""
    with open(os.path.join(s.home, "ask"), "w") as f:
        f.write("dialogbox Ask Value string v abc *\nprint reached\n")
    s.send("ask")
    dialog = s.wait_window("Ask")
    s.mark = len(s.output())
    s.x("close", dialog)
    s.wait_gone("Ask")
    s.wait_output("Error in processing command")
    out = s.since_mark()
    check("Error in reading." in out and "Aborting execution of command file : ask" in out,
          "the macro was not aborted:\n" + out)
    check(" reached" not in out, "the macro went on:\n" + out)


def test_form_small_screen(s):
    """Ten fields on a 640x480 screen: the scrolled area stops at screen
    size - 200 in height and the buttons stay below it."""
    fields = " ".join("F%d string v%d x" % (i, i) for i in range(10))
    s.send("FORMBOX Many 'print $v9' %s *" % fields)
    s.wait_output("Orvu>")
    form = s.wait_window("Many")
    x, y, w, h = s.geom(form)
    check(y + h <= 480, "the form runs off the screen: %s" % ((x, y, w, h),))
    tree = [[int(v) for v in l.split()] for l in s.x("tree", form).splitlines()]
    # The scrolled window is the form's child that starts at its top.
    scroll = [r for r in tree if r[0] == 1 and r[3] == y]
    check(scroll and scroll[0][5] == 280, "scrolled area %s, not 280 high" % scroll)
    buttons = button_row(s, form)
    check(len(buttons) == 3 and buttons[0][2] >= y + 280, "buttons %s" % buttons)
    s.mark = len(s.output())
    s.click(buttons[1])
    s.wait_output(" x")


def test_form_file(s):
    """A file field's arrow opens a file selection; its "OK" puts the
    selection into the field and the field's variable."""
    open(os.path.join(s.home, "spectrum.dat"), "w").close()
    s.send("FORMBOX Pick 'print $f' Data file f none *")
    s.wait_output("Orvu>")
    form = s.wait_window("Pick")
    # (The scrolled window keeps its unused scroll bars beyond its edges.)
    x, y, w, h = s.geom(form)
    rows = {}
    for l in s.leaves(form):
        if l[1] < x + w and l[2] < y + h:
            rows.setdefault(l[2], []).append(l)
    field_row = sorted(min(rows.items())[1], key=lambda l: l[1])
    check(len(field_row) == 3, "label, text and arrow: %s" % field_row)
    s.click(field_row[2])
    chooser = s.wait_window("file selection_popup")
    # The selection text (the lowest wide field) holds the directory; the
    # file name is typed after it.
    texts = [l for l in s.leaves(chooser) if l[3] > 200 and 20 <= l[4] <= 40]
    s.click(max(texts, key=lambda l: l[2]))
    s.key("End")
    s.type("spectrum.dat")
    s.key("Return")
    s.wait_gone("file selection_popup")
    s.mark = len(s.output())
    s.click(button_row(s, form)[1])
    s.wait_output("spectrum.dat")
    check(s.since_mark().split("\n")[0].strip().endswith("spectrum.dat"), "field holds:\n" + s.since_mark())


TESTS = {
    "form_commands": (test_form_commands, {}),
    "dialog_modal": (test_dialog_modal, {}),
    # A cancelled dialog fails its macro, and the piped run ends with 1.
    "dialog_cancel": (test_dialog_cancel, {"status": 1}),
    "dialog_close": (test_dialog_close, {"status": 1}),
    "form_busy": (test_form_busy, {}),
    "form_small_screen": (test_form_small_screen, {"screens": ("640x480x24",)}),
    "form_file": (test_form_file, {}),
}


if __name__ == "__main__":
    sys.exit(gui_tests.main(TESTS))
