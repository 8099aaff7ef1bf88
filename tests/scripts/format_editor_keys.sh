#!/usr/bin/env bash
# The New Format dialog with the keyboard alone, from the Formats pane of the
# settings window, each step saved as a screenshot to look at:
# - Shift+Tab to "New format…" and Space open it, its proposed name selected;
# - typing replaces the proposed name, Alt+T reaches the template;
# - Escape with typing asks "Discard what you typed?", its default button
#   ringed as Tab would ring it (a window the keyboard opened shows the focus
#   mark on its first stop); Alt+K keeps editing
#   (the dialog and its text stay), Escape and Alt+D throw it away and store
#   nothing; Escape with nothing typed closes at once;
# - opened again, the typing and Alt+A add the format as typed.
# Usage: format_editor_keys.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: format_editor_keys.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: format_editor_keys.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert compare python3
mkdir -p "$artifacts"

formats_file="$TESSIK_DATA_DIR/formats.json"
# The custom formats stored, "name=template" a line.
stored_formats() {
  python3 -c 'import json,sys
try: formats = json.load(open(sys.argv[1]))
except Exception: formats = []
for f in formats: print("%s=%s" % (f.get("name"), f.get("template")))' "$formats_file"
}
# Pixels that differ between two pictures of the same size.
pixels_apart() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
editor=""
find_editor() { editor="$(titled 'New Format')"; [ -n "$editor" ]; }
editor_gone() { ! titled 'New Format' >/dev/null; }
editor_active() { active_is "$editor"; }
# Space on the focused "New format…" button; the dialog into `editor`.
open_editor() {
  keys space
  wait_for 10 find_editor || { fail "Space on New format… opened no New Format dialog"; return 1; }
  wait_for 10 editor_active || fail "the New Format dialog did not take the keyboard"
}
question=""
found_question() { question="$(new_window)"; }
# Escape in the dialog with typing in it: the question comes and takes the keyboard.
escape_asks() { # escape_asks SHOT
  note_shown
  keys Escape
  if ! wait_for 10 found_question; then
    fail "Escape after typing in the New Format dialog asked nothing"
    return 1
  fi
  question_active() { active_is "$question"; }
  wait_for 10 question_active || fail "the question did not take the keyboard"
  settled_shot "$question" "$artifacts/format-keys-$1.png"
}
question_gone() { ! xwininfo -id "$question" 2>/dev/null | grep -q IsViewable; }

printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true},"appearance":{"text":"light"}}\n' >"$prefs"
xdotool mousemove 5 795
"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }

"$tessik" "tessik://settings/formats" >>"$root/commands.log" 2>&1
wait_for 15 find_settings || { fail "no settings window"; quit_app; finish "format editor keys"; }
xdotool windowactivate --sync "$settings" 2>/dev/null
wait_for 10 settings_active || fail "the settings window did not become active"
settled "$settings"
# Tab to the search field, then back round past "Duplicate built-in…" to "New format…".
keys Tab shift+Tab shift+Tab
settled_shot "$settings" "$artifacts/format-keys-1-new-focused.png"

# --- Opened from the keyboard, its name field focused and the proposed name selected.
if open_editor; then
  settled_shot "$editor" "$artifacts/format-keys-2-opened.png"

  # Typing replaces the proposed name; Alt+T selects the template to replace.
  xdotool type --delay 40 "Team hex"
  keys alt+t
  xdotool type --delay 40 "hex:{HEX}"
  settled_shot "$editor" "$artifacts/format-keys-4-typed.png"

  # Escape asks; the question, opened by a key, rings its default button as
  # Tab and Shift+Tab ring it (on any version). Alt+K keeps editing.
  if escape_asks 5-question; then
    keys Tab shift+Tab
    settled_shot "$question" "$root/tabbed.png"
    cp "$root/tabbed.png" "$artifacts/format-keys-5-question-tabbed-back.png"
    apart="$(pixels_apart "$artifacts/format-keys-5-question.png" "$root/tabbed.png")"
    echo "the question as it opened and after Tab, Shift+Tab: $apart pixels apart"
    [ "${apart:-99999}" -le 20 ] || fail "the question opened by Escape showed no focus mark on Keep Editing ($apart pixels from the ringed one)"
    keys alt+k
    wait_for 10 question_gone || { fail "Alt+K did not answer the question"; keys Escape; }
    wait_for 10 editor_active || fail "after Keep Editing the dialog did not have the keyboard"
    titled 'New Format' >/dev/null || fail "Keep Editing closed the dialog"
  fi
  # Escape again, Alt+D discards: the dialog goes and nothing is stored.
  if escape_asks 6-question-again; then
    keys alt+d
    wait_for 10 editor_gone || fail "Discard left the New Format dialog open"
  fi
  caught_up
  [ -z "$(stored_formats)" ] || fail "a discarded New Format dialog stored: $(stored_formats)"
fi

# --- Nothing typed: Escape closes without a question.
xdotool windowactivate --sync "$settings" 2>/dev/null
wait_for 10 settings_active || fail "the settings window did not take the keyboard back"
if open_editor; then
  note_shown
  keys Escape
  wait_for 10 editor_gone || fail "Escape with nothing typed left the New Format dialog open"
  new_window >/dev/null && fail "Escape with nothing typed asked a question"
fi

# --- Typed again, Alt+A adds the format as typed.
xdotool windowactivate --sync "$settings" 2>/dev/null
wait_for 10 settings_active || fail "the settings window did not take the keyboard back"
if open_editor; then
  xdotool type --delay 40 "Team hex"
  keys alt+t
  xdotool type --delay 40 "hex:{HEX}"
  keys alt+a
  wait_for 10 editor_gone || fail "Alt+A left the New Format dialog open"
  stored_is() { [ "$(stored_formats)" = "Team hex=hex:{HEX}" ]; }
  wait_for 10 stored_is || fail "Alt+A stored '$(stored_formats)', not Team hex=hex:{HEX}"
  settled_shot "$settings" "$artifacts/format-keys-7-added.png"
fi
still_alive "the end"

quit_app
finish "format editor keys"
