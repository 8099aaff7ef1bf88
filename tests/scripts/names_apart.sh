#!/usr/bin/env bash
# Names told apart through the running program, the library window at its
# narrowest (640 px): the palettes "Palette 12 with a long name for the
# spring catalogue" and "Palette 13 …" read differently in the sidebar and
# tell their whole names on hover; a stylesheet whose custom properties all
# start "--color-", imported from the Import dialog, has grid captions that
# read differently (the window widened to 1230 px: a narrower page shows the
# list, whose name column holds these names whole), and a tile tells its
# whole name on hover; a tile's "Copy as…"
# with 50 custom formats opens beside its item, at most half the screen
# high, and End and Return there copy in the last custom format. The texts
# are looked at in the screenshots this check saves; it fails when two rows
# or captions are drawn alike or a step does not come about.
# Usage: names_apart.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: names_apart.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: names_apart.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xclip xprop xwininfo import convert identify python3
require_numpy_python
mkdir -p "$artifacts"

app_pid=""
before_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
# Screenshots: shot NAME saves names-apart-NAME.png of the screen.
shot_prefix="names-apart"
twelve="7D000000-0000-4000-8000-000000000012"
css="$root/brand colours.css"
read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"

"$py" - "$TESSIK_DATA_DIR" "$prefs" "$twelve" "$css" <<'PY'
import json, os, sys
from palettes import palette, swatch, write
data, prefs, twelve, css = sys.argv[1:5]
os.makedirs(f"{data}/palettes", exist_ok=True)
for n, hexa in ((12, "B4235A"), (13, "23B45A")):
    pid = twelve[:-2] + str(n)
    write(f"{data}/palettes", palette(pid, f"Palette {n} with a long name for the spring catalogue",
                                      [swatch(hexa, id=pid[:-4] + "00%d" % n)], sortIndex=n - 12))
json.dump([{"id": "custom-%08d" % n, "name": "Custom format %02d for the design system" % n,
            "template": "cf%02d:#{HEX}" % n, "isBuiltIn": False, "group": "Custom"} for n in range(1, 51)],
          open(f"{data}/formats.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "seededSevrantaPalette": {"boolean": True},
           "migratedBundleID": {"boolean": True}, "appearance": {"text": "light"},
           "swatchLayout": {"text": "grid"}}, open(prefs, "w"))
open(css, "w").write(""":root {
  --color-cyan-500: #06B6D4;
  --color-cyan-600: #0891B2;
  --color-coral-500: #F47262;
  --color-violet-500: #8B5CF6;
  --color-lime-500: #84CC16;
}
""")
PY

# Whether the boxes "x0 y0 x1 y1" of the screenshot all differ, pixel for pixel.
differ() { "$py" "$scripts_dir/all_differ.py" "$root/screen.png" "$@"; }
hover_shows_tip() { # hover_shows_tip X Y NAME: a tooltip comes, saved as a screenshot
  local shown
  xdotool mousemove $((screen_width - 20)) $((screen_height - 20))
  tip_gone() { [ "$(unframed)" -eq 0 ]; }
  wait_for 10 tip_gone || fail "a tooltip stayed after the pointer left"
  shown="$(unframed)"
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousemove $(($1 + 2)) "$2" # a move over it starts the tooltip's wait
  wait_for 5 more_unframed_than "$shown" || { fail "hovering $3 showed no tooltip"; return 1; }
  shot "hover-$3"
}

"$tessik" "tessik://palette/$twelve" >>"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
wait_for 20 fills_screen || fail "the first window never filled the screen"
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool windowsize --sync "$window" 560 720 windowmove --sync "$window" 40 40 2>/dev/null
wait_for 30 find_colour B4235A || fail "the page of Palette 12 shows no tile"
read -r x y w h <<<"$(geometry "$window")"
[ "$w" -eq 640 ] || fail "the window is $w wide at its narrowest, not 640"

import_file "$css"
wait_for 30 find_colour 06B6D4 || fail "the imported stylesheet's page shows no --color-cyan-500 tile"
still_alive "import"
shot window # the sidebar's rows drawn after the route moved to the new palette

# The sidebar's lines: Library, Recent picks, Palettes, Palette 12, Palette 13, …
import -window root "$root/screen.png" 2>/dev/null
bands="$("$py" "$scripts_dir/text_bands.py" "$root/screen.png" $((x + 36)) $((x + 110)) $((y + 40)) $((y + 420)))"
twelve_at="$(sed -n 4p <<<"$bands")"
thirteen_at="$(sed -n 5p <<<"$bands")"
if [ -z "$twelve_at" ] || [ -z "$thirteen_at" ]; then
  fail "the sidebar's rows were not found (lines at $(tr '\n' ' ' <<<"$bands"))"
else
  # The names' column, up to the counts at the sidebar's right.
  differ "$((x + 30)) $((twelve_at - 8)) $((x + 190)) $((twelve_at + 9))" \
    "$((x + 30)) $((thirteen_at - 8)) $((x + 190)) $((thirteen_at + 9))" ||
    fail "Palette 12 and Palette 13 read alike in the sidebar"
  hover_shows_tip $((x + 70)) "$twelve_at" palette-12
fi

# The captions under the imported tiles: a page under 440 points shows the
# list, so the window grows until the grid shows beside the inspector
# (tiles of some 55 points).
xdotool windowsize --sync "$window" 1230 720 2>/dev/null
grid_shown() { find_colour 06B6D4 --box && read -r x0 y0 x1 y1 <<<"$fx $fy" && [ $((x1 - x0)) -ge 40 ] && [ $((y1 - y0)) -ge 40 ]; }
wait_for 20 grid_shown || fail "the imported stylesheet's page shows no grid at 1230 wide"
shot grid # laid out at its width
boxes=()
tile=()
for hex in 06B6D4 0891B2 F47262 8B5CF6 84CC16; do
  if find_colour "$hex" --box; then
    read -r x0 y0 x1 y1 <<<"$fx $fy"
    boxes+=("$x0 $((y1 + 2)) $x1 $((y1 + 20))")
    [ "$hex" = 0891B2 ] && tile=($(((x0 + x1) / 2)) $(((y0 + y1) / 2)))
  else
    fail "no tile of #$hex"
  fi
done
import -window root "$root/screen.png" 2>/dev/null
[ "${#boxes[@]}" -eq 5 ] && { differ "${boxes[@]}" || fail "captions of the imported tiles read alike"; }
if [ "${#tile[@]}" -eq 2 ]; then
  hover_shows_tip "${tile[0]}" "${tile[1]}" tile

  # The tile's "Copy as…": beside its item, at most half the screen high.
  xdotool mousemove $((screen_width - 20)) $((screen_height - 20))
  before="$(unframed_windows | sort)"
  xdotool mousemove "${tile[0]}" "${tile[1]}" click 3
  menu=""
  newest() { # the unframed window shown since `before`
    menu="$(comm -13 <(printf '%s\n' "$before") <(unframed_windows | sort) | tail -n 1)"
    [ -n "$menu" ]
  }
  if wait_for 5 newest; then
    read -r mx my mw mh <<<"$(geometry "$menu")"
    before="$(unframed_windows | sort)"
    xdotool key Down Down Right
    if wait_for 5 newest; then
      shot copy-as
      read -r sx sy sw sh <<<"$(geometry "$menu")"
      echo "context menu ${mw}x$mh at $mx,$my; Copy as ${sw}x$sh at $sx,$sy"
      [ "$sh" -le $((screen_height / 2 + 24)) ] || fail "Copy as is $sh high on a screen $screen_height high"
      [ "$sy" -lt $((my + mh)) ] && [ $((sy + sh)) -gt "$my" ] || fail "Copy as opened away from its menu"
      [ "$sx" -ge $((mx + mw - 8)) ] || [ $((sx + sw)) -le $((mx + 8)) ] || fail "Copy as covers its menu"
      settled_picture "$menu" "$root/menu.ppm"
      xdotool key End
      wait_for 5 picture_differs "$menu" "$root/menu.ppm" || fail "End did not move in Copy as"
      shot copy-as-end
      set_clipboard "nothing copied yet" || fail "the clipboard could not be set"
      xdotool key Return
      copied_last() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "cf50:#0891B2" ]; }
      wait_for 5 copied_last || fail "End and Return in Copy as copied '$(xclip -selection clipboard -o 2>/dev/null)'"
    else
      fail "Down Down Right opened no Copy as submenu"
      xdotool key Escape
    fi
  else
    fail "a right click on a tile opened no menu"
  fi
fi
still_alive "Copy as"

kill -TERM "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
app_pid=""
grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; tail -n 60 "$root/app.log"; }
finish "names apart"
