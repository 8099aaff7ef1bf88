#!/usr/bin/env bash
# Whole-program check of the snapshot helper's memory ceiling, with pages
# fetched through `tessik 'tessik://extract?url=…'` from a local site:
# - a page whose script fills 3 GiB (http): the helper's process tree is
#   ended at the ceiling, each of its processes' peak memory summed (read
#   here from /proc while it runs) stays under 1.5 GiB, the site never hears
#   that the script finished, and nothing of the helper is left running. The
#   sheet still offers the colours of the page's stylesheets (Create Palette
#   saves them), and its Rendered tab says the page needed more memory than
#   a page image may take (screenshot extract-page-memory.png);
# - a page over https whose three stylesheets inflate to 300 MiB each: the
#   helper's proxy only relays the encrypted bytes, so the engine reads them
#   whole; it ends the same way, after the engine asked for each sheet
#   (screenshot extract-page-memory-https.png);
# - a page over https with a small compressed stylesheet: it is drawn and
#   coloured by that sheet, whose colours the sheet offers too (screenshot
#   extract-page-memory-https-small.png).
# The https site's certificate comes from an authority made for the check
# and trusted only by the program under test (make_test_authority); without
# openssl, certutil or a mount namespace the https pages are left out.
# Usage: extract_page_memory.sh <path of tessik>
# Exit code 77 means skipped (no display, tools, window manager or helper).
set -uo pipefail

tessik="${1:?usage: extract_page_memory.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ -x "$(dirname "$tessik")/tessik-snapshot" ] || skip "tessik-snapshot is not built"
begin_window_check xdotool import python3
make_artifacts_dir
# The web engine's sandbox cannot start as root, which CI runs as.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
server_pid=""
sampler_pid=""
before_cleanup() {
  [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  cp "$root/requests.log" "$artifacts/extract-page-memory-requests.log" 2>/dev/null
  cp "$root/app.log" "$artifacts/extract-page-memory-app.log" 2>/dev/null
}

https=1
if ! make_test_authority >"$root/why"; then
  echo "the https pages are left out: $(cat "$root/why")"
  https=0
fi

# The site, on a plain port and, with the test authority, a TLS one: the
# pages, their stylesheets, and a log of every path asked for with the
# scheme and who asked (the engine says Chrome, the program's own crawl does
# not). The hungry page's script reports each quarter GiB it filled as
# /outcome/filled-N.
python3 - "$root/requests.log" "$root/port" "$root/tls" "$https" <<'PY' &
import http.server, os, ssl, sys, threading, zlib
log, portfile, tls, https = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
HUNGRY = b"""<!doctype html><html><head><title>Hungry</title>
<link rel="stylesheet" href="/site.css">
<style>h1{color:#e63946;border-bottom:4px solid #e63946}</style></head>
<body><h1>Hungry page</h1><p class=lead>It fills memory.</p><script>
function report(what) {
  const request = new XMLHttpRequest();
  request.open('GET', '/outcome/filled-' + what, false);
  request.send();
}
const kept = [];
for (let mib = 64; mib <= 3072; mib += 64) {
  const piece = new Uint8Array(64 * 1024 * 1024);
  piece.fill(mib & 255 | 1);
  kept.push(piece);
  if (mib % 256 == 0) report(mib);
}
report('all');
</script></body></html>"""
SITE_SHEET = b"body{background:#ffffff;color:#1d3557}.lead{color:#1d3557;background:#a8dadc}a{color:#e63946}"
BOMBS = (b"<!doctype html><html><head><title>Heavy</title><link rel='stylesheet' href='/one.css'>"
         b"<link rel='stylesheet' href='/two.css'><link rel='stylesheet' href='/three.css'><style>h1{color:#2a9d8f}</style></head>"
         b"<body><h1>Heavy sheets</h1></body></html>")
SMALL = (b"<!doctype html><html><head><title>Small</title><link rel='stylesheet' href='/small.css'></head>"
         b"<body><div id=top></div></body></html>")
def gzipped(rule, spaces):
    """`rule` then `spaces` spaces, gzipped a MiB at a time."""
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    out = [packer.compress(rule)]
    chunk = b" " * (1 << 20)
    for _ in range(spaces >> 20):
        out.append(packer.compress(chunk))
    out.append(packer.compress(b" " * (spaces & ((1 << 20) - 1))))
    out.append(packer.flush())
    return b"".join(out)
BOMB = gzipped(b"html{background:#d92e1e}", 300 << 20)
SMALL_SHEET = gzipped(b"html,body{margin:0;background:#1e6fd9}#top{height:100px;background:#f2a900}", 20000)
lock = threading.Lock()
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
        agent = "engine" if "Chrome/" in self.headers.get("User-Agent", "") else "crawl"
        with lock, open(log, "a") as out:
            out.write("%s %s %s\n" % (scheme, self.path, agent))
        head = {"Content-Type": "text/css"}
        if self.path == "/site.css":
            body = SITE_SHEET
        elif self.path in ("/one.css", "/two.css", "/three.css"):
            body, head["Content-Encoding"] = BOMB, "gzip"
        elif self.path == "/small.css":
            body, head["Content-Encoding"] = SMALL_SHEET, "gzip"
        else:
            head = {"Content-Type": "text/html"}
            body = {"/bombs.html": BOMBS, "/small.html": SMALL}.get(self.path, HUNGRY)
        if self.path.startswith("/outcome/"):
            body = b""
        self.send_response(200)
        for name, value in head.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            self.wfile.write(body)
            self.wfile.flush()
            # A TLS connection ends with its own closing message, not only the socket's.
            if isinstance(self.connection, ssl.SSLSocket):
                self.connection.settimeout(5)
                self.connection.unwrap()
        except (OSError, ValueError):
            pass  # the snapshot helper was ended while it read
class Quiet(http.server.ThreadingHTTPServer):
    def handle_error(self, request, address):
        pass
class TLS(Quiet):
    # Each connection's handshake runs on its own thread, with its first read.
    def get_request(self):
        sock, address = self.socket.accept()
        return context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address
servers = [Quiet(("127.0.0.1", 0), Handler)]
if https:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(tls, "server.pem"), os.path.join(tls, "server.key"))
    servers.append(TLS(("127.0.0.1", 0), Handler))
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
open(portfile + ".tmp", "w").write(" ".join(str(s.server_address[1]) for s in servers))
os.rename(portfile + ".tmp", portfile)
servers[0].serve_forever()
PY
server_pid=$!
# A deadline, not a pause: Python can take long to start on a busy machine.
wait_for 60 test -s "$root/port" || { fail "the site did not start"; exit 1; }
read -r port tls_port <"$root/port"

if [ "$https" = 1 ]; then
  trusting "$tessik" >"$root/app.log" 2>&1 &
else
  "$tessik" >"$root/app.log" 2>&1 &
fi
app_pid=$!
wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
wait_for_starter_palette

# Watches the app's snapshot helper from its start until nothing of it runs:
# each process's peak memory (VmHWM), kept for every process ever in the
# helper's tree and summed; then whether any of them, or of the helper's
# process group, still runs once the helper has ended. Writes
# "<seen> <MiB> <left>" to the file named.
watch_helper() {
  python3 - "$app_pid" "$1" <<'PY'
import os, sys, time
app, out = sys.argv[1], sys.argv[2]
def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""
def children(pid):
    kids = []
    for task in os.listdir("/proc/%s/task" % pid) if os.path.isdir("/proc/%s/task" % pid) else []:
        kids += read("/proc/%s/task/%s/children" % (pid, task)).split()
    return kids
def tree(pid):
    found = [pid]
    for child in children(pid):
        found += tree(child)
    return found
def stat(pid):
    text = read("/proc/%s/stat" % pid)
    return text[text.rfind(")") + 2:].split() if text else []
def running(pid):
    s = stat(pid)
    return bool(s) and s[0] not in ("Z", "X")
def helper():
    for child in children(app):
        try:
            if os.readlink("/proc/%s/exe" % child).endswith("/tessik-snapshot") and running(child):
                return child
        except OSError:
            pass  # ended meanwhile
    return None
root = None
deadline = time.monotonic() + 120
while root is None and time.monotonic() < deadline:
    root = helper()
    time.sleep(0.002)
peaks = {}
while root and running(root):
    for pid in tree(root):
        for line in read("/proc/%s/status" % pid).splitlines():
            if line.startswith("VmHWM:"):
                peaks[pid] = max(peaks.get(pid, 0), int(line.split()[1]))
    time.sleep(0.002)
def left():
    group = [p for p in os.listdir("/proc") if p.isdigit() and running(p) and (stat(p) + ["", "", ""])[2] == root]
    return sorted(set(group) | {p for p in peaks if running(p)})
deadline = time.monotonic() + 30
while root and left() and time.monotonic() < deadline:
    time.sleep(0.02)
with open(out + ".tmp", "w") as f:
    f.write("%d %d %d\n" % (1 if root else 0, sum(peaks.values()) // 1024, len(left()) if root else 0))
os.rename(out + ".tmp", out)
PY
}

# Forwards the extract URL of a page of the site to the app and watches the
# snapshot helper it starts until it has ended: `sheet` is then the sheet's
# window and `peak_mib` the peak memory of the helper's processes summed.
# Fails unless a helper ran and nothing of it is left. extract_watched URL
# A sheet other than the one before, which may linger a moment once closed.
find_new_sheet() { find_sheet && [ "$sheet" != "$closed_sheet" ]; }
closed_sheet=""
extract_watched() {
  rm -f "$root/memory"
  watch_helper "$root/memory" &
  sampler_pid=$!
  timeout 10 "$tessik" "tessik://extract?url=$1" || fail "forwarding the extract URL of $1 failed"
  sheet=""
  wait_for 20 find_new_sheet || { fail "the extract URL of $1 opened no sheet"; cat "$root/app.log"; exit 1; }
  wait_for 150 test -s "$root/memory" || { fail "the snapshot helper of $1 did not end"; exit 1; }
  sampler_pid=""
  # The sheet may have been shown anew meanwhile: the one shown now.
  wait_for 20 find_new_sheet || fail "the sheet of $1 is gone"
  local seen left
  read -r seen peak_mib left <"$root/memory"
  echo "$1: peak memory of the snapshot helper's processes: $peak_mib MiB"
  [ "$seen" = 1 ] || fail "no snapshot helper was started for $1"
  [ "$left" = 0 ] || fail "$left process(es) of the snapshot helper of $1 still run"
}
# The helper's processes passed a plain page's memory (about 330 MiB) but
# stayed under the ceiling with what passes it before the helper is ended.
# Its last moments may be missed, so only half the ceiling counts from below.
ended_at_the_ceiling() {
  [ "$peak_mib" -lt 1536 ] || fail "the helper's processes took $peak_mib MiB for $1"
  [ "$peak_mib" -gt 512 ] || fail "the helper's processes took only $peak_mib MiB for $1: it did not fill memory"
}
# Opens the sheet's Rendered tab by keyboard and shoots it to $root/after.png:
# three Tabs from the sheet's first focus reach the tab buttons' checked
# one, and Right checks the next. The sheet is drawn anew once the tab has
# switched.
switched() {
  timeout 10 import -window "$sheet" "$root/after.png" && ! cmp -s "$root/before.png" "$root/after.png"
}
open_rendered_tab() {
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  timeout 10 import -window "$sheet" "$root/before.png"
  xdotool key --window "$sheet" Tab Tab Tab Right 2>/dev/null
  wait_for 10 switched || fail "the Rendered tab did not open"
}
# Back on the Stylesheet tab (Left), Create Palette (Return) saves the offered colours.
create_palette() {
  xdotool key --window "$sheet" Left 2>/dev/null
  before="$(palette_files)"
  created() {
    xdotool windowactivate "$sheet" 2>/dev/null
    xdotool key Return 2>/dev/null
    [ "$(palette_files)" -gt "$before" ]
  }
  wait_for 30 created || fail "Create Palette wrote no palette"
}
# A palette whose name starts with $1 holds the colours named after it
# (the second of a name is told apart by a number after it).
palette_holds() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$@" <<'PY' || fail "no palette $1 holds the page's colours"
import json, pathlib, sys
from palettes import hexes
made = [json.loads(p.read_text()) for p in pathlib.Path(sys.argv[1]).glob("*.json")]
found = [(p.get("name"), hexes(p)) for p in made if p.get("name", "").startswith(sys.argv[2])]
print("swatches:", found)
assert any(all(colour in got for colour in sys.argv[3:]) for _, got in found), found
PY
}
sheet_closed() { ! find_sheet; }

extract_watched "http://127.0.0.1:$port/page.html"
ended_at_the_ceiling "the hungry page"
grep -qx "http /outcome/filled-256 engine" "$root/requests.log" || fail "the page's script did not run"
grep -q "/outcome/filled-all" "$root/requests.log" && fail "the page's script filled all it asked for"
grep -q "/outcome/filled-2048" "$root/requests.log" && fail "the page's script filled 2 GiB"
# The Rendered tab says why there is no image; the stylesheet's colours are
# still offered.
open_rendered_tab
cp "$root/after.png" "$artifacts/extract-page-memory.png"
create_palette
palette_holds 127.0.0.1 e63946 1d3557
wait_for 10 sheet_closed || fail "the sheet stayed open after Create Palette"
closed_sheet="$sheet"

if [ "$https" = 1 ]; then
  # The page is drawn: the Rendered tab shows its two colours, each over a wide area.
  extract_watched "https://127.0.0.1:$tls_port/small.html"
  [ "$peak_mib" -lt 1024 ] || fail "the small page took $peak_mib MiB"
  grep -qx "https /small.css engine" "$root/requests.log" || fail "the engine did not ask for the small sheet"
  grep -qx "https /small.css crawl" "$root/requests.log" || fail "the crawl did not ask for the small sheet"
  open_rendered_tab
  drawn() {
    timeout 10 import -window "$sheet" -depth 8 "$root/drawn.ppm" && python3 - "$root/drawn.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(maxsplit=4)[1:3])
px = data[len(data) - w * h * 3:]
def count(rgb):
    return sum(1 for i in range(0, w * h * 3, 3) if sum(abs(px[i + k] - rgb[k]) for k in range(3)) <= 6)
sys.exit(0 if count((0x1e, 0x6f, 0xd9)) > 2000 and count((0xf2, 0xa9, 0x00)) > 500 else 1)
PY
  }
  wait_for 20 drawn || fail "the Rendered tab does not show the small page coloured by its sheet"
  timeout 10 import -window "$sheet" "$artifacts/extract-page-memory-https-small.png"
  create_palette
  palette_holds 127.0.0.1 1e6fd9 f2a900
  wait_for 10 sheet_closed || fail "the sheet stayed open after Create Palette"
  closed_sheet="$sheet"

  extract_watched "https://127.0.0.1:$tls_port/bombs.html"
  ended_at_the_ceiling "three sheets inflating over https"
  for path in /one.css /two.css /three.css; do
    grep -qx "https $path engine" "$root/requests.log" || fail "the engine did not ask for $path over https"
  done
  grep -q "^http /bombs.html" "$root/requests.log" && fail "the https page was asked for in plain http"
  open_rendered_tab
  cp "$root/after.png" "$artifacts/extract-page-memory-https.png"
fi

quit_app
finish "page memory"
