#!/usr/bin/env bash
# Whole-program check: two data folders that answer to one library id (a
# copy made with `cp -a`), each with a program of its own, never take, write
# over or remove each other's kept edits.
# 1. The original's folder moves away and it keeps a new palette and a pick
#    beside the preferences; it is killed. A program started on the copy
#    does not take them (and quits without removing them); the original,
#    back at its path and started again, gets them on disk.
# 2. The copy's program runs first; the original's folder moves away and it
#    keeps edits; the copy's program quits; the original is killed before it
#    could write them: they come back when it starts again at its path.
# 3. Both folders away at once, each keeping edits: both are killed, both
#    folders come back, and each program gets its own edits, and only them.
# Runs on Qt's offscreen platform. Usage: app_library_copy_kept_edits.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_library_copy_kept_edits.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools python3
make_scratch
base="$root"
before_cleanup() {
  if [ -n "${copy_pid:-}" ] && kill -0 "$copy_pid" 2>/dev/null; then kill -KILL "$copy_pid" 2>/dev/null; fi
  root="$base"
}

# The copy's program: its own data folder, bridge port and log, the same preferences.
start_copy() {
  TESSIK_DATA_DIR="$copy" TESSIK_BRIDGE_PORT="$copy_port" "$tessik" >>"$root/copy.log" 2>&1 &
  copy_pid=$!
  copy_up() { TESSIK_BRIDGE_PORT="$copy_port" bridge GET /ping >/dev/null; }
  wait_for 20 copy_up || fail "the copy's program did not answer"
  TESSIK_DATA_DIR="$copy" caught_up "$root/copy.log"
}
copy_listed() { TESSIK_BRIDGE_PORT="$copy_port" listed; }
stop_copy() { # stop_copy SIGNAL
  kill "-$1" "$copy_pid"
  wait "$copy_pid" 2>/dev/null
  copy_pid=""
}
picks_in() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["entries"]))' "$1" 2>/dev/null || echo 0; }

# A library with the palettes Kept and Edited, and a copy of its folder.
# Sets `data`, `copy`, `moved` and `copy_port` for a sequence in $base/$1.
begin_sequence() {
  root="$base/$1"
  mkdir -p "$root"
  isolate_app_home "$root" offscreen
  enable_bridge
  data="$TESSIK_DATA_DIR"
  copy="$root/copy"
  moved="$root/moved"
  copy_port="$(free_port)"
  start_app_with_bridge
  wait_for 10 socket_ready || fail "$1: the app does not listen for later launches"
  bridge POST /palettes '{"name": "Kept", "swatches": [{"hex": "#010203"}]}' >/dev/null || fail "$1: no palette Kept"
  bridge POST /palettes '{"name": "Edited", "swatches": [{"hex": "#040506"}]}' >/dev/null || fail "$1: no palette Edited"
  both_written() { [ "$(palette_files)" = 2 ]; }
  wait_for 10 both_written || fail "$1: the palettes were not written"
  cp -a "$data" "$copy"
}
# The original's folder moved away, and a new palette and a pick made
# meanwhile, kept beside the preferences in `kept`.
original_away_with_edits() {
  mv "$data" "$moved"
  told_moved() { grep -qF "told the user that the library folder left its place" "$root/app.log"; }
  wait_for 10 told_moved || fail "the original's leaving was not told"
  bridge POST /palettes '{"name": "Made away", "swatches": [{"hex": "#070809"}]}' >/dev/null ||
    fail "no palette made while the original was away"
  bridge POST /colors '{"hex": "#0a0b0c"}' >/dev/null || fail "no pick while the original was away"
  kept=""
  kept_both() {
    kept="$(grep -l '"Made away"' "$XDG_CONFIG_HOME"/app.tessik/recovery-*.json 2>/dev/null | head -n 1)"
    [ -n "$kept" ] && python3 -c 'import json,sys; sys.exit(len(json.load(open(sys.argv[1]))["history"]["entries"]) < 1)' "$kept"
  }
  wait_for 15 kept_both || fail "the original's edits were not kept beside the preferences"
}
# The original, started again at its path, has its edits on disk.
original_gets_its_edits() { # original_gets_its_edits WHAT
  start_app_with_bridge
  all_back() { listed_is "Edited:1 Kept:1 Made away:1"; }
  wait_for 20 all_back || fail "$1: the original does not show its kept edits: $(listed)"
  on_disk() { [ -n "$(file_of "Made away")" ] && [ "$(picks_in "$data/history.json")" -ge 1 ]; }
  wait_for 30 on_disk || fail "$1: the original's kept edits are not in its files"
  gone() { ! grep -lq '"Made away"' "$XDG_CONFIG_HOME"/app.tessik/recovery-*.json 2>/dev/null; }
  wait_for 10 gone || fail "$1: the original's kept edits stayed beside the preferences once on disk"
  quit_app "$1"
}

# --- 1. The copy started while the original keeps edits
begin_sequence started-after
original_away_with_edits
kill_app
kept_bytes="$(cat "$kept")"
start_copy
copy_listed | grep -q "Made away" && fail "1: the copy took the original's palette: $(copy_listed)"
[ "$(picks_in "$copy/history.json")" = 0 ] || fail "1: the copy took the original's pick"
grep -q "restored what the library could not save" "$root/copy.log" && fail "1: the copy restored the original's edits"
grep -q "back in the library and on disk now" "$root/copy.log" && fail "1: the copy said the original's edits are back"
grep -qF "is a copy of the one in $data" "$root/copy.log" || fail "1: the copy did not become a library of its own"
stop_copy TERM
[ "$(cat "$kept" 2>/dev/null)" = "$kept_bytes" ] || fail "1: the copy's quit removed or changed the original's kept edits"
mv "$moved" "$data"
original_gets_its_edits "1"

# --- 2. The copy's program runs first, and quits while the original keeps edits
begin_sequence started-before
start_copy
original_away_with_edits
kept_bytes="$(cat "$kept")"
stop_copy TERM
[ "$(cat "$kept" 2>/dev/null)" = "$kept_bytes" ] || fail "2: the copy's quit removed or changed the original's kept edits"
kill_app # before its next retry
mv "$moved" "$data"
original_gets_its_edits "2"

# --- 3. Both folders away at once
begin_sequence both-away
start_copy
mv "$copy" "$root/copy-moved"
copy_told() { grep -qF "told the user that the library folder left its place" "$root/copy.log"; }
wait_for 10 copy_told || fail "3: the copy's leaving was not told"
TESSIK_BRIDGE_PORT="$copy_port" bridge POST /palettes '{"name": "Copy made away", "swatches": [{"hex": "#0d0e0f"}]}' \
  >/dev/null || fail "3: no palette made in the copy"
copy_kept() { grep -lq '"Copy made away"' "$XDG_CONFIG_HOME"/app.tessik/recovery-*.json 2>/dev/null; }
wait_for 15 copy_kept || fail "3: the copy's edit was not kept beside the preferences"
original_away_with_edits
copy_kept || fail "3: the original's kept edits took the place of the copy's"
stop_copy KILL
kill_app
mv "$root/copy-moved" "$copy"
mv "$moved" "$data"
start_copy
copy_back() { copy_listed | grep -q "Copy made away:1"; }
wait_for 20 copy_back || fail "3: the copy's kept edit did not come back: $(copy_listed)"
[ "$(copy_listed)" = "Copy made away:1 Edited:1 Kept:1" ] || fail "3: the copy holds: $(copy_listed)"
[ "$(picks_in "$copy/history.json")" = 0 ] || fail "3: the copy took the original's pick"
copy_on_disk() { grep -lq '"Copy made away"' "$copy"/palettes/*.json 2>/dev/null; }
wait_for 30 copy_on_disk || fail "3: the copy's edit is not in its files"
stop_copy TERM
original_gets_its_edits "3"
grep -lq '"Copy made away"' "$data"/palettes/*.json 2>/dev/null && fail "3: the copy's edit went into the original"

root="$base"
if [ "$failures" -gt 0 ]; then
  for log in "$base"/*/app.log "$base"/*/copy.log; do echo "== $log"; cat "$log"; done
fi
finish "two folders with one id"
