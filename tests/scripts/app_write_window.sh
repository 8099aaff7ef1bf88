#!/usr/bin/env bash
# Whole-program check: another computer's version of a palette, renamed into
# place by a sync client while the program writes that palette's file (its
# temporary file is there), is never lost. Tried in rounds with a palette of
# 300 swatches and one of 100,000: after every round the palette's file holds
# every version the other computer delivered, and the program's own edits are
# in palettes "Brand (unsaved copy)…"; the user is told once a round. Then a
# delete of the palette after another computer changed its file keeps the
# file (the palette comes back, the user is told) and a sync client's
# conflict copy, while the delete of an unchanged palette removes its file.
# Last, a same-size change written in place with its old times put back is
# seen by the next save. Runs on Qt's offscreen platform.
# Usage: app_write_window.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_write_window.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

# The palette, written by the program itself, so the file is as it writes them.
start_app_with_bridge
bridge POST /palettes '{"name": "Brand", "swatches": [{"hex": "#123456"}]}' >/dev/null || fail "no palette made"
wait_for 10 palettes_are 1 || fail "the palette was not written"
quit_app "after making the palette"
file="$(ls "$data"/palettes/*.json | head -n 1)"
id="$(basename "$file" .json)"

# grow N: the palette's file with N swatches, as another launch left it.
grow() {
  python3 - "$file" "$1" <<'PY'
import json, sys, uuid
path, count = sys.argv[1], int(sys.argv[2])
palette = json.load(open(path))
first = palette["swatches"][0]
palette["swatches"] = [dict(first, id=str(uuid.uuid4()).upper(), name="S%d" % i) for i in range(count)]
json.dump(palette, open(path, "w"), indent=2, sort_keys=True)
PY
}

# names_of FILE: the swatch names of a palette file, one a line.
names_of() { python3 -c 'import json,sys; [print(s.get("name") or "") for s in json.load(open(sys.argv[1]))["swatches"]]' "$1"; }

# copies: "<swatch count>" of each palette file named "Brand (unsaved copy…)", one a line.
copies() {
  python3 - "$data/palettes" <<'PY'
import json, os, sys
for name in sorted(os.listdir(sys.argv[1])):
    if not name.endswith(".json"):
        continue
    try:
        palette = json.load(open(os.path.join(sys.argv[1], name)))
    except Exception:
        continue
    if palette.get("name", "").startswith("Brand (unsaved copy"):
        print(len(palette["swatches"]))
PY
}

# The sync client: once the program's temporary file of the palette is
# there, renames another version into place (the file as it is now, with a
# swatch named as given). Prints "during" when the temporary file was still
# there after the rename (the write or its check under way), else "after".
# Writes $root/watching once it watches.
land_while_writing() { # land_while_writing NAME
  python3 - "$data/palettes" "$id" "$1" "$root/watching" <<'PY'
import json, os, sys, time, uuid
folder, ident, name, ready = sys.argv[1:5]
target = os.path.join(folder, ident + ".json")
prefix = ident + ".json.tessik-save-"
palette = json.load(open(target))
palette["swatches"].append(dict(palette["swatches"][0], id=str(uuid.uuid4()).upper(), name=name))
staged = os.path.join(folder, "." + ident + ".sync-in")
with open(staged, "w") as f:
    json.dump(palette, f, indent=2, sort_keys=True)
open(ready, "w").close()
# Until the temporary file shows, or the program's write has gone in place
# unseen (a small file is written in a blink): then it lands just after.
before = os.stat(target).st_ino
end = time.monotonic() + 30
seen = None
while time.monotonic() < end:
    seen = next((n for n in os.listdir(folder) if n.startswith(prefix)), None)
    if seen or os.stat(target).st_ino != before:
        break
os.rename(staged, target)
print("during" if seen and os.path.exists(os.path.join(folder, seen)) else "after")
PY
}

landed_during=0
rounds_run=0
for size in 300 100000; do
  grow "$size"
  rm -f "$root/app.log"
  start_app_with_bridge
  rounds=3
  [ "$size" -eq 100000 ] && rounds=2
  for round in $(seq 1 "$rounds"); do
    rounds_run=$((rounds_run + 1))
    rm -f "$root/watching"
    land_while_writing "Other $size $round" >"$root/landed.txt" &
    lander=$!
    # A deadline, not a pause: the client reads and writes the whole palette
    # first, which takes long on a busy machine.
    wait_for 120 test -e "$root/watching" || fail "the sync client did not start"
    timeout 10 "$tessik" "tessik://color/%23$(printf '%02x' "$round")a0b0?palette=$id" || fail "the colour command failed"
    wait "$lander"
    [ "$(cat "$root/landed.txt")" = "during" ] && landed_during=$((landed_during + 1))
    # A second edit: a version that landed just after the write is found by
    # the next save, as it would be by any later one.
    timeout 10 "$tessik" "tessik://color/%23$(printf '%02x' "$round")c0d0?palette=$id" || fail "the colour command failed"
    wait_for 60 logged_at_least "told the user that both versions were kept" "$round" ||
      fail "$size swatches, round $round: the user was not told that both versions were kept"
    made() { [ "$(copies | wc -l)" -ge "$round" ]; }
    wait_for 60 made || fail "$size swatches, round $round: no copy of the program's version"
  done
  quit_app "with $size swatches"
  # Every version the other computer delivered is in the palette's file.
  others="$(names_of "$file" | grep -c "^Other $size ")"
  [ "$others" -eq "$rounds" ] || fail "$size swatches: $others of $rounds other versions in the file"
  [ "$(log_count "told the user that both versions were kept")" -eq "$rounds" ] ||
    fail "$size swatches: told $(log_count "told the user that both versions were kept") times in $rounds rounds"
  # Every copy holds the palette and at least the round's first edit.
  while read -r count; do
    [ "$count" -gt "$size" ] || fail "$size swatches: a copy holds $count swatches"
  done < <(copies | tail -n "$rounds")
  ls "$data"/palettes | grep -q tessik-save && fail "$size swatches: a temporary file was left"
  # The next size starts from the palette alone.
  python3 - "$data/palettes" "$id" <<'PY'
import os, sys
for name in os.listdir(sys.argv[1]):
    if name.endswith(".json") and name != sys.argv[2] + ".json":
        os.remove(os.path.join(sys.argv[1], name))
PY
done
echo "$landed_during of $rounds_run versions landed while the program wrote"
# With 100,000 swatches a write takes long enough to be met every time.
[ "$landed_during" -ge 2 ] || fail "only $landed_during versions landed while the program wrote"

# Deletes: a sync client's conflict copy of the palette, then another
# version of the palette itself, delivered after the launch read it.
grow 300
rm -f "$root/app.log"
start_app_with_bridge
bridge POST /palettes '{"name": "Plain", "swatches": [{"hex": "#654321"}]}' >/dev/null || fail "no second palette made"
wait_for 10 palettes_are 2 || fail "the second palette was not written"
plain="$(ls "$data"/palettes/*.json | grep -v "$id" | head -n 1)"
conflict="$data/palettes/$id (conflict).json"
cp "$file" "$conflict"
python3 - "$file" <<'PY'
import json, os, sys, uuid
palette = json.load(open(sys.argv[1]))
palette["swatches"].append(dict(palette["swatches"][0], id=str(uuid.uuid4()).upper(), name="Other delete"))
with open(sys.argv[1] + ".sync-in", "w") as f:
    json.dump(palette, f, indent=2, sort_keys=True)
os.rename(sys.argv[1] + ".sync-in", sys.argv[1])
PY
bridge DELETE "/palettes/$id" >/dev/null || fail "the delete was not answered"
bridge DELETE "/palettes/$(basename "$plain" .json)" >/dev/null || fail "the second delete was not answered"
wait_for 20 logged_at_least "told the user that a palette deleted here was kept" 1 ||
  fail "the user was not told that the deleted palette was kept"
back() { bridge GET "/palettes/$id" >/dev/null; }
wait_for 10 back || fail "the palette changed elsewhere did not come back"
gone() { [ ! -e "$plain" ]; }
wait_for 10 gone || fail "the unchanged palette's file was not removed"
quit_app "after the deletes"
names_of "$file" | grep -qx "Other delete" || fail "the file changed elsewhere lost its version"
[ -e "$conflict" ] || fail "the conflict copy was removed"
ls -a "$data"/palettes | grep -q "tessik-delete" && fail "a file moved aside for a delete was left"

# Another computer's version written in place, the same size, with the old
# times put back (as `cp -p` or `touch -r` leave it): the next save still
# sees it, keeps it and puts the program's edit beside it.
rm -f "$root/app.log"
start_app_with_bridge
# The program has read the file before it changes.
read_in() { bridge GET "/palettes/$id" | grep -q '"S1"'; }
wait_for 20 read_in || fail "the palette was not read"
python3 - "$file" <<'PY' || fail "could not change the file in place"
import os, sys
path = sys.argv[1]
before = os.stat(path)
data = open(path, "rb").read()
assert data.count(b'"S1"') == 1, "no single swatch S1"
with open(path, "r+b") as f:
    f.write(data.replace(b'"S1"', b'"T1"'))
os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
after = os.stat(path)
assert (after.st_size, after.st_mtime_ns) == (before.st_size, before.st_mtime_ns)
PY
timeout 10 "$tessik" "tessik://color/%23abcdef?palette=$id" || fail "the colour command failed"
wait_for 60 logged_at_least "told the user that both versions were kept" 1 ||
  fail "a same-size change with its old times put back was not seen"
quit_app "after the same-size change"
# grep -c reads every name (grep -q would stop the writer early under pipefail).
[ "$(names_of "$file" | grep -cx "T1")" -eq 1 ] || fail "the same-size change was written over"
[ "$(copies | wc -l)" -ge 1 ] || fail "no copy holds the program's edit after the same-size change"

[ "$failures" -gt 0 ] && tail -n 40 "$root/app.log"
finish "write window"
