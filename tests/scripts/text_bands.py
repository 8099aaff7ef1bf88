#!/usr/bin/env python3
"""Finds the lines of text in a strip of a screenshot, as an eye scanning a list would.

Usage: text_bands.py SCREENSHOT.png X0 X1 Y0 Y1
Prints the centre y of each run of pixel rows, between Y0 and Y1, that hold
ink in the columns X0 to X1: pixels that stand at least 60 (of 255) of
luminance from the strip's commonest shade (its ground). Runs closer than
3 rows join; runs of fewer than 5 rows (a fill's edge) are left out.
"""
import subprocess
import sys

import numpy


def main():
    path = sys.argv[1]
    x0, x1, y0, y1 = (int(v) for v in sys.argv[2:6])
    size = subprocess.run(['identify', '-format', '%w %h', path], capture_output=True, text=True, check=True)
    width, height = map(int, size.stdout.split())
    raw = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout
    pixels = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(height, width, 3).astype(int)
    strip = pixels[max(0, y0):min(height, y1), max(0, x0):min(width, x1)]
    luminance = strip @ numpy.array([299, 587, 114]) // 1000
    values, counts = numpy.unique(luminance, return_counts=True)
    ground = values[counts.argmax()]
    inked = (numpy.abs(luminance - ground) >= 60).any(axis=1)
    bands, start, gap = [], None, 0
    for y, ink in enumerate(list(inked) + [False] * 3):
        if ink:
            if start is None:
                start = y
            end, gap = y, 0
        elif start is not None:
            gap += 1
            if gap >= 3:
                if end - start + 1 >= 5:
                    bands.append((start + end) // 2 + max(0, y0))
                start = None
    print('\n'.join(str(b) for b in bands))


main()
