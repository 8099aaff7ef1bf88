# The program's windows as the window manager shows them: the tray icon and its host, the library window, the popover, sheets, notices, menus.
# Sourced through lib.sh, with the rest of the checks' helpers.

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
# The app's notices: its windows titled Tessik other than the library window.
notices() {
  local w library="" kept="$window"
  library_window && library="$window"
  window="$kept"
  for w in $(named_windows "$app_pid" '^Tessik$'); do [ "$w" = "$library" ] || echo "$w"; done
}
# The app's first notice into `notice`; false while there is none.
find_notice() { notice="$(notices | head -n 1)"; [ -n "$notice" ]; }
# Answers each of the app's notices with Return, each gone before the next.
close_notices() {
  local w
  notice_closed() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
  for w in $(notices); do
    xdotool windowactivate --sync "$w" 2>/dev/null && xdotool key Return
    wait_for 5 notice_closed "$w" || fail "a notice stayed after Return"
  done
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
sheet_gone() { ! find_sheet export; } # no export sheet shown
overlays_up() { [ "$(overlay_count)" -ge 1 ]; }
overlays_gone() { [ "$(overlay_count)" -eq 0 ]; }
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
