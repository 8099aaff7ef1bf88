#!/usr/bin/env bash
# Whole-program check of a later launch on a big library (80 palettes of 1,000
# swatches, about 30 MB of JSON) with a tray host: the tray icon's glyph is
# drawn, the bridge answers, and a URL command and a bridge palette sent the
# moment the program answers, while the library may still be read, both take
# effect on the loaded library and reach the disk.
# Usage: app_big_library_launch.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: app_big_library_launch.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: app_big_library_launch.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools trayer xdotool xwininfo import python3
mkdir -p "$artifacts"
pids=()
before_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
make_scratch
isolate_app_home "$root"
enable_bridge
# A big library takes a while to list.
bridge_timeout=30
mkdir -p "$TESSIK_DATA_DIR/palettes" "$TESSIK_DATA_DIR/tokens"

# The library as the store writes it; the first palette's id is the target of the URL command.
target="$(python3 - "$TESSIK_DATA_DIR/palettes" <<'PY'
import json, random, sys, uuid
rng = random.Random(3)
first = None
for p in range(80):
    pid = str(uuid.UUID(int=rng.getrandbits(128), version=4)).upper()
    first = first or pid
    swatches = [{"color": {"alpha": 1, "lb": rng.random(), "lg": rng.random(), "lr": rng.random(), "source": "sRGB"},
                 "createdAt": "2025-01-02T03:04:05Z", "id": str(uuid.UUID(int=rng.getrandbits(128), version=4)).upper(),
                 "name": "", "note": ""} for _ in range(1000)]
    palette = {"children": [], "createdAt": "2025-01-02T03:04:05Z", "id": pid, "name": "Palette %d" % p, "note": "",
               "sortIndex": p, "swatches": swatches, "updatedAt": "2025-01-02T03:04:05Z"}
    with open("%s/%s.json" % (sys.argv[1], pid), "w") as f:
        json.dump(palette, f, indent=4, sort_keys=True)
print(first)
PY
)"


trayer --edge top --align right --widthtype request --height 24 --SetDockType true --transparent false >/dev/null 2>&1 &
pids+=("$!")
wait_for 10 tray_host_up || fail "the tray host did not start"
start_app_with_bridge
# At once: a colour for the first palette by URL command, a palette by the bridge.
"$tessik" "tessik://color/%23ff8800?palette=$target" || fail "the URL command was not taken"
posted="$(bridge POST /palettes '{"name": "Posted", "swatches": [{"hex": "#00ff00"}]}')" ||
  fail "the bridge palette was not taken: $posted"

if wait_for 10 has_tray_icon; then
  read -r ix iy iw ih <<<"$(geometry "$(tray_icon "$app_pid")")"
  wait_for 5 light_glyph_shown || fail "the tray icon's glyph is not drawn"
  import -window root -crop 120x40+$((ix - 60))+0 "$artifacts/big-library-tray-glyph.png"
else
  fail "no tray icon appeared"
fi

# Both on the loaded library: the list holds every stored palette and the posted one.
all_listed() { [ "$(bridge GET /palettes | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')" = 81 ]; }
wait_for 20 all_listed || fail "the palette list does not hold the 80 stored palettes and the posted one"
quit_app "with the big library"
python3 - "$TESSIK_DATA_DIR/palettes" "$target" <<'PY' || fail "the URL command's colour or the posted palette is not on disk"
import glob, json, sys
folder, target = sys.argv[1], sys.argv[2]
first = json.load(open("%s/%s.json" % (folder, target)))
assert len(first["swatches"]) == 1001, len(first["swatches"])
c = first["swatches"][-1]["color"]
assert abs(c["lr"] - 1) < 1e-6 and c["lb"] < 1e-6, c
names = [json.load(open(p))["name"] for p in glob.glob(folder + "/*.json")]
assert len(names) == 81 and "Posted" in names, len(names)
PY

finish "big library launch"
