#!/usr/bin/env bash
# Whole-program check: a FIFO is put at a palette's path while the program
# runs (a careless script, a sync client gone wrong). The next save of that
# palette neither opens it (the program would wait for a writer for ever) nor
# replaces it with a file: the save is refused, the user is told why in the
# save notice, and the edit waits. Once the FIFO is gone the retry writes it.
# Saves a screenshot of the notice.
# Usage: app_fifo_at_palette_path.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_fifo_at_palette_path.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_tray_check python3 xdotool
data="$TESSIK_DATA_DIR"
enable_bridge

start_app_with_bridge
bridge POST /palettes '{"name": "Brand", "swatches": [{"hex": "#123456"}]}' >/dev/null || fail "no palette made"
wait_for 10 palettes_are 1 || { fail "the palette was not written"; exit 1; }
file="$(file_of Brand)"
id="$(basename "$file" .json)"

rm "$file" && mkfifo "$file"
timeout 20 "$tessik" "tessik://color/%2300ff00?palette=$id" >"$root/launch.out" 2>&1 ||
  fail "the colour command was not delivered: $(cat "$root/launch.out")"
told() { grep -q "told the user that the library cannot be saved" "$root/app.log"; }
wait_for 30 told || fail "the user was not told"
grep "told the user that the library cannot be saved" "$root/app.log" | grep -qF "$file is a FIFO, which is not a regular file" ||
  fail "the notice does not say why: $(grep 'told the user' "$root/app.log")"
notice=""
wait_for 10 find_notice || fail "no notice window"
[ -n "$notice" ] && command -v import >/dev/null && import -window "$notice" "$artifacts/fifo-at-palette-path.png" 2>/dev/null
[ -p "$file" ] || fail "the FIFO at the palette's path was replaced"
still_alive "after the refused save"

# The FIFO taken away: a retry writes the palette with the colour.
rm "$file"
two_swatches() { [ -f "$file" ] && [ "$(swatches "$file")" = 2 ]; }
wait_for 60 two_swatches || fail "the waiting edit was not written once the FIFO was gone"
quit_app "after the FIFO was gone"
finish "FIFO at a palette's path"
