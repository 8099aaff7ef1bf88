#!/usr/bin/env bash
# Whole-program check: the data folder renamed while the program runs (a
# user moving it into a synced folder). Later launches, a URL command and a
# plain one, reach the running program: no second program starts, no empty
# library is made under the old name, the running program's socket stays
# its own, the colour lands in the library the user sees, and the user is
# told where the folder went, and again when it is back.
# Runs on Qt's offscreen platform. Usage: app_moved_library.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_moved_library.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
make_scratch
isolate_app_home "$root" offscreen
enable_bridge
data="$TESSIK_DATA_DIR"
mkdir -p "$root/synced"

# The programs of this binary that run on this data folder (other checks may
# run the same binary beside this one).
instances() {
  local pid count=0
  for pid in $(pgrep -u "$(id -u)" -x tessik); do
    [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$tessik")" ] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "TESSIK_DATA_DIR=$data" && count=$((count + 1))
  done
  echo "$count"
}
socket_inode() { stat -c %i "$XDG_RUNTIME_DIR"/app.tessik-*.socket 2>/dev/null; }

start_app_with_bridge
wait_for 10 socket_ready || fail "the app does not listen for later launches"
bridge POST /palettes '{"name": "Moved", "swatches": [{"hex": "#010203"}]}' >/dev/null || fail "no palette made"
id="$(bridge GET /palettes | python3 -c 'import json,sys; print([p["id"] for p in json.load(sys.stdin) if p["name"] == "Moved"][0])')"
written() { [ -f "$data/palettes/$id.json" ]; }
wait_for 10 written || fail "the palette was not written"
listening="$(socket_inode)"

mv "$data" "$root/synced/data"
moved_to="$(readlink -f "$root/synced/data")"
told_moved() { grep -F "told the user that the library folder left its place" "$root/app.log" | grep -qF "moved to “$moved_to”"; }
wait_for 10 told_moved || fail "the rename alone was not told"

# A URL command and a plain launch, each with the folder away.
timeout 20 "$tessik" "tessik://color/%23123456?palette=$id" >"$root/launch.out" 2>&1 ||
  fail "the URL command was not delivered: $(cat "$root/launch.out")"
timeout 20 "$tessik" >>"$root/launch.out" 2>&1 || fail "the plain launch was not delivered: $(cat "$root/launch.out")"
handled() { grep -q "handling tessik://color/%23123456" "$root/app.log"; }
wait_for 10 handled || fail "the running program did not get the command"
[ ! -e "$data" ] || fail "a launch made a new library folder at $data"
[ "$(instances)" = 1 ] || fail "$(instances) programs run on the library"
[ "$(socket_inode)" = "$listening" ] || fail "the running program's socket was replaced"
kill -0 "$app_pid" 2>/dev/null || fail "the running program ended"
listed_is "Moved:2" || fail "the colour is not in the running program's library: $(listed)"
[ "$(grep -c "told the user that the library folder left its place" "$root/app.log")" = 1 ] ||
  fail "the move was not told exactly once"

# Put back, the folder is told to be in its place again, and saves land there.
mv "$root/synced/data" "$data"
wait_for 10 told_folder_back || fail "the return was not told"
timeout 20 "$tessik" "tessik://color/%23abcdef?palette=$id" || fail "the URL command after the return was not delivered"
has_three() { [ "$(swatches "$data/palettes/$id.json")" = 3 ]; }
wait_for 90 has_three || fail "the palette's file did not get the colours: $(swatches "$data/palettes/$id.json")"
[ "$(instances)" = 1 ] || fail "$(instances) programs run on the library after the return"

quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "library folder moved while running"
