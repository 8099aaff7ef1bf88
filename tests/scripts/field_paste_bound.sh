#!/usr/bin/env bash
# A megabyte pasted (xclip, Ctrl+V with xdotool) into the settings window's
# search, through the running program: the field keeps its start and says
# under itself that only that much fits (the line's tooltip fill shows
# under the field), and while the field keeps the keyboard, its cursor
# blinking, the program goes on answering: a palette posted through the
# bridge reaches the disk. /ping's median and worst over 30 pings in a row,
# with the field empty and after the paste, are printed, not judged (the
# machine may be busy); a field that lays a megabyte out at every repaint
# answered each ping about a second late. Screenshots before and after go to
# the artifact folder.
# Usage: field_paste_bound.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: field_paste_bound.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: field_paste_bound.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo xclip import convert identify python3
require_numpy_python
mkdir -p "$artifacts"

enable_bridge
# Light, so the line under the field has the light palette's tooltip fill.
python3 - "$prefs" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
prefs["appearance"] = {"text": "light"}
json.dump(prefs, open(sys.argv[1], "w"))
PY

settings=""
pings() { # pings LABEL: 30 pings in a row, their median and worst
  python3 - "$TESSIK_BRIDGE_PORT" "$1" <<'PY'
import http.client, statistics, sys, time
port, label = int(sys.argv[1]), sys.argv[2]
times = []
for _ in range(30):
    start = time.monotonic()
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    c.request("GET", "/ping")
    c.getresponse().read()
    c.close()
    times.append((time.monotonic() - start) * 1000)
print(f"{label}: /ping median {statistics.median(times):.1f} ms, worst {max(times):.1f} ms of {len(times)}")
PY
}
# The tooltip fill of the line under the field, somewhere in the window.
line_shown() {
  import -window "$settings" "$root/window.png" 2>/dev/null &&
    "$py" "$scripts_dir/screen_colour.py" "$root/window.png" ffffdc --min-pixels 400 >/dev/null
}

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 30 bridge_up || { fail "the bridge did not answer"; tail -n 20 "$root/app.log"; finish "field paste"; }
"$tessik" "tessik://settings/general" >>"$root/app.log" 2>&1
wait_for 20 find_settings || { fail "no settings window"; finish "field paste"; }
xdotool windowactivate --sync "$settings" 2>/dev/null
wait_for 10 settings_active || fail "the settings window did not become active"
# The first Tab from the window as it opens reaches the search field.
xdotool key --delay 80 Tab
settled_shot "$settings" "$artifacts/field-paste-focused.png"
pings "search focused, empty" || fail "the bridge stopped answering"

python3 -c '
import sys
piece = "Zq \U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301\u0323 \U0001F1EB\U0001F1F7 x y "
sys.stdout.write(piece * (1000000 // len(piece)))' >"$root/paste.txt"
xclip -selection clipboard -i <"$root/paste.txt" >/dev/null 2>&1
clipboard_full() { [ "$(xclip -selection clipboard -o 2>/dev/null | wc -c)" -ge 1000000 ]; }
wait_for 10 clipboard_full || fail "the clipboard did not take the paste"
xdotool key --clearmodifiers ctrl+a ctrl+v
wait_for 60 line_shown || fail "the search said nothing under itself of the paste it cut"
settled_shot "$settings" "$artifacts/field-paste-cut.png"
still_alive "after the paste"

pings "search focused, after a 1 MB paste" || fail "the bridge stopped answering"
bridge_timeout=120 bridge POST /palettes '{"name": "Posted", "swatches": [{"hex": "#123456"}]}' >/dev/null ||
  fail "POST /palettes was not answered while the search held the paste"
wait_for 120 palettes_are 1 || fail "the posted palette never reached the disk"
[ "$(xdotool getactivewindow 2>/dev/null)" = "$settings" ] || echo "note: the settings window lost the keyboard"

quit_app "after the paste"
finish "field paste"
