#!/usr/bin/env bash
# A first launch's library window from the moment it maps: the program is
# frozen then, and the window must show its own background, not the desktop
# under it (the window maps before its content is built and painted). Once
# running again it shows its content; with a dark appearance stored, the
# window is dark from the mapping. Screenshots of both moments are kept.
# Usage: first_window_fill.sh <path of tessik> <path of map_probe>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: first_window_fill.sh <path of tessik> <path of map_probe>}"
probe="${2:?usage: first_window_fill.sh <path of tessik> <path of map_probe>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xsetroot import convert
make_artifacts_dir

desktop="b03060"
xsetroot -solid "#$desktop"
restore_desktop() { xsetroot -solid black 2>/dev/null; }
trap restore_desktop EXIT

# The colour of the screen's pixel at x y in a screenshot, as six hex digits.
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'; }

# Launches a first run and checks its window at the mapping and once painted:
# check_launch NAME ["dark"]. With "dark" stored as the appearance, the fill
# at the mapping is already dark.
check_launch() {
  local name="$1" appearance="${2:-}"
  rm -rf "$TESSIK_DATA_DIR" "$XDG_CONFIG_HOME" "$root/frozen" "$root/probe-ready"
  mkdir -p "$TESSIK_DATA_DIR" "$XDG_CONFIG_HOME/app.tessik"
  [ -z "$appearance" ] || echo "{\"appearance\": {\"text\": \"$appearance\"}}" > "$prefs"
  # The probe reports each mapping as it happens; the program is stopped on
  # the report of its "Tessik" window, before it can go on to paint.
  "$probe" > >(while read -r first pid kind title; do
    # Its first line, once it watches the display.
    [ "$first" = ready ] && touch "$root/probe-ready"
    if [ "$kind" = normal ] && [ "$title" = Tessik ] && [ "$pid" = "$(cat "$root/app.pid" 2>/dev/null)" ]; then
      kill -STOP "$pid"
      import -window root "$artifacts/first-window-$name-at-map.png"
      kill -CONT "$pid"
      touch "$root/frozen"
      break # only the first mapping: a later one (the window manager's) would overwrite the screenshot
    fi
  done) &
  local probe_pid=$!
  probe_ready() { [ -e "$root/probe-ready" ]; }
  wait_for 10 probe_ready || fail "$name: the map probe did not start"

  bash -c 'echo $$ > "$0/app.pid"; exec "$1" >"$0/app.log" 2>&1' "$root" "$tessik" &
  app_pid=$!
  frozen() { [ -e "$root/frozen" ]; }
  wait_for 15 frozen || { fail "$name: the first launch's window was never seen mapping"; cat "$root/app.log"; }
  kill "$probe_pid" 2>/dev/null

  # The window fills the screen's available area: its centre is the screen's.
  read -r width height < <(xdotool getdisplaygeometry)
  if frozen; then
    local at_map
    at_map="$(pixel "$artifacts/first-window-$name-at-map.png" $((width / 2)) $((height / 2)))"
    [ -n "$at_map" ] || fail "$name: no screenshot at the window's mapping"
    [ "$at_map" != "$desktop" ] || fail "$name: the window showed the desktop under it when it mapped"
    if [ "$appearance" = dark ] && [ "$((16#${at_map:0:2}))" -gt 96 ]; then
      fail "$name: the window was not dark when it mapped (#$at_map)"
    fi
  fi

  window=""
  wait_for 15 library_window || fail "$name: the library window is not on screen"
  # Content, not the plain fill: text and icons below the title bar give the
  # window's middle many colours, where the fill alone gives one.
  painted() {
    import -window root "$artifacts/first-window-$name-painted.png" || return 1
    local colours
    colours="$(convert "$artifacts/first-window-$name-painted.png" -crop "$((width - 20))x$((height - 80))+10+60" \
      -format %k info: 2>/dev/null)"
    [ "${colours:-0}" -gt 20 ]
  }
  wait_for 10 painted || fail "$name: the window never showed its content"
  quit_app "$name"
}

check_launch default
check_launch dark dark

finish "first window fill"
