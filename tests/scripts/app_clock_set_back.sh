#!/usr/bin/env bash
# Whole-program check: the system clock set back, within a run and between
# launches (faketime sets it for the program alone). Palettes made after
# it come back after those made before it, in the order they were made.
# Runs on Qt's offscreen platform. Usage: app_clock_set_back.sh <path of tessik>
# Exit code 77 means skipped (no faketime).
set -uo pipefail

tessik="${1:?usage: app_clock_set_back.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
fake=""
for lib in /usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1 /usr/lib/*/faketime/libfaketimeMT.so.1; do
  [ -f "$lib" ] && fake="$lib" && break
done
[ -n "$fake" ] || skip "libfaketime is not installed"
begin_offscreen_bridge_check

# The program's wall clock, read at every look at it: a time held still,
# in seconds from the real time when the check began, so each palette is
# made at the time it is given however long the steps between take on a
# busy machine (the program's timers follow the real monotonic clock);
# "+0" gives it the real clock again.
clock="$root/clock"
began="$(date +%s)"
set_clock() { date -d "@$((began + $1))" '+%Y-%m-%d %H:%M:%S' >"$clock"; }
set_clock 0
start_faked() {
  LD_PRELOAD="$fake" FAKETIME_TIMESTAMP_FILE="$clock" FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$tessik" >>"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/app.log"; exit 1; }
}
make() { bridge POST /palettes "{\"name\": \"$1\", \"swatches\": [{\"hex\": \"#102030\"}]}" >/dev/null || fail "no palette $1"; }
order() { bridge GET /palettes | python3 -c 'import json,sys; print(" ".join(p["name"] for p in json.load(sys.stdin)))'; }
files_are() { [ "$(palette_files)" = "$1" ]; }

start_faked
make First
set_clock -1
make Second
set_clock -3 # into an earlier second than either
make Third
wait_for 30 files_are 3 || fail "the palettes were not written"
quit_app "the first run"

set_clock -3600 # an hour back before the next launch
start_faked
[ "$(order)" = "First Second Third" ] || fail "the second launch shows another order: $(order)"
make Fourth
wait_for 30 files_are 4 || fail "the fourth palette was not written"
quit_app "the second run"

# The clock really went back: the files' creation times say so.
created() {
  python3 - "$data/palettes" <<'PY'
import glob, json, sys
print(" ".join(name for _, name in sorted((p["createdAt"], p["name"]) for p in
      (json.load(open(f)) for f in glob.glob(sys.argv[1] + "/*.json")))))
PY
}
[ "$(created)" = "Fourth Third Second First" ] ||
  fail "the clock was not set back for the program: by creation time $(created)"

echo "+0" >"$clock"
start_faked
[ "$(order)" = "First Second Third Fourth" ] || fail "the third launch shows another order: $(order)"
quit_app "the third run"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "clock set back"
