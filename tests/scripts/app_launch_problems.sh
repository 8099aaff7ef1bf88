#!/usr/bin/env bash
# Whole-program check of what a later launch_and_time tells the user who clicked a
# link: a link over 64 KB, and a running program that takes the link but
# never answers (stopped with SIGSTOP). Each launch_and_time shows a notice of its own
# (a window titled Tessik) within seconds, which stays until it is closed,
# and says it on standard error; the launch_and_time itself ends at once. The
# too-long link is refused (exit 2) and never reaches the program; the
# handed-over one is no failure (exit 0) and is carried out once the program
# runs again. Five links clicked at once while the program is stopped give
# one notice, not five, and it goes by itself once the program runs again
# and has carried them out.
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
  local w
  for w in $(xdotool search --onlyvisible --name '^Tessik$' 2>/dev/null); do
    kill -TERM "$(xdotool getwindowpid "$w")" 2>/dev/null
  done
}

# The running program, offscreen: only the launches' windows are on the display.
QT_QPA_PLATFORM=offscreen "$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 socket_ready || { echo "FAIL: the app did not start listening"; cat "$root/app.log"; exit 1; }

# Launches URL on the display and reads its output to the end, which comes
# when the launch_and_time ends: it does not wait on its notice, nor does the notice
# hold its output open. Sets `status` and `launched` (seconds).
launch_and_time() { # launch_and_time NAME URL
  launched="$(date +%s.%N)"
  local out
  out="$(timeout 30 "$tessik" "$2" 2>&1)"
  status=$?
  printf '%s\n' "$out" >"$root/$1.out"
}
# The notice: a window titled Tessik (the program itself runs offscreen).
launch_notice() { notice="$(xdotool search --onlyvisible --name '^Tessik$' 2>/dev/null | head -n 1)"; [ -n "$notice" ]; }
# Waits for the notice, keeps its picture, says how long it took to come and
# closes it with Return, as a user would.
notice_shown() { # notice_shown NAME
  if ! wait_for 20 launch_notice; then
    fail "$1: no notice on screen"
    cat "$root/$1.out"
    return 1
  fi
  echo "$1: the launch_and_time ended with $status; its notice was on screen $(awk -v a="$launched" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after the launch_and_time began"
  settled_shot "$notice" "$artifacts/launch-$1.png"
  # A key pressed as the window is being activated may come before the
  # notice has the keyboard: pressed again until the notice goes.
  notice_gone() { ! launch_notice; }
  local attempt
  for attempt in 1 2 3 4 5; do
    xdotool windowactivate --sync "$notice" 2>/dev/null && xdotool key Return
    wait_for 2 notice_gone && return
  done
  fail "$1: the notice did not close"
}

# A link of 70,000 bytes: refused, and never reaches the program.
launch_and_time long "tessik://color/%23ff8800?name=$(head -c 70000 /dev/zero | tr '\0' a)"
[ "$status" -eq 2 ] || fail "long: exit $status, expected 2"
grep -q 'longer than 64 KB' "$root/long.out" || fail "long: standard error says '$(cat "$root/long.out")'"
notice_shown long
[ "$(log_count 'handling tessik://color/')" -eq 0 ] || fail "long: the program acted on a link it should not get"

# The program stops; a link is handed over and gets no answer. That is no
# failure: the program carries it out once it runs again.
kill -STOP "$app_pid"
launch_and_time stopped "tessik://color/%2300ff88"
[ "$status" -eq 0 ] || fail "stopped: exit $status, expected 0"
grep -q 'handed over, the running Tessik is not answering' "$root/stopped.out" ||
  fail "stopped: standard error says '$(cat "$root/stopped.out")'"
grep -qi 'fail' "$root/stopped.out" && fail "stopped: a link handed over is told as failed"
notice_shown stopped
kill -CONT "$app_pid"
wait_for 20 logged_at_least 'handling tessik://color/%2300ff88' 1 ||
  fail "the link handed over was not carried out once the program ran again"

# Five links at once while the program is stopped: every launch_and_time ends with 0,
# one notice tells of all five (the notices are the launches' own processes,
# which outlive them), and it goes once the program runs again and has
# carried the links out.
kill -STOP "$app_pid"
launches=()
for i in 1 2 3 4 5; do
  timeout 30 "$tessik" "tessik://color/%23ff00a$i" >"$root/five-$i.out" 2>&1 &
  launches+=($!)
done
for launched_pid in "${launches[@]}"; do
  wait "$launched_pid"
  status=$?
  [ "$status" -eq 0 ] || fail "five: a launch_and_time ended with $status, expected 0"
done
notice_processes() { pgrep -f -- 'tessik://color/%23ff00a' | grep -c .; }
echo "five: $(notice_processes) notice process(es) for five links"
[ "$(notice_processes)" -eq 1 ] || fail "five: $(notice_processes) notices for five links, expected one"
notices_shown() { [ "$(xdotool search --onlyvisible --name '^Tessik$' 2>/dev/null | grep -c .)" -ge "$(notice_processes)" ]; }
wait_for 20 launch_notice || fail "five: no notice on screen"
wait_for 20 notices_shown || fail "five: not every notice came on screen"
[ "$(xdotool search --onlyvisible --name '^Tessik$' 2>/dev/null | grep -c .)" -eq 1 ] ||
  fail "five: $(xdotool search --onlyvisible --name '^Tessik$' | grep -c .) notices on screen, expected one"
settled_shot "$notice" "$artifacts/launch-five-stopped.png"
import -window root "$artifacts/launch-five-stopped-screen.png"
kill -CONT "$app_pid"
wait_for 20 logged_at_least 'handling tessik://color/%23ff00a' 5 ||
  fail "five: the program carried out $(log_count 'handling tessik://color/%23ff00a') of the five links"
no_notice() { ! launch_notice && [ "$(notice_processes)" -eq 0 ]; }
if wait_for 20 no_notice; then
  echo "five: the notice went once the program had answered"
else
  fail "five: the notice stayed after the program carried the links out"
  settled_shot "$notice" "$artifacts/launch-five-stayed.png"
fi
import -window root "$artifacts/launch-five-answered-screen.png"

quit_app
finish "launch problem"
