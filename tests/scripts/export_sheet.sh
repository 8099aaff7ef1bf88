#!/usr/bin/env bash
# The export sheet in the running program: Ctrl+Shift+E on a palette page
# opens it over the library window; a click on the window behind closes it.
# Saves a screenshot of the open sheet to $TESSIK_ARTIFACT_DIR.
# Usage: export_sheet.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: export_sheet.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools xdotool xprop
require_window_manager
make_scratch
isolate_app_home "$root"

window=""
sheet=""
find_window() { window="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Tessik$' 2>/dev/null | head -n 1)"; [ -n "$window" ]; }
find_sheet() { sheet="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Export ' 2>/dev/null | head -n 1)"; [ -n "$sheet" ]; }
sheet_gone() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Export ' >/dev/null 2>&1; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 find_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
palette_written() { compgen -G "$TESSIK_DATA_DIR/palettes/*.json" >/dev/null; }
wait_for 10 palette_written || fail "the built-in palette was not written"
id="$(basename "$(ls "$TESSIK_DATA_DIR"/palettes/*.json | head -n 1)" .json)"
timeout 10 "$tessik" "tessik://palette/$id" || fail "showing the palette failed"
wait_for 5 active || fail "the library window did not become active"

xdotool key --clearmodifiers ctrl+shift+e
wait_for 5 find_sheet || fail "Ctrl+Shift+E opened no export sheet"
if [ -n "$sheet" ]; then
  if command -v import >/dev/null; then
    import -window "$sheet" "${TESSIK_ARTIFACT_DIR:-$root}/export_sheet_program.png" 2>/dev/null || true
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --sync $((X + 100)) $((Y + HEIGHT / 2)) click 1 # the sidebar, clear of the centred sheet
  wait_for 5 sheet_gone || fail "a click on the library window left the export sheet open"
fi

quit_app
finish "export sheet"
