#!/usr/bin/env bash
# The real program with a real tray host (trayer) on Xvfb: a click on the tray icon shows the launcher
# above the tray at its place; a second start of the program ends at once and brings the launcher up
# again; Exit, then OK, ends the program, which takes the icon away itself.
# Usage: tray.sh <path of the built PelmoraExp>
set -euo pipefail
tools=cc

. "$(dirname "$0")/desktop.sh"

icon_shown() { [ -n "$(windows_of_size icon)" ]; }
icon_gone() { [ -z "$(xdotool search --class PelmoraExp 2>/dev/null)" ] || [ -z "$(windows_of_size icon)" ]; }
question_shown() { xdotool search --onlyvisible --name '^PelmoraExp$' >/dev/null && [ -n "$(windows_of_size_not_launcher)" ]; }
ended() { ! kill -0 "$app" 2>/dev/null; }
# Our captioned windows other than the launcher and the icon (the question box).
windows_of_size_not_launcher() {
    local id
    for id in $(xdotool search --onlyvisible --name '^PelmoraExp$'); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$WIDTH" -gt 32 ] && [ "${WIDTH}x${HEIGHT}" != 167x233 ] && echo "$id"
    done
}

# The first start writes the database and waits in the welcome window; the second goes to the tray.
"$appdir/PelmoraExp" >"$work/first.log" 2>&1 &
app=$!
poll 30 xdotool search --onlyvisible --name '^Pelmora Express$' || fail "no welcome window on the first start"
kill "$app"
wait "$app" 2>/dev/null || true
# The X server takes a client's windows away when it leaves, so the icon is looked at while the
# program is still connected: its last call to X (xcb_disconnect) waits there until the script has
# looked. A program that dies or is killed never gets there.
cat >"$work/hold.c" <<'END'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
void xcb_disconnect(void* c) {
    const char* dir = getenv("PELMORA_E2E_HOLD");
    if (dir) {
        char path[4096];
        snprintf(path, sizeof path, "%s/leaving", dir);
        FILE* f = fopen(path, "w");
        if (f)
            fclose(f);
        snprintf(path, sizeof path, "%s/go", dir);
        for (int i = 0; i < 600 && access(path, F_OK) != 0; ++i)
            usleep(50000);
    }
    void (*real)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "xcb_disconnect");
    if (real)
        real(c);
}
END
cc -shared -fPIC -o "$work/hold.so" "$work/hold.c" -ldl || fail "cannot build the exit hold"
mkdir "$work/hold"
# (An AddressSanitizer build wants its runtime first among the libraries; the hold is loaded before.)
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    PELMORA_E2E_HOLD="$work/hold" LD_PRELOAD="$work/hold.so" "$appdir/PelmoraExp" >"$work/second.log" 2>&1 &
app=$!
poll 30 icon_shown || fail "no tray icon"

poll 30 measure_tray_icon || fail "no tray icon"
launcher_shown && fail "the launcher is shown before any click"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
launcher_in_place || fail "the launcher is not at 850,502"

# Starting the program again brings up the running copy's launcher, and that start ends.
hide_launcher || fail "the launcher did not hide after Tools & Options"
db_hash=$(sha256sum "$appdir/Pelmora.mdb")
second_start
[ "$(sha256sum "$appdir/Pelmora.mdb")" = "$db_hash" ] || fail "a second start changed the database"

launcher=$(windows_of_size 167x233 | head -n1)
eval "$(xdotool getwindowgeometry --shell "$launcher")"
# Exit is item 9, 3140 twips down and 660 across: click it, then OK in the question.
xdotool mousemove $((X + 660 / 15 + 15)) $((Y + 3140 / 15 + 8)) click 1
poll 20 question_shown || fail "Exit asked nothing"
xdotool key Return
leaving() { [ -e "$work/hold/leaving" ]; }
poll 20 leaving || fail "the program did not leave X by its own exit after Exit and OK"
gone=yes
icon_gone || gone=no
touch "$work/hold/go"
poll 20 ended || fail "the program did not end after Exit and OK"
[ "$gone" = yes ] || fail "the tray icon stayed until the program left X"
status=0
wait "$app" || status=$?
app=
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "PASS"
