# Shared by the end-to-end scripts: a private X display with a tray host, a work folder, polling, and
# clean-up of everything started. Source it after setting `tools` to the commands the script needs,
# and `tray_host=no` for a desktop without a notification area.
program=$1
tray_host=${tray_host:-yes}
needed="Xvfb xdotool flock ${tools:-}"
[ "$tray_host" = no ] || needed="$needed trayer"
for tool in $needed; do
    if ! command -v "$tool" >/dev/null; then
        # make test installs them: under CI a missing one fails instead of a skip that passes.
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is missing under CI (scripts/install-deps.sh test)"; exit 1; }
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
    for pid in $app $tray $xvfb ${display_pid:-}; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    # E2E_KEEP=<folder> keeps the run's logs there, for a look at a run that passed.
    [ -z "${E2E_KEEP:-}" ] || cp "$work"/*.log "$E2E_KEEP"/ 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $* ($(date +%T.%N | cut -c1-12))"
    local log id
    # A script may say more about its own state first.
    ! declare -F fail_details >/dev/null || fail_details
    # What the program showed then.
    for id in $(xdotool search --onlyvisible --class PelmoraExp 2>/dev/null); do
        echo "window $id \"$(xdotool getwindowname "$id" 2>/dev/null)\" $(xdotool getwindowgeometry "$id" 2>/dev/null | tr '\n' ' ')"
    done
    for log in "$work"/*.log; do
        [ -s "$log" ] || continue
        echo "== ${log##*/}"
        tail -n 20 "$log"
    done
    exit 1
}

# A grep at the end of a pipe reads all it is given (no -q): under pipefail, a grep that stopped early
# would fail the command writing to it.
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

# Runs started at the same time must never share a display, and a display just given up by another
# run may still be going away: each run takes a display number at random among many that nothing
# holds, starts take turns under a lock (flock, from util-linux), and a start counts only when its own
# server is up and answers.
display_answers() { DISPLAY=":$1" xdotool getdisplaygeometry >/dev/null 2>&1 && kill -0 "$2" 2>/dev/null; }
# Starts an X server on such a display, logging into the file named: its number into `display_number`
# and its process into `display_pid`; false when none started.
start_xvfb() {
    local attempt number
    display_number=
    display_pid=
    exec 9>"${TMPDIR:-/tmp}/pelmora-e2e-xvfb.lock"
    flock 9
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        number=$((100 + RANDOM % 800))
        [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ] || continue
        Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$1" 2>&1 &
        display_pid=$!
        if poll 10 display_answers "$number" "$display_pid"; then
            display_number=$number
            break
        fi
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
        display_pid=
    done
    flock -u 9
    exec 9>&-
    [ -n "$display_number" ]
}
start_xvfb "$work/xvfb.log" && xvfb=$display_pid || fail "Xvfb did not start"
echo "$display_number" >"$work/display"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
export PELMORA_DB_PASSWORD=e2e-key
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
# The program's runtime folder (its one-running-copy lock and socket) is private to the run.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A notification area, as on a desktop: without one the program shows its launcher at start instead.
if [ "$tray_host" != no ]; then
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >"$work/trayer.log" 2>&1 &
    tray=$!
fi

# The program folder is the executable's own folder (a symbolic link would lead back to the build).
# A script may name it by setting `program_folder` before sourcing this file.
appdir="$work/${program_folder:-app}"
mkdir "$appdir"
cp "$program" "$appdir/PelmoraExp"

# Runs SQL on the program's database (the built-in key of these runs).
query() { printf "PRAGMA key='%s';\n%s\n" "$PELMORA_DB_PASSWORD" "$1" | sqlcipher "$appdir/Pelmora.mdb"; }

# Serves the tests' login pages on 127.0.0.1 with the e2e_loginpage program given first (the rest are
# its files to write), into `address`; the browser Go starts runs in a profile of this run's, and both
# are ended with the run.
serve_login_pages() {
    export XDG_DATA_HOME="$work/data"
    export PELMORA_BROWSER_ARGS="--disable-gpu --disable-background-networking --disable-component-update --disable-sync"
    "$@" >"$work/server.log" 2>&1 &
    server=$!
    trap end_browser_and_server EXIT
    poll 10 test -s "$work/address" || fail "the login page server did not start"
    address=$(cat "$work/address")
}
end_browser_and_server() {
    set +e
    [ -z "${server:-}" ] || kill "$server"
    # The browser runs in a session of its own; it is found by its profile folder, which is this run's.
    for pid in $(pgrep -f -- "--user-data-dir=$XDG_DATA_HOME/") $(pgrep -f -- "--profile $XDG_DATA_HOME/"); do
        kill "$pid"
    done
    finish
}

# Windows of ours by size ("icon" for a small one docked in the tray), one id a line.
windows_of_size() {
    local want=$1 id geometry
    for id in $(xdotool search --onlyvisible --class PelmoraExp 2>/dev/null); do
        # A window can go between the search and its measuring (a start's passing windows).
        geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
        eval "$geometry"
        if [ "${WIDTH}x${HEIGHT}" = "$want" ] || { [ "$want" = icon ] && [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ]; }; then
            echo "$id"
        fi
    done
}
# The first start writes the database and waits in its welcome window: it is ended there, so the
# next start, the running copy `app`, goes to the tray.
end_first_start() {
    "$appdir/PelmoraExp" >"$work/first.log" 2>&1 &
    app=$!
    poll 30 xdotool search --onlyvisible --name '^Pelmora Express$' || fail "no welcome window on the first start"
    kill "$app"
    wait "$app" 2>/dev/null || true
}
start_to_tray() {
    "$appdir/PelmoraExp" >"$work/second.log" 2>&1 &
    app=$!
}
# Clicks the launcher's item whose caption stands the given twips down its inside.
click_launcher_item() {
    local launcher geometry
    launcher=$(windows_of_size 167x233 | head -n1)
    geometry=$(xdotool getwindowgeometry --shell "$launcher") || fail "no launcher to click"
    eval "$geometry"
    xdotool mousemove $((X + 660 / 15 + 20)) $((Y + $1 / 15 + 8)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
}
# Measures the docked tray icon into X, Y, WIDTH and HEIGHT; false until there is one that stays.
measure_tray_icon() {
    local icon geometry
    icon=$(windows_of_size icon | head -n1)
    [ -n "$icon" ] || return 1
    geometry=$(xdotool getwindowgeometry --shell "$icon" 2>/dev/null) || return 1
    eval "$geometry"
}
# Clicks the middle of the tray icon once it is docked.
click_tray_icon() {
    poll 30 measure_tray_icon || fail "no tray icon"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}
# The launcher: 2505 x 3495 twips, 167 x 233 pixels at 96 DPI.
launcher_shown() { [ -n "$(windows_of_size 167x233)" ]; }
launcher_hidden() { ! launcher_shown; }
# Its place on the 1024 x 768 screen without a window manager: x = (15360 - 2505 - 100) / 15,
# y = (11520 - 3495 - 500) / 15.
launcher_in_place() {
    local launcher
    launcher=$(windows_of_size 167x233 | head -n1)
    [ -n "$launcher" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$launcher")"
    [ "$X" -eq 850 ] && [ "$Y" -eq 502 ]
}
# Hides the launcher the way a user does: "Tools & Options" (2420 twips down), then Escape out of
# its menu.
hide_launcher() {
    local launcher
    launcher=$(windows_of_size 167x233 | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$launcher")"
    xdotool mousemove $((X + 660 / 15 + 15)) $((Y + 2420 / 15 + 8)) click 1
    sleep 0.3
    xdotool key Escape
    poll 10 launcher_hidden
}
# Starts the program again while it runs: that start must end at once, with 0, and have the running
# copy show its launcher.
second_start() {
    local second status=0
    "$appdir/PelmoraExp" >"$work/again.log" 2>&1 &
    second=$!
    poll 10 eval '! kill -0 '"$second" || fail "a second start did not end"
    wait "$second" || status=$?
    [ "$status" -eq 0 ] || fail "a second start ended with $status"
    kill -0 "$app" || fail "the running copy ended when the program was started again"
    poll 10 launcher_shown || fail "a second start did not bring up the launcher"
    launcher_in_place || fail "the launcher brought up by a second start is not at 850,502"
}
