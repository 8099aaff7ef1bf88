#!/usr/bin/env bash
# After a rename from the keyboard the arrow keys go on from the renamed row,
# through the running program, at the window's narrowest (640 px, where the
# inspector comes over the page for the name) and wide (the inspector beside
# the page), each step saved as a screenshot to look at:
# - the swatch list: a click on a swatch, F2, a typed name and Return rename
#   it; Down and F2 then rename the swatch below it, not the first one's
#   neighbour (names read back from the file);
# - the sidebar: Down, F2, a typed name and Return rename the next palette;
#   Down and F2 then rename the palette below that one;
# - Escape after F2 and typing takes the name back, in the inspector (whose
#   field writes each key through) as in the sidebar, and hands the keyboard
#   back to the list it came from.
# Usage: rename_arrows.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: rename_arrows.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: rename_arrows.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert python3
require_numpy_python
mkdir -p "$artifacts" "$TESSIK_DATA_DIR/palettes"

brand="0E7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B01"
print="0E7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B02"
web="0E7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B03"
python3 - "$TESSIK_DATA_DIR" "$brand" "$print" "$web" "$prefs" <<'PY'
import json, sys
data, brand, print_, web, prefs = sys.argv[1:6]
from palettes import palette, swatch, write
colours = [("1D3557", "One"), ("E63946", "Two"), ("2A9D8F", "Three"), ("F4A261", "Four")]
write(data + "/palettes", palette(brand, "Brand", [swatch(h, n) for h, n in colours], sortIndex=0),
      palette(print_, "Print", [swatch("888888")], sortIndex=1), palette(web, "Web", [swatch("777777")], sortIndex=2))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "migratedBundleID": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True}, "appearance": {"text": "light"},
           "swatchLayout": {"text": "list"}}, open(prefs, "w"))
PY

swatch_name() { # swatch_name INDEX
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["swatches"][int(sys.argv[2])]["name"])' \
    "$TESSIK_DATA_DIR/palettes/$brand.json" "$1"
}
swatch_is() { [ "$(swatch_name "$1")" = "$2" ]; }
palette_name() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["name"])' "$TESSIK_DATA_DIR/palettes/$1.json"; }
palette_is() { [ "$(palette_name "$1")" = "$2" ]; }
shot_prefix=rename-arrows shot_window=window
rename() { # rename NAME: types the name into the field F2 opened and presses Return
  xdotool type --delay 40 "$1"
  keys Return
}

# At one width: the swatch a click selects (by its colour), its index and the
# two new names; then the sidebar's two palettes below Brand and their names.
renames_at() { # renames_at WIDTH HEX INDEX NAME NEXT_NAME PRINT_NAME WEB_NAME
  local width="$1" hex="$2" index="$3"
  "$tessik" "tessik://palette/$brand" >>"$root/commands.log" 2>&1
  xdotool windowactivate --sync "$window" 2>/dev/null
  wait_for 10 active || fail "$width: the library window did not become active"
  wait_for 10 found_twice "$hex" --left || { fail "$width: the list shows no #$hex"; return; }
  xdotool mousemove "$fx" "$fy" click 1 mousemove 5 795
  keys F2
  rename "$4"
  wait_for 10 swatch_is "$index" "$4" || fail "$width: F2, a name and Return did not rename swatch $index ($(swatch_name "$index"))"
  shot "$width-1-renamed"
  keys Down F2
  rename "$5"
  wait_for 10 swatch_is $((index + 1)) "$5" ||
    fail "$width: Down and F2 after the rename did not go on to the swatch below ($(swatch_name $((index + 1))), the renamed one is now $(swatch_name "$index"))"
  shot "$width-2-next-renamed"

  # The sidebar, back from the list past the page's three buttons and the new-palette button, on Brand.
  keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
  shot "$width-3-sidebar"
  keys Down F2
  rename "$6"
  wait_for 10 palette_is "$print" "$6" || fail "$width: Down, F2, a name and Return did not rename Print ($(palette_name "$print"))"
  keys Down F2
  rename "$7"
  wait_for 10 palette_is "$web" "$7" ||
    fail "$width: Down and F2 after the rename did not go on to the palette below ($(palette_name "$web"))"
  palette_is "$print" "$6" || fail "$width: the second rename renamed Print again ($(palette_name "$print"))"
  shot "$width-4-sidebar-renamed"
}

xdotool mousemove 5 795
"$tessik" "tessik://palette/$brand" >"$root/app.log" 2>&1 &
app_pid=$!
window=""
wait_for 20 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
wait_for 20 fills_screen || fail "the first window never filled the screen"

# --- At its narrowest.
xdotool windowactivate --sync "$window" windowsize --sync "$window" 560 720 windowmove --sync "$window" 40 40 2>/dev/null
read -r x y w h <<<"$(geometry "$window")"
[ "$w" -eq 640 ] || fail "the window is $w wide at its narrowest, not 640"
renames_at 640 E63946 1 Deux Trois "Print two" "Web two"

# --- Wide, the inspector beside the list.
xdotool windowsize --sync "$window" 1180 720 2>/dev/null
renames_at 1180 2A9D8F 2 Drei Vier "Print three" "Web three"

# --- Escape backs out of a rename the same way in the inspector as in the sidebar.
"$tessik" "tessik://palette/$brand" >>"$root/commands.log" 2>&1
xdotool windowactivate --sync "$window" 2>/dev/null
wait_for 10 active || fail "escape: the library window did not become active"
if wait_for 10 found_twice 1D3557 --left; then
  xdotool mousemove "$fx" "$fy" click 1 mousemove 5 795
  keys F2
  xdotool type --delay 40 "Oops"
  wait_for 10 swatch_is 0 Oops || fail "escape: the typed name was not written through ($(swatch_name 0))"
  shot "escape-1-inspector-typed"
  keys Escape
  wait_for 10 swatch_is 0 One || fail "Escape in the inspector's name field kept the typed name ($(swatch_name 0))"
  shot "escape-2-inspector-backed-out"
  # The keyboard went back to the list: Down and F2 name the swatch below.
  keys Down F2
  rename Zwei
  wait_for 10 swatch_is 1 Zwei || fail "after Escape in the inspector the keyboard was not back on the list ($(swatch_name 1))"
  # The sidebar on Brand: F2, typing, Escape; then Down and F2 rename Print.
  keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab F2
  xdotool type --delay 40 "Oops"
  keys Escape Down F2
  rename "Print four"
  wait_for 10 palette_is "$print" "Print four" || fail "after Escape in the sidebar Down and F2 did not rename Print ($(palette_name "$print"))"
  palette_is "$brand" Brand || fail "Escape in the sidebar kept the typed name ($(palette_name "$brand"))"
  shot "escape-3-sidebar"
else
  fail "escape: the list shows no #1D3557"
fi
still_alive "the end"

quit_app
finish "rename arrows"
