#!/usr/bin/env bash
# Whole-program check of the bridge under a flood of reconnecting clients
# (127.0.0.1 only, bounded in rounds and time): 120 clients that connect and
# hold their connection without a request keep the bridge at its cap, while
# 80 others post palettes, each reading its answer a moment late and
# connecting again. Every post the bridge carried out was answered: each
# palette in the library was answered as made, and each post answered as
# made is in the library. A post turned away unanswered made nothing.
# Usage: app_bridge_reconnect_flood.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_bridge_reconnect_flood.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_offscreen_bridge_check
mkdir -p "$data/palettes" "$data/tokens"
start_app_with_bridge

python3 - "$TESSIK_BRIDGE_PORT" >"$root/flood.out" 2>&1 <<'PY'
import json, random, socket, sys, threading, time

port = int(sys.argv[1])
host = "127.0.0.1:%d" % port
stop_at = time.monotonic() + 60  # the flood's bound in time
lock = threading.Lock()
answered, unanswered, statuses = [], [], {}

def request(method, path, body=b""):
    return (b"%s %s HTTP/1.1\r\nHost: %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
            % (method, path, host.encode(), len(body))) + body

def read_all(s, timeout):
    s.settimeout(timeout)
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return data

def holder(n):
    rng = random.Random(n)
    for _ in range(40):
        if time.monotonic() > stop_at:
            return
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            time.sleep(rng.uniform(0.05, 0.3))  # holds a slot without a request
            s.close()
        except OSError:
            pass

def poster(n):
    rng = random.Random(1000 + n)
    for k in range(4):
        if time.monotonic() > stop_at:
            return
        name = "Flood %d-%d" % (n, k)
        body = json.dumps({"name": name, "swatches": [{"hex": "#%06x" % rng.getrandbits(24)}]}).encode()
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            s.sendall(request(b"POST", b"/palettes", body))
            time.sleep(rng.uniform(0.0, 0.05))  # a slow reader
            data = read_all(s, 30)
            s.close()
        except OSError:
            data = b""
        with lock:
            if data:
                status = data.split(b" ", 2)[1].decode()
                statuses[status] = statuses.get(status, 0) + 1
                if status == "200":
                    answered.append(json.loads(data.split(b"\r\n\r\n", 1)[1])["name"])
                else:
                    unanswered.append(name)
            else:
                unanswered.append(name)

threads = [threading.Thread(target=holder, args=(i,)) for i in range(120)]
threads += [threading.Thread(target=poster, args=(i,)) for i in range(80)]
for t in threads:
    t.start()
for t in threads:
    t.join()

s = socket.create_connection(("127.0.0.1", port), timeout=30)
s.sendall(request(b"GET", b"/palettes"))
data = read_all(s, 60)
listed = {p["name"] for p in json.loads(data.split(b"\r\n\r\n", 1)[1])}
made_unanswered = sorted(set(unanswered) & listed)
answered_missing = sorted(set(answered) - listed)
print("posts answered as made: %d, without an answer or refused: %d, statuses %s"
      % (len(answered), len(unanswered), statuses))
if made_unanswered:
    print("FAIL: made but never answered: %d (%s)" % (len(made_unanswered), ", ".join(made_unanswered[:10])))
if answered_missing:
    print("FAIL: answered as made but not in the library: %s" % ", ".join(answered_missing[:10]))
if not answered:
    print("FAIL: no post was answered")
sys.exit(1 if made_unanswered or answered_missing or not answered else 0)
PY
status=$?
cat "$root/flood.out"
[ "$status" = 0 ] || fail "a post the bridge carried out went unanswered (see above)"
still_alive "after the flood"
bridge_up || fail "the bridge no longer answers after the flood"
quit_app "after the flood"

finish "bridge reconnect flood"
