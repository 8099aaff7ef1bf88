#!/usr/bin/env bash
# A palette whose name is 10 MB long (and one of 1 MB) beside a plain one,
# through the running program with its library window open on that palette:
# the bridge answers /ping throughout, a palette posted through the bridge
# reaches the disk and a quit ends. The same runs with a 10-character name
# give the figures to compare with; they are printed, not judged (only
# generous waits on events), and the sidebar is saved as a screenshot.
# Usage: huge_names.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: huge_names.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: huge_names.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xwininfo import python3
mkdir -p "$artifacts"

app=""
pinger=""
before_cleanup() {
  [ -n "$pinger" ] && kill "$pinger" 2>/dev/null
  [ -n "$app" ] && kill "$app" 2>/dev/null
  wait 2>/dev/null
}
plain="7E000000-0000-4000-8000-000000000001"
big="7E000000-0000-4000-8000-000000000002"
now_ms() { echo $(($(date +%s%N) / 1000000)); }

seed() { # seed CHARACTERS: the long palette's name is that long
  rm -rf "$TESSIK_DATA_DIR"
  mkdir -p "$TESSIK_DATA_DIR/palettes"
  python3 - "$TESSIK_DATA_DIR" "$plain" "$big" "$1" <<'PY'
import json, sys
data, plain, big, length = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def swatch(n, value):
    return {"id": "7F000000-0000-4000-8000-%012d" % n,
            "color": {"lr": value, "lg": 0.2, "lb": 0.6, "alpha": 1, "source": "sRGB"},
            "name": "", "note": "", "createdAt": "2025-01-01T00:00:00Z"}
def palette(pid, name, index, swatches):
    return {"id": pid, "name": name, "note": "", "swatches": swatches, "children": [], "sortIndex": index,
            "createdAt": "2025-01-01T00:00:00Z", "updatedAt": "2025-01-01T00:00:00Z"}
words = "Brand colours for the spring catalogue and the print shop "
name = "Brand tint" if length <= 10 else (words * (length // len(words) + 1))[:length - 2] + " 2"
json.dump(palette(plain, "Plain tint", 0, [swatch(1, 0.1)]), open(f"{data}/palettes/{plain}.json", "w"))
json.dump(palette(big, name[:length], 1, [swatch(2, 0.7), swatch(3, 0.4)]), open(f"{data}/palettes/{big}.json", "w"))
PY
  enable_bridge
}

# Pings the bridge every 100 ms until told to stop; writes the worst answer
# time in ms and the number of pings that found no answer within 10 s.
start_pinger() {
  rm -f "$root/stop-pinging" "$root/pings"
  python3 - "$TESSIK_BRIDGE_PORT" "$root/stop-pinging" "$root/pings" <<'PY' &
import http.client, os, sys, time
port, stop, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
worst, lost, count = 0.0, 0, 0
while not os.path.exists(stop):
    start = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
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

palettes_are() { [ "$(palette_files)" -eq "$1" ]; }
gone() { ! kill -0 "$app" 2>/dev/null; }

declare -A launch edit quit worst
run() { # run LABEL CHARACTERS
  local label="$1" t0
  seed "$2"
  t0="$(now_ms)"
  "$tessik" "tessik://palette/$big" >>"$root/app.log" 2>&1 &
  app=$!
  app_pid=$app
  wait_for 120 bridge_up || { fail "$label: the bridge did not answer"; tail -n 20 "$root/app.log"; return; }
  wait_for 120 library_window || fail "$label: no library window"
  launch[$label]=$(($(now_ms) - t0))
  start_pinger
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowsize --sync "$window" 560 720 windowmove --sync "$window" 40 40 2>/dev/null
  sleep 1 # the sidebar and the page drawn at the narrowest width
  import -window root "$artifacts/huge-names-$label.png" 2>/dev/null
  still_alive "$label: shown"

  t0="$(now_ms)"
  bridge_timeout=120 bridge POST /palettes '{"name": "Posted", "swatches": [{"hex": "#123456"}]}' >/dev/null ||
    fail "$label: POST /palettes was not answered"
  wait_for 120 palettes_are 3 || fail "$label: the posted palette never reached the disk"
  edit[$label]=$(($(now_ms) - t0))
  sleep 0.5 # the sidebar's new row drawn beside the long one
  import -window root "$artifacts/huge-names-$label-posted.png" 2>/dev/null
  still_alive "$label: posted"

  stop_pinger
  local lost count
  read -r worst[$label] lost count <"$root/pings"
  [ "$lost" -eq 0 ] || fail "$label: $lost of $count pings found no answer within 10 s"

  t0="$(now_ms)"
  kill -TERM "$app"
  wait_for 120 gone || fail "$label: the program did not end within 120 s of a quit"
  quit[$label]=$(($(now_ms) - t0))
  wait "$app" 2>/dev/null
  app=""
  app_pid=""
  echo "$label: window and bridge up in ${launch[$label]} ms, posted palette on disk in ${edit[$label]} ms," \
    "quit in ${quit[$label]} ms, worst /ping ${worst[$label]} ms of $count"
}

run 10-characters 10
run 1MB 1000000
run 10MB 10000000
for label in 1MB 10MB; do
  [ -n "${quit[$label]:-}" ] && [ -n "${quit[10-characters]:-}" ] || continue
  echo "$label against 10 characters:" \
    "launch x$(python3 -c "print(round(${launch[$label]} / max(1, ${launch[10-characters]}), 2))")," \
    "edit x$(python3 -c "print(round(${edit[$label]} / max(1, ${edit[10-characters]}), 2))")," \
    "quit x$(python3 -c "print(round(${quit[$label]} / max(1, ${quit[10-characters]}), 2))")"
done
grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; tail -n 60 "$root/app.log"; }
finish "huge names"
