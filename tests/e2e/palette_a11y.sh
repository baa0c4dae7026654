#!/usr/bin/env bash
# The search window as a screen reader user meets it: on a private session bus with the accessibility
# bus, Ctrl+Alt+P brings up the window; its search box, found by its accessible name, has the focus;
# three letters typed into it leave a list whose entries read each record's description as plain text
# (markup, right-to-left and emoji as they stand) with its category, and every control has a name;
# Down moves the focus the screen reader follows to the next entry. Closed and opened again, the
# window reads the new typing's entries alone.
# Usage: palette_a11y.sh <path of the built PelmoraExp>
set -euo pipefail
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher

# A missing tool skips outside CI and fails under it, as desktop.sh does for the commands it checks.
missing() {
    [ "${CI:-}" = true ] && { echo "FAIL: $1 is missing under CI (scripts/install-deps.sh test)"; exit 1; }
    echo "SKIP: $1 is not installed (scripts/install-deps.sh test)"
    exit 77
}
# The run has a session bus of its own, so the accessibility bus it starts is its own too.
if [ -z "${PELMORA_E2E_SESSION_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || missing dbus-run-session
    exec dbus-run-session -- env PELMORA_E2E_SESSION_BUS=1 bash "$0" "$@"
fi
tools="sqlcipher dbus-send"
. "$(dirname "$0")/desktop.sh"
[ -x "$launcher" ] || missing at-spi-bus-launcher
"$python" -c 'import pyatspi' 2>/dev/null || missing python3-pyatspi
reader() { "$python" "$(dirname "$0")/palette_a11y.py" "$@"; }

palette_shown() { [ -n "$(windows_of_size 420x320)" ]; }

bus_launcher=
cleanup() {
    set +e
    [ -z "$bus_launcher" ] || { kill "$bus_launcher"; wait "$bus_launcher"; }
    finish
}
trap cleanup EXIT
"$launcher" --launch-immediately --a11y=1 >"$work/at-spi.log" 2>&1 &
bus_launcher=$!
# Asked without starting it: the session bus would otherwise start a launcher of its own.
accessibility_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep 'boolean true' >/dev/null
}
poll 10 accessibility_bus || fail "the accessibility bus did not start"
# Qt shows its tree on the bus without waiting for a screen reader to ask for it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

end_first_start
# One record of each category matches "zeb"; the last one does not.
query "INSERT INTO Notes (Description, Category) VALUES ('Zebra Mail', 'Accounts'),
       ('<b>Zebra</b> &amp; news', 'Links'), ('Zebra 🦓 tools', 'Shortcuts'),
       ('חשבון zebra', 'Notes'), ('Quokka', 'Links');"

start_to_tray
poll 30 measure_tray_icon || fail "the program did not reach the tray"
# The icon docks before the program has taken the key: a first press that early is pressed again.
press_hotkey_and_see() { xdotool key ctrl+alt+p && poll 3 palette_shown; }
poll 20 press_hotkey_and_see || fail "Ctrl+Alt+P did not bring up the search window"
message=$(reader search) || fail "$message"
xdotool type --delay 30 zeb
message=$(reader entries zeb 'Zebra Mail' Accounts '<b>Zebra</b> &amp; news' Links \
    'Zebra 🦓 tools' Shortcuts 'חשבון zebra' Notes) || fail "$message"
# Down in the box: the focus a screen reader follows goes to the next entry.
message=$(reader down) || fail "$message"
# Closed and brought up again, the window is read afresh: no entry of the last time stays behind.
xdotool key Escape
poll 10 eval '! palette_shown' || fail "Esc did not close the search window"
poll 20 press_hotkey_and_see || fail "Ctrl+Alt+P did not bring up the search window a second time"
message=$(reader search) || fail "$message"
xdotool type --delay 30 quo
message=$(reader entries quo Quokka Links) || fail "$message"
kill -0 "$app" || fail "the program ended"
echo "PASS"
