#!/usr/bin/env bash
# Whole-program check: a PNG of 4 MB that declares 32,000 x 32,000 pixels
# (16 GB of pixels once inflated, which take the decoder many seconds even
# read scaled down), held on the clipboard by another program, pasted into
# the extraction sheet with Ctrl+V and, while it is decoded, dropped with
# Escape: the program stops working on it (a second later it spends next
# to no processor time), and goes on to take a small picture pasted after.
# Usage: extract_huge_picture.sh <path of tessik>
# Exit code 77 means skipped (no display, tools or window manager).
set -uo pipefail

tessik="${1:?usage: extract_huge_picture.sh <path of tessik>}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
begin_window_check xdotool xclip convert python3
before_cleanup() { [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null; }

huge="$root/huge.png"
python3 - "$huge" 32000 <<'PY' || { fail "the huge PNG was not made"; exit 1; }
import struct, sys, zlib
# Transparent black, 8-bit RGBA: every byte of the image data is zero. One
# piece of zeros deflated and flushed whole deflates the same every time, so
# the stream is that piece repeated (zlib would take many seconds over all).
path, side = sys.argv[1], int(sys.argv[2])
row = 1 + 4 * side  # a filter byte before each row
rows = (8 << 20) // row
deflate = zlib.compressobj(9)
first = deflate.compress(b"\0" * (row * rows)) + deflate.flush(zlib.Z_FULL_FLUSH)
again = deflate.compress(b"\0" * (row * rows)) + deflate.flush(zlib.Z_FULL_FLUSH)
pieces, rest = divmod(side, rows)
stream = [first] + [again] * (pieces - 1)
if rest:
    stream.append(deflate.compress(b"\0" * (row * rest)) + deflate.flush(zlib.Z_FULL_FLUSH))
stream.append(b"\x03\x00")  # an empty last block
stream.append(struct.pack(">I", ((row * side) % 65521) << 16 | 1))  # Adler-32 of zeros
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
              + chunk(b"IDAT", b"".join(stream)) + chunk(b"IEND", b""))
PY
echo "the PNG is $(stat -c %s "$huge") bytes"
small="$root/bands.png"
convert -size 100x120 xc:'#d62828' xc:'#1d4ed8' xc:'#15a34a' +append "$small" || fail "convert made no image"

start_app_with_starter_palette

# The program's processor time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
tick=$(getconf CLK_TCK)
no_sheet() { ! titled "New Palette" >/dev/null; }
open_sheet() {
  open_extract_sheet
  xdotool windowactivate --sync "$sheet" 2>/dev/null
  wait_for 5 sheet_active || fail "the sheet did not become active"
}
# The decode is under way once the program has spent half a second of
# processor time since the paste (an idle program spends next to none).
busy_since() { [ $(($(cpu_ticks) - $1)) -ge $((tick / 2)) ]; }

open_sheet
put_on_clipboard image/png "$huge" || fail "the huge PNG is not on the clipboard"
from="$(cpu_ticks)"
xdotool key --clearmodifiers ctrl+v
wait_for 30 busy_since "$from" || fail "the pasted PNG was not being decoded"
xdotool key --clearmodifiers Escape
wait_for 5 no_sheet || fail "Escape did not close the sheet"
# The decode reads on every few milliseconds, and stops at its next read.
sleep 1
from="$(cpu_ticks)"
sleep 1
spent=$(($(cpu_ticks) - from))
echo "processor time in the second after: $spent ticks of $tick"
[ "$spent" -le $((tick / 5)) ] || fail "the program went on decoding after Escape ($spent ticks in a second)"
still_alive "after Escape during the decode"

# A small picture pasted next is taken and makes its palette.
open_sheet
put_on_clipboard image/png "$small" || fail "the small PNG is not on the clipboard"
xdotool key --clearmodifiers ctrl+v
wait_for 20 sheet_created || fail "the small picture pasted after made no palette"
palette_of_bands "Pasted image" || fail "the new palette is not the small picture's colours"

quit_app
finish "huge picture"
