#!/usr/bin/env bash
# The real program on Xvfb without a notification area: the launcher is shown once at start, at its
# place, and stays hidden once hidden; starting the program again brings it back and that start ends.
# Usage: notray.sh <path of the built PelmoraExp>
set -euo pipefail

tray_host=no
. "$(dirname "$0")/desktop.sh"

question_shown() { xdotool search --onlyvisible --name '^PelmoraExp$' >/dev/null; }
ended() { ! kill -0 "$app" 2>/dev/null; }

# The first start writes the database and waits in the welcome window; killed there, it leaves its
# lock and socket behind, which must not stop the next start.
"$appdir/PelmoraExp" >"$work/first.log" 2>&1 &
app=$!
poll 30 xdotool search --onlyvisible --name '^Pelmora Express$' || fail "no welcome window on the first start"
kill -9 "$app"
wait "$app" 2>/dev/null || true
"$appdir/PelmoraExp" >"$work/second.log" 2>&1 &
app=$!
poll 30 launcher_shown || fail "no launcher at start without a notification area"
launcher_in_place || fail "the launcher is not at 850,502"

hide_launcher || fail "the launcher did not hide after Tools & Options"
# It used to come back every seven seconds; it must not come back by itself at all.
if poll 8 launcher_shown; then
    fail "the launcher came back by itself"
fi

second_start

launcher=$(windows_of_size 167x233 | head -n1)
eval "$(xdotool getwindowgeometry --shell "$launcher")"
xdotool mousemove $((X + 660 / 15 + 15)) $((Y + 3140 / 15 + 8)) click 1
poll 20 question_shown || fail "Exit asked nothing"
xdotool key Return
poll 20 ended || fail "the program did not end after Exit and OK"
echo "PASS"
