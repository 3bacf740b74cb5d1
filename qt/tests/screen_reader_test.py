#!/usr/bin/python3
"""The running program as a screen reader meets it, through AT-SPI.

It reads the tree that a screen reader announces (the application, its
window, the controls with their roles, names and label relations), follows
the focus events as Tab moves the focus, types the series through the
editable-text interface, presses the button through its action, reads the
boxes through the text interface, and reads and closes the failure report
the same way. Every wait polls for its condition, for up to a minute.

usage: screen_reader_test.py PID [X11_WINDOW]

PID is the program's process. With X11_WINDOW, the id of its window on an X
server, Tab is pressed there through xdotool and the focus followed; without
it (as on a Wayland compositor without a keyboard) the tab order is left out.
"""

import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT_SECONDS = 60
POLL_SECONDS = 0.05

# The captions a screen reader reads, from the layout table that the window
# is built from.
LAYOUT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                           "frontend", "layout", "Form1.json")
with open(LAYOUT_FILE, encoding="utf-8") as layout_file:
    LAYOUT = json.load(layout_file)
TEXTS = {control["name"]: control["text"] for control in LAYOUT["controls"]}
CAPTION = LAYOUT["form"]["caption"]
SERIES_LABEL = TEXTS["Label1"]
RESULT_LABEL = TEXTS["Label2"]
BUTTON_CAPTION = TEXTS["Button1"]
# What the result box holds before each click, so that a click that never
# ran cannot pass: the click's first step empties the box.
MARKER = "(result box before the click)"

passed = 0
failed = 0
# The objects that gained the focus, oldest first, as the focus events that a
# screen reader announces name them.
focused = []
# The texts that went into a box, with the box, oldest first, as the events
# that a screen reader reads out name them.
inserted = []


def check(what, expected, actual):
    global passed, failed
    if expected == actual:
        passed += 1
        print(f"PASS: {what}")
    else:
        failed += 1
        print(f"FAIL: {what}\n  expected: {expected!r}\n  actual:   {actual!r}")


def wait_for(condition):
    """Polls `condition` until it gives a true value, which it returns, or
    until the timeout, when it returns the last value. A call that fails, as
    on an object that went away, counts as a false one."""
    deadline = time.monotonic() + TIMEOUT_SECONDS
    context = GLib.MainContext.default()
    while True:
        # Events wait in the main context until it runs.
        while context.iteration(False):
            pass
        try:
            value = condition()
        except GLib.Error:
            value = None
        if value or time.monotonic() > deadline:
            return value
        time.sleep(POLL_SECONDS)


def fresh(accessible):
    """The object with nothing of it cached, so that it is read anew."""
    accessible.clear_cache()
    return accessible


def children(accessible):
    return [child for child in fresh(accessible) if child is not None]


def describe(accessible):
    return (accessible.getRoleName(), accessible.name)


def text_of(accessible):
    return fresh(accessible).queryText().getText(0, -1)


def set_text(accessible, text):
    accessible.queryEditableText().setTextContents(text)


def action_names(accessible):
    action = accessible.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def press(accessible):
    """Runs the object's press action, as a screen reader's command does."""
    names = action_names(accessible)
    if "Press" in names:
        accessible.queryAction().doAction(names.index("Press"))


def is_focused(accessible):
    return fresh(accessible).getState().contains(pyatspi.STATE_FOCUSED)


def targets(accessible, relation_type):
    return [
        relation.getTarget(i)
        for relation in accessible.getRelationSet()
        if relation.getRelationType() == relation_type
        for i in range(relation.getNTargets())
    ]


def on_focus_change(event):
    if event.detail1 == 1:
        focused.append(event.source)


def on_text_inserted(event):
    inserted.append((event.source, event.any_data))


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)

    def application():
        for candidate in children(desktop):
            if candidate.get_process_id() == pid:
                return candidate
        return None

    return wait_for(application)


def reports_of(application):
    return [child for child in children(application)
            if child.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)]


def main():
    pid = int(sys.argv[1])
    # AT-SPI gives up on a call after 0.8 s, and a loaded machine may take
    # longer to answer, or to start the program; a false failure is worse
    # than a slow one.
    pyatspi.Atspi.set_timeout(TIMEOUT_SECONDS * 1000, TIMEOUT_SECONDS * 1000)
    x11_window = sys.argv[2] if len(sys.argv) > 2 else None

    application = find_application(pid)
    if application is None:
        print(f"FAIL: no application of process {pid} on the accessibility bus")
        return 1
    check("the application's name", "quirkrank", application.name)

    # Qt hands the controls over once the window is shown.
    window = wait_for(lambda: next(
        (child for child in children(application) if len(children(child)) == 5), None))
    check("the application shows one window, a frame named by its caption",
          [("frame", CAPTION)], [describe(child) for child in children(application)])
    if window is None:
        return 1
    controls = children(window)
    check("the window's controls, their roles and names", [
        ("label", SERIES_LABEL),
        ("label", RESULT_LABEL),
        ("text", SERIES_LABEL),
        ("push button", BUTTON_CAPTION),
        ("text", RESULT_LABEL),
    ], [describe(control) for control in controls])
    label1, label2, edit1, button1, edit2 = controls

    for name, accessible, relation_type, relation, target in [
        ("Label1", label1, pyatspi.RELATION_LABEL_FOR, "labels", edit1),
        ("Edit1", edit1, pyatspi.RELATION_LABELLED_BY, "is labelled by", label1),
        ("Label2", label2, pyatspi.RELATION_LABEL_FOR, "labels", edit2),
        ("edit2", edit2, pyatspi.RELATION_LABELLED_BY, "is labelled by", label2),
    ]:
        check(f"{name} {relation} {target.getRoleName()} {target.name!r} alone",
              [True], [found == target for found in targets(accessible, relation_type)])
    check("Button1 has a press action", True, "Press" in action_names(button1))
    for name, box in [("Edit1", edit1), ("edit2", edit2)]:
        states = box.getState()
        check(f"{name} is an editable box that takes the focus", (True, True),
              (states.contains(pyatspi.STATE_EDITABLE), states.contains(pyatspi.STATE_FOCUSABLE)))

    if x11_window is not None:
        pyatspi.Registry.registerEventListener(on_focus_change, "object:state-changed:focused")
        subprocess.run(["xdotool", "windowfocus", "--sync", x11_window], check=True)
        check("the window is active once it has the focus", True,
              wait_for(lambda: fresh(window).getState().contains(pyatspi.STATE_ACTIVE)))
        check("the focus starts in Edit1", True, wait_for(lambda: is_focused(edit1)))
        for name, accessible in [("Button1", button1), ("edit2", edit2), ("Edit1", edit1)]:
            del focused[:]
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            wait_for(lambda: focused[-1:] == [accessible] and is_focused(accessible))
            check(f"Tab brings the focus to {name}: the last focus event", [describe(accessible)],
                  [describe(gained) for gained in focused[-1:]])
            check(f"Tab brings the focus to {name}: its state", True, is_focused(accessible))
    else:
        print("SKIP: the tab order, for want of a keyboard")

    def click():
        set_text(edit2, MARKER)
        press(button1)
        return wait_for(lambda: text_of(edit2) != MARKER)

    pyatspi.Registry.registerEventListener(on_text_inserted, "object:text-changed:insert")
    check("the series box at start-up", "4", text_of(edit1))
    check("the result box at start-up", "", text_of(edit2))
    for what, typed, series, result in [
        ("a click without typing", None, "4", "4 "),
        ("spaces become commas", "1 2 3", "1,2,3", "1 3 2 "),
        ("an empty series", "", "", ""),
        ("two spaces make an empty item", "3  1", "3,,1", "1  3 "),
    ]:
        if typed is not None:
            set_text(edit1, typed)
            check(f"{what}: the series box takes the text", typed, text_of(edit1))
            if typed:
                check(f"{what}: the series box tells what went in", True,
                      wait_for(lambda: (edit1, typed) in inserted))
        # The second click finds nothing left to rewrite and gives the same.
        for clicks in ("one click", "two clicks"):
            check(f"{what}, {clicks}: the click ran", True, click())
            check(f"{what}, {clicks}: the series box", series, text_of(edit1))
            check(f"{what}, {clicks}: the result box", result, text_of(edit2))
            check(f"{what}, {clicks}: no report", [], reports_of(application))

    for what, typed, series, message in [
        ("a letter", "1 2 x", "1,2,x", "'x' is not a valid integer value."),
        ("a letter outside ASCII", "1 \u00e9", "1,\u00e9", "'\u00e9' is not a valid integer value."),
    ]:
        set_text(edit1, typed)
        set_text(edit2, MARKER)
        press(button1)
        reports = wait_for(lambda: reports_of(application))
        check(f"{what}: one report, an alert named by the program's title",
              [("alert", "quirkrank")], [describe(report) for report in reports or []])
        if not reports:
            continue
        report = reports[0]
        parts = [describe(part) for part in pyatspi.findAllDescendants(
            report, lambda part: part.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_PUSH_BUTTON))]
        check(f"{what}: the report's text and its one button",
              [("label", message), ("push button", "OK")], parts)
        ok = pyatspi.findDescendant(report, lambda part: part.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        check(f"{what}: the report's button has a press action", True,
              ok is not None and "Press" in action_names(ok))
        if ok is not None:
            press(ok)
        check(f"{what}: OK closes the report", True,
              wait_for(lambda: not reports_of(application)))
        check(f"{what}: the series box after the report", series, text_of(edit1))
        check(f"{what}: the result box after the report is empty", "", text_of(edit2))

    set_text(edit1, "3 1")
    check("the click after a report ran", True, click())
    check("the click after a report", "1 3 ", text_of(edit2))

    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
