#!/usr/bin/env bash
# Whole-program check of a later launch on a desktop with no tray host (a
# window manager, no trayer): the tray icon has no place, so after a few
# seconds the library window opens, on screen and drawn; again on the next
# launch. Usage: no_tray_launch.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: no_tray_launch.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: no_tray_launch.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo xprop import python3
mkdir -p "$artifacts"
# A tray host left by another check would dock the icon.
tray_host_up && skip "a tray host is running"
printf '{"hasCompletedOnboarding":{"boolean":true}}\n' >"$prefs"

# Mapped, in the normal state and drawn: more than one colour in its frame.
on_screen() {
  library_window || return 1
  xwininfo -id "$window" | grep -q 'Map State: IsViewable' || return 1
  xprop -id "$window" _NET_WM_STATE | grep -q HIDDEN && return 1
  read -r wx wy ww wh <<<"$(geometry "$window")"
  [ "$ww" -ge 400 ] && [ "$wh" -ge 300 ] || return 1
  import -window root -crop "${ww}x${wh}+${wx}+${wy}" -depth 8 "$root/window.ppm" 2>/dev/null &&
    python3 - "$root/window.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(maxsplit=4)[1:3])
px = data[len(data) - w * h * 3:]
colours = {px[i:i + 3] for i in range(0, len(px), 3 * 97)}
sys.exit(0 if len(colours) >= 4 else 1)
PY
}

for launch in 1 2; do
  # The pointer off the windows, so nothing of ours is hovered.
  xdotool mousemove 5 795
  "$tessik" >"$root/app-$launch.log" 2>&1 &
  app_pid=$!
  wait_for 15 socket_ready || { fail "launch $launch: the app did not start"; cat "$root/app-$launch.log"; exit 1; }
  # Opened by the launch itself, a few seconds on.
  if wait_for 20 on_screen; then
    import -window root "$artifacts/no-tray-launch-$launch.png"
  else
    fail "launch $launch: no library window on screen without a tray host"
  fi
  grep -q "No tray host on this desktop" "$root/app-$launch.log" || fail "launch $launch: the log does not say why the window opened"
  quit_app "launch $launch"
done

if [ "$failures" -gt 0 ]; then echo "--- log"; cat "$root"/app-*.log; exit 1; fi
echo "no-tray launch checks passed"
