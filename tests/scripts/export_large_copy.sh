#!/usr/bin/env bash
# Copy in the export sheet of a palette of 150,000 colours, through the
# running program with its keys only: Ctrl+Shift+E, "Tessik JSON" chosen in
# the Format picker, Tab to Copy and Space. While the file is made the
# bridge answers /ping within 1 s each time (the copy itself takes seconds),
# and the sheet is saved as a screenshot; then the clipboard holds the whole
# file with every colour. Last, Copy again and Escape at once: the sheet
# closes and nothing more reaches the clipboard. Then Copy once more and a
# quit at once: the program ends cleanly.
# Usage: export_large_copy.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: export_large_copy.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: export_large_copy.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xwininfo xclip import python3
mkdir -p "$artifacts"

app_pid=""
pinger=""
before_cleanup() {
  [ -n "$pinger" ] && kill "$pinger" 2>/dev/null
  wait 2>/dev/null
}
large="7E000000-0000-4000-8000-0000000000B1"
colours=150000

mkdir -p "$TESSIK_DATA_DIR/palettes"
python3 - "$TESSIK_DATA_DIR/palettes/$large.json" "$large" "$colours" <<'PY'
import json, sys
from palettes import palette, swatch
path, pid, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
groups = []
for g in range(count // 100):
    swatches = [swatch("%02x%02x%02x" % (i % 256, g % 256, 40), "Tint %d" % (g * 100 + i)) for i in range(100)]
    groups.append(palette("7D000000-0000-4000-8000-%012d" % g, "Group %d" % g, swatches))
json.dump(palette(pid, "Large", [], groups), open(path, "w"))
PY
enable_bridge
echo "seeded in ${SECONDS} s"


# Whether the program holds the clipboard (a cheap question, unlike its text).
clipboard_owned() { xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1; }
# Whether no thread of the program is running or runnable (the state follows
# the thread's name, which may hold spaces, in its stat line).
idle() {
  local stat
  for stat in /proc/"$app_pid"/task/*/stat; do
    [ "$(sed 's/.*) //' "$stat" 2>/dev/null | cut -d' ' -f1)" = R ] && return 1
  done
  return 0
}
# Idle for half a second: the program spent no more than two clock ticks
# of processor time meanwhile. Processor time, not the threads' states: on a
# busy machine a thread that wakes for a moment waits long for a processor
# and looks as if it ran.
cpu_ticks() { sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | awk '{print $12 + $13}'; }
idle_a_while() {
  local before after
  before="$(cpu_ticks)" || return 1
  sleep 0.5
  after="$(cpu_ticks)" || return 1
  [ -n "$before" ] && [ -n "$after" ] && [ $((after - before)) -le 2 ]
}

"$tessik" "tessik://palette/$large" >>"$root/app.log" 2>&1 &
app_pid=$!
wait_for 120 bridge_up || { fail "the bridge did not answer"; tail -n 20 "$root/app.log"; exit 1; }
echo "bridge up in ${SECONDS} s"
wait_for 120 library_window || { fail "no library window"; exit 1; }
echo "launched with $colours colours in ${SECONDS} s"
xdotool windowactivate --sync "$window" 2>/dev/null
wait_for 10 active_is "$window" || fail "the library window did not become active"

xdotool key --clearmodifiers ctrl+shift+e
wait_for 20 find_sheet export || { fail "Ctrl+Shift+E opened no export sheet"; exit 1; }
xdotool windowactivate --sync "$sheet" 2>/dev/null
wait_for 10 active_is "$sheet" || fail "the export sheet did not become active"
# The first Tab stop is the Format picker; End picks its last entry (Plain
# text) and Up the one before, Tessik JSON, the slowest to make. (Typing
# "Tessik" would pick by the letters only while they come quickly enough.)
settled_picture "$sheet" "$root/format-before.ppm"
xdotool key --clearmodifiers Tab End Up
wait_for 10 picture_differs "$sheet" "$root/format-before.ppm" || fail "Tab End Up changed nothing in the sheet"
settled_shot "$sheet" "$artifacts/export-large-json.png"
# "Colors as" is off for JSON: Tab goes to the preview, Cancel, then Copy.
xdotool key --clearmodifiers Tab Tab Tab
clipboard_owned && fail "the clipboard was held before Copy"

start_pinger
t0="$(now_ms)"
xdotool key --clearmodifiers space
settled_shot "$sheet" "$artifacts/export-large-copying.png"
clipboard_owned && fail "the copy ended before the sheet was drawn copying: too quick to show the bridge answering meanwhile"
wait_for 120 clipboard_owned || fail "Copy put nothing on the clipboard within 2 minutes"
took=$(($(now_ms) - t0))
stop_pinger
read -r worst lost count <"$root/pings"
echo "copy of $colours colours: $took ms; $count pings, the slowest $worst ms, $lost unanswered"
[ "$lost" -eq 0 ] || fail "$lost of $count pings found no answer while the export was copied"
[ "$worst" -lt 1000 ] || fail "the bridge took $worst ms to answer /ping while the export was copied"
[ "$count" -ge 2 ] || fail "only $count pings while the export was copied"
import -window "$sheet" "$artifacts/export-large-copied.png" 2>/dev/null

t0="$(now_ms)"
xclip -selection clipboard -o >"$root/copied.json" 2>/dev/null
echo "the clipboard read in $(($(now_ms) - t0)) ms"
python3 - "$root/copied.json" "$colours" <<'PY' || fail "the clipboard does not hold the whole export"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
data = json.loads(text)
def count(p):
    return len(p["swatches"]) + sum(count(c) for c in p["children"])
found, expected = count(data), int(sys.argv[2])
print("the clipboard holds %d bytes, %d lines, %d colours" % (len(text.encode()), text.count("\n") + 1, found))
sys.exit(0 if found == expected and data["name"] == "Large" else 1)
PY
still_alive "copied"

# Copy again and close the sheet while it copies: dropped, the program lives on.
printf 'before' | xclip -selection clipboard -i >/dev/null 2>&1
clipboard_is_before() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "before" ]; }
wait_for 5 clipboard_is_before || fail "the clipboard was not taken back for the second copy"
xdotool windowactivate --sync "$sheet" 2>/dev/null
xdotool key --clearmodifiers space
xdotool key --clearmodifiers Escape
wait_for 10 sheet_gone || fail "Escape left the export sheet open while it copied"
bridge_up || fail "the bridge did not answer after the sheet closed mid-copy"
# The abandoned copy has run its course once no thread of the program runs
# for a while: its text would have arrived by then.
t0="$(now_ms)"
wait_for 120 idle_a_while || fail "the program did not settle after the sheet closed mid-copy"
echo "settled $(($(now_ms) - t0)) ms after Escape"
clipboard_is_before || fail "a copy abandoned with its sheet still reached the clipboard"
still_alive "closed mid-copy"

# Quit while a copy runs: the program waits for it and ends cleanly.
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key --clearmodifiers ctrl+shift+e
if wait_for 20 find_sheet export; then
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  xdotool key --clearmodifiers Tab End Up Tab Tab Tab space
  settled_shot "$sheet" "$artifacts/export-large-quit.png"
  idle && fail "no copy was under way to quit during"
  t0="$(now_ms)"
  quit_app "during a copy"
  echo "quit during a copy in $(($(now_ms) - t0)) ms"
else
  fail "Ctrl+Shift+E opened no export sheet the second time"
  quit_app
fi
grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; cat "$root/app.log"; }
finish "large export copy"
