#!/usr/bin/env bash
# The settings window and the extraction sheet with the keyboard alone, as a
# person who uses no mouse does, each step saved as a screenshot to look at:
# - Shortcuts: Tab to the "Pick color" field, Space, Escape keeps the hot
#   key; Space and Ctrl+Alt+K records a new one, stored in the preferences;
#   Tab to its clear button and Space clears it; Shift+Tab, Return and
#   Ctrl+Alt+K sets it again, and that combination now starts a pick.
# - Ctrl+V in the pick field asks first (its words read from the log);
#   Alt+N answers No and the pick key stays; Ctrl+V in the search field
#   then pastes there and starts no pick; Escape closes the window.
# - General: Tab to the "Dark" thumbnail and Space: the appearance is dark.
# - Picker, scrolled to its end with the wheel: Tab to the first control
#   scrolls the pane back to show it.
# - The extraction sheet: Shift+Tab to the source chooser and Tab to the
#   mode chooser show the focus mark; the Right arrow chooses Vibrant.
# Usage: settings_keyboard.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: settings_keyboard.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: settings_keyboard.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert compare python3
mkdir -p "$artifacts"

settings=""
# Pixels that differ between two pictures of the same size.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# Opens a pane through its URL command, the settings window active and no
# control focused (as the window opens).
open_pane() { # open_pane NAME
  "$tessik" "tessik://settings/$1" >>"$root/commands.log" 2>&1
  wait_for 15 find_settings || { fail "$1: no settings window"; return 1; }
  xdotool windowactivate --sync "$settings" 2>/dev/null
  wait_for 10 settings_active || fail "$1: the settings window did not become active"
  # The window drops the focus a turn after it is shown: its picture settles after that.
  settled_shot "$settings" "$root/opened.png"
}
keys() { xdotool key --delay 80 "$@"; }
pick_key() { pref pickHotKey; }
pick_key_is_not() { [ "$(pick_key)" != "$1" ]; }
pick_key_is() { [ "$(pick_key)" = "$1" ]; }

printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true},"appearance":{"text":"light"}}\n' >"$prefs"
xdotool mousemove 5 795
"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }

# --- Shortcuts: the window, the search field, the pane list, "Pick color".
open_pane shortcuts
default_key="$(pick_key)"
keys Tab Tab Tab
settled_shot "$settings" "$artifacts/keyboard-shortcuts-1-field-focused.png"
keys space
settled_shot "$settings" "$artifacts/keyboard-shortcuts-2-recording.png"
keys Escape
settled_shot "$settings" "$artifacts/keyboard-shortcuts-3-escape.png"
[ "$(pick_key)" = "$default_key" ] || fail "Escape changed the pick hot key"
keys space ctrl+alt+k
wait_for 5 pick_key_is_not "$default_key" || fail "Space and Ctrl+Alt+K stored no new pick hot key"
recorded="$(pick_key)"
echo "pick hot key: $default_key -> $recorded"
settled_shot "$settings" "$artifacts/keyboard-shortcuts-4-recorded.png"
# The clear button, then back to the field, and the same combination again.
keys Tab
settled_shot "$settings" "$artifacts/keyboard-shortcuts-5-clear-focused.png"
keys space
wait_for 5 pick_key_is_not "$recorded" || fail "Space on the clear button left the pick hot key"
cleared="$(pick_key)"
echo "cleared: $cleared"
settled_shot "$settings" "$artifacts/keyboard-shortcuts-6-cleared.png"
keys Return ctrl+alt+k
wait_for 5 pick_key_is "$recorded" || fail "Return and Ctrl+Alt+K did not set the pick hot key again"
# The new combination picks; Escape ends the pick.
keys ctrl+alt+k
if wait_for 5 overlays_up; then
  keys Escape
  wait_for 5 overlays_gone || fail "Escape did not end the pick"
else
  fail "Ctrl+Alt+K, the new pick hot key, started no pick"
fi

# --- Ctrl+V, every program's Paste, in the pick field: a question, No by
# Alt+N leaves the pick key, and Ctrl+V in the search field then pastes.
# The pick field kept the keyboard through the pick.
xdotool windowactivate --sync "$settings" 2>/dev/null
wait_for 10 settings_active || fail "the settings window did not come back after the pick"
keys space
note_shown
keys ctrl+v
question=""
found_question() { question="$(new_window)"; }
if wait_for 10 found_question; then
  question_active() { active_is "$question"; }
  wait_for 10 question_active || fail "the question about Ctrl+V did not take the keyboard"
  settled_shot "$question" "$artifacts/keyboard-shortcuts-7-common-key-question.png"
  # Alt+N is its No; the log says what was asked and answered.
  keys alt+n
  answered() { grep -q "Hot key question: Ctrl+V is the key for Paste in most programs. Use it as the pick key anyway? No" "$root/app.log"; }
  wait_for 10 answered || { fail "Alt+N did not answer No to the question: $(grep 'Hot key question' "$root/app.log")"; keys Escape; }
else
  fail "Ctrl+V in the pick field asked nothing"
fi
pick_key_is "$recorded" || fail "Ctrl+V became the pick hot key: $(pick_key)"
wait_for 10 settings_active || fail "the settings window did not take the keyboard back"
# Back to the search field (Shift+Tab past the pane list) and paste there.
set_clipboard "tessik-pasted"
keys shift+Tab shift+Tab ctrl+v
# Read back: a new clipboard, then the field's own text copied over it.
set_clipboard "not pasted"
keys ctrl+a ctrl+c
wait_for 5 clipboard_has "tessik-pasted" || fail "Ctrl+V in the search field did not paste: $(clipboard)"
if overlays_up; then
  fail "Ctrl+V in the search field started a pick"
  keys Escape
  wait_for 5 overlays_gone
fi
settled_shot "$settings" "$artifacts/keyboard-shortcuts-8-search-pasted.png"

# --- Escape, with nothing to back out of, closes the settings window.
keys ctrl+a BackSpace Escape
settings_closed() { ! titled Settings >/dev/null; }
wait_for 10 settings_closed || fail "Escape did not close the settings window"

# --- General: the window, search, list, "Light", "Dark".
open_pane general
keys Tab Tab Tab Tab
settled_shot "$settings" "$artifacts/keyboard-general-1-dark-focused.png"
keys space
appearance_dark() { [ "$(pref appearance)" = '"dark"' ]; }
wait_for 5 appearance_dark || fail "Space on the Dark thumbnail did not choose it: $(pref appearance)"
settled_shot "$settings" "$artifacts/keyboard-general-2-dark.png"

# --- Picker, scrolled to its end: Tab to its first control brings it back.
open_pane picker
settled_shot "$settings" "$root/picker-top.png"
read -r wx wy ww wh <<<"$(geometry "$settings")"
scroll_pane_to_end
xdotool mousemove 5 795
settled_shot "$settings" "$artifacts/keyboard-picker-1-scrolled.png"
keys Tab Tab Tab
settled_shot "$settings" "$artifacts/keyboard-picker-2-engine-focused.png"
moved_back="$(differing "$artifacts/keyboard-picker-1-scrolled.png" "$artifacts/keyboard-picker-2-engine-focused.png")"
from_top="$(differing "$root/picker-top.png" "$artifacts/keyboard-picker-2-engine-focused.png")"
echo "picker: $moved_back pixels changed by the Tab keys; $from_top differ from the pane as it opened"
[ $((from_top * 10)) -lt "$moved_back" ] || fail "Tab to the first control did not scroll the pane back to it"

# --- The extraction sheet: its source chooser with the focus mark.
"$tessik" 'tessik://extract' >>"$root/commands.log" 2>&1
wait_for 15 find_sheet || fail "the extract command opened no sheet"
if [ -n "$sheet" ]; then
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  sheet_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$sheet" ]; }
  wait_for 10 sheet_active || fail "the sheet did not become active"
  settled_shot "$sheet" "$artifacts/keyboard-extract-1-opened.png"
  # The sheet opens with the focus on the chooser, unmarked as after a
  # click: Tab on to "Choose…" and Shift+Tab back brings it with the mark.
  keys Tab
  settled_shot "$sheet" "$root/choose-focused.png"
  keys shift+Tab
  settled_shot "$sheet" "$artifacts/keyboard-extract-2-image-focused.png"
  cmp -s "$root/choose-focused.png" "$artifacts/keyboard-extract-2-image-focused.png" &&
    fail "Shift+Tab to the source chooser showed no focus mark"
  # On through "Choose…" and the slider to the mode chooser; Right chooses Vibrant.
  keys Tab Tab Tab
  settled_shot "$sheet" "$artifacts/keyboard-extract-3-dominant-focused.png"
  cmp -s "$artifacts/keyboard-extract-2-image-focused.png" "$artifacts/keyboard-extract-3-dominant-focused.png" &&
    fail "Tab to the mode chooser left the sheet as it was"
  keys Right
  settled_shot "$sheet" "$artifacts/keyboard-extract-4-vibrant.png"
  cmp -s "$artifacts/keyboard-extract-3-dominant-focused.png" "$artifacts/keyboard-extract-4-vibrant.png" &&
    fail "the Right arrow did not move the mode choice"
  keys Escape
fi

quit_app
finish "settings keyboard"
