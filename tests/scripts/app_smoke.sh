#!/usr/bin/env bash
# Whole-program check of the tessik executable on an X display (Xvfb under
# ctest): start-up and its folders, the first and a later run, one instance
# handing a URL command to the running one, the clipboard, and a quit by
# SIGTERM right after an edit. Usage: app_smoke.sh <path of tessik>
# Exit code 77 means skipped (no display or no xclip).
set -uo pipefail

tessik="${1:?usage: app_smoke.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
require_display
require_tools xclip python3
make_scratch
isolate_app_home "$root"
palettes="$TESSIK_DATA_DIR/palettes"


starter_written() { compgen -G "$palettes/*.json" >/dev/null; }

# --- First run. A value of the scroll-bar override in our own domain goes at every launch.
printf '{"AppleShowScrollBars":{"text":"Always"}}\n' >"$prefs"
start_app "$root/first.log"
wait_for 10 starter_written || fail "the built-in palette was not written into TESSIK_DATA_DIR"
[ -d "$palettes" ] && [ -d "$TESSIK_DATA_DIR/tokens" ] || fail "the data folders were not created"
[ "$(pref hasCompletedOnboarding)" = "true" ] || fail "first run did not set hasCompletedOnboarding"
[ "$(pref AppleShowScrollBars)" = "absent" ] || fail "AppleShowScrollBars was not removed"
if command -v xdotool >/dev/null; then
  wait_for 5 library_window || fail "first run did not open the library window"
fi

# A second process hands its URL to the running app and exits.
timeout 10 "$tessik" 'tessik://color/%23ff8800?copy=1&format=css-rgb'
code=$?
[ "$code" -eq 0 ] || fail "the forwarding process ended with $code"
wait_for 5 clipboard_is 'rgb(255 136 0)' || fail "clipboard holds '$(xclip -selection clipboard -o 2>&1)'"

# A second process without a URL asks for a reopen and exits too. With the
# library window up it opens nothing more: neither another library window
# nor the popover, which are titled Tessik (the heads-up panel of the copy
# above, which comes and goes, is not).
app_windows() { named_windows "$app_pid" '^Tessik$' | wc -l; }
if command -v xdotool >/dev/null; then windows_before="$(app_windows)"; fi
timeout 10 "$tessik" || fail "the reopening process did not end cleanly"
kill -0 "$app_pid" 2>/dev/null || fail "the running app ended"
if command -v xdotool >/dev/null; then
  caught_up "$root/first.log"
  [ "$(app_windows)" -eq "$windows_before" ] || fail "a reopen with the library window shown opened another window"
fi

# An edit, then SIGTERM at once (well inside the library's write delay).
starter="$(ls "$palettes"/*.json | head -n 1)"
id="$(basename "$starter" .json)"
before="$(swatches "$starter")"
timeout 10 "$tessik" "tessik://color/%23123456?palette=$id" || fail "forwarding the palette edit failed"
handled() { grep -q "handling tessik://color/%23123456?palette=$id" "$root/first.log"; }
wait_for 5 handled || fail "the running app did not receive the palette edit"
stop_app
code=$?
[ "$code" -eq 0 ] || fail "the app ended with $code after SIGTERM"
after="$(swatches "$starter")"
[ "$after" -eq $((before + 1)) ] || fail "the palette has $after swatches after the quit, expected $((before + 1))"

# --- A later run: no library window, the first-run mark unchanged. On a
# desktop with a tray host: without one the library window opens later.
if command -v trayer >/dev/null; then start_tray_host; fi
onboarding_before="$(pref hasCompletedOnboarding)"
start_app "$root/later.log"
# A command handled once the launch is done, and its tray icon docked: the
# library window, had the launch opened it, is up by then.
caught_up "$root/later.log"
if [ -n "${tray_host_pid:-}" ]; then
  tray_icon_shown() { tray_icon "$app_pid" >/dev/null; }
  wait_for 10 tray_icon_shown || fail "a later run showed no tray icon"
fi
if command -v xdotool >/dev/null; then
  library_window && fail "a later run opened the library window"
fi
[ "$(pref hasCompletedOnboarding)" = "$onboarding_before" ] || fail "a later run changed hasCompletedOnboarding"
# Without a visible window a reopen opens the popover.
if command -v xdotool >/dev/null; then
  timeout 10 "$tessik" || fail "the reopening process did not end cleanly"
  popover_shown() { popover_of "$app_pid" >/dev/null; }
  wait_for 5 popover_shown || fail "a reopen without visible windows opened no popover"
fi
stop_app || fail "the later run did not quit cleanly"

if grep -q "uncaught exception" "$root"/*.log; then fail "the app logged an uncaught exception"; fi

if [ "$failures" -gt 0 ]; then
  echo "--- first run log"; cat "$root/first.log"
  echo "--- later run log"; cat "$root/later.log" 2>/dev/null
  exit 1
fi
echo "app smoke test passed"
