#!/usr/bin/env bash
# The library window's menus from their Alt+letter keys, through the running
# program, each open menu saved as a screenshot (its letters underlined):
# - Alt+F opens the File menu, N runs "New Palette" (its file is written), a
#   typed name and Return name it (read back from the file);
# - Alt+V then T runs "Toggle Color Dock" (the preference is stored);
# - Alt+H then K runs "Keyboard Shortcuts", which opens the settings window.
# Usage: menu_keys.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: menu_keys.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: menu_keys.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert python3
mkdir -p "$artifacts" "$TESSIK_DATA_DIR/palettes"

brand="0D7E5F10-3D2A-4E6B-9C1F-2A7D8E9F0B01"
python3 - "$TESSIK_DATA_DIR" "$brand" "$prefs" <<'PY'
import json, sys
data, brand, prefs = sys.argv[1:4]
from palettes import palette, swatch
json.dump(palette(brand, "Brand", [swatch("E63946", "Crimson")]), open(f"{data}/palettes/{brand}.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "migratedBundleID": {"boolean": True},
           "seededSevrantaPalette": {"boolean": True}, "appearance": {"text": "light"}}, open(prefs, "w"))
PY

# The menu that opened: one more of our windows the window manager does not frame.
menu_open() { more_unframed_than "$before"; }
menu_closed() { ! more_unframed_than "$before"; }
# Opens a menu with its Alt+letter and saves a picture of the window and the menu.
open_menu() { # open_menu LETTER NAME
  before="$(unframed)"
  keys "alt+$1"
  wait_for 5 menu_open || { fail "Alt+$1 opened no menu"; return 1; }
  settled_picture root "$root/screen.ppm"
  read -r x y w h <<<"$(geometry "$window")"
  convert "$root/screen.ppm" -crop 520x420+"$x"+"$y" "$artifacts/menu-keys-$2.png"
}
new_palette_named() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$1" <<'PY'
import glob, json, sys
names = [json.load(open(p))["name"] for p in glob.glob(sys.argv[1] + "/*.json")]
sys.exit(0 if sys.argv[2] in names else 1)
PY
}

xdotool mousemove 5 795
"$tessik" "tessik://palette/$brand" >"$root/app.log" 2>&1 &
app_pid=$!
window=""
wait_for 20 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null
wait_for 10 active_is "$window" || fail "the library window did not become active"
settled "$window"

# --- Alt+F, N: a new palette, its name field open for the name typed next.
if open_menu f file; then
  keys n
  wait_for 5 menu_closed || fail "N in the File menu left it open"
  wait_for 10 palettes_are 2 || fail "Alt+F, N wrote no new palette"
  xdotool type --delay 40 'Spring'
  keys Return
  wait_for 10 new_palette_named Spring || fail "the palette made by Alt+F, N was not named Spring"
fi

# --- Alt+V, T: the colour dock comes on.
if open_menu v view; then
  keys t
  dock_on() { [ "$(pref dockEnabled)" = "true" ]; }
  wait_for 10 dock_on || fail "Alt+V, T did not turn the colour dock on ($(pref dockEnabled))"
fi
xdotool windowactivate --sync "$window" 2>/dev/null
wait_for 10 active_is "$window" || fail "the library window did not become active again"

# --- Alt+H, K: the settings window on its Shortcuts pane.
if open_menu h help; then
  keys k
  settings_shown() { titled Settings >/dev/null; }
  wait_for 10 settings_shown || fail "Alt+H, K opened no settings window"
fi
still_alive "the end"

quit_app
finish "menu keys"
