#!/usr/bin/env bash
# The settings window of the running program: every pane opens through
# tessik://settings/<pane>, each shows its own content (a screenshot each,
# none alike, none the placeholder's empty page), and dragging a palette row
# of the Color Dock pane reorders the stored list.
# Usage: settings_panes.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: settings_panes.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: settings_panes.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import python3
# Later launches here show only the tray icon.
start_tray_host
mkdir -p "$artifacts"
mkdir -p "$TESSIK_DATA_DIR/palettes"

# Two palettes on the dock, in the order First, Second.
first="11111111-2222-4333-8444-555555555555"
second="66666666-7777-4888-9999-AAAAAAAAAAAA"
python3 - "$TESSIK_DATA_DIR" "$prefs" "$first" "$second" <<'PY'
import json, sys
from palettes import linear, palette, swatch, write
data, prefs, *ids = sys.argv[1:]
for n, (pid, name) in enumerate(zip(ids, ["First", "Second"])):
    write(f"{data}/palettes", palette(pid, name, [swatch(linear(0.1 + 0.6 * n, 0.2, 0.5),
                                                         id=f"00000000-0000-4000-8000-00000000000{n}")], sortIndex=n))
json.dump({"hasCompletedOnboarding": {"boolean": True}, "seededSevrantaPalette": {"boolean": True},
           "dockPaletteIDs": {"array": [{"text": i} for i in ids]}}, open(prefs, "w"))
PY

settings=""

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }

# The pane content starts right of the 215-wide sidebar; a placeholder page
# leaves the band under the pane title (and the menu bar) empty: its one line sits in the middle.
shows_content() { # shows_content PNG
  python3 - "$1" <<'PY'
import subprocess, sys
ppm = subprocess.run(["convert", sys.argv[1], "-crop", "500x100+230+65", "+repage", "ppm:-"],
                     capture_output=True, check=True).stdout
# P6 header: magic, width, height, maxval, then RGB bytes.
parts = ppm.split(maxsplit=4)
pixels = parts[4]
colours = {pixels[i:i + 3] for i in range(0, len(pixels) - 2, 3)}
sys.exit(0 if len(colours) > 4 else 1)
PY
}

panes=(general shortcuts picker formats dock color library about)
built=("${panes[@]}")
# A screenshot of the window into $1 once it differs from the one in $2 (the
# pane is built and drawn on the event loop's next turns).
last_shot=""
shot_changed() { # shot_changed PNG
  import -window "$settings" "$1" 2>/dev/null || return 1
  [ -z "$last_shot" ] || ! cmp -s "$1" "$last_shot"
}
for pane in "${panes[@]}"; do
  timeout 10 "$tessik" "tessik://settings/$pane" || fail "forwarding tessik://settings/$pane failed"
  wait_for 10 find_settings || { fail "tessik://settings/$pane showed no settings window"; continue; }
  shot="$artifacts/program-settings-$pane.png"
  if [[ " ${built[*]} " == *" $pane "* ]]; then
    drawn() { shot_changed "$shot" && shows_content "$shot"; }
    wait_for 10 drawn || fail "tessik://settings/$pane shows no pane content (a placeholder's empty page?)"
  else
    wait_for 10 shot_changed "$shot" || fail "tessik://settings/$pane did not change the window"
  fi
  last_shot="$shot"
done
sums="$(for pane in "${panes[@]}"; do md5sum <"$artifacts/program-settings-$pane.png"; done | sort | uniq -d)"
[ -z "$sums" ] || fail "two panes look alike: the URL did not switch the pane"

# Dragging the second palette row above the first stores the new order.
order() { pref dockPaletteIDs; }
[ "$(order)" = "[{\"text\": \"$first\"}, {\"text\": \"$second\"}]" ] || fail "unexpected stored order $(order)"
timeout 10 "$tessik" "tessik://settings/dock" || fail "forwarding tessik://settings/dock failed"
wait_for 10 shot_changed "$artifacts/program-settings-dock-before-drag.png" || fail "the Color Dock pane did not come back"
last_shot="$artifacts/program-settings-dock-before-drag.png"
read -r wx wy ww wh <<<"$(geometry "$settings")"
# Rows under the fixed "Recent picks" row, 30 high each (see the pane's screenshot).
row_y() { python3 - "$artifacts/program-settings-dock-before-drag.png" "$1" <<'PY'
import subprocess, sys
# The rows' preview strips are the only saturated pixels in the column at x = 258.
out = subprocess.run(["convert", sys.argv[1], "-crop", "1x560+258+0", "+repage", "txt:-"],
                     capture_output=True, text=True, check=True).stdout
ys = []
for line in out.splitlines()[1:]:
    pos, _, rest = line.partition(":")
    y = int(pos.split(",")[1])
    r, g, b = [int(v) for v in rest.split("(")[1].split(")")[0].split(",")[:3]]
    if max(r, g, b) - min(r, g, b) > 60:
        ys.append(y)
runs = []
for y in ys:
    if runs and y == runs[-1][-1] + 1:
        runs[-1].append(y)
    else:
        runs.append([y])
index = int(sys.argv[2])
print((runs[index][0] + runs[index][-1]) // 2 if len(runs) > index else -1)
PY
}
y1="$(row_y 0)"; y2="$(row_y 1)"
if [ "$y1" -lt 0 ] || [ "$y2" -lt 0 ]; then
  fail "found no palette rows on the Color Dock pane"
else
  x=$((wx + 400))
  xdotool mousemove "$x" $((wy + y2)) mousedown 1
  for step in 4 8 12 16 20 24 28 32 36; do xdotool mousemove "$x" $((wy + y2 - step)); sleep 0.05; done
  xdotool mousemove "$x" $((wy + y1 - 8)); sleep 0.2
  xdotool mouseup 1
  swapped() { [ "$(order)" = "[{\"text\": \"$second\"}, {\"text\": \"$first\"}]" ]; }
  wait_for 5 swapped || fail "dragging the second row above the first stored $(order)"
  wait_for 5 shot_changed "$artifacts/program-settings-dock-after-drag.png" || fail "the rows did not move on screen"
fi

quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "settings pane"
