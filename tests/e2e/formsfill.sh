#!/usr/bin/env bash
# Forms Fill in the real program: from the tray, "Forms Fill" opens the window; New asks for a title;
# a value typed into the first box is stored, and its copy button puts it on the clipboard, marked
# secret. A click that comes straight after typing (press and release together) is not lost, and the
# labels pop-up stores what is typed and, moved to another label box, has its text replaced.
# Usage: formsfill.sh <path of the built PelmoraExp>
set -euo pipefail
tools="sqlcipher xclip"
. "$(dirname "$0")/desktop.sh"

sets_window() { xdotool search --onlyvisible --name '^Forms Fill & Info$' | head -n1; }
input_shown() { xdotool search --onlyvisible --name '^Information Set$' >/dev/null; }
# Clicks at a point of the Forms Fill window given in twips from the top left of its inside.
click_at() {
    eval "$(xdotool getwindowgeometry --shell "$(sets_window)")"
    # Pressed and released as a hand does, a tenth of a second apart.
    xdotool mousemove $((X + $1 / 15)) $((Y + $2 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.3
}

end_first_start
start_to_tray
click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"

# "Forms Fill", 400 twips down the launcher.
click_launcher_item 400
poll 20 sets_window || fail "the Forms Fill item did not open its window"
sleep 0.5

# New (the first toolbar image): the title asked for, typed and confirmed with Enter.
click_at 255 210
poll 10 input_shown || fail "New asked for no title"
xdotool type --delay 30 "Bank O'Neill"
xdotool key Return
poll 10 eval '! input_shown' || fail "the title dialog stayed open"
set_made() { [ "$(query "SELECT COUNT(*) FROM FrmFill WHERE pTitle='Bank O''Neill';")" = 1 ]; }
poll 10 set_made || fail "no set titled Bank O'Neill"

# A value typed into the first value box, then its copy button.
click_at 2000 1080
xdotool type --delay 20 "NO93 8601 1117 947"
click_at 4215 1085
copied() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "NO93 8601 1117 947" ]; }
poll 10 copied || fail "the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
marked() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -x 'x-kde-passwordManagerHint' >/dev/null; }
poll 5 marked || fail "the copied value is not marked secret for clipboard managers"

# Twips of the inside of the Forms Fill window to screen pixels, as a quick hand clicks: a press
# and its release at once, straight after typing.
quick_click() {
    eval "$(xdotool getwindowgeometry --shell "$(sets_window)")"
    xdotool mousemove $((X + $1 / 15)) $((Y + $2 / 15)) click 1
}
# The second value box, then at once its copy button.
click_at 2000 1440
xdotool type --delay 20 "AB 123 456"
quick_click 4215 1445
copied_second() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "AB 123 456" ]; }
poll 10 copied_second || fail "a click on Copy straight after typing was lost: the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
stored() { [ "$(query "SELECT Field2 FROM FrmFill WHERE pTitle='Bank O''Neill';")" = "AB 123 456" ]; }
poll 10 stored || fail "the second value was not stored"

# The third label box opens the labels pop-up; "Co" is typed there. Then, with the pop-up still
# open, a quick click on the fourth label box and "Zi" typed: it replaces the text moved along.
click_at 700 1800
sleep 0.5
xdotool type --delay 30 "Co"
quick_click 700 2165
xdotool type --delay 30 "Zi"
click_at 2000 2885
labels() { query "SELECT LabelField3 || '|' || LabelField4 FROM FrmFill WHERE pTitle='Bank O''Neill';"; }
labels_stored() { [ "$(labels)" = "Co|Zi" ]; }
poll 10 labels_stored || fail "the labels stored are '$(labels)' instead of 'Co|Zi'"
echo "PASS"
