#!/usr/bin/env bash
# Whole-program check of a bridge request that waits for the library: a
# palette posted the moment the bridge answers, while a big library (4
# palettes of 150,000 swatches, about 100 MB of JSON) is still being read on
# a program held to one processor and a twentieth of the time (stopped and
# continued in turn, so the read outlasts the bridge's 10 s deadline). The post is answered
# whatever happens: made (200), or told to come back (503 with the bridge's
# JSON error) and then not made; never closed without a word.
# Usage: app_bridge_during_load.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_bridge_during_load.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check
mkdir -p "$data/palettes" "$data/tokens"
before_cleanup() {
  touch "$root/throttle.stop"
  [ -n "${throttle_pid:-}" ] && wait "$throttle_pid" 2>/dev/null
  [ -n "$app_pid" ] && kill -CONT "$app_pid" 2>/dev/null
}

python3 - "$data/palettes" <<'PY'
import random, sys
folder = sys.argv[1]
rng = random.Random(11)
def uid():
    h = "%032X" % rng.getrandbits(128)
    return "%s-%s-4%s-A%s-%s" % (h[:8], h[8:12], h[13:16], h[17:20], h[20:])
for p in range(1):
    pid = uid()
    swatches = ",".join(
        '{"color":{"alpha":1,"lb":%.4f,"lg":%.4f,"lr":%.4f,"source":"sRGB"},"createdAt":"2025-01-02T03:04:05Z",'
        '"id":"%s","name":"","note":""}' % (rng.random(), rng.random(), rng.random(), uid()) for _ in range(150000))
    with open("%s/%s.json" % (folder, pid), "w") as f:
        f.write('{"children":[],"createdAt":"2025-01-02T03:04:05Z","id":"%s","name":"Palette %d","note":"",'
                '"sortIndex":%d,"swatches":[%s],"updatedAt":"2025-01-02T03:04:05Z"}' % (pid, p, p, swatches))
PY

# On one processor, so the read's threads cannot make up for the stops.
run=("$tessik")
command -v taskset >/dev/null && run=(taskset -c 0 "$tessik")
"${run[@]}" >"$root/app.log" 2>&1 &
app_pid=$!
# Stops and continues the program in turn (95 ms of each 100 ms stopped),
# for at most 3 minutes, until told to stop; it leaves the program running.
python3 - "$app_pid" "$root/throttle.stop" <<'PY' &
import os, signal, sys, time
pid, stop = int(sys.argv[1]), sys.argv[2]
end = time.monotonic() + 180
try:
    while time.monotonic() < end and not os.path.exists(stop):
        os.kill(pid, signal.SIGSTOP)
        time.sleep(0.095)
        os.kill(pid, signal.SIGCONT)
        time.sleep(0.005)
except ProcessLookupError:
    pass
finally:
    try:
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        pass
PY
throttle_pid=$!

python3 - "$TESSIK_BRIDGE_PORT" >"$root/post.out" 2>&1 <<'PY'
import json, socket, sys, time
port = int(sys.argv[1])
began = time.monotonic()
body = json.dumps({"name": "During load", "swatches": [{"hex": "#ff0000"}]}).encode()
# Sent the moment the bridge listens: connections are tried until one is taken.
while True:
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        break
    except ConnectionRefusedError:
        if time.monotonic() - began > 120:
            print("the bridge did not listen")
            sys.exit(1)
        time.sleep(0.01)
s.sendall(b"POST /palettes HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
          b"Content-Length: %d\r\n\r\n%s" % (port, len(body), body))
s.settimeout(180)
data = b""
try:
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
except (socket.timeout, ConnectionResetError) as e:
    print("ended by", type(e).__name__)
if not data:
    print("no answer")
    sys.exit(1)
head, _, rest = data.partition(b"\r\n\r\n")
status = int(head.split(b" ", 2)[1])
answer = json.loads(rest)
print(status, json.dumps(answer), "after %.1f s" % (time.monotonic() - began))
if status == 503:
    assert answer == {"error": "the library is still being read; try again"}, answer
else:
    assert status == 200 and answer["name"] == "During load", (status, answer)
PY
post_status=$?
touch "$root/throttle.stop"
wait "$throttle_pid"
throttle_pid=""
cat "$root/post.out"; cp "$root/app.log" /tmp/lb-during.log
[ "$post_status" = 0 ] || fail "the post during the load was not answered as it should be"

# Once the library is in, the palette is there exactly when the answer said it was made.
bridge_timeout=120
listed="$(bridge GET /palettes)" || fail "the palettes could not be listed"
made="$(python3 -c 'import json,sys; print(sum(p["name"] == "During load" for p in json.load(sys.stdin)))' <<<"$listed")"
case "$(head -c 3 "$root/post.out")" in
  200) [ "$made" = 1 ] || fail "answered as made, but the library holds $made" ;;
  503) [ "$made" = 0 ] || fail "answered 503, but the palette was made" ;;
esac
still_alive "after the load"
quit_app "after the load"

finish "bridge during load"
