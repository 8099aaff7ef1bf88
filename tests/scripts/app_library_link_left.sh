#!/usr/bin/env bash
# Whole-program check: the data folder moved while the program runs and a
# link left at its old place to its new one. The link is the library: later
# launches through it (a URL command and a plain one) hand over to the
# running program at once, and the colour lands in the library's file.
# Runs on Qt's offscreen platform. Usage: app_library_link_left.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_library_link_left.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

start_app_with_bridge
wait_for 10 socket_ready || fail "the app does not listen for later launches"
bridge POST /palettes '{"name": "Linked", "swatches": [{"hex": "#010203"}]}' >/dev/null || fail "no palette made"
id="$(bridge GET /palettes | python3 -c 'import json,sys; print([p["id"] for p in json.load(sys.stdin) if p["name"] == "Linked"][0])')"
written() { [ -f "$data/palettes/$id.json" ]; }
wait_for 10 written || fail "the palette was not written"

mv "$data" "$root/moved"
ln -s "$root/moved" "$data"
timeout 20 "$tessik" "tessik://color/%23123456?palette=$id" >"$root/launch.out" 2>&1 ||
  fail "the URL command through the link was not handed over: $(cat "$root/launch.out")"
timeout 20 "$tessik" >>"$root/launch.out" 2>&1 ||
  fail "the plain launch through the link was not handed over: $(cat "$root/launch.out")"
has_two() { [ "$(swatches "$root/moved/palettes/$id.json")" = 2 ]; }
wait_for 30 has_two || fail "the colour did not land: $(swatches "$root/moved/palettes/$id.json") swatches"
kill -0 "$app_pid" 2>/dev/null || fail "the running program ended"
quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "link left at the library's old place"
