#!/usr/bin/env bash
# Whole-program check: Ctrl+V in the extraction sheet takes a PNG another
# program holds on the clipboard (xclip here), fetched by the sheet over a
# display connection of its own; "Create Palette" (Return) then writes a
# palette named "Pasted image" with the picture's colours.
# Usage: extract_sheet_paste.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_sheet_paste.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xclip convert import python3
make_artifacts_dir
before_cleanup() { [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null; }

image="$root/bands.png"
convert -size 100x120 xc:'#d62828' xc:'#1d4ed8' xc:'#15a34a' +append "$image" || fail "convert made no image"

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 socket_ready || { fail "the program did not start"; cat "$root/app.log"; exit 1; }
wait_for_starter_palette

open_extract_sheet

# The picture's bytes on the clipboard, held by another program. Another
# program may take the clipboard meanwhile: put it back and paste again.
pasted=""
for attempt in 1 2 3 4 5; do
  on_clipboard || put_on_clipboard image/png "$image" || continue
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  wait_for 5 sheet_active || continue
  settled_picture "$sheet" "$root/sheet.ppm"
  xdotool key --clearmodifiers ctrl+v
  # The picture shown once it is decoded.
  wait_for 10 picture_differs "$sheet" "$root/sheet.ppm" && settled_shot root "$artifacts/extract-sheet-paste.png"
  wait_for 10 sheet_created && { pasted=1; break; }
done
[ -n "$pasted" ] || { fail "the pasted picture made no palette"; cat "$root/app.log"; }

palette_of_bands "Pasted image" || fail "the new palette is not the picture's colours"

quit_app
finish "extract sheet paste"
