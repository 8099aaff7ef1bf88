#!/usr/bin/env bash
# Whole-program check of the tray icon and its popover on an X display with
# a window manager and an XEmbed tray host (trayer): the glyph shows in the
# tray, a click opens the popover next to the icon, Escape and a click in
# another window close it, a right click opens the menu, and a second launch
# with no window open shows the popover, with and without a tray host.
# Usage: tray_popover.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: tray_popover.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: tray_popover.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools trayer xdotool xwininfo xmessage import
require_window_manager
mkdir -p "$artifacts"

# The app instances and the tray host.
pids=()
before_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
make_scratch
isolate_app_home "$root"
# Not a first run: no library window opens at start.
printf '{"hasCompletedOnboarding":{"boolean":true}}\n' >"$prefs"

# The popover: our visible window 300 wide.
# A tray host at the top right, in front of the app: start_trayer [OPTION…]
start_trayer() {
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true "$@" >/dev/null 2>&1 &
  pids+=("$!")
  wait_for 10 tray_host_up || fail "the tray host did not start"
}

# --- With a tray host at the top right.
start_trayer --transparent false
start_app
wait_for 10 has_tray_icon || fail "no tray icon appeared"
# The tray host docks the icon before it has moved itself to the right-hand end of the screen.
screen_width="$(xwininfo -root | awk '/Width:/{print $2}')"
wait_for 10 icon_in_place || fail "the tray icon did not come to the right-hand end of the screen"
icon="$(tray_icon "$app_pid")"
if [ -n "$icon" ]; then
  read -r ix iy iw ih <<<"$(geometry "$icon")"
  echo "the tray icon: window $icon at $ix,$iy ${iw}x$ih"
  import -window root -crop 120x40+$((ix - 60))+0 "$artifacts/tray-glyph.png"

  # A click on the icon opens the popover next to it: 6 below, inside the screen.
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
  wait_for 5 popover_open || fail "a click on the tray icon opened no popover"
  if panel="$(popover)"; then
    read -r px py pw ph <<<"$(geometry "$panel")"
    [ "$py" -eq $((iy + ih + 6)) ] || fail "popover top at $py, expected $((iy + ih + 6))"
    screen_width="$(xwininfo -root | awk '/Width:/{print $2}')"
    [ $((px + pw)) -le $((screen_width - 8)) ] || fail "popover reaches past the screen's right edge ($px+$pw)"
    off_taskbar() { xprop -id "$panel" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
    wait_for 3 off_taskbar || fail "the popover would show in a taskbar"
    settled_picture root "$root/screen.ppm"
    convert "$root/screen.ppm" -crop 340x$((py + ph + 10))+$((px - 20))+0 "$artifacts/tray-popover.png"
  fi

  # Escape closes it.
  xdotool key Escape
  wait_for 3 popover_closed || fail "Escape did not close the popover"

  # Opened from another application and closed with Escape: that one gets the focus back.
  xmessage -geometry +100+300 "another application" &
  other=$!
  pids+=("$other")
  # xmessage does not tell its pid: found by its class.
  other_shown() { [ -n "$(other_window)" ]; }
  wait_for 5 other_shown || fail "xmessage showed no window"
  xdotool mousemove 140 310 click 1
  wait_for 5 other_active || fail "a click on another application did not bring it to the front"
  focused_other="$(xdotool getactivewindow 2>/dev/null)"
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
  wait_for 5 popover_open || fail "the popover did not open from another application"
  xdotool key Escape
  wait_for 3 popover_closed || fail "Escape did not close the popover"
  back_to_other() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$focused_other" ]; }
  wait_for 3 back_to_other || fail "the application in front before the popover did not get the focus back"

  # A click in another application's window closes it.
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
  wait_for 5 popover_open || fail "the popover did not open again on the first click"
  xdotool mousemove 140 310 click 1
  wait_for 3 popover_closed || fail "a click in another window did not close the popover"
  kill "$other" 2>/dev/null

  # A right click opens the menu (a pop-up window of ours).
  windows_before="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)"
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 3
  more_windows() { [ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)" -gt "$windows_before" ]; }
  wait_for 3 more_windows || fail "a right click opened no menu"
  settled_picture root "$root/screen.ppm"
  convert "$root/screen.ppm" -crop 360x260+$((ix - 300))+0 "$artifacts/tray-menu.png"
  xdotool key Escape
  menu_closed() { [ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)" -le "$windows_before" ]; }
  wait_for 3 menu_closed || fail "Escape did not close the menu"
fi

# A second launch with no window open shows the popover under the icon.
timeout 10 "$tessik" || fail "the reopening process did not end cleanly"
wait_for 5 popover_open || fail "a second launch with a tray host showed no popover"
if panel="$(popover)" && [ -n "${iy:-}" ]; then
  read -r px py pw ph <<<"$(geometry "$panel")"
  [ "$py" -eq $((iy + ih + 6)) ] || fail "the reopened popover is not under the icon (top $py)"
fi
stop_app

# --- Without any tray host: a second launch still shows the popover, at the pointer.
kill "${pids[0]}" 2>/dev/null
wait_for 10 eval '! tray_host_up' || fail "the tray host did not end"
start_app
xdotool mousemove --sync 400 300
timeout 10 "$tessik" || fail "the reopening process did not end cleanly"
wait_for 5 popover_open || fail "a second launch without a tray host showed no popover"
if panel="$(popover)"; then
  read -r px py pw ph <<<"$(geometry "$panel")"
  [ "$px" -le 400 ] && [ $((px + pw)) -ge 400 ] && [ "$py" -ge 300 ] || fail "the popover is not at the pointer ($px,$py)"
fi
stop_app

# --- On a dark panel (nothing tints a tray icon on X11) the glyph is light.
start_trayer --transparent true --alpha 0 --tint 0x202020
start_app
if wait_for 10 has_tray_icon; then
  read -r ix iy iw ih <<<"$(geometry "$(tray_icon "$app_pid")")"
  wait_for 5 light_glyph_shown || fail "the glyph is not light on a dark tray"
  import -window root -crop 120x40+$((ix - 60))+0 "$artifacts/tray-glyph-dark.png"
else
  fail "no tray icon appeared in the dark tray"
fi
stop_app

if [ "$failures" -gt 0 ]; then echo "--- log"; cat "$root/app.log"; exit 1; fi
echo "tray and popover check passed"
