#!/usr/bin/env bash
# The settings window of the running program under a window manager: the
# URL command opens it 753 wide, no resize changes that width or takes it
# below its minimum height, closing hides it, and Ctrl+, in the library
# window brings it back. Saves screenshots of the window.
# Usage: settings_window.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display, no xdotool, xwininfo or import).
set -uo pipefail

tessik="${1:?usage: settings_window.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: settings_window.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import
mkdir -p "$artifacts"

settings=""
settings_gone() { ! titled Settings >/dev/null; }
size() { xwininfo -id "$settings" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
width_is_753() { [ "$(size | cut -d' ' -f1)" = 753 ]; }
height_is() { [ "$(size | cut -d' ' -f2)" = "$1" ]; }

"$tessik" 'tessik://settings/general' >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 find_settings || { fail "tessik://settings/general showed no settings window"; cat "$root/app.log"; exit 1; }
wait_for 5 width_is_753 || fail "the settings window is $(size) wide, not 753"
read -r _ h <<<"$(size)"
[ "$h" -eq 560 ] || fail "the settings window opened $h high, not 560"
settled_shot "$settings" "$artifacts/settings-window-general.png"

# Resizing: the width stays, the height grows but stops at its floor.
xdotool windowsize "$settings" 1000 700
wait_for 5 height_is 700 || fail "the settings window did not grow to 700 high ($(size))"
width_is_753 || fail "resizing to 1000 wide made the window $(size)"
xdotool windowsize "$settings" 500 100
floor_reached() { [ "$(size | cut -d' ' -f2)" -lt 700 ]; }
wait_for 5 floor_reached || fail "the settings window did not shrink ($(size))"
read -r w h <<<"$(size)"
[ "$w" -eq 753 ] || fail "resizing to 500 wide made the window $w wide"
[ "$h" -ge 424 ] || fail "the settings window went below its minimum height: $h"

# Closing hides it; Ctrl+, in the library window shows it again.
close_settings() { # the window manager's Alt+F4 on the active settings window
  xdotool windowactivate --sync "$settings" 2>/dev/null
  wait_for 5 settings_active || fail "the settings window did not become active ($1)"
  xdotool key alt+F4
  wait_for 5 settings_gone || fail "Alt+F4 did not close the settings window ($1)"
}
close_settings first
library=""
find_library() { library="$(titled Tessik)"; }
if wait_for 10 find_library; then
  xdotool windowactivate --sync "$library" 2>/dev/null
  library_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$library" ]; }
  wait_for 5 library_active || fail "the library window did not become active"
  xdotool key ctrl+comma
  wait_for 5 find_settings || fail "Ctrl+, did not show the settings window"
  wait_for 5 width_is_753 || fail "the reopened settings window is $(size) wide"
else
  fail "the first run showed no library window"
fi

# An unknown pane name still opens the window (on the pane it was on).
close_settings second
timeout 10 "$tessik" 'tessik://settings/nosuchpane' || fail "forwarding the settings URL failed"
wait_for 5 find_settings || fail "tessik://settings/nosuchpane showed no settings window"

# The readout list of the Formats pane takes a dragged row: OKLCH, the last
# of the four default rows, dropped on the top half of Hex goes first.
timeout 10 "$tessik" 'tessik://settings/formats' || fail "forwarding the formats URL failed"
wait_for 5 find_settings || fail "tessik://settings/formats showed no settings window"
xdotool windowactivate --sync "$settings" 2>/dev/null
settled_shot "$settings" "$artifacts/settings-window-formats.png" # the pane is laid out and drawn
read -r sx sy <<<"$(xwininfo -id "$settings" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')"
# Rows of the readout list, from the pane's layout: 32 apart, Hex first.
hex_y=$((sy + 201)); oklch_y=$((sy + 297)); row_x=$((sx + 300))
xdotool mousemove "$row_x" "$oklch_y" mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove "$row_x" $((oklch_y - step * 10)); sleep 0.03; done
xdotool mousemove "$row_x" $((hex_y - 8))
sleep 0.1
xdotool mouseup 1
readout_moved() { [ "$(pref readoutFormatIDs)" = '[{"text": "css-oklch"}, {"text": "hex"}, {"text": "css-rgb"}, {"text": "css-hsl"}]' ]; }
wait_for 5 readout_moved || fail "dragging OKLCH onto Hex left the readout list at $(pref readoutFormatIDs)"

quit_app
finish "settings window"
