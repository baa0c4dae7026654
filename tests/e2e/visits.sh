#!/usr/bin/env bash
# Looking changes nothing: after the first start, a start to the tray, the launcher, the records window
# (a record chosen, its boxes entered and left, the window closed), Forms Fill, a flyout, the search
# window, About and Exit leave the database's bytes and its time as they were.
# Usage: visits.sh <path of the built PelmoraExp> <path of the built e2e_closewindow>
set -euo pipefail
tools=sqlcipher
. "$(dirname "$0")/desktop.sh"
closewindow=$2

records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' | head -n1; }
sets_window() { xdotool search --onlyvisible --name '^Forms Fill & Info$' | head -n1; }
about_window() { xdotool search --onlyvisible --name '^ Orvane Labs$' | head -n1; }
question_shown() { xdotool search --onlyvisible --name '^PelmoraExp$' >/dev/null; }
ended() { ! kill -0 "$app" 2>/dev/null; }
# Bytes and time, to the nanosecond.
state() { printf '%s %s\n' "$(sha256sum <"$appdir/Pelmora.mdb")" "$(stat -c %y "$appdir/Pelmora.mdb")"; }
unchanged() { [ "$(state)" = "$before" ] || fail "$1 changed the database"; }
# Clicks at a point of a window given in twips from the top left of its inside.
click_in() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2 / 15)) $((Y + $3 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.3
}
close_window() { "$closewindow" "$1" || fail "the window $1 could not be asked to close"; }
# The launcher is brought up by another start where a window may lie over the tray.
launcher_again() {
    "$appdir/PelmoraExp" >>"$work/third.log" 2>&1 || fail "a start failed"
    poll 20 launcher_shown || fail "a start did not show the launcher"
}

end_first_start
before=$(state)
start_to_tray
poll 30 measure_tray_icon || fail "the program did not reach the tray"
sleep 1
unchanged "a start to the tray"

click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
sleep 0.5
unchanged "the launcher"

# The records window: a record chosen from the description list, its user ID, password and notes
# entered and left without typing, then its close box.
click_launcher_item 100
poll 20 records_window || fail "the records item did not open the records window"
sleep 0.5
records=$(records_window)
click_in "$records" 2000 1020
xdotool key Down Down Return
sleep 0.3
click_in "$records" 2000 3600
click_in "$records" 2000 4000
click_in "$records" 2000 4500
click_in "$records" 2000 3600
close_window "$records"
poll 10 eval '[ -z "$(records_window)" ]' || fail "the records window stayed after its close box"
unchanged "a visit of the records window"

# Forms Fill, opened and closed.
launcher_again
click_launcher_item 400
poll 20 sets_window || fail "the Forms Fill item did not open its window"
sleep 0.5
close_window "$(sets_window)"
poll 10 eval '[ -z "$(sets_window)" ]' || fail "Forms Fill stayed after its close box"
unchanged "a visit of Forms Fill"

# The Accounts flyout, opened by its arrow and left.
launcher_again
launcher=$(windows_of_size 167x233 | head -n1)
click_in "$launcher" 2300 930
flyout_shown() { [ -n "$(windows_of_size 182x233)" ]; }
poll 20 flyout_shown || fail "the arrow of Accounts opened no flyout"
xdotool key Escape
sleep 0.5
unchanged "the Accounts flyout"

# The search window, shown and closed.
press_hotkey_and_see() { xdotool key ctrl+alt+p && poll 3 eval '[ -n "$(windows_of_size 420x320)" ]'; }
poll 20 press_hotkey_and_see || fail "Ctrl+Alt+P did not bring up the search window"
xdotool type --delay 30 gma
xdotool key Escape
poll 10 eval '[ -z "$(windows_of_size 420x320)" ]' || fail "Esc did not close the search window"
unchanged "the search window"

# About & Help, 2840 twips down the launcher.
launcher_again
click_launcher_item 2840
poll 20 about_window || fail "About & Help opened no window"
sleep 0.5
close_window "$(about_window)"
poll 10 eval '[ -z "$(about_window)" ]' || fail "the About window stayed after its close box"
unchanged "the About window"

# Exit, 3140 twips down, and OK.
launcher_again
click_launcher_item 3140
poll 20 question_shown || fail "Exit asked nothing"
xdotool key Return
poll 20 ended || fail "the program did not end after Exit and OK"
unchanged "Exit"
echo "PASS"
