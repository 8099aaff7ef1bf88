#!/usr/bin/env bash
# Whole-program check: names that differ only past the 1,024 units a name
# keeps stay told apart. Two palettes, two groups of one palette and two
# swatches of one palette sent through the bridge with such names show
# different names, also after a relaunch; so do two palette files, and two
# swatches of one file, written by another machine or an older version and
# read at launch.
# Runs on Qt's offscreen platform. Usage: app_names_cut_apart.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_names_cut_apart.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

stem="$(printf 'n%.0s' $(seq 1024))"
start_app_with_bridge
for tail in a b; do
  bridge POST /palettes "{\"name\": \"${stem}${tail}\", \"swatches\": [{\"hex\": \"#102030\"}]}" >/dev/null ||
    fail "no palette ${tail}"
done
bridge POST /palettes "{\"name\": \"Groups\", \"groups\": [
  {\"name\": \"${stem}a\", \"swatches\": [{\"hex\": \"#112233\"}]},
  {\"name\": \"${stem}b\", \"swatches\": [{\"hex\": \"#445566\"}]}]}" >/dev/null || fail "no palette of groups"
bridge POST /palettes "{\"name\": \"Swatches\", \"swatches\": [
  {\"hex\": \"#112233\", \"name\": \"${stem}a\"}, {\"hex\": \"#445566\", \"name\": \"${stem}b\"}]}" >/dev/null ||
  fail "no palette of swatches"

# apart LIST: whether the names (a JSON list) are two, differ and fit the
# bound; prints their ends and lengths.
apart='
def apart(label, names):
    print(label, [n[-4:] for n in names], [len(n) for n in names])
    return len(names) == 2 and len(set(names)) == 2 and all(len(n) <= 1024 for n in names)
'
# The names as the program shows them: the top-level palettes' whose names
# start with `first` (n from the bridge, m from the files), the groups of
# "Groups" and the swatches of "Swatches" (of "Written" from the files).
names_apart() { # names_apart FIRST GROUPS SWATCHES
  local list groups swatches
  list="$(bridge GET /palettes)" || return 1
  id_of() { python3 -c 'import json,sys; print([p["id"] for p in json.load(sys.stdin) if p["name"] == sys.argv[1]][0])' "$1" <<<"$list"; }
  groups="$(bridge GET "/palettes/$(id_of "$2")")" || return 1
  swatches="$(bridge GET "/palettes/$(id_of "$3")")" || return 1
  python3 -c "$apart"'
import json, sys
top = [p["name"] for p in json.loads(sys.argv[1]) if p["name"].startswith(sys.argv[2] * 8)]
groups = [g["name"] for g in json.loads(sys.argv[3])["children"]]
swatches = [s["name"] for s in json.loads(sys.argv[4])["swatches"]]
ok = apart("palettes", top)
ok = apart("groups", groups) and ok
ok = apart("swatches", swatches) and ok
sys.exit(0 if ok else 1)' "$list" "$1" "$groups" "$swatches"
}
names_apart n Groups Swatches || fail "names the cut made equal are shown alike"
files_are() { [ "$(palette_files)" = 4 ]; }
wait_for 10 files_are || fail "the palettes were not written"
quit_app

start_app_with_bridge
names_apart n Groups Swatches || fail "after a relaunch, names the cut made equal are shown alike"
quit_app "after the relaunch"

# Files as another machine or an older version wrote them, whole names past
# the bound: two palettes, and a palette of two swatches.
python3 - "$data/palettes" <<'PY'
import sys
from palettes import new_id, palette, swatch, write
stem = "m" * 1024
write(sys.argv[1],
      palette(new_id(), stem + "a", [swatch("102030")]),
      palette(new_id(), stem + "b", [swatch("203040")]),
      palette(new_id(), "Written", [swatch("112233", stem + "a"), swatch("445566", stem + "b")]))
PY
start_app_with_bridge
names_apart m Groups Written || fail "palette files whose names the cut made equal are shown alike"
quit_app "after the launch with the written files"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "names the cut made equal"
