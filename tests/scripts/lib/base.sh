# Skipping, scratch folders, failing and waiting: what every check starts with.
# Sourced through lib.sh, with the rest of the checks' helpers.

skip() { echo "$*: skipped"; exit 77; }
require_display() { [ -n "${DISPLAY:-}" ] || skip "no DISPLAY"; }
require_tools() { # require_tools TOOL...
  local tool
  for tool; do command -v "$tool" >/dev/null || skip "$tool missing"; done
}
require_window_manager() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || skip "no window manager"
}
# A scratch folder in `root`, removed on exit. The app under test, when its
# pid is in `app_pid`, is killed first; a script with more to undo defines
# `before_cleanup`, which runs before both.
make_scratch() {
  root="$(mktemp -d)"
  app_pid=""
  trap clean_scratch EXIT
}
clean_scratch() {
  # First: a before_cleanup may wait for every process the check started.
  if [ -n "${tray_host_pid:-}" ]; then kill "$tray_host_pid" 2>/dev/null; fi
  if declare -F before_cleanup >/dev/null; then before_cleanup; fi
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null; fi
  rm -rf "$root"
}
# Debian's own Python, which has numpy and scipy, in `py`, also where another
# comes first on the PATH; skips the check without them.
require_numpy_python() {
  py=python3
  [ -x /usr/bin/python3 ] && py=/usr/bin/python3
  "$py" -c 'import numpy, scipy' 2>/dev/null || skip "numpy or scipy missing"
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local end=$((SECONDS + $1)); shift
  until "$@" 2>/dev/null; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.02
  done
}
# A loopback port free at the moment of asking.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Where a check saves its screenshots: $TESSIK_ARTIFACT_DIR, else the scratch folder.
make_artifacts_dir() {
  artifacts="${TESSIK_ARTIFACT_DIR:-$root/artifacts}"
  mkdir -p "$artifacts"
}
# How many lines of the app's log ($root/app.log) hold TEXT: log_count TEXT
log_count() { grep -c -- "$1" "$root/app.log"; }
# Whether at least N lines of the app's log hold TEXT: logged_at_least TEXT N
logged_at_least() { [ "$(log_count "$1")" -ge "$2" ]; }
# Ends the script with the checks' verdict: finish WHAT
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1 checks passed"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
