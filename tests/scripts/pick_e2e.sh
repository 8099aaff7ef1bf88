#!/usr/bin/env bash
# A loupe pick driven end to end as a person would: the pick hot key, the
# overlays on two monitors, the loupe following the pointer, Return, Shift-
# and Alt-Return, Escape, right click, arrow nudges and the loupe keys, with
# the clipboard, the history file and the preferences read from outside.
# Usage: pick_e2e.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: pick_e2e.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools xdotool xclip xrandr xwininfo display import python3

xclip_pid=""
monitors_set=0
# The app gets time to quit by itself; then the screen is put back.
before_cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
  if [ "$monitors_set" = 1 ]; then
    xrandr --delmonitor tessik-left >/dev/null 2>&1
    xrandr --delmonitor tessik-right >/dev/null 2>&1
  fi
  xsetroot -solid black 2>/dev/null
}
make_scratch
artifacts="${TESSIK_ARTIFACT_DIR:-$root/artifacts}"
mkdir -p "$artifacts"
isolate_app_home "$root"
history="$TESSIK_DATA_DIR/history.json"

pref_is() { [ "$(pref "$1")" = "$2" ]; }
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
overlay_count() { xwininfo -root -tree 2>/dev/null | grep -c '"Tessik Picker"'; }
overlays_up() { [ "$(overlay_count)" -ge 2 ]; }
overlays_gone() { [ "$(overlay_count)" -eq 0 ]; }
mouse_at() { # mouse_at X Y
  local loc; loc="$(xdotool getmouselocation)"
  [[ "$loc" == "x:$1 y:$2 "* ]]
}
history_count() {
  python3 -c 'import json,sys
try: print(len(json.load(open(sys.argv[1]))))
except Exception: print(0)' "$history"
}
history_grew() { [ "$(history_count)" -gt "$1" ]; }

# --- The screen: red on the left monitor, blue on the right one.
read -r width height < <(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
half=$((width / 2))
python3 - "$root/split.xbm" "$width" <<'PY'
import sys
path, w = sys.argv[1], int(sys.argv[2])
w8 = (w + 7) // 8 * 8
values = []
for _ in range(2):
    for bx in range(0, w8, 8):
        values.append("0x%02x" % sum(1 << i for i in range(8) if bx + i < w // 2))
rows = [", ".join(values[i:i + 12]) for i in range(0, len(values), 12)]
with open(path, "w") as f:
    f.write("#define split_width %d\n#define split_height 2\nstatic char split_bits[] = {\n   %s};\n"
            % (w8, ",\n   ".join(rows)))
PY
xsetroot -bitmap "$root/split.xbm" -fg "#FF0000" -bg "#0000FF" || skip "cannot paint the root window"

xrandr --setmonitor tessik-left "$half/100x$height/100+0+0" "$(xrandr --listmonitors | awk 'NR==2{print $NF}')" >/dev/null &&
  xrandr --setmonitor tessik-right "$half/100x$height/100+$half+0" none >/dev/null && monitors_set=1
[ "$monitors_set" = 1 ] || skip "cannot split the display into two monitors"

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
# Pixels on screen that are neither of the two patches' colours: on the whole
# screen, or in a 200 x 200 box around X Y.
cat >"$root/odd_pixels.py" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(maxsplit=4)[1:3])
px = data[len(data) - w * h * 3:]
if len(sys.argv) > 2:
    cx, cy = int(sys.argv[2]), int(sys.argv[3])
    xs, ys = range(cx - 100, cx + 100), range(cy - 100, cy + 100)
else:
    xs, ys = range(w), range(h)
print(sum(px[(y * w + x) * 3:(y * w + x) * 3 + 3] not in (b"\xff\x00\x00", b"\x00\x00\xff")
          for y in ys for x in xs))
PY
odd_pixels() { # odd_pixels [X Y]
  import -window root -depth 8 "$root/screen.ppm" && python3 "$root/odd_pixels.py" "$root/screen.ppm" "$@"
}

# The first run opens the library window: out of the way, so the patches show.
library_window() { xdotool search --onlyvisible --pid "$app_pid" --name '^Tessik$' 2>/dev/null; }
wait_for 10 eval '[ -n "$(library_window)" ]' || fail "the first run opened no library window"
# Minimised before its own activation request lands, the window would come back.
library_window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(library_window | head -n 1)" ]; }
wait_for 5 library_window_active || fail "the library window did not become active"
for window in $(library_window); do
  xdotool windowminimize --sync "$window" 2>/dev/null
done
wait_for 5 bash -c "! xdotool search --onlyvisible --pid $app_pid --name '^Tessik\$' >/dev/null 2>&1" ||
  fail "the library window did not go out of the way"
# The window manager may animate the minimising: wait until only the two
# patches are on screen, or the picks' snapshots would hold its frame.
patches_only() { [ "$(odd_pixels)" -eq 0 ]; }
wait_for 5 patches_only || fail "something besides the two patches stayed on screen"

start_pick() { # start_pick X Y
  xdotool mousemove "$1" "$2"
  local t0; t0=$(date +%s%N)
  xdotool key ctrl+alt+c
  if ! wait_for 5 overlays_up; then fail "ctrl+alt+c mapped no overlays"; return 1; fi
  echo "hot key to overlays mapped: $((($(date +%s%N) - t0) / 1000000)) ms"
  sleep 0.15 # a few ticks of the sampling loop
}

# --- Overlays on both monitors; the loupe follows the pointer across them.
start_pick 200 300 || exit 1
xwininfo -root -tree | grep '"Tessik Picker"' | grep -q "${half}x${height}+0+0" || fail "no overlay on the left monitor"
xwininfo -root -tree | grep '"Tessik Picker"' | grep -q "${half}x${height}+${half}+0" || fail "no overlay on the right monitor"
# The loupe draws its pill and band (neither red nor blue) around the pointer.
loupe_shown() { [ "$(odd_pixels "$1" "$2")" -gt 500 ]; }
loupe_gone() { [ "$(odd_pixels "$1" "$2")" -lt 50 ]; }
wait_for 5 loupe_shown 200 300 || fail "no loupe around the pointer on the left monitor"
import -window root "$artifacts/pick-loupe-left.png"
xdotool mousemove $((half + 300)) 400
wait_for 5 loupe_shown $((half + 300)) 400 || fail "the loupe did not follow the pointer to the right monitor"
wait_for 5 loupe_gone 200 300 || fail "the loupe stayed on the left monitor"
import -window root "$artifacts/pick-loupe-right.png"

# --- Return over red: "#FF0000" on the clipboard, the pick in the history.
before=$(history_count)
xdotool mousemove 200 300
sleep 0.1
xdotool key Return
wait_for 5 overlays_gone || fail "Return did not end the pick"
wait_for 5 clipboard_is "#FF0000" || fail "clipboard holds '$(xclip -selection clipboard -o 2>&1)' after Return"
wait_for 5 history_grew "$before" || fail "the pick did not reach history.json"

# --- Shift-Return keeps picking (and adds a chip); Alt-Return asks for the token.
start_pick $((half + 20)) 400 || exit 1
xdotool key shift+Return
wait_for 5 clipboard_is "#0000FF" || fail "Shift-Return copied '$(xclip -selection clipboard -o 2>&1)'"
overlays_up || fail "Shift-Return ended the pick"
sleep 0.1
import -window root "$artifacts/pick-chip.png"
xdotool key alt+Return
wait_for 5 overlays_gone || fail "Alt-Return did not end the pick"
grep -q "pick via return key pinned=false keep=false token=true" "$root/app.log" || fail "Alt-Return did not ask for the token"

# --- Escape and right click end the pick with nothing copied.
# xclip keeps the clipboard in the foreground (-quiet) until the cleanup ends it.
printf 'untouched' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
xclip_pid=$!
sleep 0.2
start_pick 200 300 || exit 1
xdotool key Escape
wait_for 5 overlays_gone || fail "Escape did not end the pick"
start_pick 200 300 || exit 1
xdotool click 3
wait_for 5 overlays_gone || fail "a right click did not end the pick"
sleep 0.2
clipboard_is "untouched" || fail "cancelling copied '$(xclip -selection clipboard -o 2>&1)'"

# --- Arrows nudge by one device pixel, ten with Shift.
start_pick 100 100 || exit 1
xdotool key Right
wait_for 2 mouse_at 101 100 || fail "Right moved the pointer to $(xdotool getmouselocation)"
xdotool key shift+Right
wait_for 2 mouse_at 111 100 || fail "Shift-Right moved the pointer to $(xdotool getmouselocation)"
xdotool key Up
wait_for 2 mouse_at 111 99 || fail "Up moved the pointer to $(xdotool getmouselocation)"
xdotool key shift+Down
wait_for 2 mouse_at 111 109 || fail "Shift-Down moved the pointer to $(xdotool getmouselocation)"
xdotool key Left
wait_for 2 mouse_at 110 109 || fail "Left moved the pointer to $(xdotool getmouselocation)"

# --- G, 1/3/5/7, = and - change the loupe and its preferences.
grid="$(pref showLoupeGrid)"
xdotool key g
wait_for 3 bash -c "[ \"\$(python3 -c 'import json,sys; print(json.dumps(list(json.load(open(sys.argv[1]))[\"showLoupeGrid\"].values())[0]))' '$prefs')\" != '$grid' ]" ||
  fail "G did not change showLoupeGrid (was $grid)"
for pair in 3:3 5:5 7:7 1:1; do
  xdotool key "${pair%%:*}"
  wait_for 3 pref_is aperture "${pair##*:}" || fail "key ${pair%%:*} left aperture at $(pref aperture)"
done
for _ in 1 2 3 4 5 6 7; do xdotool key equal; done
wait_for 3 pref_is loupeZoom 16 || fail "= stopped loupeZoom at $(pref loupeZoom)"
xdotool key minus
wait_for 3 pref_is loupeZoom 12 || fail "- left loupeZoom at $(pref loupeZoom)"
for _ in 1 2 3 4 5 6; do xdotool key minus; done
wait_for 3 pref_is loupeZoom 2 || fail "- stopped loupeZoom at $(pref loupeZoom)"
xdotool key equal
wait_for 3 pref_is loupeZoom 3 || fail "= left loupeZoom at $(pref loupeZoom)"
import -window root "$artifacts/pick-loupe-keys.png"
xdotool key Escape
wait_for 5 overlays_gone || fail "Escape did not end the pick"

grep -q "picker could not grab" "$root/app.log" && fail "a pick ran without holding the keyboard and pointer"
if [ "$failures" -gt 0 ]; then
  echo "--- app log"; cat "$root/app.log"
  exit 1
fi
echo "pick end to end: all checks passed"
