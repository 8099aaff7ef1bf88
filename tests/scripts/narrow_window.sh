#!/usr/bin/env bash
# The library window at its narrowest (640 px), through the running program,
# each step saved as a screenshot to look at:
# - from the keyboard alone, Tab reaches the swatches of the palette shown,
#   Down selects the first, F2 brings the inspector over the page with the
#   swatch's name open, a typed name and Return rename it (read back from
#   the file) and take the inspector away again;
# - the toolbar's inspector button shows the inspector over the page (its
#   44-pixel colour preview appears), and Escape sends it away, from the
#   swatches as from its name field;
# - the twins "Design tokens for the marketing site, print stylesheet and
#   email templates" and its copy " 2" in the sidebar at its narrowest,
#   which both keep their start.
# Usage: narrow_window.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: narrow_window.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: narrow_window.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo xprop import convert identify python3
require_numpy_python
mkdir -p "$artifacts" "$TESSIK_DATA_DIR/palettes"

brand="0C7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B01"
long="Design tokens for the marketing site, print stylesheet and email templates"
python3 - "$TESSIK_DATA_DIR" "$brand" "$prefs" "$long" <<'PY'
import json, sys, uuid
data, brand, prefs, long = sys.argv[1:5]
from palettes import palette, swatch
json.dump(palette(brand, "Brand", [swatch("E63946", "Crimson"), swatch("2A9D8F", "Teal")]),
          open(f"{data}/palettes/{brand}.json", "w"))
for name in (long, long + " 2"):
    pid = str(uuid.uuid4()).upper()
    json.dump(palette(pid, name, [swatch("888888")]), open(f"{data}/palettes/{pid}.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "migratedBundleID": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True}, "appearance": {"text": "light"},
           "swatchLayout": {"text": "grid"}}, open(prefs, "w"))
PY

first_name() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["swatches"][0]["name"])' \
    "$TESSIK_DATA_DIR/palettes/$brand.json"
}
first_name_is() { [ "$(first_name)" = "$1" ]; }
# Screenshots: shot NAME saves narrow-window-NAME.png of the window window.
shot_prefix="narrow-window"
shot_window=window
# The inspector's 44-pixel preview of a swatch (Crimson unless told): the
# list's own chip of it is smaller.
preview_shown() {
  find_colour "${1:-E63946}" --right --box && read -r x0 _ x1 _ <<<"$fx $fy" && [ $((x1 - x0)) -ge 40 ]
}
preview_gone() { ! preview_shown "$@"; }

xdotool mousemove 5 795
"$tessik" "tessik://palette/$brand" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
wait_for 20 fills_screen || fail "the first window never filled the screen"
xdotool windowactivate --sync "$window" 2>/dev/null
# Narrower than the window allows: it stops at its minimum width.
xdotool windowsize --sync "$window" 560 720 windowmove --sync "$window" 40 40 2>/dev/null
read -r x y w h <<<"$(geometry "$window")"
[ "$w" -eq 640 ] || fail "the window is $w wide at its narrowest, not 640"
wait_for 10 find_colour E63946 || fail "the palette shows no Crimson"
shot 0-opened

# --- F2 from the keyboard: Tab to the sidebar, on past the new-palette
# button and the page's three buttons to the swatches.
keys Tab Tab Tab Tab Tab Tab Down Up
shot 1-first-swatch-selected
keys F2
wait_for 10 preview_shown || fail "F2 brought no inspector over the page"
shot 2-f2-inspector-over-the-page
xdotool type --delay 40 'Sunset'
keys Return
wait_for 10 first_name_is Sunset || fail "F2, a typed name and Return did not rename the first swatch (it is $(first_name))"
wait_for 10 preview_gone || fail "Return left the inspector over the page"
shot 3-renamed
# The keyboard is back on the swatches: Down and F2 go on to the next one.
keys Down F2
xdotool type --delay 40 'Lagoon'
keys Return
second_is() {
  [ "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["swatches"][1]["name"])' \
    "$TESSIK_DATA_DIR/palettes/$brand.json")" = "$1" ]
}
wait_for 10 second_is Lagoon || fail "after Return the swatches did not take Down and F2 again"
wait_for 10 preview_gone 2A9D8F || fail "Return left the inspector over the page"

# --- The toolbar's inspector button, at its place from the window's
# trailing edge; Escape sends the inspector away, the selection kept.
read -r x y w h <<<"$(geometry "$window")"
xdotool mousemove $((x + w - 168)) $((y + 33)) click 1
wait_for 10 preview_shown 2A9D8F || fail "the inspector button showed no inspector"
xdotool mousemove 5 795
shot 4-inspector-button
xdotool key Escape
wait_for 10 preview_gone 2A9D8F || fail "Escape left the inspector over the page"
shot 5-escape
keys F2
wait_for 10 preview_shown 2A9D8F || fail "after Escape F2 brought no inspector for the selected swatch"
keys Escape
wait_for 10 preview_gone 2A9D8F || fail "Escape in the name field left the inspector over the page"

# --- The twins at the sidebar's narrowest: the splitter dragged to the left.
xdotool mousemove $((x + 220)) $((y + 300)) mousedown 1 mousemove $((x + 210)) $((y + 300)) \
  mousemove $((x + 150)) $((y + 300)) mouseup 1
xdotool mousemove 5 795
shot 6-twins
still_alive "twins"

quit_app
finish "narrow window"
