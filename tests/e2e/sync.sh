#!/usr/bin/env bash
# Two program folders kept in step by a real sync engine (two Syncthing instances on 127.0.0.1), the
# real program running on each side with a desktop of its own, used as two people on two machines use
# it: records edited on each side in turn show on the other; the same record edited on both sides while
# the engines do not talk ends in a conflict copy, which the program merges after one question; a
# deletion, new records on both sides and a Forms Fill set travel; a master password set on one side
# locks the other, which asks for it. No side is ever told its writable file is read-only, and at the
# end both files hold the same records with every edit.
# Usage: sync.sh <path of the built PelmoraExp> <path of the built e2e_keyedquery>
set -euo pipefail
tools="sqlcipher xclip sha256sum"
program_folder=a
. "$(dirname "$0")/desktop.sh"
. "$(dirname "$0")/syncpair.sh"
keyed_query=$2
master="sync secret"

# ---- Two desktops: side a is the display desktop.sh started, side b one more like it. Each side has
# its own home, settings and runtime folders, as two machines do.
declare -A side_display side_app side_tray side_xvfb
side_display[a]=$DISPLAY
side_tray[a]=$tray
mkdir "$work/b"
cp "$program" "$work/b/PelmoraExp"
end_run() {
    set +e
    local side
    for side in a b; do
        for pid in ${side_app[$side]:-} ${side_tray[$side]:-} ${side_xvfb[$side]:-}; do
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        done
    done
    sync_stop
    # E2E_KEEP=<folder> keeps the engines' configurations beside the logs.
    if [ -n "${E2E_KEEP:-}" ]; then
        for side in a b; do cp "$work/syncthing-$side/config.xml" "$E2E_KEEP/syncthing-$side.xml" 2>/dev/null; done
    fi
    finish
}
trap end_run EXIT
start_xvfb "$work/xvfb-b.log" || fail "a second Xvfb did not start"
side_xvfb[b]=$display_pid
side_display[b]=":$display_number"
DISPLAY=${side_display[b]} trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
    >"$work/trayer-b.log" 2>&1 &
side_tray[b]=$!
for side in a b; do
    mkdir -m 700 "$work/home-$side" "$work/runtime-$side"
    mkdir -p "$work/home-$side/.config" "$work/home-$side/.local/share" "$work/home-$side/.cache" \
        "$work/home-$side/xdg"
done

# Makes the given side the one the next commands act on: its display, its folders, its program.
on() {
    side=$1
    export DISPLAY=${side_display[$side]}
    export HOME="$work/home-$side"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    # The autostart entries of this desktop (the first of these folders) stay inside the run.
    export XDG_CONFIG_DIRS="$HOME/xdg"
    export XDG_RUNTIME_DIR="$work/runtime-$side"
    appdir="$work/$side"
    app=${side_app[$side]:-}
}
# Each message box's text goes to the program's log, where the checks read what the user was told.
export QT_LOGGING_RULES="pelmora.dialogs.debug=true"
start_program() {
    "$appdir/PelmoraExp" >>"$work/program-$side.log" 2>&1 &
    side_app[$side]=$!
    app=$!
}
running() { kill -0 "${side_app[$side]}" 2>/dev/null; }

# ---- The file: read with the built-in key until a master password is set, then with the password.
keyed=no
query_side() {
    local file="$work/$1/Pelmora.mdb"
    if [ "$keyed" = yes ]; then
        "$keyed_query" "$file" "$master" "$2"
    else
        printf "PRAGMA key='%s';\n%s\n" "$PELMORA_DB_PASSWORD" "$2" | sqlcipher "$file"
    fi
}
# Each of the sides' files holds what the query counts, exactly so many times.
count_is() {
    local want=$1 s
    for s in a b; do [ "$(query_side "$s" "$2")" = "$want" ] || return 1; done
}
count_on() { [ "$(query_side "$1" "$3")" = "$2" ]; }
# A record as the side's file holds it, for a failure's message.
record_on() { query_side "$1" "SELECT Description, UserID, Note FROM Notes WHERE Description='$2';" 2>&1 | tr '\n' ' '; }

# ---- What the user was told, from the programs' logs.
said() { { grep -h 'message box over' "$work/program-$1.log" 2>/dev/null || true; } | sed 's/.*saying //'; }
# A writable file is never called read-only, and no write is refused as if it were.
no_false_read_only() {
    local s found
    for s in a b; do
        found=$(said "$s" | grep -i -e 'Non Writable' -e 'read-only' -e 'read only' | head -n1) || true
        [ -z "$found" ] || fail "$1: side $s was told $found"
    done
}

# ---- The windows of the side acted on.
records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' 2>/dev/null | head -n1; }
sets_window() { xdotool search --onlyvisible --name '^Forms Fill & Info$' 2>/dev/null | head -n1; }
# A message box: a window with the program's title that is not its tray icon.
message_box() {
    local id
    for id in $(xdotool search --onlyvisible --name '^PelmoraExp$' 2>/dev/null); do
        WIDTH=0 HEIGHT=0
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
        [ "${WIDTH:-0}" -le 32 ] && [ "${HEIGHT:-0}" -le 32 ] && continue
        echo "$id"
        return
    done
}
no_message_box() { [ -z "$(message_box)" ]; }
input_dialog() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
# The password dialog, under either of its captions; false when there is none.
login_dialog() {
    local id
    id=$(xdotool search --onlyvisible --name '^(Login|Change Pwd)$' 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}
# Clicks at a point given in twips from the top left of a window's inside, pressed and let go as a hand
# does.
click_in() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || fail "side $side: the window to click went away"
    eval "$geometry"
    xdotool mousemove $((X + $2 / 15)) $((Y + $3 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.3
}
# Answered as a person does: the box has the focus, and Return is pressed and let go there.
answer_message() {
    xdotool windowfocus --sync "$(message_box)" 2>/dev/null || true
    xdotool key Return
}
show_launcher() {
    launcher_shown && return
    click_tray_icon
    poll 20 launcher_shown || fail "side $side: a click on the tray icon did not show the launcher"
}
open_records() {
    [ -n "$(records_window)" ] && return
    show_launcher
    click_launcher_item 100
    poll 20 records_window || fail "side $side: the records item did not open the records window"
    sleep 0.5
}
# Shows the first record whose description holds the text, through the search box.
show_record() {
    open_records
    local window
    window=$(records_window)
    # The search box shows when the pointer passes over its place.
    click_in "$window" 2400 200
    click_in "$window" 2400 200
    xdotool key ctrl+a
    xdotool type --delay 30 "$1"
    sleep 0.5
}
# Types into a box of the records window (twips of its inside), replacing what it holds, and leaves it
# for the notes box (or the user ID box, when it was the notes box), which saves it.
type_into() {
    local window
    window=$(records_window)
    click_in "$window" 2000 "$1"
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    if [ "$1" = 4500 ]; then click_in "$window" 2000 3600; else click_in "$window" 2000 4500; fi
}
user_id_box=3600
notes_box=4500
# The user ID the records window shows, read through its copy button and the clipboard.
shown_user_id() {
    click_in "$(records_window)" 720 3600
    xclip -o -selection clipboard 2>/dev/null
}
shows_user_id() { [ "$(shown_user_id)" = "$1" ]; }
# What each side showed and was told, and the state of both folders, when a check fails.
fail_details() {
    local s id
    for s in a b; do
        for id in $(DISPLAY=${side_display[$s]} xdotool search --onlyvisible --class PelmoraExp 2>/dev/null); do
            echo "side $s: window \"$(DISPLAY=${side_display[$s]} xdotool getwindowname "$id" 2>/dev/null)\""
        done
        echo "side $s was told: $(said "$s" | tr '\n' '|')"
        echo "side $s holds: $(ls -A --full-time "$work/$s" 2>&1 | grep -v -e PelmoraExp -e '^total' | awk '{print $7, $6, $5, $9}' | tr '\n' '|')"
        [ -z "${side_app[$s]:-}" ] ||
            echo "side $s's program has open: $(ls -l "/proc/${side_app[$s]}/fd" 2>/dev/null | grep -o "$work/.*" | sort -u | tr '\n' '|')"
    done
    [ -z "${sync_pid[a]:-}" ] || echo "the engines: $(sync_check 2>&1)"
}
# Answers any message box of either side with Return; true once the folders are in step.
settle_answering() {
    local s asked=
    for s in a b; do
        on "$s"
        if [ -n "$(message_box)" ]; then
            answer_message
            asked=yes
        fi
    done
    # A question that came up on one side while the other merged is answered too, as a user would.
    [ -z "$asked" ] && sync_in_step
}
# The copy may reach a side just before the other side's merge moves it away there: that side asks a
# moment after the folders are in step, and the question is answered as any other.
no_question_left() {
    local s asked=
    for s in a b; do
        on "$s"
        if [ -n "$(message_box)" ]; then
            answer_message
            asked=yes
        fi
    done
    [ -z "$asked" ]
}
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }

# ---- 1. The first start on side a writes the database; the engines carry it to side b before the
# program starts there, as when a user adds a second machine to a folder that already holds the file.
step "first start on side a, the file carried to side b"
on a
end_first_start
[ -f "$work/a/Pelmora.mdb" ] || fail "the first start on side a wrote no Pelmora.mdb"
sync_start "$work/a" "$work/b"
wait_settled 120
records=$(query_side b "SELECT COUNT(*) FROM Notes;")
[ "$records" -gt 0 ] || fail "side b's Pelmora.mdb holds no records"
# Only the database travels: the program on each side is its own.
extra=$(ls -A "$work/b" | grep -v -x -e PelmoraExp -e Pelmora.mdb -e .stignore -e .stfolder) || true
[ -z "$extra" ] || fail "side b received more than the database: $extra"

# ---- 2. Both programs start to their trays on the same file.
step "both programs start"
for s in a b; do
    on "$s"
    start_program
done
for s in a b; do
    on "$s"
    poll 60 measure_tray_icon || fail "side $s: the program did not reach the tray"
done
wait_settled
no_false_read_only "the starts"

# ---- 3. A record edited on side a, then another on side b: each shows on the other side, in the file
# and in the records window.
step "different records edited on each side in turn"
on a
show_record Gmail
type_into $user_id_box "user from a"
poll 10 count_on a 1 "SELECT COUNT(*) FROM Notes WHERE Description='Gmail' AND UserID='user from a';" ||
    fail "side a did not store its user ID for Gmail: $(record_on a Gmail)"
wait_settled
on b
show_record "Yahoo Mail"
type_into $user_id_box "user from b"
poll 10 count_on b 1 "SELECT COUNT(*) FROM Notes WHERE Description='Yahoo Mail' AND UserID='user from b';" ||
    fail "side b did not store its user ID for Yahoo Mail: $(record_on b 'Yahoo Mail') / $(record_on b Gmail)"
wait_settled
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Description='Gmail' AND UserID='user from a';" ||
    fail "the user ID side a gave Gmail is not in both files"
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Description='Yahoo Mail' AND UserID='user from b';" ||
    fail "the user ID side b gave Yahoo Mail is not in both files"
no_false_read_only "the edits of different records"
# Each side's records window shows the other side's edit.
on a
show_record "Yahoo Mail"
poll 3 shows_user_id "user from b" || fail "side a's records window shows '$(shown_user_id)' for Yahoo Mail, not side b's edit"
on b
show_record Gmail
poll 3 shows_user_id "user from a" || fail "side b's records window shows '$(shown_user_id)' for Gmail, not side a's edit"
# Side b keeps Gmail in view while side a changes it again: the open window follows within a second
# or two of the file's arrival, and nothing of side b's goes back over it.
on a
show_record Gmail
type_into $user_id_box "user from a, again"
poll 10 count_on a 1 "SELECT COUNT(*) FROM Notes WHERE Description='Gmail' AND UserID='user from a, again';" ||
    fail "side a did not store its second user ID for Gmail"
wait_settled
on b
poll 3 shows_user_id "user from a, again" ||
    fail "side b's open records window still shows '$(shown_user_id)' for Gmail after the file with side a's change arrived"
wait_settled
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Description='Gmail' AND UserID='user from a, again';" ||
    fail "side a's second edit of Gmail did not stay in both files"
no_false_read_only "the records windows following the other side"

# ---- 4. The same record edited on both sides while the engines do not talk: after they talk again
# there is a conflict copy, and the program asks one question; Yes keeps both versions on both sides,
# and the copy is moved aside, not deleted.
step "the same record edited on both sides at once"
told_before_a=$(said a | wc -l)
told_before_b=$(said b | wc -l)
sync_pause
on a
show_record Gmail
type_into $notes_box "note from a"
poll 10 count_on a 1 "SELECT COUNT(*) FROM Notes WHERE Note='note from a';" || fail "side a did not store its note for Gmail"
on b
show_record Gmail
type_into $notes_box "note from b"
poll 10 count_on b 1 "SELECT COUNT(*) FROM Notes WHERE Note='note from b';" || fail "side b did not store its note for Gmail"
sync_rescan
sync_resume
conflict_copies() { find "$work/a" "$work/b" -maxdepth 1 -name 'Pelmora.sync-conflict-*.mdb' | head -n1; }
# The engine makes the copy on one side and carries it to the other; a program may take it first.
someone_asks() {
    local s
    for s in a b; do
        on "$s"
        [ -z "$(message_box)" ] || return 0
    done
    return 1
}
poll 90 someone_asks ||
    fail "no side asked about the conflict copy; copies: $(find "$work/a" "$work/b" -maxdepth 1 -iname '*conflict*' | tr '\n' ' ')"
copy_seen=$(conflict_copies)
copy_sum=
[ -z "$copy_seen" ] || copy_sum=$(sha256sum <"$copy_seen" | cut -d' ' -f1)
# Every question is answered with Return (Yes) until the folders settle: the other side may ask too.
poll 120 settle_answering || fail "the folders did not settle after the conflict: $(sync_check)"
wait_settled
sleep 1
poll 20 no_question_left || fail "a question about the conflict copy kept coming back"
wait_settled
# One question a side at most, and the answer given was Yes.
for s in a b; do
    before=told_before_$s
    told=$(said "$s" | tail -n +$((${!before} + 1)))
    [ "$(printf '%s' "$told" | grep -c .)" -le 1 ] || fail "side $s asked more than one question: $(printf '%s' "$told" | tr '\n' '|')"
done
grep -h 'message box answered' "$work"/program-?.log | grep 'answered 6 ' >/dev/null ||
    fail "the question about the conflict copy was not answered Yes by Return: $(grep -h 'message box answered' "$work"/program-?.log | tail -n2 | tr '\n' '|')"
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Note='note from a';" || fail "side a's note for Gmail is not in both files"
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Note='note from b';" || fail "side b's note for Gmail is not in both files"
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Description LIKE 'Gmail%changed elsewhere%';" ||
    fail "no copy of Gmail marked 'changed elsewhere' in both files: $(query_side a "SELECT Description FROM Notes WHERE Description LIKE 'Gmail%';" | tr '\n' '|')"
[ -z "$(conflict_copies)" ] || fail "the conflict copy $(conflict_copies) is still where the engine put it"
# Moved aside, not deleted: a file named so that it says what it is, with the copy's bytes.
moved_aside=
while IFS= read -r f; do
    [ -n "$copy_sum" ] && [ "$(sha256sum <"$f" | cut -d' ' -f1)" != "$copy_sum" ] && continue
    moved_aside=$f
done < <(find "$work/a" "$work/b" -mindepth 1 -maxdepth 2 -type f -iname '*conflict*' ! -name 'Pelmora.sync-conflict-*.mdb')
[ -n "$moved_aside" ] ||
    fail "the conflict copy ${copy_seen:-} was not kept aside on either side: $(find "$work/a" "$work/b" -mindepth 1 -maxdepth 2 ! -path '*/.stfolder*' | tr '\n' ' ')"
for s in a b; do
    on "$s"
    no_message_box || fail "side $s still asks '$(said "$s" | tail -n1)' after the folders settled"
done
no_false_read_only "the conflict"

# ---- 5. A deletion and a Forms Fill set on side a and a new record on each side, while the engines do
# not talk: after they do, every change is in both files and the deleted record stays deleted.
step "a deletion, new records and a Forms Fill set"
sync_pause
on a
show_record Calculator
click_in "$(records_window)" 645 210
poll 10 message_box || fail "side a: Delete asked nothing"
answer_message
poll 10 count_on a 0 "SELECT COUNT(*) FROM Notes WHERE Description='Calculator';" || fail "side a did not delete Calculator"
click_in "$(records_window)" 255 210
poll 10 input_dialog Input || fail "side a: New asked for no description"
xdotool type --delay 30 "Added on a"
xdotool key Return
poll 10 count_on a 1 "SELECT COUNT(*) FROM Notes WHERE Description='Added on a';" || fail "side a did not add its record"
show_launcher
click_launcher_item 400
poll 20 sets_window || fail "side a: the Forms Fill item did not open its window"
sleep 0.5
click_in "$(sets_window)" 255 210
poll 10 input_dialog 'Information Set' || fail "side a: New in Forms Fill asked for no title"
xdotool type --delay 30 "Set from a"
xdotool key Return
poll 10 count_on a 1 "SELECT COUNT(*) FROM FrmFill WHERE pTitle='Set from a';" || fail "side a made no set"
click_in "$(sets_window)" 2000 1080
xdotool type --delay 20 "value from a"
click_in "$(sets_window)" 2000 1440
poll 10 count_on a 1 "SELECT COUNT(*) FROM FrmFill WHERE pTitle='Set from a' AND Field1='value from a';" ||
    fail "side a did not store the set's value"
on b
open_records
click_in "$(records_window)" 255 210
poll 10 input_dialog Input || fail "side b: New asked for no description"
xdotool type --delay 30 "Added on b"
xdotool key Return
poll 10 count_on b 1 "SELECT COUNT(*) FROM Notes WHERE Description='Added on b';" || fail "side b did not add its record"
sync_rescan
sync_resume
# The concurrent changes make another conflict copy; whichever side asks is answered Yes.
poll 120 settle_answering || fail "the folders did not settle after the deletion and the new records: $(sync_check)"
wait_settled
count_is 0 "SELECT COUNT(*) FROM Notes WHERE Description='Calculator';" || fail "the deleted Calculator is back"
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Description='Added on a';" || fail "side a's new record is not in both files"
count_is 1 "SELECT COUNT(*) FROM Notes WHERE Description='Added on b';" || fail "side b's new record is not in both files"
count_is 1 "SELECT COUNT(*) FROM FrmFill WHERE pTitle='Set from a' AND Field1='value from a';" ||
    fail "side a's Forms Fill set is not in both files"
no_false_read_only "the deletion and the new records"

# ---- 6. A master password set on side a: the file travels re-keyed, and side b locks and asks for the
# password, saying that the file was changed elsewhere.
step "a master password set on side a"
on a
show_launcher
click_launcher_item 2120
poll 20 login_dialog || fail "side a: Change Password showed no dialog"
xdotool windowfocus --sync "$(login_dialog)" 2>/dev/null || true
xdotool type --delay 30 "$master"
xdotool key Return
keyed=yes
poll 30 count_on a 1 "SELECT COUNT(*) FROM Options WHERE Options2 IS NOT NULL;" ||
    fail "side a's file is not keyed by the new password"
wait_settled 120
on b
asked_something() { [ -n "$(login_dialog)" ] || [ -n "$(message_box)" ]; }
poll 30 asked_something ||
    fail "side b did not ask for the password after the re-keyed file arrived; it said: $(said b | tail -n3 | tr '\n' '|')"
said b | grep -i elsewhere >/dev/null ||
    fail "side b did not say that the file was changed elsewhere; it said: $(said b | tail -n3 | tr '\n' '|')"
no_message_box || answer_message
poll 20 login_dialog || fail "side b said that the file was changed elsewhere but did not ask for the password"
xdotool windowfocus --sync "$(login_dialog)" 2>/dev/null || true
xdotool type --delay 30 "$master"
xdotool key Return
no_login_dialog() { ! login_dialog >/dev/null; }
poll 30 no_login_dialog || fail "side b did not take the password: its dialog stayed"
open_records
show_record Gmail
poll 3 shows_user_id "user from a, again" || fail "side b shows '$(shown_user_id)' for Gmail after the unlock"
no_false_read_only "the master password"

# ---- At the end both files hold the same records, and every edit is there.
step "the end"
wait_settled
# quote() shows a null apart from an empty text (and is among the functions the program's reader allows).
dump="SELECT quote(Description) || ' ' || quote(Category) || ' ' || quote(UserID) || ' ' || quote(Pwd) || ' ' ||
  quote(Note) FROM Notes ORDER BY Description, ID;"
sets="SELECT quote(pTitle) || ' ' || quote(Field1) || ' ' || quote(Field2) FROM FrmFill ORDER BY pTitle, ID;"
[ "$(query_side a "$dump")" = "$(query_side b "$dump")" ] || fail "the two files hold different records"
[ "$(query_side a "$sets")" = "$(query_side b "$sets")" ] || fail "the two files hold different Forms Fill sets"
for check in "Description='Gmail' AND UserID='user from a, again'" "Description='Yahoo Mail' AND UserID='user from b'" \
    "Note='note from a'" "Note='note from b'" "Description='Added on a'" "Description='Added on b'"; do
    count_is 1 "SELECT COUNT(*) FROM Notes WHERE $check;" || fail "an edit is missing at the end: $check"
done
count_is 0 "SELECT COUNT(*) FROM Notes WHERE Description='Calculator';" || fail "the deleted Calculator is back at the end"
for s in a b; do
    on "$s"
    running || fail "side $s's program ended"
done
no_false_read_only "the run"
step "PASS"
echo "PASS"
