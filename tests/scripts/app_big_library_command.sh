#!/usr/bin/env bash
# Whole-program check of a URL command sent by a later launch while the
# running instance takes in a big library (4 palettes of 150,000 swatches,
# about 100 MB of JSON, with the colour dock showing all four): the launch
# hears at once that its command was taken and exits 0, and the colour is
# added to the palette exactly once, after the library is in.
# Usage: app_big_library_command.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_big_library_command.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools python3
make_scratch
isolate_app_home "$root" offscreen
mkdir -p "$TESSIK_DATA_DIR/palettes" "$TESSIK_DATA_DIR/tokens"

# The library as the store reads it; the first palette's id is the target of the command.
target="$(python3 - "$TESSIK_DATA_DIR/palettes" "$prefs" <<'PY'
import json, random, sys
folder, prefs = sys.argv[1], sys.argv[2]
rng = random.Random(11)
def uid():
    h = "%032X" % rng.getrandbits(128)
    return "%s-%s-4%s-A%s-%s" % (h[:8], h[8:12], h[13:16], h[17:20], h[20:])
ids = []
for p in range(4):
    pid = uid()
    ids.append(pid)
    swatches = ",".join(
        '{"color":{"alpha":1,"lb":%.4f,"lg":%.4f,"lr":%.4f,"source":"sRGB"},"createdAt":"2025-01-02T03:04:05Z",'
        '"id":"%s","name":"","note":""}' % (rng.random(), rng.random(), rng.random(), uid()) for _ in range(150000))
    with open("%s/%s.json" % (folder, pid), "w") as f:
        f.write('{"children":[],"createdAt":"2025-01-02T03:04:05Z","id":"%s","name":"Palette %d","note":"",'
                '"sortIndex":%d,"swatches":[%s],"updatedAt":"2025-01-02T03:04:05Z"}' % (pid, p, p, swatches))
# A later launch with the dock on all four palettes, so views rebuild on the hand-over.
json.dump({"hasCompletedOnboarding": {"boolean": True}, "migratedBundleID": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True}, "dockEnabled": {"boolean": True},
           "dockPaletteIDs": {"array": [{"text": i} for i in ids]}}, open(prefs, "w"))
print(ids[0])
PY
)"
[ -n "$target" ] || { echo "the library could not be made"; exit 1; }

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 60 socket_ready || { fail "the app did not listen"; cat "$root/app.log"; exit 1; }
# At once, while the library is still being read and then taken in.
"$tessik" "tessik://color/%23ff8800?palette=$target" 2>"$root/launch.err"
status=$?
[ "$status" = 0 ] || fail "the launch exited $status: $(cat "$root/launch.err")"

handled() { grep -q "handling tessik://color/%23ff8800" "$root/app.log"; }
wait_for 120 handled || fail "the command was not carried out"
quit_app "with the big library"
python3 - "$TESSIK_DATA_DIR/palettes/$target.json" <<'PY' || fail "the colour is not in the palette exactly once"
import json, sys
swatches = json.load(open(sys.argv[1]))["swatches"]
added = [s for s in swatches if abs(s["color"]["lr"] - 1) < 1e-6 and s["color"]["lb"] < 1e-6]
assert len(swatches) == 150001 and len(added) == 1 and swatches[-1] is added[0], (len(swatches), len(added))
PY
[ "$(grep -c "handling tessik://color/%23ff8800" "$root/app.log")" = 1 ] || fail "the command ran more than once"

finish "big library command"
