#!/usr/bin/env bash
# A palette file of 200,000 colours (about 100 MB, each colour named and with
# a note) through File > Import... of the running program, its library window
# open, while the bridge's /ping is asked without pause:
# - the import is read off the main thread and its page is laid out lazily,
#   so the program answers /ping throughout: the worst wait for an answer,
#   from just before the request is sent to the kernel's stamp of the
#   answer's arrival (so the checker's own turns on a busy machine do not
#   count, nor requests under way while the checker takes a screenshot:
#   that holds the display, which the program waits on), is at most 200 ms;
#   the progress line says what is read (its screenshot is kept) and the
#   palette reaches the disk;
# - the same import again, cancelled by Escape on its progress line while
#   the file is read: the library (on disk and as the bridge lists it) is as
#   it was before, and stays so;
# - a quit during a third import ends the program with 0, and the next
#   launch finds the library as it was, with no half-written palette.
# Usage: import_large.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: import_large.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: import_large.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xwininfo import convert python3
mkdir -p "$artifacts"

app_pid=""
watcher=""
before_cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
kept="7E000000-0000-4000-8000-000000000001"
large="$root/Large tints.json"
count=200000
stall_ceiling=200

rm -rf "$TESSIK_DATA_DIR"
mkdir -p "$TESSIK_DATA_DIR/palettes"
python3 - "$TESSIK_DATA_DIR/palettes" "$kept" "$large" "$count" <<'PY'
import json, sys
from palettes import palette, swatch, write
folder, kept, large, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
write(folder, palette(kept, "Kept", [swatch("336699", "Kept blue")], sortIndex=0))
note = "Spring catalogue, print shop proof. " * 8
with open(large, "w") as out:
    json.dump(palette("7C000000-0000-4000-8000-000000000009", "Large tints",
                      [swatch("%02x%02x%02x" % (i % 256, (i // 256) % 256, 90), "Brand tint %d" % i,
                              note=note) for i in range(count)]), out)
PY
enable_bridge
echo "import file: $(du -m "$large" | cut -f1) MB, $count colours"

# Asks /ping on two connections, each asking again 10 ms after its answer
# is in, so a request waits at the bridge nearly all the time; writes the
# worst wait (ms), the count and the failures to $root/waits when
# $root/stop-watching appears. The wait of a request runs from just before
# it is sent to the kernel's arrival stamp of the answer's first bytes.
# Requests under way while the checker took a screenshot (the spans in
# $root/shooting, from unwatched_shot) are left out of the worst.
start_watcher() {
  rm -f "$root/stop-watching" "$root/waits" "$root/shooting"
  python3 - "$TESSIK_BRIDGE_PORT" "$root/stop-watching" "$root/waits" "$root/shooting" <<'PY' &
import os, selectors, socket, struct, sys, time
port, stop, out, shooting = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
waits = []  # (sent, first) of each answered request
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
request = b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % port
sel = selectors.DefaultSelector()
worst, count, failed = 0.0, 0, 0
def ask():
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    s.setblocking(False)
    sent = time.time()
    s.sendall(request)
    sel.register(s, selectors.EVENT_READ, {"sent": sent, "first": None, "data": b""})
pending = []  # when each connection asks again: 10 ms after its answer
for _ in range(2):
    ask()
    time.sleep(0.005)
while not os.path.exists(stop):
    now = time.time()
    while pending and pending[0] <= now:
        pending.pop(0)
        ask()
    for key, _ in sel.select(timeout=0.005 if pending else 0.5):
        s, state = key.fileobj, key.data
        try:
            data, anc, _, _ = s.recvmsg(65536, socket.CMSG_SPACE(16))
        except BlockingIOError:
            continue
        except OSError:
            data, anc = b"", []
        if data and state["first"] is None:
            stamp = None
            for level, kind, value in anc:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                    sec, nsec = struct.unpack("qq", value[:16])
                    stamp = sec + nsec / 1e9
            state["first"] = stamp if stamp is not None else time.time()
        state["data"] += data
        if data:
            continue
        sel.unregister(s)
        s.close()
        count += 1
        if state["first"] is not None and b" 200 " in state["data"].split(b"\r\n", 1)[0]:
            waits.append((state["sent"], state["first"]))
        else:
            failed += 1
        pending.append(time.time() + 0.01)
    # A request without an answer for 30 s is a failure of its own.
    for key in list(sel.get_map().values()):
        if key.data["first"] is None and time.time() - key.data["sent"] > 30:
            sel.unregister(key.fileobj)
            key.fileobj.close()
            failed += 1
            ask()
spans = []
if os.path.exists(shooting):
    spans = [tuple(map(float, line.split())) for line in open(shooting) if len(line.split()) == 2]
worst_at = 0.0
for sent, first in waits:
    if not any(sent < end and first > begin for begin, end in spans) and (first - sent) * 1000 > worst:
        worst, worst_at = (first - sent) * 1000, sent
open(out, "w").write("%d %d %d %d\n" % (round(worst), count, failed, round(worst_at * 1000)))
PY
  watcher=$!
}
# A screenshot (import COMMAND ARGS...) whose span the watcher leaves out.
unwatched_shot() {
  local begin
  begin="$(date +%s.%N)"
  "$@"
  echo "$begin $(date +%s.%N)" >>"$root/shooting"
}
stop_watcher() {
  touch "$root/stop-watching"
  wait "$watcher" 2>/dev/null
  watcher=""
}

# The library as the files say: each palette file's name and size.
library_state() { (cd "$TESSIK_DATA_DIR/palettes" && ls -l --time-style=+ *.json 2>/dev/null | awk '{print $5, $6}'); }
progress_line() { progress="$(titled Importing)"; [ -n "$progress" ]; }
no_progress_line() { ! titled Importing >/dev/null; }
launch_on_kept() {
  "$tessik" "tessik://palette/$kept" >>"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 120 bridge_up || { fail "the bridge did not answer"; tail -n 20 "$root/app.log"; exit 1; }
  wait_for 120 library_window || { fail "no library window"; exit 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowsize --sync "$window" 1000 700 windowmove --sync "$window" 20 20 2>/dev/null
}
bridge_palettes() { bridge_timeout=60 bridge GET /palettes | python3 -c 'import json,sys; print(sorted(p["name"] for p in json.load(sys.stdin)))'; }

launch_on_kept
library_before="$(library_state)"
listed_before="$(bridge_palettes)"

# --- The whole import, watched.
start_watcher
t0="$(now_ms)"
ask_import "$large"
progress=""
if wait_for 60 progress_line; then
  echo "progress line after $(($(now_ms) - t0)) ms"
  unwatched_shot import -window "$progress" "$artifacts/import-large-progress.png" 2>/dev/null
  unwatched_shot import -window root "$artifacts/import-large-progress-screen.png" 2>/dev/null
else
  fail "the import showed no progress line"
fi
wait_for 300 no_progress_line || fail "the progress line stayed after the import"
echo "read and taken in after $(($(now_ms) - t0)) ms"
wait_for 300 palettes_are 2 || fail "the import of $count colours never reached the disk"
took=$(($(now_ms) - t0))
still_alive "imported"
stop_watcher
settled_shot "$window" "$artifacts/import-large-page.png"
read -r worst asked failed worst_at <"$root/waits"
echo "import: on disk after $took ms; worst /ping wait $worst ms of $asked, asked $((worst_at - t0)) ms after the import"
[ "$failed" -eq 0 ] || fail "$failed of $asked pings found no answer"
[ "$worst" -le "$stall_ceiling" ] ||
  fail "the bridge waited $worst ms to answer /ping during the import (at most $stall_ceiling ms)"
python3 - "$TESSIK_DATA_DIR/palettes" "$count" <<'PY' || fail "the imported palette is not whole on disk"
import sys
from palettes import named
p = named(sys.argv[1], "Large tints")
assert len(p["swatches"]) == int(sys.argv[2]), len(p["swatches"])
PY

# --- Undone (one step), then the same import cancelled by Escape on its
# progress line while the file is read.
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key --clearmodifiers ctrl+z
wait_for 60 palettes_are 1 || fail "Undo did not take the import off"
library_before="$(library_state)"
ask_import "$large"
if wait_for 60 progress_line; then
  xdotool windowactivate --sync "$progress" 2>/dev/null
  xdotool key Escape
  wait_for 30 no_progress_line || fail "Escape did not close the progress line"
  cancelled() { grep -q "An import was cancelled; nothing of it was taken in" "$root/app.log"; }
  wait_for 120 cancelled || fail "the import was not cancelled (it may have been read before Escape came)"
else
  fail "the second import showed no progress line"
fi
caught_up
[ "$(library_state)" = "$library_before" ] || fail "the cancelled import changed the library on disk"
[ "$(bridge_palettes)" = "$listed_before" ] || fail "the cancelled import changed the library: $(bridge_palettes)"
still_alive "cancelled"

# --- A quit while a third import is read: exit 0, the library as it was,
# also for the next launch.
ask_import "$large"
wait_for 60 progress_line || fail "the third import showed no progress line"
kill -TERM "$app_pid"
wait_for 120 app_gone || fail "the program did not end within 120 s of a quit during an import"
code=0
wait "$app_pid" 2>/dev/null || code=$?
app_pid=""
[ "$code" -eq 0 ] || fail "a quit during an import ended the program with $code"
[ "$(library_state)" = "$library_before" ] || fail "a quit during an import changed the library on disk"
launch_on_kept
[ "$(bridge_palettes)" = "$listed_before" ] || fail "after a quit during an import the next launch lists $(bridge_palettes)"
kill -TERM "$app_pid"
wait_for 120 app_gone
wait "$app_pid" 2>/dev/null
app_pid=""

grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; tail -n 60 "$root/app.log"; }
finish "import large"
