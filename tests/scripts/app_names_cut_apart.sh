#!/usr/bin/env bash
# Whole-program check: names that differ only past the 1,024 units a name
# keeps stay told apart. Two palettes, and two groups of one palette, sent
# through the bridge with such names show different names, also after a
# relaunch.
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

# The names as the program shows them: the top-level palettes' and the groups'.
names_apart() {
  local list id
  list="$(bridge GET /palettes)" || return 1
  id="$(python3 -c 'import json,sys; print([p["id"] for p in json.load(sys.stdin) if p["name"] == "Groups"][0])' <<<"$list")"
  bridge GET "/palettes/$id" | python3 -c '
import json, sys
top = [p["name"] for p in json.loads(sys.argv[1]) if p["name"] != "Groups"]
groups = [g["name"] for g in json.load(sys.stdin)["children"]]
ok = True
for label, names in (("palettes", top), ("groups", groups)):
    print(label, [n[-4:] for n in names], [len(n) for n in names])
    ok = ok and len(names) == 2 and len(set(names)) == 2 and all(len(n) <= 1024 for n in names)
sys.exit(0 if ok else 1)' "$list"
}
names_apart || fail "names the cut made equal are shown alike"
files_are() { [ "$(palette_files)" = 3 ]; }
wait_for 10 files_are || fail "the palettes were not written"
quit_app

start_app_with_bridge
names_apart || fail "after a relaunch, names the cut made equal are shown alike"
quit_app "after the relaunch"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "names the cut made equal"
