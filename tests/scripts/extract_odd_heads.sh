#!/usr/bin/env bash
# Whole-program check: `tessik 'tessik://extract?url=…'` on a plain http
# page from a server that keeps its connections, as most do. Nine of the
# page's stylesheets come behind heads a lenient reader takes one way and a
# browser another (a folded coding, a coding after a bare carriage return,
# odd interim heads before the answer, junk or empty lines before the status
# line, a second answer on a kept connection), each hiding a sheet that
# inflates to 150 MiB; three small sheets come compressed (gzip, gzip in
# chunks, deflate). The page is drawn by the snapshot helper with its
# processes' peak memory well under what the hidden sheets inflate to, the
# helper leaves no process behind, and Create Palette (Return) keeps the
# colours of the page and of the small compressed sheets, none of the
# hidden ones.
# Usage: extract_odd_heads.sh <path of tessik>
# Exit code 77 means skipped (no display, tools, window manager or snapshot helper).
set -uo pipefail

tessik="${1:?usage: extract_odd_heads.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ -x "$(dirname "$tessik")/tessik-snapshot" ] || skip "tessik-snapshot is not built"
begin_window_check xdotool import convert python3
make_artifacts_dir
# The web engine's sandbox cannot start as root, which CI runs as.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
server_pid=""
sampler_pid=""
before_cleanup() {
  [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
}

python3 - "$root/requests.log" "$root/port" 2>"$root/server.err" <<'PY' &
import gzip, http.server, os, sys, zlib
log, portfile = sys.argv[1:3]

def gzipped_spaces(rule, mib):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    out = [packer.compress(rule)]
    spaces = b" " * (1024 * 1024)
    for _ in range(mib):
        out.append(packer.compress(spaces))
    out.append(packer.flush())
    return b"".join(out)

bomb = gzipped_spaces(b"html{background:#d92e1e}", 150)
length = b"Content-Length: %d\r\n" % len(bomb)
compressed = b"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Encoding: gzip\r\n" + length + b"\r\n" + bomb
ODD = {
    "folded": b"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Encoding:\r\n gzip\r\n" + length + b"\r\n" + bomb,
    "barecr": b"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nX-A: a\rContent-Encoding: gzip\r\n" + length + b"\r\n" + bomb,
    "twospaces": b"HTTP/1.1  100 Continue\r\n\r\n" + compressed,
    "gluedreason": b"HTTP/1.1 100Continue\r\n\r\n" + compressed,
    "signed": b"HTTP/1.1 +100 Continue\r\n\r\n" + compressed,
    "junk": b"xx" + compressed,
    "emptyline": b"\r\n" + compressed,
    "twoemptylines": b"\r\n\r\n" + compressed,
    "kept": b"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 4\r\n\r\na{} " + compressed,
}

def answer(head, body):
    return b"HTTP/1.1 200 OK\r\n" + head + b"Content-Length: %d\r\n\r\n" % len(body) + body

gz = gzip.compress(b"h1{color:#e63946}")
chunked_body = gzip.compress(b"p{color:#2a9d8f}" + b" " * 5000)
chunks = b"".join(b"%x\r\n%s\r\n" % (len(chunked_body[i:i + 500]), chunked_body[i:i + 500])
                  for i in range(0, len(chunked_body), 500)) + b"0\r\n\r\n"
SMALL = {
    "/gz.css": answer(b"Content-Type: text/css\r\nContent-Encoding: gzip\r\n", gz),
    "/chunked.css": b"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Encoding: gzip\r\n"
                    b"Transfer-Encoding: chunked\r\n\r\n" + chunks,
    "/deflate.css": answer(b"Content-Type: text/css\r\nContent-Encoding: deflate\r\n",
                           zlib.compress(b"div{background:#f4a261}")),
}
links = "".join('<link rel=stylesheet href="/%s.css">' % name for name in ODD)
PAGE = ("""<!doctype html><html><head><title>Odd heads</title>
<style>html,body{margin:0;background:#3b7dd8}</style>
<link rel=stylesheet href="/gz.css"><link rel=stylesheet href="/chunked.css"><link rel=stylesheet href="/deflate.css">%s
</head><body><h1>Odd heads</h1><p>Colours.</p><div>Block</div></body></html>""" % links).encode()

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as out:
            out.write(self.path + "\n")
        name = self.path.strip("/").removesuffix(".css")
        if name in ODD:
            self.wfile.write(ODD[name])
        elif self.path in SMALL:
            self.wfile.write(SMALL[self.path])
        else:
            self.wfile.write(answer(b"Content-Type: text/html; charset=utf-8\r\n", PAGE))
        # Kept, whatever the request asked: the next request may come on it.
        self.close_connection = False
import local_site
local_site.serve(Handler, portfile)
PY
server_pid=$!
site_port 60 site

start_app_with_starter_palette

# The peak resident memory of the snapshot helper's process tree, summed
# over its processes, sampled until the helper has come and gone.
python3 - "$app_pid" "$root/peak" <<'PY' &
import os, sys, time
app, out = sys.argv[1], sys.argv[2]
def children(pid):
    kids = []
    try:
        for task in os.listdir("/proc/%s/task" % pid):
            try:
                kids += open("/proc/%s/task/%s/children" % (pid, task)).read().split()
            except OSError:
                pass
    except OSError:
        pass
    return kids
def tree(pid):
    return [pid] + [p for child in children(pid) for p in tree(child)]
def peak_kib(pid):
    try:
        for line in open("/proc/%s/status" % pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0
def helpers():
    found = []
    for child in children(app):
        try:
            if os.readlink("/proc/%s/exe" % child).endswith("/tessik-snapshot"):
                found.append(child)
        except OSError:
            pass
    return found
peak, seen, deadline = 0, False, time.time() + 150
while time.time() < deadline:
    running = helpers()
    if running:
        seen = True
        peak = max(peak, sum(peak_kib(p) for h in running for p in tree(h)))
    elif seen:
        break
    time.sleep(0.02)
open(out + ".tmp", "w").write("%d %d\n" % (peak, seen))
os.rename(out + ".tmp", out)
PY
sampler_pid=$!

timeout 10 "$tessik" "tessik://extract?url=http://127.0.0.1:$port/page.html" || fail "forwarding the extract URL failed"
wait_for 150 test -s "$root/peak" || fail "the snapshot helper did not come and go"
sampler_pid=""
read -r peak seen <"$root/peak" 2>/dev/null || { peak=0; seen=0; }
echo "peak memory of the snapshot helper's processes: $peak KiB"
[ "$seen" = 1 ] || fail "no snapshot helper was seen"
# A plain page takes about 300 MiB; read as a browser reads them, the eight
# hidden sheets inflate to 1200 MiB.
[ "$peak" -lt $((1024 * 1024)) ] || fail "the snapshot helper's processes took $peak KiB"

# Nothing the helper started is left: every process of this check carries its data folder.
leftover() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    [ "$pid" = "$app_pid" ] && continue
    tr '\0' '\n' <"$environ" 2>/dev/null | grep -qxF "TESSIK_DATA_DIR=$TESSIK_DATA_DIR" || continue
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
      */tessik-snapshot | */QtWebEngineProcess) echo "$pid" ;;
    esac
  done
}
none_left() { [ -z "$(leftover)" ]; }
wait_for 10 none_left || fail "processes of the snapshot helper were left: $(leftover)"

# The crawl asks for the sheets one at a time, the small ones first; the
# odd ones hold it, each up to its idle time, until its deadline.
crawled() { [ "$(grep -cx /deflate.css "$root/requests.log")" -ge 2 ]; }
wait_for 60 crawled || fail "the crawl did not reach the small sheets"
for name in folded barecr twospaces gluedreason signed junk emptyline twoemptylines kept gz chunked deflate; do
  grep -qx "/$name.css" "$root/requests.log" || fail "/$name.css was not asked for"
done

wait_for 10 find_sheet || { fail "the extract URL opened no sheet"; exit 1; }
# The stylesheet tab once the crawl is done (its count of colours shown),
# then the rendered tab, whose picture Create Palette (Return) extracts.
import -window root "$artifacts/extract-odd-heads-sheet.png"
# By keyboard: three Tabs from the sheet's first focus reach the tab
# buttons' checked one, and Right checks the next; the picture it shows is
# the proof it was reached.
xdotool windowactivate --sync "$sheet" 2>/dev/null
xdotool key --window "$sheet" Tab Tab Tab Right 2>/dev/null
page_blue() {
  import -window root "$artifacts/extract-odd-heads-rendered.png" &&
    convert "$artifacts/extract-odd-heads-rendered.png" -format %c histogram:info:- |
    awk '/#3B7DD8/ { n += $1 } END { exit !(n > 20000) }'
}
wait_for 20 page_blue || fail "the rendered tab shows no picture of the page"
# Create Palette waits for the crawl, which ends by its deadline (60 s) at the latest.
wait_for 120 sheet_created || fail "Create Palette wrote no palette"
python3 - "$TESSIK_DATA_DIR/palettes" <<'PY' || fail "the new palette is not the rendered page's colours"
import sys
from palettes import named, hexes
got = hexes(named(sys.argv[1], "127.0.0.1"))
print("swatches:", got)
def near(a, b):
    return sum(abs(int(a[i:i + 2], 16) - int(b[i:i + 2], 16)) for i in (0, 2, 4)) <= 24
# The page's own background and the block the deflated sheet colours.
for colour in ("3b7dd8", "f4a261"):
    assert any(near(colour, c) for c in got), (colour, got)
assert not any(near("d92e1e", c) for c in got), got
PY
cp "$root/requests.log" "$artifacts/extract-odd-heads-requests.log" 2>/dev/null

quit_app
finish "odd heads"
