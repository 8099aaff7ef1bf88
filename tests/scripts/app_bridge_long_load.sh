#!/usr/bin/env bash
# Whole-program check: a bridge request that needs the library while the
# launch still reads it. The open of one palette file is held by a
# preloaded library (tests/support/HoldOpen.cpp) until the check lets it go,
# on the thread that reads it, so the rest of the program runs on, as on a
# slow network folder. A palette posted meanwhile waits
# for the library; past its deadline it is answered 503 "the library is
# still being read; try again", while /ping answers throughout, and it is
# not carried out when the library comes in: the library then holds the
# palette on disk alone, and the same request sent again makes its palette.
# Runs on Qt's offscreen platform.
# Usage: app_bridge_long_load.sh <path of tessik> <path of the holding library>.
set -uo pipefail

tessik="${1:?usage: app_bridge_long_load.sh <path of tessik> <holding library>}"
holder="${2:?usage: app_bridge_long_load.sh <path of tessik> <holding library>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

held="7A000000-0000-4000-8000-000000000001"
# A library an earlier launch set up, so the launch reads it ahead.
mkdir -p "$data/palettes" "$data/tokens"
python3 - "$data/palettes" "$held" <<'PY'
import sys
from palettes import palette, swatch, write
write(sys.argv[1], palette(sys.argv[2], "Stored", [swatch("336699", "Stored blue")], sortIndex=0))
PY
file="$data/palettes/$held.json"
[ -f "$file" ] || { fail "the palette file was not written"; finish "bridge during a long load"; }

gate="$root/hold-gate"
touch "$gate"
TESSIK_TEST_HOLD_OPEN="$held.json" TESSIK_TEST_HOLD_GATE="$gate" LD_PRELOAD="$holder" \
  "$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
before_cleanup() { rm -f "$gate"; }
wait_for 30 bridge_up || { fail "the bridge did not answer while the library is read"; cat "$root/app.log"; exit 1; }
holding() { [ -f "$gate.held" ]; }
wait_for 30 holding || { fail "the read of the palette file was not held"; finish "bridge during a long load"; }

# The post waits for the library; /ping is asked meanwhile.
python3 - "$TESSIK_BRIDGE_PORT" >"$root/post.out" 2>&1 <<'PY' &
import http.client, sys
c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=60)
c.request("POST", "/palettes", body='{"name": "Posted early", "swatches": [{"hex": "#ff0000"}]}',
          headers={"Content-Type": "application/json"})
r = c.getresponse()
print(r.status, r.read().decode())
PY
poster=$!
answered() { ! kill -0 "$poster" 2>/dev/null; }
pings=0
while ! answered; do
  bridge GET /ping >/dev/null || fail "/ping was not answered while a post waited for the library"
  pings=$((pings + 1))
  wait_for 1 answered
done
wait "$poster"
echo "post: $(cat "$root/post.out") after $pings pings"
grep -qF '503 {"error":"the library is still being read; try again"}' "$root/post.out" ||
  fail "the post held past its deadline was not answered 503: $(cat "$root/post.out")"
[ "$pings" -ge 2 ] || fail "the post was answered before the program could have waited for the library"

# The library comes in once the held read ends; the refused post left no palette.
rm -f "$gate"
library_in() { bridge GET /palettes | grep -qF '"Stored"'; }
bridge_timeout=30 wait_for 60 library_in || fail "the library never came in"
names="$(bridge GET /palettes | python3 -c 'import json,sys; print(",".join(p["name"] for p in json.load(sys.stdin)))')"
[ "$names" = "Stored" ] || fail "the library after the refused post holds: $names"
palettes_are 1 || fail "palette files after the refused post: $(palette_files)"
bridge POST /palettes '{"name": "Posted early", "swatches": [{"hex": "#ff0000"}]}' >/dev/null ||
  fail "the post sent again was not carried out"
wait_for 10 palettes_are 2 || fail "the post sent again was not written"
still_alive "after the load"
quit_app "after the load"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "bridge during a long load"
