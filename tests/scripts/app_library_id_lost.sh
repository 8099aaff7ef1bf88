#!/usr/bin/env bash
# Whole-program check: after a run that kept edits (the data folder moved
# away while a colour went into Edited and the palette "Made away" was made,
# then the program killed and the folder put back), the folder's id file is
# lost in one of many ways. The folder is the library still: every palette
# is shown, the kept edits land in its files, its id is written back (a
# conflict copy's folder keeps the id it holds), later edits reach the disk
# and no notice asks for the folder to be put back.
# Runs on Qt's offscreen platform. Usage: app_library_id_lost.sh <path of tessik> [CASE …]
set -uo pipefail

tessik="${1:?usage: app_library_id_lost.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools python3
make_scratch
base="$root"
before_cleanup() { root="$base"; }

id_in() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["id"])' "$1" 2>/dev/null; }
other_id="0D0D0D0D-0000-4000-8000-00000000000D"

# How the id file is lost, in the folder given (the library's).
lose_id() { # lose_id CASE FOLDER
  local folder="$2" file="$2/library-id.json"
  case "$1" in
  deleted | deleted-while-running) rm -f "$file" ;;
  corrupt) printf '{"id": "6B1C5F0E-3D2A' >"$file" ;;
  empty) : >"$file" ;;
  fifo) rm -f "$file" && mkfifo "$file" ;;
  folder) rm -f "$file" && mkdir "$file" ;;
  conflict-copy)
    mv "$file" "$folder/library-id (conflict).json"
    printf '{"id": "%s"}\n' "$other_id" >"$file"
    ;;
  absent-from-old-backup)
    # A backup from before ids: the library's palette files as they were
    # then, in a folder of its own, without an id file.
    mv "$folder" "$root/before"
    mkdir -p "$folder/palettes"
    cp "$root/before/palettes/"*.json "$folder/palettes/"
    rm -rf "$root/before"
    ;;
  esac
}

cases=("${@:2}")
[ "${#cases[@]}" -gt 0 ] || cases=(deleted corrupt empty fifo folder conflict-copy absent-from-old-backup deleted-while-running)
for how in "${cases[@]}"; do
  root="$base/$how"
  mkdir -p "$root"
  isolate_app_home "$root" offscreen
  enable_bridge
  data="$TESSIK_DATA_DIR"
  failed_before=$failures

  library_moved_away
  library_id="$(id_in "$moved/library-id.json")"
  edit_while_away
  [ "$how" = deleted-while-running ] && lose_id deleted "$moved"
  kill_app
  mv "$moved" "$data"
  [ "$how" = deleted-while-running ] || lose_id "$how" "$data"

  start_app_with_bridge
  all_there() { listed_is "Edited:2 Kept:1 Made away:1"; }
  wait_for 20 all_there || fail "$how: the library does not show every palette and the kept edits: $(listed)"
  on_disk() { [ "$(swatches "$data/palettes/$id.json")" = 2 ] && [ -n "$(file_of "Made away")" ]; }
  wait_for 30 on_disk || fail "$how: the kept edits are not in the folder's files"
  told_back() { grep -F "told the user about changes an earlier run could not save" "$root/app.log" | grep -qF "on disk now"; }
  wait_for 20 told_back || fail "$how: the user was not told the edits are back and on disk"
  gone() { [ ! -e "$kept" ]; }
  wait_for 10 gone || fail "$how: the kept edits stayed beside the preferences once on disk"
  grep -qF "told the user that the library is not in" "$root/app.log" &&
    fail "$how: the user was asked to put back a folder that stands in its place"
  expected="$library_id"
  [ "$how" = conflict-copy ] && expected="$other_id"
  [ "$(id_in "$data/library-id.json")" = "$expected" ] ||
    fail "$how: the folder's id is $(id_in "$data/library-id.json"), not $expected"

  # A later edit reaches the disk.
  bridge POST /palettes '{"name": "After", "swatches": [{"hex": "#0a0b0c"}]}' >/dev/null || fail "$how: no palette After"
  after_written() { [ -n "$(file_of "After")" ]; }
  wait_for 20 after_written || fail "$how: an edit made after the start did not reach the disk"
  quit_app "$how"
  [ "$failures" -gt "$failed_before" ] && cat "$root/app.log"
done

root="$base"
finish "a library whose id file was lost"
