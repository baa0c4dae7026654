#!/usr/bin/env bash
# The flyouts in the real program with a tray host: tray icon, the arrow of Links, the template's
# subcategories, the arrow of "News", its links in the second level, and a click on "BBC News" that
# runs it: both levels and the launcher go, and the link opens through the desktop's opener (a stand-in
# xdg-open on PATH that writes down what it was given).
# Then by the keyboard and the wheel alone once the flyout is open: Down to "News", Right opens its
# links, Left closes them and Right opens them again; the wheel scrolls the long list and Down, Return
# run the first link wholly in view; a second time the wheel goes past the end and comes back a notch,
# and Up, Return run the last link wholly in view.
# Usage: flyouts.sh <path of the built PelmoraExp>
set -euo pipefail
tools=sqlcipher
. "$(dirname "$0")/desktop.sh"

mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
SCRIPT
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"


# A flyout: 2730 twips wide, 182 pixels; as tall as the launcher (233 pixels) with up to 10 items,
# 7460 twips (497 pixels) with 26 or more.
flyouts() {
    local id geometry
    for id in $(xdotool search --onlyvisible --class PelmoraExp 2>/dev/null); do
        geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
        eval "$geometry"
        [ "$WIDTH" -eq 182 ] && echo "$id"
    done
}
flyout_count() { flyouts | wc -l; }
# The flyout whose left edge is at x.
flyout_at() {
    local id
    for id in $(flyouts); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$X" -eq "$1" ] && echo "$id"
    done
}
# The last line the opener was given.
last_opened() { tail -n1 "$work/opened" 2>/dev/null; }
opened_lines() { wc -l <"$work/opened" 2>/dev/null || echo 0; }

end_first_start
# News gets 60 links more: with BBC News and Reuters, 62 items, more than the 25 a flyout shows.
query "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59)
       INSERT INTO Notes (Description, Category, SubCategory, Link)
       SELECT printf('Link %02d', i), 'Links', 'News', printf('https://link%02d.example/', i) FROM n;" \
    >/dev/null || fail "could not add links to the database"
start_to_tray
click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
launcher_in_place || fail "the launcher is not at 850,502"

# The arrow of Links: 2180 twips across, 1110 down. The template lists links by subcategory.
click_links_arrow() { xdotool mousemove $((850 + 2180 / 15 + 8)) $((502 + 1110 / 15 + 8)) click 1; }
click_links_arrow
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
second=$(flyout_at 482)
eval "$(xdotool getwindowgeometry --shell "$second")"
[ "$HEIGHT" -eq 497 ] || fail "the second level of 62 links is $HEIGHT pixels tall, not 497"
second_top=$Y

# "BBC News", the first link of News: its text, 525 twips across, 205 down.
xdotool mousemove $((482 + 525 / 15 + 20)) $((second_top + 205 / 15 + 8)) click 1
poll 20 eval '[ "$(flyout_count)" -eq 0 ]' || fail "the flyouts stayed after their item was clicked"
launcher_hidden || fail "the launcher stayed after a flyout item was clicked"
poll 20 test -s "$work/opened" || fail "the link of BBC News was not opened"
[ "$(last_opened)" = "https://www.bbc.com/news" ] || fail "opened $(last_opened), not BBC News"

# Keys and the wheel: the launcher and its Links item by the mouse, the rest without a click. The
# pointer then rests right of the launcher, where it closes nothing and highlights nothing.
keyboard_to_news() {
    click_tray_icon
    poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher again"
    # The text "Links" (its arrow hides while its flyout was last opened by it).
    click_launcher_item 1110
    poll 20 eval '[ -n "$(flyout_at 666)" ]' || fail "the text Links showed no flyout"
    xdotool mousemove 1000 300
    sleep 0.3
    # The flyout took the keys as it opened: Down highlights "News", Right opens its links.
    xdotool key Down
    sleep 0.2
    xdotool key Right
    poll 20 eval '[ -n "$(flyout_at 482)" ]' || fail "Right on News showed no second level"
    sleep 0.3
}
# Turns the wheel over the second level's list, right of its texts (2600 twips across): the list's
# background, where the pointer highlights nothing. 4 is up, 5 down.
wheel() {
    xdotool mousemove $((482 + 2600 / 15)) $((second_top + 3000 / 15))
    sleep 0.2
    xdotool click --repeat "$2" --delay 30 "$1"
    sleep 0.3
    # Away again, left of nothing and over no item.
    xdotool mousemove 1000 300
    sleep 0.2
}

keyboard_to_news
# Left closes the second level and gives the keys back to the first; Right opens it again.
xdotool key Left
poll 20 eval '[ -z "$(flyout_at 482)" ]' || fail "Left did not close the second level"
[ -n "$(flyout_at 666)" ] || fail "Left closed the first level too"
sleep 0.3
xdotool key Right
poll 20 eval '[ -n "$(flyout_at 482)" ]' || fail "Right did not open the second level again after Left"
sleep 0.3
# Ten notches down: one item each, the list starts at item 10, "Link 09"; Down highlights it.
before=$(opened_lines)
wheel 5 10
xdotool key Down
sleep 0.2
xdotool key Return
poll 20 eval '[ "$(opened_lines)" -gt '"$before"' ]' || fail "Return in the second level opened nothing"
[ "$(last_opened)" = "https://link09.example/" ] || fail "wheel and keys opened $(last_opened), not Link 09"
poll 20 eval '[ "$(flyout_count)" -eq 0 ]' || fail "the flyouts stayed after Return ran their item"
launcher_hidden || fail "the launcher stayed after Return ran a flyout item"

# Far past the end, which the list never passes, and a notch back: the last link wholly in view is
# "Link 59", the one above Reuters; Up highlights it.
keyboard_to_news
before=$(opened_lines)
wheel 5 100
wheel 4 1
xdotool key Up
sleep 0.2
xdotool key Return
poll 20 eval '[ "$(opened_lines)" -gt '"$before"' ]' || fail "Return after Up opened nothing"
[ "$(last_opened)" = "https://link59.example/" ] || fail "wheel past the end and Up opened $(last_opened), not Link 59"
kill -0 "$app" || fail "the program ended"
echo "PASS"
