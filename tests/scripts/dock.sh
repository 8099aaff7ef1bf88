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

app=""
before_cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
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
import json, sys, uuid
data, pid, prefs = sys.argv[1:4]
def colour(i, j):
    lin = lambda v: (v / 12.92) if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return {"lr": lin(i), "lg": lin(j), "lb": lin(0.5), "alpha": 1, "source": "sRGB"}
def swatch(c):
    return {"id": str(uuid.uuid4()).upper(), "color": c, "name": "", "note": "", "createdAt": "2025-01-01T00:00:00Z"}
json.dump({"entries": [swatch(colour(i / 12, 0.3)) for i in range(12)], "limit": 200}, open(f"{data}/history.json", "w"))
json.dump({"id": pid, "name": "Wide", "note": "", "swatches": [swatch(colour(0.2, i / 60)) for i in range(60)],
           "children": [], "createdAt": "2025-01-01T00:00:00Z", "updatedAt": "2025-01-01T00:00:00Z"},
          open(f"{data}/palettes/{pid}.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "dockEnabled": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True},
           "dockPaletteIDs": {"array": [{"text": pid}]}}, open(prefs, "w"))
PY

dock_window() { xdotool search --all --onlyvisible --pid "$app" --name '^Color Dock$' 2>/dev/null | head -n 1; }
has_dock() { [ -n "$(dock_window)" ]; }
height_is() { local want="$1"; set -- $(geometry "$(dock_window)"); [ "$4" -eq "$want" ]; }
start_app() {
  "$tessik" >"$root/app.log" 2>&1 &
  app=$!
  wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
  wait_for 10 has_dock || { fail "no dock window appeared"; cat "$root/app.log"; exit 1; }
  sleep 0.3
}
stop_app() { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; app=""; }

start_app
read -r sw sh <<<"$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')"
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
xdotool click 1
sleep 0.2
copied="$(xclip -selection clipboard -o 2>/dev/null)"
[[ "$copied" =~ ^#[0-9A-F]{6}$ ]] || fail "clipboard holds '$copied' after a click on a swatch"
import -window root -crop "$((cw + 20))x100+$((cx - 10))+$((cy - 10))" "$artifacts/dock-copied.png"

# Leaving closes the card after a quarter second.
xdotool mousemove "$sx" $((dy - 200))
wait_for 3 height_is 30 || fail "the card stayed open after the pointer left"

# The wheel scrolls the swatches (the picture of the bar changes).
import -window root -crop "${dw}x${dh}+${dx}+${dy}" "$root/before.png"
xdotool mousemove $((dx + 400)) $((dy + 15)) click 5 click 5 click 5
sleep 0.3
xdotool mousemove "$sx" $((dy - 200))
wait_for 3 height_is 30
import -window root -crop "${dw}x${dh}+${dx}+${dy}" "$root/after.png"
cmp -s "$root/before.png" "$root/after.png" && fail "the wheel did not scroll the dock"

# A drag from the leading margin moves the dock and stores its centre.
xdotool mousemove $((dx + 3)) $((dy + 15)) mousedown 1
sleep 0.1
xdotool mousemove $((dx + 3 - 60)) $((dy + 15 - 200))
sleep 0.1
xdotool mousemove $((dx + 3 - 100)) $((dy + 15 - 350))
sleep 0.1
xdotool mouseup 1
sleep 0.3
read -r mx my mw mh <<<"$(geometry "$(dock_window)")"
[ "$mx" -eq $((dx - 100)) ] && [ "$my" -eq $((dy - 350)) ] || fail "the drag left the dock at $mx,$my, expected $((dx - 100)),$((dy - 350))"
saved="$(pref dockCenter)"
[ "$saved" != "absent" ] || fail "no dockCenter was stored after the drag"

# A restart puts it back there.
stop_app
start_app
read -r rx ry rw rh <<<"$(geometry "$(dock_window)")"
[ "$rx" -eq "$mx" ] && [ "$ry" -eq "$my" ] || fail "after a restart the dock is at $rx,$ry, expected $mx,$my"
stop_app

if [ "$failures" -gt 0 ]; then echo "--- log"; cat "$root/app.log"; exit 1; fi
echo "dock check passed"
