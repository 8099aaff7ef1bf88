#!/usr/bin/env bash
# Whole-program check: `tessik 'tessik://extract?url=…'` on a local page whose
# stylesheets come in their own encodings: plain UTF-8, Latin-1 bytes in a
# comment with no charset said, `@charset "ISO-8859-1"`, windows-1252 by the
# Content-Type, UTF-16 with a byte order mark, and UTF-8 with one bad byte
# after its colour. Two more stop: one partway through its body (its colour
# has arrived) and one that never answers. Every colour that arrived is in
# the palette Create Palette (Return) writes, and the website panel names
# the two that stopped, with why (its screenshot is saved to look at).
# Usage: extract_sheet_encodings.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_sheet_encodings.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool import convert python3
make_artifacts_dir
# The web engine's sandbox cannot start as root, which CI runs as.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
server_pid=""
before_cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; }

python3 - "$root/requests.log" "$root/port" 2>"$root/server.err" <<'PY' &
import http.server, sys, threading
log, portfile = sys.argv[1:3]
held = threading.Event()  # never set: the stopping sheets hold their connections

SHEETS = {
    "/plain.css": ("text/css; charset=utf-8", ".plain { color: #e63946; }".encode()),
    "/latin1.css": ("text/css", b"/* caf\xe9 \xa9 2009 */\n.latin { color: #1d3557; }"),
    "/charset.css": ("text/css", b'@charset "ISO-8859-1";\n/* caf\xe9 */\n.charset { color: #2a9d8f; }'),
    "/cp1252.css": ("text/css; charset=windows-1252", b"/* \x93quoted\x94 \x80 */\n.cp { color: #ffbe0b; }"),
    "/utf16.css": ("text/css", b"\xff\xfe" + "/* caf\u00e9 */\n.utf16 { color: #8338ec; }".encode("utf-16-le")),
    "/bad-byte.css": ("text/css", b".bad { color: #fb5607; }\n/* \xff */\n"),
}
PAGE = ("<!doctype html><html><head><title>Encodings</title>"
        + "".join('<link rel="stylesheet" href="%s">' % path for path in SHEETS)
        + '<link rel="stylesheet" href="/stalls.css"><link rel="stylesheet" href="/silent.css">'
        + "</head><body><h1>Encodings</h1></body></html>").encode()

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def answer(self, kind, body, length=None):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
    def do_GET(self):
        with open(log, "a") as out:
            out.write(self.path + "\n")
        if self.path in SHEETS:
            self.answer(*SHEETS[self.path])
        elif self.path == "/stalls.css":
            # A thousand bytes promised, the colour sent, then nothing more.
            self.answer("text/css", b".stalls { color: #3a86ff; }\n", 1000)
            held.wait(300)
        elif self.path == "/silent.css":
            held.wait(300)
        else:
            self.answer("text/html; charset=utf-8", PAGE)
import local_site
local_site.serve(Handler, portfile)
PY
server_pid=$!
site_port 10 "fixture server"

start_app_with_starter_palette

timeout 10 "$tessik" "tessik://extract?url=http://127.0.0.1:$port/page.html" || fail "forwarding the extract URL failed"
wait_for 10 find_sheet || { fail "the extract URL opened no sheet"; cat "$root/app.log"; exit 1; }

asked() {
  local path
  for path in /page.html /plain.css /latin1.css /charset.css /cp1252.css /utf16.css /bad-byte.css /stalls.css /silent.css; do
    grep -qx "$path" "$root/requests.log" 2>/dev/null || return 1
  done
}
wait_for 20 asked || fail "the page and its stylesheets were not all requested: $(tr '\n' ' ' <"$root/requests.log" 2>/dev/null)"

# The fetch ends once the two stopping sheets have reached their idle time;
# then the result shows the colours (the plain sheet's red among them), and
# the website panel names the sheets that stopped. That sheet is the
# screenshot to look at.
results_shown() {
  import -window root "$artifacts/extract-sheet-encodings.png" &&
    convert "$artifacts/extract-sheet-encodings.png" -format %c histogram:info:- |
    awk '/#E63946/ { n += $1 } END { exit !(n > 200) }'
}
wait_for 90 results_shown || fail "the sheet shows no colours of the page's stylesheets"
wait_for 30 sheet_created || fail "Create Palette wrote no palette"

site_palette_holds e63946 1d3557 2a9d8f ffbe0b 8338ec fb5607 3a86ff ||
  fail "the new palette does not hold every colour of the page's stylesheets"
cp "$root/requests.log" "$artifacts/extract-sheet-encodings-requests.log" 2>/dev/null

quit_app
finish "stylesheet encodings"
