#!/usr/bin/env bash
# Whole-program check: a compressed SVG of some 30 KB that inflates to 32 MB
# of shapes and empty groups (millions of elements, gigabytes once parsed),
# held on the clipboard by another program and pasted into the extraction
# sheet with Ctrl+V, then Escape: the program stays within a few hundred
# megabytes, its processor time settles, and a small picture pasted after
# still makes its palette.
# Usage: extract_picture_bomb.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_picture_bomb.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xclip convert import python3
clip_pid=""
before_cleanup() { [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null; }

bomb="$root/shapes.svgz"
python3 - "$bomb" <<'PY' || { fail "the compressed drawing was not made"; exit 1; }
import gzip, sys
shape = b'<rect width="30000" height="30000" fill="#f008"/>'
drawing = (b'<svg xmlns="http://www.w3.org/2000/svg" width="30000" height="30000">'
           + shape * 1000 + b"<g/>" * 8000000 + b"</svg>")
with open(sys.argv[1], "wb") as out:
    out.write(gzip.compress(drawing, 9))
PY
echo "the drawing is $(stat -c %s "$bomb") bytes"
small="$root/bands.png"
convert -size 100x120 xc:'#d62828' xc:'#1d4ed8' xc:'#15a34a' +append "$small" || fail "convert made no image"

start_app_with_starter_palette
make_artifacts_dir

# The program's processor time so far, in clock ticks, and its resident and
# peak memory in kilobytes.
cpu_ticks() { sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | awk '{print $12 + $13}'; }
memory_kb() { awk -v field="$1:" '$1 == field { print $2 }' "/proc/$app_pid/status"; }
# The program may grow by this much over what it held before the paste.
allowed_kb=$((400 * 1024))
base_kb=""
within_memory() {
  local now
  [ -n "$base_kb" ] || return 0
  now="$(memory_kb VmRSS)"
  [ -n "$now" ] && [ "$now" -le $((base_kb + allowed_kb)) ]
}
# Idle for half a second: no more than two clock ticks of processor time
# meanwhile. A program outgrowing its bound is no longer waited for.
idle_a_while() {
  local before after
  within_memory || return 0
  before="$(cpu_ticks)" || return 1
  sleep 0.5
  after="$(cpu_ticks)" || return 1
  [ -n "$before" ] && [ -n "$after" ] && [ $((after - before)) -le 2 ]
}
on_clipboard() { xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx "$1"; }
put_on_clipboard() { # put_on_clipboard FILE TYPE
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  xclip -quiet -selection clipboard -t "$2" -i -loops 0 "$1" >/dev/null 2>&1 &
  clip_pid=$!
  wait_for 5 on_clipboard "$2"
}
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$sheet" ]; }
no_sheet() { ! titled "New Palette" >/dev/null; }
open_sheet() {
  timeout 10 "$tessik" "tessik://extract" || fail "forwarding the extract URL failed"
  wait_for 15 find_sheet || { fail "the extract URL opened no sheet"; tail -n 40 "$root/app.log"; exit 1; }
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  wait_for 5 active || fail "the sheet did not become active"
}

open_sheet
wait_for 60 idle_a_while || fail "the program did not settle after the sheet opened"
base_kb="$(memory_kb VmRSS)"
echo "resident before the paste: $base_kb kB"
settled_picture "$sheet" "$root/before.ppm"
put_on_clipboard "$bomb" image/svg+xml || fail "the drawing is not on the clipboard"
xdotool key --clearmodifiers ctrl+v
# The sheet answers the paste: it shows it is working, or why it refuses.
wait_for 30 picture_differs "$sheet" "$root/before.ppm" || fail "the paste changed nothing in the sheet"
settled_shot "$sheet" "$artifacts/picture-bomb-pasted.png"
xdotool key --clearmodifiers Escape
wait_for 5 no_sheet || fail "Escape did not close the sheet"
t0=$SECONDS
wait_for 60 idle_a_while || fail "the program went on working after Escape"
within_memory || fail "the program grew past its bound: $(memory_kb VmRSS) kB resident, $base_kb kB before"
echo "waited $((SECONDS - t0)) s after Escape; resident $(memory_kb VmRSS) kB, peak $(memory_kb VmHWM) kB"
peak="$(memory_kb VmHWM)"
[ "$peak" -le $((base_kb + allowed_kb)) ] || fail "the program's peak was $peak kB, $base_kb kB before the paste"
still_alive "after Escape with the drawing pasted"

# A small picture pasted next is taken and makes its palette.
open_sheet
put_on_clipboard "$small" image/png || fail "the small PNG is not on the clipboard"
xdotool key --clearmodifiers ctrl+v
created() { xdotool key Return 2>/dev/null; [ "$(palette_files)" -gt "$before" ]; }
wait_for 20 created || fail "the small picture pasted after made no palette"
palette_of_bands "Pasted image" || fail "the new palette is not the small picture's colours"

quit_app
finish "picture bomb"
