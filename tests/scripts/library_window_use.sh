#!/usr/bin/env bash
# The library window driven as a user drives it, through the real program
# with its menu bar, under a window manager: the Edit menu's Copy and Select
# All on the palette grid and list, every context-menu item of the palette
# page (grid and list), the recent picks and the design-system seed chips
# (the program must live through each), the recent picks' selection keys,
# the sidebar row menu, picks dragged onto a sidebar row, and files (stylesheets,
# a palette exported as Tessik JSON, token files, a design tool's variables with
# modes, an image) and colour text dropped on a palette page
# from a drag source of the tests' own, as a file manager or editor would.
# Tiles are found on screen by their colour. Screenshots go to the artifact
# folder.
# Usage: library_window_use.sh <tessik> <artifact folder> <drag source>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: library_window_use.sh <tessik> <artifact folder> <drag source>}"
artifacts="${2:?usage: library_window_use.sh <tessik> <artifact folder> <drag source>}"
dragsource="${3:?usage: library_window_use.sh <tessik> <artifact folder> <drag source>}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/lib.sh"
begin_window_check xdotool xclip xprop xwininfo import convert identify python3
require_numpy_python
mkdir -p "$artifacts"

app_pid=""
before_cleanup() {
  declare -F end_source >/dev/null && end_source
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
mkdir -p "$TESSIK_DATA_DIR/palettes"
brand="0B7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0A01"
other="0B7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0A02"

# Brand: Crimson, Teal and Sand, with a sub-palette Blues holding Steel;
# Other: one violet; three picks today. Colours no part of the window uses.
seed() { # seed [grid|list]
  rm -f "$TESSIK_DATA_DIR"/palettes/*.json
  python3 - "$TESSIK_DATA_DIR" "$brand" "$other" "$prefs" "$1" <<'PY'
import json, sys, uuid
data, brand, other, prefs, layout = sys.argv[1:6]
from palettes import palette, swatch
import datetime
now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
picks = [dict(swatch(h), createdAt=now) for h in ("FF006E", "3A86FF", "FB5607")]
json.dump({"entries": picks, "limit": 200}, open(f"{data}/history.json", "w"))
blues = palette(str(uuid.uuid4()).upper(), "Blues", [swatch("457B9D", "Steel")])
json.dump(palette(brand, "Brand", [swatch("E63946", "Crimson"), swatch("2A9D8F", "Teal"), swatch("F4A261", "Sand")],
                  [blues]), open(f"{data}/palettes/{brand}.json", "w"))
json.dump(palette(other, "Other", [swatch("8338EC")]), open(f"{data}/palettes/{other}.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "seededSevrantaPalette": {"boolean": True},
           "swatchLayout": {"text": layout}}, open(prefs, "w"))
PY
}

# --- what the program shows and stores

windows_back_to() { [ "$(shown_windows)" -le "$1" ]; }
# An import that left WHAT out shows an alert over the window (shot as SHOT)
# and notes LINE in the log; Return dismisses the alert:
# told_what_was_left_out SHOT LINE WHAT
told_what_was_left_out() {
  local id
  if wait_for 10 more_shown_than "$before"; then
    shot "$1"
    grep -q "$2" "$root/app.log" || fail "the import did not note $3 it left out"
    for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
      [ "$id" != "$window" ] && xdotool windowactivate --sync "$id" 2>/dev/null && xdotool key Return && break
    done
    wait_for 5 windows_back_to "$before" || fail "the alert about $3 left out stayed open"
  else
    fail "an import that left $3 out showed no alert"
  fi
}
# Open menus: the program's shown windows that the window manager does not
# frame (menus are such popups), leaving out the heads-up panel, a low strip
# at the top of the screen after a copy.
open_menus() {
  xwininfo -root -children 2>/dev/null | awk '/^ +0x.*\("tessik"/{print $1}' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left Y/{y=$4} /Height:/{h=$2} /Map State/{m=$3} END{if (m == "IsViewable" && (y >= 80 || h >= 60)) print "menu"}'
  done | grep -c menu
}
menus_more_than() { [ "$(open_menus)" -gt "$1" ]; }
menus_closed() { [ "$(open_menus)" -eq 0 ]; }
# xclip stays behind to serve the clipboard: keep it off the check's output,
# which ctest reads until every writer is gone.
clipboard_lines() { [ "$(clipboard | grep -c .)" -eq "$1" ]; }
clipboard_is_not() { [ -n "$(clipboard)" ] && [ "$(clipboard)" != "$1" ]; }

count() { # count brand|other|history|palettes -> the stored number of swatches, picks or palette files
  python3 - "$TESSIK_DATA_DIR" "$1" "$brand" "$other" <<'PY'
import glob, json, sys
data, what, brand, other = sys.argv[1:5]
try:
    if what == "history": print(len(json.load(open(f"{data}/history.json"))["entries"]))
    elif what == "palettes": print(len(glob.glob(f"{data}/palettes/*.json")))
    else: print(len(json.load(open(f"{data}/palettes/{brand if what == 'brand' else other}.json"))["swatches"]))
except Exception:
    print(-1)
PY
}
count_is() { [ "$(count "$1")" -eq "$2" ]; }

locate() { wait_for 20 find_colour "$@" || { fail "no $1 tile on screen"; return 1; }; }
locate_settled() { wait_for 20 found_twice "$@" || { fail "no $1 tile settled on screen"; return 1; }; }
# Screenshots: shot NAME saves library-use-NAME.png of the screen.
shot_prefix="library-use"

open_brand_page() { # open_brand_page grid|list
  seed "$1"
  "$tessik" "tessik://palette/$brand" >>"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 20 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowsize --sync "$window" 1100 680 windowmove --sync "$window" 40 40 2>/dev/null
  # A loaded machine or a sanitizer build may take a while to draw it.
  wait_for 60 find_colour E63946 || { fail "the palette page shows no Crimson tile"; shot start-failed; exit 1; }
}
show_brand() {
  timeout 10 "$tessik" "tessik://palette/$brand" >>"$root/app.log" 2>&1
  wait_for 10 title_is Tessik && wait_for 20 find_colour 2A9D8F
}

# LIBRARY_USE_PARTS (e.g. "grid list picks seeds") runs only those parts.
part() { [ -z "${LIBRARY_USE_PARTS:-}" ] || [[ " $LIBRARY_USE_PARTS " == *" $1 "* ]]; }

click_at() { xdotool mousemove "$1" "$2" click "${3:-1}"; }
# Opens the context menu at a point and chooses from the keyboard: Down to
# the ITEMth item (separators are skipped; none is active at first), then for each
# further number Right (into that submenu, whose first item is then active)
# and Down to its that-many-th item, then Return.
menu_choose() { # menu_choose X Y ITEM [SUBITEM...]
  local x="$1" y="$2" item="$3"; shift 3
  xdotool mousemove "$x" "$y" click 3
  wait_for 5 menus_more_than 0 || { fail "no menu opened at $x,$y"; return 1; }
  for _ in $(seq "$item"); do xdotool key Down; done
  local sub open=1
  for sub in "$@"; do
    xdotool key Right
    wait_for 5 menus_more_than "$open" || { fail "no submenu opened"; xdotool key Escape Escape Escape; return 1; }
    open=$((open + 1))
    for _ in $(seq 2 "$sub"); do xdotool key Down; done
  done
  xdotool key Return
  wait_for 5 menus_closed || fail "the menu stayed open"
}

# Every item of a tile's menu once: Copy, Copy as (first format), Generate
# scale, Duplicate, Add to and Move to "Other", New palette from color, Delete.
palette_menu_items() { # palette_menu_items LAYOUT: the page shows Crimson, Teal and Sand
  set_clipboard sentinel
  locate F4A261 && menu_choose "$fx" "$fy" 1
  wait_for 5 clipboard_has F4A261 || fail "$1: Copy put '$(clipboard)'"
  set_clipboard sentinel
  locate F4A261 && menu_choose "$fx" "$fy" 2 1
  wait_for 5 clipboard_is_not sentinel || fail "$1: Copy as… copied nothing"
  locate F4A261 && menu_choose "$fx" "$fy" 3
  wait_for 5 title_is Scale || fail "$1: Generate scale did not open the scale page"
  still_alive "$1: Generate scale"
  show_brand || fail "$1: the palette did not come back"
  locate F4A261 && menu_choose "$fx" "$fy" 4
  wait_for 10 count_is brand 4 || fail "$1: Duplicate left $(count brand) swatches"
  still_alive "$1: Duplicate"
  locate E63946 && menu_choose "$fx" "$fy" 5 2
  wait_for 10 count_is other 2 || fail "$1: Add to palette left Other with $(count other)"
  locate E63946 && menu_choose "$fx" "$fy" 6 2
  wait_for 10 count_is other 3 || fail "$1: Move to palette left Other with $(count other)"
  wait_for 10 count_is brand 3 || fail "$1: Move to palette left Brand with $(count brand)"
  still_alive "$1: Move to palette"
  locate 2A9D8F && menu_choose "$fx" "$fy" 7
  wait_for 10 count_is palettes 3 || fail "$1: New palette from color made no palette"
  still_alive "$1: New palette from color"
  shot "$1-new-palette"
  show_brand || fail "$1: the palette did not come back after New palette"
  locate 2A9D8F && menu_choose "$fx" "$fy" 8
  wait_for 10 count_is brand 2 || fail "$1: Delete left $(count brand) swatches"
  still_alive "$1: Delete"
}

# ---------------------------------------------------------------- grid
if part grid; then
open_brand_page grid
shot grid
# Ctrl+C on a selected tile copies its colour; Ctrl+A then Ctrl+C all four.
locate E63946 && click_at "$fx" "$fy"
set_clipboard sentinel
xdotool key ctrl+c
wait_for 5 clipboard_has E63946 || fail "Ctrl+C on the Crimson tile copied '$(clipboard)'"
xdotool key ctrl+a ctrl+c
wait_for 5 clipboard_lines 4 || fail "Ctrl+A, Ctrl+C copied '$(clipboard)'"
for hexa in E63946 2A9D8F F4A261 457B9D; do clipboard_has "$hexa" || fail "Select All missed $hexa"; done
shot grid-all-selected
# Escape clears: a Ctrl+click on Teal then leaves Teal alone selected.
xdotool key Escape
locate 2A9D8F && xdotool mousemove "$fx" "$fy" keydown ctrl click 1 keyup ctrl
xdotool key ctrl+c
wait_for 5 clipboard_lines 1 || fail "after Escape and a Ctrl+click the copy holds '$(clipboard)'"
clipboard_has 2A9D8F || fail "after Escape and a Ctrl+click on Teal the copy holds '$(clipboard)'"
# A click on empty space clears too.
xdotool key ctrl+a
click_at 600 600
locate 2A9D8F && xdotool mousemove "$fx" "$fy" keydown ctrl click 1 keyup ctrl
set_clipboard sentinel
xdotool key ctrl+c
wait_for 5 clipboard_is_not sentinel && wait_for 5 clipboard_lines 1 ||
  fail "after a click on empty space and a Ctrl+click the copy holds '$(clipboard)'"

palette_menu_items grid
stop_app
fi

# ---------------------------------------------------------------- list
if part list; then
open_brand_page list
locate E63946 && click_at "$fx" "$fy"
shot list
set_clipboard sentinel
xdotool key ctrl+c
wait_for 5 clipboard_has E63946 || fail "Ctrl+C on the Crimson row copied '$(clipboard)'"
xdotool key ctrl+a ctrl+c
wait_for 5 clipboard_lines 4 || fail "Ctrl+A, Ctrl+C in the list copied '$(clipboard)'"
# Typing a name into the inspector's field keeps every letter: the list no
# longer takes the focus back when the rename changes the library.
locate E63946 && click_at "$fx" "$fy"
locate E63946 --right && click_at $((fx + 75)) $((fy - 9))
xdotool key ctrl+a
xdotool type --delay 60 Mint
name_is() {
  "$py" - "$TESSIK_DATA_DIR/palettes/$brand.json" "$1" <<'PY'
import json, sys
sys.exit(0 if json.load(open(sys.argv[1]))["swatches"][0]["name"] == sys.argv[2] else 1)
PY
}
wait_for 10 name_is Mint || fail "typing Mint into the name field in the list stored '$("$py" -c "import json,sys; print(json.load(open(sys.argv[1]))['swatches'][0]['name'])" "$TESSIK_DATA_DIR/palettes/$brand.json")'"
shot list-renamed
palette_menu_items list
stop_app
fi

# ---------------------------------------------------------------- recent picks
if part picks; then
open_brand_page grid
xdotool key ctrl+1
wait_for 5 find_colour FF006E || fail "Ctrl+1 showed no recent picks"
shot history
# Two picks selected and Delete: one step "Remove 2 Picks", undone at once.
locate_settled FF006E && click_at "$fx" "$fy"
locate 3A86FF && xdotool mousemove "$fx" "$fy" keydown ctrl click 1 keyup ctrl
xdotool key Delete
wait_for 10 count_is history 1 || fail "Delete with two picks selected left $(count history) picks"
xdotool key ctrl+z
wait_for 10 count_is history 3 || fail "one Undo after removing two picks left $(count history) picks"
# Back in their places, newest first as the history file lists them.
order=""
for hexa in FF006E 3A86FF FB5607; do locate "$hexa" && order="$order $fx"; done
[ "$(tr ' ' '\n' <<<"$order" | grep . | sort -n | tr '\n' ' ')" = "$(tr ' ' '\n' <<<"$order" | grep . | tr '\n' ' ')" ] ||
  fail "after the Undo the picks stand at x$order, not in their old order"
# Ctrl+A and Ctrl+C, Escape, and a click on empty space.
locate FB5607 && click_at "$fx" "$fy"
xdotool key ctrl+a ctrl+c
wait_for 5 clipboard_lines 3 || fail "Ctrl+A, Ctrl+C on the picks copied '$(clipboard)'"
xdotool key Escape
locate 3A86FF && xdotool mousemove "$fx" "$fy" keydown ctrl click 1 keyup ctrl
xdotool key ctrl+c
wait_for 5 clipboard_lines 1 || fail "after Escape and a Ctrl+click the picks' copy holds '$(clipboard)'"
xdotool key ctrl+a
click_at 600 600
locate 3A86FF && xdotool mousemove "$fx" "$fy" keydown ctrl click 1 keyup ctrl
set_clipboard sentinel
xdotool key ctrl+c
wait_for 5 clipboard_is_not sentinel && wait_for 5 clipboard_lines 1 ||
  fail "after a click on empty space the picks' copy holds '$(clipboard)'"
# A marquee from the empty space right of the picks over the last two.
xs=""
for hexa in FF006E 3A86FF FB5607; do locate "$hexa" && xs="$xs $fx"; done
read -r _ second third <<<"$(tr ' ' '\n' <<<"$xs" | grep . | sort -n | tr '\n' ' ')"
ty="$fy"
xdotool mousemove $((third + 40)) $((ty - 40)) mousedown 1
xdotool mousemove $((third + 20)) $((ty - 20))
xdotool mousemove "$second" "$ty"
xdotool mouseup 1
xdotool key ctrl+c
wait_for 5 clipboard_lines 2 || fail "a marquee over two picks copied '$(clipboard)'"
shot history-marquee
xdotool key Escape
# Every item of a pick's menu: Copy, Copy as, Generate scale, Add to
# palette (Other), New palette from color, Remove.
set_clipboard sentinel
locate FB5607 && menu_choose "$fx" "$fy" 1
wait_for 5 clipboard_has FB5607 || fail "picks: Copy put '$(clipboard)'"
set_clipboard sentinel
locate FB5607 && menu_choose "$fx" "$fy" 2 1
wait_for 5 clipboard_is_not sentinel || fail "picks: Copy as… copied nothing"
locate FB5607 && menu_choose "$fx" "$fy" 3
wait_for 5 title_is Scale || fail "picks: Generate scale did not open the scale page"
still_alive "picks: Generate scale"
xdotool key ctrl+1
# The scale page shows the same colour: wait for the picks to be back.
wait_for 5 title_is Tessik || fail "Ctrl+1 did not leave the scale page"
locate_settled FB5607 && menu_choose "$fx" "$fy" 4 2
wait_for 10 count_is other 2 || fail "picks: Add to palette left Other with $(count other)"
locate FB5607 && menu_choose "$fx" "$fy" 5
wait_for 10 count_is palettes 3 || fail "picks: New palette from color made no palette"
still_alive "picks: New palette from color"
xdotool key ctrl+1
locate_settled FB5607 && menu_choose "$fx" "$fy" 6
wait_for 10 count_is history 2 || fail "picks: Remove left $(count history) picks"
still_alive "picks: Remove"
stop_app
fi

# ---------------------------------------------------------------- sidebar
if part sidebar; then
open_brand_page grid
read -r ox oy <<<"$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')"
brand_row_x=$((ox + 60)); brand_row_y=$((oy + 141)); other_row_y=$((oy + 167))
palette_field() { # palette_field ID EXPRESSION -> a value of the stored palette
  "$py" - "$TESSIK_DATA_DIR/palettes/$1.json" "$2" <<'PY'
import json, sys
try:
    p = json.load(open(sys.argv[1]))
    print(eval(sys.argv[2], {"p": p}))
except Exception:
    print("absent")
PY
}
field_is() { [ "$(palette_field "$1" "$2")" = "$3" ]; }
# Two picks dragged from the recent picks onto Other's row. The drop waits
# until the row has answered the last position, as a hand would.
xdotool key ctrl+1
locate_settled FF006E && click_at "$fx" "$fy"
locate 3A86FF && xdotool mousemove "$fx" "$fy" keydown ctrl click 1 keyup ctrl
xdotool mousemove "$fx" "$fy" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((fx + (brand_row_x - fx) * step / 8)) $((fy + (other_row_y - fy) * step / 8))
  sleep 0.1 # the drag protocol answers each position before the next
done
sleep 0.2
xdotool mouseup 1
wait_for 10 count_is other 3 || fail "sidebar: two picks dragged onto Other left it with $(count other)"
show_brand || fail "sidebar: the palette did not come back after the picks' drag"
# A context click on another palette's row shows that row's menu and leaves the page.
xdotool mousemove "$brand_row_x" "$other_row_y" click 3
wait_for 5 menus_more_than 0 || fail "sidebar: a context click on Other's row opened no menu"
xdotool key Escape
wait_for 5 menus_closed || fail "sidebar: Other's row menu stayed open"
wait_for 5 find_colour 2A9D8F || fail "sidebar: a context click on Other's row left Brand's page"
# The current colour becomes Sand with a click on its tile.
locate F4A261 && click_at "$fx" "$fy"
menu_choose "$brand_row_x" "$brand_row_y" 3
wait_for 10 count_is brand 4 || fail "sidebar: Add current color left $(count brand) swatches"
field_is "$brand" 'p["swatches"][-1]["color"]["lr"] > 0.9' True || fail "sidebar: the added colour is not Sand"
menu_choose "$brand_row_x" "$brand_row_y" 2
wait_for 10 field_is "$brand" 'len(p["children"])' 2 || fail "sidebar: New sub-palette left $(palette_field "$brand" 'len(p["children"])') sub-palettes"
# Export opens the export sheet, a window of its own.
before="$(shown_windows)"
menu_choose "$brand_row_x" "$brand_row_y" 4
wait_for 5 more_shown_than "$before" || fail "sidebar: Export… opened no sheet"
shot sidebar-export
for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
  [ "$id" != "$window" ] && xdotool windowactivate --sync "$id" 2>/dev/null && xdotool key Escape && break
done
wait_for 5 windows_back_to "$before" # (a placeholder sheet may stay; it blocks nothing)
xdotool windowactivate --sync "$window" 2>/dev/null
# Show in Color Dock shows the dock with the palette.
dock_shown() { xdotool search --onlyvisible --pid "$app_pid" --name '^Color Dock$' >/dev/null 2>&1; }
menu_choose "$brand_row_x" "$brand_row_y" 5
wait_for 10 dock_shown || fail "sidebar: Show in Color Dock showed no dock"
wait_for 10 eval '[ "$(pref dockPaletteIDs)" != absent ]' || fail "sidebar: the dock's palettes were not stored"
pref dockPaletteIDs | grep -qi "$brand" || fail "sidebar: the dock does not hold Brand: $(pref dockPaletteIDs)"
xdotool windowactivate --sync "$window" 2>/dev/null
# Rename edits the row in place.
menu_choose "$brand_row_x" "$brand_row_y" 1
xdotool key ctrl+a
xdotool type --delay 40 Renamed
xdotool key Return
wait_for 10 field_is "$brand" 'p["name"]' Renamed || fail "sidebar: Rename stored '$(palette_field "$brand" 'p["name"]')'"
shot sidebar-renamed
# Delete asks first; its default button deletes.
before="$(shown_windows)"
menu_choose "$brand_row_x" "$brand_row_y" 6
wait_for 5 more_shown_than "$before" || fail "sidebar: Delete… asked nothing"
shot sidebar-delete-question
xdotool key Return
palette_gone() { [ ! -e "$TESSIK_DATA_DIR/palettes/$brand.json" ]; }
wait_for 10 palette_gone || fail "sidebar: Delete… left the palette"
still_alive "sidebar menu"
stop_app
fi

# ---------------------------------------------------------------- seed chips
if part seeds; then
# Both items of a seed chip's menu rebuild every chip, the one whose menu
# was open among them.
open_brand_page grid
locate E63946 && click_at "$fx" "$fy" # the current colour
xdotool key ctrl+3
wait_for 5 title_is "Design System" || fail "Ctrl+3 did not show the design system"
locate_settled 0D75EE --top && chip_x="$fx" && chip_y="$fy"
xdotool mousemove $((chip_x + 30)) "$chip_y" click 1
wait_for 5 menus_more_than 0 || fail "the add-seed button opened no menu"
xdotool key Down Down Return
seed_at_top() { find_colour "$1" --top && [ "$fy" -le $((chip_y + 4)) ]; }
wait_for 5 seed_at_top E63946 || fail "Current color added no seed"
shot seeds-two
menu_choose "$fx" "$fy" 2
brand_first() { seed_at_top E63946 && local x="$fx" && seed_at_top 0D75EE && [ "$x" -lt "$fx" ]; }
wait_for 5 brand_first || fail "Make brand color did not put the seed first"
still_alive "Make brand color"
seed_at_top 0D75EE && menu_choose "$fx" "$fy" 3
seed_gone() { ! seed_at_top 0D75EE; }
wait_for 5 seed_gone || fail "Remove left the seed"
still_alive "Remove seed"
shot seeds-one
stop_app
fi

# ---------------------------------------------------------------- drops
if part drops; then
# Files and text dragged from another program, as from a file manager or an
# editor: the source learns whether the drop was taken.
printf ':root {\n  --mint: #3EB489;\n  --plum: #8E4585;\n}\n' >"$root/tokens.css"
"$py" - "$root/photo.png" <<'PY'
import struct, sys, zlib
w, h = 8, 8
rows = b"".join(b"\x00" + bytes([200, 30, 60]) * w for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
source_window=""
source_pid=""
# The source stays after the drop, for the target to read the data from it.
end_source() {
  [ -n "$source_pid" ] && kill "$source_pid" 2>/dev/null && wait "$source_pid" 2>/dev/null
  source_pid=""
}
find_source() { source_window="$(xdotool search --onlyvisible --name '^drag source$' 2>/dev/null | head -n 1)"; [ -n "$source_window" ]; }
answered() { [ -s "$root/drag.out" ]; }
drag_to() { # drag_to X Y SOURCE-ARGS... -> the source's answer in $answer
  local tx="$1" ty="$2"; shift 2
  answer=""
  : >"$root/drag.out"
  end_source
  "$dragsource" "$@" >"$root/drag.out" 2>>"$root/app.log" &
  source_pid=$!
  wait_for 10 find_source || { fail "the drag source did not show"; return 1; }
  local sx sy
  read -r sx sy <<<"$(xwininfo -id "$source_window" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x + 60, y + 60}')"
  xdotool mousemove "$sx" "$sy" mousedown 1
  local step
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((sx + (tx - sx) * step / 8)) $((sy + (ty - sy) * step / 8))
    sleep 0.1 # the drag protocol answers each position before the next
  done
  xdotool mousemove "$tx" "$ty"
  sleep 0.2
  xdotool mouseup 1
  wait_for 10 answered || fail "the drag source heard nothing back"
  answer="$(cat "$root/drag.out")"
}

open_brand_page grid
xdotool windowmove --sync "$window" 200 40 2>/dev/null
wait_for 5 find_colour E63946
# A CSS file on a tile, on empty grid space and on the page's header: each an import.
palettes="$(count palettes)"
for where in tile space header; do
  case "$where" in
    tile) locate E63946; tx="$fx"; ty="$fy" ;;
    space) locate E63946; tx=$((fx + 250)); ty=$((fy + 300)) ;;
    header) locate E63946; tx=$((fx + 150)); ty=$((fy - 70)) ;;
  esac
  # A file already linked is not imported twice: one file per place.
  cp "$root/tokens.css" "$root/tokens-$where.css"
  drag_to "$tx" "$ty" --files "$root/tokens-$where.css"
  [ "$answer" = copy ] || fail "a CSS file dropped on the page's $where answered '$answer'"
  palettes=$((palettes + 1))
  wait_for 10 count_is palettes "$palettes" || fail "a CSS file dropped on the page's $where was not imported ($(count palettes) palettes)"
  still_alive "CSS file on the $where"
  show_brand
done
# A palette exported as Tessik JSON, dropped on empty grid space, comes back
# whole as a new palette: names, note, sub-palette and exact colours, new ids.
"$py" - "$root/Dropped Blue.json" <<'PY'
import json, sys
from palettes import linear, palette, swatch
when = "2025-03-01T10:00:00Z"
def step(i, name, lr, lg, lb):
    return swatch(linear(lr, lg, lb), name, id="5D000000-0000-4000-8000-%012d" % i, note="step %s" % name,
                  createdAt=when)
child = palette("5C000000-0000-4000-8000-000000000002", "Accents", [step(99, "Vivid", 0.0123456789012345, 0.2, 0.9)],
                createdAt=when, updatedAt=when)
top = palette("5C000000-0000-4000-8000-000000000001", "Dropped Blue",
              [step(i, str(n), 0.01 * i, 0.02 * i, 0.05 + 0.08 * i)
               for i, n in enumerate([50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950])],
              [child], note="Brand blue", createdAt=when, updatedAt=when)
json.dump(top, open(sys.argv[1], "w"), indent=2, sort_keys=True)
PY
dropped_back() {
  "$py" - "$TESSIK_DATA_DIR" "$root/Dropped Blue.json" <<'PY'
import glob, json, sys
sent = json.load(open(sys.argv[2]))
def same(a, b):
    return (a["name"] == b["name"] and a.get("note", "") == b.get("note", "") and a["id"] != b["id"]
            and [(s["name"], s["note"], s["color"]) for s in a["swatches"]]
                == [(s["name"], s["note"], s["color"]) for s in b["swatches"]]
            and len(a["children"]) == len(b["children"]) and all(map(same, a["children"], b["children"])))
for path in glob.glob(f"{sys.argv[1]}/palettes/*.json"):
    p = json.load(open(path))
    if p["name"] == sent["name"]:
        sys.exit(0 if same(p, sent) and "sourcePath" not in p else 1)
sys.exit(1)
PY
}
palettes="$(count palettes)"
locate E63946 && drag_to $((fx + 250)) $((fy + 300)) --files "$root/Dropped Blue.json"
[ "$answer" = copy ] || fail "a Tessik JSON file dropped on empty grid space answered '$answer'"
wait_for 10 count_is palettes $((palettes + 1)) || fail "a dropped Tessik JSON file was not imported"
wait_for 10 dropped_back || fail "a dropped Tessik JSON file did not come back whole"
shot drop-tessik-json
still_alive "Tessik JSON file dropped"
show_brand
# A token file whose references lead partly nowhere is imported with what
# resolves ("{…value}" names the token), and an alert says what was left out.
printf '{"color": {"mint": {"value": "#3EB489"}, "text": {"value": "{color.mint.value}"}, "gone": {"value": "{color.green}"}}}\n' \
  >"$root/partial.json"
palettes="$(count palettes)"
before="$(shown_windows)"
locate E63946 && drag_to $((fx + 250)) $((fy + 300)) --files "$root/partial.json"
[ "$answer" = copy ] || fail "a token file dropped on empty grid space answered '$answer'"
wait_for 10 count_is palettes $((palettes + 1)) || fail "a token file with an unresolved reference was not imported"
told_what_was_left_out import-left-out 'partial.json: 1 token was left out: 1 with an unresolved reference.' \
  "the token"
still_alive "token file with an unresolved reference dropped"
show_brand
# A design tool's variables with three modes come in their collection's
# default mode (Light, which sorts last by id), and the alert names the others.
cp "$here/../data/tokens/modes.json" "$root/modes.json"
in_default_mode() {
  "$py" - "$TESSIK_DATA_DIR" <<'PY'
import glob, json, sys
for path in glob.glob(f"{sys.argv[1]}/palettes/*.json"):
    p = json.load(open(path))
    if p["name"] == "modes":
        colours = {s["name"]: s["color"] for q in [p] + p["children"] for s in q["swatches"]}
        background = colours.get("Surface/Background", {})
        sys.exit(0 if abs(background.get("lr", 0) - 1) < 1e-9 and abs(background.get("lb", 0) - 1) < 1e-9 else 1)
sys.exit(1)
PY
}
palettes="$(count palettes)"
before="$(shown_windows)"
locate E63946 && drag_to $((fx + 250)) $((fy + 300)) --files "$root/modes.json"
[ "$answer" = copy ] || fail "a variables file with modes dropped on empty grid space answered '$answer'"
wait_for 10 count_is palettes $((palettes + 1)) || fail "a variables file with modes was not imported"
wait_for 10 in_default_mode || fail "a variables file with modes did not come in its default mode"
told_what_was_left_out import-modes-left-out \
  'modes.json: Only the mode Light was read; the modes Dim and Dark were left out.' "the modes"
still_alive "variables file with modes dropped"
show_brand
# A PNG on a tile opens the extraction sheet.
before="$(shown_windows)"
locate E63946 && drag_to "$fx" "$fy" --files "$root/photo.png"
[ "$answer" = copy ] || fail "a PNG dropped on a tile answered '$answer'"
wait_for 10 more_shown_than "$before" || fail "a PNG dropped on a tile opened no sheet"
shot drop-png
for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
  [ "$id" != "$window" ] && xdotool windowactivate --sync "$id" 2>/dev/null && xdotool key Escape && break
done
wait_for 5 windows_back_to "$before" # (a placeholder sheet may stay; it blocks nothing)
xdotool windowactivate --sync "$window" 2>/dev/null
# Colour text on empty grid space adds the colour; words without one are refused.
brand_count="$(count brand)"
locate E63946 && drag_to $((fx + 250)) $((fy + 300)) --text "#3EB489"
[ "$answer" = copy ] || fail "colour text dropped on empty grid space answered '$answer'"
wait_for 10 count_is brand $((brand_count + 1)) || fail "colour text dropped on empty grid space added nothing"
locate E63946 && drag_to $((fx + 250)) $((fy + 300)) --text "no colour here"
[ "$answer" = ignored ] || fail "words dropped on the page answered '$answer'"
still_alive "drops"
end_source
stop_app
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  echo "--- log"; tail -n 60 "$root/app.log"
  exit 1
fi
echo "library window use checks passed"
