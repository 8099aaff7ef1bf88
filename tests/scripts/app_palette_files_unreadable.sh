#!/usr/bin/env bash
# Whole-program check of palette files the launch cannot read: one without
# read permission, one half written, a FIFO. The program starts with the
# palette that reads, tells the user once (a notice, saved as a screenshot)
# which files were left out and why, and leaves them as they are. A link
# adding a colour to one of those palettes is refused: the launch exits
# non-zero, says why on standard error and in a notice of its own, and no
# colour goes anywhere.
# Usage: app_palette_files_unreadable.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_palette_files_unreadable.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# A later launch here shows only the tray icon.
begin_tray_check python3 xdotool
data="$TESSIK_DATA_DIR"
printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true}}\n' >"$prefs"
mkdir -p "$data/palettes" "$data/tokens"
before_cleanup() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Tessik$' 2>/dev/null); do
    kill -TERM "$(xdotool getwindowpid "$w")" 2>/dev/null
  done
}

good=6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B
locked=11111111-2222-4333-8444-555555555555
half=22222222-3333-4444-8555-666666666666
fifo=33333333-4444-4555-8666-777777777777
python3 - "$data/palettes" "$good" "$locked" "$half" <<'PY'
import json, sys
from palettes import linear, palette, swatch
folder, good, locked, half = sys.argv[1:5]
json.dump(palette(good, "Good", [swatch(linear(0.1, 0.4, 0.8), "Sky")]), open("%s/%s.json" % (folder, good), "w"))
json.dump(palette(locked, "Locked", [swatch(linear(0.8, 0.1, 0.1), "Red")]), open("%s/%s.json" % (folder, locked), "w"))
whole = json.dumps(palette(half, "Half", [swatch(linear(0.1, 0.8, 0.1), "Green")]))
open("%s/%s.json" % (folder, half), "w").write(whole[: len(whole) // 2])
PY
chmod 000 "$data/palettes/$locked.json"
mkfifo "$data/palettes/$fifo.json"
cp "$data/palettes/$half.json" "$root/half-before.json"

# Root reads any file: the program then runs without the capabilities that
# let it, so the file without permission is one it cannot read.
run=("$tessik")
if [ "$(id -u)" = 0 ]; then
  setpriv --bounding-set=-dac_override,-dac_read_search true 2>/dev/null || skip "setpriv cannot drop capabilities"
  run=(setpriv --bounding-set=-dac_override,-dac_read_search "$tessik")
fi

told() { [ "$(log_count "told the user which palette files could not be read")" -ge 1 ]; }
notice=""
"${run[@]}" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
wait_for 10 told || fail "the user was not told of the palette files left out"
if wait_for 10 find_notice; then
  command -v import >/dev/null && settled_shot "$notice" "$artifacts/palette-files-unreadable-notice.png"
else
  fail "no notice window"
fi
grep -q "Skipped the unreadable palette file .*$locked.json" "$root/app.log" || fail "the log does not name the locked file"
[ "$(log_count "told the user which palette files could not be read")" -eq 1 ] || fail "the user was told more than once"

# Each refused, with why, on standard error and on screen; nothing carried out.
launch_notice() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Tessik$' 2>/dev/null); do
    [ "$(xdotool getwindowpid "$w" 2>/dev/null)" != "$app_pid" ] && { notice="$w"; return 0; }
  done
  return 1
}
for case in "locked $locked no permission to read it" "half $half incomplete" "fifo $fifo not a regular file"; do
  read -r name id why <<<"$case"
  out="$(timeout 30 "$tessik" "tessik://color/%23ff8800?palette=$id" 2>&1)"
  status=$?
  [ "$status" -ne 0 ] || fail "$name: the command to its palette exited 0"
  grep -q "holds no palette $id" <<<"$out" || fail "$name: standard error says '$out'"
  grep -q "$why" <<<"$out" || fail "$name: standard error does not say '$why': '$out'"
  if wait_for 20 launch_notice; then
    [ "$name" = locked ] && command -v import >/dev/null && settled_shot "$notice" "$artifacts/palette-files-unreadable-link.png"
    kill -TERM "$(xdotool getwindowpid "$notice")" 2>/dev/null
    gone() { ! xwininfo -id "$notice" 2>/dev/null | grep -q IsViewable; }
    wait_for 10 gone || fail "$name: the launch's notice stayed"
  else
    fail "$name: no notice of the refused link"
  fi
done
# A palette the library holds still takes its colour.
timeout 30 "$tessik" "tessik://color/%23ff8800?palette=$good" || fail "the command to a palette held failed"
caught_up
[ "$(log_count "handling tessik://color/%23ff8800")" -eq 1 ] || fail "a refused command was carried out"

quit_app
cmp -s "$data/palettes/$half.json" "$root/half-before.json" || fail "the half-written file changed"
[ -p "$data/palettes/$fifo.json" ] || fail "the FIFO was replaced"
[ "$(stat -c %a "$data/palettes/$locked.json")" = 0 ] || fail "the locked file was changed"
[ "$(swatches "$data/palettes/$good.json")" = 2 ] || fail "the colour did not reach the palette held"

finish "palette files unreadable"
