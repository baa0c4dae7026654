#!/usr/bin/env bash
# The flyouts in the real program with a tray host: tray icon, the arrow of Links, the template's
# subcategories, the arrow of "News", its links in the second level, and a click on "BBC News" that
# runs it: both levels and the launcher go, and the link opens through the desktop's opener (a stand-in
# xdg-open on PATH that writes down what it was given).
# Usage: flyouts.sh <path of the built PelmoraExp>
set -euo pipefail
. "$(dirname "$0")/desktop.sh"

mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
SCRIPT
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# A flyout: 2730 twips wide, 182 pixels; as tall as the launcher (233 pixels) with up to 10 items.
flyouts() { windows_of_size 182x233; }
flyout_count() { flyouts | wc -l; }
# The flyout whose left edge is at x.
flyout_at() {
    local id
    for id in $(flyouts); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$X" -eq "$1" ] && echo "$id"
    done
}

end_first_start
start_to_tray
click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
launcher_in_place || fail "the launcher is not at 850,502"

# The arrow of Links: 2180 twips across, 1110 down. The template lists links by subcategory.
xdotool mousemove $((850 + 2180 / 15 + 8)) $((502 + 1110 / 15 + 8)) click 1
# Left of the launcher by its width and 30 twips (850 - 184), its bottom level with the launcher's.
poll 20 eval '[ -n "$(flyout_at 666)" ]' || fail "the arrow of Links showed no flyout at x 666"
first=$(flyout_at 666)
eval "$(xdotool getwindowgeometry --shell "$first")"
[ "$Y" -eq 502 ] || fail "the first flyout is at y $Y, not 502"

# The arrow of "News", the first subcategory: 2500 twips across, 205 + 40 down. A click right after
# a move over the list is not taken, so the pointer rests there first.
xdotool mousemove $((666 + 2500 / 15 + 6)) $((502 + 245 / 15 + 6))
sleep 0.5
xdotool click 1
poll 20 eval '[ -n "$(flyout_at 482)" ]' || fail "the arrow of News showed no second level at x 482"
[ "$(flyout_count)" -eq 2 ] || fail "the first level did not stay open beside the second"

# "BBC News", the first link of News: its text, 525 twips across, 205 down.
xdotool mousemove $((482 + 525 / 15 + 20)) $((502 + 205 / 15 + 8)) click 1
poll 20 eval '[ "$(flyout_count)" -eq 0 ]' || fail "the flyouts stayed after their item was clicked"
launcher_hidden || fail "the launcher stayed after a flyout item was clicked"
poll 20 test -s "$work/opened" || fail "the link of BBC News was not opened"
[ "$(cat "$work/opened")" = "https://www.bbc.com/news" ] || fail "opened $(cat "$work/opened"), not BBC News"
kill -0 "$app" || fail "the program ended"
echo "PASS"
