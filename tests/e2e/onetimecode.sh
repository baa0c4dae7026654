#!/usr/bin/env bash
# The one-time code in the real program: a record whose notes hold an otpauth line shows its code at the
# end of the password box, and a click on the copy image beside it puts the code of this moment on the
# clipboard, marked secret for clipboard managers.
# Usage: onetimecode.sh <path of the built PelmoraExp>
set -euo pipefail
tools="sqlcipher xclip python3"
. "$(dirname "$0")/desktop.sh"

records_window() { xdotool search --onlyvisible --name '^ Pelmora Express$' | head -n1; }
# Clicks at a point of the records window given in twips from the top left of its inside.
click_at() {
    eval "$(xdotool getwindowgeometry --shell "$(records_window)")"
    xdotool mousemove $((X + $1 / 15)) $((Y + $2 / 15)) sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.3
}
# The codes of the step before, now and after (RFC 6238 over the RFC's SHA-1 key), worked out apart
# from the program.
codes_now() {
    python3 - <<'PY'
import hashlib, hmac, struct, time
key = b'12345678901234567890'
for step in (-1, 0, 1):
    mac = hmac.new(key, struct.pack('>Q', int(time.time()) // 30 + step), hashlib.sha1).digest()
    o = mac[-1] & 15
    print(str((struct.unpack('>I', mac[o:o + 4])[0] & 0x7fffffff) % 10 ** 6).zfill(6))
PY
}

end_first_start
query "UPDATE Notes SET Note='Backup codes in the drawer.' || char(10) ||
  'otpauth://totp/Mail:me@example.com?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Mail'
  WHERE Description='Gmail';"
start_to_tray
click_tray_icon
poll 20 launcher_shown || fail "a click on the tray icon did not show the launcher"
click_launcher_item 100
poll 20 records_window || fail "the records item did not open the records window"
sleep 0.5

# Search "Gmail" (the search box shows when the pointer passes over its place).
click_at 2400 200
click_at 2400 200
xdotool type --delay 30 "Gmail"
sleep 0.5
# The copy image at the right end of the password box (which spans 900 to 3465 twips, 3855 down).
click_at 3380 4020
copied_code() { xclip -o -selection clipboard 2>/dev/null | grep -E '^[0-9]{6}$' >/dev/null; }
poll 10 copied_code || fail "no six-digit code on the clipboard"
code=$(xclip -o -selection clipboard)
codes_now | grep -x "$code" >/dev/null || fail "the copied code $code is not the code of this moment ($(codes_now | tr '\n' ' '))"
xclip -o -selection clipboard -t TARGETS | grep -x 'x-kde-passwordManagerHint' >/dev/null ||
    fail "the copied code is not marked secret"
echo "PASS"
