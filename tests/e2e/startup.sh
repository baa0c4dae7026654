#!/usr/bin/env bash
# The real program on a real X display (Xvfb), started twice in an empty program folder: the first
# start shows the welcome window, OK leads to the progress window's "DataBase Ready" state; the second
# start shows only the splash and runs on with every window hidden.
# Usage: startup.sh <path of the built PelmoraExp> <the program's version, major.minor>
set -euo pipefail

tools=sqlcipher
expected_version=$2
# A folder name that SQL, connection strings and format strings could each misread.
program_folder="Orvane's [apps]; 100% Éé"
. "$(dirname "$0")/desktop.sh"

visible_named() { xdotool search --onlyvisible --name "$1"; }
# Our visible windows, leaving out the tray icon (a small window docked in the tray).
visible_any() {
    local id found=1
    for id in $(xdotool search --onlyvisible --class PelmoraExp); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if [ "$WIDTH" -gt 32 ] || [ "$HEIGHT" -gt 32 ]; then
            echo "$id"
            found=0
        fi
    done
    return $found
}
none_visible() { ! visible_any; }
two_visible() { [ "$(visible_any | wc -l)" -eq 2 ]; }
# The progress window: captioned "PelmoraExp" (the splash is named so too) and 4800 x 1800 twips.
progress_only() {
    local ids
    ids=$(visible_any) || return 1
    [ "$(echo "$ids" | wc -l)" -eq 1 ] && [ "$(xdotool getwindowname "$ids")" = "PelmoraExp" ] &&
        xdotool getwindowgeometry "$ids" | grep 'Geometry: 320x120' >/dev/null
}
running() { kill -0 "$app"; }

db="$appdir/Pelmora.mdb"

echo "first start"
"$appdir/PelmoraExp" >"$work/first.log" 2>&1 &
app=$!
poll 30 visible_named '^Pelmora Express$' || fail "no welcome window"
welcome=$(visible_named '^Pelmora Express$' | head -n1)
[ -f "$db" ] || fail "the database is not written before the welcome window"
[ ! -e "$appdir/PelmoraC.mdb" ] || fail "compacted before the welcome window was closed"

# OK sits at the right end of the bottom strip: its centre is 46 px left of and 17 px above the
# window's bottom right corner (Form8's layout at 15 twips per pixel).
eval "$(xdotool getwindowgeometry --shell "$welcome")"
xdotool mousemove $((X + WIDTH - 46)) $((Y + HEIGHT - 17)) click 1
# The progress window's caption becomes "PelmoraExp" together with "DataBase Ready"; it stays when
# the splash has gone.
poll 30 visible_named '^PelmoraExp$' || fail "no progress window after OK"
visible_named '^Pelmora Express$' && fail "the welcome window stayed open"
poll 30 two_visible || fail "no splash beside the progress window"
poll 30 progress_only || fail "the progress window is not the one window left after the splash"
sleep 0.3
progress_only || fail "the progress window did not stay"
running || fail "the program ended after the first start"
[ ! -e "$appdir/PelmoraC.mdb" ] || fail "PelmoraC.mdb left after the compaction"
version=$(printf "PRAGMA key='e2e-key';\nSELECT Options1 FROM Options ORDER BY ID LIMIT 1;\n" | sqlcipher "$db" | tail -n1)
[ "$version" = "$expected_version" ] || fail "the new database does not open with its key (read '$version')"
mode=$(stat -c %a "$db")
[ "$mode" = 600 ] || fail "the new database may be read by others (mode $mode)"
kill "$app"
wait "$app" 2>/dev/null || true
app=

echo "second start"
hash=$(sha256sum "$db")
"$appdir/PelmoraExp" >"$work/second.log" 2>&1 &
app=$!
poll 30 visible_any || fail "nothing shown on the second start"
# A welcome window would be the first one shown and would stay until OK; a progress window would
# stay too. The splash is the only window, and it leaves by itself.
first=$(xdotool getwindowname "$(visible_any | head -n1)")
[ "$first" != "Pelmora Express" ] || fail "the second start showed the welcome window"
poll 30 none_visible || fail "the splash did not leave"
visible_named '^Pelmora Express$' && fail "the second start showed the welcome window"
running || fail "the program ended after the second start"
[ "$(sha256sum "$db")" = "$hash" ] || fail "the second start changed the database"
echo "PASS"
