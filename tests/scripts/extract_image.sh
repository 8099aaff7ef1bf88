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
clip_pid=""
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
uri="$(python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$image")"
on_clipboard() { xclip -selection clipboard -o -t text/uri-list 2>/dev/null | grep -q 'three%20bands.png'; }
put_on_clipboard() {
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  # In the foreground (-quiet) so its pid is the one holding the clipboard,
  # and off the check's output, which ctest reads until every writer is gone.
  printf '%s\n' "$uri" | xclip -quiet -selection clipboard -t text/uri-list -i -loops 0 >/dev/null 2>&1 &
  clip_pid=$!
  wait_for 3 on_clipboard
}
# The window titled exactly so (a search by name also matches its transient parent).
paste_image() {
  local attempt
  for attempt in 1 2 3 4 5; do
    on_clipboard || put_on_clipboard || continue
    xdotool windowactivate --sync "$window" 2>/dev/null
    wait_for 5 active || continue
    xdotool key --clearmodifiers ctrl+v
    wait_for 3 find_sheet && return 0
  done
  return 1
}
paste_image || { fail "pasting the image opened no sheet"; cat "$root/app.log"; exit 1; }

# Return creates the palette once the colours are there (the button is
# disabled until then); press it until the file appears.
shots=0
created() {
  # The screen as the first Return goes in (the sheet), and after the last
  # (the new palette's page).
  shots=$((shots + 1))
  if [ "$shots" -eq 1 ]; then import -window root "$artifacts/extract-program-image-sheet.png"; else import -window root "$artifacts/extract-program-image.png"; fi
  xdotool windowactivate "$sheet" 2>/dev/null
  xdotool key Return 2>/dev/null
  [ "$(palette_files)" -gt "$before" ]
}
xdotool windowactivate --sync "$sheet" 2>/dev/null
wait_for 20 created || fail "Create Palette wrote no palette"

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
