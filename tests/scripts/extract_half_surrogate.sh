#!/usr/bin/env bash
# Whole-program check: `tessik 'tessik://extract?url=…'` on a local page with
# a colour in its own style block, a plain stylesheet, and a UTF-16 one (with
# its byte order mark) that ends in the first half of a surrogate pair. The
# palette Create Palette (Return) writes holds the colours of all three.
# Usage: extract_half_surrogate.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_half_surrogate.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool python3
# The web engine's sandbox cannot start as root, which CI runs as.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
server_pid=""
before_cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; }

python3 - "$root/requests.log" "$root/port" 2>"$root/server.err" <<'PY' &
import http.server, sys
log, portfile = sys.argv[1:3]
SHEETS = {
    "/plain.css": ".plain { color: #e63946; }".encode(),
    "/half.css": b"\xff\xfe" + "/* caf\u00e9 */\n.half { color: #8338ec; }\n".encode("utf-16-le") + b"\x3d\xd8",
}
PAGE = (b"<!doctype html><html><head><title>Halves</title><style>.own { color: #2a9d8f; }</style>"
        b'<link rel="stylesheet" href="/plain.css"><link rel="stylesheet" href="/half.css">'
        b"</head><body><h1>Halves</h1></body></html>")

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as out:
            out.write(self.path + "\n")
        kind, body = ("text/css", SHEETS[self.path]) if self.path in SHEETS else ("text/html; charset=utf-8", PAGE)
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
import local_site
local_site.serve(Handler, portfile)
PY
server_pid=$!
site_port 10 "fixture server"

start_app_with_starter_palette

timeout 10 "$tessik" "tessik://extract?url=http://127.0.0.1:$port/page.html" || fail "forwarding the extract URL failed"
sheet=""
wait_for 10 find_sheet || { fail "the extract URL opened no sheet"; cat "$root/app.log"; exit 1; }
wait_for 60 sheet_created || fail "Create Palette wrote no palette"
site_palette_holds e63946 8338ec 2a9d8f ||
  fail "the new palette does not hold the colours of the page's style and of both stylesheets"

quit_app
finish "half a surrogate pair"
