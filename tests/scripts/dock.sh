#!/usr/bin/env bash
# Whole-program check of the colour dock on an X display with a window
# manager: it sits at the bottom centre 8 above the visible frame, hovering a
# swatch opens the card and leaving closes it, a click copies, a drag from a
# margin moves it and stores the centre that a restart restores, and the
# wheel scrolls swatches that do not fit.
# Usage: dock.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: dock.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: dock.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools xdotool xwininfo xclip import python3
mkdir -p "$artifacts"

app_pid=""
before_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
make_scratch
isolate_app_home "$root"
# Later launches here show only the tray icon.
start_tray_host
mkdir -p "$TESSIK_DATA_DIR/palettes"
palette_id="6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B"

# Twelve picks and a palette of 60 colours on the dock: more than fits, so the wheel scrolls.
python3 - "$TESSIK_DATA_DIR" "$palette_id" "$prefs" <<'PY'
import json, sys
from palettes import palette, swatch, write
data, pid, prefs = sys.argv[1:4]
def shade(r, g): # sRGB components from 0 to 1, blue at a half
    return swatch("%02x%02x80" % (round(r * 255), round(g * 255)))
json.dump({"entries": [shade(i / 12, 0.3) for i in range(12)], "limit": 200}, open(f"{data}/history.json", "w"))
write(f"{data}/palettes", palette(pid, "Wide", [shade(0.2, i / 60) for i in range(60)]))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "dockEnabled": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True},
           "dockPaletteIDs": {"array": [{"text": pid}]}}, open(prefs, "w"))
PY

dock_window() { xdotool search --all --onlyvisible --pid "$app_pid" --name '^Color Dock$' 2>/dev/null | head -n 1; }
has_dock() { [ -n "$(dock_window)" ]; }
height_is() { local want="$1"; set -- $(geometry "$(dock_window)"); [ "$4" -eq "$want" ]; }
# The program with its dock up.
start_app_with_dock() {
  start_app
  wait_for 10 has_dock || { fail "no dock window appeared"; cat "$root/app.log"; exit 1; }
}
# Whether the dock's bar is where it should be: dock_at X Y W H (a field
# left empty is not looked at).
dock_at() {
  local want=("$@") got i
  read -r -a got <<<"$(geometry "$(dock_window)")"
  for i in 0 1 2 3; do [ -z "${want[$i]:-}" ] || [ "${got[$i]:-}" = "${want[$i]}" ] || return 1; done
}

start_app_with_dock
read -r sw sh <<<"$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')"
# Placed once shown: wait for the bar's height and its lower edge.
at_bottom() { local x y w h; read -r x y w h <<<"$(geometry "$(dock_window)")"; [ "$h" -eq 30 ] && [ $((y + h)) -eq $((sh - 8)) ]; }
wait_for 5 at_bottom
read -r dx dy dw dh <<<"$(geometry "$(dock_window)")"
# The bar: 820 long (the longest a 1280-wide screen allows), 30 thick, lower edge 8 above the bottom.
[ "$dh" -eq 30 ] || fail "dock height $dh, expected 30"
[ $((dy + dh)) -eq $((sh - 8)) ] || fail "dock bottom at $((dy + dh)), expected $((sh - 8))"
centre=$((dx + dw / 2))
[ $((centre - sw / 2)) -ge -1 ] && [ $((centre - sw / 2)) -le 1 ] || fail "dock centred at $centre, screen middle $((sw / 2))"
import -window root -crop "$((dw + 20))x60+$((dx - 10))+$((dy - 20))" "$artifacts/dock-bar.png"
# On every desktop, and no taskbar entry.
xprop -id "$(dock_window)" _NET_WM_DESKTOP | grep -q '= 4294967295' || fail "the dock is not on every desktop: $(xprop -id "$(dock_window)" _NET_WM_DESKTOP)"
xprop -id "$(dock_window)" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the dock would show in a taskbar"

# Hovering the third swatch opens the card above the bar; the bar stays put.
sx=$((dx + 7 + 2 * 16 + 8)); sy=$((dy + 15))
xdotool mousemove "$sx" "$sy"
wait_for 3 height_is 81 || fail "hovering a swatch opened no card"
read -r cx cy cw ch <<<"$(geometry "$(dock_window)")"
[ $((cy + ch)) -eq $((dy + dh)) ] || fail "the bar moved when the card opened"

# A click copies the swatch and the card says so.
set_clipboard "nothing copied yet" || fail "the clipboard could not be set"
xdotool click 1
copied_hex() { [[ "$(xclip -selection clipboard -o 2>/dev/null)" =~ ^#[0-9A-F]{6}$ ]]; }
wait_for 5 copied_hex || fail "clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)' after a click on a swatch"
import -window root -crop "$((cw + 20))x100+$((cx - 10))+$((cy - 10))" "$artifacts/dock-copied.png"

# Leaving closes the card after a quarter second.
xdotool mousemove "$sx" $((dy - 200))
wait_for 3 height_is 30 || fail "the card stayed open after the pointer left"

# The wheel scrolls the swatches (the picture of the bar changes).
import -window root -crop "${dw}x${dh}+${dx}+${dy}" "$root/before.png"
xdotool mousemove $((dx + 400)) $((dy + 15)) click 5 click 5 click 5
# The card closes after the wheel's turns were taken (events come in order).
xdotool mousemove "$sx" $((dy - 200))
wait_for 3 height_is 30
bar_changed() {
  import -window root -crop "${dw}x${dh}+${dx}+${dy}" "$root/after.png" && ! cmp -s "$root/before.png" "$root/after.png"
}
wait_for 5 bar_changed || fail "the wheel did not scroll the dock"

# A drag from the leading margin moves the dock and stores its centre.
xdotool mousemove $((dx + 3)) $((dy + 15)) mousedown 1
sleep 0.1
xdotool mousemove $((dx + 3 - 60)) $((dy + 15 - 200))
sleep 0.1
xdotool mousemove $((dx + 3 - 100)) $((dy + 15 - 350))
sleep 0.1
xdotool mouseup 1
wait_for 5 dock_at $((dx - 100)) $((dy - 350)) ||
  fail "the drag left the dock at $(geometry "$(dock_window)"), expected $((dx - 100)),$((dy - 350))"
read -r mx my mw mh <<<"$(geometry "$(dock_window)")"
centre_stored() { [ "$(pref dockCenter)" != "absent" ]; }
wait_for 5 centre_stored || fail "no dockCenter was stored after the drag"

# A restart puts it back there.
stop_app
start_app_with_dock
wait_for 5 dock_at "$mx" "$my" || fail "after a restart the dock is at $(geometry "$(dock_window)"), expected $mx,$my"
stop_app

if [ "$failures" -gt 0 ]; then echo "--- log"; cat "$root/app.log"; exit 1; fi
echo "dock check passed"
