#!/usr/bin/env bash
# The program by keyboard alone, read as a screen reader reads it: on a private session bus with the
# accessibility bus, the launcher's key (Ctrl+Alt+O) brings it up with "Pelmora" focused; in the
# launcher, the records window, Forms Fill and the About window every control shown that can be acted
# on is focusable and named, and Tab visits them row by row. Then, by keys only: a Forms Fill set made
# and a value of it copied; a record made with New and deleted again (the question read out), the user
# ID and the password copied (the password marked secret), Go logs in on a login page served from
# 127.0.0.1, and the password is copied once more.
# Usage: keyboard_a11y.sh <path of the built PelmoraExp> <path of the built e2e_loginpage>
set -euo pipefail
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher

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
tools="sqlcipher dbus-send chromium xclip"
. "$(dirname "$0")/desktop.sh"
loginpage=$2
[ -x "$launcher" ] || missing at-spi-bus-launcher
"$python" -c 'import pyatspi' 2>/dev/null || missing python3-pyatspi
reader() { "$python" "$(dirname "$0")/keyboard_a11y.py" "$@"; }
export QT_LOGGING_RULES="pelmora.login.debug=true;pelmora.dialogs.debug=true"

serve_login_pages "$loginpage" "$work/address" "$work/posts" "$work/kinds" "$work/fields"
bus_launcher=
cleanup() {
    set +e
    [ -z "$bus_launcher" ] || { kill "$bus_launcher"; wait "$bus_launcher"; }
    end_browser_and_server
}
trap cleanup EXIT
"$launcher" --launch-immediately --a11y=1 >"$work/at-spi.log" 2>&1 &
bus_launcher=$!
accessibility_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep 'boolean true' >/dev/null
}
poll 10 accessibility_bus || fail "the accessibility bus did not start"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

end_first_start
# First in the list, so the records window shows it when it opens.
query "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, pSubmit)
       VALUES ('AAA Login', 'Accounts', '$address', 'e2e-user', 'e2e pass''\"', 1);"

records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' | head -n1; }
no_records_window() { [ -z "$(records_window)" ]; }
clipboard_holds() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
marked_secret() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -x 'x-kde-passwordManagerHint' >/dev/null; }
# Tab until the control named $2 of window $1 has the focus: a push button, or the role given third.
tab_to() {
    local i said=
    for i in $(seq 1 60); do
        said=$(KEYBOARD_A11Y_WAIT=0 reader focused "$1" "${3:-push button}" "$2" 2>&1) && return 0
        xdotool key Tab
        sleep 0.2
    done
    fail "Tab never reached \"$2\" in $1: $said"
}

start_to_tray
poll 30 measure_tray_icon || fail "the program did not reach the tray"
# The icon docks before the program has taken the key: a first press that early is pressed again.
press_key_and_see() { xdotool key ctrl+alt+o && poll 3 launcher_shown; }
open_launcher() { poll 20 press_key_and_see || fail "Ctrl+Alt+O did not bring up the launcher"; }

# The launcher: opened with its first item focused, every control named, Tab in the layout's order.
open_launcher
message=$(reader focused PelmoraExp "push button" Pelmora) || fail "$message"
message=$(reader controls PelmoraExp) || fail "launcher: $message"
message=$(reader tab PelmoraExp) || fail "launcher: $message"
# Up and Down go from item to item; Esc closes.
xdotool key Down
message=$(reader focused PelmoraExp "push button" "Forms Fill") || fail "Down: $message"
xdotool key Up
message=$(reader focused PelmoraExp "push button" Pelmora) || fail "Up: $message"
xdotool key Escape
poll 10 launcher_hidden || fail "Esc did not close the launcher"

# Forms Fill and the About window, each from the launcher's keys.
open_launcher
xdotool key Down Return
message=$(reader controls "Forms Fill & Info") || fail "Forms Fill: $message"
message=$(reader tab "Forms Fill & Info") || fail "Forms Fill: $message"
# A set made with New, a value typed into its first box and copied with its button, by keys alone.
tab_to "Forms Fill & Info" New
xdotool key Return
poll 10 xdotool search --onlyvisible --name '^Information Set$' || fail "New in Forms Fill asked for no title"
sleep 0.3
xdotool type --delay 30 "Keyboard Set"
xdotool key Return
set_made() { [ "$(query "SELECT COUNT(*) FROM FrmFill WHERE pTitle='Keyboard Set';")" = 1 ]; }
poll 10 set_made || fail "New by keys made no set"
tab_to "Forms Fill & Info" "Label 1" text
xdotool key Tab
xdotool type --delay 20 "NO93 8601"
xdotool key Tab
message=$(reader focused "Forms Fill & Info" "push button" "Copy to Clipboard") || fail "$message"
xdotool key space
poll 10 clipboard_holds "NO93 8601" || fail "Forms Fill: the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
poll 5 marked_secret || fail "the value copied by keys is not marked secret"
open_launcher
xdotool key Up Up
message=$(reader focused PelmoraExp "push button" "About & Help") || fail "$message"
xdotool key Return
message=$(reader controls "Orvane Labs") || fail "About: $message"
message=$(reader tab "Orvane Labs") || fail "About: $message"

# The records window: Enter on "Pelmora".
open_launcher
xdotool key Return
poll 20 records_window || fail "Enter on Pelmora did not open the records window"
message=$(reader controls "Pelmora Express") || fail "records window: $message"
message=$(reader tab "Pelmora Express") || fail "records window: $message"

# The first record's user ID and password by their keys.
xdotool key ctrl+shift+u
poll 10 clipboard_holds e2e-user || fail "Ctrl+Shift+U: the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
! marked_secret || fail "the user ID was marked secret"
xdotool key ctrl+shift+p
poll 10 clipboard_holds "e2e pass'\"" || fail "Ctrl+Shift+P: the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
poll 5 marked_secret || fail "the password copied by its key is not marked secret"

# New, by Tab and Enter: the description typed into the box that asks for it.
tab_to "Pelmora Express" New
xdotool key Return
poll 10 xdotool search --onlyvisible --name '^Input$' || fail "New asked for no description"
sleep 0.3
xdotool type --delay 30 "Made By Keys"
xdotool key Return
made() { [ "$(query "SELECT COUNT(*) FROM Notes WHERE Description='Made By Keys';")" = 1 ]; }
poll 10 made || fail "New by keys made no record"
# Delete, by Tab and Enter: the question is read out, and Yes (its first button) deletes.
tab_to "Pelmora Express" Delete
xdotool key Return
message=$(reader alert "Are you sure you want to Delete Made By Keys?") || fail "$message"
xdotool key Return
gone() { [ "$(query "SELECT COUNT(*) FROM Notes WHERE Description='Made By Keys';")" = 0 ]; }
poll 10 gone || fail "Delete by keys left the record"

# The first record is shown again.
poll 10 records_window || fail "the records window went with the deleted record"
message=$(reader focused "Pelmora Express" "push button" Delete) || fail "after Delete: $message"

# Go by its key: the login page gets the user ID and password, and the records window goes.
xdotool key ctrl+g
poll 60 grep -q '^/session ' "$work/posts" || fail "Ctrl+G: the login form was not submitted"
[ "$(cat "$work/posts")" = "/session user=e2e-user&pass=e2e+pass%27%22" ] ||
    fail "the server received $(cat "$work/posts")"
poll 10 no_records_window || fail "the records window stayed after the login"

# Back by keys alone, the password copied once more; Esc closes the records window.
echo cleared | xclip -selection clipboard
open_launcher
xdotool key Return
poll 20 records_window || fail "Enter on Pelmora did not open the records window again"
message=$(reader controls "Pelmora Express") || fail "records window: $message"
xdotool key ctrl+shift+p
poll 10 clipboard_holds "e2e pass'\"" || fail "Ctrl+Shift+P after the login: the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
xdotool key Escape
poll 10 no_records_window || fail "Esc did not close the records window"
kill -0 "$app" || fail "the program ended"
echo "PASS"
