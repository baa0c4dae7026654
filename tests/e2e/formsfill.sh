#!/usr/bin/env bash
# Forms Fill in the real program: from the tray, "Forms Fill" opens the window; New asks for a title;
# a value typed into the first box is stored, and its copy button puts it on the clipboard.
# Usage: formsfill.sh <path of the built PelmoraExp>
set -euo pipefail
tools="sqlcipher xclip"
. "$(dirname "$0")/desktop.sh"

query() { printf "PRAGMA key='e2e-key';\n%s\n" "$1" | sqlcipher "$appdir/Pelmora.mdb"; }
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
echo "PASS"
