# Keys, focus and the clipboard.
# Sourced through lib.sh, with the rest of the checks' helpers.

# Puts text on the clipboard and returns once the clipboard holds it: xclip
# takes the selection from its background child, which may come after the
# program under test copied something, and would then replace that.
set_clipboard() {
  printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1
  clipboard_holds() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
  wait_for 5 clipboard_holds "$1"
}
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active() { active_is "$window"; } # $window has the focus
other_active() { active_is "$(other_window)"; }
clipboard() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_has() { clipboard | grep -qi -- "$1"; }
# Keys typed as a person would, a little apart, so each is handled before the next.
keys() { xdotool key --delay 120 "$@"; }
