#!/usr/bin/env bash
# The runner every test program and desktop check runs through
# (tests/support/run-test): a test gets the display CTest allotted it from
# the pool, and a home, runtime and temporary folder no other test shares;
# what it leaves running is stopped, also what a test its timeout killed
# left, before the next test on that display; a display CTest names but no
# pool holds is an error, never a skip.
# Usage: test_runner.sh <path of run-test>.
set -uo pipefail

runner="${1:?usage: test_runner.sh <path of run-test>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
make_scratch
pool="$root/pool"
mkdir -p "$pool"
printf 'export DISPLAY=:4242 XAUTHORITY=%q DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere/bus\n' "$pool/cookie" \
  >"$pool/d1.env"
left="" orphan=""
before_cleanup() { for pid in $left $orphan; do kill -KILL "$pid" 2>/dev/null; done; }

# on_display_d1 COMMAND...: as CTest runs a test it gave display d1.
on_display_d1() {
  env CTEST_RESOURCE_GROUP_COUNT=1 CTEST_RESOURCE_GROUP_0=display CTEST_RESOURCE_GROUP_0_DISPLAY=id:d1,slots:1 \
    TESSIK_DISPLAY_POOL="$pool" XDG_CONFIG_HOME=/shared/config QT_QPA_PLATFORM= "$runner" "$@"
}
# What a test sees, one NAME=VALUE a line, into $1; the runtime folder's mode too.
seen_by_test='printf "%s\n" "DISPLAY=$DISPLAY" "XAUTHORITY=$XAUTHORITY" "BUS=$DBUS_SESSION_BUS_ADDRESS" \
  "QPA=${QT_QPA_PLATFORM:-}" "HOME=$HOME" "RUNTIME=$XDG_RUNTIME_DIR" "TMP=$TMPDIR" \
  "CONFIG=${XDG_CONFIG_HOME:-unset}" "MODE=$(stat -c %a "$XDG_RUNTIME_DIR")" \
  "WRITABLE=$(touch "$HOME/f" "$XDG_RUNTIME_DIR/f" "$TMPDIR/f" && echo yes)" >"$1"'
value() { sed -n "s/^$1=//p" "$2"; }

# Two tests on the display, one after the other.
on_display_d1 bash -c "$seen_by_test" _ "$root/first" || fail "the first test did not pass"
on_display_d1 bash -c "$seen_by_test" _ "$root/second" || fail "the second test did not pass"
for what in first second; do
  seen="$root/$what"
  [ "$(value DISPLAY "$seen")" = ":4242" ] || fail "$what: DISPLAY is '$(value DISPLAY "$seen")'"
  [ "$(value XAUTHORITY "$seen")" = "$pool/cookie" ] || fail "$what: XAUTHORITY is '$(value XAUTHORITY "$seen")'"
  [ "$(value BUS "$seen")" = "unix:path=/nowhere/bus" ] || fail "$what: the session bus is '$(value BUS "$seen")'"
  [ "$(value QPA "$seen")" = "xcb" ] || fail "$what: the Qt platform is '$(value QPA "$seen")'"
  [ "$(value MODE "$seen")" = "700" ] || fail "$what: the runtime folder has mode $(value MODE "$seen")"
  [ "$(value WRITABLE "$seen")" = "yes" ] || fail "$what: its folders cannot be written"
  [ "$(value CONFIG "$seen")" = "unset" ] || fail "$what: the configuration stays at $(value CONFIG "$seen")"
  for folder in HOME RUNTIME TMP; do
    path="$(value "$folder" "$seen")"
    case "$path" in "$pool"/*) ;; *) fail "$what: $folder is $path, outside the pool" ;; esac
    [ ! -e "$path" ] || fail "$what: $folder ($path) is still there after the test"
  done
done
for folder in HOME RUNTIME TMP; do
  [ "$(value "$folder" "$root/first")" != "$(value "$folder" "$root/second")" ] || fail "two tests shared $folder"
done

# The test's status is the runner's, a skip included.
for status in 0 1 77; do
  on_display_d1 bash -c "exit $status"
  got=$?
  [ "$got" -eq "$status" ] || fail "a test that exits $status made the runner exit $got"
done

# What a test leaves running is stopped when it ends.
on_display_d1 bash -c 'sleep 4242 & echo $! >"$1"' _ "$root/left" || fail "the test leaving a process did not pass"
left="$(cat "$root/left")"
stopped() { ! kill -0 "$left" 2>/dev/null || grep -q '^State:.*Z' "/proc/$left/status"; }
wait_for 10 stopped || fail "a process the test left ran on after it"

# What a test killed at its timeout left is stopped before the display's next test starts.
killed="$pool/XXkill"
mkdir -p "$killed"
TESSIK_TEST_SCRATCH="$killed" sleep 4242 &
orphan=$!
printf '%s\n' "$killed" >"$pool/d1.last"
on_display_d1 true || fail "the test after a killed one did not pass"
orphan_stopped() { ! kill -0 "$orphan" 2>/dev/null || grep -q '^State:.*Z' "/proc/$orphan/status"; }
wait_for 10 orphan_stopped || fail "what a killed test left ran on into the next test on its display"
wait "$orphan" 2>/dev/null

# A display no pool holds fails the test loudly: a skip would hide a broken run.
out="$(env CTEST_RESOURCE_GROUP_COUNT=1 CTEST_RESOURCE_GROUP_0=display CTEST_RESOURCE_GROUP_0_DISPLAY=id:d7,slots:1 \
  TESSIK_DISPLAY_POOL="$pool" "$runner" bash -c 'exit 0' 2>&1)"
got=$?
[ "$got" -eq 1 ] || fail "a display outside the pool gave status $got"
grep -q "d7" <<<"$out" || fail "a display outside the pool was not named: $out"

# Without a display from CTest the test keeps the one it was started with.
kept="$(env -u CTEST_RESOURCE_GROUP_COUNT DISPLAY=:77 "$runner" bash -c 'echo "$DISPLAY"')"
[ "$kept" = ":77" ] || fail "a test with no display from CTest saw DISPLAY '$kept'"

finish "test runner"
