#!/usr/bin/env bash
# The extraction sheet on a website through the running program:
# `tessik 'tessik://extract?url=…'` opens the sheet on Website and fetches at
# once; the fixture server sees the page and its stylesheets requested, and
# "Create Palette" (Return) writes a palette with the page's colours.
# Usage: extract_url.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_url.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xprop import python3
make_artifacts_dir
server_pid=""
before_cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; }

site="$root/site"
mkdir -p "$site"
cat >"$site/page.html" <<'HTML'
<!doctype html>
<html><head><title>Fixture</title>
<link rel="stylesheet" href="style.css">
</head><body><h1>Fixture page</h1><p class="lead">Colours.</p></body></html>
HTML
cat >"$site/style.css" <<'CSS'
@import url("more.css");
:root { --brand: #e63946; --ink: #1d3557; --sky: #a8dadc; }
body { background: #ffffff; color: var(--ink); }
h1 { color: var(--brand); border-bottom: 2px solid var(--brand); }
.lead { color: var(--ink); background: var(--sky); }
a { color: #e63946; }
CSS
cat >"$site/more.css" <<'CSS'
.note { color: #2a9d8f; outline-color: #2a9d8f; }
CSS

# A loopback server that logs every path it is asked for.
python3 - "$site" "$root/requests.log" "$root/port" <<'PY' &
import functools, http.server, sys
site, log, portfile = sys.argv[1:4]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as out:
            out.write(self.path + "\n")
        return super().do_GET()
import local_site
local_site.serve(functools.partial(Handler, directory=site), portfile)
PY
server_pid=$!
site_port 10 "fixture server"

start_app_with_starter_palette

open_extract_sheet "http://127.0.0.1:$port/page.html"

asked() { grep -qx "/page.html" "$root/requests.log" && grep -qx "/style.css" "$root/requests.log" && grep -qx "/more.css" "$root/requests.log"; }
wait_for 20 asked || fail "the page and its stylesheets were not all requested: $(tr '\n' ' ' <"$root/requests.log" 2>/dev/null)"

wait_for 30 sheet_created extract-program-website || fail "Create Palette wrote no palette"

site_palette_holds e63946 1d3557 || fail "the new palette is not the page's colours"

quit_app
finish "extract URL"
