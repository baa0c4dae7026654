#!/usr/bin/python3
"""Reads the running program's search window on the accessibility bus, as a screen reader does.

Usage: palette_a11y.py search
           the search box, found by its accessible name "Search", is shown and has the focus, in a
           window reported as a window (a dialog or frame)
       palette_a11y.py entries TYPED DESCRIPTION CATEGORY [DESCRIPTION CATEGORY]...
           the box holds TYPED and the list reads exactly these entries, each as its description in
           plain text followed by its category; every control of the window has a name
       palette_a11y.py down
           Down pressed in the box (xdotool) moves the reported focus to the next entry
Each waits up to 10 s for what it looks for; exits 1 with what it read when that never comes.
"""
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP = "PelmoraExp"
SEARCH = "Search"
WAIT = 10.0


def states(acc):
    return acc.getState()


def children(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield child


def walk(acc):
    yield acc
    for child in children(acc):
        yield from walk(child)


def spoken(acc):
    """What a screen reader says for an object: its name, then its description when there is one."""
    name = acc.name or ""
    description = acc.description or ""
    return f"{name}, {description}" if description and description != name else name


def search_box():
    """The window holding the search box and the box itself, or (None, None)."""
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name != APP:
            continue
        # Nothing read earlier may stand in for what the program shows now.
        app.clear_cache()
        for window in children(app):
            for acc in walk(window):
                if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and acc.name == SEARCH \
                        and states(acc).contains(pyatspi.STATE_SHOWING):
                    return window, acc
    return None, None


def wait_for(check):
    """Runs check() until it returns None (done) or the time runs out; then the last complaint."""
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


def check_search():
    window, box = search_box()
    if box is None:
        return f'no shown text box named "{SEARCH}" in {APP} on the accessibility bus'
    if window.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME):
        return f"the search window is reported as a {window.getRoleName()}, not as a dialog or frame"
    if not states(box).contains(pyatspi.STATE_FOCUSED):
        shown = [pyatspi.stateToString(s) for s in states(box).getStates()]
        return f'the box "{SEARCH}" is not reported as focused; its states: {" ".join(shown)}'
    return None


def category_read(category, rest):
    # "Accounts" may be said as "Account": the category's word, one or many.
    word = category[:-1] if category.endswith("s") else category
    return re.search(r"\b" + re.escape(word) + r"s?\b", rest) is not None


def entries(window):
    """The entries of the window's one list; None when it has no list or more than one."""
    lists = [acc for acc in walk(window) if acc.getRole() == pyatspi.ROLE_LIST]
    if len(lists) != 1:
        return None
    return [item for item in children(lists[0]) if item.getRole() == pyatspi.ROLE_LIST_ITEM]


def check_entries(typed, expected):
    window, box = search_box()
    if box is None:
        return f'no shown text box named "{SEARCH}"'
    text = box.queryText()
    held = text.getText(0, text.characterCount)
    if held != typed:
        return f'the box "{SEARCH}" holds {held!r}, not {typed!r}'
    items = entries(window)
    if items is None:
        return "the search window has not one list"
    read = [spoken(item) for item in items]
    complaints = []
    if len(read) != len(expected):
        complaints.append(f"{len(read)} entries, not {len(expected)}")
    for description, category in expected:
        # The description as typed, markup and all, then the category after it.
        if not any(r.startswith(description) and category_read(category, r[len(description):])
                   for r in read):
            complaints.append(f"no entry reads {description!r} with its category {category}")
    for acc in walk(window):
        if not (acc.name or "").strip():
            complaints.append(f"a {acc.getRoleName()} without an accessible name")
    if complaints:
        return "; ".join(complaints) + ". Read: " + " | ".join(repr(r) for r in read)
    return None


def check_down():
    """Presses Down and listens: a screen reader says what gets the focus."""
    window, box = search_box()
    if box is None:
        return f'no shown text box named "{SEARCH}"'
    items = entries(window) or []
    chosen = [i for i, item in enumerate(items) if states(item).contains(pyatspi.STATE_SELECTED)]
    if len(chosen) != 1 or chosen[0] + 1 >= len(items):
        return f"no chosen entry with one after it: {len(items)} entries, chosen {chosen}"
    expected = spoken(items[chosen[0] + 1])
    heard = []

    def on_focus(event):
        if event.type.startswith("object:state-changed:focused") and not event.detail1:
            return
        heard.append(spoken(event.source))
        if heard[-1] == expected:
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.idle_add(lambda: subprocess.run(["xdotool", "key", "Down"], check=False) and False)
    GLib.timeout_add(int(WAIT * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    if expected not in heard:
        return f"Down did not move the reported focus to {expected!r}; heard {heard}"
    return None


def main(argv):
    if len(argv) == 2 and argv[1] == "search":
        complaint = wait_for(check_search)
    elif len(argv) == 2 and argv[1] == "down":
        complaint = check_down()
    elif len(argv) >= 5 and argv[1] == "entries" and len(argv) % 2 == 1:
        typed = argv[2]
        expected = list(zip(argv[3::2], argv[4::2]))
        complaint = wait_for(lambda: check_entries(typed, expected))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    if complaint is not None:
        print(complaint)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
