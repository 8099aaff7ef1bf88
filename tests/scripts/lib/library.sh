# The library on disk and through the bridge: palette files, synced folders, imports, and what the program says about them.
# Sourced through lib.sh, with the rest of the checks' helpers.

# How many palette files the app under test has written.
palette_files() { ls "$TESSIK_DATA_DIR"/palettes/*.json 2>/dev/null | wc -l; }
# Whether the palette called NAME holds the colours of the three bands the
# image checks draw (each colour close to one of them): palette_of_bands NAME
palette_of_bands() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$1" <<'PY'
import sys
from palettes import named, hexes, near_bands
got = hexes(named(sys.argv[1], sys.argv[2]))
print("swatches:", got)
assert near_bands(got), got
PY
}
# Waits for the built-in palette's file after the library's write delay;
# `before` is then the number of palette files.
wait_for_starter_palette() {
  starter_written() { [ "$(palette_files)" -ge 1 ]; }
  wait_for 10 starter_written || fail "the built-in palette was not written"
  before="$(palette_files)"
}
# Starts the app under test (its output in $root/app.log) and waits until it
# listens and has written its built-in palette; sets `app_pid` and `before`.
start_app_with_starter_palette() {
  "$tessik" >"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
  wait_for_starter_palette
}
# Whether the newest palette taken from the local site holds each colour:
# site_palette_holds HEX...
site_palette_holds() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$@" <<'PY'
import sys
from palettes import named, hexes
got = hexes(named(sys.argv[1], "127.0.0.1"))
print("swatches:", got)
for colour in sys.argv[2:]:
    assert colour in got, (colour, got)
PY
}
# The opening of a check of a library kept in a synced folder: a display
# with a window manager and a tray host (a later launch shows only the tray
# icon), the given tools, the bridge on, and the data folder with a "synced"
# and an "away" folder beside it. Sets `data`.
begin_synced_folder_check() { # begin_synced_folder_check [TOOL …]
  require_display
  require_window_manager
  begin_tray_check python3 xdotool xwininfo import "$@"
  data="$TESSIK_DATA_DIR"
  enable_bridge
  mkdir -p "$data/palettes" "$data/tokens" "$root/synced" "$root/away"
}
# listed: the library's palettes as the bridge lists them, "name:count" sorted.
listed() {
  bridge GET /palettes | python3 -c 'import json,sys; print(" ".join(sorted("%s:%d" % (p["name"], p["count"]) for p in json.load(sys.stdin))))'
}
listed_is() { [ "$(listed)" = "$1" ]; }
target_holds() { [ "$(swatches "$target")" = "$1" ]; }
# Makes a palette "Synced" through the bridge, keeps its file in
# $root/synced behind a link from where it was, as a user keeps a palette in
# a synced folder, then takes the file away to $root/away as if that folder
# were gone for a while. Sets `file` (the link), `id` and `target`.
synced_palette_gone() {
  bridge POST /palettes '{"name": "Synced", "swatches": [{"hex": "#123456"}]}' >/dev/null || fail "no palette made"
  one_file() { [ "$(palette_files)" -eq 1 ]; }
  wait_for 10 one_file || fail "the palette was not written"
  file="$(ls "$TESSIK_DATA_DIR"/palettes/*.json | head -n 1)"
  id="$(basename "$file" .json)"
  target="$root/synced/brand.json"
  mv "$file" "$target" && ln -s "$target" "$file"
  mv "$target" "$root/away/brand.json"
}
# The app with its bridge and the palettes "Kept" and "Edited" written.
# Sets `id` (Edited's).
kept_and_edited_written() {
  start_app_with_bridge
  wait_for 10 socket_ready || fail "the app does not listen for later launches"
  bridge POST /palettes '{"name": "Kept", "swatches": [{"hex": "#010203"}]}' >/dev/null || fail "no palette Kept"
  bridge POST /palettes '{"name": "Edited", "swatches": [{"hex": "#040506"}]}' >/dev/null || fail "no palette Edited"
  id="$(bridge GET /palettes | python3 -c 'import json,sys; print([p["id"] for p in json.load(sys.stdin) if p["name"] == "Edited"][0])')"
  both_written() { [ "$(palette_files)" = 2 ]; }
  wait_for 10 both_written || fail "the palettes were not written"
}
# The data folder moved away while the app runs (a user moving it into a
# synced folder): Kept and Edited written (kept_and_edited_written), then
# the folder moved to $root/moved and the move told. Sets `id` and `moved`.
library_moved_away() {
  kept_and_edited_written
  moved="$root/moved"
  mv "$data" "$moved"
  told_moved() { grep -qF "told the user that the library folder left its place" "$root/app.log"; }
  wait_for 10 told_moved || fail "the folder's leaving was not told"
}
# Edits while the folder is away: a colour into Edited through a later
# launch and a new palette "Made away", both refused and kept beside the
# preferences. Sets `kept` (that recovery file).
edit_while_away() {
  timeout 20 "$tessik" "tessik://color/%23123456?palette=$id" >"$root/launch.out" 2>&1 ||
    fail "the URL command was not delivered: $(cat "$root/launch.out")"
  bridge POST /palettes '{"name": "Made away", "swatches": [{"hex": "#070809"}]}' >/dev/null ||
    fail "no palette made while the folder was away"
  kept=""
  both_kept() {
    kept="$(ls "$XDG_CONFIG_HOME"/app.tessik/recovery-*.json 2>/dev/null | head -n 1)"
    [ -n "$kept" ] && grep -q '"Made away"' "$kept" && grep -q '"Edited"' "$kept"
  }
  wait_for 10 both_kept || fail "the edits made while away were not kept beside the preferences"
}
# The number of swatches in a palette file: swatches FILE
swatches() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["swatches"]))' "$1" 2>/dev/null; }
palettes_are() { [ "$(palette_files)" -eq "$1" ]; }
# Asks for an import by Ctrl+Shift+I in the library window ($window) and
# types NAMES into the Import Palette dialog: a path, or quoted names in the
# dialog's folder.
ask_import() { # ask_import NAMES
  local dialog=""
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+shift+i
  find_dialog() { dialog="$(named_window '^Import Palette$')"; [ -n "$dialog" ]; }
  wait_for 20 find_dialog || { fail "Ctrl+Shift+I opened no Import Palette dialog"; return 1; }
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  xdotool type --delay 5 "$1"
  xdotool key Return
}
# Imports a file through the Import dialog (Ctrl+Shift+I) as a person would.
import_file() { # import_file PATH
  local before
  before="$(palette_files)"
  ask_import "$1" || return 1
  wait_for 60 palettes_are $((before + 1)) || fail "the Import dialog imported nothing from $1"
}
# file_of NAME: the palette file (or link) holding the palette so named.
file_of() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$1" <<'PY'
import json, os, sys
for name in sorted(os.listdir(sys.argv[1])):
    path = os.path.join(sys.argv[1], name)
    if name.endswith(".json") and json.load(open(path)).get("name") == sys.argv[2]:
        print(path)
PY
}
palette_written() { compgen -G "$TESSIK_DATA_DIR/palettes/*.json" >/dev/null; }
# The user was told the library folder is back in its place ($data).
told_folder_back() { grep -qF "told the user that the library folder is back in $data" "$root/app.log"; }
# The user was told the edits an earlier run could not save are back and on disk.
told_edits_back() { grep -F "told the user about changes an earlier run could not save" "$root/app.log" | grep -qF "on disk now"; }
