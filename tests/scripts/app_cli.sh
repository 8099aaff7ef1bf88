#!/usr/bin/env bash
# --help and --version answer on standard output and exit 0 without a display
# or a running instance; an unknown option prints the usage on standard error
# and exits 2.
set -uo pipefail
tessik="$1"
fail_now() { echo "FAIL: $*"; exit 1; }
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tessik" --help 2>/dev/null)" || fail_now "--help exit $?"
grep -q '^Usage: tessik' <<<"$out" || fail_now "--help prints no usage"
for command in pick color palette settings dock extract; do
  grep -q "tessik://$command" <<<"$out" || fail_now "--help does not name the URL command $command"
done
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tessik" --version 2>/dev/null)" || fail_now "--version exit $?"
grep -q '^Tessik [0-9]' <<<"$out" || fail_now "--version prints '$out'"
err="$(env -u DISPLAY "$tessik" --bogus 2>&1 >/dev/null)"
status=$?
[ "$status" -eq 2 ] || fail_now "unknown option exit $status"
grep -q 'unknown option: --bogus' <<<"$err" || fail_now "unknown option message '$err'"
grep -q 'Usage: tessik' <<<"$err" || fail_now "unknown option prints no usage"
echo "1 passed, 0 failed"
