#!/usr/bin/env bash
# Whole-program check of the single-instance channel: a burst of launches
# against a running app each either delivers its command (exit 0) or says it
# could not; none is lost in silence, and none starts a second instance.
# Runs on Qt's offscreen platform. Usage: app_launch_burst.sh <path of tessik> [launches]
set -uo pipefail

tessik="${1:?usage: app_launch_burst.sh <path of tessik> [launches]}"
launches="${2:-300}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
make_scratch
isolate_app_home "$root" offscreen
printf '{"hasCompletedOnboarding": {"boolean": true}}\n' >"$prefs"

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 socket_ready || { echo "FAIL: the app did not start listening"; cat "$root/app.log"; exit 1; }

pids=()
for i in $(seq 1 "$launches"); do
  "$tessik" "tessik://color/%23$(printf '%06x' "$i")" >"$root/launch-$i.out" 2>&1 &
  pids+=("$!")
done
delivered=0
silent_failures=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    delivered=$((delivered + 1))
  elif [ ! -s "$root/launch-$((i + 1)).out" ]; then
    silent_failures=$((silent_failures + 1))
  fi
done

handled() { [ "$(grep -c 'handling tessik://color/' "$root/app.log")" -ge "$delivered" ]; }
wait_for 10 handled
received="$(grep -c 'handling tessik://color/' "$root/app.log")"
kill -TERM "$app_pid"; wait "$app_pid"; app_pid=""

# Simultaneous first launches on a new data folder: exactly one becomes the
# instance, every other hands its command to it.
export TESSIK_DATA_DIR="$root/data2"
together=40
pids=()
for i in $(seq 1 "$together"); do
  "$tessik" "tessik://color/%23$(printf '%06x' "$i")" >>"$root/race.log" 2>&1 &
  pids+=("$!")
done
# Until only the instance is left (forwarding launches end within their deadline).
end=$((SECONDS + 30))
while :; do
  running=()
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && running+=("$pid"); done
  [ "${#running[@]}" -le 1 ] || [ "$SECONDS" -ge "$end" ] && break
  sleep 0.1
done
race_failures=0
for pid in "${pids[@]}"; do
  kill -0 "$pid" 2>/dev/null && continue
  wait "$pid" || race_failures=$((race_failures + 1))
done
# Every command the instance took is handled before it is counted.
all_handled() { [ "$(grep -c 'handling tessik://color/' "$root/race.log")" -ge "$together" ]; }
wait_for 20 all_handled
running=()
for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && running+=("$pid"); done
race_handled="$(grep -c 'handling tessik://color/' "$root/race.log")"
for pid in "${running[@]}"; do kill -TERM "$pid"; wait "$pid"; done

failures=0
[ "${#running[@]}" -eq 1 ] || { echo "FAIL: ${#running[@]} instances run on one data folder"; failures=1; }
[ "$race_failures" -eq 0 ] || { echo "FAIL: $race_failures simultaneous launches failed"; failures=1; }
[ "$race_handled" -eq "$together" ] || { echo "FAIL: $race_handled of $together simultaneous commands handled"; failures=1; }
[ "$silent_failures" -eq 0 ] || { echo "FAIL: $silent_failures launches failed without a word"; failures=1; }
[ "$delivered" -eq "$launches" ] || { echo "FAIL: only $delivered of $launches launches delivered"; failures=1; }
[ "$received" -eq "$delivered" ] || { echo "FAIL: the app handled $received commands, $delivered were answered"; failures=1; }
if [ "$failures" -ne 0 ]; then head -n 5 "$root"/launch-*.out 2>/dev/null | head -n 40; exit 1; fi
echo "$launches launches delivered"
