#!/usr/bin/env bash
# Whole-program check: a client posts a palette to the bridge every 0.1 s, so
# the library never sees a quiet 0.4 s; the program is killed with SIGKILL
# mid-stream. Every palette answered with "ok" more than 2 s before the kill
# must be on disk, every file must read back at the next launch, and that
# launch removes the temporary file a save cut short may have left. Runs on
# Qt's offscreen platform.
# Usage: app_kill_stream.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_kill_stream.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check

"$tessik" >"$root/first.log" 2>&1 &
app_pid=$!
wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/first.log"; exit 1; }

# The stream: a palette every 0.1 s for 4 s, then SIGKILL while it goes on.
# Prints, per palette answered "ok", its name and how long before the kill
# the answer came.
python3 - "$TESSIK_BRIDGE_PORT" "$app_pid" >"$root/answered.txt" <<'PY'
import http.client, json, os, signal, sys, time
port, pid = int(sys.argv[1]), int(sys.argv[2])
answered = []
start = time.monotonic()
n = 0
while time.monotonic() - start < 4.0:
    n += 1
    name = "Stream %04d" % n
    body = json.dumps({"name": name, "swatches": [{"hex": "#%06x" % (n * 2654435 % 0xFFFFFF)}]})
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    c.request("POST", "/palettes", body=body, headers={"Content-Type": "application/json"})
    r = c.getresponse()
    if r.status == 200 and json.loads(r.read()).get("ok") is True:
        answered.append((name, time.monotonic()))
    c.close()
    time.sleep(0.1)
os.kill(pid, signal.SIGKILL)
killed = time.monotonic()
for name, at in answered:
    print("%s\t%.3f" % (name, killed - at))
PY
wait "$app_pid" 2>/dev/null
app_pid=""

answered=$(wc -l <"$root/answered.txt")
[ "$answered" -ge 20 ] || fail "only $answered palettes were answered during the stream"

# On disk now, before anything else reads or tidies the folder.
python3 - "$data/palettes" "$root/answered.txt" >"$root/lost.txt" <<'PY'
import json, os, sys
folder, answered = sys.argv[1], sys.argv[2]
stored = set()
for name in os.listdir(folder):
    if name.endswith(".json"):
        try:
            stored.add(json.load(open(os.path.join(folder, name)))["name"])
        except Exception:
            pass
# 2 s is the promise; half a second more covers a loaded machine's scheduling.
for line in open(answered):
    name, before = line.rstrip("\n").split("\t")
    if float(before) > 2.5 and name not in stored:
        print(name, "answered", before, "s before the kill")
PY
[ -s "$root/lost.txt" ] && fail "palettes lost: $(cat "$root/lost.txt")"
written=$(python3 -c 'import os,sys; print(sum(n.endswith(".json") for n in os.listdir(sys.argv[1])))' "$data/palettes")
echo "answered $answered palettes, $written on disk at the kill"

# The next launch reads every file that was written and removes what an
# interrupted save left.
"$tessik" >"$root/second.log" 2>&1 &
app_pid=$!
wait_for 20 bridge_up || { fail "the bridge did not answer after the restart"; cat "$root/second.log"; }
listed=$(bridge GET /palettes | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
[ "$listed" = "$written" ] || fail "$written palette files, $listed read back at the next launch"
leftovers=$(find "$data" -name '*.tessik-save-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files remain after the next launch"
grep -q 'unreadable\|Could not read' "$root/second.log" && fail "the next launch found unreadable files: $(cat "$root/second.log")"
kill -TERM "$app_pid"; wait "$app_pid" 2>/dev/null; app_pid=""

[ "$failures" -eq 0 ] && echo "app_kill_stream: ok"
exit $((failures > 0))
