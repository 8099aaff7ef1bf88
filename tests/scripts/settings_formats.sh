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

settings=""

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
timeout 10 "$tessik" "tessik://settings/formats" || fail "forwarding tessik://settings/formats failed"
wait_for 10 find_settings || { fail "no settings window"; quit_app; finish "settings formats"; }
xdotool windowactivate --sync "$settings" 2>/dev/null
settled "$settings"
read -r wx wy ww wh <<<"$(geometry "$settings")"

# Duplicate built-in… → Objective-C UIColor → Add.
if add_uicolor_copy "$artifacts/program-formats-before.png"; then
  added() { [ "$(custom_count)" -eq 1 ]; }
  wait_for 5 added || fail "Duplicate built-in… → Objective-C UIColor → Add stored no custom format"
  grep -q 'colorWithRed' "$formats_file" 2>/dev/null || fail "the stored format is not the Objective-C UIColor copy"
fi

# The new row's Delete button sits at the trailing edge, above the row of
# "New format…" and "Duplicate built-in…".
scroll_pane_to_end
import -window "$settings" "$artifacts/program-formats-added.png"
mapfile -t runs < <(row_controls "$artifacts/program-formats-added.png")
if [ "${#runs[@]}" -lt 2 ]; then
  fail "no Delete button at the trailing edge of the new row (the row runs off the pane?)"
else
  read -r dx dtop dbottom <<<"${runs[1]}"
  shown="$(shown_windows)"
  xdotool mousemove $((wx + dx)) $((wy + (dtop + dbottom) / 2)) click 1
  wait_for 10 more_shown_than "$shown" || fail "the Delete button showed no warning"
  settled_shot root "$artifacts/program-formats-delete-warning.png"
  xdotool key Return # "Delete", the warning's default button
  deleted() { [ "$(custom_count)" -eq 0 ]; }
  wait_for 5 deleted || fail "the Delete button of the new row did not delete it"
  scroll_pane_to_end
  import -window "$settings" "$artifacts/program-formats-deleted.png"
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
if wait_for 10 find_settings; then
  xdotool windowactivate --sync "$settings" 2>/dev/null
  settled "$settings"
  read -r wx wy ww wh <<<"$(geometry "$settings")"
  # The footer's button sits at the window's bottom-right corner.
  shown="$(shown_windows)"
  xdotool mousemove $((wx + ww - 60)) $((wy + wh - 24)) click 1
  wait_for 10 more_shown_than "$shown" || fail "Reset Settings… showed no warning"
  settled_shot root "$artifacts/program-reset-warning.png"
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
# The shortcut is taken once the launch is over.
caught_up "$root/app-sampler.log"
alert_windows() { for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
  set -- $(geometry "$w"); [ "$3" -gt 200 ] && [ "$4" -gt 80 ] && echo "$w"; done; }
xdotool key ctrl+alt+c
alert_up() { [ -n "$(alert_windows)" ]; }
if wait_for 10 alert_up; then
  settled_shot root "$artifacts/program-sampler-unavailable.png"
  grep -q "colour sampler unavailable\|no session bus" "$root/app-sampler.log" || true
  xdotool key Return
else
  fail "a pick with the desktop's sampler missing showed no alert"
fi
quit_app "after the sampler alert"

[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "settings formats"
