#!/usr/bin/env python3
"""Whether boxes of a screenshot are all drawn differently, pixel for pixel.

Usage: all_differ.py SCREENSHOT.png "X0 Y0 X1 Y1" ...
Exits 0 when no two boxes are drawn alike and none is blank (one colour);
else says which and exits 1.
"""
import subprocess
import sys

import numpy

path, boxes = sys.argv[1], [tuple(map(int, b.split())) for b in sys.argv[2:]]
size = subprocess.run(['identify', '-format', '%w %h', path], capture_output=True, text=True, check=True)
width, height = map(int, size.stdout.split())
raw = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout
pixels = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(height, width, 3)
crops = [pixels[y0:y1, x0:x1] for x0, y0, x1, y1 in boxes]
alike = [(i, j) for i in range(len(crops)) for j in range(i + 1, len(crops))
         if crops[i].shape == crops[j].shape and (crops[i] == crops[j]).all()]
blank = [i for i, c in enumerate(crops) if c.size == 0 or (c == c.reshape(-1, 3)[0]).all()]
if alike or blank:
    sys.exit("drawn alike: %s; blank: %s" % (alike, blank))
