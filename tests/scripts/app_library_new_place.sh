#!/usr/bin/env bash
# Whole-program check: the data folder moved away while the program runs,
# edits made meanwhile (kept beside the preferences), the program killed,
# and the user starting it again with TESSIK_DATA_DIR at the folder's new
# place, as the moved-folder notice says. The edits come back there and
# land on disk; nothing is made at the old path.
# Runs on Qt's offscreen platform. Usage: app_library_new_place.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_library_new_place.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

library_moved_away
edit_while_away
kill_app

old="$data"
export TESSIK_DATA_DIR="$moved"
data="$moved"
start_app_with_bridge
all_back() { listed_is "Edited:2 Kept:1 Made away:1"; }
wait_for 20 all_back || fail "the edits made while away did not come back: $(listed)"
wait_for 20 told_edits_back || fail "the user was not told the edits are back and on disk"
on_disk() { [ "$(swatches "$moved/palettes/$id.json")" = 2 ] && [ -n "$(file_of "Made away")" ]; }
wait_for 30 on_disk || fail "the edits are not in the folder's files"
gone() { [ ! -e "$kept" ]; }
wait_for 10 gone || fail "the kept edits stayed beside the preferences once on disk"
[ ! -e "$old" ] || fail "a folder was made at the old path: $(find "$old")"
quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "library started at its new place"
