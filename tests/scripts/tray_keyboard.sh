#!/usr/bin/env bash
# The tray popover from the keyboard alone, through the running program on a
# display with a window manager and an XEmbed tray host (trayer), each step
# saved as a screenshot to look at. A click on the tray icon opens the
# popover, and from then on only keys:
# - the popover holds the keyboard: Tab walks round its controls, each press
#   moving the focus mark (the popover looks different after it), and Escape
#   closes it;
# - Shift+Tab goes round from the first stop to Quit, Settings and Library,
#   and Return on Library opens the library window, and the popover closes;
# - opened again, Shift+Tab twice and Space on Settings open the settings
#   window, and the popover closes;
# - opened again, Tab and Space on the save button open its menu, and
#   "New palette with this color…" (Up, Return) makes a palette and closes
#   the popover.
# Usage: tray_keyboard.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: tray_keyboard.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: tray_keyboard.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check trayer xdotool xwininfo import convert compare
start_tray_host
mkdir -p "$artifacts"
# Not a first run: no library window opens at start. No picks: the popover's
# stops are the colour's tile, the save menu, "Copy as" and the footer's five.
printf '{"hasCompletedOnboarding":{"boolean":true},"appearance":{"text":"light"}}\n' >"$prefs"
stops=8

start_app
wait_for 10 has_tray_icon || { fail "no tray icon appeared"; exit 1; }
screen_width="$(xwininfo -root | awk '/Width:/{print $2}')"
wait_for 10 icon_in_place || fail "the tray icon did not come to the right-hand end of the screen"
read -r ix iy iw ih <<<"$(geometry "$(tray_icon "$app_pid")")"

# One click on the icon; the popover must then hold the keyboard.
open_popover() { # open_popover WHAT
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1 mousemove 640 400
  panel=""
  wait_for 5 popover_open || { fail "$1: a click on the tray icon opened no popover"; return 1; }
  panel="$(popover)"
  wait_for 5 active_is "$panel" || { fail "$1: the popover did not take the keyboard"; return 1; }
  settled "$panel"
}

# --- Tab walks round the popover, each stop showing its mark.
if open_popover "Tab"; then
  read -r px py pw ph <<<"$(geometry "$panel")"
  settled_picture "$panel" "$root/stop-00.ppm"
  for stop in $(seq 1 $((stops + 1))); do
    keys Tab
    name="$(printf 'stop-%02d' "$stop")"
    previous="$(printf 'stop-%02d' $((stop - 1)))"
    wait_for 10 picture_differs "$panel" "$root/$previous.ppm" || fail "Tab $stop moved no focus mark in the popover"
    settled_picture "$panel" "$root/$name.ppm"
    convert "$root/$name.ppm" "$artifacts/tray-keyboard-$name.png"
  done
  # Round once: the stop after the last is the first again.
  [ "$(compare -metric AE "$root/stop-01.ppm" "$root/stop-$(printf '%02d' $((stops + 1))).ppm" null: 2>&1 |
    cut -d' ' -f1)" = "0" ] || fail "Tab did not go round the popover's $stops stops"
  keys Escape
  wait_for 5 popover_closed || fail "Escape did not close the popover"
fi

# --- Shift+Tab round to Library, Return opens the library window.
if open_popover "Library"; then
  keys shift+Tab shift+Tab shift+Tab
  settled_shot "$panel" "$artifacts/tray-keyboard-library-focused.png"
  keys Return
  window=""
  wait_for 10 library_window || fail "Return on the popover's Library button opened no library window"
  # The popover goes as the window it opened comes: it would cover the window's toolbar.
  if ! wait_for 10 popover_closed; then
    fail "the popover stayed open over the library window it opened"
    keys Escape
    wait_for 5 popover_closed
  fi
  [ -n "$window" ] && settled_shot "$window" "$artifacts/tray-keyboard-library-opened.png"
fi

# --- Shift+Tab twice to Settings, Space opens the settings window.
if open_popover "Settings"; then
  keys shift+Tab shift+Tab
  settled_shot "$panel" "$artifacts/tray-keyboard-settings-focused.png"
  keys space
  settings_shown() { titled Settings >/dev/null; }
  wait_for 10 settings_shown || fail "Space on the popover's Settings button opened no settings window"
  wait_for 10 popover_closed || fail "the popover stayed open over the settings window it opened"
fi

# --- Tab from the colour's tile, where the popover opens, to the save menu;
# Space opens it; Up and Return on its last item, "New palette with this
# color…", make a palette, and the popover closes.
if open_popover "New palette"; then
  palettes_before="$(palette_files)"
  menus="$(unframed)"
  keys Tab space
  if wait_for 10 more_unframed_than "$menus"; then
    import -window root "$artifacts/tray-keyboard-save-menu.png" 2>/dev/null
    keys Up Return
    made() { [ "$(palette_files)" -gt "$palettes_before" ]; }
    wait_for 10 made || fail "New palette with this color… in the popover's save menu made no palette"
    if ! wait_for 10 popover_closed; then
      fail "the popover stayed open over the library window showing the palette it made"
      keys Escape
      wait_for 5 popover_closed
    fi
  else
    fail "Space on the popover's save button opened no menu"
  fi
fi
still_alive "the end"

quit_app
finish "tray keyboard"
