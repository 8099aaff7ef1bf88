# The design-tool bridge of the program under test: turning it on, asking it, and watching it answer under load.
# Sourced through lib.sh, with the rest of the checks' helpers.

# The start of a check that needs no display: python3, a scratch folder,
# the app's private home on Qt's offscreen platform, its bridge on. Sets
# `data` to the data folder.
begin_offscreen_bridge_check() {
  require_tools python3
  make_scratch
  isolate_app_home "$root" offscreen
  data="$TESSIK_DATA_DIR"
  enable_bridge
}
# The preferences of a later launch with the design-tool bridge on, and the
# bridge on a free port of its own (TESSIK_BRIDGE_PORT).
enable_bridge() {
  printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true},"figmaBridge":{"boolean":true}}\n' >"$prefs"
  TESSIK_BRIDGE_PORT="$(free_port)"
  export TESSIK_BRIDGE_PORT
}
# bridge METHOD PATH [BODY]: the answer's body; fails unless the status is
# 200. Waits up to $bridge_timeout seconds (5 unless the check sets it).
bridge() {
  python3 - "$TESSIK_BRIDGE_PORT" "${bridge_timeout:-5}" "$@" <<'PY'
import http.client, sys
port, timeout, method, path = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
body = sys.argv[5] if len(sys.argv) > 5 else None
c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
c.request(method, path, body=body, headers={"Content-Type": "application/json"} if body else {})
r = c.getresponse()
print(r.read().decode())
sys.exit(0 if r.status == 200 else 1)
PY
}
bridge_up() { bridge GET /ping >/dev/null; }
# Pings the bridge (TESSIK_BRIDGE_PORT) every 100 ms until stop_pinger;
# writes to $root/pings the worst answer time in ms, the number of pings
# that found no answer within 30 s (far past a busy machine's worst, far
# short of a stall of minutes), and the count. Sets `pinger`.
start_pinger() {
  rm -f "$root/stop-pinging" "$root/pings"
  python3 - "$TESSIK_BRIDGE_PORT" "$root/stop-pinging" "$root/pings" <<'PY' &
import http.client, os, sys, time
port, stop, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
worst, lost, count = 0.0, 0, 0
while not os.path.exists(stop):
    start = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        c.request("GET", "/ping")
        ok = c.getresponse().status == 200
        c.close()
    except Exception:
        ok = False
    took = (time.monotonic() - start) * 1000
    count += 1
    if ok:
        worst = max(worst, took)
    else:
        lost += 1
    time.sleep(0.1)
open(out, "w").write("%d %d %d\n" % (round(worst), lost, count))
PY
  pinger=$!
}
stop_pinger() {
  touch "$root/stop-pinging"
  wait "$pinger" 2>/dev/null
  pinger=""
}
# Whether the pings since start_pinger all found an answer without a stall;
# prints the worst answer and starts the pinger afresh for the next place. A
# name or note laid out whole froze the program for minutes while an idle
# machine answers within a second everywhere: only a stall over
# $stall_ms (5 s unless set) fails, which leaves room for every core busy.
kept_answering() { # kept_answering PLACE
  stop_pinger
  local worst lost count
  read -r worst lost count <"$root/pings"
  echo "$1: worst /ping $worst ms of $count"
  [ "$lost" -eq 0 ] || fail "$1: $lost of $count pings found no answer within 30 s"
  [ "$worst" -le "${stall_ms:-5000}" ] || fail "$1: the bridge took $worst ms to answer /ping"
  start_pinger
}
