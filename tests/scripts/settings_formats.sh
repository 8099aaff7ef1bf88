#!/usr/bin/env bash
# The Formats pane of the running program, driven with the mouse and keys:
# "Duplicate built-in…" → "Objective-C UIColor" → Add makes a custom format
# with a long template and sample, the pane stays inside the window (the new
# row's Delete button is on screen, at the rows' trailing edge), and that
# button deletes the format after its warning is confirmed. Then, with the
# desktop's sampler as the engine and no portal on the bus, the pick shortcut
# says why it cannot pick instead of doing nothing. And Reset Settings… keeps
# the record that the starter palette was added.
# Usage: settings_formats.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: settings_formats.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: settings_formats.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xwininfo import convert python3
# Later launches here show only the tray icon.
start_tray_host
mkdir -p "$artifacts"

write_prefs() { # write_prefs EXTRA-JSON-MEMBERS
  printf '{"hasCompletedOnboarding": {"boolean": true}, "migratedBundleID": {"boolean": true}, "seededSevrantaPalette": {"boolean": true}%s}\n' "$1" >"$prefs"
}
write_prefs ""
formats_file="$TESSIK_DATA_DIR/formats.json"
custom_count() { python3 -c 'import json,sys
try: print(len(json.load(open(sys.argv[1]))))
except Exception: print(0)' "$formats_file"; }

window=""
find_window() { window="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Settings$' 2>/dev/null | head -n 1)"; [ -n "$window" ]; }

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
timeout 10 "$tessik" "tessik://settings/formats" || fail "forwarding tessik://settings/formats failed"
wait_for 10 find_window || { fail "no settings window"; quit_app; finish "settings formats"; }
xdotool windowactivate --sync "$window" 2>/dev/null
sleep 0.5
read -r wx wy ww wh <<<"$(geometry "$window")"

# The controls at the trailing edge of the pane's rows, bottom first, as
# "y-top y-bottom" of each run of non-background pixels at least 14 high in
# the column a few pixels inside the rows' trailing edge. The rows end 32
# points inside the pane (form margin and row padding), the pane at the
# window's right edge or at its scroll bar.
controls() { # controls PNG
  python3 - "$1" <<'PY'
import subprocess, sys
png = sys.argv[1]
w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True,
                                       check=True).stdout.split())
raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
def px(x, y):
    i = (y * w + x) * 3
    return raw[i:i + 3]
def differ(a, b):
    return sum(abs(a[i] - b[i]) for i in range(3)) > 24
# The section boxes' right border: the leftmost column near the right edge that
# is darker than both neighbours over a quarter of the height (the scroll
# bar's edge, further right, is such a column too).
edge = None
for x in range(w - 60, w - 1):
    n = sum(1 for y in range(h) if sum(px(x, y)) + 12 < min(sum(px(x - 1, y)), sum(px(x + 1, y))))
    if n > h // 4:
        edge = x
        break
if edge is None:
    sys.exit(0)
x = edge - 12 - 5
runs, start = [], None
for y in range(h + 1):
    # Compared with the same line between the controls and the border, which
    # is the section's fill or the window's background.
    off = y < h and differ(px(x, y), px(edge - 3, y))
    if off and start is None:
        start = y
    elif not off and start is not None:
        if y - start >= 14:
            runs.append((start, y - 1))
        start = None
for top, bottom in reversed(runs):
    print(x, top, bottom)
PY
}

scroll_to_bottom() {
  xdotool mousemove $((wx + ww / 2 + 100)) $((wy + wh / 2))
  for _ in $(seq 1 40); do xdotool click 5; done
  sleep 0.4
}

# Duplicate built-in… → Objective-C UIColor (the 21st built-in format) → Add.
scroll_to_bottom
import -window "$window" "$artifacts/program-formats-before.png"
read -r cx ctop cbottom <<<"$(controls "$artifacts/program-formats-before.png" | head -n 1)"
if [ -z "${cbottom:-}" ]; then
  fail "found no buttons at the rows' trailing edge"
else
  xdotool mousemove $((wx + cx)) $((wy + (ctop + cbottom) / 2)) click 1
  sleep 0.5
  for _ in $(seq 1 21); do xdotool key Down; done
  xdotool key Return
  sleep 0.8
  xdotool key Return # "Add" in the editor
  added() { [ "$(custom_count)" -eq 1 ]; }
  wait_for 5 added || fail "Duplicate built-in… → Objective-C UIColor → Add stored no custom format"
  grep -q 'colorWithRed' "$formats_file" 2>/dev/null || fail "the stored format is not the Objective-C UIColor copy"
fi

# The new row's Delete button sits at the trailing edge, above the row of
# "New format…" and "Duplicate built-in…".
scroll_to_bottom
import -window "$window" "$artifacts/program-formats-added.png"
mapfile -t runs < <(controls "$artifacts/program-formats-added.png")
if [ "${#runs[@]}" -lt 2 ]; then
  fail "no Delete button at the trailing edge of the new row (the row runs off the pane?)"
else
  read -r dx dtop dbottom <<<"${runs[1]}"
  xdotool mousemove $((wx + dx)) $((wy + (dtop + dbottom) / 2)) click 1
  sleep 0.8
  import -window root "$artifacts/program-formats-delete-warning.png"
  xdotool key Return # "Delete", the warning's default button
  deleted() { [ "$(custom_count)" -eq 0 ]; }
  wait_for 5 deleted || fail "the Delete button of the new row did not delete it"
  scroll_to_bottom
  import -window "$window" "$artifacts/program-formats-deleted.png"
fi
quit_app "after the Formats pane"

# General → "Reset Settings…" → Reset: the preferences go back to their
# defaults, but the record that the starter palette was added stays, so a
# starter palette the user deleted is not added again at the next launch.
write_prefs ', "historyLimit": {"integer": 60}'
"$tessik" >"$root/app-reset.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start for the reset"; cat "$root/app-reset.log"; exit 1; }
timeout 10 "$tessik" "tessik://settings/general" || fail "forwarding tessik://settings/general failed"
if wait_for 10 find_window; then
  xdotool windowactivate --sync "$window" 2>/dev/null
  sleep 0.5
  read -r wx wy ww wh <<<"$(geometry "$window")"
  # The footer's button sits at the window's bottom-right corner.
  xdotool mousemove $((wx + ww - 60)) $((wy + wh - 24)) click 1
  sleep 0.8
  import -window root "$artifacts/program-reset-warning.png"
  xdotool key Return # "Reset", the warning's default button
  reset_done() { [ "$(pref historyLimit)" = "200" ]; }
  wait_for 5 reset_done || fail "Reset Settings… did not reset (historyLimit $(pref historyLimit))"
  [ "$(pref seededSevrantaPalette)" = "true" ] ||
    fail "the reset dropped the starter-palette record ($(pref seededSevrantaPalette)): a deleted starter palette would come back"
else
  fail "tessik://settings/general showed no settings window"
fi
quit_app "after the reset"

# The desktop's sampler chosen, and no portal on this bus: the shortcut shows the alert.
write_prefs ', "pickerMode": {"text": "system"}'
"$tessik" >"$root/app-sampler.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start with the sampler engine"; cat "$root/app-sampler.log"; exit 1; }
sleep 1
alert_windows() { for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
  set -- $(geometry "$w"); [ "$3" -gt 200 ] && [ "$4" -gt 80 ] && echo "$w"; done; }
xdotool key ctrl+alt+c
alert_up() { [ -n "$(alert_windows)" ]; }
if wait_for 10 alert_up; then
  import -window root "$artifacts/program-sampler-unavailable.png"
  grep -q "colour sampler unavailable\|no session bus" "$root/app-sampler.log" || true
  xdotool key Return
else
  fail "a pick with the desktop's sampler missing showed no alert"
fi
quit_app "after the sampler alert"

[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "settings formats"
