#!/usr/bin/env bash
# A note at the library's bound (10,000 characters, as every note that came
# in longer is): More > Edit description… opens with the cursor after it,
# and keys typed there with xdotool (letters and Return) are refused: the
# prompt says under the field that the note is full (the line makes it
# taller), Ctrl+Return saves, and the file, which jq reads, holds the note
# as it was. Screenshots of the prompt before and after the typing go to the
# artifact folder.
# Usage: note_at_bound.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: note_at_bound.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: note_at_bound.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import jq python3
mkdir -p "$artifacts"

id="7E000000-0000-4000-8000-0000000000B1"
file="$TESSIK_DATA_DIR/palettes/$id.json"
mkdir -p "$TESSIK_DATA_DIR/palettes"
python3 - "$TESSIK_DATA_DIR/palettes" "$id" <<'PY'
import sys
from palettes import palette, swatch, write
folder, pid = sys.argv[1:3]
words = "Brand colours for the spring catalogue and the print shop\n"
note = (words * 200)[:10000]
write(folder, palette(pid, "Noted", [swatch("e63946", "Coral")], note=note, sortIndex=0))
PY
printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true}}\n' >"$prefs"
note_before="$(jq -r .note "$file")"

"$tessik" "tessik://palette/$id" >>"$root/app.log" 2>&1 &
app_pid=$!
wait_for 60 library_window || { fail "no library window"; tail -n 20 "$root/app.log"; finish "note at its bound"; }
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool windowsize --sync "$window" 1200 740 windowmove --sync "$window" 0 30 2>/dev/null
settled "$window"

prompt_gone() { ! xwininfo -id "$opened" 2>/dev/null | grep -q IsViewable; }
if more_item 2; then
  prompt="$opened"
  settled_shot "$prompt" "$artifacts/note-at-bound-prompt.png"
  read -r _ _ _ height_before <<<"$(geometry "$prompt")"
  # No End key first: the prompt opens with its cursor after the text.
  xdotool type --delay 40 "More words"
  xdotool key --clearmodifiers Return
  told() { read -r _ _ _ h <<<"$(geometry "$prompt")"; [ "$h" -gt "$height_before" ]; }
  wait_for 10 told || fail "the prompt said nothing of the full note (it stayed $height_before high)"
  settled_shot "$prompt" "$artifacts/note-at-bound-typed.png"
  xdotool key --clearmodifiers ctrl+Return
  wait_for 10 prompt_gone || fail "Ctrl+Return left the description prompt open"
else
  fail "More > Edit description… showed no prompt"
fi
still_alive "description prompt"

quit_app "after the prompt"
jq -e .note "$file" >/dev/null || fail "jq could not read the palette file"
[ "$(jq -r .note "$file")" = "$note_before" ] ||
  fail "the note changed: $(jq -r .note "$file" | wc -c) bytes, ending $(jq -r .note "$file" | tail -c 40 | od -c | head -n 3)"
finish "note at its bound"
