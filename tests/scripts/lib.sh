# Shared by the whole-program checks: source it after setting `root`.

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

# The stored value of a preference as JSON, or "absent".
pref() {
  python3 - "$prefs" "$1" <<'PY'
import json, sys
try:
    data = json.load(open(sys.argv[1]))
except Exception:
    data = {}
entry = data.get(sys.argv[2])
print("absent" if entry is None else json.dumps(list(entry.values())[0]))
PY
}
