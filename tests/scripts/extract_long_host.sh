#!/usr/bin/env bash
# Whole-program check: `tessik 'tessik://extract?url=…'` whose host is 48,799
# characters long (parts of 63 between dots, longer than any host name can
# be in all) opens the extraction sheet at its own width: no window of the
# program is wider than the screen. The sheet's screenshot is saved to look
# at (the address elided in its field, the refusal in words at its foot).
# Usage: extract_long_host.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_long_host.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert python3
make_artifacts_dir

host="$(python3 -c 'print(".".join(["a" * 63] * 800)[:48799].rstrip("."))')"
[ "${#host}" -eq 48799 ] || { fail "the host is ${#host} characters, not 48,799"; exit 1; }

start_app_with_starter_palette
timeout 10 "$tessik" "tessik://extract?url=http://$host/" || fail "forwarding the extract URL failed"
sheet=""
wait_for 10 find_sheet || { fail "the extract URL opened no sheet"; tail -n 20 "$root/app.log" | cut -c1-300; exit 1; }

screen_width="$(xwininfo -root | awk '/Width:/ { print $2 }')"
settled_shot "$sheet" "$artifacts/extract-long-host.png"
for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
  read -r _ _ width _ <<<"$(geometry "$w")"
  echo "$(xdotool getwindowname "$w" 2>/dev/null | cut -c1-40): $width wide"
  [ "$width" -le "$screen_width" ] || fail "a window is $width wide on a screen $screen_width wide"
done

quit_app
finish "long host"
