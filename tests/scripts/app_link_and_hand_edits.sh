#!/usr/bin/env bash
# Whole-program check of what the user keeps beside the library.
# A palette file linked into a "synced" folder whose target goes away while
# the program runs: a colour added to that palette (a tessik://color command)
# is not saved over the link; the link stays, the user is told why (notice
# screenshot), and once the target is back the edit lands through the link
# without another change, and the user is told that saving works again.
# A format over the template limit in formats.json, which the launch leaves
# out, trimmed there by hand while the program runs: a format added in the
# Formats pane (Duplicate built-in… → Add, with the mouse and keys) keeps the
# trimmed entry as the user left it.
# Usage: app_link_and_hand_edits.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_link_and_hand_edits.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_synced_folder_check convert identify
python3 - "$data/formats.json" <<'PY'
import json, sys
formats = [
    {"id": "custom-00000001", "name": "Small", "template": "{hex}", "isBuiltIn": False, "group": "Custom"},
    {"id": "custom-00000002", "name": "Old big one", "template": "x" * 70000, "isBuiltIn": False, "group": "Custom"},
]
json.dump(formats, open(sys.argv[1], "w"), indent=2)
PY

notice=""
# The whole screen: the launch's notice of the format left out is a window of the same name.
shoot() { settled_shot root "$artifacts/$1"; }

start_app_with_bridge

# --- The link whose target goes away and comes back
synced_palette_gone

timeout 10 "$tessik" "tessik://color/%2300ff00?palette=$id" || fail "forwarding the colour command failed"
wait_for 15 logged_at_least "told the user that the library cannot be saved" 1 || fail "the user was not told"
grep -q "links to $target, which is missing" "$root/app.log" || fail "the log does not say which link: $(grep 'could not save' "$root/app.log")"
if wait_for 10 find_notice; then shoot link-target-missing-notice.png; else fail "no notice window"; fi
[ "$(readlink "$file")" = "$target" ] || fail "the link was replaced: $(ls -l "$file")"
[ -z "$(ls -A "$root/synced")" ] || fail "something was left in the synced folder: $(ls -A "$root/synced")"

mv "$root/away/brand.json" "$target" # back, with no change in the program
wait_for 90 logged_at_least "told the user that the library is saved again" 1 || fail "the edit did not land once the target was back"
wait_for 10 find_notice && shoot link-target-back-notice.png
[ "$(readlink "$file")" = "$target" ] || fail "the link was replaced: $(ls -l "$file")"
[ "$(swatches "$target")" = "2" ] || fail "the added colour is not in the linked file: $(swatches "$target") swatches"

# --- The format trimmed by hand, then a format added in the Formats pane
python3 - "$data/formats.json" <<'PY'
import json, sys
formats = json.load(open(sys.argv[1]))
formats[1]["template"] = "{hex} trimmed by hand"
json.dump(formats, open(sys.argv[1], "w"), indent=2)
PY

settings=""

close_notices
timeout 10 "$tessik" "tessik://settings/formats" || fail "forwarding tessik://settings/formats failed"
if wait_for 10 find_settings; then
  xdotool windowactivate --sync "$settings" 2>/dev/null
  settled "$settings"
  read -r wx wy ww wh <<<"$(geometry "$settings")"
  # Duplicate built-in… → Objective-C UIColor → Add.
  if add_uicolor_copy "$artifacts/hand-trimmed-format-pane.png"; then
    added() { grep -q colorWithRed "$data/formats.json"; }
    wait_for 5 added || fail "the Formats pane stored no new format"
    import -window "$settings" "$artifacts/hand-trimmed-format-added.png"
  fi
else
  fail "no settings window"
fi
python3 - "$data/formats.json" <<'PY' || fail "formats.json after the save: $(cat "$data/formats.json")"
import json, sys
formats = json.load(open(sys.argv[1]))
names = [f["name"] for f in formats]
assert names[:2] == ["Small", "Old big one"] and len(names) == 3, names
assert formats[1]["template"] == "{hex} trimmed by hand", formats[1]["template"][:40]
PY

quit_app
[ "$failures" -gt 0 ] && cat "$root/app.log"
finish "link and hand edits"
