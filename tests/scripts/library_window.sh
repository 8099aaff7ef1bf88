#!/usr/bin/env bash
# The library window of the running program under a window manager: a
# minimised window comes back on a second launch and on a tessik:// URL that
# shows a palette; a shortcut pressed right at launch reaches its page.
# Usage: library_window.sh <path of tessik>
# Exit code 77 means skipped (no display, no xdotool or xprop).
set -uo pipefail

tessik="${1:?usage: library_window.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop

window=""
iconic() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'Iconic'; }
normal() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'Normal'; }
minimise() {
  xdotool windowminimize "$window"
  wait_for 5 iconic || fail "the window did not minimise ($1)"
}

# The first run opens the library window.
"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 library_window || { fail "the first run showed no library window"; cat "$root/app.log"; exit 1; }
wait_for 5 normal || fail "the library window is not in the normal state"
# A shown window asks to be activated once it is mapped; minimised before
# that request lands, the window manager would restore it.
wait_for 5 active || fail "the library window did not become active"

# A shortcut pressed as soon as the window is up reaches its page (parts of
# the window are still being made just after its first frame).
xdotool key ctrl+2
wait_for 5 title_is Scale || fail "Ctrl+2 at launch did not open the scale page"
xdotool key ctrl+1
wait_for 5 title_is Tessik || fail "Ctrl+1 did not bring the library page back"

# A second launch without arguments restores it.
minimise "second launch"
timeout 10 "$tessik" || fail "the second launch did not end cleanly"
wait_for 5 normal || fail "a second launch left the library window minimised"

# A URL that shows a palette restores it too.
minimise "palette URL"
# The built-in palette reaches its file after the library's write delay.
wait_for 10 palette_written || fail "the built-in palette was not written"
id="$(basename "$(ls "$TESSIK_DATA_DIR"/palettes/*.json | head -n 1)" .json)"
timeout 10 "$tessik" "tessik://palette/$id" || fail "forwarding the palette URL failed"
wait_for 5 normal || fail "tessik://palette/… left the library window minimised"

quit_app
finish "library window"
