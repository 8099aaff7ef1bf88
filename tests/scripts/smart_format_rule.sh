#!/usr/bin/env bash
# A per-app format rule through the real program: with a rule for xmessage's
# window class, a pick made while xmessage is the frontmost client is copied
# in the rule's format, and the default format again once the rule is gone.
# Usage: smart_format_rule.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: smart_format_rule.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools xdotool xclip xmessage xsetroot xwininfo python3
require_window_manager

message_pid=""
before_cleanup() {
  [ -n "$message_pid" ] && kill "$message_pid" 2>/dev/null
  xsetroot -solid black 2>/dev/null
}
make_scratch
isolate_app_home "$root"
# Later launches here show only the tray icon.
start_tray_host

# xmessage's WM_CLASS class is "Xmessage": that is its application id here.
write_prefs() { # write_prefs RULES-JSON
  local rules; rules="$(printf '%s' "$1" | base64 -w0)"
  printf '{"hasCompletedOnboarding": {"boolean": true}, "migratedBundleID": {"boolean": true}, "seededSevrantaPalette": {"boolean": true}, "smartFormat": {"data": "%s"}}\n' "$rules" >"$prefs"
}

xsetroot -solid '#FF0000' || skip "cannot paint the root window"

pick_with_xmessage_in_front() { # pick_with_xmessage_in_front EXPECTED-CLIPBOARD WHAT
  "$tessik" >"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 15 socket_ready || { fail "the app did not start ($2)"; cat "$root/app.log"; return 1; }
  xmessage -geometry +60+60 "frontmost client" &
  message_pid=$!
  local window=""
  message_window() { window="$(xdotool search --onlyvisible --classname xmessage 2>/dev/null | head -n 1)"; [ -n "$window" ]; }
  wait_for 10 message_window || { fail "xmessage showed no window ($2)"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null
  message_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
  wait_for 5 message_active || fail "xmessage did not become the frontmost client ($2)"
  printf 'untouched' | xclip -selection clipboard
  # Over the red root window, away from xmessage.
  xdotool mousemove 900 600
  xdotool key ctrl+alt+c
  wait_for 5 overlays_up || { fail "ctrl+alt+c started no pick ($2)"; return 1; }
  sleep 0.15 # a few ticks of the sampling loop
  xdotool key Return
  wait_for 5 overlays_gone || fail "Return did not end the pick ($2)"
  wait_for 5 clipboard_is "$1" || fail "$2: the pick copied '$(xclip -selection clipboard -o 2>&1)', not '$1'"
  kill "$message_pid" 2>/dev/null
  message_pid=""
  quit_app "$2"
}

write_prefs '{"isEnabled": true, "rules": {"Xmessage": "css-rgb"}}'
pick_with_xmessage_in_front "rgb(255 0 0)" "with a rule for Xmessage"

write_prefs '{"isEnabled": true, "rules": {"org.example.Other": "css-rgb"}}'
pick_with_xmessage_in_front "#FF0000" "without a rule for Xmessage"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "smart format rule checks passed"
