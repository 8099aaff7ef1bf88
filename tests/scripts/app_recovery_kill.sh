#!/usr/bin/env bash
# Whole-program check: an edit the program cannot write survives a kill -9.
# A palette file is linked into a "synced" folder whose target then goes
# away, and a colour is added to that palette (a tessik://color command).
# 1. Once the user is told the library cannot be saved, the edit is in the
#    data folder's recovery file already; the program is killed (-9), the
#    target comes back and the next launch brings the edit back into it.
# 2. Again, but another computer changes the target before the relaunch:
#    its version stays in the file and in the palette, the recovered edit
#    comes back beside it as "Synced (unsaved copy)", told in one notice.
# 3. A recovery file that names another library is neither merged nor
#    removed, and the user is told.
# Usage: app_recovery_kill.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_recovery_kill.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_synced_folder_check

notices_shown() { notices | wc -l; }

launch
synced_palette_gone

# --- 1. Refused, killed, relaunched with the target back
told=$(log_count "told the user that the library cannot be saved")
timeout 10 "$tessik" "tessik://color/%2300ff00?palette=$id" || fail "forwarding the colour command failed"
wait_for 15 logged_at_least "told the user that the library cannot be saved" $((told + 1)) || fail "the user was not told"
# Read at once: the file is written before the notice.
[ -f "$data/recovery.json" ] || fail "no recovery file when the user was told: $(ls -A "$data")"
[ "$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["palettes"][0]["swatches"]))' "$data/recovery.json")" = 2 ] ||
  fail "the recovery file does not hold the added colour"
kill_app
mv "$root/away/brand.json" "$target"
launch
wait_for 15 logged_at_least "restored what the library could not save" 1 || fail "the next launch did not restore the edit"
wait_for 10 target_holds 2 || fail "the colour added before the kill is not in the linked file: $(swatches "$target") swatches"
no_recovery() { [ ! -e "$data/recovery.json" ]; }
wait_for 10 no_recovery || fail "the recovery file stayed once all was on disk"
listed_is "Synced:2" || fail "after the relaunch the library holds: $(listed)"
close_notices

# --- 2. The target changed elsewhere between the kill and the relaunch
mv "$target" "$root/away/brand.json"
told=$(log_count "told the user that the library cannot be saved")
timeout 10 "$tessik" "tessik://color/%230000ff?palette=$id" || fail "forwarding the second colour command failed"
wait_for 15 logged_at_least "told the user that the library cannot be saved" $((told + 1)) || fail "the user was not told the second time"
kill_app
# Another computer adds two swatches of its own to the palette meanwhile.
python3 - "$root/away/brand.json" <<'PY'
import json, sys, uuid
path = sys.argv[1]
palette = json.load(open(path))
for n in range(2):
    theirs = dict(palette["swatches"][0])
    theirs["id"] = str(uuid.uuid4()).upper()
    theirs["name"] = "Theirs %d" % n
    palette["swatches"].append(theirs)
json.dump(palette, open(path, "w"))
PY
mv "$root/away/brand.json" "$target"
launch
wait_for 15 logged_at_least "restored what the library could not save" 2 || fail "the next launch did not restore the edit"
wait_for 10 logged_at_least "changed since the edits kept for it were made" 1 || fail "the change elsewhere was not seen"
both() { listed_is "Synced (unsaved copy):3 Synced:4"; }
wait_for 10 both || fail "both versions are not in the library: $(listed)"
target_holds 4 || fail "the other computer's version was written over: $(swatches "$target") swatches"
wait_for 10 no_recovery || fail "the recovery file stayed once all was on disk"
wait_for 10 find_notice || fail "no notice of what came back"
# Counted once the app has handled a later command, past the notices.
caught_up
[ "$(notices_shown)" = 1 ] || fail "told $(notices_shown) times, not once"
[ -n "${notice:-}" ] && settled_shot root "$artifacts/recovery-kept-both.png"
close_notices

# --- 3. Another library's recovery file
quit_app
python3 - "$data/recovery.json" <<'PY'
import json, sys
json.dump({"version": 1, "exportedAt": "2025-01-01T00:00:00Z", "customFormats": [],
           "history": {"entries": [], "limit": 0},
           "palettes": [{"id": "0B0B0B0B-0000-4000-8000-000000000002", "name": "Foreign", "swatches": []}],
           "recovery": {"library": "/home/someone/.local/share/app.tessik", "machine": "another", "seen": {}}},
          open(sys.argv[1], "w"))
PY
cp "$data/recovery.json" "$root/foreign.json"
launch
wait_for 15 logged_at_least "left the recovery file" 1 || fail "another library's recovery file was not told apart"
wait_for 10 find_notice || fail "the user was not told of another library's recovery file"
listed | grep -q Foreign && fail "another library's recovery file was merged: $(listed)"
cmp -s "$data/recovery.json" "$root/foreign.json" || fail "another library's recovery file was changed or removed"

quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "recovery after a kill"
