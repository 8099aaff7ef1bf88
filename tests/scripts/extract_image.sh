#!/usr/bin/env bash
# The extraction sheet through the running program: an image file pasted on
# the library window opens the sheet on Image with the picture's colours,
# and "Create Palette" (Return) writes a palette with them.
# Usage: extract_image.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_image.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xclip convert import python3
make_artifacts_dir
before_cleanup() { [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null; }

# Three bands of clear colours.
image="$root/three bands.png"
convert -size 100x120 xc:'#d62828' xc:'#1d4ed8' xc:'#15a34a' +append "$image" || fail "convert made no image"

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
window=""
wait_for 15 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
wait_for_starter_palette

# The file on the clipboard, pasted into the library window. Another
# program may take the clipboard meanwhile: put it back and paste again.
python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$image" >"$root/uri-list"
# The window titled exactly so (a search by name also matches its transient parent).
paste_image() {
  local attempt
  for attempt in 1 2 3 4 5; do
    on_clipboard || put_on_clipboard text/uri-list "$root/uri-list" || continue
    xdotool windowactivate --sync "$window" 2>/dev/null
    wait_for 5 active || continue
    xdotool key --clearmodifiers ctrl+v
    wait_for 3 find_sheet && return 0
  done
  return 1
}
paste_image || { fail "pasting the image opened no sheet"; cat "$root/app.log"; exit 1; }

xdotool windowactivate --sync "$sheet" 2>/dev/null
wait_for 20 sheet_created extract-program-image || fail "Create Palette wrote no palette"

python3 - "$TESSIK_DATA_DIR/palettes" <<'PY' || fail "the new palette is not the image's colours"
import sys
from palettes import named, hexes, near_bands
palette = named(sys.argv[1], "three bands")
assert palette.get("note") == "From three bands.png", palette.get("note")
got = hexes(palette)
print("swatches:", got)
assert near_bands(got), got
PY

# Escape cancels: pasted again, the sheet goes and nothing is saved.
no_sheet() { ! find_sheet; }
wait_for 10 no_sheet || fail "the sheet stayed after Create Palette"
after="$(palette_files)"
paste_image || fail "pasting again opened no sheet"
xdotool windowactivate --sync "$sheet" 2>/dev/null
xdotool key Escape
wait_for 10 no_sheet || fail "Escape did not close the sheet"
[ "$(palette_files)" -eq "$after" ] || fail "a cancelled sheet saved a palette"

quit_app
finish "extract image"
