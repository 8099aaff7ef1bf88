#!/usr/bin/env bash
# Whole-program check: another program writes a palette's file in place, in
# pieces, and the program saves an edit of that palette while only half of
# it is there. The half file is neither written over nor renamed away (the
# other program's remaining bytes would follow it under the new name): the
# save waits, the user is told, and once the file is whole its version
# comes in, the program's own kept beside it as "Brand (unsaved copy)",
# also after a relaunch. Runs on Qt's offscreen platform.
# Usage: app_written_in_pieces.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_written_in_pieces.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

start_app_with_bridge
bridge POST /palettes '{"name": "Brand", "swatches": [{"hex": "#123456", "name": "Shared"}]}' >/dev/null ||
  fail "no palette made"
wait_for 10 palettes_are 1 || fail "the palette was not written"
file="$(file_of Brand)"
[ -n "$file" ] || { fail "the palette's file was not found"; exit 1; }
id="$(basename "$file" .json)"

# The other program: its version (one swatch more) written into the file in
# place, the first half now, the rest once $root/go is there.
python3 - "$file" "$root/half" "$root/go" <<'PY' &
import json, os, sys, time
from palettes import swatch
path, half, go = sys.argv[1:]
theirs = json.load(open(path))
theirs["swatches"].append(swatch("00c800", "Theirs"))
data = json.dumps(theirs, indent=2).encode()
with open(path, "r+b") as f:
    f.truncate(0)
    f.write(data[: len(data) // 2])
    f.flush()
    open(half, "w").close()
    while not os.path.exists(go):
        time.sleep(0.02)
    f.write(data[len(data) // 2 :])
PY
writer=$!
wait_for 60 test -e "$root/half" || fail "the other program did not start writing"

# The edit, saved while the file is half written.
timeout 10 "$tessik" "tessik://color/%23c80000?palette=$id" || fail "forwarding the colour command failed"
looked() { grep -q -e "Did not save $file" -e "Moved the unreadable file $file" "$root/app.log"; }
wait_for 20 looked || fail "the save never looked at the half file"
touch "$root/go"
wait "$writer" || fail "the other program could not finish writing"

ls "$file".unreadable-* >/dev/null 2>&1 && fail "the half file was renamed away: $(ls "$data/palettes")"
logged_at_least "told the user that the library cannot be saved: .* cannot be read" 1 ||
  fail "the user was not told why the palette was not saved"
both_kept() { listed_is "Brand (unsaved copy):2 Brand:2"; }
wait_for 30 both_kept || fail "the whole version did not come in: $(listed)"
python3 - "$file" <<'PY' || fail "the other program's version is not in the palette's file"
import json, sys
names = [s["name"] for s in json.load(open(sys.argv[1]))["swatches"]]
assert names == ["Shared", "Theirs"], names
PY
logged_at_least "told the user that both versions were kept" 1 || fail "the user was not told both were kept"
quit_app

start_app_with_bridge
listed_is "Brand (unsaved copy):2 Brand:2" || fail "after the relaunch the library holds: $(listed)"
quit_app "after the relaunch"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "palette written in pieces"
