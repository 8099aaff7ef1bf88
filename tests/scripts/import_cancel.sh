#!/usr/bin/env bash
# The import progress window ("Importing") as a user stops it, through the
# running program with its library window open: Ctrl+Shift+I, sixteen
# palette files of 10,000 colours named in the Import Palette dialog (read
# one after another, so the window shows while the rest wait):
# - Escape on the progress window closes it and cancels: the log says so and
#   the library (on disk) is as it was;
# - the same import again, the window closed by the window manager (Alt+F4):
#   cancelled the same way;
# - then one of the files alone is imported whole: the cancels left nothing
#   stuck.
# Usage: import_cancel.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: import_cancel.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: import_cancel.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import python3
mkdir -p "$artifacts"

kept="7E000000-0000-4000-8000-0000000000C1"
files="$root/imports"
mkdir -p "$TESSIK_DATA_DIR/palettes" "$files"
python3 - "$TESSIK_DATA_DIR/palettes" "$kept" "$files" <<'PY'
import json, sys
from palettes import palette, swatch, write
folder, kept, files = sys.argv[1:4]
write(folder, palette(kept, "Kept", [swatch("336699", "Kept blue")], sortIndex=0))
note = "Spring catalogue, print shop proof. " * 8
for n in range(16):
    with open("%s/tints-%02d.json" % (files, n), "w") as out:
        json.dump(palette("7C000000-0000-4000-8000-0000000001%02d" % n, "Tints %02d" % n,
                          [swatch("%02x%02x%02x" % (i % 256, (i // 256) % 256, n), "Tint %d" % i, note=note)
                           for i in range(10000)]), out)
PY
printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true}}\n' >"$prefs"
all_files="$(cd "$files" && for f in tints-*.json; do printf '"%s" ' "$f"; done)"

# The library as the files say: each palette file's name and size.
library_state() { (cd "$TESSIK_DATA_DIR/palettes" && ls -l --time-style=+ *.json 2>/dev/null | awk '{print $5, $6}'); }
progress=""
progress_shown() { progress="$(titled Importing)"; [ -n "$progress" ]; }
progress_gone() { ! titled Importing >/dev/null; }
cancels() { log_count "An import was cancelled; nothing of it was taken in"; }
# An import of all the files stopped by the given keys on its progress window.
import_stopped_by() { # import_stopped_by WHAT KEY SHOT
  local cancelled_before library_before
  cancelled_before="$(cancels)"
  library_before="$(library_state)"
  ask_import "$all_files" || return
  if ! wait_for 60 progress_shown; then
    fail "$1: the import showed no progress window"
    return
  fi
  xdotool windowactivate --sync "$progress" 2>/dev/null
  settled_shot "$progress" "$artifacts/import-cancel-$3.png"
  xdotool key "$2"
  wait_for 30 progress_gone || fail "$1 did not close the progress window"
  more_cancels() { [ "$(cancels)" -gt "$cancelled_before" ]; }
  wait_for 120 more_cancels || fail "$1 did not cancel the import (it may have been read before the key came)"
  caught_up
  [ "$(library_state)" = "$library_before" ] || fail "the import stopped by $1 changed the library: $(library_state)"
  still_alive "after $1"
}

xdotool mousemove 5 795
(cd "$files" && exec "$tessik" "tessik://palette/$kept") >"$root/app.log" 2>&1 &
app_pid=$!
window=""
wait_for 60 library_window || { fail "no library window"; tail -n 20 "$root/app.log"; exit 1; }
xdotool windowactivate --sync "$window" windowsize --sync "$window" 1000 700 windowmove --sync "$window" 20 20 2>/dev/null
settled "$window"

import_stopped_by Escape Escape escape
import_stopped_by "closing the window" alt+F4 closed

# --- One file alone comes in whole after the two cancels.
ask_import '"tints-03.json"'
one_more() { [ "$(palette_files)" -eq 2 ]; }
wait_for 120 one_more || fail "an import after the cancelled ones never reached the disk"
python3 - "$TESSIK_DATA_DIR/palettes" <<'PY' || fail "the import after the cancelled ones is not whole"
import sys
from palettes import named
assert len(named(sys.argv[1], "Tints 03")["swatches"]) == 10000
PY

quit_app
finish "import cancel"
