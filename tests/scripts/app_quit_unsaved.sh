#!/usr/bin/env bash
# Whole-program check: when an edit cannot be written and neither the data
# folder nor the preferences folder takes the recovery file (a folder stands
# where each would go), quitting does not lose it silently.
# 1. Ctrl+Q in the library window asks first; Escape cancels and the program
#    runs on, and so does Return (a key pressed in passing keeps the edit);
#    Quit Anyway, reached with Tab and pressed with Space, ends it.
# 2. A quit forced on the program (SIGTERM, as at logging out) logs what is
#    lost and leaves a note in the state folder; the next launch tells the
#    user and removes the note.
# 3. A recovery file written before both folders stopped taking one comes
#    back after the forced quit: the one notice says so, and tells as lost
#    only the edit made after it (none, or the later colour).
# Usage: app_quit_unsaved.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_quit_unsaved.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_synced_folder_check
# A first launch: the library window opens, where the main menu's Ctrl+Q works.
python3 - "$prefs" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
del prefs["hasCompletedOnboarding"]
json.dump(prefs, open(sys.argv[1], "w"))
PY
# The library's id, given before its first launch: what is kept for it
# beside the preferences is named by it and by a digest of its folder's path.
library_id="6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B"
printf '{"id": "%s"}\n' "$library_id" >"$data/library-id.json"
fallback="$XDG_CONFIG_HOME/app.tessik/recovery-$library_id-$(printf %s "$data" | sha256sum | cut -c1-16).json"
# Where each recovery file would go, a folder: neither takes it. Made once
# the launch has looked for recovery files (the library routes wait for it).
block_recovery() { bridge GET /palettes >/dev/null || fail "the library did not load"; mkdir -p "$data/recovery.json" "$fallback"; }
marker="$HOME/.local/state/app.tessik/$(basename "$fallback" .json | sed 's/^recovery-/unsaved-lost-/').txt"

refuse_an_edit() { # refuse_an_edit HEX
  local told
  told=$(log_count "told the user that the library cannot be saved")
  timeout 10 "$tessik" "tessik://color/%23$1?palette=$id" || fail "forwarding the colour command failed"
  wait_for 15 logged_at_least "told the user that the library cannot be saved" $((told + 1)) || fail "the user was not told"
  wait_for 5 logged_at_least "could not keep what the library could not save in $fallback" 1 ||
    fail "the recovery file went somewhere"
}

launch
wait_for 15 library_window || fail "the first launch showed no library window"
block_recovery
synced_palette_gone
refuse_an_edit 00ff00
# The save notice stays; the library window takes the keys.
wait_for 10 find_notice || fail "no notice that the library cannot be saved"
close_notices

# --- 1. Ctrl+Q asks; Escape and Return keep the edit, Quit Anyway quits
question=""
find_question() {
  question=""
  local w
  for w in $(named_windows "$app_pid" '.*'); do
    [ "$w" = "$window" ] && continue
    question="$w"
  done
  [ -n "$question" ]
}
question_gone() { ! find_question; }
ask_to_quit() { # ask_to_quit WHEN: Ctrl+Q in the library window; true once the question is up
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key ctrl+q
  wait_for 10 find_question || { fail "Ctrl+Q $1 asked nothing"; return 1; }
  xdotool windowactivate --sync "$question" 2>/dev/null
}
# The answers that keep the edit: the program runs on, the question goes.
for key in Escape Return; do
  ask_to_quit "before $key" || break
  [ "$key" = Return ] && settled_shot root "$artifacts/quit-unsaved-question.png"
  xdotool key "$key"
  wait_for 10 question_gone || fail "the question stayed after $key"
  # The program still answers once the question is gone: it did not quit.
  bridge_up || fail "$key on the question ended the program"
done
logged_at_least "asked before quitting" 2 || fail "the questions are not logged"
# Quit Anyway by the keyboard alone: Tab moves from Cancel to it, Space presses it.
if ask_to_quit "after the edit was kept"; then
  xdotool key Tab space
  wait_for 15 app_gone || fail "Quit Anyway did not end the program"
fi
alive && { kill -TERM "$app_pid"; wait_for 10 app_gone; }
wait "$app_pid" 2>/dev/null
[ ! -e "$marker" ] || fail "a quit the user confirmed left a note: $(cat "$marker")"

# --- 2. A forced quit leaves a note the next launch tells
mv "$root/away/brand.json" "$target" # the palette's file loads
rmdir "$data/recovery.json" "$fallback"
launch
block_recovery
mv "$target" "$root/away/brand.json"
refuse_an_edit 0000ff
quit_app "forced, with an edit nowhere to keep"
grep -q "quitting as the session ends; lost" "$root/app.log" || fail "the forced quit did not log what is lost"
[ -f "$marker" ] || fail "the forced quit left no note in $(dirname "$marker")"
rmdir "$data/recovery.json" "$fallback"
launch
wait_for 15 logged_at_least "told the user what the last forced quit lost" 1 || fail "the next launch did not tell what was lost"
wait_for 10 find_notice || fail "no notice of what was lost"
settled_shot root "$artifacts/quit-unsaved-lost-notice.png"
marker_gone() { [ ! -e "$marker" ]; }
wait_for 10 marker_gone || fail "the note stayed after it was told"

quit_app

# --- 3. What came back from an earlier recovery file is not told as lost
edits_back_count() { log_count "told the user about changes an earlier run could not save"; }
for later in no yes; do
  mv "$root/away/brand.json" "$target" # the palette's file loads
  launch
  bridge GET /palettes >/dev/null || fail "the library did not load"
  mv "$target" "$root/away/brand.json"
  told=$(log_count "told the user that the library cannot be saved")
  timeout 10 "$tessik" "tessik://color/%23ff0000?palette=$id" || fail "forwarding the colour command failed"
  wait_for 15 logged_at_least "told the user that the library cannot be saved" $((told + 1)) || fail "the user was not told"
  [ -f "$data/recovery.json" ] || fail "the refused edit is not in the data folder's recovery file"
  cp "$data/recovery.json" "$root/earlier.json"
  # From now on neither folder takes the file; the earlier one stays as it was.
  rm "$data/recovery.json"
  mkdir -p "$data/recovery.json" "$fallback"
  if [ "$later" = yes ]; then
    kept=$(log_count "could not keep what the library could not save in $fallback")
    timeout 10 "$tessik" "tessik://color/%23ffff00?palette=$id" || fail "forwarding the later colour failed"
    wait_for 15 logged_at_least "could not keep what the library could not save in $fallback" $((kept + 1)) ||
      fail "the later colour was kept somewhere"
  fi
  quit_app "forced, with the earlier recovery file left as it was (later edit: $later)"
  [ -f "$marker" ] || fail "the forced quit left no note (later edit: $later)"
  rmdir "$data/recovery.json" "$fallback"
  mv "$root/earlier.json" "$data/recovery.json"
  mv "$root/away/brand.json" "$target"
  lost=$(log_count "told the user what the last forced quit lost")
  before=$(edits_back_count)
  launch
  wait_for 15 logged_at_least "told the user about changes an earlier run could not save" $((before + 1)) ||
    fail "the next launch told nothing (later edit: $later)"
  notice_text="$(grep "told the user about changes an earlier run could not save" "$root/app.log" | tail -n 1)"
  grep -q "They are back in the library and on disk now" <<<"$notice_text" || fail "not told what came back: $notice_text"
  if [ "$later" = yes ]; then
    grep -q "latest changes to 1 palette (Synced) nowhere. Those changes are lost; what came back is from before them" \
      <<<"$notice_text" || fail "the later colour was not told as lost: $notice_text"
    [ "$(log_count "told the user what the last forced quit lost")" = $((lost + 1)) ] || fail "the loss was not told once"
    find_notice && settled_shot root "$artifacts/quit-unsaved-some-back-notice.png"
  else
    grep -q "lost" <<<"$notice_text" && fail "an edit that came back was told as lost: $notice_text"
    [ "$(log_count "told the user what the last forced quit lost")" = "$lost" ] || fail "a loss was told"
  fi
  wait_for 10 marker_gone || fail "the note stayed after it was told"
  quit_app "after the recovery (later edit: $later)"
done
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "quit with unsaved edits"
