# The program under test as a process: its private home, starting, quitting, killing, and the sign that it has caught up.
# Sourced through lib.sh, with the rest of the checks' helpers.

# A private home for the app under test: its own config, runtime and data
# folders, the X11 platform unless told otherwise, and an install
# notification that never leaves the machine.
isolate_app_home() { # isolate_app_home DIR [PLATFORM]
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/run" TESSIK_DATA_DIR="$1/data"
  export QT_QPA_PLATFORM="${2:-xcb}"
  export TESSIK_INSTALL_PING_URL="http://127.0.0.1:9/installed"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME/app.tessik" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  prefs="$XDG_CONFIG_HOME/app.tessik/app.tessik.json"
}
# The app has started listening for other launches.
socket_ready() { compgen -G "$XDG_RUNTIME_DIR/app.tessik-*.socket" >/dev/null; }
# Hands the running app a command that does nothing (a colour command whose
# colour is no colour: any command it does not know opens the library
# window), through a later launch, and waits until its log says it was
# handled. The app handles what later launches hand it in the order they
# came, so everything handed over before (a reopen, a URL command) has been
# handled by then: the sign a check waits for before it judges that
# something did not happen.
# caught_up [LOG] (the app's output, $root/app.log unless told)
caught_up_count=0
caught_up() {
  caught_up_count=$((caught_up_count + 1))
  local url="tessik://color/caught-up-$caught_up_count"
  timeout 10 "$tessik" "$url" >/dev/null 2>&1 || { fail "the app took no command from a later launch"; return 1; }
  handled_url() { grep -qx -- ".*handling $1" "$2"; }
  wait_for 20 handled_url "$url" "${1:-$root/app.log}" || { fail "the app did not handle $url"; return 1; }
}
# The stored value of a preference as JSON, or "absent": pref KEY reads the
# app's preferences, pref_in FILE KEY any such file.
pref() { pref_in "$prefs" "$1"; }
pref_in() {
  python3 - "$1" "$2" <<'PY'
import json, sys
try:
    data = json.load(open(sys.argv[1]))
except Exception:
    data = {}
entry = data.get(sys.argv[2])
print("absent" if entry is None else json.dumps(list(entry.values())[0]))
PY
}
# Starts the app under test (its output in $root/app.log) and waits until
# its bridge answers; sets `app_pid`.
start_app_with_bridge() {
  "$tessik" >"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/app.log"; exit 1; }
}
# Kills the app under test as a crash would: nothing it does at quitting runs.
kill_app() {
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=""
}
# Quits the app under test, which must exit cleanly: quit_app [WHEN]
quit_app() {
  kill -TERM "$app_pid"
  wait "$app_pid" || fail "the app did not quit cleanly${1:+ ($1)}"
  app_pid=""
}
alive() { kill -0 "$app_pid" 2>/dev/null; }
still_alive() { alive || { fail "the program died: $1"; tail -n 40 "$root/app.log"; exit 1; }; }
# Starts the program, its output into LOG (default $root/app.log), and waits
# until it listens for later launches. The pointer goes away from the top
# of the screen first: a tooltip of ours there would pass for the tray icon.
start_app() { # start_app [LOG]
  local log="${1:-$root/app.log}"
  xdotool mousemove 640 400 2>/dev/null
  "$tessik" >"$log" 2>&1 &
  app_pid=$!
  wait_for 20 socket_ready || { fail "the app did not start listening"; cat "$log"; exit 1; }
}
app_gone() { ! alive; }
# Starts the program with the bridge (enabled by the check) and waits until it answers.
launch() { "$tessik" >>"$root/app.log" 2>&1 & app_pid=$!; wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/app.log"; exit 1; }; }
# Ends the program with SIGTERM; its exit code is stop_app's.
stop_app() {
  kill -TERM "$app_pid" 2>/dev/null
  local code=0
  wait "$app_pid" 2>/dev/null || code=$?
  app_pid=""
  return "$code"
}
