#!/usr/bin/env bash
# The keyboard's own ways through the running program, each step saved as a
# screenshot to look at:
# - Shortcuts: on each field ("Pick color", "Toggle color dock"), Space
#   starts recording and Tab or Shift+Tab then moves the focus on or back as
#   from any other control; both hot keys stay as they were in the
#   preferences file, and the field records again afterwards.
# - The library window: Ctrl+N, a typed name and Return name the new
#   palette (read back from its file); F2 renames the selected palette.
# - The Formats pane with three custom formats and the extraction sheet with
#   a picture's colours: Tab walks the controls in reading order (each
#   stop's focus mark, found in the screenshots, lies below the one before
#   or beside it to the right).
# Usage: keyboard_keys.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: keyboard_keys.sh <path of tessik> <folder for screenshots>}"
artifacts="${2:?usage: keyboard_keys.sh <path of tessik> <folder for screenshots>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert python3
require_numpy_python
mkdir -p "$artifacts"

# Two pictures alike to the pixel (their PNG files differ by the time they were made).
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" = "0" ]; }
activate() { # activate WINDOW
  xdotool windowactivate --sync "$1" 2>/dev/null
  wait_for 10 active_is "$1" || fail "window $1 did not become active"
}
# Tab COUNT times through WINDOW, a picture before and after each, and checks
# the stops right of LEFT come in reading order: tab_walk WINDOW COUNT LEFT NAME
tab_walk() {
  local window="$1" count="$2" left="$3" name="$4" i shots=()
  settled_shot "$window" "$root/$name-00.ppm"
  shots+=("$root/$name-00.ppm")
  for i in $(seq 1 "$count"); do
    keys Tab
    settled_shot "$window" "$root/$name-$(printf %02d "$i").ppm"
    shots+=("$root/$name-$(printf %02d "$i").ppm")
  done
  for i in $(seq -w 1 "$count"); do
    [ -f "$root/$name-$i.ppm" ] && convert "$root/$name-$i.ppm" "$artifacts/keys-$name-walk-$i.png"
  done
  "$py" "$scripts_dir/focus_walk.py" "$left" "${shots[@]}" >"$root/$name-walk.txt"
  local status=$?
  cat "$root/$name-walk.txt"
  [ "$status" -eq 0 ] || fail "$name: Tab does not walk the controls in reading order"
}

# Three custom formats for the Formats pane.
mkdir -p "$TESSIK_DATA_DIR"
python3 - "$TESSIK_DATA_DIR/formats.json" <<'PY'
import json, sys
json.dump([{"id": "custom-%08d" % n, "name": "Team format %02d" % n, "template": "t%02d:#{HEX}" % n,
            "isBuiltIn": False, "group": "Custom"} for n in (1, 2, 3)], open(sys.argv[1], "w"))
PY
printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true},"appearance":{"text":"light"}}\n' >"$prefs"
xdotool mousemove 5 795
"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }

settings=""
open_pane() { # open_pane NAME
  "$tessik" "tessik://settings/$1" >>"$root/commands.log" 2>&1
  wait_for 15 find_settings || { fail "$1: no settings window"; return 1; }
  activate "$settings"
  # The window drops the focus a turn after it is shown: its picture settles after that.
  settled_shot "$settings" "$root/opened.png"
}

# --- Shortcuts: Tab and Shift+Tab leave a recording field and keep both hot keys.
open_pane shortcuts
pick0="$(pref pickHotKey)"
dock0="$(pref dockHotKey)"
keys_kept() { # keys_kept STEP
  [ "$(pref pickHotKey)" = "$pick0" ] || fail "$1 changed the pick hot key: $pick0 -> $(pref pickHotKey)"
  [ "$(pref dockHotKey)" = "$dock0" ] || fail "$1 changed the dock hot key: $dock0 -> $(pref dockHotKey)"
}
# Screenshots: shot NAME saves keys-shortcuts-NAME.png of the settings window.
shot_prefix="keys-shortcuts"
shot_window=settings
keys Tab Tab Tab # the search field, the pane list, "Pick color"
shot 1-pick-focused
keys space
shot 2-pick-recording
keys shift+Tab
shot 3-pick-shift-tab
keys_kept "Space and Shift+Tab on Pick color"
same_picture "$artifacts/keys-shortcuts-1-pick-focused.png" "$artifacts/keys-shortcuts-3-pick-shift-tab.png" &&
  fail "Shift+Tab while recording left the focus on the Pick color field"
keys Tab
shot 4-pick-again
same_picture "$artifacts/keys-shortcuts-1-pick-focused.png" "$artifacts/keys-shortcuts-4-pick-again.png" ||
  fail "Shift+Tab and Tab did not bring the focus back to the Pick color field, not recording"
keys space Tab
shot 5-pick-clear-focused
keys_kept "Space and Tab on Pick color"
same_picture "$artifacts/keys-shortcuts-1-pick-focused.png" "$artifacts/keys-shortcuts-5-pick-clear-focused.png" &&
  fail "Tab while recording left the focus on the Pick color field"
keys Tab
shot 6-dock-focused
keys space
shot 7-dock-recording
keys shift+Tab
shot 8-dock-shift-tab
keys_kept "Space and Shift+Tab on Toggle color dock"
same_picture "$artifacts/keys-shortcuts-5-pick-clear-focused.png" "$artifacts/keys-shortcuts-8-dock-shift-tab.png" ||
  fail "Shift+Tab while recording Toggle color dock did not move the focus back to the clear button before it"
keys Tab space Tab
shot 9-dock-tab
keys_kept "Space and Tab on Toggle color dock"
same_picture "$artifacts/keys-shortcuts-6-dock-focused.png" "$artifacts/keys-shortcuts-9-dock-tab.png" &&
  fail "Tab while recording left the focus on the Toggle color dock field"
# The field still records: Shift+Tab back to it, Space and Ctrl+Alt+J set
# the dock hot key, written after anything the steps before could have written.
keys shift+Tab space ctrl+alt+j
dock_changed() { [ "$(pref dockHotKey)" != "$dock0" ]; }
wait_for 5 dock_changed || fail "Space and Ctrl+Alt+J on Toggle color dock stored no new hot key"
echo "dock hot key: $dock0 -> $(pref dockHotKey); pick hot key: $(pref pickHotKey)"
[ "$(pref pickHotKey)" = "$pick0" ] || fail "the pick hot key changed: $pick0 -> $(pref pickHotKey)"
grep -q '"keyCode": *48' <<<"$(pref pickHotKey) $(pref dockHotKey)" && fail "Tab is stored as a hot key"
shot 10-dock-recorded

# --- Formats: Tab from the pane list walks the pane top to bottom.
open_pane formats
xdotool windowsize --sync "$settings" 900 780 2>/dev/null
settled_shot "$settings" "$artifacts/keys-formats-0-opened.png"
# The search field and the pane list are the two stops left of the pane.
tab_walk "$settings" 26 230 formats

# --- The library window: Ctrl+N names a new palette, F2 renames it. The
# first Ctrl+N comes from the settings window: the library window opens on
# the new palette with its name field.
activate "$settings"
keys ctrl+n
# The shown window titled exactly Tessik, 600 or more wide (not the settings window).
find_library() {
  local w ww
  window=""
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Tessik" ] || continue
    read -r _ _ ww _ <<<"$(geometry "$w")"
    [ "${ww:-0}" -ge 600 ] && { window="$w"; return 0; }
  done
  return 1
}
wait_for 15 find_library || fail "Ctrl+N in the settings window showed no library window"
if [ -n "$window" ]; then
  wait_for 10 active_is "$window" || fail "the library window did not become active"
  palette_id() { # palette_id NAME -> the id of the palette so named, from its file
    python3 - "$TESSIK_DATA_DIR/palettes" "$1" <<'PY'
import json, pathlib, sys
for p in pathlib.Path(sys.argv[1]).glob("*.json"):
    try:
        data = json.loads(p.read_text())
    except Exception:
        continue
    if data.get("name") == sys.argv[2]:
        print(data["id"])
PY
  }
  settled_shot "$window" "$artifacts/keys-library-1-new-palette.png"
  xdotool type --delay 40 'Ocean blues'
  settled_shot "$window" "$artifacts/keys-library-2-typed.png"
  keys Return
  named() { [ -n "$(palette_id "$1")" ]; }
  wait_for 10 named 'Ocean blues' || fail "Ctrl+N, a typed name and Return did not name the new palette"
  named 'New palette' && fail "a palette kept the name New palette"
  first="$(palette_id 'Ocean blues')"
  settled_shot "$window" "$artifacts/keys-library-3-named.png"
  keys F2
  settled_shot "$window" "$artifacts/keys-library-4-f2.png"
  xdotool type --delay 40 'Deep sea'
  keys Return
  wait_for 10 named 'Deep sea' || fail "F2, a typed name and Return did not rename the selected palette"
  [ "$(palette_id 'Deep sea')" = "$first" ] || fail "F2 renamed another palette than the one just named"
  settled_shot "$window" "$artifacts/keys-library-5-renamed.png"
  # Escape keeps the name the library gave.
  keys ctrl+n Escape
  wait_for 10 named 'New palette' || fail "Ctrl+N and Escape did not keep the name New palette"
fi

# --- The extraction sheet: a picture chosen from the keyboard, then Tab
# walks the sheet from the source chooser through the result tiles to
# "Create Palette".
image="$root/three bands.png"
convert -size 100x120 xc:'#d62828' xc:'#1d4ed8' xc:'#15a34a' +append "$image" || fail "convert made no image"
"$tessik" 'tessik://extract' >>"$root/commands.log" 2>&1
wait_for 15 find_sheet || fail "the extract command opened no sheet"
if [ -n "$sheet" ]; then
  activate "$sheet"
  settled_shot "$sheet" "$root/sheet-empty.png"
  keys Tab space # "Choose…"
  dialog=""
  find_dialog() { dialog="$(titled 'Choose Image')"; }
  wait_for 10 find_dialog || fail "Choose… opened no file dialog"
  if [ -n "$dialog" ]; then
    activate "$dialog"
    xdotool type --delay 20 "$image"
    keys Return
    tiles_shown() {
      settled_shot "$sheet" "$root/sheet-now.png"
      [ "$(compare -metric AE "$root/sheet-empty.png" "$root/sheet-now.png" null: 2>&1 | cut -d' ' -f1)" -gt 5000 ]
    }
    wait_for 20 tiles_shown || fail "the chosen picture gave no result"
    activate "$sheet"
    settled_shot "$sheet" "$artifacts/keys-extract-0-result.png"
    tab_walk "$sheet" 16 0 extract
  fi
  keys Escape
fi

quit_app
finish "keyboard keys"
