#!/usr/bin/env bash
# The library window's sidebar tree and swatch names from the keyboard alone,
# through the running program, each step saved as a screenshot to look at:
# - Tab reaches the sidebar on the palette Brand; Right opens it, Down
#   reaches its sub-palette and F2, a typed name and Return rename that one
#   (read back from the file); Left goes up to Brand, Left closes it, and F2
#   renames Brand itself.
# - Tab on to the grid, Right selects the first swatch, F2, a typed name and
#   Return rename it (read back from the file).
# - Twins with one long first word, in Latin and in Hangul, as sidebar rows
#   and as grid captions: each keeps as much of its start as fits, then
#   where it parts from its twin (the screenshots show them), beside twins
#   that start with an emoji family.
# Usage: tree_keys.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: tree_keys.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: tree_keys.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert python3
mkdir -p "$artifacts" "$TESSIK_DATA_DIR/palettes"

brand="0B7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B01"
twins="0B7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B02"
latin="Brandcolourguidebookforthespringcatalogueprintshop"
hangul="브랜드색상안내서봄카탈로그인쇄소"
python3 - "$TESSIK_DATA_DIR" "$brand" "$twins" "$prefs" "$latin" "$hangul" <<'PY'
import json, sys, uuid
data, brand, twins, prefs, latin, hangul = sys.argv[1:7]
from palettes import palette, swatch
blues = palette(str(uuid.uuid4()).upper(), "Blues", [swatch("457B9D", "Steel")])
json.dump(palette(brand, "Brand", [swatch("E63946", "Crimson"), swatch("2A9D8F", "Teal")], [blues]),
          open(f"{data}/palettes/{brand}.json", "w"))
names = [f"{latin} one", f"{latin} two", f"{hangul} 첫째", f"{hangul} 둘째"]
json.dump(palette(twins, "Twins", [swatch(h, n) for h, n in zip(("F4A261", "8338EC", "3A86FF", "FB5607"), names)]),
          open(f"{data}/palettes/{twins}.json", "w"))
for name in names + ["👨‍👩‍👧 Family palette for the spring catalogue 1", "👨‍👩‍👧 Family palette for the spring catalogue 2"]:
    pid = str(uuid.uuid4()).upper()
    json.dump(palette(pid, name, [swatch("888888")]), open(f"{data}/palettes/{pid}.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "migratedBundleID": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True}, "appearance": {"text": "light"},
           "swatchLayout": {"text": "grid"}}, open(prefs, "w"))
PY

# Brand's name, its first sub-palette's and its first swatch's, from its file.
stored() { # stored brand|child|swatch
  python3 - "$TESSIK_DATA_DIR/palettes/$brand.json" "$1" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
print({"brand": p["name"], "child": p["children"][0]["name"], "swatch": p["swatches"][0]["name"]}[sys.argv[2]])
PY
}
stored_is() { [ "$(stored "$1")" = "$2" ]; }
# Screenshots: shot NAME saves tree-keys-NAME.png of the window window.
shot_prefix="tree-keys"
shot_window=window

xdotool mousemove 5 795
"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
"$tessik" "tessik://palette/$brand" >>"$root/commands.log" 2>&1
window=""
wait_for 15 library_window || { fail "the palette command showed no library window"; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null
wait_for 10 active || fail "the library window did not become active"
shot 0-opened

# --- The sidebar: the first Tab stop is the palette list, on Brand.
keys Tab
shot 1-sidebar-focused
keys Right
shot 2-right-opens-brand
keys Down
shot 3-down-reaches-blues
keys F2
shot 4-f2-on-blues
xdotool type --delay 40 'Deep blues'
keys Return
wait_for 10 stored_is child 'Deep blues' ||
  fail "Right, Down, F2, a typed name and Return did not rename Brand's sub-palette (it is $(stored child))"
stored_is brand Brand || fail "the sub-palette's rename renamed Brand: $(stored brand)"
shot 5-blues-renamed
# Left goes up to Brand, Left again closes it, and F2 renames Brand.
keys Left
shot 6-left-up-to-brand
keys Left
shot 7-left-closes-brand
keys F2
xdotool type --delay 40 'Brand kit'
keys Return
wait_for 10 stored_is brand 'Brand kit' || fail "Left, Left and F2 did not rename Brand (it is $(stored brand))"
stored_is child 'Deep blues' || fail "Brand's rename changed its sub-palette: $(stored child)"
shot 8-brand-renamed

# --- The swatches: past the new-palette button and the page's three
# buttons Tab reaches the grid; Right selects the first swatch and F2 opens
# its name in the inspector.
keys Tab Tab Tab Tab Tab Right
shot 9-first-swatch-selected
keys F2
shot 10-f2-on-a-swatch
xdotool type --delay 40 'Sunset'
keys Return
wait_for 10 stored_is swatch 'Sunset' ||
  fail "Right, F2, a typed name and Return in the grid did not rename the first swatch (it is $(stored swatch))"
shot 11-swatch-renamed
# Return handed the keyboard back to the grid: Right goes on to the next swatch.
keys Right F2
xdotool type --delay 40 'Lagoon'
keys Return
second_is() {
  [ "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["swatches"][1]["name"])' \
    "$TESSIK_DATA_DIR/palettes/$brand.json")" = "$1" ]
}
wait_for 10 second_is 'Lagoon' || fail "after Return in the name field the grid did not take Right and F2 again"
stored_is swatch 'Sunset' || fail "the second rename changed the first swatch: $(stored swatch)"

# --- Twins shown apart: the sidebar rows and the grid captions.
settled_picture "$window" "$root/page.ppm"
"$tessik" "tessik://palette/$twins" >>"$root/commands.log" 2>&1
wait_for 10 picture_differs "$window" "$root/page.ppm" || fail "the twins' page did not come"
shot 12-twins

quit_app
finish "tree keys"
