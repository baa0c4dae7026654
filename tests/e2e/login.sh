#!/usr/bin/env bash
# Go in the real program: an account whose link is a login page served on 127.0.0.1; a click on Go in
# the records window opens it in the real browser on the display, fills the user ID and password,
# submits the form, and the records window goes. Then the same account logs in again from the
# launcher's Accounts flyout.
# Usage: login.sh <path of the built PelmoraExp> <path of the built e2e_loginpage>
set -euo pipefail
tools="sqlcipher chromium"
. "$(dirname "$0")/desktop.sh"
loginpage=$2

query() { printf "PRAGMA key='e2e-key';\n%s\n" "$1" | sqlcipher "$appdir/Pelmora.mdb"; }
records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' | head -n1; }
no_records_window() { [ -z "$(records_window)" ]; }

# The browser runs in a session of its own; it is ended by its profile folder, which is this run's.
export XDG_DATA_HOME="$work/data"
export PELMORA_BROWSER_ARGS="--disable-gpu --disable-background-networking --disable-component-update --disable-sync"
server=
cleanup() {
    set +e
    [ -z "$server" ] || kill "$server"
    for pid in $(pgrep -f -- "--user-data-dir=$XDG_DATA_HOME/"); do kill "$pid"; done
    finish
}
trap cleanup EXIT

"$loginpage" "$work/address" "$work/posts" >"$work/server.log" 2>&1 &
server=$!
poll 10 test -s "$work/address" || fail "the login page server did not start"
address=$(cat "$work/address")

end_first_start
# First in the list, so the records window shows it when it opens.
query "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, pSubmit)
       VALUES ('AAA Login', 'Accounts', '$address', 'e2e-user', 'e2e pass''\"', 1);"

start_to_tray
click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
click_launcher_item 100
poll 20 records_window || fail "the records item did not open the records window"
sleep 0.5

# Go, the image 120 twips from the left and 2520 down, 420 x 390 twips.
eval "$(xdotool getwindowgeometry --shell "$(records_window)")"
xdotool mousemove $((X + 330 / 15)) $((Y + 2715 / 15)) click 1
poll 60 grep -q '^/session ' "$work/posts" || fail "the login form was not submitted"
[ "$(cat "$work/posts")" = "/session user=e2e-user&pass=e2e+pass%27%22" ] ||
    fail "the server received $(cat "$work/posts")"
poll 10 no_records_window || fail "the records window stayed after the login"

# The launcher again (the browser window, with no window manager here, now lies over the tray: a
# second start brings the launcher up as a tray click does), the arrow of Accounts (2180 twips
# across, 810 down), then the text of the first account in the flyout left of the launcher.
"$appdir/PelmoraExp" >"$work/third.log" 2>&1 || fail "a second start failed"
poll 20 launcher_shown || fail "a second start did not show the launcher"
launcher=$(windows_of_size 167x233 | head -n1)
eval "$(xdotool getwindowgeometry --shell "$launcher")"
launcher_x=$X
launcher_y=$Y
xdotool mousemove $((X + 2300 / 15)) $((Y + 930 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
flyout_shown() { [ -n "$(windows_of_size 182x233)" ]; }
poll 20 flyout_shown || fail "the arrow of Accounts opened no flyout"
xdotool mousemove $((launcher_x - 184 + 525 / 15 + 20)) $((launcher_y + 205 / 15 + 8)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
two_posts() { [ "$(grep -c '^/session ' "$work/posts")" -eq 2 ]; }
poll 60 two_posts || fail "the flyout's account did not log in"
[ "$(tail -n1 "$work/posts")" = "/session user=e2e-user&pass=e2e+pass%27%22" ] ||
    fail "the server received $(tail -n1 "$work/posts") from the flyout"
kill -0 "$app" || fail "the program ended"
echo "PASS"
