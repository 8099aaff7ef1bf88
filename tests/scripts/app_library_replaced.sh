#!/usr/bin/env bash
# Whole-program check: the data folder moved away while the program runs (a
# user moving it into a synced folder), and a sync client that still knows
# the old place makes an empty "palettes" folder there. The program writes
# nothing into that stranger and tells the user the folder left its place;
# once the folder is back (the stranger gone), every edit made meanwhile
# lands in it, and the next launch shows them all.
# Runs on Qt's offscreen platform. Usage: app_library_replaced.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_library_replaced.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

kept_and_edited_written

mv "$data" "$root/synced-data"
mkdir -p "$data/palettes" # the sync client's
told_moved() { grep -qF "told the user that the library folder left its place" "$root/app.log"; }
wait_for 10 told_moved || fail "the folder's leaving was not told"

# Edits while the folder is away: a colour into Edited, and a new palette.
timeout 20 "$tessik" "tessik://color/%23123456?palette=$id" >"$root/launch.out" 2>&1 ||
  fail "the URL command was not delivered: $(cat "$root/launch.out")"
bridge POST /palettes '{"name": "Made away", "swatches": [{"hex": "#070809"}]}' >/dev/null ||
  fail "no palette made while the folder was away"
refused() { logged_at_least "no longer at $data" 2; }
wait_for 10 refused || fail "the saves were not refused for the folder's leaving"
listed_is "Edited:2 Kept:1 Made away:1" || fail "the running program does not show the edits: $(listed)"
stray="$(find "$data" -type f | wc -l)"
[ "$stray" = 0 ] || fail "$stray files were written into the folder at the old path: $(find "$data" -type f)"

# Back in its place, the folder gets every edit.
rm -rf "$data"
mv "$root/synced-data" "$data"
wait_for 10 told_folder_back || fail "the return was not told"
timeout 20 "$tessik" "tessik://color/%23abcdef?palette=$id" || fail "the URL command after the return was not delivered"
edited_has_three() { [ "$(swatches "$data/palettes/$id.json")" = 3 ]; }
wait_for 30 edited_has_three || fail "Edited's file did not get the colours: $(swatches "$data/palettes/$id.json")"
three_files() { [ "$(palette_files)" = 3 ]; }
wait_for 30 three_files || fail "the palette made while away was not written: $(palette_files) files"
quit_app

start_app_with_bridge
listed_is "Edited:3 Kept:1 Made away:1" || fail "the next launch shows another library: $(listed)"
quit_app "after the relaunch"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "library folder replaced while away"
