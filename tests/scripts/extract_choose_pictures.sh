#!/usr/bin/env bash
# "Choose…" in the extraction sheet through the running program, light and
# dark: the file dialog opens in the user's pictures folder as the desktop
# names it (user-dirs.dirs), not in the program's working folder. Typing the
# name of a picture that is only there and Return takes it, and "Create
# Palette" writes a palette of its colours. Saves screenshots of the dialog.
# Usage: extract_choose_pictures.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="$(realpath "${1:?usage: extract_choose_pictures.sh <path of tessik>}")"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool convert import python3 realpath
make_artifacts_dir

pictures="$HOME/Bilder"
mkdir -p "$pictures" "$root/work"
printf 'XDG_PICTURES_DIR="$HOME/Bilder"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
convert -size 100x120 xc:'#d62828' xc:'#1d4ed8' xc:'#15a34a' +append "$pictures/only here.png" ||
  fail "convert made no image"

dialog=""
find_dialog() { dialog="$(titled "Choose Image")"; }
# The Choose… button of the empty picture zone: in the sheet's middle column,
# the first rows that differ from the zone's fill all across a band 41 wide
# (the prompt and icon above it leave gaps). Prints its centre on the screen.
choose_button() {
  read -r x y w h <<<"$(geometry "$sheet")"
  import -window "$sheet" -depth 8 "$root/sheet.ppm" || return 1
  python3 - "$root/sheet.ppm" "$x" "$y" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(maxsplit=4)[1:3])
px = data[len(data) - w * h * 3:]
at = lambda x, y: px[(y * w + x) * 3:(y * w + x) * 3 + 3]
cx = w // 2
fill = at(cx, 70)
full = lambda y: sum(max(abs(at(x, y)[k] - fill[k]) for k in range(3)) > 5 for x in range(cx - 20, cx + 21)) >= 38
run = 0
for y in range(75, min(h, 300)):
    run = run + 1 if full(y) else 0
    if run >= 6:
        print(int(sys.argv[2]) + cx, int(sys.argv[3]) + y + 3)
        sys.exit(0)
sys.exit(1)
PY
}

for appearance in light dark; do
  printf '{"hasCompletedOnboarding":{"boolean":true},"appearance":{"text":"%s"}}\n' "$appearance" >"$prefs"
  rm -rf "$TESSIK_DATA_DIR"
  # Started from a folder without the picture.
  (cd "$root/work" && exec "$tessik" 'tessik://extract') >"$root/app-$appearance.log" 2>&1 &
  app_pid=$!
  wait_for 20 find_sheet || { fail "$appearance: the extract URL opened no sheet"; cat "$root/app-$appearance.log"; exit 1; }
  wait_for_starter_palette
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  settled "$sheet" # the sheet's first frame
  if at="$(choose_button)"; then
    read -r bx by <<<"$at"
    xdotool mousemove "$bx" "$by" click 1
  else
    fail "$appearance: no Choose… button found in the sheet"
  fi
  if wait_for 10 find_dialog; then
    settled_shot root "$artifacts/extract-choose-pictures-$appearance.png" # the folder's listing
    xdotool windowactivate --sync "$dialog" 2>/dev/null
    # A bare name is looked up in the folder the dialog shows.
    xdotool type --delay 20 "only here.png"
    xdotool key Return
    dialog_gone() { ! titled "Choose Image" >/dev/null; }
    wait_for 10 dialog_gone || fail "$appearance: the dialog found no 'only here.png' where it opened"
    wait_for 20 sheet_created || fail "$appearance: the chosen picture made no palette"
    palette_of_bands "only here" || fail "$appearance: the new palette is not the picture's colours"
  else
    fail "$appearance: Choose… opened no dialog"
  fi
  quit_app "$appearance"
done

finish "extract choose pictures"
