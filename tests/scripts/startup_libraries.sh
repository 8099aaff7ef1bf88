#!/usr/bin/env bash
# The network stack stays out of start-up: the program links neither Qt
# Network nor libsodium, a launch that needs no network never loads them, and
# switching the bridge on loads the network module from the program's folder.
# Usage: startup_libraries.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: startup_libraries.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

network_stack='libQt6Network|libsodium|libtessik-network'
if ldd "$tessik" | grep -E "$network_stack"; then
  fail "the program links the network stack"
fi

require_display
make_scratch
isolate_app_home "$root"
mapped() { grep -E "$network_stack" "/proc/$app_pid/maps" | awk '{print $6}' | sort -u; }

# A later launch with the notification settled and the bridge off.
printf '{"hasCompletedOnboarding":{"boolean":true}}\n' >"$prefs"
"$tessik" >"$root/quiet.log" 2>&1 &
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/quiet.log"; exit 1; }
# Past the grace after which network work may start.
sleep 2.5
[ -z "$(mapped)" ] || fail "a launch without network work loaded: $(mapped | tr '\n' ' ')"
kill -TERM "$app_pid"; wait "$app_pid"; app_pid=""

# The same with the bridge on: the module comes from beside the program.
printf '{"hasCompletedOnboarding":{"boolean":true},"figmaBridge":{"boolean":true}}\n' >"$prefs"
"$tessik" >"$root/bridge.log" 2>&1 &
app_pid=$!
module_loaded() { grep -q "$(dirname "$(readlink -f "$tessik")")/libtessik-network.so" "/proc/$app_pid/maps"; }
wait_for 15 module_loaded || { fail "the bridge did not load the network module"; cat "$root/bridge.log"; }
grep -q "network module not available" "$root/bridge.log" && fail "the network module was reported missing"
kill -TERM "$app_pid"; wait "$app_pid"; app_pid=""

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "startup_libraries: ok"
