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
require_tools xdotool xclip xrandr xwininfo display import python3 xmessage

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
  [ "$layout_set" = 1 ] && setxkbmap us 2>/dev/null
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null
}
layout_set=0
other_pid=""
make_scratch
make_artifacts_dir
isolate_app_home "$root"
history="$TESSIK_DATA_DIR/history.json"

pref_is() { [ "$(pref "$1")" = "$2" ]; }
overlays_on_both() { [ "$(overlay_count)" -ge 2 ]; } # one overlay a monitor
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
wait_for 10 library_window || fail "the first run opened no library window"
library_window_active() { library_window && [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
wait_for 5 library_window_active || fail "the library window did not become active"
library_id="$window"
# Minimised before its own activation request lands, the window comes back:
# minimised again until it stays away past a command the app handled after.
out_of_the_way() {
  local id
  for id in $(library_windows); do xdotool windowminimize --sync "$id" 2>/dev/null; done
  wait_for 5 eval '! library_window' && caught_up && ! library_window
}
wait_for 20 out_of_the_way || fail "the library window did not go out of the way"
# The window manager may animate the minimising: wait until only the two
# patches are on screen, or the picks' snapshots would hold its frame.
patches_only() { [ "$(odd_pixels)" -eq 0 ]; }
wait_for 5 patches_only || fail "something besides the two patches stayed on screen"

# The overlays are mapped and viewable, or stepped aside for a pass-through.
overlays_in_view() { [ "$(xwininfo -root -tree 2>/dev/null | grep '"Tessik Picker"' | wc -l)" -ge 2 ] &&
  xwininfo -name "Tessik Picker" 2>/dev/null | grep -q IsViewable; }
overlays_gone_from_view() { ! xwininfo -name "Tessik Picker" 2>/dev/null | grep -q IsViewable; }

# The loupe draws its pill and band (neither red nor blue) around the pointer.
loupe_shown() { [ "$(odd_pixels "$1" "$2")" -gt 500 ]; }
loupe_gone() { [ "$(odd_pixels "$1" "$2")" -lt 50 ]; }
start_pick() { # start_pick X Y
  xdotool mousemove "$1" "$2"
  local t0; t0=$(date +%s%N)
  xdotool key ctrl+alt+c
  if ! wait_for 5 overlays_on_both; then fail "ctrl+alt+c mapped no overlays"; return 1; fi
  echo "hot key to overlays mapped: $((($(date +%s%N) - t0) / 1000000)) ms"
  # The loupe drawn at the pointer: the sampling loop has looked there.
  wait_for 5 loupe_shown "$1" "$2" || fail "no loupe at $1,$2"
}

# --- Overlays on both monitors; the loupe follows the pointer across them.
start_pick 200 300 || exit 1
xwininfo -root -tree | grep '"Tessik Picker"' | grep -q "${half}x${height}+0+0" || fail "no overlay on the left monitor"
xwininfo -root -tree | grep '"Tessik Picker"' | grep -q "${half}x${height}+${half}+0" || fail "no overlay on the right monitor"
wait_for 5 loupe_shown 200 300 || fail "no loupe around the pointer on the left monitor"
import -window root "$artifacts/pick-loupe-left.png"
xdotool mousemove $((half + 300)) 400
wait_for 5 loupe_shown $((half + 300)) 400 || fail "the loupe did not follow the pointer to the right monitor"
wait_for 5 loupe_gone 200 300 || fail "the loupe stayed on the left monitor"
import -window root "$artifacts/pick-loupe-right.png"

# --- Return over red: "#FF0000" on the clipboard, the pick in the history.
before=$(history_count)
xdotool mousemove 200 300
wait_for 5 loupe_shown 200 300 || fail "the loupe did not come back to the left monitor"
xdotool key Return
wait_for 5 overlays_gone || fail "Return did not end the pick"
wait_for 5 clipboard_is "#FF0000" || fail "clipboard holds '$(xclip -selection clipboard -o 2>&1)' after Return"
wait_for 5 history_grew "$before" || fail "the pick did not reach history.json"

# --- Shift-Return keeps picking (and adds a chip); Alt-Return asks for the token.
start_pick $((half + 20)) 400 || exit 1
xdotool key shift+Return
wait_for 5 clipboard_is "#0000FF" || fail "Shift-Return copied '$(xclip -selection clipboard -o 2>&1)'"
overlays_on_both || fail "Shift-Return ended the pick"
settled_shot root "$artifacts/pick-chip.png"
xdotool key alt+Return
wait_for 5 overlays_gone || fail "Alt-Return did not end the pick"
grep -q "pick via return key pinned=false keep=false token=true" "$root/app.log" || fail "Alt-Return did not ask for the token"

# --- Escape and right click end the pick with nothing copied.
# xclip keeps the clipboard in the foreground (-quiet) until the cleanup ends it.
printf 'untouched' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
xclip_pid=$!
wait_for 5 clipboard_is "untouched" || fail "the clipboard could not be set"
start_pick 200 300 || exit 1
xdotool key Escape
wait_for 5 overlays_gone || fail "Escape did not end the pick"
start_pick 200 300 || exit 1
xdotool click 3
wait_for 5 overlays_gone || fail "a right click did not end the pick"
# Judged once the app has handled a later command, past the picks' ends.
caught_up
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

# --- The wheel: Ctrl-scroll resizes the loupe; a plain scroll passes through
# to the windows below, and a Ctrl-scroll while it does is still the loupe's.
scale_before="$(pref loupeScale)"
start_pick 200 300 || exit 1
xdotool keydown ctrl click 4 keyup ctrl
wait_for 3 eval '[ "$(pref loupeScale)" != "$scale_before" ]' || fail "Ctrl-scroll left loupeScale at $(pref loupeScale)"
scale_grabbed="$(pref loupeScale)"
xdotool click 5
wait_for 3 overlays_gone_from_view || fail "a plain scroll did not let the wheel through"
# The pass-through lasts while steps keep coming: one more plain step keeps it,
# and the Ctrl-scroll follows in the same breath, so a slow machine cannot let
# it lapse between the two.
xdotool click 5 keydown ctrl click 4 keyup ctrl
wait_for 3 eval '[ "$(pref loupeScale)" != "$scale_grabbed" ]' ||
  fail "Ctrl-scroll during the pass-through left loupeScale at $(pref loupeScale)"
wait_for 3 overlays_in_view || fail "the overlays did not come back after the pass-through"
echo "loupeScale: $scale_before, $scale_grabbed, $(pref loupeScale)"
xdotool key Escape
wait_for 5 overlays_gone || fail "Escape did not end the pick"

# --- A copy's card is not in the next pick's snapshot: pick red, then start
# a pick at once with the pointer on the card, over the red patch.
start_pick 200 300 || exit 1
xdotool key Return
wait_for 5 overlays_gone || fail "Return did not end the pick"
wait_for 5 clipboard_is "#FF0000" || fail "clipboard holds '$(xclip -selection clipboard -o 2>&1)' after Return"
# The clipboard is taken back, so the next pick's copy shows.
[ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
printf 'untouched' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
xclip_pid=$!
wait_for 2 clipboard_is untouched || fail "xclip did not take the clipboard"
card_mapped() { xwininfo -name "Tessik HUD" 2>/dev/null | grep -q "IsViewable"; }
if wait_for 3 card_mapped; then
  read -r cx cy < <(xwininfo -name "Tessik HUD" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x + int(w / 2), y + int(h / 2)}')
  xdotool mousemove "$cx" "$cy" key ctrl+alt+c
  if wait_for 5 overlays_on_both; then
    card_was_up=0; card_mapped && card_was_up=1
    settled_shot root "$artifacts/pick-over-card.png"
    xdotool key Return
    wait_for 5 overlays_gone || fail "Return did not end the pick over the card"
    if [ "$card_was_up" = 1 ]; then
      wait_for 5 clipboard_is "#FF0000" || fail "the pick over the card copied '$(xclip -selection clipboard -o 2>&1)'"
    else
      echo "the card had gone before the pick's overlays came: the check says nothing on this run"
    fi
  else
    fail "ctrl+alt+c over the card mapped no overlays"
  fi
else
  fail "a pick showed no card"
fi

# --- Keys by their place: with a French layout the key marked 3 (which gives
# '"') sets aperture 3 without Shift; the keypad's + and - zoom.
if setxkbmap fr 2>/dev/null; then
  layout_set=1
  start_pick 200 300 || exit 1
  xdotool key quotedbl
  wait_for 3 pref_is aperture 3 || fail "the key marked 3 on a French layout left aperture at $(pref aperture)"
  xdotool key ampersand
  wait_for 3 pref_is aperture 1 || fail "the key marked 1 on a French layout left aperture at $(pref aperture)"
  zoom_before="$(pref loupeZoom)"
  xdotool key KP_Add
  wait_for 3 eval '[ "$(pref loupeZoom)" -gt "$zoom_before" ]' || fail "keypad + left loupeZoom at $(pref loupeZoom)"
  xdotool key KP_Subtract
  wait_for 3 pref_is loupeZoom "$zoom_before" || fail "keypad - left loupeZoom at $(pref loupeZoom)"
  xdotool key Escape
  wait_for 5 overlays_gone || fail "Escape did not end the pick on a French layout"
  setxkbmap us && layout_set=0
else
  echo "setxkbmap fr failed: the layout check is skipped"
fi

# --- A pick started from our own window leaves it in front: another
# application was active before it, and must not be brought back.
xmessage -geometry +50+500 "another application" >/dev/null 2>&1 &
other_pid=$!
wait_for 5 eval '[ -n "$(other_window)" ]' || fail "xmessage showed no window"
xdotool windowactivate --sync "$(other_window)" 2>/dev/null
wait_for 5 other_active || fail "the other application did not become active"
library_is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$library_id" ]; }
if [ -n "${library_id:-}" ]; then
  xdotool windowactivate --sync "$library_id" 2>/dev/null
  wait_for 5 library_is_active || fail "the library window did not become active"
  start_pick 200 300 || exit 1
  xdotool key Escape
  wait_for 5 overlays_gone || fail "Escape did not end the pick from the library window"
  # Judged once the app has handled a later command: a reactivation of the
  # other application would have been asked for by then.
  caught_up
  library_is_active || fail "the pick handed the focus to $(xdotool getactivewindow getwindowname 2>/dev/null)"
  settled_shot root "$artifacts/pick-from-library.png"
else
  fail "no library window to start a pick from"
fi

grep -q "picker could not grab" "$root/app.log" && fail "a pick ran without holding the keyboard and pointer"
if [ "$failures" -gt 0 ]; then
  echo "--- app log"; cat "$root/app.log"
  exit 1
fi
echo "pick end to end: all checks passed"
