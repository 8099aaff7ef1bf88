#!/usr/bin/env bash
# Whole-program check: a palette file linked into a "synced" folder whose
# target goes away while the program runs; a colour added to that palette (a
# tessik://color command) cannot be saved, and the user is told. The target
# comes back changed, holding a swatch another computer added. The retry must
# not write over it: the file keeps the other computer's swatch, a new
# palette "Synced (unsaved copy)" holds the added colour (shown in the library
# window), and the user is told once that both versions were kept, never that
# the changes are on disk now. Saves screenshots of the notice and the window.
# Usage: app_changed_elsewhere.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_changed_elsewhere.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_synced_folder_check

notice=""
# names FILE: the swatch names of a palette file, comma-separated.
names() { python3 -c 'import json,sys; print(",".join(s.get("name", "") for s in json.load(open(sys.argv[1]))["swatches"]))' "$1" 2>/dev/null; }

start_app_with_bridge

synced_palette_gone
shared="$(names "$root/away/brand.json")"

timeout 10 "$tessik" "tessik://color/%2300ff00?palette=$id" || fail "forwarding the colour command failed"
wait_for 15 logged_at_least "told the user that the library cannot be saved" 1 || fail "the user was not told that the edit cannot be saved"

# Back, changed on another computer: a swatch added there, put in place as a
# sync client does (a new file renamed over the path).
python3 - "$root/away/brand.json" "$target" <<'PY' || fail "could not make the other computer's version"
import json, os, sys, uuid
palette = json.load(open(sys.argv[1]))
other = dict(palette["swatches"][0])
other.update({"id": str(uuid.uuid4()).upper(), "name": "Other computer"})
palette["swatches"].append(other)
with open(sys.argv[2] + ".sync-in", "w") as f:
    json.dump(palette, f, indent=2, sort_keys=True)
os.rename(sys.argv[2] + ".sync-in", sys.argv[2])
os.remove(sys.argv[1])
PY

wait_for 90 logged_at_least "told the user that both versions were kept" 1 || fail "the retry did not find the file changed"
copy_written() { grep -l '"Synced (unsaved copy)"' "$data"/palettes/*.json >/dev/null 2>&1; }
wait_for 10 copy_written || fail "no copy of the program's version was written"
[ "$(readlink "$file")" = "$target" ] || fail "the link was replaced: $(ls -l "$file")"
theirs="$(names "$target")"
[ "$theirs" = "$shared,Other computer" ] || fail "the linked file does not hold the other computer's version: $theirs"
copy="$(grep -l '"Synced (unsaved copy)"' "$data"/palettes/*.json 2>/dev/null | head -n 1)"
ours="$(names "$copy")"
case "$ours" in "$shared",*) [ "$ours" != "$theirs" ] ;; *) false ;; esac || fail "the copy does not hold the added colour: $ours"
[ "$(log_count "told the user that the library is saved again")" -eq 0 ] || fail "the user was told the changes are on disk"
[ "$(log_count "told the user that both versions were kept")" -eq 1 ] || fail "the user was told more than once"
if wait_for 10 find_notice; then
  settled_shot "$notice" "$artifacts/changed-elsewhere-notice.png"
  # Counted once the app has handled a later command, past the notices.
  caught_up
  notices="$(named_windows "$app_pid" '^Tessik$' | wc -l)"
  [ "$notices" -eq 1 ] || fail "$notices notice windows are open"
else
  fail "no notice window"
fi

# The copy is in the library the user sees.
timeout 10 "$tessik" "tessik://palette/$(basename "$copy" .json)" || fail "showing the copy failed"
wait_for 10 library_window || fail "the library window did not open"
settled_shot root "$artifacts/changed-elsewhere-library.png"

quit_app
[ "$(names "$target")" = "$theirs" ] || fail "quitting wrote over the linked file: $(names "$target")"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "changed elsewhere"
