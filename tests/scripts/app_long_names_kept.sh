#!/usr/bin/env bash
# Whole-program check: names at and past the bound, through launches.
#  - A palette named 1,024 characters (the bound) with another version of it
#    left under a save's temporary name, as a kill -9 leaves it: after the
#    next launch the library holds the original and a copy whose name
#    differs from it, fits the bound and is the one the user is told of;
#    and nothing is said of names being shortened (none was).
#  - A palette named 1,100 characters: the first launch tells the user that
#    a name was shortened, naming the palette; the second, with the file
#    untouched, says nothing more.
# Runs on Qt's offscreen platform.
# Usage: app_long_names_kept.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_long_names_kept.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

at_bound="$(python3 -c 'print("L" * 1024)')"
start_app_with_bridge
bridge POST /palettes "{\"name\": \"$at_bound\", \"swatches\": [{\"hex\": \"#123456\", \"name\": \"Ours\"}]}" >/dev/null ||
  fail "no palette made"
wait_for 10 palettes_are 1 || fail "the palette was not written"
quit_app "after making the palette"

file="$(ls "$data"/palettes/*.json | head -n 1)"
# What a kill left: another computer's version, swapped out by a save's exchange.
python3 - "$file" "$file.tessik-save-Ab12Cd" <<'PY'
import json, sys
palette = json.load(open(sys.argv[1]))
palette["swatches"][0]["name"] = "Other computer"
json.dump(palette, open(sys.argv[2], "w"))
PY

# names: every palette's name on disk as "<length>:<first 8>…<last 16>", sorted.
names() {
  python3 - "$data/palettes" <<'PY'
import json, os, sys
rows = []
for name in os.listdir(sys.argv[1]):
    if name.endswith(".json") and not name.startswith("."):
        n = json.load(open(os.path.join(sys.argv[1], name)))["name"]
        rows.append("%d:%s…%s" % (len(n), n[:8], n[-16:]))
print(" ".join(sorted(rows)))
PY
}
start_app_with_bridge
expected="1024:LLLLLLLL…L (unsaved copy) 1024:LLLLLLLL…LLLLLLLLLLLLLLLL"
[ "$(names)" = "$expected" ] || fail "the library files: $(names)"
listed_names="$(bridge GET /palettes | python3 -c 'import json,sys; print(" ".join(sorted("%d:%s" % (len(p["name"]), p["name"][-16:]) for p in json.load(sys.stdin))))')"
[ "$listed_names" = "1024:L (unsaved copy) 1024:LLLLLLLLLLLLLLLL" ] || fail "the library lists: $listed_names"
wait_for 10 logged_at_least "told the user that both versions were kept" 1 || fail "the user was not told"
# Alerts quote a long name by its first 40 and last 20 characters: the end
# is the copy's own (1,009 L and " (unsaved copy)"), not the original's.
copy_name="$(python3 -c 'n = "L" * 1009 + " (unsaved copy)"; print(n[:40] + "\u2026" + n[-20:])')"
grep -qF "told the user that both versions were kept: “$copy_name”" "$root/app.log" ||
  fail "the notice did not name the copy the library holds"
quit_app "after the launch with the leftover"
[ "$(log_count "were shortened")" -eq 0 ] || fail "the user was told of names shortened, though none was"

# A name past the bound, in a file of its own: told once.
python3 - "$file" "$data/palettes/7E000000-0000-4000-8000-0000000000AA.json" <<'PY'
import json, sys
palette = json.load(open(sys.argv[1]))
palette["id"] = "7E000000-0000-4000-8000-0000000000AA"
palette["name"] = "Long " + "N" * 1095
for s in palette["swatches"]:
    s["id"] = "7E000000-0000-4000-8000-0000000000AB"
json.dump(palette, open(sys.argv[2], "w"))
PY
long_bytes="$(sha256sum <"$data/palettes/7E000000-0000-4000-8000-0000000000AA.json")"
rm -f "$root/app.log"
start_app_with_bridge
wait_for 10 logged_at_least "names read at launch were shortened" 1 || fail "the first launch did not tell"
quit_app "after the first launch with the long name"
[ "$(sha256sum <"$data/palettes/7E000000-0000-4000-8000-0000000000AA.json")" = "$long_bytes" ] ||
  fail "the file with the long name was written"
rm -f "$root/app.log"
start_app_with_bridge
bridge GET /palettes >/dev/null || fail "the library did not answer"
quit_app "after the second launch"
[ "$(log_count "names read at launch were shortened: ")" -eq 0 ] || fail "the second launch told again"
grep -q "as the user was told before" "$root/app.log" || fail "the second launch did not read what was told"

[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "long names kept"
