#!/usr/bin/env bash
# The network stack stays out of start-up: the program links neither Qt
# Network nor libsodium, a launch that needs no network never loads them, and
# switching the bridge on loads the network module from the program's folder;
# an HTTPS exchange runs in the tessik-fetch helper, so neither the network
# module nor TLS maps into the program for it; the web engine is never linked.
# Usage: startup_libraries.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: startup_libraries.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

network_stack='libQt6Network|libsodium|libtessik-network'
if ldd "$tessik" | grep -E "$network_stack"; then
  fail "the program links the network stack"
fi
# The web engine renders page snapshots in the tessik-snapshot helper only.
if ldd "$tessik" | grep -E 'libQt6WebEngine'; then
  fail "the program links the web engine"
fi

require_display
make_scratch
isolate_app_home "$root"
# Later launches here show only the tray icon.
start_tray_host
mapped() { grep -E "$network_stack" "/proc/$app_pid/maps" | awk '{print $6}' | sort -u; }

# A later launch with the notification settled and the bridge off.
printf '{"hasCompletedOnboarding":{"boolean":true}}\n' >"$prefs"
"$tessik" >"$root/quiet.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/quiet.log"; exit 1; }
# Past the grace after which network work owed at launch starts: the
# program says when it is over, after starting whatever was owed.
grace_over() { grep -q "the launch grace is over" "$root/quiet.log"; }
wait_for 30 grace_over || fail "the program never said its launch grace was over"
[ -z "$(mapped)" ] || fail "a launch without network work loaded: $(mapped | tr '\n' ' ')"
kill -TERM "$app_pid"; wait "$app_pid"; app_pid=""

# The same with the bridge on: the module comes from beside the program.
# The bridge listens on a free port of its own, not on the one another
# check or a running program may hold.
printf '{"hasCompletedOnboarding":{"boolean":true},"figmaBridge":{"boolean":true}}\n' >"$prefs"
TESSIK_BRIDGE_PORT="$(free_port)"
export TESSIK_BRIDGE_PORT
"$tessik" >"$root/bridge.log" 2>&1 &
app_pid=$!
module_loaded() { grep -q "$(dirname "$(readlink -f "$tessik")")/libtessik-network.so" "/proc/$app_pid/maps"; }
wait_for 15 module_loaded || { fail "the bridge did not load the network module"; cat "$root/bridge.log"; }
grep -q "network module not available" "$root/bridge.log" && fail "the network module was reported missing"
kill -TERM "$app_pid"; wait "$app_pid"; app_pid=""

# An owed install notification over https to a local port that reads the
# TLS client hello and then holds the connection: the exchange stays under
# way in its helper, which has TLS mapped while the program has none, and
# which dies with the program.
python3 - "$root/tls_port" "$root/tls_seen" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
server.settimeout(30)
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
held = []
while True:
    try:
        connection, _ = server.accept()
    except socket.timeout:
        break
    connection.settimeout(5)
    try:
        first = connection.recv(1)
    except OSError:
        first = b""
    if first == b"\x16":  # a TLS handshake record
        open(sys.argv[2], "a").write("client hello\n")
    held.append(connection)
PY
tls_server=$!
before_cleanup() { kill "$tls_server" 2>/dev/null; }
wait_for 30 test -s "$root/tls_port" || fail "the local TLS port did not open"
printf '{"hasCompletedOnboarding":{"boolean":true},"installPingPending":{"boolean":true}}\n' >"$prefs"
TESSIK_INSTALL_PING_URL="https://127.0.0.1:$(cat "$root/tls_port")/installed" "$tessik" >"$root/ping.log" 2>&1 &
app_pid=$!
tls_in() { grep -E 'libssl\.|libcrypto\.|/plugins/tls/' "/proc/$1/maps" | awk '{print $6}' | sort -u; }
helper=""
if wait_for 15 test -s "$root/tls_seen"; then
  helper="$(pgrep -P "$app_pid" -x tessik-fetch | head -n 1)"
  [ -n "$helper" ] || fail "no tessik-fetch helper runs the exchange"
  [ -z "$helper" ] || [ -n "$(tls_in "$helper")" ] || fail "the helper has no TLS library mapped"
  [ -z "$(tls_in "$app_pid")" ] || fail "an HTTPS exchange loaded TLS into the program: $(tls_in "$app_pid" | tr '\n' ' ')"
  # HTTP needs only the helper: the exchange loads no network library into the program.
  [ -z "$(mapped)" ] || fail "an HTTPS exchange loaded network libraries into the program: $(mapped | tr '\n' ' ')"
else
  fail "the install notification did not reach the local TLS port"
  cat "$root/ping.log"
fi
# A program that ends abruptly takes its helpers with it.
kill -KILL "$app_pid"; wait "$app_pid" 2>/dev/null; app_pid=""
helper_gone() { local state; state="$(ps -o stat= -p "$helper")"; [ -z "$state" ] || [[ "$state" == Z* ]]; }
[ -z "$helper" ] || wait_for 5 helper_gone || fail "the helper outlived the program"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "startup_libraries: ok"
