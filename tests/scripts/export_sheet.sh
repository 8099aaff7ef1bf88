#!/usr/bin/env bash
# The export sheet in the running program: Ctrl+Shift+E on a palette page
# opens it over the library window; a click on the window behind closes it.
# Then Save… again, a click on the library window while the save dialog is
# open (it must not close the sheet under the dialog), and the dialog
# confirmed: the file is written in the home folder (not the working folder),
# its folder is remembered, and the program lives on. Last, a palette named
# 300 characters saves under the name the dialog proposes.
# Saves screenshots of the open sheet and the dialog to $TESSIK_ARTIFACT_DIR.
# Usage: export_sheet.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: export_sheet.sh <path of tessik>}"
case "$tessik" in /*) ;; *) tessik="$PWD/$tessik" ;; esac # the program runs in a folder of its own
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop

window=""

# The working folder must not be where exports land.
mkdir -p "$root/cwd"
(cd "$root/cwd" && exec "$tessik") >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 library_window || { fail "no library window"; cat "$root/app.log"; exit 1; }
wait_for 10 palette_written || fail "the built-in palette was not written"
id="$(basename "$(ls "$TESSIK_DATA_DIR"/palettes/*.json | head -n 1)" .json)"
timeout 10 "$tessik" "tessik://palette/$id" || fail "showing the palette failed"
wait_for 5 active || fail "the library window did not become active"

xdotool key --clearmodifiers ctrl+shift+e
wait_for 5 find_sheet export || fail "Ctrl+Shift+E opened no export sheet"
if [ -n "$sheet" ]; then
  if command -v import >/dev/null; then
    import -window "$sheet" "${TESSIK_ARTIFACT_DIR:-$root}/export_sheet_program.png" 2>/dev/null || true
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --sync $((X + 100)) $((Y + HEIGHT / 2)) click 1 # the sidebar, clear of the centred sheet
  wait_for 5 sheet_gone || fail "a click on the library window left the export sheet open"
fi

# Save… with a click behind the open save dialog, then the dialog confirmed.
dialog=""
find_dialog() { dialog="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Save$' 2>/dev/null | head -n 1)"; [ -n "$dialog" ]; }
exported() { compgen -G "$HOME/*.css" >/dev/null; }
remembered() { [ "$(pref exportDirectory)" = "\"$HOME\"" ]; }
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key --clearmodifiers ctrl+shift+e
if ! wait_for 5 find_sheet export; then
  fail "Ctrl+Shift+E opened no export sheet the second time"
else
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  xdotool key --clearmodifiers Return # Save… is the default button
  if ! wait_for 10 find_dialog; then
    fail "Save… opened no save dialog"
  else
    if command -v import >/dev/null; then
      import -window root "${TESSIK_ARTIFACT_DIR:-$root}/export_save_dialog.png" 2>/dev/null || true
    fi
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + 100)) $((Y + HEIGHT / 2)) click 1 # the sidebar, behind sheet and dialog
    alive || fail "the program died after a click behind the save dialog"
    if find_dialog; then
      xdotool windowactivate --sync "$dialog" 2>/dev/null
      xdotool key --clearmodifiers Return # the proposed name in the proposed folder
      wait_for 10 exported || fail "confirming the save dialog wrote no file in the home folder"
      wait_for 5 sheet_gone || fail "the export sheet stayed open after saving"
      alive || fail "the program died after saving"
      [ -n "$(ls -A "$root/cwd")" ] && fail "the export landed in the working folder: $(ls -A "$root/cwd")"
      for file in "$HOME"/*.css; do [ -s "$file" ] || fail "the exported file is empty"; done
      wait_for 5 remembered || fail "the export's folder was not remembered: $(pref exportDirectory)"
    else
      fail "the save dialog went away after a click behind it"
    fi
  fi
fi

quit_app

# A palette named 300 characters (emoji families, flags, accented letters;
# some 700 bytes): the dialog's proposed name fits the file system with its
# extension, and confirming it saves under that name.
long_id="7E000000-0000-4000-8000-0000000000AA"
python3 - "$TESSIK_DATA_DIR/palettes/$long_id.json" "$long_id" <<'PY'
import json, sys
from palettes import linear, palette, swatch
path, pid = sys.argv[1], sys.argv[2]
unit = "Spring \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1F7 cafe\u0301 "
name = (unit * 40)[:300]
sky = swatch(linear(0.1, 0.4, 0.8), "Sky", id="7F000000-0000-4000-8000-0000000000AA")
json.dump(palette(pid, name, [sky], sortIndex=99), open(path, "w"))
PY
(cd "$root/cwd" && exec "$tessik" "tessik://palette/$long_id") >>"$root/app.log" 2>&1 &
app_pid=$!
long_exported() { compgen -G "$HOME/Spring*.css" >/dev/null; }
if ! wait_for 15 library_window || ! wait_for 5 active; then
  fail "no active library window on the long-named palette"
else
  xdotool key --clearmodifiers ctrl+shift+e
  if ! wait_for 5 find_sheet export; then
    fail "Ctrl+Shift+E opened no export sheet on the long-named palette"
  else
    xdotool windowactivate --sync "$sheet" 2>/dev/null
    xdotool key --clearmodifiers Return
    if ! wait_for 10 find_dialog; then
      fail "Save… opened no save dialog for the long-named palette"
    else
      command -v import >/dev/null &&
        { import -window root "${TESSIK_ARTIFACT_DIR:-$root}/export_save_dialog_long_name.png" 2>/dev/null || true; }
      xdotool windowactivate --sync "$dialog" 2>/dev/null
      xdotool key --clearmodifiers Return
      if wait_for 10 long_exported; then
        file="$(ls "$HOME"/Spring*.css | head -n 1)"
        bytes="$(basename "$file" | wc -c)"
        [ "$bytes" -le 256 ] || fail "the saved name is $((bytes - 1)) bytes long"
        [ "$bytes" -ge 240 ] || fail "the proposed name kept only $((bytes - 1)) bytes of the palette's name"
        grep -q -- "--sky" "$file" || fail "the long-named palette's file holds no colour: $(head -c 300 "$file")"
        wait_for 5 sheet_gone || fail "the export sheet stayed open after saving the long name"
      else
        fail "the proposed name of a 300-character palette did not save: $(ls "$HOME"; tail -n 5 "$root/app.log")"
      fi
    fi
  fi
fi

grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; cat "$root/app.log"; }
quit_app
finish "export sheet"
