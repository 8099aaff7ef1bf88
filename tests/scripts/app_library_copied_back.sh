#!/usr/bin/env bash
# Whole-program check: the data folder moved away while the program runs,
# edits made meanwhile, and another computer's version of a palette landing
# in the moved folder; then a copy of that folder put back in its place with
# `cp -a` (a restored backup does the same). The copy is the library: the
# user is told it is back, the saves go on into it, and the palette changed
# elsewhere keeps both versions.
# Runs on Qt's offscreen platform. Usage: app_library_copied_back.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_library_copied_back.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

library_moved_away
edit_while_away
python3 - "$moved/palettes/$id.json" <<'PY' || fail "the other computer's version was not written"
import json, sys
palette = json.load(open(sys.argv[1]))
palette["swatches"][0]["name"] = "Theirs"
json.dump(palette, open(sys.argv[1], "w"))
PY
cp -a "$moved" "$data"

wait_for 30 told_folder_back || fail "the copy in the folder's place was not told as the library back"
made_away_written() { [ -n "$(file_of "Made away")" ]; }
wait_for 90 made_away_written || fail "the palette made while away was not written into the copy"
kept_both() { grep -qF "told the user that both versions were kept" "$root/app.log"; }
wait_for 90 kept_both || fail "the palette changed elsewhere did not keep both versions"
both_listed() { listed_is "Edited (unsaved copy):2 Edited:1 Kept:1 Made away:1"; }
wait_for 10 both_listed || fail "the library does not hold both versions: $(listed)"
copy_written() { [ -n "$(file_of "Edited (unsaved copy)")" ]; }
wait_for 30 copy_written || fail "the program's version was not written as a copy"
python3 -c 'import json,sys; sys.exit(json.load(open(sys.argv[1]))["swatches"][0]["name"] != "Theirs")' \
  "$data/palettes/$id.json" || fail "the other computer's version was written over"

# Later edits land in the copy too.
timeout 20 "$tessik" "tessik://color/%23abcdef?palette=$id" || fail "the URL command after the return was not delivered"
edited_has_two() { [ "$(swatches "$data/palettes/$id.json")" = 2 ]; }
wait_for 30 edited_has_two || fail "a later edit did not land: $(swatches "$data/palettes/$id.json") swatches"
quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "library folder copied back"
