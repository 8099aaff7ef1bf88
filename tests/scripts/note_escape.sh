#!/usr/bin/env bash
# Escape in the inspector's note editor, with the keyboard alone, each step
# saved as a screenshot to look at: a swatch clicked, F2, Tab to the Note
# card's "Add…" and Space open the editor; what is typed is written through
# to the palette's file; Escape asks "Discard what you typed?": Alt+K keeps
# editing (the note stays, more can be typed), Escape and Alt+D take the note
# back to what it was when the editor opened. Escape with nothing typed
# closes the editor without a question. All of it at 640 px, where F2 calls
# the inspector over the page, and at 1180 px, where it stands beside.
# Usage: note_escape.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: note_escape.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: note_escape.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert python3
require_numpy_python
mkdir -p "$artifacts" "$TESSIK_DATA_DIR/palettes"

brand="0E7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0C01"
python3 - "$TESSIK_DATA_DIR" "$brand" "$prefs" <<'PY'
import json, sys
data, brand, prefs = sys.argv[1:4]
from palettes import palette, swatch, write
write(data + "/palettes", palette(brand, "Brand", [swatch("1D3557", "One"), swatch("E63946", "Two")], sortIndex=0))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "migratedBundleID": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True}, "appearance": {"text": "light"},
           "swatchLayout": {"text": "list"}}, open(prefs, "w"))
PY
note() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["swatches"][0].get("note", ""))' "$TESSIK_DATA_DIR/palettes/$brand.json"; }
note_is() { [ "$(note)" = "$1" ]; }
shot_prefix=note-escape shot_window=window
question=""
found_question() { question="$(new_window)"; }
question_gone() { ! xwininfo -id "$question" 2>/dev/null | grep -q IsViewable; }
# Escape in the editor with typing in it: the question comes and takes the keyboard.
escape_asks() { # escape_asks SHOT
  note_shown
  keys Escape
  wait_for 10 found_question || { fail "Escape after typing in the note editor asked nothing"; return 1; }
  question_active() { active_is "$question"; }
  wait_for 10 question_active || fail "the question did not take the keyboard"
  settled_shot "$question" "$artifacts/note-escape-$1.png"
}

xdotool mousemove 5 795
"$tessik" "tessik://palette/$brand" >"$root/app.log" 2>&1 &
app_pid=$!
window=""
wait_for 20 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
# A first window fills the screen once shown: sizes set before that are lost.
wait_for 20 fills_screen || fail "the first window never filled the screen"
xdotool windowactivate --sync "$window" windowmove --sync "$window" 40 40 2>/dev/null

# At one width: the whole walk, screenshots named after the width.
backs_out_at() { # backs_out_at WIDTH
  local width="$1"
  xdotool windowsize --sync "$window" "$width" 720 2>/dev/null
  xdotool windowactivate --sync "$window" 2>/dev/null
  wait_for 10 active || fail "$width: the library window did not become active"
  settled "$window"
  wait_for 10 found_twice 1D3557 --left || { fail "$width: the list shows no #1D3557"; return; }
  xdotool mousemove "$fx" "$fy" click 1 mousemove 5 795
  # The name field, the colour model chooser, the hex field, then the Note card's "Add…".
  keys F2 Tab Tab Tab
  shot "$width-1-add-focused"
  keys space
  xdotool type --delay 40 "Oops"
  wait_for 10 note_is Oops || { fail "$width: F2, Tab Tab Tab and Space opened no note editor to type in (the note is '$(note)')"; return; }
  shot "$width-2-typed"
  # Escape asks; Alt+K keeps editing, and the editor takes more.
  if escape_asks "$width-3-question"; then
    keys alt+k
    wait_for 10 question_gone || { fail "$width: Alt+K did not answer the question"; keys Escape; }
    wait_for 10 active || fail "$width: after Keep Editing the library window did not have the keyboard"
    note_is Oops || fail "$width: Keep Editing changed the note to '$(note)'"
    xdotool type --delay 40 " more"
    wait_for 10 note_is "Oops more" || fail "$width: the editor took no more typing after Keep Editing ($(note))"
  fi
  # Escape again, Alt+D: the note as it was when the editor opened.
  if escape_asks "$width-4-question-again"; then
    keys alt+d
    wait_for 10 question_gone || { fail "$width: Alt+D did not answer the question"; keys Escape; }
    wait_for 10 note_is "" || fail "$width: Discard left the note '$(note)'"
  fi
  shot "$width-5-discarded"
  # The keyboard is back on "Add…": Space, nothing typed, Escape closes at once.
  wait_for 10 active || fail "$width: after Discard the library window did not have the keyboard"
  keys space
  note_shown
  keys Escape
  caught_up
  new_window >/dev/null && fail "$width: Escape with nothing typed in the note editor asked a question"
  xdotool type --delay 40 "Gone"
  caught_up
  note_is "" || fail "$width: typing after Escape with nothing typed reached the note ($(note)): the editor stayed open"
  # Whatever went wrong, the next width starts from an empty note.
  note_is "" || keys ctrl+a BackSpace Escape
  shot "$width-6-closed"
}

# Narrow, F2 calls the inspector over the page, whose own Escape sends it
# away; wide, it stands beside the list.
backs_out_at 640
backs_out_at 1180
still_alive "the end"

quit_app
finish "note escape"
