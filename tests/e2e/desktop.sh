# Shared by the end-to-end scripts: a private X display with a tray host, a work folder, polling, and
# clean-up of everything started. Source it after setting `tools` to the commands the script needs.
program=$1
for tool in Xvfb xdotool trayer ${tools:-}; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb=
tray=
app=
finish() {
    set +e
    for pid in $app $tray $xvfb; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Runs the command every 50 ms until it succeeds or the seconds run out.
poll() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
poll 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
export PELMORA_DB_PASSWORD=e2e-key
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
# A notification area, as on a desktop: without one the program shows its launcher instead.
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >"$work/trayer.log" 2>&1 &
tray=$!

# The program folder is the executable's own folder (a symbolic link would lead back to the build).
# A script may name it by setting `program_folder` before sourcing this file.
appdir="$work/${program_folder:-app}"
mkdir "$appdir"
cp "$program" "$appdir/PelmoraExp"
