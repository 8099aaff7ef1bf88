#!/usr/bin/env bash
# Whole-program check: the library's files cannot be written (the program
# runs under a file-size limit, which fails a write with "File too large" the
# way a full disk fails it with "No space left on device"). The bridge still
# answers "ok"; the user is shown once that the library can't be saved and
# why, however many writes fail, and shown again once the limit is lifted and
# the next change writes what waited. Saves screenshots of both notices.
# Usage: app_save_trouble.sh <path of tessik>. Exit code 77 means skipped.
set -uo pipefail

tessik="${1:?usage: app_save_trouble.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Later launches here show only the tray icon.
begin_tray_check python3 xdotool
data="$TESSIK_DATA_DIR"
enable_bridge

# post_palette NAME SWATCHES: the bridge must answer "ok".
post_palette() {
  python3 - "$TESSIK_BRIDGE_PORT" "$1" "$2" <<'PY'
import http.client, json, sys
port, name, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
body = json.dumps({"name": name, "swatches": [{"hex": "#%06x" % (i * 2654435 % 0xFFFFFF)} for i in range(count)]})
c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
c.request("POST", "/palettes", body=body, headers={"Content-Type": "application/json"})
r = c.getresponse()
sys.exit(0 if r.status == 200 and json.loads(r.read()).get("ok") is True else 1)
PY
}
bridge_timeout=2
notice=""
shoot() { command -v import >/dev/null && [ -n "$notice" ] && import -window "$notice" "$artifacts/$1" 2>/dev/null; true; }

# The program gets a 64 KiB file-size limit (its log goes through a pipe, so
# the limit never cuts that). SIGXFSZ ignored, as a file-size limit leaves
# most programs: the write fails instead of ending the process.
python3 - "$tessik" > >(cat >"$root/app.log") 2>&1 <<'PY' &
import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, resource.RLIM_INFINITY))
os.execv(sys.argv[1], [sys.argv[1]])
PY
app_pid=$!
wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/app.log"; exit 1; }

post_palette "Large one" 1500 || fail "the bridge did not answer ok for the first large palette"
wait_for 10 logged_at_least "told the user that the library cannot be saved" 1 || fail "the user was not told"
logged_at_least "cannot be saved: File too large" 1 || fail "the notice does not give the system's reason: $(grep 'told the user' "$root/app.log")"
wait_for 10 find_notice || fail "no notice window"
shoot save-trouble-notice.png

# Later changes fail too; the user is not told again.
post_palette "Large two" 1500 || fail "the bridge did not answer ok for the second large palette"
wait_for 10 logged_at_least "could not save palette" 3 || fail "the retry was not logged: $(grep 'could not save' "$root/app.log")"
[ "$(log_count "told the user that the library cannot be saved")" -eq 1 ] || fail "the user was told more than once"

# Room again: the next change writes what waited, and the user hears of it.
python3 -c 'import resource,sys; resource.prlimit(int(sys.argv[1]), resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))' "$app_pid" ||
  fail "could not lift the limit"
post_palette "Small" 3 || fail "the bridge did not answer ok for the small palette"
wait_for 10 logged_at_least "told the user that the library is saved again" 1 || fail "the user was not told that saving works again"
wait_for 10 find_notice && shoot save-trouble-saved-again.png
# The second notice took the first one's place.
notices="$(named_windows "$app_pid" '^Tessik$' | wc -l)"
[ "$notices" -eq 1 ] || fail "$notices notice windows are open"
names="$(python3 -c 'import json,os,sys; d=sys.argv[1]; print(sorted(json.load(open(os.path.join(d,n)))["name"] for n in os.listdir(d) if n.endswith(".json")))' "$data/palettes")"
[ "$names" = "['Large one', 'Large two', 'Small']" ] || fail "on disk: $names"
[ "$(log_count "told the user that the library cannot be saved")" -eq 1 ] || fail "the user was told more than once"

quit_app
finish "save trouble"
