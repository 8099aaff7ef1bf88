#!/usr/bin/env bash
# Whole-program check: the app starts on data folders an attacker or an
# unlucky user left behind (FIFOs, links to /dev/zero and in loops, damaged
# preferences, temporary files of interrupted saves), reports each, keeps
# every good file and loses no preference. Runs on Qt's offscreen platform.
# Usage: app_bad_data.sh <path of tessik>
set -uo pipefail

tessik="${1:?usage: app_bad_data.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_tools python3
make_scratch

fail_case() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

good_id="0C3D5A36-5F2E-4B7B-9C7E-1A2B3C4D5E6F"
good_palette='{"id": "'"$good_id"'", "name": "Good", "swatches": [{"color": {"alpha": 1, "lb": 0, "lg": 0, "lr": 1, "source": "sRGB"}, "name": "Red"}]}'
good_prefs='{"hasCompletedOnboarding": {"boolean": true}, "historyLimit": {"integer": 57}, "migratedBundleID": {"boolean": true}, "seededSevrantaPalette": {"boolean": true}}'

# new_case NAME: a fresh home with one good palette and the user's preferences,
# set up by an earlier launch (so the library is read ahead of the launch).
new_case() {
  case_name="$1"
  local dir="$root/$1"
  isolate_app_home "$dir" offscreen
  data="$TESSIK_DATA_DIR"
  mkdir -p "$data/palettes" "$data/tokens"
  printf '%s\n' "$good_palette" >"$data/palettes/$good_id.json"
  printf '%s\n' "$good_prefs" >"$prefs"
  log="$dir/app.log"
}

# run_app [LINE...]: starts the app, waits until it answers a second launch
# and has logged each LINE, then quits it. The instance answers a second
# launch from its listener as soon as it listens, before the library is read,
# so the lines the case looks for are what says the launch got that far.
run_app() {
  cp "$data/palettes/$good_id.json" "$root/good-before.json"
  "$tessik" >"$log" 2>&1 &
  app_pid=$!
  # The second launch must not race the first for the data folder.
  wait_for 20 socket_ready
  local code=0
  timeout 30 "$tessik" >>"$log.second" 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail_case "the app did not finish starting (a second launch ended with $code)"
  local line
  for line in "$@"; do wait_for 60 grep -qF -- "$line" "$log"; done
  kill -TERM "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
  cmp -s "$root/good-before.json" "$data/palettes/$good_id.json" || fail_case "the good palette file changed or went"
}

logged() { grep -qF -- "$1" "$log" || fail_case "no log line with '$1'"; }

prefs_kept() {
  [ "$(pref historyLimit)" = "57" ] || fail_case "the history size preference was lost"
}

new_case fifo-history
mkfifo "$data/history.json"
run_app "history.json (not a regular file)"
logged "history.json (not a regular file)"
prefs_kept

new_case fifo-formats
mkfifo "$data/formats.json"
run_app "formats.json (not a regular file)"
logged "formats.json (not a regular file)"
prefs_kept

new_case fifo-preferences
rm "$prefs"
mkfifo "$prefs"
run_app "app.tessik.json (not a regular file); moved aside"
logged "app.tessik.json (not a regular file); moved aside"
[ -p "$(ls -d "$prefs".unreadable-* | head -n 1)" ] || fail_case "the FIFO was not moved aside"

new_case zero-palette-and-history
ln -s /dev/zero "$data/palettes/zero.json"
ln -s /dev/zero "$data/history.json"
run_app "zero.json (not a regular file)" "history.json (not a regular file)"
logged "zero.json (not a regular file)"
logged "history.json (not a regular file)"
prefs_kept

new_case history-link-loop
ln -s "$data/history.json" "$data/history.json"
run_app "history.json (Too many levels of symbolic links)"
logged "history.json (Too many levels of symbolic links)"
prefs_kept

new_case damaged-preferences
printf '{"historyLimit": {"integer": 57}, "hasCompletedOnboarding": {"boolean": tr' >"$prefs"
cp "$prefs" "$root/damaged-before"
run_app "moved aside"
logged "moved aside"
aside="$(ls "$prefs".unreadable-* 2>/dev/null | head -n 1)"
if [ -z "$aside" ]; then fail_case "the damaged preferences were not kept"; else
  cmp -s "$aside" "$root/damaged-before" || fail_case "the kept preferences differ from the damaged file"
fi

new_case leftover-temporary-files
printf 'half' >"$data/history.json.tessik-save-Ab12Cd"
printf 'half' >"$data/palettes/$good_id.json.tessik-save-Zz99Yy"
printf 'mine' >"$data/notes.txt"
# The user's own copies, named like another program's temporary files.
printf 'mine' >"$data/history.json.backup"
printf 'mine' >"$data/formats.json.old123"
printf 'mine' >"$data/palettes/$good_id.json.Zz99Yy"
run_app "Removed the temporary file $data/history.json.tessik-save-Ab12Cd" "Removed the temporary file $data/palettes/$good_id.json.tessik-save-Zz99Yy"
logged "Removed the temporary file $data/history.json.tessik-save-Ab12Cd"
logged "Removed the temporary file $data/palettes/$good_id.json.tessik-save-Zz99Yy"
[ ! -e "$data/history.json.tessik-save-Ab12Cd" ] && [ ! -e "$data/palettes/$good_id.json.tessik-save-Zz99Yy" ] ||
  fail_case "leftovers remain"
for mine in notes.txt history.json.backup formats.json.old123 "palettes/$good_id.json.Zz99Yy"; do
  [ -e "$data/$mine" ] || fail_case "$mine, not ours, was removed"
done
prefs_kept

# What a launch hands over must be a URL of ours; it says so otherwise.
case_name="command line"
code=0
err="$("$tessik" 'not a url' 2>&1 >/dev/null)" || code=$?
[ "$code" -eq 2 ] || fail_case "text that is no tessik: URL ended with $code"
case "$err" in *"not a tessik: URL"*) ;; *) fail_case "no message for text that is no URL: '$err'" ;; esac

if [ "$failures" -gt 0 ]; then
  for f in "$root"/*/app.log; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "bad data folders handled"
