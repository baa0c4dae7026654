#!/usr/bin/env bash
# Export and import in the real program, as a new user moves in: the records of one program folder,
# exported through Tools > Export…, are all there, with their passwords and notes, after Tools >
# Import… of that file into a program folder that has just been made.
# Usage: transfer.sh <path of the built PelmoraExp>
set -euo pipefail
tools=sqlcipher
. "$(dirname "$0")/desktop.sh"

box_shown() { xdotool search --onlyvisible --name '^PelmoraExp$' >/dev/null; }
box_gone() { ! box_shown; }
dialog_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null; }
all_records() {
    query ".mode list
SELECT Description, Category, ifnull(SubCategory,''), ifnull(Link,''), ifnull(UserID,''), ifnull(Pwd,''),
       replace(replace(ifnull(Note,''), char(13), '\\r'), char(10), '\\n') FROM Notes ORDER BY 1, 4, 5;"
}
# Opens the launcher's Tools menu and chooses its item n (counted from 1, separators left out).
tools_item() {
    click_tray_icon
    poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
    local launcher
    launcher=$(windows_of_size 167x233 | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$launcher")"
    xdotool mousemove $((X + 660 / 15 + 15)) $((Y + 2420 / 15 + 8)) click 1
    sleep 0.5
    for _ in $(seq "$1"); do xdotool key Down; sleep 0.1; done
    xdotool key Return
}
# Types a path into the file dialog that is shown and accepts it.
choose_file() {
    poll 10 dialog_shown "$1" || fail "no \"$1\" file dialog"
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 10 "$2"
    xdotool key Return
}

end_first_start
# Records of a user's own, beside the samples: every kind of character in passwords and notes.
query "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, Note, pSubmit) VALUES
  ('Bank \"main\", old', 'Accounts', 'https://bank.example/login?a=1,2', 'ann''s id', 'p\"a,s''s\\w%d; é中🔑',
   'line 1' || char(13) || char(10) || 'line 2, \"quoted\"', 0),
  ('Shopping list', 'Notes', NULL, NULL, NULL, 'eggs' || char(10) || 'milk', 0);"
before=$(all_records)
start_to_tray

# Export: the question about passwords in the clear (No is its default: Alt+Y says Yes), the file
# dialog, then the message.
tools_item 6
poll 10 box_shown || fail "Export asked nothing"
xdotool key alt+y
choose_file Export "$work/moving.csv"
poll 10 box_shown || fail "Export said nothing"
xdotool key Return
[ -s "$work/moving.csv" ] || fail "no export file"
[ "$(stat -c %a "$work/moving.csv")" = 600 ] || fail "the export file is not 0600"

# A new program folder: the first start again, then Import of the file.
kill "$app"
wait "$app" 2>/dev/null || true
rm -f "$appdir/Pelmora.mdb"
end_first_start
[ "$(query "SELECT COUNT(*) FROM Notes;")" = 16 ] || fail "the new program folder does not start from the samples"
start_to_tray
tools_item 5
choose_file Import "$work/moving.csv"
# The summary: the samples look like records already there; Skip is its default button.
poll 10 box_shown || fail "Import showed no summary"
xdotool key Return
poll 10 box_gone || true
poll 10 box_shown || fail "Import said nothing"
xdotool key Return

after=$(all_records)
[ "$after" = "$before" ] || fail "the records after the import differ:
--- before
$before
--- after
$after"
echo "PASS"
