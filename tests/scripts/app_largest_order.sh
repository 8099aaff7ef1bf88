#!/usr/bin/env bash
# Whole-program check: a palette file another program wrote with the
# largest 64-bit number as its order of making ("createdOrder"). The
# palettes made after it come after it, in the order made, in the running
# program and after a relaunch alike: no order given after it overflows.
# Runs on Qt's offscreen platform. Usage: app_largest_order.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_largest_order.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check
mkdir -p "$data/palettes"
python3 - "$data/palettes" <<'PY'
import sys
from palettes import palette, swatch, new_id, write
write(sys.argv[1],
      palette(new_id(), "Made before", [swatch("102030")], createdAt="2024-01-01T00:00:00Z",
              createdOrder=1704067200000000),
      palette(new_id(), "Far", [swatch("405060")], createdAt="2024-02-01T00:00:00Z",
              createdOrder=9223372036854775807))
PY

make() { bridge POST /palettes "{\"name\": \"$1\", \"swatches\": [{\"hex\": \"#708090\"}]}" >/dev/null || fail "no palette $1"; }
order() { bridge GET /palettes | python3 -c 'import json,sys; print(" ".join(p["name"] for p in json.load(sys.stdin)))'; }
files_are() { [ "$(palette_files)" = "$1" ]; }

start_app_with_bridge
[ "$(order)" = "Made before Far" ] || fail "the launch shows another order: $(order)"
make Next
make Later
wait_for 10 files_are 4 || fail "the palettes were not written"
[ "$(order)" = "Made before Far Next Later" ] || fail "the running program shows another order: $(order)"
quit_app "the first run"

start_app_with_bridge
[ "$(order)" = "Made before Far Next Later" ] || fail "after a relaunch the order is: $(order)"
make Last
[ "$(order)" = "Made before Far Next Later Last" ] || fail "a palette made after the relaunch shows: $(order)"
quit_app "the second run"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "largest order of making"
