#!/usr/bin/env bash
# The running program never writes its memory (decrypted rows, the key) to a core file: its core size
# limit is 0 and it is not dumpable, so the kernel gives its /proc entries to root. Run as another user
# than root (as "nobody" when the test runs as root) so that this owner tells.
# Usage: process.sh <path of the built PelmoraExp>
set -euo pipefail
program=$1

work=$(mktemp -d)
app=
finish() {
    set +e
    if [ -n "$app" ]; then
        kill "$app" 2>/dev/null
        wait "$app" 2>/dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*"
    [ -s "$work/program.log" ] && tail -n 20 "$work/program.log"
    exit 1
}
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

mkdir -m 700 "$work/app" "$work/runtime" "$work/data"
cp "$program" "$work/app/PelmoraExp"
as=()
user=$(id -u)
if [ "$user" = 0 ]; then
    if ! command -v setpriv >/dev/null; then
        echo "SKIP: setpriv is not installed"
        exit 77
    fi
    chmod 755 "$work"
    chown -R 65534:65534 "$work"/*
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    user=65534
fi

start() {
    env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
        QT_QPA_PLATFORM=offscreen PELMORA_DB_PASSWORD=process-key \
        "${as[@]}" "$work/app/PelmoraExp" >>"$work/program.log" 2>&1 &
    app=$!
}
# The first start writes the database before its welcome window, which no one answers here: the
# program ends there. The second start finds the database and runs on, its launcher shown.
start
poll 60 test -s "$work/app/Pelmora.mdb" || fail "the first start did not write the database"
wait "$app" 2>/dev/null || true
find "$work/runtime" -type s -delete # the first start's, left as it ended
start
listening() { [ -n "$(find "$work/runtime" -type s)" ]; }
poll 60 listening || fail "the second start did not come up"
kill -0 "$app" || fail "the program ended"
[ "$(awk '/^Uid:/ {print $2}' "/proc/$app/status")" = "$user" ] || fail "the program does not run as user $user"

limit=$(awk '/^Max core file size/ {print $5, $6}' "/proc/$app/limits")
[ "$limit" = "0 0" ] || fail "core files may be written (limit '$limit')"
owner=$(stat -c %u "/proc/$app/status")
[ "$owner" = 0 ] || fail "the program can be dumped (its /proc files belong to $owner)"
# The key given in the environment is gone from it, also from the block the start was given.
if [ -r "/proc/$app/environ" ]; then
    ! tr '\0' '\n' <"/proc/$app/environ" | grep -q process-key || fail "the key is still in the environment"
fi
echo "PASS"
