#!/usr/bin/env bash
# `make install` into a temporary prefix: the desktop entry and metainfo pass their validators, the
# program starts from the desktop entry's command as an ordinary user and keeps its database in that
# user's data folder (the installed folder cannot be written); `make uninstall` leaves no file behind.
# Usage: install.sh <source folder> <build folder>
set -euo pipefail
src=$1
build=$2
for tool in desktop-file-validate appstreamcli file; do
    if ! command -v "$tool" >/dev/null; then
        # make test installs them: under CI a missing one is a failure, not a skip that passes.
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is missing under CI (scripts/install-deps.sh test)"; exit 1; }
        echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"
        exit 77
    fi
done

work=$(mktemp -d)
app=
finish() {
    set +e
    [ -z "$app" ] || { kill "$app"; wait "$app"; } 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*"
    [ -s "$work/run.log" ] && tail -n 20 "$work/run.log"
    exit 1
}
poll() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# A prefix with a blank and an apostrophe: the desktop entry must quote the program's path.
prefix="$work/pre fix's"
make -C "$src" --no-print-directory install PREFIX="$prefix" BUILD_DIR="$build" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "make install failed"; }

id=example.orvanelabs.PelmoraExp
desktop="$prefix/share/applications/$id.desktop"
for f in "$prefix/lib/PelmoraExp/PelmoraExp" "$prefix/bin/PelmoraExp" "$desktop" \
    "$prefix/share/metainfo/$id.metainfo.xml"; do
    [ -e "$f" ] || fail "not installed: $f"
done
for size in 16 32 48 64; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    file "$icon" | grep -q "$size x $size" || fail "the ${size}px icon has another size"
done
[ "$(readlink -f "$prefix/bin/PelmoraExp")" = "$(readlink -f "$prefix/lib/PelmoraExp/PelmoraExp")" ] ||
    fail "PREFIX/bin/PelmoraExp does not lead to the program"

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon"
grep -qx 'Categories=Utility;' "$desktop" || fail "the desktop entry has no categories"
# The command, unquoted as the desktop does: a quoted path, \\ standing for one backslash.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
case "$exec_line" in \"*\") ;; *) fail "Exec is not quoted: $exec_line" ;; esac
command_path=$(printf '%s' "${exec_line:1:${#exec_line}-2}" | sed -e 's/\\\\/\\/g' -e 's/\\\(["`$\\]\)/\1/g')
[ "$command_path" = "$prefix/lib/PelmoraExp/PelmoraExp" ] || fail "Exec names '$command_path'"

# Start it from the desktop entry's command as an ordinary user, who may not write the installed folder.
user_home="$work/home"
mkdir -p "$user_home/data" "$user_home/runtime"
chmod 755 "$work"
run=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$user_home"
    chmod 700 "$user_home/runtime"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
    chmod 700 "$user_home/runtime"
    chmod a-w "$prefix/lib/PelmoraExp"
fi
env HOME="$user_home" XDG_DATA_HOME="$user_home/data" XDG_CACHE_HOME="$user_home/cache" \
    XDG_RUNTIME_DIR="$user_home/runtime" QT_QPA_PLATFORM=offscreen PELMORA_DB_PASSWORD=install-key \
    "${run[@]}" "$command_path" >"$work/run.log" 2>&1 &
app=$!
poll 30 test -s "$user_home/data/PelmoraExp/Pelmora.mdb" ||
    fail "the installed program wrote no database into the user's data folder"
[ ! -e "$prefix/lib/PelmoraExp/Pelmora.mdb" ] || fail "a database was written into the installed folder"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=
chmod u+w "$prefix/lib/PelmoraExp"

make -C "$src" --no-print-directory uninstall PREFIX="$prefix" BUILD_DIR="$build" >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log"; fail "make uninstall failed"; }
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "make uninstall left: $left"
[ ! -e "$prefix/lib/PelmoraExp" ] || fail "make uninstall left the program's folder"
echo "install, start and uninstall: ok"
