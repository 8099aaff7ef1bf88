#!/usr/bin/env bash
# Whole-program check: a page whose script fills 3 GiB, fetched with
# `tessik 'tessik://extract?url=…'`. The snapshot helper's process tree is
# ended at the memory ceiling: each of its processes' peak memory, summed
# (read here from /proc while it runs), stays under 1.5 GiB, the page's
# server never hears that the script finished, and nothing of the helper is
# left running. The sheet still offers the colours of the page's
# stylesheets (Create Palette saves them), and its Rendered tab says the
# page needed more memory than a page image may take (screenshot
# extract-page-memory.png).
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
}

# The site: the page, its stylesheet, and a log of every path asked for (the
# script reports each quarter GiB it filled as /outcome/filled-N).
python3 - "$root/requests.log" "$root/port" <<'PY' &
import http.server, os, sys
log, portfile = sys.argv[1], sys.argv[2]
PAGE = b"""<!doctype html><html><head><title>Hungry</title>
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
SHEET = b"body{background:#ffffff;color:#1d3557}.lead{color:#1d3557;background:#a8dadc}a{color:#e63946}"
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as out:
            out.write(self.path + "\n")
        body, kind = (SHEET, "text/css") if self.path == "/site.css" else (PAGE, "text/html")
        if self.path.startswith("/outcome/"):
            body = b""
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
import local_site
local_site.serve(Handler, portfile)
PY
server_pid=$!
site_port 60 site

start_app_with_starter_palette

# Watches the app's snapshot helper from its start until nothing of it runs:
# each process's peak memory (VmHWM), kept for every process ever in the
# helper's tree and summed; then whether any of them, or of the helper's
# process group, still runs once the helper has ended.
python3 - "$app_pid" "$root/memory" <<'PY' &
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
        if os.path.realpath("/proc/%s/exe" % child).endswith("/tessik-snapshot"):
            return child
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
sampler_pid=$!

timeout 10 "$tessik" "tessik://extract?url=http://127.0.0.1:$port/page.html" || fail "forwarding the extract URL failed"
sheet=""
find_sheet() { sheet="$(titled "New Palette")"; }
wait_for 20 find_sheet || { fail "the extract URL opened no sheet"; cat "$root/app.log"; exit 1; }

wait_for 150 test -s "$root/memory" || { fail "the snapshot helper did not end"; exit 1; }
sampler_pid=""
read -r seen peak_mib left <"$root/memory"
echo "peak memory of the snapshot helper's processes: $peak_mib MiB"
[ "$seen" = 1 ] || fail "no snapshot helper was started"
[ "$peak_mib" -lt 1536 ] || fail "the helper's processes took $peak_mib MiB"
# The page grew far past a plain page's (about 330 MiB) while it was
# watched; its last moments may be missed, so only half the ceiling counts.
[ "$peak_mib" -gt 512 ] || fail "the helper's processes took only $peak_mib MiB: the page did not fill memory"
[ "$left" = 0 ] || fail "$left process(es) of the snapshot helper still run"
grep -qx /outcome/filled-256 "$root/requests.log" || fail "the page's script did not run"
grep -q "/outcome/filled-all" "$root/requests.log" && fail "the page's script filled all it asked for"
grep -qx /outcome/filled-2048 "$root/requests.log" && fail "the page's script filled 2 GiB"

# The Rendered tab says why there is no image. By keyboard: three Tabs from
# the sheet's first focus reach the tab buttons' checked one, and Right
# checks the next. The sheet is drawn anew once the tab has switched.
xdotool windowactivate --sync "$sheet" 2>/dev/null
import -window "$sheet" "$root/before.png"
xdotool key --window "$sheet" Tab Tab Tab Right 2>/dev/null
switched() {
  import -window "$sheet" "$root/after.png" && ! cmp -s "$root/before.png" "$root/after.png"
}
wait_for 10 switched || fail "the Rendered tab did not open"
cp "$root/after.png" "$artifacts/extract-page-memory.png"

# The stylesheet's colours are still offered: back on the Stylesheet tab
# (Left), Create Palette (Return) saves them.
xdotool key --window "$sheet" Left 2>/dev/null
wait_for 30 sheet_created || fail "Create Palette wrote no palette"
site_palette_holds e63946 1d3557 || fail "the new palette is not the page's colours"

quit_app
finish "page memory"
