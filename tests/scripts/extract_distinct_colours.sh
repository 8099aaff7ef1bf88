#!/usr/bin/env bash
# Whole-program check: a page whose stylesheet is 2,000,000 bytes of distinct
# colours (some 66,000, each used once, beside 16 brand colours used up to
# 2,400 times) leaves the program answering as a page whose
# stylesheet holds the same brand colours in as many bytes of plain CSS. For
# each page, with the bridge pinged every 100 ms: the extract URL command
# opens the sheet on it, its 8 most used colours come, the Colors slider goes
# from 8 to 12 with the keyboard (Tab to it, Right four times, as a person
# would), the 12 most used come, and Return makes the palette of exactly
# those. The slowest /ping answer over the distinct colours stays within
# three times the plain page's, and within 1.5 s whatever the plain page
# took (ranking them on the main thread held the program 3 s and more at the
# result and at each step of the slider). Screenshots of the sheet while it
# ranks go to the artifacts.
# Usage: extract_distinct_colours.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_distinct_colours.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool import convert identify python3
require_numpy_python
make_artifacts_dir
# The web engine's sandbox cannot start as root, which CI runs as.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
server_pid=""
pinger=""
before_cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$pinger" ] && kill "$pinger" 2>/dev/null
  wait 2>/dev/null
}

# Most used first: the ranking's order.
brands=(e63946 f4a261 e9c46a 2a9d8f 264653 8338ec 3a86ff ff006e 06d6a0 073b4c 6a4c93 8ac926 b5179e 00b4d8 9c6644 ffd6e0)

python3 - "$root/port" "${brands[@]}" 2>"$root/server.err" <<'PY' &
import http.server, sys
portfile, brands = sys.argv[1], sys.argv[2:]
SIZE = 2000000  # within the bound of one stylesheet (2 MiB)
# Brand i is used 2400 - 150 i times: the first 13 well above what the
# distinct colours near one another add up to once merged (some 250), and
# apart by more than the distinct colours near each add to it.
brand = "".join(".b%d-%d{color:#%s}\n" % (i, n, hexa) for i, hexa in enumerate(brands) for n in range(2400 - 150 * i))
def filled(rule):
    parts, size, i = [brand], len(brand), 0
    while size < SIZE:
        text = rule(i)
        parts.append(text)
        size += len(text)
        i += 1
    return "".join(parts)[:SIZE].rsplit("\n", 1)[0].encode() + b"\n"
SHEETS = {
    # Each rule a colour of its own, spread over the whole sRGB cube.
    "/distinct.css": filled(lambda i: ".d%d{color:#%06x}\n" % (i, (i * 0x9E3779) & 0xFFFFFF)),
    "/plain.css": filled(lambda i: ".p%d{margin:0 4px;display:block}\n" % i),
}
def page(name):
    return ('<!doctype html><html><head><title>%s</title><link rel="stylesheet" href="/%s.css">'
            '</head><body><h1>%s</h1></body></html>' % (name, name, name)).encode()

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path in SHEETS:
            kind, body = "text/css", SHEETS[self.path]
        else:
            kind, body = "text/html", page(self.path.strip("/").split(".")[0])
        self.send_response(200)
        self.send_header("Content-Type", kind + "; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
import local_site
local_site.serve(Handler, portfile)
PY
server_pid=$!
site_port 30 "fixture server"

enable_bridge
start_app_with_bridge
wait_for 15 socket_ready || fail "the program does not listen for later launches"

# Whether the sheet shows a tile of the colour (the sheet's own picture, not
# the library window's behind it).
tile_shown() { # tile_shown HEX
  import -window "$sheet" "$root/sheet.png" 2>/dev/null &&
    "$py" "$scripts_dir/screen_colour.py" "$root/sheet.png" "$1" --min-pixels 800 >/dev/null
}
no_sheet() { ! find_sheet; }
# Return makes the palette once the colours asked for are there.
made_palette() { # made_palette COUNT
  xdotool windowactivate "$sheet" 2>/dev/null
  xdotool key Return 2>/dev/null
  [ "$(palette_files)" -gt "$1" ]
}

# One page: sets `worst` (ms) and `lost`.
run() { # run NAME PALETTE
  local name="$1" made="$2" before
  before="$(palette_files)"
  worst=999999 lost=999999
  start_pinger
  timeout 10 "$tessik" "tessik://extract?url=http://127.0.0.1:$port/$name.html" || fail "$name: forwarding the extract URL failed"
  wait_for 15 find_sheet || { fail "$name: the extract URL opened no sheet"; stop_pinger; return; }
  wait_for 120 tile_shown "${brands[7]}" || { fail "$name: the 8 most used colours did not come"; stop_pinger; return; }
  tile_shown "${brands[8]}" && fail "$name: more than 8 colours came"
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  wait_for 10 active_is "$sheet" || fail "$name: the sheet did not become active"
  # The address field, Fetch, the Stylesheet and Rendered tabs, the slider.
  xdotool key --clearmodifiers --delay 60 Tab Tab Tab Tab Right Right Right Right
  import -window "$sheet" "$artifacts/extract-distinct-$name-ranking.png" 2>/dev/null
  wait_for 60 tile_shown "${brands[11]}" || fail "$name: the 12 most used colours did not come after the slider moved"
  tile_shown "${brands[12]}" && fail "$name: more than 12 colours came"
  import -window "$sheet" "$artifacts/extract-distinct-$name-ranked.png" 2>/dev/null
  wait_for 20 made_palette "$before" || fail "$name: Return made no palette"
  stop_pinger
  read -r worst lost count <"$root/pings"
  echo "$name: the slowest of $count /ping answers took $worst ms, $lost unanswered"
  [ "$lost" -eq 0 ] || fail "$name: $lost of $count pings found no answer"
  wait_for 10 no_sheet || fail "$name: the sheet stayed after Create Palette"
  python3 - "$TESSIK_DATA_DIR/palettes" "$made" "${brands[@]:0:12}" <<'PY' || fail "$name: the palette is not the 12 most used colours"
import sys
from palettes import named, hexes
got = hexes(named(sys.argv[1], sys.argv[2]))
print("swatches:", got)
assert got == sys.argv[3:], got
PY
}

run plain 127.0.0.1
plain_worst=$worst
run distinct "127.0.0.1 2"
distinct_worst=$worst
limit=$((3 * plain_worst))
[ "$limit" -ge 1500 ] || limit=1500
echo "distinct colours: the slowest /ping $distinct_worst ms against $plain_worst ms for plain CSS (limit $limit ms)"
[ "$distinct_worst" -le "$limit" ] ||
  fail "the bridge took $distinct_worst ms to answer /ping while distinct colours were ranked, $plain_worst ms for plain CSS"

still_alive "after both pages"
quit_app
cp "$root/app.log" "$artifacts/extract-distinct-colours-app.log" 2>/dev/null
finish "distinct colours"
