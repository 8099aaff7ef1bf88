#!/usr/bin/env bash
# Whole-program check of what the library keeps on disk:
#  - five palettes posted through the bridge within one second come back in
#    the order posted after a restart;
#  - a save keeps the palette file's user attributes (a sync client keeps
#    its ids there);
#  - a delete in a palettes folder that cannot change (read-only) answers
#    the bridge an error, keeps the palette listed, tells the user, and the
#    palette is there after a restart.
# Runs on Qt's offscreen platform.
# Usage: app_store_keeps.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_store_keeps.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

# The palettes folder read-only: immutable for root, whom permission bits do
# not stop; without write permission for anyone else.
freeze() {
  if [ "$(id -u)" -eq 0 ]; then chattr +i "$data/palettes"; else chmod a-w "$data/palettes"; fi
}
thaw() {
  if [ "$(id -u)" -eq 0 ]; then chattr -i "$data/palettes"; else chmod u+w "$data/palettes"; fi
}
before_cleanup() { [ -d "$data/palettes" ] && thaw 2>/dev/null; }
[ "$(id -u)" -ne 0 ] || require_tools chattr

listed_names() { bridge GET /palettes | python3 -c 'import json,sys; print(",".join(p["name"] for p in json.load(sys.stdin)))'; }
listed_ids() { bridge GET /palettes | python3 -c 'import json,sys; print("\n".join(p["id"] for p in json.load(sys.stdin)))'; }

start_app_with_bridge
# One burst, well within a second.
python3 - "$TESSIK_BRIDGE_PORT" <<'PY' || fail "the burst of posts failed"
import http.client, json, sys
for i in range(5):
    c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=5)
    c.request("POST", "/palettes", body=json.dumps({"name": "Burst %d" % i, "swatches": [{"hex": "#102030"}]}),
              headers={"Content-Type": "application/json"})
    assert c.getresponse().status == 200
PY
posted="Burst 0,Burst 1,Burst 2,Burst 3,Burst 4"
[ "$(listed_names)" = "$posted" ] || fail "the library lists: $(listed_names)"
wait_for 10 palettes_are 5 || fail "the palettes were not written"
quit_app "after the burst"

rm -f "$root/app.log"
start_app_with_bridge
[ "$(listed_names)" = "$posted" ] || fail "after a restart the library lists: $(listed_names)"

# A save keeps the file's user attributes.
first="$(listed_ids | head -n 1)"
file="$data/palettes/$first.json"
python3 -c 'import os,sys; os.setxattr(sys.argv[1], "user.sync.id", b"abc-123")' "$file" ||
  skip "no user attributes on this file system"
before="$(stat -c %i "$file")"
timeout 10 "$tessik" "tessik://color/%23ff8800?palette=$first" || fail "the colour command failed"
replaced() { [ "$(stat -c %i "$file")" != "$before" ]; }
wait_for 10 replaced || fail "the palette's file was not saved"
attr="$(python3 -c 'import os,sys; print(os.getxattr(sys.argv[1], "user.sync.id").decode())' "$file" 2>&1)"
[ "$attr" = "abc-123" ] || fail "the save dropped the user attribute: $attr"

# A delete the disk refuses.
second="$(listed_ids | sed -n 2p)"
freeze || skip "the palettes folder cannot be made read-only"
answer="$(python3 - "$TESSIK_BRIDGE_PORT" "$second" <<'PY'
import http.client, sys
c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=5)
c.request("DELETE", "/palettes/" + sys.argv[2])
r = c.getresponse()
print(r.status, r.read().decode())
PY
)"
thaw
case "$answer" in 500\ *could\ not\ delete\ the\ palette*) ;; *) fail "the bridge answered: $answer" ;; esac
[ "$(listed_names)" = "$posted" ] || fail "after the refused delete the library lists: $(listed_names)"
wait_for 10 logged_at_least "told the user that a palette could not be deleted" 1 || fail "the user was not told"
[ -e "$data/palettes/$second.json" ] || fail "the palette's file is gone"
quit_app "after the refused delete"

rm -f "$root/app.log"
start_app_with_bridge
[ "$(listed_names)" = "$posted" ] || fail "after the refused delete and a restart the library lists: $(listed_names)"
quit_app "at the end"

[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "store keeps"
