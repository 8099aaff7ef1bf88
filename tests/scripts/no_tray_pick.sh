#!/usr/bin/env bash
# A pick begun in the first seconds of a later launch on a desktop with no
# tray host (a window manager, no trayer): the hot key during the wait for a
# host, Return over a red screen once the wait is over. The pick completes
# and copies #FF0000, and no library window opens over it or after it.
# Usage: no_tray_pick.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: no_tray_pick.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xclip xwininfo xsetroot import python3
make_artifacts_dir
# A tray host left by another check would end the wait at once.
grep -qi trayer <<<"$(xwininfo -root -tree 2>/dev/null)" && skip "a tray host is running"
before_cleanup() { xsetroot -solid black 2>/dev/null; }
printf '{"hasCompletedOnboarding":{"boolean":true}}\n' >"$prefs"
xsetroot -solid "#FF0000" || skip "cannot paint the root window"

log="$root/app.log"
logged() { grep -q "$1" "$log"; }
history_has_a_pick() {
  python3 -c 'import json,sys; sys.exit(0 if len(json.load(open(sys.argv[1]))) > 0 else 1)' \
    "$TESSIK_DATA_DIR/history.json"
}

xdotool mousemove 400 400
"$tessik" >"$log" 2>&1 &
app_pid=$!
# The wait starts once the hot keys are registered.
wait_for 20 logged "No tray host yet" || { fail "the launch did not wait for a tray host"; cat "$log"; exit 1; }
# The hot key's grab may reach the X server a moment after the line: press
# again only when no pick began (a second press during a pick would pick).
for _ in 1 2 3; do
  logged "picker session started" && break
  xdotool key ctrl+alt+c
  wait_for 3 logged "picker session started"
done
logged "picker session started" || { fail "the hot key started no pick"; cat "$log"; exit 1; }
wait_for 5 overlays_up || fail "the pick mapped no overlay"
logged "No tray host on this desktop" && fail "the pick began only after the wait was over: the check says nothing"

# The wait ends with the pick still running.
wait_for 15 logged "No tray host on this desktop" || fail "the wait for a tray host did not end"
overlays_up || fail "the pick ended with the wait"
import -window root "$artifacts/no-tray-pick-during-wait.png"
xdotool key Return
wait_for 5 overlays_gone || fail "Return did not end the pick"
wait_for 5 clipboard_is "#FF0000" || fail "the pick copied '$(xclip -selection clipboard -o 2>&1)', not #FF0000"
wait_for 5 history_has_a_pick || fail "the pick is not in history.json"
[ "$(grep -c "pick via" "$log")" -eq 1 ] || fail "not one pick but $(grep -c "pick via" "$log")"
logged "pick via return key" || fail "the pick was not made by Return"
import -window root "$artifacts/no-tray-pick-copied.png"
logged "the library window stays closed" || fail "the log does not say why no window opened"
[ -z "$(named_windows "$app_pid" '^Tessik$')" ] || fail "a library window opened after the pick"
quit_app

if [ "$failures" -gt 0 ]; then echo "--- log"; cat "$log"; exit 1; fi
echo "no-tray pick checks passed"
