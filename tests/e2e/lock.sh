#!/usr/bin/env bash
# Locking in the real program, on private D-Bus buses: with a master password, logged in and with
# notes typed into the records window, the screen saver's ActiveChanged(true) (sent by dbus-send on the
# session bus) locks it: the records window goes with the notes stored, the file is no longer open in
# the program, and a click on the tray icon asks for the password before the launcher comes back.
# Then logind (played by e2e_logind on a bus that stands for the system bus) locks our session, and
# then announces sleep: each locks the program again. After a lock, a root read of the program's
# memory finds neither the master password nor any record's password. The first login keys the file by the password, so
# the checks after it read the file through e2e_keyedquery, and the built-in key no longer opens it.
# Usage: lock.sh <path of the built PelmoraExp> <path of the built e2e_logind> <path of e2e_keyedquery>
set -euo pipefail
tools="sqlcipher dbus-daemon dbus-send mkfifo"
. "$(dirname "$0")/desktop.sh"
logind_program=$2
keyed_query=$3

keyed() { "$keyed_query" "$appdir/Pelmora.mdb" "e2e secret" "$1"; }
records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' | head -n1; }
no_records_window() { [ -z "$(records_window)" ]; }
login_dialog() { xdotool search --onlyvisible --name '^Login$' | head -n1; }
file_open_in_program() { ls -l "/proc/$app/fd" 2>/dev/null | grep 'Pelmora\.mdb' >/dev/null; }
file_closed_in_program() { kill -0 "$app" && ! file_open_in_program; }
# Clicks at a point of the records window given in twips from the top left of its inside.
click_records_at() {
    eval "$(xdotool getwindowgeometry --shell "$(records_window)")"
    xdotool mousemove $((X + $1 / 15)) $((Y + $2 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.3
}
# Where the program's writable private memory (every rw-p mapping, read as root reads it through /proc)
# holds the master password or a record's password ("e2e-pw-" and the record's ID), as UTF-8 or as
# UTF-16 (QString's form): "what in mapping+offset"; nothing when it holds none.
utf16() { printf '%s' "$1" | sed 's/./&\\x00/g'; }
secrets_in_memory() {
    local range perms path name pattern offset
    while read -r range perms _ _ _ path; do
        [ "$perms" = rw-p ] || continue
        local start=$((16#${range%-*})) end=$((16#${range#*-}))
        # The reserved terabytes of a sanitizer's shadow hold no data of the program.
        [ $((end - start)) -le $((64 << 30)) ] || continue
        dd if="/proc/$app/mem" bs=1M iflag=skip_bytes,count_bytes skip=$start count=$((end - start)) \
            status=none 2>/dev/null >"$work/memory" || true
        while IFS=: read -r name pattern; do
            offset=$(LC_ALL=C grep -obaP -- "$pattern" "$work/memory" | head -n1 | cut -d: -f1) || true
            [ -z "$offset" ] || printf '%s in %s+0x%x; ' "$name" "${path:-$range}" "$offset"
        done <<EOF
the master password as UTF-8:e2e secret
the master password as UTF-16:$(utf16 "e2e secret")
a record's password as UTF-8:e2e-pw-[0-9]
a record's password as UTF-16:$(utf16 e2e-pw-)[0-9]\\x00
EOF
    done <"/proc/$app/maps"
    rm -f "$work/memory"
}
no_secrets_in_memory() { [ -z "$(secrets_in_memory)" ]; }
type_password() {
    poll 20 login_dialog || fail "$1"
    xdotool windowfocus --sync "$(login_dialog)" 2>/dev/null || true
    xdotool type --delay 30 "e2e secret"
    xdotool key Return
}

# The desktop's buses are this run's own: one for the session, one standing for the system bus, on
# which e2e_logind plays logind and reads its orders from a pipe.
bus=
system_bus=
logind=
stop_buses() {
    exec 8>&- 2>/dev/null
    for pid in $logind $system_bus $bus; do kill "$pid" 2>/dev/null; done
    finish
}
trap stop_buses EXIT
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
bus=$!
dbus-daemon --session --nofork --print-address=3 3>"$work/system-bus" >"$work/dbus-system.log" 2>&1 &
system_bus=$!
poll 10 test -s "$work/bus" || fail "the private session bus did not start"
poll 10 test -s "$work/system-bus" || fail "the private system bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/system-bus")
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
mkfifo "$work/logind.in"
"$logind_program" "$DBUS_SYSTEM_BUS_ADDRESS" "$work/asked-pid" <"$work/logind.in" >"$work/logind.log" 2>&1 &
logind=$!
exec 8>"$work/logind.in"

end_first_start
# A master password as an older file kept it (in clear); the first login stores its hash instead.
query "UPDATE Options SET Options2='e2e secret';"
# Every record with a password of its own, most of them never opened in a window.
query "UPDATE Notes SET Pwd='e2e-pw-' || ID;"

start_to_tray
click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
# "Login", 1820 twips down the launcher.
click_launcher_item 1820
type_password "Login did not ask for the password"
poll 20 launcher_shown || fail "the right password did not bring up the launcher"
# The login keyed the file by the password: the built-in key reads nothing now.
query "SELECT count(*) FROM Notes;" >/dev/null 2>&1 && fail "the built-in key still opens the file after the login"
[ "$(keyed "SELECT count(*) FROM Notes;")" -gt 0 ] || fail "the password does not open the keyed file"
click_launcher_item 100
poll 20 records_window || fail "the records item did not open the records window after the login"
sleep 0.5
# Notes typed into the first record, not yet saved: the notes box keeps the focus.
first=$(keyed "SELECT Description FROM Notes ORDER BY Description COLLATE NOCASE, ID LIMIT 1;")
click_records_at 2000 4500
xdotool type --delay 20 "typed before the lock"
file_open_in_program || fail "the records window does not hold the file"

dbus-send --session --type=signal /org/freedesktop/ScreenSaver org.freedesktop.ScreenSaver.ActiveChanged \
    boolean:true
poll 20 no_records_window || fail "the screen saver's signal did not close the records window"
poll 20 file_closed_in_program || fail "the program still holds the file after the lock"
poll 10 no_secrets_in_memory || fail "after the lock the program's memory holds $(secrets_in_memory)"
notes=$(keyed "SELECT Note FROM Notes WHERE Description='$first';")
[ "$notes" = "typed before the lock" ] || fail "the notes typed before the lock were not stored: '$notes'"

# The tray asks for the password first; the launcher stays away until it is given.
click_tray_icon
poll 20 login_dialog || fail "a click on the tray icon after the lock did not ask for the password"
launcher_hidden || fail "the launcher showed before the password was given"
type_password "the login dialog went away"
poll 20 launcher_shown || fail "the password did not bring the launcher back"
click_launcher_item 100
poll 20 records_window || fail "the records item did not open the records window after the unlock"

# logind was asked for the program's own session, and its Lock locks.
[ "$(cat "$work/asked-pid" 2>/dev/null)" = "$app" ] || fail "logind was not asked for the session of the program"
file_open_in_program || fail "the records window does not hold the file"
echo lock >&8
poll 20 no_records_window || fail "logind's Lock of the session did not close the records window"
poll 20 file_closed_in_program || fail "the program still holds the file after the session's lock"
poll 10 no_secrets_in_memory || fail "after the session's lock the program's memory holds $(secrets_in_memory)"
click_tray_icon
poll 20 login_dialog || fail "a click on the tray icon after the session's lock did not ask for the password"
launcher_hidden || fail "the launcher showed before the password was given"
type_password "the login dialog went away"
poll 20 launcher_shown || fail "the password did not bring the launcher back after the session's lock"

# The machine going to sleep locks too.
click_launcher_item 100
poll 20 records_window || fail "the records item did not open the records window"
echo sleep >&8
poll 20 no_records_window || fail "PrepareForSleep did not close the records window"
poll 20 file_closed_in_program || fail "the program still holds the file before sleep"
kill -0 "$app" || fail "the program ended"
echo "PASS"
