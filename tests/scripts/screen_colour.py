#!/usr/bin/env python3
"""Finds a colour on the screen, as a person looking for a tile would.

Usage: screen_colour.py SCREENSHOT.png HEX [--top | --left | --right] [--min-pixels N] [--box]
Prints the centre "x y" of the chosen patch of that colour (each channel
within 3 of it), or with --box its bounding box "x0 y0 x1 y1" (x1 and y1
one past its edge), or exits 1 when there is none. Patches are the connected
regions of at least --min-pixels pixels (default 80); --left (default)
picks the leftmost, --right the rightmost, --top the topmost.
"""
import subprocess
import sys

import numpy
from scipy import ndimage


def main():
    path, colour = sys.argv[1], sys.argv[2].lstrip('#')
    order = 'top' if '--top' in sys.argv else 'right' if '--right' in sys.argv else 'left'
    minimum = 80
    if '--min-pixels' in sys.argv:
        minimum = int(sys.argv[sys.argv.index('--min-pixels') + 1])
    size = subprocess.run(['identify', '-format', '%w %h', path], capture_output=True, text=True, check=True)
    width, height = map(int, size.stdout.split())
    raw = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout
    pixels = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(height, width, 3).astype(int)
    want = numpy.array([int(colour[i:i + 2], 16) for i in (0, 2, 4)])
    mask = (numpy.abs(pixels - want) <= 3).all(axis=2)
    labels, count = ndimage.label(mask)
    patches = []
    for index, box in enumerate(ndimage.find_objects(labels), start=1):
        area = int((labels[box] == index).sum())
        if area < minimum:
            continue
        ys, xs = box
        patches.append(((ys.start + ys.stop) // 2, (xs.start + xs.stop) // 2, xs.start, ys.start, xs.stop, ys.stop))
    if not patches:
        return 1
    keys = {'top': lambda p: (p[0], p[1]), 'left': lambda p: (p[1], p[0]), 'right': lambda p: (-p[1], p[0])}
    y, x, *bounds = min(patches, key=keys[order])
    print(*bounds) if '--box' in sys.argv else print(x, y)
    return 0


if __name__ == '__main__':
    sys.exit(main())
