#!/usr/bin/env bash
# A palette and a swatch each holding a note of some 10 MB (a synced file,
# an import, the bridge), through the running program with its library
# window on that palette: a click on the swatch (and on another and back),
# the export sheet with Tessik JSON picked, More > Edit description… (Escape
# cancels; typed text and Ctrl+Return save) each keep the bridge answering
# /ping. An idle machine answers within a second throughout; the worst
# figure of each place is printed, and only a stall of more than 5 s fails,
# which leaves room for a machine busy with other tests. The swatch's note
# in the inspector is selected by a drag and copied with Ctrl+C, then
# selected whole and copied through its context menu, pictures included.
# Screenshots of the inspector, the note's menu and selection, the sheet and
# the prompt go to the artifact folder.
# Usage: huge_notes.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: huge_notes.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: huge_notes.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xwininfo import convert identify python3
require_numpy_python
mkdir -p "$artifacts"

app_pid=""
pinger=""
before_cleanup() {
  [ -n "$pinger" ] && kill "$pinger" 2>/dev/null
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
id="7E000000-0000-4000-8000-0000000000A1"
file="$TESSIK_DATA_DIR/palettes/$id.json"

# The palette's note is 10 MB of words in lines of some 60 characters; the
# swatch's is one paragraph of 10 MB of emoji families, flags and letters
# with combining marks, the slowest text to lay out.
mkdir -p "$TESSIK_DATA_DIR/palettes"
python3 - "$TESSIK_DATA_DIR/palettes" "$id" <<'PY'
import sys
from palettes import palette, swatch, write
folder, pid = sys.argv[1:3]
words = "Brand colours for the spring catalogue and the print shop\n"
emoji = "Brand \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 \U0001F1EB\U0001F1F7 cafe\u0301\u0323 "
write(folder, palette(pid, "Noted", [
    swatch("e63946", "Swatch 1", id="7F000000-0000-4000-8000-000000000001",
           note=emoji * (10_000_000 // len(emoji))),
    swatch("2a9d8f", "Swatch 2", id="7F000000-0000-4000-8000-000000000002"),
], note=words * (10_000_000 // len(words)), sortIndex=0))
PY
enable_bridge

note_of() { # note_of palette|swatch -> the stored note's length and its last characters
  python3 - "$file" "$1" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
note = p["note"] if sys.argv[2] == "palette" else p["swatches"][0]["note"]
print(len(note), repr(note[-12:]))
PY
}

"$tessik" "tessik://palette/$id" >>"$root/app.log" 2>&1 &
app_pid=$!
wait_for 120 bridge_up || { fail "the bridge did not answer"; tail -n 20 "$root/app.log"; finish "huge notes"; }
wait_for 120 library_window || { fail "no library window"; finish "huge notes"; }
start_pinger
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool windowsize --sync "$window" 1200 740 windowmove --sync "$window" 0 30 2>/dev/null
settled_shot root "$artifacts/huge-notes-page.png"
still_alive "page"
kept_answering "palette page"
read -r x y w h <<<"$(geometry "$window")"
palette_before="$(note_of palette)"
swatch_start="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["swatches"][0]["note"][:300])' "$file")"

# The note in the inspector is text to select and copy, its pictures as
# they are: a drag from the first flag to the line's start and Ctrl+C copy
# the line's start; the context menu's Select All, then its Copy, copy all
# the card shows (the note's start and an ellipsis).
clipboard_starts() { # clipboard_starts LENGTH: the clipboard holds the note's first LENGTH characters, or more of it
  "$py" - "$(clipboard)" "$swatch_start" "$1" <<'PY'
import sys
copied, start, length = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.exit(0 if "\ufffc" not in copied and len(copied) >= length and copied[:length] == start[:length] else 1)
PY
}
# The French flag's blue (shaded, so no one colour), in the note alone: the
# topmost is on its first line. Sets fx fy.
first_flag() {
  import -window root "$root/screen.png" 2>/dev/null || return 1
  local at
  at="$("$py" - "$root/screen.png" <<'PY'
import sys
import numpy
from screenshot_pixels import array
rgb = array(sys.argv[1])
blue = (rgb[:, :, 0] < 30) & (rgb[:, :, 1] < 70) & (rgb[:, :, 2] > 130)
red = (rgb[:, :, 0] > 200) & (rgb[:, :, 1] < 80) & (rgb[:, :, 2] < 90)
# Blue with the flag's red a stripe further right (the hue slider has no red there).
flag = numpy.zeros_like(blue)
for shift in (6, 7, 8, 9):
    flag[:, :-shift] |= blue[:, :-shift] & red[:, shift:]
ys, xs = numpy.nonzero(flag)
if len(ys) == 0:
    sys.exit(1)
top = ys.min()
print(int(xs[ys <= top + 3].min()) + 2, int(top) + 4)
PY
)" || return 1
  read -r fx fy <<<"$at"
}
copied_note() {
  if ! wait_for 10 first_flag; then
    fail "no flag of the note on screen"
    return
  fi
  set_clipboard "nothing yet"
  xdotool mousemove "$fx" "$fy" mousedown 1 mousemove $((fx - 5)) "$fy" mousemove $((fx - 200)) "$fy" mouseup 1
  xdotool key --clearmodifiers ctrl+c
  wait_for 5 clipboard_starts 8 || fail "Ctrl+C after a drag in the note copied '$(clipboard | head -c 80)'"
  [[ "$(clipboard)" == Brand* ]] || fail "the drag to the line's start copied '$(clipboard | head -c 80)'"
  local menu=""
  find_menu() { menu="$(new_window)"; }
  note_shown
  xdotool mousemove "$fx" "$fy" click 3
  if wait_for 10 find_menu; then
    settled_shot root "$artifacts/huge-notes-note-menu.png"
    xdotool key Down Down Return # Copy, Select All
  else
    fail "a right click on the note opened no menu"
  fi
  note_shown
  xdotool mousemove "$fx" "$fy" click 3
  if wait_for 10 find_menu; then
    xdotool key Down Return # Copy
  else
    fail "a second right click on the note opened no menu"
  fi
  whole_copied() { clipboard_starts 300 && [[ "$(clipboard)" == *… ]]; }
  wait_for 5 whole_copied || fail "Select All and Copy copied '$(clipboard | head -c 80)…$(clipboard | tail -c 20)'"
  settled_shot root "$artifacts/huge-notes-note-selected.png"
}

# A click on the swatch shows its note in the inspector; another swatch and
# back lays it out again.
if wait_for 20 find_colour E63946; then
  red_x="$fx" red_y="$fy"
  settled_picture root "$root/before-click.ppm"
  xdotool mousemove "$red_x" "$red_y" click 1
  wait_for 10 picture_differs root "$root/before-click.ppm" || fail "a click on the swatch changed nothing"
  settled_shot root "$artifacts/huge-notes-inspector.png"
  kept_answering "click on the swatch"
  if wait_for 20 find_colour 2A9D8F; then
    xdotool mousemove "$fx" "$fy" click 1
    settled_picture root "$root/other.ppm"
    xdotool mousemove "$red_x" "$red_y" click 1
    wait_for 10 picture_differs root "$root/other.ppm" || fail "a click back on the swatch changed nothing"
    settled_shot root "$artifacts/huge-notes-inspector-again.png"
  else
    fail "no second swatch on screen"
  fi
  kept_answering "clicks on another swatch and back"
  copied_note
else
  fail "no swatch with the long note on screen"
fi
still_alive "inspector"

# The export sheet with Tessik JSON: Tab to the Format picker, End for its
# last entry (Plain text) and Up for the one before.
sheet=""
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key --clearmodifiers ctrl+shift+e
if wait_for 10 find_sheet export; then
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  settled_picture "$sheet" "$root/sheet-css.ppm"
  xdotool key --clearmodifiers Tab End Up
  wait_for 10 picture_differs "$sheet" "$root/sheet-css.ppm" || fail "Tab End Up changed nothing in the sheet"
  settled_shot "$sheet" "$artifacts/huge-notes-export-json.png"
  kept_answering "export sheet with Tessik JSON"
  xdotool key --clearmodifiers Escape
  wait_for 10 sheet_gone || fail "Escape left the export sheet open"
else
  fail "Ctrl+Shift+E opened no export sheet"
fi
still_alive "export sheet"

# More (at the page's trailing edge, left of the inspector) > Edit description….
prompt=""
find_prompt() { prompt="$(new_window)"; }
open_prompt() {
  local more=""
  find_more() { more="$(new_window)"; }
  xdotool windowactivate --sync "$window" 2>/dev/null
  note_shown
  xdotool mousemove $((x + w - 340 - 45)) $((y + 69)) click 1
  wait_for 10 find_more || { fail "More opened no menu"; return 1; }
  note_shown
  xdotool key Down Down Return
  wait_for 10 find_prompt || { fail "Edit description… showed no prompt"; return 1; }
  xdotool windowactivate --sync "$prompt" 2>/dev/null
}
prompt_gone() { ! xwininfo -id "$prompt" 2>/dev/null | grep -q IsViewable; }
if open_prompt; then
  settled_shot root "$artifacts/huge-notes-description.png"
  kept_answering "description prompt"
  xdotool key --clearmodifiers Escape
  wait_for 10 prompt_gone || fail "Escape left the description prompt open"
  [ "$(note_of palette)" = "$palette_before" ] || fail "a cancelled prompt changed the note to $(note_of palette)"
fi
# The library keeps a note to its first 10,000 characters (the rest stays in
# the file until the palette is next written). A field at its bound takes no
# more text, so the typing takes the place of the first 20 characters, deleted
# first: the save keeps the typing
# and the note's start, and writes both notes as kept.
if open_prompt; then
  xdotool key --clearmodifiers ctrl+Home
  for _ in $(seq 20); do xdotool key --clearmodifiers Delete; done
  xdotool type --delay 20 "Second line"
  settled_shot root "$artifacts/huge-notes-description-typed.png"
  xdotool key --clearmodifiers ctrl+Return
  wait_for 10 prompt_gone || fail "Ctrl+Return left the description prompt open"
  expected="$(python3 -c '
words = "Brand colours for the spring catalogue and the print shop\n"
kept = (words * 200)[:10000]
note = "Second line" + kept[20:]
print(len(note), repr(note[-12:]))')"
  saved() { [ "$(note_of palette)" = "$expected" ]; }
  wait_for 30 saved || fail "Ctrl+Return saved the note as $(note_of palette), not the typing and the note's start ($expected)"
  kept_answering "description saved"
fi
swatch_kept() { # the swatch's note in the file is the start of the one it had, at most 10,000 long
  python3 - "$file" "$swatch_start" <<'PY'
import json, sys
note = json.load(open(sys.argv[1]))["swatches"][0]["note"]
sys.exit(0 if len(note) <= 10000 and sys.argv[2].startswith(note[:200]) and len(note) > 0 else 1)
PY
}
swatch_kept || fail "the swatch's note changed to $(note_of swatch)"
still_alive "description"

stop_pinger
kill -TERM "$app_pid"
wait_for 120 app_gone || fail "the program did not end within 120 s of a quit"
wait "$app_pid" 2>/dev/null
app_pid=""
grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; tail -n 60 "$root/app.log"; }
finish "huge notes"
