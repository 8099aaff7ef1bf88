#!/usr/bin/env bash
# Whole-program check: a copy of the library folder is put back at its path
# (a sync client remaking the folder), and while the program judges that
# copy to be its library, another folder (a stranger, with a palettes folder
# of its own) takes the path. The folder the program then holds and writes
# into must be the one it judged: the stranger gets no palette file, and
# the edit made after the swap is refused and told rather than written into
# it. The judging is stopped by strace where the library id file read from
# the copy is closed (the injected SIGSTOP), the swap made, and the
# program let go. Runs on Qt's offscreen platform.
# Usage: app_folder_swapped_in_judging.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_folder_swapped_in_judging.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools strace
begin_offscreen_bridge_check

start_app_with_bridge
bridge POST /palettes '{"name": "Brand", "swatches": [{"hex": "#123456"}]}' >/dev/null || fail "no palette made"
wait_for 10 palettes_are 1 || { fail "the palette was not written"; exit 1; }
[ -f "$data/library-id.json" ] || { fail "the library has no id file"; exit 1; }
id="$(basename "$(file_of Brand)" .json)"
cp -a "$data" "$root/data.copy"
mkdir -p "$root/stranger/palettes"

rm -f "$root/strace.log"
strace -f -qq -p "$app_pid" -P "$data/library-id.json" -e trace=close -e inject=close:signal=STOP \
  -o "$root/strace.log" 2>"$root/strace.err" &
tracer=$!
before_cleanup() { kill "$tracer" 2>/dev/null; kill -CONT "$app_pid" 2>/dev/null; }
attached() { [ "$(awk '/TracerPid/ {print $2}' "/proc/$app_pid/status" 2>/dev/null)" != "0" ]; }
wait_for 10 attached || skip "strace could not attach: $(cat "$root/strace.err")"

# The copy put in place; the program looks at it (its folder watch, or the next save).
mv "$data" "$root/data.original"
mv "$root/data.copy" "$data"
# In the background: a program stopped in the middle cannot answer the launch.
timeout 20 "$tessik" "tessik://color/%2300ff00?palette=$id" >/dev/null 2>&1 &
stopped() { grep -q 'stopped by SIGSTOP' "$root/strace.log" 2>/dev/null; }
wait_for 60 stopped || { fail "the program never read the copy's library id"; exit 1; }

# The stranger takes the path while the copy is being judged.
mv "$data" "$root/data.copy.away"
mv "$root/stranger" "$data"
kill "$tracer"
wait "$tracer" 2>/dev/null
kill -CONT "$app_pid"

bridge POST /palettes '{"name": "After the swap", "swatches": [{"hex": "#654321"}]}' >/dev/null ||
  fail "the bridge did not answer after the swap"
stranger_written() { compgen -G "$data/palettes/*.json" >/dev/null; }
# Refused, it is kept beside the preferences (the stranger is no place for it).
refused() { grep -qs '"After the swap"' "$XDG_CONFIG_HOME"/app.tessik/recovery-*.json; }
wait_for 60 eval 'stranger_written || refused' || fail "the edit after the swap was neither written nor refused"
stranger_written && fail "a palette was written into the folder put at the path: $(ls "$data/palettes")"
still_alive "after the swap"
quit_app "after the swap"
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "library folder swapped while it was judged"
