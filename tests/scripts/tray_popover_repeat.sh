#!/usr/bin/env bash
# Whole-program check: after a loupe pick, twenty openings of the tray popover
# in a row on one display, each on the first click, each next to the icon,
# and each closed for the reason it was meant to close: Escape (from another
# application in front, which gets the focus back), Escape and at once
# another click on the icon (the new popover stays open), a click in
# another application, and (once more at the end) another application
# taking the focus without a click. The closings are read from the app's log, so a
# popover that closed by itself right after opening is caught.
# Usage: tray_popover_repeat.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: tray_popover_repeat.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: tray_popover_repeat.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools trayer xdotool xwininfo xmessage import
require_window_manager
mkdir -p "$artifacts"

pids=()
before_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
make_scratch
isolate_app_home "$root"
printf '{"hasCompletedOnboarding":{"boolean":true}}\n' >"$prefs"

popover_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(popover)" ]; }
# A popover other than window $old (each opening makes a new window) is on screen and has the focus.
new_popover_active() { local p; p="$(popover)" && [ "$p" != "$old" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$p" ]; }
closings() { grep -c '^\[Tessik\] Popover closes: ' "$root/app.log"; }
closed_times() { [ "$(closings)" -ge "$1" ]; } # closed_times N: N closings logged
last_closing() { grep '^\[Tessik\] Popover closes: ' "$root/app.log" | tail -n 1 | sed 's/^\[Tessik\] Popover closes: //'; }
overlays_shown() { xwininfo -name "Tessik Picker" 2>/dev/null | grep -q IsViewable; }

trayer --edge top --align right --widthtype request --height 24 --SetDockType true --transparent false >/dev/null 2>&1 &
pids+=("$!")
tray_up() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && grep -qi trayer <<<"$(xwininfo -root -tree 2>/dev/null)"; }
wait_for 10 tray_up
# The pointer away from where the icon docks: its tooltip, a small window of
# ours at the top of the screen, would pass for the icon.
xdotool mousemove 640 400
"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
wait_for 10 has_tray_icon || { fail "no tray icon appeared"; cat "$root/app.log"; exit 1; }
# The tray host docks the icon before it has moved itself to the right-hand end of the screen.
screen_width="$(xwininfo -root | awk '/Width:/{print $2}')"
wait_for 10 icon_in_place || fail "the tray icon did not come to the right-hand end of the screen"
read -r ix iy iw ih <<<"$(geometry "$(tray_icon "$app_pid")")"
click_icon() { xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1; }

# --- A pick first: the loupe's overlays come and go, the heads-up panel shows under the icon.
xdotool mousemove 300 400
xdotool key ctrl+alt+c
wait_for 5 overlays_shown || fail "the pick hot key showed no loupe"
xdotool key Return
wait_for 5 overlays_gone || fail "the loupe did not go after Return"

xmessage -geometry +100+300 "another application" &
other=$!
pids+=("$other")
wait_for 5 other_window >/dev/null || fail "xmessage showed no window"
# Clicks into the other application; `focused_other` is then its window with the focus.
focused_other=""
focus_other() {
  xdotool mousemove 140 310 click 1
  other_has_focus() { focused_other="$(xdotool getactivewindow 2>/dev/null)" && [ "$focused_other" != "$(popover)" ] &&
    xdotool search --class Xmessage 2>/dev/null | grep -qx "$focused_other"; }
  wait_for 3 other_has_focus || fail "a click in the other application gave it no focus"
}
focused_other_active() { active_is "$focused_other"; }

# Opens the popover with one click on the icon and checks that it lies 6 below the icon.
openings=0
open_popover() { # open_popover WHAT
  click_icon
  openings=$((openings + 1))
  if ! wait_for 5 popover_open; then fail "opening $openings ($1): the first click opened no popover"; return 1; fi
  local px py pw ph
  read -r px py pw ph <<<"$(geometry "$(popover)")"
  [ "$py" -eq $((iy + ih + 6)) ] && [ "$px" -le $((ix + iw / 2)) ] && [ $((px + pw)) -ge $((ix + iw / 2)) ] ||
    fail "opening $openings ($1): the popover is at $px,$py, not under the icon at $ix,$iy"
  return 0
}
# Waits for closing number N and checks its logged reason.
expect_closing() { # expect_closing N REASON WHAT
  if ! wait_for 5 closed_times "$1"; then fail "$3: the popover did not close"; return; fi
  [ "$(closings)" -eq "$1" ] || fail "$3: $(closings) closings logged, expected $1"
  [ "$(last_closing)" = "$2" ] || fail "$3: closed because \"$(last_closing)\", expected \"$2\""
  wait_for 3 popover_closed || fail "$3: the popover is still on screen"
}

closed=0
round=0
while [ "$openings" -lt 20 ]; do
  round=$((round + 1))
  # Another application in front, the popover opened and closed with Escape: that one gets the focus back.
  focus_other
  if open_popover "from another application"; then
    [ "$round" -eq 1 ] && import -window root -crop 340x$((iy + ih + 240))+$((ix - 300))+0 "$artifacts/tray-popover-after-pick.png"
    xdotool key Escape
    closed=$((closed + 1))
    expect_closing "$closed" "Escape" "opening $openings, Escape"
    wait_for 3 focused_other_active || fail "opening $openings: the application in front before did not get the focus back"
  fi

  # Escape and at once another click on the icon: the new popover stays open.
  if open_popover "before a quick reopening"; then
    wait_for 5 popover_active || fail "opening $openings: the popover did not take the focus"
    old="$(popover)"
    xdotool key Escape
    closed=$((closed + 1))
    click_icon
    openings=$((openings + 1))
    if wait_for 5 new_popover_active; then
      xdotool key Escape
      closed=$((closed + 1))
      expect_closing "$closed" "Escape" "opening $openings, quick reopening then Escape"
    else
      fail "opening $openings: a click on the icon right after Escape left no popover with the focus (closings: $(grep 'Popover closes' "$root/app.log" | tail -n 2 | tr '\n' ' '))"
    fi
  fi

  # A click in another application closes it.
  if open_popover "closed by a click elsewhere"; then
    wait_for 5 popover_active || fail "opening $openings: the popover did not take the focus"
    focus_other
    closed=$((closed + 1))
    expect_closing "$closed" "the application turned inactive" "opening $openings, click elsewhere"
  fi
  [ "$failures" -gt 0 ] && break
done

# Another application taking the focus without a click (as a pager or a
# keyboard shortcut does it) closes the popover too.
if [ "$failures" -eq 0 ] && open_popover "closed by another application taking the focus"; then
  wait_for 3 popover_active
  xdotool windowactivate "$focused_other" 2>/dev/null
  closed=$((closed + 1))
  expect_closing "$closed" "the application turned inactive" "opening $openings, another application activated"
fi

if [ "$failures" -gt 0 ]; then echo "--- log"; cat "$root/app.log"; exit 1; fi
echo "$openings popover openings after a pick passed"
