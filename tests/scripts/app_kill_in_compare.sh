#!/usr/bin/env bash
# Whole-program check: a save exchanges its new version with the file in
# place and then looks at what came out before it drops it. Killed (-9)
# between the two, with no other writer at all, what came out is the
# program's own previous version: the next launch drops it without a word.
# No "(unsaved copy)", no notice that another computer or program wrote
# it, the edit made before the kill in place, for a plain palette and for
# one linked into a synced folder. The kill comes from strace, as the
# program enters the system call that drops what came out. Given a library
# that makes every extended-attribute call fail (as on FAT, exFAT and many
# network shares), the program runs with it preloaded: the same holds there.
# Runs on Qt's offscreen platform.
# Usage: app_kill_in_compare.sh <path of tessik> [library without user attributes].
# Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_kill_in_compare.sh <path of tessik> [library without user attributes]}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools strace
begin_offscreen_bridge_check
if [ -n "${2:-}" ]; then
  [ -f "$2" ] || { echo "no library $2"; exit 1; }
  export LD_PRELOAD="$2"
  # The preloaded library really stands for such a file system.
  touch "$root/probe"
  python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.probe", b"1")' "$root/probe" 2>/dev/null &&
    { echo "extended attributes still work with $2 preloaded"; exit 1; }
fi
mkdir -p "$root/synced"

start_app_with_bridge
for name in Plain Synced; do
  bridge POST /palettes "{\"name\": \"$name\", \"swatches\": [{\"hex\": \"#123456\", \"name\": \"First\"}]}" >/dev/null ||
    fail "no palette $name made"
done
wait_for 10 palettes_are 2 || fail "the palettes were not written"
quit_app "after making the palettes"

plain="$(file_of Plain)"; synced="$(file_of Synced)"
[ -n "$plain" ] && [ -n "$synced" ] || { fail "the palette files were not found"; exit 1; }
target="$root/synced/synced.json"
mv "$synced" "$target" && ln -s "$target" "$synced"

# names_on_disk: "name:swatch count" of every palette file, sorted.
names_on_disk() {
  python3 - "$data/palettes" <<'PY'
import json, os, sys
rows = []
for name in os.listdir(sys.argv[1]):
    if name.endswith(".json") and not name.startswith("."):
        p = json.load(open(os.path.join(sys.argv[1], name)))
        rows.append("%s:%d" % (p["name"], len(p["swatches"])))
print(" ".join(sorted(rows)))
PY
}
leftovers() { ls -A "$data/palettes" "$root/synced" | grep -c 'tessik-save-'; }
attached() { [ "$(awk '/TracerPid/ {print $2}' "/proc/$app_pid/status" 2>/dev/null)" != "0" ]; }

# kill_in_compare FILE: adds a colour to the palette of FILE and kills the
# program as its save drops what the exchange swapped out.
kill_in_compare() {
  local id; id="$(basename "$1" .json)"
  rm -f "$root/app.log"
  start_app_with_bridge
  strace -f -qq -p "$app_pid" -e trace=unlink,unlinkat -e inject=unlink,unlinkat:signal=KILL \
    -o "$root/strace.log" 2>"$root/strace.err" &
  local tracer=$!
  wait_for 10 attached || { kill "$tracer" 2>/dev/null; skip "strace could not attach: $(cat "$root/strace.err")"; }
  timeout 10 "$tessik" "tessik://color/%2300ff00?palette=$id" || fail "forwarding the colour command failed"
  gone() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_for 30 gone || fail "the program was not killed in its save"
  wait "$app_pid" 2>/dev/null
  wait "$tracer" 2>/dev/null
  app_pid=""
  [ "$(leftovers)" -eq 1 ] || fail "the kill left no swapped-out version: $(ls -A "$data/palettes" "$root/synced")"
}

# relaunch_told_nothing WHAT: the next launch takes in what the kill left, silently.
relaunch_told_nothing() {
  rm -f "$root/app.log"
  start_app_with_bridge
  bridge GET /palettes >/dev/null || fail "$1: the library did not answer"
  quit_app "$1"
  [ "$(leftovers)" -eq 0 ] || fail "$1: left over: $(ls -A "$data/palettes" "$root/synced")"
  [ "$(log_count "both versions were kept")" -eq 0 ] || fail "$1: the user was told of another version"
  [ "$(log_count "Kept the palette")" -eq 0 ] || fail "$1: a copy was kept"
  logged_at_least "the version a save stopped by a crash replaced" 1 || fail "$1: the sweep did not say what it dropped"
}

kill_in_compare "$plain"
relaunch_told_nothing "the plain palette"
[ "$(names_on_disk)" = "Plain:2 Synced:1" ] || fail "after the plain palette: $(names_on_disk)"

kill_in_compare "$synced"
relaunch_told_nothing "the linked palette"
[ "$(names_on_disk)" = "Plain:2 Synced:2" ] || fail "after the linked palette: $(names_on_disk)"
[ "$(readlink "$synced")" = "$target" ] || fail "the link was replaced: $(ls -l "$synced")"

[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "kill in compare"
