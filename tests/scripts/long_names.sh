#!/usr/bin/env bash
# Long names through the running program, light and dark, with the library
# window at its narrowest: a palette with a long name imported twice from the
# Import dialog shows two rows in the sidebar told apart by the copy's " 2",
# and hovering either tells its whole name; the selected row's count stays
# inside the sidebar; the export sheet's heading gives way before its
# summary, and "Colors as" stays whole beside a long custom format (chosen);
# the inspector's nearest path gives way before the distance; the
# extraction sheet's long image file name ends clear of "Choose…"; a token
# palette's captions are drawn in one size. The texts are looked at in the
# screenshots this check saves; it fails when a step does not come about.
# Usage: long_names.sh <tessik> <artifact folder>
# Exit code 77 means skipped (no display, window manager or tool).
set -uo pipefail

tessik="${1:?usage: long_names.sh <tessik> <artifact folder>}"
artifacts="${2:?usage: long_names.sh <tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xclip xprop xwininfo import convert identify python3
require_numpy_python
mkdir -p "$artifacts"

app_pid=""
clip_pid=""
before_cleanup() {
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
}
tokens="7A000000-0000-4000-8000-000000000001"
long="Design tokens for the marketing site, print stylesheet and email templates"

seed() { # seed light|dark
  rm -rf "$TESSIK_DATA_DIR"
  mkdir -p "$TESSIK_DATA_DIR/palettes"
  "$py" - "$TESSIK_DATA_DIR" "$tokens" "$prefs" "$1" "$root/$long.json" "$long" <<'PY'
import json, sys
from palettes import palette, swatch, write
data, tokens, prefs, appearance, exported, long = sys.argv[1:7]
def named(n, hexa, name):
    return swatch(hexa, name, id="7B000000-0000-4000-8000-%012d" % n)
write(f"{data}/palettes", palette(tokens, "Tokens", [named(1, "1D4ED8", "color.link"),
                                                    named(2, "7C3AED", "color.secondary-emphasis"),
                                                    named(3, "0F766E", "color.background-subtle-hover"),
                                                    named(4, "B45309", "color.text")]))
# The long palette as its own Tessik JSON export: what the user imports twice.
json.dump(palette("7C000000-0000-4000-8000-000000000001", long,
                  [named(11, "1E4FD9", "Link blue on white, hovered"), named(12, "E11D48", "Rose")]),
          open(exported, "w"))
json.dump([{"id": "custom-00000001", "name": "Kotlin Compose color with alpha for the design system, with the token's name as a comment",
            "template": "Color(0x{HEX})", "isBuiltIn": False, "group": "Custom"}],
          open(f"{data}/formats.json", "w"))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "seededSevrantaPalette": {"boolean": True},
           "migratedBundleID": {"boolean": True}, "appearance": {"text": appearance},
           "swatchLayout": {"text": "grid"}}, open(prefs, "w"))
PY
}
stored_names() { # the palettes' names, sorted, one a line
  "$py" -c 'import glob, json, sys
print("\n".join(sorted(json.load(open(p))["name"] for p in glob.glob(sys.argv[1] + "/palettes/*.json"))))' "$TESSIK_DATA_DIR"
}

import_long() { import_file "$root/$long.json"; }

run_look() { # run_look light|dark
  look="$1"
  # Screenshots: shot NAME saves long-names-LOOK-NAME.png of the screen.
  shot_prefix="long-names-$look"
  seed "$look"
  "$tessik" "tessik://palette/$tokens" >>"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 20 library_window || { fail "$look: no library window"; cat "$root/app.log"; exit 1; }
  # A first window fills the screen once the window manager has told its
  # frame's size; a resize before that would be undone by that placing.
  wait_for 20 fills_screen || fail "$look: the first window never filled the screen"
  # Narrower than the window allows: it stops at its minimum width.
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowsize --sync "$window" 560 720 windowmove --sync "$window" 40 40 2>/dev/null
  wait_for 30 find_colour 1D4ED8 || fail "$look: the token palette shows no color.link tile"
  local x y w h
  read -r x y w h <<<"$(geometry "$window")"
  [ "$w" -eq 640 ] || fail "$look: the window is $w wide at its narrowest, not 640"
  shot captions

  import_long
  import_long
  [ "$(stored_names)" = "$(printf '%s\n%s\n%s' "$long" "$long 2" Tokens)" ] ||
    fail "$look: the two imports are not named apart: $(stored_names | tr '\n' '|')"
  still_alive "$look: imports"
  shot sidebar

  # The sidebar's lines of text: Library, Recent picks, Palettes, Tokens,
  # the long palette, its copy, Tools, …
  read -r x y w h <<<"$(geometry "$window")"
  local bands
  import -window root "$root/sidebar.png" 2>/dev/null
  bands="$("$py" "$scripts_dir/text_bands.py" "$root/sidebar.png" $((x + 36)) $((x + 110)) $((y + 40)) $((y + 420)))"
  local first second
  first="$(sed -n 5p <<<"$bands")"
  second="$(sed -n 6p <<<"$bands")"
  if [ -z "$first" ] || [ -z "$second" ]; then
    fail "$look: the sidebar's rows were not found (lines at $(tr '\n' ' ' <<<"$bands"))"
  else
    local which at shown
    xdotool mousemove $((x + 300)) $((y + 5))
    shown="$(unframed)"
    no_more_unframed() { [ "$(unframed)" -le "$shown" ]; }
    for which in first second; do
      at="${!which}"
      # Off the rows until the last tooltip has gone, so the next starts afresh.
      xdotool mousemove $((x + 300)) $((y + 5))
      wait_for 10 no_more_unframed || fail "$look: a tooltip stayed after the pointer left the sidebar"
      xdotool mousemove $((x + 70)) "$at"
      sleep 0.2
      xdotool mousemove $((x + 72)) "$at" # a move over the row starts the tooltip's wait
      wait_for 5 more_unframed_than "$shown" || fail "$look: hovering the $which long row showed no tooltip"
      shot "sidebar-hover-$which"
    done
  fi
  xdotool mousemove $((x + 300)) $((y + 5))

  # The export sheet of the copy (the page shown after the import).
  local sheet=""
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+shift+e
  if wait_for 5 find_sheet export; then
    settled_shot "$sheet" "$artifacts/long-names-$look-export.png"
    # "Colors as" on the long custom format: Tab to its picker (Format
    # first), End for the last format.
    xdotool windowactivate --sync "$sheet" 2>/dev/null
    settled_picture "$sheet" "$root/export.ppm"
    xdotool key Tab Tab End
    wait_for 5 picture_differs "$sheet" "$root/export.ppm" || fail "$look: End showed no other format"
    settled_shot "$sheet" "$artifacts/long-names-$look-export-long-format.png"
    xdotool key Escape
    wait_for 5 sheet_gone || fail "$look: Escape left the export sheet open"
  else
    fail "$look: Ctrl+Shift+E opened no export sheet"
  fi
  still_alive "$look: export sheet"

  # color.link chosen on the token page, the window just wide enough for the
  # inspector: the nearest hits lie in the two long palettes.
  timeout 10 "$tessik" "tessik://palette/$tokens" >>"$root/app.log" 2>&1
  xdotool windowsize --sync "$window" 1000 720 2>/dev/null
  # The tile where it stays: the page lays itself out again as the inspector comes.
  if wait_for 20 found_twice 1D4ED8; then
    settled_picture root "$root/tokens.ppm"
    xdotool mousemove "$fx" "$fy" click 1
    wait_for 10 picture_differs root "$root/tokens.ppm" || fail "$look: choosing color.link changed nothing"
    shot nearest
  else
    fail "$look: the token page did not come back"
  fi

  # An image with a long file name pasted on the window: the extraction sheet.
  local image="$root/Screenshot of the marketing site's print stylesheet and email templates, second version.png"
  convert -size 90x60 xc:'#d62828' xc:'#1d4ed8' +append "$image" || fail "convert made no image"
  local uri
  uri="$("$py" -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$image")"
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  printf '%s\n' "$uri" | xclip -quiet -selection clipboard -t text/uri-list -i -loops 0 >/dev/null 2>&1 &
  clip_pid=$!
  local attempt
  for attempt in 1 2 3; do
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool key --clearmodifiers ctrl+v
    wait_for 5 find_sheet && break
  done
  if [ -n "$sheet" ]; then
    shot extract
    xdotool windowactivate --sync "$sheet" 2>/dev/null
    xdotool key Escape
  else
    fail "$look: pasting a long-named image opened no extraction sheet"
  fi
  still_alive "$look: extraction sheet"

  kill -TERM "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

run_look light
run_look dark
grep -q "AddressSanitizer" "$root/app.log" && { fail "the address sanitizer reported a fault"; tail -n 60 "$root/app.log"; }
finish "long names"
