#!/usr/bin/env bash
# The records window in the real program, used with the mouse and the keyboard: notes typed and then
# left by a click on Find Next land in the record they were typed for, and a Delete after typing part
# of another description into the description box deletes the record the question names.
# Usage: records.sh <path of the built PelmoraExp>
set -euo pipefail
tools=sqlcipher
. "$(dirname "$0")/desktop.sh"

records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' | head -n1; }
question_shown() { xdotool search --onlyvisible --name '^PelmoraExp$' >/dev/null; }
# Clicks at a point of the records window given in twips from the top left of its inside.
click_at() {
    eval "$(xdotool getwindowgeometry --shell "$(records_window)")"
    # Pressed and released as a hand does, a tenth of a second apart.
    xdotool mousemove $((X + $1 / 15)) $((Y + $2 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.3
}

end_first_start
start_to_tray
click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"

# "Pelmora", the records item, 100 twips down the launcher.
click_launcher_item 100
poll 20 records_window || fail "the records item did not open the records window"
sleep 0.5

# Search "Weather": AccuWeather is shown. The search box shows when the pointer passes over its place.
click_at 2400 200
click_at 2400 200
xdotool type --delay 30 "Weather"
# Notes typed into AccuWeather, then Find Next (an image: the notes box keeps the focus).
click_at 2000 4500
xdotool type --delay 20 "note typed for AccuWeather"
click_at 3390 210
notes_stored() { [ "$(query "SELECT Note FROM Notes WHERE Description='AccuWeather';")" = "note typed for AccuWeather" ]; }
poll 10 notes_stored || fail "the notes typed before Find Next were not stored in AccuWeather"

# Weather.com is shown now. "Gm" typed into the description box (its completer offers Gmail), then
# Delete: the record the question names, the one shown, is deleted, and Gmail stays.
click_at 2000 1020
xdotool key ctrl+a
xdotool type --delay 50 "Gm"
sleep 0.3
click_at 645 210
poll 10 question_shown || fail "Delete asked nothing"
xdotool key Return
one_deleted() { [ "$(query "SELECT COUNT(*) FROM Notes;")" = 15 ]; }
poll 10 one_deleted || fail "no record was deleted"
[ "$(query "SELECT COUNT(*) FROM Notes WHERE Description='Weather.com';")" = 0 ] ||
    fail "the record shown, Weather.com, was not deleted"
[ "$(query "SELECT COUNT(*) FROM Notes WHERE Description='Gmail';")" = 1 ] || fail "Gmail was deleted"
[ "$(query "SELECT COUNT(*) FROM Notes;")" = 15 ] || fail "more than one record was deleted"
echo "PASS"
