# Screenshots and what is seen in them.
# Sourced through lib.sh, with the rest of the checks' helpers.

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
# Waits until the window's picture holds still: drawn after it came to the
# front or changed size, before the check reads its place or clicks in it.
settled() { settled_picture "$1" "$root/settled.ppm"; } # settled WINDOW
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
import sys
from screenshot_pixels import load
w, h, px = load(sys.argv[1])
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
# A settled screenshot into the artifacts: shot NAME saves
# $shot_prefix-NAME.png of the window whose id is in the variable that
# $shot_window names (the whole screen when it names none).
shot() {
  local window_id=root
  [ -n "${shot_window:-}" ] && window_id="${!shot_window}"
  settled_shot "$window_id" "$artifacts/${shot_prefix:?set shot_prefix}-$1.png"
}
