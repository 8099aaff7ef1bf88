# Shared by the whole-program checks: source it first, skip (exit 77) with
# the require_* checks, then make_scratch.

# The checks' inline Python imports its helpers (palettes.py) from here.
scripts_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export PYTHONPATH="$scripts_dir${PYTHONPATH:+:$PYTHONPATH}"

skip() { echo "$*: skipped"; exit 77; }
require_display() { [ -n "${DISPLAY:-}" ] || skip "no DISPLAY"; }
require_tools() { # require_tools TOOL...
  local tool
  for tool; do command -v "$tool" >/dev/null || skip "$tool missing"; done
}
require_window_manager() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || skip "no window manager"
}

# A scratch folder in `root`, removed on exit. The app under test, when its
# pid is in `app_pid`, is killed first; a script with more to undo defines
# `before_cleanup`, which runs before both.
make_scratch() {
  root="$(mktemp -d)"
  app_pid=""
  trap clean_scratch EXIT
}
clean_scratch() {
  # First: a before_cleanup may wait for every process the check started.
  if [ -n "${tray_host_pid:-}" ]; then kill "$tray_host_pid" 2>/dev/null; fi
  if declare -F before_cleanup >/dev/null; then before_cleanup; fi
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null; fi
  rm -rf "$root"
}

# A tray host (trayer, XEmbed) at the top right, stopped at the end. Without
# one a later launch opens the library window after a few seconds: a check
# that expects a later launch to show nothing but the tray icon starts one
# before the app. Skips the check without trayer.
start_tray_host() {
  require_tools trayer xwininfo
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true --transparent false \
    >/dev/null 2>&1 &
  tray_host_pid=$!
  # The app notices the tray selection whenever it is taken: its window is enough.
  wait_for 10 tray_host_up || fail "the tray host did not start"
}
# Whether a tray host's window is up. The whole tree is read before it is
# searched: with pipefail, grep -q leaving at the first match made xwininfo
# die of SIGPIPE when the tree was longer than one buffer, and the wait
# failed although trayer was up.
tray_host_up() { grep -qi trayer <<<"$(xwininfo -root -tree 2>/dev/null)"; }

# The start of a check of a later launch, which shows only the tray icon: a
# display and the tools named (else skipped), a scratch folder with the app's
# private home, the screenshot folder and a tray host.
begin_tray_check() { # begin_tray_check TOOL...
  require_display
  require_tools "$@"
  make_scratch
  make_artifacts_dir
  isolate_app_home "$root"
  start_tray_host
}

# The start of a check that drives the program's windows: a display with a
# window manager and the tools named (else skipped), a scratch folder and the
# app's private home in it.
begin_window_check() { # begin_window_check TOOL...
  require_display
  require_tools "$@"
  require_window_manager
  make_scratch
  isolate_app_home "$root"
}

# The start of a check that needs no display: python3, a scratch folder,
# the app's private home on Qt's offscreen platform, its bridge on. Sets
# `data` to the data folder.
begin_offscreen_bridge_check() {
  require_tools python3
  make_scratch
  isolate_app_home "$root" offscreen
  data="$TESSIK_DATA_DIR"
  enable_bridge
}

# A private home for the app under test: its own config, runtime and data
# folders, the X11 platform unless told otherwise, and an install
# notification that never leaves the machine.
isolate_app_home() { # isolate_app_home DIR [PLATFORM]
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/run" TESSIK_DATA_DIR="$1/data"
  export QT_QPA_PLATFORM="${2:-xcb}"
  export TESSIK_INSTALL_PING_URL="http://127.0.0.1:9/installed"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME/app.tessik" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  prefs="$XDG_CONFIG_HOME/app.tessik/app.tessik.json"
}

# Debian's own Python, which has numpy and scipy, in `py`, also where another
# comes first on the PATH; skips the check without them.
require_numpy_python() {
  py=python3
  [ -x /usr/bin/python3 ] && py=/usr/bin/python3
  "$py" -c 'import numpy, scipy' 2>/dev/null || skip "numpy or scipy missing"
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local end=$((SECONDS + $1)); shift
  until "$@" 2>/dev/null; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.02
  done
}

# Puts text on the clipboard and returns once the clipboard holds it: xclip
# takes the selection from its background child, which may come after the
# program under test copied something, and would then replace that.
set_clipboard() {
  printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1
  clipboard_holds() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
  wait_for 5 clipboard_holds "$1"
}

# A loopback port free at the moment of asking.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The preferences of a later launch with the design-tool bridge on, and the
# bridge on a free port of its own (TESSIK_BRIDGE_PORT).
enable_bridge() {
  printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true},"figmaBridge":{"boolean":true}}\n' >"$prefs"
  TESSIK_BRIDGE_PORT="$(free_port)"
  export TESSIK_BRIDGE_PORT
}
# bridge METHOD PATH [BODY]: the answer's body; fails unless the status is
# 200. Waits up to $bridge_timeout seconds (5 unless the check sets it).
bridge() {
  python3 - "$TESSIK_BRIDGE_PORT" "${bridge_timeout:-5}" "$@" <<'PY'
import http.client, sys
port, timeout, method, path = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
body = sys.argv[5] if len(sys.argv) > 5 else None
c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
c.request(method, path, body=body, headers={"Content-Type": "application/json"} if body else {})
r = c.getresponse()
print(r.read().decode())
sys.exit(0 if r.status == 200 else 1)
PY
}
bridge_up() { bridge GET /ping >/dev/null; }

# The app has started listening for other launches.
socket_ready() { compgen -G "$XDG_RUNTIME_DIR/app.tessik-*.socket" >/dev/null; }
# Hands the running app a command that does nothing (a colour command whose
# colour is no colour: any command it does not know opens the library
# window), through a later launch, and waits until its log says it was
# handled. The app handles what later launches hand it in the order they
# came, so everything handed over before (a reopen, a URL command) has been
# handled by then: the sign a check waits for before it judges that
# something did not happen.
# caught_up [LOG] (the app's output, $root/app.log unless told)
caught_up_count=0
caught_up() {
  caught_up_count=$((caught_up_count + 1))
  local url="tessik://color/caught-up-$caught_up_count"
  timeout 10 "$tessik" "$url" >/dev/null 2>&1 || { fail "the app took no command from a later launch"; return 1; }
  handled_url() { grep -qx -- ".*handling $1" "$2"; }
  wait_for 20 handled_url "$url" "${1:-$root/app.log}" || { fail "the app did not handle $url"; return 1; }
}

# The stored value of a preference as JSON, or "absent": pref KEY reads the
# app's preferences, pref_in FILE KEY any such file.
pref() { pref_in "$prefs" "$1"; }
pref_in() {
  python3 - "$1" "$2" <<'PY'
import json, sys
try:
    data = json.load(open(sys.argv[1]))
except Exception:
    data = {}
entry = data.get(sys.argv[2])
print("absent" if entry is None else json.dumps(list(entry.values())[0]))
PY
}

# Where a check saves its screenshots: $TESSIK_ARTIFACT_DIR, else the scratch folder.
make_artifacts_dir() {
  artifacts="${TESSIK_ARTIFACT_DIR:-$root/artifacts}"
  mkdir -p "$artifacts"
}

# How many palette files the app under test has written.
palette_files() { ls "$TESSIK_DATA_DIR"/palettes/*.json 2>/dev/null | wc -l; }
# Whether the palette called NAME holds the colours of the three bands the
# image checks draw (each colour close to one of them): palette_of_bands NAME
palette_of_bands() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$1" <<'PY'
import sys
from palettes import named, hexes, near_bands
got = hexes(named(sys.argv[1], sys.argv[2]))
print("swatches:", got)
assert near_bands(got), got
PY
}
# Waits for the built-in palette's file after the library's write delay;
# `before` is then the number of palette files.
wait_for_starter_palette() {
  starter_written() { [ "$(palette_files)" -ge 1 ]; }
  wait_for 10 starter_written || fail "the built-in palette was not written"
  before="$(palette_files)"
}

# The local site started just before writes the port it took to
# $root/port; waits for it and sets `port`: site_port SECONDS WHAT
# (a deadline, not a pause: Python can take long to start on a busy machine).
site_port() {
  wait_for "$1" test -s "$root/port" || { fail "the $2 did not start"; exit 1; }
  port="$(cat "$root/port")"
}
# Starts the app under test (its output in $root/app.log) and waits until it
# listens and has written its built-in palette; sets `app_pid` and `before`.
start_app_with_starter_palette() {
  "$tessik" >"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 15 socket_ready || { fail "the app did not start"; cat "$root/app.log"; exit 1; }
  wait_for_starter_palette
}
# Whether the newest palette taken from the local site holds each colour:
# site_palette_holds HEX...
site_palette_holds() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$@" <<'PY'
import sys
from palettes import named, hexes
got = hexes(named(sys.argv[1], "127.0.0.1"))
print("swatches:", got)
for colour in sys.argv[2:]:
    assert colour in got, (colour, got)
PY
}
# Activates the extract sheet and presses Return (Create Palette); true
# once a palette file more than `before` is there.
sheet_created() {
  xdotool windowactivate "$sheet" 2>/dev/null
  xdotool key Return 2>/dev/null
  [ "$(palette_files)" -gt "$before" ]
}

# A window's picture once it has settled: shot again until two in a row agree
# (a repaint may be under way).
settled_shot() { # settled_shot WINDOW FILE
  settled_picture "$1" "$root/now.ppm"
  convert "$root/now.ppm" "$2"
}
settled_picture() { # settled_picture WINDOW PPM
  local previous="$root/previous.ppm"
  # import given no window waits for a click on one.
  [ -n "$1" ] || { fail "settled_picture: no window"; return 1; }
  import -window "$1" -depth 8 "$previous"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    import -window "$1" -depth 8 "$2"
    if cmp -s "$previous" "$2"; then break; fi
    cp "$2" "$previous"
  done
}
# Whether the window's picture now differs from PPM (from settled_picture):
# a key whose work keeps the screen still for a while has shown its effect
# once this holds (wait_for it), where a settled picture alone may come first.
picture_differs() { # picture_differs WINDOW PPM
  [ -n "$1" ] && import -window "$1" -depth 8 "$root/differs.ppm" 2>/dev/null && ! cmp -s "$2" "$root/differs.ppm"
}

# The opening of a check of a library kept in a synced folder: a display
# with a window manager and a tray host (a later launch shows only the tray
# icon), the given tools, the bridge on, and the data folder with a "synced"
# and an "away" folder beside it. Sets `data`.
begin_synced_folder_check() { # begin_synced_folder_check [TOOL …]
  require_display
  require_window_manager
  begin_tray_check python3 xdotool xwininfo import "$@"
  data="$TESSIK_DATA_DIR"
  enable_bridge
  mkdir -p "$data/palettes" "$data/tokens" "$root/synced" "$root/away"
}
# listed: the library's palettes as the bridge lists them, "name:count" sorted.
listed() {
  bridge GET /palettes | python3 -c 'import json,sys; print(" ".join(sorted("%s:%d" % (p["name"], p["count"]) for p in json.load(sys.stdin))))'
}
listed_is() { [ "$(listed)" = "$1" ]; }
target_holds() { [ "$(swatches "$target")" = "$1" ]; }

# How many lines of the app's log ($root/app.log) hold TEXT: log_count TEXT
log_count() { grep -c -- "$1" "$root/app.log"; }
# Whether at least N lines of the app's log hold TEXT: logged_at_least TEXT N
logged_at_least() { [ "$(log_count "$1")" -ge "$2" ]; }
# The app's notices: its windows titled Tessik other than the library window.
notices() {
  local w library="" kept="$window"
  library_window && library="$window"
  window="$kept"
  for w in $(named_windows "$app_pid" '^Tessik$'); do [ "$w" = "$library" ] || echo "$w"; done
}
# The app's first notice into `notice`; false while there is none.
find_notice() { notice="$(notices | head -n 1)"; [ -n "$notice" ]; }
# Starts the app under test (its output in $root/app.log) and waits until
# its bridge answers; sets `app_pid`.
start_app_with_bridge() {
  "$tessik" >"$root/app.log" 2>&1 &
  app_pid=$!
  wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/app.log"; exit 1; }
}
# Makes a palette "Synced" through the bridge, keeps its file in
# $root/synced behind a link from where it was, as a user keeps a palette in
# a synced folder, then takes the file away to $root/away as if that folder
# were gone for a while. Sets `file` (the link), `id` and `target`.
synced_palette_gone() {
  bridge POST /palettes '{"name": "Synced", "swatches": [{"hex": "#123456"}]}' >/dev/null || fail "no palette made"
  one_file() { [ "$(palette_files)" -eq 1 ]; }
  wait_for 10 one_file || fail "the palette was not written"
  file="$(ls "$TESSIK_DATA_DIR"/palettes/*.json | head -n 1)"
  id="$(basename "$file" .json)"
  target="$root/synced/brand.json"
  mv "$file" "$target" && ln -s "$target" "$file"
  mv "$target" "$root/away/brand.json"
}
# The data folder moved away while the app runs (a user moving it into a
# synced folder): the app with its bridge, the palettes "Kept" and "Edited"
# written, then the folder moved to $root/moved and the move told. Sets
# `id` (Edited's) and `moved`.
library_moved_away() {
  start_app_with_bridge
  wait_for 10 socket_ready || fail "the app does not listen for later launches"
  bridge POST /palettes '{"name": "Kept", "swatches": [{"hex": "#010203"}]}' >/dev/null || fail "no palette Kept"
  bridge POST /palettes '{"name": "Edited", "swatches": [{"hex": "#040506"}]}' >/dev/null || fail "no palette Edited"
  id="$(bridge GET /palettes | python3 -c 'import json,sys; print([p["id"] for p in json.load(sys.stdin) if p["name"] == "Edited"][0])')"
  both_written() { [ "$(palette_files)" = 2 ]; }
  wait_for 10 both_written || fail "the palettes were not written"
  moved="$root/moved"
  mv "$data" "$moved"
  told_moved() { grep -qF "told the user that the library folder left its place" "$root/app.log"; }
  wait_for 10 told_moved || fail "the folder's leaving was not told"
}
# Edits while the folder is away: a colour into Edited through a later
# launch and a new palette "Made away", both refused and kept beside the
# preferences. Sets `kept` (that recovery file).
edit_while_away() {
  timeout 20 "$tessik" "tessik://color/%23123456?palette=$id" >"$root/launch.out" 2>&1 ||
    fail "the URL command was not delivered: $(cat "$root/launch.out")"
  bridge POST /palettes '{"name": "Made away", "swatches": [{"hex": "#070809"}]}' >/dev/null ||
    fail "no palette made while the folder was away"
  kept=""
  both_kept() {
    kept="$(ls "$XDG_CONFIG_HOME"/app.tessik/recovery-*.json 2>/dev/null | head -n 1)"
    [ -n "$kept" ] && grep -q '"Made away"' "$kept" && grep -q '"Edited"' "$kept"
  }
  wait_for 10 both_kept || fail "the edits made while away were not kept beside the preferences"
}
# Kills the app under test as a crash would: nothing it does at quitting runs.
kill_app() {
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

# Answers each of the app's notices with Return, each gone before the next.
close_notices() {
  local w
  notice_closed() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
  for w in $(notices); do
    xdotool windowactivate --sync "$w" 2>/dev/null && xdotool key Return
    wait_for 5 notice_closed "$w" || fail "a notice stayed after Return"
  done
}
# The number of swatches in a palette file: swatches FILE
swatches() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["swatches"]))' "$1" 2>/dev/null; }

# Quits the app under test, which must exit cleanly: quit_app [WHEN]
quit_app() {
  kill -TERM "$app_pid"
  wait "$app_pid" || fail "the app did not quit cleanly${1:+ ($1)}"
  app_pid=""
}
# Ends the script with the checks' verdict: finish WHAT
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1 checks passed"
}

# A window's place and size on screen: geometry WINDOW -> "x y w h"
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# The visible windows of the app with pid $1 whose name matches $2, leaving
# out its tray icon (a window of at most 48x48 that bears the program's name).
named_windows() { # named_windows PID PATTERN -> window ids
  local w x y ww wh
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null); do
    read -r x y ww wh <<<"$(geometry "$w")"
    if [ "$ww" -gt 48 ] || [ "$wh" -gt 48 ]; then echo "$w"; fi
  done
}
# A shown window of the app under test with exactly this title (xdotool's
# own name filter also lets other windows of the process through):
# titled NAME -> window id
titled() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
# How many windows the app under test shows (menus and notices too), and
# whether it shows more than N: more_shown_than N.
shown_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
more_shown_than() { [ "$(shown_windows)" -gt "$1" ]; }
# Waits until the window's picture holds still: drawn after it came to the
# front or changed size, before the check reads its place or clicks in it.
settled() { settled_picture "$1" "$root/settled.ppm"; } # settled WINDOW
# The tray popover of the app with pid $1: its visible window 300 wide.
popover_of() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    set -- $(geometry "$w")
    if [ "$3" -eq 300 ]; then echo "$w"; return 0; fi
  done
  return 1
}
# The tray icon of the process with that pid: the small window embedded in
# the tray at the top of the screen. tray_icon PID -> window id
tray_icon() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    set -- $(geometry "$w")
    if [ "$3" -le 48 ] && [ "$4" -le 48 ] && [ "$2" -lt 48 ]; then echo "$w"; return 0; fi
  done
  return 1
}
# Whether the tray icon at ix iy iw ih (from geometry) shows a light glyph on
# the tray host's dark panel: a few dozen light pixels, and the panel dark.
light_glyph_shown() {
  import -window root -crop "${iw}x${ih}+${ix}+${iy}" -depth 8 "$root/glyph.ppm" &&
    python3 - "$root/glyph.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(maxsplit=4)[1:3])
px = data[len(data) - w * h * 3:]
lum = [(px[i] * 299 + px[i + 1] * 587 + px[i + 2] * 114) / 255000 for i in range(0, w * h * 3, 3)]
sys.exit(0 if sum(v > 0.7 for v in lum) >= 20 and sum(v < 0.25 for v in lum) >= w * h // 5 else 1)
PY
}

# The controls at the trailing edge of a settings pane's rows in a
# screenshot, bottom first, as "x y-top y-bottom" of each run of
# non-background pixels at least 14 high in the column a few pixels inside
# the rows' trailing edge. The rows end 32 points inside the pane (form
# margin and row padding), the pane at the window's right edge or at its
# scroll bar.
row_controls() { # row_controls PNG
  python3 - "$1" <<'PY'
import subprocess, sys
png = sys.argv[1]
w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True,
                                       check=True).stdout.split())
raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
def px(x, y):
    i = (y * w + x) * 3
    return raw[i:i + 3]
def differ(a, b):
    return sum(abs(a[i] - b[i]) for i in range(3)) > 24
# The section boxes' right border: the leftmost column near the right edge that
# is darker than both neighbours over a quarter of the height (the scroll
# bar's edge, further right, is such a column too).
edge = None
for x in range(w - 60, w - 1):
    n = sum(1 for y in range(h) if sum(px(x, y)) + 12 < min(sum(px(x - 1, y)), sum(px(x + 1, y))))
    if n > h // 4:
        edge = x
        break
if edge is None:
    sys.exit(0)
x = edge - 12 - 5
runs, start = [], None
for y in range(h + 1):
    # Compared with the same line between the controls and the border, which
    # is the section's fill or the window's background.
    off = y < h and differ(px(x, y), px(edge - 3, y))
    if off and start is None:
        start = y
    elif not off and start is not None:
        if y - start >= 14:
            runs.append((start, y - 1))
        start = None
for top, bottom in reversed(runs):
    print(x, top, bottom)
PY
}

# The pane under the middle of the settings window (`settings`, placed at wx wy
# ww wh) scrolled to its end.
scroll_pane_to_end() {
  xdotool mousemove $((wx + ww / 2 + 100)) $((wy + wh / 2))
  for _ in $(seq 1 40); do xdotool click 5; done
  settled_picture root "$root/pane.ppm"
}
# In the Formats pane: scrolled to its end and shot to PNG, then Duplicate
# built-in… → Objective-C UIColor (the 21st built-in format) → Add. Fails
# the check, and returns 1, when the rows' controls are not found:
# add_uicolor_copy PNG
add_uicolor_copy() {
  local cx ctop cbottom menus editor=""
  scroll_pane_to_end
  import -window "$settings" "$1"
  read -r cx ctop cbottom <<<"$(row_controls "$1" | head -n 1)"
  if [ -z "${cbottom:-}" ]; then
    fail "found no buttons at the rows' trailing edge"
    return 1
  fi
  menus="$(unframed)"
  xdotool mousemove $((wx + cx)) $((wy + (ctop + cbottom) / 2)) click 1
  wait_for 5 more_unframed_than "$menus" || { fail "Duplicate built-in… opened no menu"; return 1; }
  for _ in $(seq 1 21); do xdotool key Down; done
  xdotool key Return
  find_editor() { editor="$(named_window '^(New|Edit) Format$')"; [ -n "$editor" ]; }
  wait_for 10 find_editor || { fail "the duplicated format opened no editor"; return 1; }
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool key Return # "Add" in the editor
}

# The library window and what it shows, for checks that keep the program's
# pid in `app_pid`, a scratch `root` and numpy's Python in `py`.
window=""
# The app's shown library window into `window`; false while there is none.
# It is titled after its page (Tessik, or Scale or Design System) and is
# 600 or more wide, where the app's notices, also titled Tessik, and its
# popover are narrower.
library_window() {
  window="$(library_windows | head -n 1)"
  [ -n "$window" ]
}
# Every such window shown, one id a line.
library_windows() {
  local id w
  for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    case "$(xdotool getwindowname "$id" 2>/dev/null)" in
      Tessik | Scale | "Design System") ;;
      *) continue ;;
    esac
    w="$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/{print $2}')"
    [ "${w:-0}" -ge 600 ] && echo "$id"
  done
}
fills_screen() { # the window's frame spans the display's width
  local x y w h left right
  read -r x y w h <<<"$(geometry "$window")"
  read -r left right _ <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)"
  [ -n "$right" ] && [ $((w + left + right)) -eq "$(xdotool getdisplaygeometry | cut -d' ' -f1)" ]
}
alive() { kill -0 "$app_pid" 2>/dev/null; }
still_alive() { alive || { fail "the program died: $1"; tail -n 40 "$root/app.log"; exit 1; }; }
palettes_are() { [ "$(palette_files)" -eq "$1" ]; }
fx=""; fy=""
find_colour() { # find_colour HEX [screen_colour.py options] -> fx fy
  import -window root "$root/screen.png" 2>/dev/null || return 1
  local at
  at="$("$py" "$scripts_dir/screen_colour.py" "$root/screen.png" "$@")" || return 1
  read -r fx fy <<<"$at"
}
# The colour at the same place in two looks in a row: after a page change the
# new page has been laid out and drawn, not only put in front.
found_twice() { # found_twice HEX [screen_colour.py options] -> fx fy
  find_colour "$@" || return 1
  local x="$fx" y="$fy"
  find_colour "$@" && [ "$fx" = "$x" ] && [ "$fy" = "$y" ]
}
named_window() { # named_window PATTERN -> the app's visible window so named
  xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -n 1
}
# The app's shown sheet into `sheet`: the extract sheet (titled New Palette)
# or, with "export", the export sheet (titled Export and what it exports);
# false while there is none. find_sheet [export]
sheet=""
find_sheet() {
  if [ "${1:-}" = export ]; then sheet="$(named_window '^Export ')"; else sheet="$(titled 'New Palette')"; fi
  [ -n "$sheet" ]
}
# The app's shown windows the window manager does not frame: menus, tooltips.
unframed_windows() {
  xwininfo -root -children 2>/dev/null | awk '/^ +0x.*\("tessik"/{print $1}' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '/Map State/{m=$3} END{if (m == "IsViewable") print id}'
  done
}
unframed() { unframed_windows | grep -c .; }
more_unframed_than() { [ "$(unframed)" -gt "$1" ]; }
# Imports a file through the Import dialog (Ctrl+Shift+I) as a person would.
import_file() { # import_file PATH
  local dialog="" before
  before="$(palette_files)"
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+shift+i
  find_dialog() { dialog="$(named_window '^Import Palette$')"; [ -n "$dialog" ]; }
  wait_for 10 find_dialog || { fail "Ctrl+Shift+I opened no Import dialog"; return 1; }
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  xdotool type --delay 5 "$1"
  xdotool key Return
  wait_for 60 palettes_are $((before + 1)) || fail "the Import dialog imported nothing from $1"
}

# A certificate authority made for the check and a certificate it signed for
# 127.0.0.1 and localhost ($root/tls/server.pem and server.key), trusted only
# by what the check starts through `trusting`: the web engine by the NSS
# store in the app's private home ($HOME/.pki/nssdb, after
# isolate_app_home), the program's own fetches by the system's folder of
# certificates, which Qt reads at fixed paths (/etc/ssl/certs; it heeds no
# SSL_CERT_FILE or SSL_CERT_DIR), replaced in a mount namespace of the
# check's own by a folder holding the authority alone. The machine's store
# is left as it is. Says why and returns 1 when openssl, certutil or a
# private mount namespace is missing. Run it in the check's own shell, not
# in $(…): it sets what `trusting` runs in.
make_test_authority() {
  local tool
  trust_namespace=()
  for tool in openssl certutil unshare; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; return 1; }
  done
  local tls="$root/tls" nss="$HOME/.pki/nssdb"
  mkdir -p "$tls/store" "$nss"
  printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature,keyEncipherment \
    extendedKeyUsage=serverAuth subjectAltName=IP:127.0.0.1,DNS:localhost >"$tls/server.ext"
  (
    cd "$tls" &&
      openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out store/test-authority.pem -days 2 \
        -subj /CN=Tessik-test-authority -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign &&
      openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 &&
      openssl x509 -req -in server.csr -CA store/test-authority.pem -CAkey ca.key -CAcreateserial \
        -out server.pem -days 2 -extfile server.ext &&
      openssl rehash store &&
      certutil -N -d "sql:$nss" --empty-password &&
      certutil -A -n tessik-test-authority -t C,, -i store/test-authority.pem -d "sql:$nss"
  ) >"$tls/make.log" 2>&1 || { echo "the test authority was not made: $(tail -n 1 "$tls/make.log")"; return 1; }
  # Root may make a mount namespace; anyone else makes a user namespace
  # with it, in which it is root.
  trust_namespace=(unshare --mount --propagation private)
  "${trust_namespace[@]}" true 2>/dev/null && return 0
  trust_namespace=(unshare --map-root-user --mount --propagation private)
  "${trust_namespace[@]}" true 2>/dev/null || {
    trust_namespace=()
    echo "no private mount namespace can be made"
    return 1
  }
  # The web engine's sandbox cannot start as root, which the program is there.
  export QTWEBENGINE_DISABLE_SANDBOX=1
}
# Becomes a command in which the test authority is the system's only
# trusted one, so it replaces the shell it runs in: start it in the
# background (trusting COMMAND... &), and $! is the command's pid. The
# folder is mounted only once the namespace is seen to be another than the
# check's.
trusting() {
  [ "${#trust_namespace[@]}" -gt 0 ] || { echo "trusting: make_test_authority first"; return 1; }
  exec "${trust_namespace[@]}" sh -c '[ "$(readlink /proc/self/ns/mnt)" != "$1" ] && mount --bind "$0" /etc/ssl/certs &&
    shift && exec "$@"' "$root/tls/store" "$(readlink /proc/self/ns/mnt)" "$@"
}

# file_of NAME: the palette file (or link) holding the palette so named.
file_of() {
  python3 - "$TESSIK_DATA_DIR/palettes" "$1" <<'PY'
import json, os, sys
for name in sorted(os.listdir(sys.argv[1])):
    path = os.path.join(sys.argv[1], name)
    if name.endswith(".json") and json.load(open(path)).get("name") == sys.argv[2]:
        print(path)
PY
}
# Pings the bridge (TESSIK_BRIDGE_PORT) every 100 ms until stop_pinger;
# writes to $root/pings the worst answer time in ms, the number of pings
# that found no answer within 30 s (far past a busy machine's worst, far
# short of a stall of minutes), and the count. Sets `pinger`.
start_pinger() {
  rm -f "$root/stop-pinging" "$root/pings"
  python3 - "$TESSIK_BRIDGE_PORT" "$root/stop-pinging" "$root/pings" <<'PY' &
import http.client, os, sys, time
port, stop, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
worst, lost, count = 0.0, 0, 0
while not os.path.exists(stop):
    start = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        c.request("GET", "/ping")
        ok = c.getresponse().status == 200
        c.close()
    except Exception:
        ok = False
    took = (time.monotonic() - start) * 1000
    count += 1
    if ok:
        worst = max(worst, took)
    else:
        lost += 1
    time.sleep(0.1)
open(out, "w").write("%d %d %d\n" % (round(worst), lost, count))
PY
  pinger=$!
}
stop_pinger() {
  touch "$root/stop-pinging"
  wait "$pinger" 2>/dev/null
  pinger=""
}
# Whether the pings since start_pinger all found an answer without a stall;
# prints the worst answer and starts the pinger afresh for the next place. A
# name or note laid out whole froze the program for minutes while an idle
# machine answers within a second everywhere: only a stall over
# $stall_ms (5 s unless set) fails, which leaves room for every core busy.
kept_answering() { # kept_answering PLACE
  stop_pinger
  local worst lost count
  read -r worst lost count <"$root/pings"
  echo "$1: worst /ping $worst ms of $count"
  [ "$lost" -eq 0 ] || fail "$1: $lost of $count pings found no answer within 30 s"
  [ "$worst" -le "${stall_ms:-5000}" ] || fail "$1: the bridge took $worst ms to answer /ping"
  start_pinger
}
# Alerts carry no title of their own: new_window finds a window of the app
# that was not shown when note_shown ran, at least 150 wide (an alert that
# quotes a long name shortened is narrow).
note_shown() { shown_before="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort)"; }
new_window() { # -> the window id
  local id x y w h
  for id in $(comm -13 <(echo "$shown_before") <(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort)); do
    read -r x y w h <<<"$(geometry "$id")"
    [ "${w:-0}" -ge 150 ] && { echo "$id"; return 0; }
  done
  return 1
}

# --- The program's windows and tray, as most checks look for them.
has_tray_icon() { tray_icon "$app_pid" >/dev/null; }
# The icon docked at the right of the tray, at least 16 px high
# ($screen_width is the display's width, set by the check).
icon_in_place() { set -- $(geometry "$(tray_icon "$app_pid")"); [ $(($1 + $3)) -ge $((screen_width - 48)) ] && [ "$4" -ge 16 ]; }
popover() { popover_of "$app_pid"; }
popover_open() { popover >/dev/null; }
popover_closed() { ! popover >/dev/null; }
# The settings window, into $settings.
find_settings() { settings="$(titled Settings)"; [ -n "$settings" ]; }
settings_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$settings" ]; }
# Another program's window (an xmessage a check starts) to hold the focus.
other_window() { xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -n 1; }
# The title of $window is exactly the text.
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
# The pick overlays the program shows, counted.
overlay_count() { xwininfo -root -tree 2>/dev/null | grep -c '"Tessik Picker"'; }
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }

# --- The program's process.
# Starts the program, its output into LOG (default $root/app.log), and waits
# until it listens for later launches. The pointer goes away from the top
# of the screen first: a tooltip of ours there would pass for the tray icon.
start_app() { # start_app [LOG]
  local log="${1:-$root/app.log}"
  xdotool mousemove 640 400 2>/dev/null
  "$tessik" >"$log" 2>&1 &
  app_pid=$!
  wait_for 20 socket_ready || { fail "the app did not start listening"; cat "$log"; exit 1; }
}
app_gone() { ! alive; }
# Starts the program with the bridge (enabled by the check) and waits until it answers.
launch() { "$tessik" >>"$root/app.log" 2>&1 & app_pid=$!; wait_for 20 bridge_up || { fail "the bridge did not answer"; cat "$root/app.log"; exit 1; }; }
# Ends the program with SIGTERM; its exit code is stop_app's.
stop_app() {
  kill -TERM "$app_pid" 2>/dev/null
  local code=0
  wait "$app_pid" 2>/dev/null || code=$?
  app_pid=""
  return "$code"
}
palette_written() { compgen -G "$TESSIK_DATA_DIR/palettes/*.json" >/dev/null; }

# A settled screenshot into the artifacts: shot NAME saves
# $shot_prefix-NAME.png of the window whose id is in the variable that
# $shot_window names (the whole screen when it names none).
shot() {
  local window_id=root
  [ -n "${shot_window:-}" ] && window_id="${!shot_window}"
  settled_shot "$window_id" "$artifacts/${shot_prefix:?set shot_prefix}-$1.png"
}

# --- Focus, sheets, overlays and the clipboard.
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active() { active_is "$window"; } # $window has the focus
other_active() { active_is "$(other_window)"; }
sheet_gone() { ! find_sheet export; } # no export sheet shown
overlays_up() { [ "$(overlay_count)" -ge 1 ]; }
overlays_gone() { [ "$(overlay_count)" -eq 0 ]; }
clipboard() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_has() { clipboard | grep -qi -- "$1"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Picks item N of the palette page's More menu (at the page's trailing edge,
# left of the inspector) in the library window `window`, placed at 0,30 and
# 1200 × 740: 1 Rename…, 2 Edit description…; the window it opens (a
# prompt, an alert) into `opened`. False when none opened.
opened=""
more_item() { # more_item N
  local x y w h more="" i keys=()
  read -r x y w h <<<"$(geometry "$window")"
  xdotool windowactivate --sync "$window" 2>/dev/null
  note_shown
  xdotool mousemove $((x + w - 340 - 45)) $((y + 69)) click 1
  find_more() { more="$(new_window)"; }
  wait_for 10 find_more || return 1
  note_shown
  for i in $(seq 1 "$1"); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
  find_opened() { opened="$(new_window)"; }
  wait_for 10 find_opened || return 1
  xdotool windowactivate --sync "$opened" 2>/dev/null
}
