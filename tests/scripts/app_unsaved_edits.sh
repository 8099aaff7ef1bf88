#!/usr/bin/env bash
# Whole-program check: what the library cannot write is not lost. A palette
# file is linked into a "synced" folder whose target then goes away, and a
# colour is added to that palette (a tessik://color command), which cannot
# be saved.
# 1. A backup is imported in Settings › Library (Import… clicked, the path
#    typed into the open panel): the palette stays in the library with the
#    colour, the backup's palette joins it, and once the target is back the
#    linked file holds the colour.
# 2. The target goes away again, another colour is added and the program
#    quits: the edit is kept in the data folder's recovery file; the next
#    launch brings it back (and says so), and once the target is back the
#    linked file holds it and the recovery file is gone.
# Usage: app_unsaved_edits.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_unsaved_edits.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_synced_folder_check convert identify

# The buttons at the trailing edge of a short settings pane in a screenshot,
# top first, as "x y-top y-bottom": runs at least 14 high, 40 pixels inside
# the right edge, of pixels that differ from the section's fill 26 pixels
# inside it (between the buttons and the sections' border).
pane_buttons() { # pane_buttons PNG
  python3 - "$1" <<'PY'
import sys
from screenshot_pixels import load
w, h, px = load(sys.argv[1])
x, ref = w - 40, w - 26
start = None
for y in range(h + 1):
    off = y < h and sum(abs(a - b) for a, b in zip(px(x, y), px(ref, y))) > 24
    if off and start is None:
        start = y
    elif not off and start is not None:
        if y - start >= 14:
            print(x, start, y - 1)
        start = None
PY
}

launch
synced_palette_gone

timeout 10 "$tessik" "tessik://color/%2300ff00?palette=$id" || fail "forwarding the colour command failed"
wait_for 15 logged_at_least "told the user that the library cannot be saved" 1 || fail "the user was not told"

# --- 1. A backup import through Settings › Library
python3 - "$root/backup.json" <<'PY'
import json, sys
json.dump({"version": 1, "exportedAt": "2025-01-01T00:00:00Z", "customFormats": [],
           "history": {"entries": [], "limit": 200},
           "palettes": [{"id": "0B0B0B0B-0000-4000-8000-000000000001", "name": "Imported", "swatches": []}]},
          open(sys.argv[1], "w"))
PY
settings=""
close_notices
timeout 10 "$tessik" "tessik://settings/library" || fail "forwarding tessik://settings/library failed"
if wait_for 10 find_settings; then
  xdotool windowactivate --sync "$settings" 2>/dev/null
  settled_shot "$settings" "$artifacts/unsaved-library-pane.png"
  read -r wx wy ww wh <<<"$(geometry "$settings")"
  # The rows' buttons, top first: the Backup section's Export… and Import… are the first two.
  read -r cx ctop cbottom <<<"$(pane_buttons "$artifacts/unsaved-library-pane.png" | sed -n 2p)"
  if [ -n "${cbottom:-}" ]; then
    xdotool mousemove $((wx + cx)) $((wy + (ctop + cbottom) / 2)) click 1
    dialog=""
    find_dialog() { dialog="$(named_windows "$app_pid" '^Import Backup$' | head -n 1)"; [ -n "$dialog" ]; }
    if wait_for 10 find_dialog; then
      xdotool windowactivate --sync "$dialog" 2>/dev/null
      settled "$dialog"
      xdotool type --delay 5 "$root/backup.json"
      xdotool key Return
      imported() { listed | grep -q 'Imported:0'; }
      wait_for 10 imported || fail "the import did not bring the backup's palette: $(listed)"
      settled_shot "$settings" "$artifacts/unsaved-after-import.png"
    else
      fail "Import… opened no open panel"
    fi
  else
    fail "found no buttons at the rows' trailing edge"
  fi
else
  fail "no settings window"
fi
listed_is "Imported:0 Synced:2" || fail "after the import the library holds: $(listed)"
[ "$(readlink "$file")" = "$target" ] || fail "the link was replaced: $(ls -l "$file")"

mv "$root/away/brand.json" "$target" # back, with no change in the program
wait_for 90 target_holds 2 || fail "the colour added before the import is not in the linked file: $(swatches "$target") swatches"

# --- 2. Quitting while the target is away
mv "$target" "$root/away/brand.json"
timeout 10 "$tessik" "tessik://color/%230000ff?palette=$id" || fail "forwarding the second colour command failed"
wait_for 15 logged_at_least "told the user that the library cannot be saved" 2 || fail "the user was not told the second time"
quit_app "with an edit not on disk"
[ -f "$data/recovery.json" ] || fail "quitting kept no recovery file: $(ls -A "$data")"
grep -q "kept what the library could not save" "$root/app.log" || fail "the log does not say where the edit went"

mv "$root/away/brand.json" "$target"
launch
wait_for 15 logged_at_least "restored what the library could not save" 1 || fail "the next launch did not restore the edit"
if wait_for 10 find_notice; then settled_shot root "$artifacts/unsaved-restored-notice.png"; else fail "no notice of what came back"; fi
wait_for 10 target_holds 3 || fail "the colour added before quitting is not in the linked file: $(swatches "$target") swatches"
no_recovery() { [ ! -e "$data/recovery.json" ]; }
wait_for 10 no_recovery || fail "the recovery file stayed once all was on disk"
listed_is "Imported:0 Synced:3" || fail "after the next launch the library holds: $(listed)"
[ "$(readlink "$file")" = "$target" ] || fail "the link was replaced: $(ls -l "$file")"

quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "unsaved edits"
