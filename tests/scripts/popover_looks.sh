#!/usr/bin/env bash
# The tray popover as a person sees it, light and dark: a pick of the
# popover's own grey between two others keeps an edge in the history strip,
# and the "Copy as" menu, with fifty custom formats, the last named in 70
# characters, opens as one column beside its button, about as wide as the
# popover and at most about half the screen high. Saves screenshots of both.
# Usage: popover_looks.sh <path of tessik> <folder for screenshots>
# Exit code 77 means skipped (no display or a missing tool).
set -uo pipefail

tessik="${1:?usage: popover_looks.sh <path of tessik> <artifact folder>}"
artifacts="${2:?usage: popover_looks.sh <path of tessik> <artifact folder>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_tray_check python3 xdotool xwininfo import convert
artifacts="$2"
mkdir -p "$artifacts"
TESSIK_BRIDGE_PORT="$(free_port)"
export TESSIK_BRIDGE_PORT
read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
long_name="Brand tokens for the marketing site, print and the mobile apps, second"

# The strip's middle chip (the grey one between red and blue) in a
# screenshot of the popover: "ok" when its top and bottom rows stand out
# from its middle, else what was found.
cat >"$root/chip_edge.py" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(maxsplit=4)[1:3])
px = data[len(data) - w * h * 3:]
at = lambda x, y: px[(y * w + x) * 3:(y * w + x) * 3 + 3]
red = lambda p: p[0] > 150 and p[1] < 110 and p[2] < 110
blue = lambda p: p[2] > 150 and p[0] < 110 and p[1] < 130
# The strip's rows: red and blue side by side (the current colour's tile above is red alone).
rows = [y for y in range(h) if sum(red(at(x, y)) for x in range(w)) >= 6 and sum(blue(at(x, y)) for x in range(w)) >= 6]
if not rows:
    sys.exit("no strip of red and blue chips")
top, bottom = rows[0], rows[-1]
mid = (top + bottom) // 2
reds = [x for x in range(w) if red(at(x, mid))]
blues = [x for x in range(w) if blue(at(x, mid))]
if not blues:
    sys.exit("no blue chip")
gx = (max(reds) + min(blues)) // 2
light = lambda p: (max(p) + min(p)) / 2
inside = at(gx, mid)
for y in (top, bottom):
    if abs(light(at(gx, y)) - light(inside)) < 20:
        sys.exit("grey chip at x %d: row %d %s, middle %s" % (gx, y, list(at(gx, y)), list(inside)))
# Where the Copy as button is: the first run of a dozen rows or more under
# the strip that differ from the popover's ground, left of the button's label.
ground = at(40, bottom + 4)
run = 0
for y in range(bottom + 4, h):
    p = at(40, y)
    run = run + 1 if max(abs(p[k] - ground[k]) for k in range(3)) > 3 else 0
    if run >= 12:
        print("ok", y - 6)
        break
else:
    print("ok", -1)
PY

for appearance in light dark; do
  case "$appearance" in light) grey="#EFEFEF" ;; dark) grey="#2D2D2D" ;; esac
  printf '{"hasCompletedOnboarding":{"boolean":true},"migratedBundleID":{"boolean":true},"seededSevrantaPalette":{"boolean":true},"figmaBridge":{"boolean":true},"appearance":{"text":"%s"}}\n' \
    "$appearance" >"$prefs"
  rm -rf "$TESSIK_DATA_DIR"
  mkdir -p "$TESSIK_DATA_DIR"
  python3 - "$TESSIK_DATA_DIR/formats.json" "$long_name" <<'PY'
import json, sys
# Fifty custom formats, the long name last.
json.dump([{"id": "custom-%08d" % n, "name": "Custom format %02d" % n, "template": "cf%02d {hex}" % n,
            "isBuiltIn": False, "group": "Custom"} for n in range(1, 50)] +
          [{"id": "custom-0000000c", "name": sys.argv[2], "template": "{hex}", "isBuiltIn": False,
            "group": "Custom"}], open(sys.argv[1], "w"))
PY
  xdotool mousemove 640 400
  "$tessik" >"$root/app-$appearance.log" 2>&1 &
  app_pid=$!
  wait_for 20 bridge_up || { fail "$appearance: the bridge did not answer"; cat "$root/app-$appearance.log"; exit 1; }
  for hex in "#1E3CC8" "$grey" "#D21E1E"; do
    bridge POST /colors "{\"hex\": \"$hex\"}" >/dev/null || fail "$appearance: the bridge refused $hex"
  done
  wait_for 10 has_tray_icon && wait_for 10 icon_in_place || { fail "$appearance: no tray icon in place"; quit_app; continue; }
  read -r ix iy iw ih <<<"$(geometry "$(tray_icon "$app_pid")")"
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
  wait_for 5 popover_open || { fail "$appearance: a click on the tray icon opened no popover"; quit_app; continue; }
  read -r px py pw ph <<<"$(geometry "$(popover_of "$app_pid")")"
  shot="$artifacts/popover-grey-chip-$appearance.png"
  edged() {
    import -window root -crop "${pw}x${ph}+${px}+${py}" +repage "$shot" &&
      convert "$shot" -depth 8 "$root/popover.ppm" && verdict="$(python3 "$root/chip_edge.py" "$root/popover.ppm")"
  }
  verdict=""
  wait_for 5 edged || fail "$appearance: the grey chip has no edge: $(python3 "$root/chip_edge.py" "$root/popover.ppm" 2>&1) (see $shot)"

  # The Copy as button, then its menu: a new window of ours.
  button_y="${verdict#ok }"
  if [ -n "$button_y" ] && [ "$button_y" -gt 0 ]; then
    windows_before="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort)"
    xdotool mousemove $((px + pw / 2)) $((py + button_y)) click 1
    menu=""
    find_menu() {
      menu="$(comm -13 <(printf '%s\n' "$windows_before") <(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort) | head -n 1)"
      [ -n "$menu" ]
    }
    if wait_for 5 find_menu; then
      settled_shot root "$artifacts/popover-copy-as-menu-$appearance.png" # the menu's first frame
      read -r mx my mw mh <<<"$(geometry "$menu")"
      echo "$appearance: Copy as menu ${mw}x$mh at $mx,$my; popover ${pw}x$ph at $px,$py"
      [ "$mw" -le $((pw + 60)) ] || fail "$appearance: the Copy as menu is $mw wide"
      [ "$my" -ge 0 ] && [ $((my + mh)) -le "$screen_height" ] || fail "$appearance: the Copy as menu leaves the screen"
      # With fifty custom formats: at most about half the screen high, below (or above) its button.
      [ "$mh" -le $((screen_height / 2 + 24)) ] || fail "$appearance: the Copy as menu is $mh high"
      local_button=$((py + button_y))
      { [ "$my" -ge $((local_button - 2)) ] && [ "$my" -le $((local_button + 40)) ]; } ||
        { [ $((my + mh)) -le $((local_button + 2)) ] && [ $((my + mh)) -ge $((local_button - 40)) ]; } ||
        fail "$appearance: the Copy as menu at $my is not beside its button at $local_button"
      # End scrolls the menu to its last item, the long custom name.
      settled_picture "$menu" "$root/menu.ppm"
      xdotool key End
      wait_for 5 picture_differs "$menu" "$root/menu.ppm" || fail "$appearance: End did not move in the Copy as menu"
      settled_shot root "$artifacts/popover-copy-as-menu-end-$appearance.png"
      xdotool key Escape
    else
      fail "$appearance: a click on Copy as opened no menu"
    fi
  else
    fail "$appearance: no Copy as button found under the strip"
  fi
  quit_app "$appearance"
done

finish "popover looks"
