#!/usr/bin/env bash
# A palette whose name is 10 MB long (and one of 1 MB) beside a plain one,
# through the running program with its library window open on that palette:
# the bridge answers /ping throughout, a palette posted through the bridge
# reaches the disk and a quit ends. The same runs with a 10-character name
# give the figures to compare with; they are printed, not judged (only
# generous waits on events), and the sidebar is saved as a screenshot. Then
# every place such a name shows, with a custom format so named as the
# default: each keeps the bridge answering (see `places`).
# Usage: huge_names.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: huge_names.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: huge_names.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop xwininfo import convert identify python3
mkdir -p "$artifacts"

app_pid=""
pinger=""
before_cleanup() {
  [ -n "$pinger" ] && kill "$pinger" 2>/dev/null
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
plain="7E000000-0000-4000-8000-000000000001"
big="7E000000-0000-4000-8000-000000000002"

seed() { # seed CHARACTERS: the long palette's name is that long
  rm -rf "$TESSIK_DATA_DIR"
  mkdir -p "$TESSIK_DATA_DIR/palettes"
  python3 - "$TESSIK_DATA_DIR" "$plain" "$big" "$1" <<'PY'
import sys
from palettes import linear, palette, swatch, write
data, plain, big, length = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def tint(n, value):
    return swatch(linear(value, 0.2, 0.6), id="7F000000-0000-4000-8000-%012d" % n)
words = "Brand colours for the spring catalogue and the print shop "
name = "Brand tint" if length <= 10 else (words * (length // len(words) + 1))[:length - 2] + " 2"
write(f"{data}/palettes", palette(plain, "Plain tint", [tint(1, 0.1)], sortIndex=0),
      palette(big, name[:length], [tint(2, 0.7), tint(3, 0.4)], sortIndex=1))
PY
  enable_bridge
}



declare -A launch edit quit worst
run() { # run LABEL CHARACTERS
  local label="$1" t0
  seed "$2"
  t0="$(now_ms)"
  "$tessik" "tessik://palette/$big" >>"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 120 bridge_up || { fail "$label: the bridge did not answer"; tail -n 20 "$root/app.log"; return; }
  wait_for 120 library_window || fail "$label: no library window"
  launch[$label]=$(($(now_ms) - t0))
  start_pinger
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowsize --sync "$window" 560 720 windowmove --sync "$window" 40 40 2>/dev/null
  settled_shot root "$artifacts/huge-names-$label.png"
  still_alive "$label: shown"

  t0="$(now_ms)"
  bridge_timeout=120 bridge POST /palettes '{"name": "Posted", "swatches": [{"hex": "#123456"}]}' >/dev/null ||
    fail "$label: POST /palettes was not answered"
  wait_for 120 palettes_are 3 || fail "$label: the posted palette never reached the disk"
  edit[$label]=$(($(now_ms) - t0))
  settled_shot root "$artifacts/huge-names-$label-posted.png"
  still_alive "$label: posted"

  stop_pinger
  local lost count
  read -r worst[$label] lost count <"$root/pings"
  [ "$lost" -eq 0 ] || fail "$label: $lost of $count pings found no answer within 30 s"

  t0="$(now_ms)"
  kill -TERM "$app_pid"
  wait_for 120 app_gone || fail "$label: the program did not end within 120 s of a quit"
  quit[$label]=$(($(now_ms) - t0))
  wait "$app_pid" 2>/dev/null
  app_pid=""
  echo "$label: window and bridge up in ${launch[$label]} ms, posted palette on disk in ${edit[$label]} ms," \
    "quit in ${quit[$label]} ms, worst /ping ${worst[$label]} ms of $count"
}

run 10-characters 10
run 1MB 1000000
run 10MB 10000000
for label in 1MB 10MB; do
  [ -n "${quit[$label]:-}" ] && [ -n "${quit[10-characters]:-}" ] || continue
  echo "$label against 10 characters:" \
    "launch x$(python3 -c "print(round(${launch[$label]} / max(1, ${launch[10-characters]}), 2))")," \
    "edit x$(python3 -c "print(round(${edit[$label]} / max(1, ${edit[10-characters]}), 2))")," \
    "quit x$(python3 -c "print(round(${quit[$label]} / max(1, ${quit[10-characters]}), 2))")"
done
# --- Every place a name is shown or edited, with a palette and a custom
# format (the default copy format) each named some 10 MB of emoji families,
# flags and letters with combining marks. The launch cuts both names and says
# so once; the bridge keeps answering /ping throughout: the launch
# notice, F2's rename field, More > Remove duplicates ("No duplicates"), the
# export sheet and its save dialog, the popover's "Copy as" (with a tray
# host), the Scale page's column header, Settings > Formats and the removal
# of the format there; and an import of such a file says what it cut, read
# off the main thread, and a quit while it is read ends the program.
custom="custom-0000huge"
seed_places() {
  rm -rf "$TESSIK_DATA_DIR"
  mkdir -p "$TESSIK_DATA_DIR/palettes"
  python3 - "$TESSIK_DATA_DIR" "$big" "$custom" "$root/huge-import.json" <<'PY'
import json, sys
from palettes import linear, palette, swatch, write
data, big, custom, exported = sys.argv[1:5]
unit = "Brand \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 \U0001F1EB\U0001F1F7 cafe\u0301\u0323 "
name = unit * (10_000_000 // len(unit))
def tint(n, value):
    return swatch(linear(value, 0.2, 0.6), name if n == 2 else "", id="7F000000-0000-4000-8000-%012d" % n)
write(f"{data}/palettes", palette(big, name, [tint(2, 0.7), tint(3, 0.4)], sortIndex=0))
json.dump(palette("7C000000-0000-4000-8000-000000000009", name, [tint(2, 0.3)], sortIndex=0), open(exported, "w"))
json.dump([{"id": custom, "name": name, "template": "{hex}", "isBuiltIn": False, "group": "Custom"}],
          open(f"{data}/formats.json", "w"))
PY
  enable_bridge
  python3 - "$prefs" "$custom" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
prefs["defaultFormatID"] = {"text": sys.argv[2]}
json.dump(prefs, open(sys.argv[1], "w"))
PY
}
places() {
  seed_places
  command -v trayer >/dev/null && start_tray_host
  "$tessik" "tessik://palette/$big" >>"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 120 bridge_up || { fail "places: the bridge did not answer"; tail -n 20 "$root/app.log"; return; }
  wait_for 120 library_window || { fail "places: no library window"; return; }
  start_pinger
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowsize --sync "$window" 1200 740 windowmove --sync "$window" 0 30 2>/dev/null

  local notice="" found
  find_cut_notice() {
    local id
    for id in $(named_windows "$app_pid" '^Tessik$'); do [ "$id" != "$window" ] && { notice="$id"; return 0; }; done
    return 1
  }
  if wait_for 30 find_cut_notice; then
    settled_shot root "$artifacts/huge-names-cut-notice.png"
    xdotool windowactivate --sync "$notice" 2>/dev/null
    xdotool key Return
  else
    fail "places: the launch did not say that names were shortened"
  fi
  grep -q "names read at launch were shortened" "$root/app.log" || fail "places: no word of the shortened names in the log"
  kept_answering "launch notice"

  # The palette's row in the sidebar (the third line: Library, Recent picks,
  # Palettes, the palette), then F2.
  local x y w h
  read -r x y w h <<<"$(geometry "$window")"
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool mousemove $((x + 110)) $((y + 142)) click 1
  settled_picture root "$root/row-chosen.ppm"
  xdotool key --clearmodifiers F2
  wait_for 10 picture_differs root "$root/row-chosen.ppm" || fail "places: F2 showed no rename field"
  settled_shot root "$artifacts/huge-names-rename.png"
  xdotool key Escape
  still_alive "places: F2"
  kept_answering "F2"

  # More (at the page's trailing edge, left of the inspector) > Remove duplicates.
  local alert=""
  note_shown
  xdotool mousemove $((x + w - 340 - 45)) $((y + 69)) click 1
  local more=""
  find_more() { more="$(new_window)"; }
  wait_for 10 find_more || fail "places: More opened no menu"
  note_shown
  xdotool key Down Down Down Down Down Down Down Down Return
  find_alert() { alert="$(new_window)"; }
  if wait_for 10 find_alert; then
    settled_shot root "$artifacts/huge-names-no-duplicates.png"
    xdotool windowactivate --sync "$alert" 2>/dev/null
    xdotool key Return
  else
    fail "places: More > Remove duplicates showed no alert"
    import -window root "$artifacts/huge-names-no-duplicates.png" 2>/dev/null
    xdotool key Escape
  fi
  kept_answering "Remove duplicates"

  local sheet="" dialog=""
  find_save() { dialog="$(named_window '^Save$')"; [ -n "$dialog" ]; }
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+shift+e
  if wait_for 10 find_sheet export; then
    settled_shot "$sheet" "$artifacts/huge-names-export.png"
    xdotool windowactivate --sync "$sheet" 2>/dev/null
    xdotool key --clearmodifiers Return # Save…
    if wait_for 10 find_save; then
      settled_shot root "$artifacts/huge-names-export-save.png"
      xdotool windowactivate --sync "$dialog" 2>/dev/null
      xdotool key --clearmodifiers Return
      exported() { compgen -G "$HOME/Brand*.css" >/dev/null; }
      wait_for 20 exported || fail "places: the proposed name of the export did not save"
    else
      fail "places: Save… opened no save dialog"
    fi
    wait_for 10 sheet_gone || { xdotool windowactivate --sync "$sheet" 2>/dev/null; xdotool key Escape; }
  else
    fail "places: Ctrl+Shift+E opened no export sheet"
  fi
  kept_answering "export sheet and save dialog"

  if command -v trayer >/dev/null; then
    local icon ix iy iw ih
    has_icon() { icon="$(tray_icon "$app_pid")"; }
    if wait_for 20 has_icon; then
      read -r ix iy iw ih <<<"$(geometry "$icon")"
      xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
      if wait_for 10 popover_open; then
        settled_shot root "$artifacts/huge-names-popover.png"
        xdotool key Escape
      else
        fail "places: a click on the tray icon opened no popover"
      fi
    else
      fail "places: no tray icon"
    fi
    kept_answering "popover"
  fi

  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+2
  scale_shown() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = Scale ]; }
  wait_for 10 scale_shown || fail "places: Ctrl+2 did not show the Scale page"
  settled_shot root "$artifacts/huge-names-scale.png"
  still_alive "places: Scale page"
  kept_answering "Scale page"

  local settings=""
  timeout 10 "$tessik" "tessik://settings/formats" >>"$root/app.log" 2>&1 || fail "places: tessik://settings/formats failed"
  if wait_for 20 find_settings; then
    xdotool windowactivate --sync "$settings" 2>/dev/null
    read -r wx wy ww wh <<<"$(geometry "$settings")"
    scroll_pane_to_end
    import -window "$settings" "$artifacts/huge-names-formats.png"
    local runs dx dtop dbottom
    mapfile -t runs < <(row_controls "$artifacts/huge-names-formats.png")
    if [ "${#runs[@]}" -lt 2 ]; then
      fail "places: no Delete button on the custom format's row"
    else
      read -r dx dtop dbottom <<<"${runs[1]}"
      note_shown
      xdotool mousemove $((wx + dx)) $((wy + (dtop + dbottom) / 2)) click 1
      local warning=""
      find_warning() { warning="$(new_window)"; }
      wait_for 10 find_warning || fail "places: Delete asked nothing"
      xdotool windowactivate --sync "$warning" 2>/dev/null
      xdotool key Return # "Delete", the warning's default button
      no_custom() { ! grep -q "$custom" "$TESSIK_DATA_DIR/formats.json"; }
      wait_for 20 no_custom || fail "places: the huge-named format was not removed in Settings > Formats"
    fi
    library_window
  else
    fail "places: tessik://settings/formats showed no settings window"
  fi
  kept_answering "Settings > Formats"

  # An import of a file with such names says what it cut.
  local before
  before="$(palette_files)"
  note_shown
  import_file "$root/huge-import.json"
  local told=""
  find_told() { told="$(new_window)"; }
  if wait_for 20 find_told; then
    settled_shot root "$artifacts/huge-names-import.png"
    xdotool windowactivate --sync "$told" 2>/dev/null
    xdotool key Return
  else
    fail "places: the import of long names said nothing"
  fi
  grep -q "huge-import.json: 2 names were too long to show whole and were shortened" "$root/app.log" ||
    fail "places: the import did not say that it shortened two names"
  # The file is read off the main thread: the bridge answers within 2 s
  # throughout (on the main thread it took 3 to 12 s).
  stall_ms=2000 kept_answering "import"

  # A quit while the same file is read again ends the program as any quit
  # does; the import is dropped, or taken in when its read ended first.
  stop_pinger
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+shift+i
  local dialog=""
  find_dialog() { dialog="$(named_window '^Import Palette$')"; [ -n "$dialog" ]; }
  if wait_for 10 find_dialog; then
    xdotool windowactivate --sync "$dialog" 2>/dev/null
    xdotool type --delay 5 "$root/huge-import.json"
    xdotool key Return
  else
    fail "places: Ctrl+Shift+I opened no Import dialog"
  fi
  kill -TERM "$app_pid"
  wait_for 120 app_gone || fail "places: the program did not end within 120 s of a quit"
  local code=0
  wait "$app_pid" 2>/dev/null || code=$?
  [ "$code" -eq 0 ] || fail "places: a quit during an import ended the program with $code"
  app_pid=""
}
places

grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; tail -n 60 "$root/app.log"; }
finish "huge names"
