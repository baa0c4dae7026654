#!/usr/bin/python3
"""Reads the running program's windows on the accessibility bus, as a screen reader does, and walks
them with Tab (xdotool) as a keyboard user does.

Usage: keyboard_a11y.py controls TITLE
           the window TITLE is shown, and every control shown in it that can be acted on (an action
           other than taking the focus) is focusable and has a name (its own, or its label's)
       keyboard_a11y.py focused TITLE ROLE NAME
           the control with the focus in the window TITLE is a ROLE (a role name such as "push
           button") named NAME
       keyboard_a11y.py tab TITLE
           Tab, pressed once for each control Tab can reach, visits every focusable control shown in
           the window, row by row from the top and left to right, and comes back to where it began
       keyboard_a11y.py alert TEXT
           a message box (an alert or dialog) saying TEXT, as its name or description, is shown
Each waits up to 10 s (KEYBOARD_A11Y_WAIT) for what it looks for; exits 1 with what it read when that never comes.
"""
import subprocess
import sys
import time

import os

import pyatspi

APP = "PelmoraExp"
# KEYBOARD_A11Y_WAIT=0 reads once, for a script that presses keys between reads.
WAIT = float(os.environ.get("KEYBOARD_A11Y_WAIT", "10"))


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def walk(acc):
    yield acc
    for child in children(acc):
        yield from walk(child)


def has(acc, state):
    return acc.getState().contains(state)


def shown(acc):
    return has(acc, pyatspi.STATE_SHOWING) and has(acc, pyatspi.STATE_VISIBLE)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name == APP:
            app.clear_cache()
            return app
    return None


def window(title):
    app = application()
    if app is None:
        return None
    for win in children(app):
        if (win.name or "").strip() == title.strip() and shown(win):
            return win
    return None


def spoken(acc):
    """The name a screen reader says: its own, or that of the label it is labelled by."""
    name = (acc.name or "").strip()
    if name:
        return name
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and (target.name or "").strip():
                    return target.name.strip()
    return ""


def acts(acc):
    """Its actions other than taking the focus."""
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    names = [action.getName(i) for i in range(action.nActions)]
    return [n for n in names if n.lower().replace(" ", "") != "setfocus"]


def describe(acc):
    return f"{acc.getRoleName()} {spoken(acc)!r}"


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def reachable(win):
    """The focusable controls shown and enabled, the parts of a control (a list's text box) left to it,
    in the order they stand: rows from the top, left to right in a row."""
    found = []

    def visit(acc, inside):
        for child in children(acc):
            # Nothing inside what is not shown is shown (a closed list's entries).
            if not shown(child):
                continue
            takes = has(child, pyatspi.STATE_FOCUSABLE) and has(child, pyatspi.STATE_ENABLED)
            if takes and not inside:
                found.append(child)
            visit(child, inside or has(child, pyatspi.STATE_FOCUSABLE))

    visit(win, False)
    placed = sorted(((extents(acc), acc) for acc in found), key=lambda p: p[0][1])
    order = []
    first = 0
    while first < len(placed):
        (_, top, _, height) = placed[first][0]
        end = first + 1
        while end < len(placed) and placed[end][0][1] + placed[end][0][3] // 2 < top + height:
            end += 1
        row = sorted(placed[first:end], key=lambda p: p[0][0])
        order.extend(acc for _, acc in row)
        first = end
    return order


def focused_in(win):
    for acc in walk(win):
        if has(acc, pyatspi.STATE_FOCUSED) and acc is not win:
            return acc
    return None


def wait_for(check):
    deadline = time.monotonic() + WAIT
    while True:
        try:
            complaint = check()
        except Exception as error:  # an object gone between two reads: read again
            complaint = f"reading the tree failed: {error}"
        if complaint is None:
            return None
        if time.monotonic() > deadline:
            return complaint
        time.sleep(0.1)


def check_controls(title):
    win = window(title)
    if win is None:
        return f"no window {title!r} of {APP} shown on the accessibility bus"
    complaints = []
    acting = 0

    def controls(acc, inside):
        for child in children(acc):
            if not shown(child):
                continue
            # The parts of a control (a text box's scroll bars) are worked through the control.
            if not inside:
                yield child
            yield from controls(child, inside or has(child, pyatspi.STATE_FOCUSABLE))

    for acc in controls(win, False):
        if not shown(acc) or not acts(acc):
            continue
        acting += 1
        if not has(acc, pyatspi.STATE_FOCUSABLE):
            complaints.append(f"{describe(acc)} ({', '.join(acts(acc))}) is not focusable")
        if not spoken(acc):
            complaints.append(f"a {acc.getRoleName()} ({', '.join(acts(acc))}) has no name")
    if acting == 0:
        complaints.append("no control to act on")
    return "; ".join(complaints) or None


def check_focused(title, role, name):
    win = window(title)
    if win is None:
        return f"no window {title!r} shown"
    acc = focused_in(win)
    if acc is None:
        return f"nothing in {title!r} has the focus"
    if acc.getRoleName() != role or spoken(acc) != name:
        return f"the focus is on {describe(acc)}, not on {role} {name!r}"
    return None


def same(a, b):
    return a is not None and b is not None and describe(a) == describe(b) and extents(a) == extents(b)


def tab_walk(title):
    win = window(title)
    if win is None:
        return f"no window {title!r} shown"
    order = reachable(win)
    if len(order) < 2:
        return f"{len(order)} controls reachable by Tab"
    start = focused_in(win)
    begin = next((i for i, acc in enumerate(order) if same(acc, start)), None)
    if begin is None:
        return f"the focus is on {describe(start) if start else 'nothing'}, not on a control Tab reaches"
    expected = order[begin:] + order[:begin] + [order[begin]]
    visited = [start]
    for _ in range(len(order)):
        before = visited[-1]
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        deadline = time.monotonic() + 3
        now = before
        while time.monotonic() < deadline:
            application()  # nothing read before the key stands in for what is there now
            now = focused_in(win)
            if now is not None and not same(now, before):
                break
            time.sleep(0.05)
        visited.append(now)
    heard = [describe(acc) if acc else "nothing" for acc in visited]
    wanted = [describe(acc) for acc in expected]
    if heard != wanted:
        return "Tab visited " + " > ".join(heard) + "; the layout's order is " + " > ".join(wanted)
    return None


def check_alert(text):
    app = application()
    if app is None:
        return f"{APP} is not on the accessibility bus"
    seen = []
    for win in children(app):
        if not shown(win):
            continue
        said = f"{win.name or ''} {win.description or ''}"
        seen.append(f"{win.getRoleName()} {said!r}")
        if win.getRoleName() in ("alert", "dialog") and text in said:
            return None
    return f"no alert says {text!r}; windows: {seen}"


def main(argv):
    if len(argv) == 3 and argv[1] == "controls":
        complaint = wait_for(lambda: check_controls(argv[2]))
    elif len(argv) == 5 and argv[1] == "focused":
        complaint = wait_for(lambda: check_focused(argv[2], argv[3], argv[4]))
    elif len(argv) == 3 and argv[1] == "tab":
        complaint = wait_for(lambda: None if window(argv[2]) else "no window")
        complaint = complaint or tab_walk(argv[2])
    elif len(argv) == 3 and argv[1] == "alert":
        complaint = wait_for(lambda: check_alert(argv[2]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    if complaint is not None:
        print(complaint)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
