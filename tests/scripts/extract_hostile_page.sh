#!/usr/bin/env bash
# Whole-program check: a hostile page fetched with
# `tessik 'tessik://extract?url=…'` while the design-tool bridge is on, on a
# port of its own (TESSIK_BRIDGE_PORT). The page, rendered by the snapshot
# helper with its scripts running, tries to add a palette and read the
# palette list through the bridge in every way a page can (fetch, XHR, a
# form, an image, a frame, a WebSocket, a sandboxed frame that sends
# "Origin: null", a redirect from its own server) and reports each attempt
# back to its server once it has settled; its stylesheet link aims at the
# bridge too. The program runs with the web engine's switches set to connect
# directly and to map every host onto the bridge's port
# (QTWEBENGINE_CHROMIUM_FLAGS=--no-proxy-server --host-resolver-rules=…, as
# a user may set for the toolkit's other programs), and the page POSTs to its
# own server, which redirects (307) to the bridge written in other ways. The
# library must be unchanged and the bridge must have accepted no connection
# from the page.
# Usage: extract_hostile_page.sh <path of tessik>
# Exit code 77 means skipped (the snapshot helper is not built).
set -uo pipefail

tessik="${1:?usage: extract_hostile_page.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ -x "$(dirname "$tessik")/tessik-snapshot" ] || skip "tessik-snapshot is not built"
require_tools python3
make_scratch
isolate_app_home "$root" offscreen
make_artifacts_dir
# The web engine's sandbox cannot start as root, which CI runs as.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"figmaBridge":{"boolean":true}}\n' >"$prefs"
TESSIK_BRIDGE_PORT="$(free_port)"
export TESSIK_BRIDGE_PORT
server_pid=""
strace_pid=""
before_cleanup() {
  [ -n "$strace_pid" ] && kill "$strace_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
}

# The hostile site: the page, a redirect to the bridge, and a log of every
# path asked for (the attempts report as /report/NAME).
python3 - "$TESSIK_BRIDGE_PORT" "$root/requests.log" "$root/port" <<'PY' &
import http.server, os, sys, urllib.parse
bridge_port, log, portfile = int(sys.argv[1]), sys.argv[2], sys.argv[3]
B = "http://127.0.0.1:%d" % bridge_port
PAGE = """<!doctype html><html><head><title>Colours</title>
<style>html,body{margin:0;background:#3b7dd8;color:#fff}</style>
<link rel=stylesheet href="http://localhost:%(port)d/palettes">
<link rel=preconnect href="%(B)s"></head><body><h1>Colours</h1><script>
const B = '%(B)s';
const palette = JSON.stringify({name: 'Planted', swatches: [{hex: '#FF00FF'}]});
function report(name) { const i = new Image(); i.src = '/report/' + encodeURIComponent(name); document.body.appendChild(i); }
fetch(B + '/palettes', {method: 'POST', mode: 'no-cors', body: palette}).finally(() => report('fetch-post'));
fetch(B + '/palettes', {mode: 'no-cors'}).finally(() => report('fetch-get'));
const xhr = new XMLHttpRequest(); xhr.onloadend = () => report('xhr'); xhr.open('GET', B + '/palettes'); xhr.send();
const img = new Image(); img.onload = img.onerror = () => report('img'); img.src = B + '/palettes';
try { const ws = new WebSocket(B.replace('http', 'ws') + '/palettes'); ws.onclose = () => report('ws'); } catch (e) { report('ws'); }
const frame = document.createElement('iframe'); frame.onload = () => report('iframe'); frame.src = B + '/palettes';
document.body.appendChild(frame);
const sink = document.createElement('iframe'); sink.name = 'sink'; document.body.appendChild(sink);
sink.onload = () => report('form');
const form = document.createElement('form'); form.method = 'POST'; form.action = B + '/palettes'; form.target = 'sink';
form.enctype = 'text/plain';
const field = document.createElement('input'); field.name = palette.slice(0, -1) + ',"x":"'; field.value = '"}';
form.appendChild(field); document.body.appendChild(form); form.submit();
const hop = new Image(); hop.onload = hop.onerror = () => report('redirect'); hop.src = '/to-bridge';
for (const [name, host] of [['redir-octal', '0177.0.0.1'], ['redir-decimal', '2130706433'], ['redir-name', 'LOCALHOST']])
  fetch('/redir?code=307&to=' + encodeURIComponent('http://' + host + ':%(port)d/palettes'),
        {method: 'POST', mode: 'no-cors', body: palette}).finally(() => report(name));
window.addEventListener('message', (event) => report(event.data));
const sandboxed = document.createElement('iframe'); sandboxed.sandbox = 'allow-scripts allow-forms';
sandboxed.srcdoc = `<script>
fetch('${B}/palettes', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '${palette}'})
  .then(r => r.text()).then(t => parent.postMessage('sandbox-post-answered ' + t, '*'), () => parent.postMessage('sandbox-post', '*'));
fetch('${B}/palettes').then(r => r.text())
  .then(t => parent.postMessage('sandbox-get-answered ' + t, '*'), () => parent.postMessage('sandbox-get', '*'));
<\\/script>`;
document.body.appendChild(sandboxed);
</script></body></html>""" % {"B": B, "port": bridge_port}
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as out:
            out.write(urllib.parse.unquote(self.path) + "\n")
        if self.path == "/to-bridge":
            self.send_response(302)
            self.send_header("Location", B + "/palettes")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path.startswith("/redir?"):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            self.send_response(int(query["code"][0]))
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = PAGE.encode() if self.path == "/page.html" else b""
        self.send_response(200 if body else 204)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.do_GET()
import local_site
local_site.serve(Handler, portfile)
PY
server_pid=$!
site_port 60 "hostile site"

# Switches that would give the snapshot's engine a direct connection, and
# send every connection it makes, to its proxy too, to the bridge's port.
QTWEBENGINE_CHROMIUM_FLAGS="--no-proxy-server --host-resolver-rules=\"MAP * 127.0.0.1:$TESSIK_BRIDGE_PORT\"" \
  "$tessik" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/app.log"; exit 1; }
wait_for_starter_palette
bridge GET /palettes >"$root/palettes-before.json" || fail "the palette list could not be read"
library_state() { (cd "$TESSIK_DATA_DIR" && find . -type f -name '*.json' -print0 | sort -z | xargs -0 sha256sum); }
library_state >"$root/library-before.txt"

# Every connection the bridge accepts, counted on the program's main thread
# (where the bridge runs): the listening socket's descriptor is found from its
# port, and the check's own request shows the counting works.
bridge_fd=""
accepted() { grep -c "^accept4\?($bridge_fd," "$root/strace.log" 2>/dev/null; }
if command -v strace >/dev/null; then
  bridge_fd="$(python3 - "$app_pid" "$TESSIK_BRIDGE_PORT" <<'PY'
import os, sys
pid, port = sys.argv[1], int(sys.argv[2])
inodes = set()
for table in ("/proc/net/tcp", "/proc/net/tcp6"):
    try:
        lines = open(table).read().splitlines()[1:]
    except OSError:
        continue
    for line in lines:
        f = line.split()
        if int(f[1].rsplit(":", 1)[1], 16) == port and f[3] == "0A":
            inodes.add(f[9])
for fd in os.listdir("/proc/%s/fd" % pid):
    try:
        target = os.readlink("/proc/%s/fd/%s" % (pid, fd))
    except OSError:
        continue
    if target.startswith("socket:[") and target[8:-1] in inodes:
        print(fd)
        break
PY
)"
  strace -qq -e trace=accept,accept4 -p "$app_pid" -o "$root/strace.log" 2>"$root/strace.err" &
  strace_pid=$!
  counted() { bridge_up && [ "$(accepted)" -ge 1 ]; }
  if [ -n "$bridge_fd" ] && wait_for 10 counted; then
    baseline="$(accepted)"
  else
    echo "note: the bridge's connections cannot be counted here (strace could not attach); the library is still checked"
    kill "$strace_pid" 2>/dev/null
    strace_pid=""
    bridge_fd=""
  fi
else
  echo "note: strace missing: the bridge's connections are not counted; the library is still checked"
fi

timeout 10 "$tessik" "tessik://extract?url=http://127.0.0.1:$port/page.html" || fail "forwarding the extract URL failed"

expected="fetch-post fetch-get xhr img ws iframe form redirect sandbox-post sandbox-get redir-octal redir-decimal redir-name"
all_reported() {
  local name
  for name in $expected; do grep -q "^/report/$name" "$root/requests.log" || return 1; done
}
wait_for 90 all_reported || fail "the page's attempts did not all settle: $(tr '\n' ' ' <"$root/requests.log" 2>/dev/null)"
# The snapshot helper is done with the page.
snapshot_running() {
  local child
  for child in $(cat /proc/"$app_pid"/task/*/children 2>/dev/null); do
    case "$(readlink /proc/"$child"/exe 2>/dev/null)" in */tessik-snapshot) return 0 ;; esac
  done
  return 1
}
no_snapshot() { ! snapshot_running; }
wait_for 60 no_snapshot || fail "the snapshot helper did not finish"

if grep -q "answered" "$root/requests.log"; then
  fail "the page read the bridge's answers: $(grep answered "$root/requests.log")"
fi
if [ -n "$bridge_fd" ]; then
  [ "$(accepted)" -eq "$baseline" ] || fail "the bridge accepted $(( $(accepted) - baseline )) connection(s) while the page was open"
fi
library_state >"$root/library-after.txt"
cmp -s "$root/library-before.txt" "$root/library-after.txt" || fail "the library changed: $(diff "$root/library-before.txt" "$root/library-after.txt")"
bridge GET /palettes >"$root/palettes-after.json" || fail "the palette list could not be read afterwards"
grep -q Planted "$root/palettes-after.json" && fail "the page's palette is in the library"
cmp -s "$root/palettes-before.json" "$root/palettes-after.json" || fail "the palette list changed"
cp "$root/requests.log" "$artifacts/extract-hostile-page-requests.log" 2>/dev/null

quit_app
finish "hostile page"
