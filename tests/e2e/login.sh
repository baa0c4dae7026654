#!/usr/bin/env bash
# Go in the real program: an account whose link is a login page served on 127.0.0.1; a click on Go in
# the records window opens it in the real browser on the display, fills the user ID and password,
# submits the form, and the records window goes. Then the same account logs in again from the
# launcher's Accounts flyout. Then Go on every kind of login page of the tests' table, each checked
# by the requests the server received, the same from a flyout item, and the message of a page without
# a login. Last, the About window's help page opens in the browser.
# The browser is the one the desktop has as its default, as a new user's would be: chromium or
# firefox-esr, the third argument (chromium when not given).
# Usage: login.sh <path of the built PelmoraExp> <path of the built e2e_loginpage> [chromium|firefox-esr]
set -euo pipefail
browser=${3:-chromium}
tools="sqlcipher xdg-mime xdg-settings $browser"
. "$(dirname "$0")/desktop.sh"
loginpage=$2
# The desktop's default browser, set as a desktop does, in a configuration folder of this run's.
unset PELMORA_BROWSER
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
xdg-mime default "$browser.desktop" x-scheme-handler/http x-scheme-handler/https
[ "$(xdg-settings get default-web-browser)" = "$browser.desktop" ] || fail "the desktop's default browser is not $browser"
# The steps of each login and the message boxes go to the program's log, which a failure prints.
export QT_LOGGING_RULES="pelmora.login.debug=true;pelmora.dialogs.debug=true"
export QT_MESSAGE_PATTERN="%{time h:mm:ss.zzz} %{category}: %{message}"

records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' | head -n1; }
no_records_window() { [ -z "$(records_window)" ]; }

serve_login_pages "$loginpage" "$work/address" "$work/posts" "$work/kinds" "$work/fields"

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
# The login went through the desktop's default browser, in the profile of ours for it.
case "$browser" in
firefox*) pgrep -f -- "--profile $XDG_DATA_HOME/PelmoraExp/firefox-" >/dev/null || fail "Go did not use $browser" ;;
*) pgrep -f -- "--user-data-dir=$XDG_DATA_HOME/PelmoraExp/browser-" >/dev/null || fail "Go did not use $browser" ;;
esac

# The launcher again (the browser window, with no window manager here, now lies over the tray: a
# second start brings the launcher up as a tray click does), the arrow of Accounts (2180 twips
# across, 810 down), then the text of the first account in the flyout left of the launcher.
flyout_go() {
    "$appdir/PelmoraExp" >>"$work/third.log" 2>&1 || fail "a second start failed"
    poll 20 launcher_shown || fail "a second start did not show the launcher"
    launcher=$(windows_of_size 167x233 | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$launcher")"
    launcher_x=$X
    launcher_y=$Y
    xdotool mousemove $((X + 2300 / 15)) $((Y + 930 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
    flyout_shown() { [ -n "$(windows_of_size 182x233)" ]; }
    poll 20 flyout_shown || fail "the arrow of Accounts opened no flyout"
    xdotool mousemove $((launcher_x - 184 + 525 / 15 + 20)) $((launcher_y + 205 / 15 + 8)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
}
flyout_go
two_posts() { [ "$(grep -c '^/session ' "$work/posts")" -eq 2 ]; }
poll 60 two_posts || fail "the flyout's account did not log in"
[ "$(tail -n1 "$work/posts")" = "/session user=e2e-user&pass=e2e+pass%27%22" ] ||
    fail "the server received $(tail -n1 "$work/posts") from the flyout"

# Go in the records window on each kind of page, the account pointed at it (user ID u1, password p1).
base=${address%/login}
# The account of the login that ends with a one-time code carries its secret in its notes.
point_at() {
    local note=NULL
    case "$1" in *one-digit-boxes | user-password-and-one-time-code-*) note="'otpauth://totp/Example:u1?secret=JBSWY3DPEHPK3PXP&issuer=Example'" ;; esac
    query "UPDATE Notes SET Link='$base/kind/$1', UserID='u1', Pwd='p1', Note=$note WHERE Description='AAA Login';"
}
records_go() {
    "$appdir/PelmoraExp" >>"$work/third.log" 2>&1 || fail "a start failed"
    poll 20 launcher_shown || fail "a start did not show the launcher"
    click_launcher_item 100
    poll 20 records_window || fail "the records item did not open the records window"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$(records_window)")"
    xdotool mousemove $((X + 330 / 15)) $((Y + 2715 / 15)) click 1
}
# The requests of kind $1 arrived, in order, after line $2 of the received ones.
received_for() {
    local want
    want=$(grep "^$1 " "$work/kinds" | cut -d' ' -f2-)
    [ "$(tail -n +$(($2 + 1)) "$work/fields" | head -n "$(printf '%s\n' "$want" | wc -l)")" = "$want" ]
}
touch "$work/fields"
for kind in $(cut -d' ' -f1 "$work/kinds" | uniq); do
    before=$(wc -l <"$work/fields")
    point_at "$kind"
    records_go
    poll 60 received_for "$kind" "$before" || fail "$kind: the server received $(tail -n +$((before + 1)) "$work/fields")"
    poll 30 no_records_window || fail "$kind: the records window stayed after the login"
done

# The same kinds from the launcher's Accounts flyout: every step of each arrives.
for kind in $(cut -d' ' -f1 "$work/kinds" | uniq); do
    before=$(wc -l <"$work/fields")
    point_at "$kind"
    flyout_go
    poll 60 received_for "$kind" "$before" ||
        fail "$kind from the flyout: the server received $(tail -n +$((before + 1)) "$work/fields")"
done

# A page whose only login lies in a frame of another origin: a message says no login was found.
point_at login-form-only-in-a-frame-of-another-origin
records_go
message_box() { xdotool search --onlyvisible --name '^PelmoraExp$' | head -n1; }
poll 30 message_box || fail "no message for a page without a login"
# Answered as a person does: the box has the focus, and Return is pressed and let go there. (A key sent
# to the window itself is let go through that window, which is gone by then: the key stayed held down
# in the X server and, repeating, answered the next box the moment it showed.)
answer_message() {
    xdotool windowfocus --sync "$(message_box)" 2>/dev/null || true
    xdotool key Return
}
no_message_box() { [ -z "$(message_box)" ]; }
answer_message
poll 10 no_message_box || fail "the message stayed after its answer"

# A login page that ignores its form's submit and the Enter key: a message says nothing was sent.
before=$(wc -l <"$work/fields")
point_at form-the-page-never-sends
records_go
poll 60 message_box || fail "no message for a login the page never sent"
answer_message
[ "$(wc -l <"$work/fields")" -eq "$before" ] || fail "the server received $(tail -n +$((before + 1)) "$work/fields")"
! grep -q '^/leak' "$work/fields" || fail "a box of another origin's frame was filled"
# The help page of the About window opens in the same browser.
about_window() { xdotool search --onlyvisible --name '^ Orvane Labs$' | head -n1; }
help_window() { xdotool search --onlyvisible --name '^PelmoraExp Help' | head -n1; }
"$appdir/PelmoraExp" >>"$work/third.log" 2>&1 || fail "a start failed"
poll 20 launcher_shown || fail "a start did not show the launcher"
click_launcher_item 2840
poll 20 about_window || fail "About & Help opened no window"
sleep 0.5
# The help picture, 240 twips from the left and 4620 down, 240 x 240 twips.
eval "$(xdotool getwindowgeometry --shell "$(about_window)")"
xdotool mousemove $((X + 360 / 15)) $((Y + 4740 / 15)) click 1
poll 30 help_window || fail "the help page did not open in $browser"
kill -0 "$app" || fail "the program ended"
echo "PASS"
