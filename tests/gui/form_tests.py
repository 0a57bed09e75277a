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
    """The buttons of a form, left to right: the lowest row of widgets."""
    leaves = s.leaves(wid)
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


TESTS = {
    "form_commands": (test_form_commands, {}),
    "dialog_modal": (test_dialog_modal, {}),
    "dialog_cancel": (test_dialog_cancel, {}),
}


if __name__ == "__main__":
    sys.exit(gui_tests.main(TESTS))
