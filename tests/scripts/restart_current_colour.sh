#!/usr/bin/env bash
# Whole-program check: a colour set through the bridge (a pick that goes into
# the history) is the current colour again after a restart, when the library
# is read after the launch. The bridge reports it, and the tray popover shows
# its tile in that colour; the popover is saved as a screenshot.
# Usage: restart_current_colour.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: restart_current_colour.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: restart_current_colour.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools python3 trayer xdotool xwininfo import convert
require_window_manager
mkdir -p "$artifacts"

make_scratch
isolate_app_home "$root"
enable_bridge
current_is() { bridge GET /current | grep -qi "\"hex\": *\"#$1\""; }

# The program, its output into LOG, answering on the bridge.
start_app_answering() { # start_app_answering LOG
  start_app "$root/$1"
  wait_for 20 bridge_up || { fail "the bridge did not answer ($1)"; cat "$root/$1"; exit 1; }
}
start_tray_host

# --- First run: the colour comes in through the bridge and goes into the history.
start_app_answering first.log
bridge POST /colors '{"hex": "#3366ff"}' >/dev/null || fail "the bridge refused the colour"
wait_for 5 current_is 3366ff || fail "the colour set through the bridge is not current"
quit_app "first run"
python3 -c 'import json,sys; sys.exit(0 if len(json.load(open(sys.argv[1]))["entries"]) == 1 else 1)' \
  "$TESSIK_DATA_DIR/history.json" || fail "the colour is not in the saved history"

# --- After a restart it is current again: reported by the bridge, shown by the popover.
start_app_answering second.log
wait_for 10 current_is 3366ff || fail "after a restart the current colour is $(bridge GET /current)"
wait_for 10 has_tray_icon || fail "no tray icon appeared"
screen_width="$(xwininfo -root | awk '/Width:/{print $2}')"
wait_for 10 icon_in_place || fail "the tray icon did not come to the right-hand end of the screen"
if icon="$(tray_icon "$app_pid")"; then
  read -r ix iy iw ih <<<"$(geometry "$icon")"
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
  wait_for 5 popover_open || fail "a click on the tray icon opened no popover"
  if panel="$(popover_of "$app_pid")"; then
    read -r px py pw ph <<<"$(geometry "$panel")"
    shot="$artifacts/restart-current-colour-popover.png"
    # tile_pixels HEX: how many pixels of the popover's top row (the current
    # colour's tile and text, above the history strip) have that colour.
    tile_pixels() {
      convert "$shot" +repage -crop "${pw}x56+0+0" +repage -depth 8 "$root/tile.ppm" && python3 - "$root/tile.ppm" "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(maxsplit=4)[1:3])
px = data[len(data) - w * h * 3:]
want = bytes.fromhex(sys.argv[2])
print(sum(all(abs(px[i + k] - want[k]) <= 3 for k in range(3)) for i in range(0, w * h * 3, 3)))
PY
    }
    # The tile in the new colour.
    tile_shown() {
      import -window root -crop "${pw}x${ph}+${px}+${py}" "$shot" && [ "$(tile_pixels 3366ff)" -ge 200 ]
    }
    wait_for 5 tile_shown || fail "the popover shows no tile of #3366FF after a restart (see $shot)"
    [ "$(tile_pixels 0d75ee)" -lt 200 ] || fail "the popover still shows the first-launch blue (see $shot)"
  fi
fi
quit_app "second run"

if [ "$failures" -gt 0 ]; then echo "--- log"; cat "$root/second.log"; exit 1; fi
echo "restart current colour check passed"
