#!/usr/bin/env bash
# The settings window walked with the Tab key, light and dark, as a person
# using the keyboard does: from the search field through the pane list and
# the General pane, each press moves the focus mark (the window looks
# different after it), and each stop is saved as a screenshot to look at.
# Usage: settings_focus.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: settings_focus.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: settings_focus.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert
mkdir -p "$artifacts"
stops=14

settings=""
for appearance in light dark; do
  printf '{"hasCompletedOnboarding":{"boolean":true},"appearance":{"text":"%s"}}\n' "$appearance" >"$prefs"
  xdotool mousemove 5 795
  "$tessik" 'tessik://settings/general' >"$root/app-$appearance.log" 2>&1 &
  app_pid=$!
  wait_for 15 find_settings || { fail "$appearance: no settings window"; cat "$root/app-$appearance.log"; exit 1; }
  xdotool windowactivate --sync "$settings" 2>/dev/null
  wait_for 5 settings_active || fail "$appearance: the settings window did not become active"
  # Into the search field, then round the window.
  read -r sx sy sw sh <<<"$(geometry "$settings")"
  xdotool mousemove $((sx + 100)) $((sy + 28)) click 1 mousemove 5 795
  settled_picture "$settings" "$root/stop-00.ppm"
  for stop in $(seq 1 "$stops"); do
    xdotool key Tab
    name="$(printf 'stop-%02d' "$stop")"
    previous="$(printf 'stop-%02d' $((stop - 1)))"
    # A busy machine may take a while to handle the key and repaint: wait
    # for the window to change before the settled picture is taken.
    wait_for 10 picture_differs "$settings" "$root/$previous.ppm"
    settled_picture "$settings" "$root/$name.ppm"
    convert "$root/$name.ppm" "$artifacts/settings-focus-$appearance-$name.png"
    cmp -s "$root/$previous.ppm" "$root/$name.ppm" && fail "$appearance: Tab $stop left the window as it was"
  done
  quit_app "$appearance"
done

finish "settings focus"
