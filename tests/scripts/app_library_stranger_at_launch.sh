#!/usr/bin/env bash
# Whole-program check: the data folder moved away while the program runs, a
# sync client making an empty folder at its old path, edits made meanwhile
# (kept beside the preferences), and the program killed and started again on
# that path. The empty folder is not the library: nothing is written into it
# and the user is told where the library went and where the edits are. Once
# the library is back in its place, the edits land in it.
# Runs on Qt's offscreen platform. Usage: app_library_stranger_at_launch.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_library_stranger_at_launch.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

library_moved_away
mkdir -p "$data/palettes" # the sync client's
edit_while_away
kill_app

start_app_with_bridge
told_where() {
  grep -F "told the user that the library is not in $data" "$root/app.log" | grep -F "“$(readlink -f "$moved")”" |
    grep -qF "“$kept”"
}
wait_for 20 told_where || fail "the user was not told where the library and the kept edits are"
restored() { grep -qF "told the user about changes an earlier run could not save" "$root/app.log"; }
wait_for 20 restored || fail "the kept edits did not come back into the program"
caught_up
written="$(find "$data" -mindepth 1 ! -path "$data/palettes")"
[ -z "$written" ] || fail "files were written into the folder at the old path: $written"
[ -f "$kept" ] || fail "the kept edits are gone from $kept"

# The library back in its place takes every edit.
rm -rf "$data"
mv "$moved" "$data"
wait_for 30 told_folder_back || fail "the library's return was not told"
on_disk() { [ "$(swatches "$data/palettes/$id.json")" = 2 ] && [ -n "$(file_of "Made away")" ]; }
wait_for 90 on_disk || fail "the kept edits did not land in the library"
quit_app
start_app_with_bridge
listed_is "Edited:2 Kept:1 Made away:1" || fail "the next launch shows another library: $(listed)"
quit_app "after the relaunch"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "another folder at the library's path at launch"
