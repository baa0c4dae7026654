#!/usr/bin/env bash
# The keyboard way in, as a new user tries it: with the program in the tray, Ctrl+Alt+P brings up the
# search window, three letters find an account whose link is a login page served on 127.0.0.1, and
# Enter logs in to it in the real browser. Then a note's password is copied with Ctrl+C, and Esc
# closes the window.
# Usage: palette.sh <path of the built PelmoraExp> <path of the built e2e_loginpage>
set -euo pipefail
tools="sqlcipher chromium xclip"
. "$(dirname "$0")/desktop.sh"
loginpage=$2

palette() { windows_of_size 420x320 | head -n1; }
palette_shown() { [ -n "$(palette)" ]; }
palette_hidden() { [ -z "$(palette)" ]; }

serve_login_pages "$loginpage" "$work/address" "$work/posts"

end_first_start
query "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, pSubmit)
       VALUES ('Quokka Mail', 'Accounts', '$address', 'e2e-user', 'e2e pass''\"', 1);"

start_to_tray
poll 30 measure_tray_icon || fail "the program did not reach the tray"

# The icon docks before the program has taken the key: a first press that early is pressed again, as
# a person would, within the same 20 s.
press_hotkey_and_see() { xdotool key ctrl+alt+p && poll 3 palette_shown; }
poll 20 press_hotkey_and_see || fail "Ctrl+Alt+P did not bring up the search window"
sleep 0.3
xdotool type --delay 30 quo
sleep 0.3
xdotool key Return
poll 20 palette_hidden || fail "Enter left the search window open"
poll 60 grep -q '^/session ' "$work/posts" || fail "the account found by the search window did not log in"
[ "$(cat "$work/posts")" = "/session user=e2e-user&pass=e2e+pass%27%22" ] ||
    fail "the server received $(cat "$work/posts")"

# Again, from wherever the focus is now (the browser's window): Ctrl+C copies the password.
xdotool key ctrl+alt+p
poll 20 palette_shown || fail "Ctrl+Alt+P did not bring up the search window a second time"
sleep 0.3
xdotool type --delay 30 quokka
xdotool key ctrl+c
clipboard_holds_password() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "e2e pass'\"" ]; }
poll 10 clipboard_holds_password || fail "Ctrl+C did not copy the password"
xdotool key Escape
poll 10 palette_hidden || fail "Esc did not close the search window"
kill -0 "$app" || fail "the program ended"
echo "PASS"
