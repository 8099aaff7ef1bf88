#!/usr/bin/env bash
# Whole-program check: a formats.json holding a custom format whose template
# is over the size a format may have (made before the limit existed). The
# program starts with the other formats, tells the user once which format was
# left out and why (a notice, saved as a screenshot), and leaves the file as
# it was.
# Usage: app_formats_left_out.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_formats_left_out.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# A later launch here shows only the tray icon.
begin_tray_check python3 xdotool
data="$TESSIK_DATA_DIR"
printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true}}\n' >"$prefs"
mkdir -p "$data/palettes" "$data/tokens"
python3 - "$data/formats.json" <<'PY'
import json, sys
formats = [
    {"id": "custom-00000001", "name": "Small", "template": "{hex}", "isBuiltIn": False, "group": "Custom"},
    {"id": "custom-00000002", "name": "Old big one", "template": "x" * 70000, "isBuiltIn": False, "group": "Custom"},
]
json.dump(formats, open(sys.argv[1], "w"), indent=2)
PY
cp "$data/formats.json" "$root/formats-before.json"

told() { [ "$(log_count "told the user which custom formats were left out")" -ge 1 ]; }
notice=""

"$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
wait_for 10 told || fail "the user was not told of the format left out"
if wait_for 10 find_notice; then
  command -v import >/dev/null && settled_shot "$notice" "$artifacts/formats-left-out-notice.png"
else
  fail "no notice window"
fi
grep -q 'Left out the custom format “Old big one”' "$root/app.log" || fail "the log does not name the format"
[ "$(log_count "told the user which custom formats were left out")" -eq 1 ] || fail "the user was told more than once"
quit_app
cmp -s "$data/formats.json" "$root/formats-before.json" || fail "formats.json changed"

finish "formats left out"
