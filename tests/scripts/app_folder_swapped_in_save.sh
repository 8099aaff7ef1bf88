#!/usr/bin/env bash
# Whole-program check: a sync client remakes the library folder while a save
# of a palette is under way. It copies the folder, the save's temporary file
# with it (caught half written: the copy is cut to half here, as a copy
# racing the save reads it), renames the old folder aside and puts the copy
# in its place. The save must not put that half file in place of the
# palette in the copy: after a relaunch the palette is there, whole, and
# the colour added before the swap too (kept for the next launch, as an edit
# not on disk). The save is stopped by strace as it flushes its temporary
# file (the injected SIGSTOP), the swap made, and the program let go.
# Runs on Qt's offscreen platform.
# Usage: app_folder_swapped_in_save.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_folder_swapped_in_save.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools strace
begin_offscreen_bridge_check

start_app_with_bridge
swatches_json="$(python3 -c 'import json; print(json.dumps([{"hex": "#%06x" % (i * 40503 % 0xffffff), "name": "S%d" % i} for i in range(300)]))')"
bridge POST /palettes "{\"name\": \"Brand\", \"swatches\": $swatches_json}" >/dev/null || fail "no palette made"
wait_for 10 palettes_are 1 || fail "the palette was not written"
quit_app "after making the palette"
file="$(file_of Brand)"
[ -n "$file" ] || { fail "the palette's file was not found"; exit 1; }
id="$(basename "$file" .json)"

start_app_with_bridge
rm -f "$root/strace.log"
strace -f -qq -p "$app_pid" -e trace=fsync -e inject=fsync:signal=STOP -o "$root/strace.log" 2>"$root/strace.err" &
tracer=$!
before_cleanup() { kill "$tracer" 2>/dev/null; kill -CONT "$app_pid" 2>/dev/null; }
attached() { [ "$(awk '/TracerPid/ {print $2}' "/proc/$app_pid/status" 2>/dev/null)" != "0" ]; }
wait_for 10 attached || skip "strace could not attach: $(cat "$root/strace.err")"
timeout 10 "$tessik" "tessik://color/%2300ff00?palette=$id" || fail "forwarding the colour command failed"

# Each flush stops the program; the one of the palette's temporary file is where the swap comes.
stops() { grep -c 'stopped by SIGSTOP' "$root/strace.log" 2>/dev/null; }
palette_temporary() { compgen -G "$data/palettes/$id.json.tessik-save-*" >/dev/null; }
seen=0
for _ in $(seq 1 20); do
  stopped() { [ "$(stops)" -gt "$seen" ]; }
  wait_for 30 stopped || { fail "the save never flushed its file"; exit 1; }
  seen="$(stops)"
  palette_temporary && break
  kill -CONT "$app_pid"
done
palette_temporary || { fail "no save of the palette was stopped"; exit 1; }

# The sync client's swap, the copy's temporary file cut to half.
cp -a "$data" "$root/data.copy"
for half in "$root/data.copy/palettes/$id.json.tessik-save-"*; do
  truncate -s $(($(stat -c %s "$half") / 2)) "$half"
done
mv "$data" "$root/data.aside"
mv "$root/data.copy" "$data"

kill "$tracer"
wait "$tracer" 2>/dev/null
kill -CONT "$app_pid"
# The save has ended once the program holds no temporary file open.
saving() { ls -l "/proc/$app_pid/fd" 2>/dev/null | grep -q 'tessik-save-'; }
wait_for 30 eval '! saving' || fail "the save did not end"
quit_app "after the swap"

# The copy is the library now: the palette reads, whole, with the colour.
start_app_with_bridge
listed_is "Brand:301" || fail "after the relaunch the library holds: $(listed)"
quit_app "after the relaunch"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$data/palettes/$id.json" ||
  fail "the palette's file does not read"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "library folder swapped during a save"
