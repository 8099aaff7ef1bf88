#!/usr/bin/env bash
# Whole-program check of what a later launch tells the user who clicked a
# link: a link over 64 KB, and a running program that takes the link but
# never answers (stopped with SIGSTOP). Each launch shows a notice of its own
# (a window titled Tessik) within seconds and says it on standard error; it
# ends when the notice is closed. The too-long link is refused (exit 2) and
# never reaches the program; the handed-over one is no failure (exit 0) and
# is carried out once the program runs again.
# Usage: app_launch_problems.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_launch_problems.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool import convert
make_artifacts_dir
printf '{"hasCompletedOnboarding": {"boolean": true}}\n' >"$prefs"
before_cleanup() {
  # A stopped program ignores the kill of the clean-up until it runs again.
  [ -n "$app_pid" ] && kill -CONT "$app_pid" 2>/dev/null
  [ -n "${launch_pid:-}" ] && kill -KILL "$launch_pid" 2>/dev/null
}

# The running program, offscreen: only the launches' windows are on the display.
QT_QPA_PLATFORM=offscreen "$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 socket_ready || { echo "FAIL: the app did not start listening"; cat "$root/app.log"; exit 1; }

# Launches `url` in the background on the display; sets `launch_pid` and `launched` (seconds).
launch() { # launch NAME URL
  launched="$(date +%s.%N)"
  "$tessik" "$2" >"$root/$1.out" 2>&1 &
  launch_pid=$!
}
launch_notice() { notice="$(named_windows "$launch_pid" '^Tessik$' | head -n 1)"; [ -n "$notice" ]; }
# Waits for the launch's notice, keeps its picture and says how long it took to come.
notice_shown() { # notice_shown NAME
  if ! wait_for 20 launch_notice; then
    fail "$1: no notice on screen"
    cat "$root/$1.out"
    return 1
  fi
  echo "$1: the notice was on screen $(awk -v a="$launched" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after the launch"
  settled_shot "$notice" "$artifacts/launch-$1.png"
  xdotool getwindowname "$notice" | grep -qx Tessik || fail "$1: the notice is titled '$(xdotool getwindowname "$notice")'"
}
# Closes the notice with Return, as a user would; the launch then ends with its status.
close_and_wait() { # close_and_wait NAME EXPECTED-STATUS
  xdotool windowactivate --sync "$notice" 2>/dev/null && xdotool key Return
  launch_ended() { ! kill -0 "$launch_pid" 2>/dev/null; }
  wait_for 10 launch_ended || fail "$1: the launch did not end when its notice was closed"
  wait "$launch_pid"
  local status=$?
  launch_pid=""
  [ "$status" -eq "$2" ] || fail "$1: exit $status, expected $2"
}

# A link of 70,000 bytes.
long="tessik://color/%23ff8800?name=$(head -c 70000 /dev/zero | tr '\0' a)"
launch long "$long"
if notice_shown long; then
  grep -q 'longer than 64 KB' "$root/long.out" || fail "long: standard error says '$(cat "$root/long.out")'"
  close_and_wait long 2
fi
[ "$(log_count 'handling tessik://color/')" -eq 0 ] || fail "long: the program acted on a link it should not get"

# The program stops; a link is handed over and gets no answer.
kill -STOP "$app_pid"
launch stopped "tessik://color/%2300ff88"
if notice_shown stopped; then
  grep -q 'handed over, the running Tessik is not answering' "$root/stopped.out" ||
    fail "stopped: standard error says '$(cat "$root/stopped.out")'"
  grep -qi 'fail' "$root/stopped.out" && fail "stopped: a link handed over is told as failed"
  close_and_wait stopped 0
fi
kill -CONT "$app_pid"
wait_for 20 logged_at_least 'handling tessik://color/%2300ff88' 1 ||
  fail "the link handed over was not carried out once the program ran again"

quit_app
finish "launch problem"
