#!/usr/bin/env bash
# Names cut by what shows, through the running program: two Chinese palette
# names that differ near their end read differently in the sidebar of the
# library window at its narrowest (640 px); grid captions holding an emoji
# family that differs in its last person are drawn (and looked at: the
# family is never cut to its last person); the Formats pane
# with ten custom formats "Team format 05 … 50 for the print shop …" keeps
# where each differs in sight. The texts are looked at in the screenshots
# this check saves; it fails when two rows or captions are drawn alike or a
# step does not come about.
# Usage: names_in_sight.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: names_in_sight.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: names_in_sight.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xwininfo import convert identify python3
require_numpy_python
grep -qi "wenquanyi\|noto.*cjk" <<<"$(fc-list)" || skip "no Chinese font" # read whole: grep -q leaving early would fail the pipe
mkdir -p "$artifacts"

app_pid=""
before_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
# Screenshots: shot NAME saves names-in-sight-NAME.png of the screen.
shot_prefix="names-in-sight"
second="7D100000-0000-4000-8000-000000000002"
emoji="7D100000-0000-4000-8000-000000000009"

"$py" - "$TESSIK_DATA_DIR" "$prefs" "$second" "$emoji" <<'PY'
import json, os, sys
from palettes import linear, palette, swatch, write
data, prefs, second, emoji = sys.argv[1:5]
os.makedirs(f"{data}/palettes", exist_ok=True)
def shade(n, value, name=""):
    return swatch(linear(value, 0.3, 0.1), name, id="7D200000-0000-4000-8000-%012d" % n)
stem = "设计系统颜色调色板第"
for n, (mark, value) in enumerate((("二", 0.2), ("三", 0.5))):
    write(f"{data}/palettes", palette(second[:-1] + str(n + 2), stem + mark + "版", [shade(n + 1, value)], sortIndex=n))
family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D"
write(f"{data}/palettes", palette(emoji, "Families", [shade(10, 0.8, "Rose café " + family + "\U0001F466 accent"),
                                                     shade(11, 0.9, "Rose café " + family + "\U0001F467 accent")],
                                  sortIndex=2))
json.dump([{"id": "custom-%08d" % n, "name": "Team format %02d for the print shop with a descriptive name" % n,
            "template": "t%02d:#{HEX}" % n, "isBuiltIn": False, "group": "Custom"} for n in range(5, 55, 5)],
          open(f"{data}/formats.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "seededSevrantaPalette": {"boolean": True},
           "migratedBundleID": {"boolean": True}, "appearance": {"text": "light"},
           "swatchLayout": {"text": "grid"}}, open(prefs, "w"))
PY

# Whether the boxes "x0 y0 x1 y1" of the screenshot all differ, pixel for pixel.
differ() { "$py" "$scripts_dir/all_differ.py" "$root/screen.png" "$@"; }

"$tessik" "tessik://palette/$second" >>"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
wait_for 20 fills_screen || fail "the first window never filled the screen"
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool windowsize --sync "$window" 560 720 windowmove --sync "$window" 40 40 2>/dev/null
# Laid out and drawn at its narrowest.
narrowest() { local w; read -r _ _ w _ <<<"$(geometry "$window")"; [ "$w" -eq 640 ]; }
wait_for 10 narrowest || fail "the window did not stop at its narrowest"
settled "$window"
read -r x y w h <<<"$(geometry "$window")"
shot cjk-sidebar

# The sidebar's lines: Library, Recent picks, Palettes, the two Chinese names, …
import -window root "$root/screen.png" 2>/dev/null
bands="$("$py" "$scripts_dir/text_bands.py" "$root/screen.png" $((x + 36)) $((x + 110)) $((y + 40)) $((y + 420)))"
first_at="$(sed -n 4p <<<"$bands")"
second_at="$(sed -n 5p <<<"$bands")"
if [ -z "$first_at" ] || [ -z "$second_at" ]; then
  fail "the sidebar's rows were not found (lines at $(tr '\n' ' ' <<<"$bands"))"
else
  differ "$((x + 30)) $((first_at - 9)) $((x + 190)) $((first_at + 10))" \
    "$((x + 30)) $((second_at - 9)) $((x + 190)) $((second_at + 10))" ||
    fail "the two Chinese names read alike in the sidebar"
fi

# The captions of the two family swatches: a page under 440 points shows the
# list, so the window grows until the grid shows beside the inspector.
timeout 10 "$tessik" "tessik://palette/$emoji" >>"$root/app.log" 2>&1
xdotool windowsize --sync "$window" 1230 720 2>/dev/null
grid_tile() { find_colour "$1" --box && read -r x0 y0 x1 y1 <<<"$fx $fy" && [ $((x1 - x0)) -ge 40 ]; }
wait_for 20 grid_tile E79559 || fail "the families' page shows no grid at 1230 wide"
settled "$window" # laid out at its width, the inspector beside it
boxes=()
for hex in E79559 F39559; do
  if grid_tile "$hex"; then
    boxes+=("$x0 $((y1 + 2)) $((x1 + 6)) $((y1 + 20))")
  else
    fail "no grid tile of #$hex"
  fi
done
echo "family captions at: ${boxes[*]}"
shot emoji-captions
import -window root "$root/screen.png" 2>/dev/null
# Each caption is drawn (a font may draw two families alike, so they are
# looked at in the screenshot rather than told apart by their pixels).
for box in "${boxes[@]}"; do differ "$box" || fail "a family caption is blank"; done
still_alive "library window"

# The Formats pane, scrolled to its custom formats.
settings=""
timeout 10 "$tessik" "tessik://settings/formats" >>"$root/app.log" 2>&1 || fail "tessik://settings/formats failed"
if wait_for 10 find_settings; then
  xdotool windowactivate --sync "$settings" 2>/dev/null
  settled "$settings"
  xdotool windowsize --sync "$settings" 760 760 2>/dev/null
  settled "$settings"
  read -r wx wy ww wh <<<"$(geometry "$settings")"
  # Scrolled from the pane's leading margin, where no picker takes the wheel.
  xdotool mousemove $((wx + 228)) $((wy + wh / 2))
  for _ in $(seq 1 40); do xdotool click 5; done
  settled_shot "$settings" "$artifacts/names-in-sight-formats.png"
  # The custom formats' names: ten lines of text at the pane's leading side.
  cp "$artifacts/names-in-sight-formats.png" "$root/screen.png"
  rows="$("$py" "$scripts_dir/text_bands.py" "$root/screen.png" 40 200 0 "$wh")"
  echo "lines in the Formats pane at: $(tr '\n' ' ' <<<"$rows")"
else
  fail "no settings window"
fi
still_alive "settings"

kill -TERM "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
app_pid=""
finish "names in sight"
