# The extraction sheet, opened and driven as a person would.
# Sourced through lib.sh, with the rest of the checks' helpers.

# Opens the extraction sheet through a later launch's URL command, on a web
# page when one is named, and waits for it (into `sheet`):
# open_extract_sheet [PAGE-URL]
open_extract_sheet() {
  timeout 10 "$tessik" "tessik://extract${1:+?url=$1}" || fail "forwarding the extract URL failed"
  wait_for 15 find_sheet || { fail "the extract URL opened no sheet"; tail -n 40 "$root/app.log"; exit 1; }
}

# Data held on the clipboard by another program (xclip in the foreground of
# its background job, so `clip_pid` is the one holding the selection; the
# check's before_cleanup kills it): put_on_clipboard TYPE FILE. Another
# program may take the clipboard meanwhile; on_clipboard says whether ours
# is still there.
clip_pid=""
clip_type=""
put_on_clipboard() {
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  clip_type="$1"
  xclip -quiet -selection clipboard -t "$1" -i -loops 0 "$2" >/dev/null 2>&1 &
  clip_pid=$!
  wait_for 5 on_clipboard
}
on_clipboard() { xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qxF "$clip_type"; }

# The extract sheet has the keyboard.
sheet_active() { active_is "$sheet"; }

# Activates the extract sheet and presses Return (Create Palette); true
# once a palette file more than `before` is there. The button is disabled
# until the colours are there, so a check waits_for this. With a name, the
# screen is saved as the first Return goes in ($artifacts/NAME-sheet.png)
# and at every later one ($artifacts/NAME.png: the new palette's page at
# the end): sheet_created [NAME]
created_shots=0
sheet_created() {
  if [ -n "${1:-}" ]; then
    created_shots=$((created_shots + 1))
    if [ "$created_shots" -eq 1 ]; then import -window root "$artifacts/$1-sheet.png"; else import -window root "$artifacts/$1.png"; fi
  fi
  xdotool windowactivate "$sheet" 2>/dev/null
  xdotool key Return 2>/dev/null
  [ "$(palette_files)" -gt "$before" ]
}
