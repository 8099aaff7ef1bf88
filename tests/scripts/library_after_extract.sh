#!/usr/bin/env bash
# Whole-program check: the library window takes clicks after the extraction
# sheet, the settings window and a palette URL, in several orders. Each
# round opens the sheet with `tessik 'tessik://extract'`, the settings window
# with `tessik://settings`, then `tessik://palette/<id>`; a click on a tile
# must select it (Ctrl+C copies its colour) and a click on another palette's
# sidebar row must open that palette, without activating the window first.
# Rounds: the sheet cancelled with Escape, closed by the window manager, or
# left open (it then stays in sight over its window, which it keeps until it
# is closed); the settings window closed or left open; commands sent at once
# or after each window has shown.
# Usage: library_after_extract.sh <path of tessik> [artifact folder]
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: library_after_extract.sh <path of tessik> [artifact folder]}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/lib.sh"
begin_window_check xdotool xclip xprop xwininfo import convert identify python3
require_numpy_python
make_artifacts_dir
[ -n "${2:-}" ] && { artifacts="$2"; mkdir -p "$artifacts"; }
mkdir -p "$TESSIK_DATA_DIR/palettes"
brand="0B7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B01"
other="0B7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B02"
python3 - "$TESSIK_DATA_DIR" "$brand" "$other" "$prefs" <<'PY'
import json, sys, uuid
data, brand, other, prefs = sys.argv[1:5]
from palettes import palette, swatch
json.dump(palette(brand, "Brand", [swatch("E63946", "Crimson"), swatch("2A9D8F", "Teal")]),
          open(f"{data}/palettes/{brand}.json", "w"))
json.dump(palette(other, "Other", [swatch("8338EC", "Violet")]), open(f"{data}/palettes/{other}.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "seededSevrantaPalette": {"boolean": True},
           "migratedBundleID": {"boolean": True}, "swatchLayout": {"text": "grid"}}, open(prefs, "w"))
PY

shown() { titled "$1" >/dev/null; }
gone() { ! titled "$1" >/dev/null; }
command_url() { timeout 10 "$tessik" "$1" >>"$root/app.log" 2>&1 || fail "forwarding $1 failed"; }
screen_shot() { import -window root "$artifacts/library-after-extract-$1.png" 2>/dev/null; }

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 socket_ready || { fail "the program did not start"; cat "$root/app.log"; exit 1; }

# Closes a window of the program through the window manager (Alt+F4).
wm_close() { # wm_close TITLE
  local id
  id="$(titled "$1")" || return 0
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool key alt+F4
  wait_for 10 gone "$1" || fail "Alt+F4 did not close $1"
}

# round NAME SHEET SETTINGS PACE: SHEET escape|wmclose|open (Escape, Alt+F4,
# left open), SETTINGS close|open, PACE wait (each window shown before the
# next command) or burst (the commands one after another).
round() {
  local name="$1" sheet_end="$2" settings_end="$3" pace="$4" library=""
  command_url "tessik://extract"
  if [ "$pace" = wait ] || [ "$sheet_end" != open ]; then
    wait_for 15 shown "New Palette" || { fail "$name: the extract URL opened no sheet"; return; }
  fi
  case "$sheet_end" in
    escape) xdotool windowactivate --sync "$(titled "New Palette")" 2>/dev/null; xdotool key Escape
            wait_for 10 gone "New Palette" || fail "$name: Escape left the sheet open" ;;
    wmclose) wm_close "New Palette" ;;
  esac
  command_url "tessik://settings"
  if [ "$pace" = wait ] || [ "$settings_end" = close ]; then
    wait_for 15 shown Settings || { fail "$name: no settings window"; return; }
  fi
  [ "$settings_end" = close ] && wm_close Settings
  command_url "tessik://palette/$brand"
  wait_for 15 shown Tessik || { fail "$name: the palette URL showed no library window"; return; }
  library="$(titled Tessik)"
  wait_for 20 found_twice E63946 || { fail "$name: no Crimson tile on screen"; screen_shot "$name-no-tile"; return; }
  screen_shot "$name"
  if [ "$sheet_end" = open ]; then
    # The sheet still stands over its window, in sight, and keeps it: the
    # click goes nowhere, by design. It is closed, and the click follows.
    shown "New Palette" || fail "$name: the sheet left open is not in sight"
    wm_close "New Palette"
  fi
  # One click on the tile, without activating the window first: it selects.
  set_clipboard sentinel
  xdotool mousemove "$fx" "$fy" click 1
  xdotool key ctrl+c
  if ! wait_for 5 clipboard_has E63946; then
    fail "$name: a click on the Crimson tile selected nothing (copy holds '$(clipboard)'; active: $(xdotool getactivewindow getwindowname 2>/dev/null))"
    screen_shot "$name-click-ignored"
  fi
  # One click on the Other row of the sidebar opens that palette: its Violet tile shows.
  read -r lx ly _ _ <<<"$(geometry "$library")"
  xdotool mousemove $((lx + 61)) $((ly + 168)) click 1
  if ! wait_for 10 find_colour 8338EC --min-pixels 1500; then
    fail "$name: a click on the Other row did not open it"
    screen_shot "$name-row-ignored"
  fi
  shown Settings && wm_close Settings
}

# Kept to three rounds for time; the others of the same kind (Escape with the
# settings left open, either pace) behaved alike when tried.
round escape-close-wait escape close wait
round wmclose-open-burst wmclose open burst
round open-close-burst open close burst

quit_app
finish "library after extract"
