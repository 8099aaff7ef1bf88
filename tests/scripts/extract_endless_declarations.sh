#!/usr/bin/env bash
# Whole-program check: `tessik 'tessik://extract?url=…'` on a local page whose
# own style block holds 256 KiB of custom properties that never end ("--a:"
# over and over, no ";") and which links a stylesheet of 2 MiB of the same
# beside a plain one. The extraction ends well within the crawl's time with
# the colours of the plain sheet and of the page's own style, which Create
# Palette (Return) writes. Then the sheet is opened on the page again and
# dropped with Escape: the program is idle a second later (no extraction
# work goes on). Then once more, and the program is sent SIGTERM as a
# session's end sends it: it ends within 2 seconds.
# Usage: extract_endless_declarations.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_endless_declarations.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool python3
make_artifacts_dir
# The web engine's sandbox cannot start as root, which CI runs as.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
server_pid=""
before_cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; }

python3 - "$root/requests.log" "$root/port" 2>"$root/server.err" <<'PY' &
import http.server, sys
log, portfile = sys.argv[1:3]
RUN = b"--a:"
SHEETS = {
    "/plain.css": b".plain { color: #e63946; }",
    "/endless.css": RUN * (2 * 1024 * 1024 // len(RUN)),
}
PAGE = (b"<!doctype html><html><head><title>Endless</title><style>.own { color: #1d3557; }"
        + RUN * (256 * 1024 // len(RUN))
        + b'</style><link rel="stylesheet" href="/endless.css"><link rel="stylesheet" href="/plain.css">'
        + b"</head><body><h1>Endless</h1></body></html>")

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as out:
            out.write(self.path + "\n")
        kind, body = ("text/css", SHEETS[self.path]) if self.path in SHEETS else ("text/html", PAGE)
        self.send_response(200)
        self.send_header("Content-Type", kind + "; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
import local_site
local_site.serve(Handler, portfile)
PY
server_pid=$!
site_port 10 "fixture server"
page="http://127.0.0.1:$port/page.html"

start_app_with_starter_palette

sheet=""
no_sheet() { ! titled "New Palette" >/dev/null; }
open_sheet() {
  : >"$root/requests.log"
  timeout 10 "$tessik" "tessik://extract?url=$page" || fail "forwarding the extract URL failed"
  wait_for 10 find_sheet || { fail "the extract URL opened no sheet"; tail -n 40 "$root/app.log"; exit 1; }
}
sheets_asked() { grep -qx /endless.css "$root/requests.log" && grep -qx /plain.css "$root/requests.log"; }
# The program's processor time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }

# The colours arrive within the crawl's minute (the snapshot of the page
# may take most of it), and the palette made holds them.
open_sheet
started=$SECONDS
made() { sheet_created; }
wait_for 60 made || fail "no palette was made from the page within the crawl's time"
echo "the extraction and the palette took $((SECONDS - started)) s"
site_palette_holds e63946 1d3557 || fail "the palette lacks the plain sheet's or the page's own colour"
wait_for 10 no_sheet || fail "the sheet stayed after Create Palette"

# Escape while the sheet works: a second later the program does no more work.
open_sheet
wait_for 20 sheets_asked || fail "the stylesheets were not requested"
xdotool windowactivate --sync "$sheet" key Escape 2>/dev/null
wait_for 5 no_sheet || fail "Escape did not close the sheet"
sleep 1
from="$(cpu_ticks)"
sleep 1
spent=$(($(cpu_ticks) - from))
echo "processor time in the second after: $spent ticks of $(getconf CLK_TCK)"
[ "$spent" -le $(($(getconf CLK_TCK) / 5)) ] || fail "the program went on working after Escape ($spent ticks in a second)"

# SIGTERM while the sheet works: the program ends within 2 seconds.
open_sheet
wait_for 20 sheets_asked || fail "the stylesheets were not requested"
kill -TERM "$app_pid"
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
started_at=$(date +%s%N)
if wait_for 2 ended; then
  echo "the program ended $((($(date +%s%N) - started_at) / 1000000)) ms after SIGTERM"
  wait "$app_pid" || fail "the program did not end cleanly after SIGTERM"
else
  fail "the program did not end within 2 s of SIGTERM"
  kill -KILL "$app_pid" 2>/dev/null
  wait "$app_pid"
fi
app_pid=""
cp "$root/app.log" "$artifacts/extract-endless-declarations-app.log" 2>/dev/null

finish "endless declarations"
