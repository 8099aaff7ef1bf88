"""A screenshot's pixels, as the checks' inline Python reads them.

load(png) gives (width, height, px) where px(x, y) is the pixel's (r, g, b)
bytes; array(png) gives the pixels as a height x width x 3 array of ints.
"""
import subprocess


def _read(png):
    size = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True, check=True)
    width, height = map(int, size.stdout.split())
    raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return width, height, raw


def load(png):
    width, height, raw = _read(png)

    def px(x, y):
        i = (y * width + x) * 3
        return raw[i:i + 3]

    return width, height, px


def array(png):
    import numpy
    width, height, raw = _read(png)
    return numpy.frombuffer(raw, dtype=numpy.uint8).reshape(height, width, 3).astype(int)
