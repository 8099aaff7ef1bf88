#!/usr/bin/env bash
# Whole-program check: what a kill -9 leaves beside the library's files,
# with another computer's version in it, is in the library after the next
# launch, never removed or left hidden:
#  - a save exchanges its new version with the file in place and then
#    compares what came out; killed between the two, what came out (another
#    computer's version) stands under the save's temporary name, unmarked.
#    Here that state is written on disk as the kill leaves it, for a plain
#    palette and for one linked into a synced folder, then the program starts;
#  - a delete moves the file to a hidden name first; killed there, and
#    another version landing under the palette's name before the next start,
#    the hidden file holds the version moved aside (written here as well);
#  - a user's text file that merely looks like a moved-aside delete is left
#    as it is, and takes no palette's name.
# Each version found comes in as "<name> (unsaved copy)" with the other
# computer's swatch, the user is told once, the files in place are as they
# were, and a second launch finds nothing more to tell. Runs on Qt's
# offscreen platform.
# Usage: app_leftovers_kept.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_leftovers_kept.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check
mkdir -p "$root/synced"

start_app_with_bridge
for name in Brand Synced Print; do
  bridge POST /palettes "{\"name\": \"$name\", \"swatches\": [{\"hex\": \"#123456\", \"name\": \"Ours\"}]}" >/dev/null ||
    fail "no palette $name made"
done
wait_for 10 palettes_are 3 || fail "the palettes were not written"
quit_app "after making the palettes"

brand="$(file_of Brand)"; synced="$(file_of Synced)"; print="$(file_of Print)"
[ -n "$brand" ] && [ -n "$synced" ] && [ -n "$print" ] || { fail "the palette files were not found"; exit 1; }
# The palette "Synced" lives in a synced folder, behind a link.
target="$root/synced/synced.json"
mv "$synced" "$target" && ln -s "$target" "$synced"

# other_version FILE TO: FILE's palette with its swatch renamed "Other
# computer", written to TO, as another computer's version of it.
other_version() {
  python3 - "$1" "$2" <<'PY'
import json, sys
palette = json.load(open(sys.argv[1]))
palette["swatches"][0]["name"] = "Other computer"
json.dump(palette, open(sys.argv[2], "w"), indent=2, sort_keys=True)
PY
}
# What the kills left: see the header.
other_version "$brand" "$brand.tessik-save-Ab12Cd"
other_version "$target" "$target.tessik-save-Cd34Ef"
print_id="$(basename "$print" .json)"
other_version "$print" "$data/palettes/.$print_id.json.tessik-delete-Xy12Zz"
note_id="$(python3 -c 'import uuid; print(str(uuid.uuid4()).upper())')"
note="$data/palettes/.$note_id.json.tessik-delete-Nn34Pq"
printf 'my note\n' >"$note"
in_place="$(cat "$brand" "$target" "$print" | sha256sum)"

rm -f "$root/app.log"
start_app_with_bridge
# listed_swatch: "name:first swatch name" of every palette, sorted.
listed_swatch() {
  python3 - "$data/palettes" <<'PY'
import json, os, sys
rows = []
for name in os.listdir(sys.argv[1]):
    path = os.path.join(sys.argv[1], name)
    if name.endswith(".json") and not name.startswith("."):
        palette = json.load(open(path))
        rows.append("%s:%s" % (palette["name"], palette["swatches"][0].get("name", "")))
print(" ".join(sorted(rows)))
PY
}
expected="Brand (unsaved copy):Other computer Brand:Ours Print (unsaved copy):Other computer Print:Ours Synced (unsaved copy):Other computer Synced:Ours"
[ "$(listed_swatch)" = "$expected" ] || fail "the library files: $(listed_swatch)"
names="$(bridge GET /palettes | python3 -c 'import json,sys; print(",".join(sorted(p["name"] for p in json.load(sys.stdin))))')"
[ "$names" = "Brand,Brand (unsaved copy),Print,Print (unsaved copy),Synced,Synced (unsaved copy)" ] ||
  fail "the library lists: $names"
wait_for 10 logged_at_least "told the user that both versions were kept" 1 || fail "the user was not told"
[ "$(cat "$brand" "$target" "$print" | sha256sum)" = "$in_place" ] || fail "a file in place changed"
[ "$(readlink "$synced")" = "$target" ] || fail "the link was replaced: $(ls -l "$synced")"
left="$(ls -A "$data/palettes" "$root/synced" | grep -E 'tessik-(save|delete)-' | grep -v "^$(basename "$note")\$")"
[ -z "$left" ] || fail "left over: $left"
[ "$(cat "$note" 2>/dev/null)" = "my note" ] || fail "the user's file was changed or removed"
[ -e "$data/palettes/$note_id.json" ] && fail "the user's file took a palette's name"
quit_app "after the first launch"
[ "$(log_count "told the user that both versions were kept")" -eq 1 ] || fail "the user was told more than once"

# A second launch: the same library, nothing more to tell.
rm -f "$root/app.log"
start_app_with_bridge
names_again="$(bridge GET /palettes | python3 -c 'import json,sys; print(",".join(sorted(p["name"] for p in json.load(sys.stdin))))')"
[ "$names_again" = "$names" ] || fail "after a restart the library lists: $names_again"
quit_app "after the second launch"
[ "$(log_count "told the user that both versions were kept")" -eq 0 ] || fail "the second launch told the user again"
[ "$(cat "$note" 2>/dev/null)" = "my note" ] || fail "the user's file was changed or removed at the second launch"

[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "leftovers kept"
