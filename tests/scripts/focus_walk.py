"""Where the focus went at each step of a Tab walk, read from screenshots.

Usage: focus_walk.py LEFT SHOT0 SHOT1 ... SHOTn (PPM pictures of one window,
SHOT0 before the first Tab, each next one after one more Tab).

A stop's place is where the picture changed both when the focus came to it
and when it left: the mark the control shows while it holds the focus. For
each stop 1..n-1 this prints "stop N: left top right bottom". Stops left of
LEFT (another column of the window) are not checked. The walk is over once a
place comes round again, and is then read from its topmost stop. It fails (exit 1, a line per fault) when a step
shows no change, when a change covers much of the window (it scrolled), or
when the focus goes against the reading order: from one stop to the next up
the window, or leftward along a line.
"""
import sys

import numpy as np


def picture(path):
    data = open(path, "rb").read()
    magic, w, h, top, rest = data.split(maxsplit=4)
    return np.frombuffer(rest[: int(w) * int(h) * 3], dtype=np.uint8).reshape(int(h), int(w), 3).astype(int)


def changed(a, b):
    return np.abs(a - b).max(axis=2) > 40


def main():
    left = int(sys.argv[1])
    shots = [picture(p) for p in sys.argv[2:]]
    steps = [changed(shots[i], shots[i - 1]) for i in range(1, len(shots))]
    faults, places, round_trip = [], [], False
    for n in range(1, len(shots) - 1):
        mark = steps[n - 1] & steps[n]
        ys, xs = np.nonzero(mark)
        if len(xs) == 0:
            faults.append(f"stop {n}: no mark found")
            places.append(None)
            continue
        place = (int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max()))
        h, w = mark.shape
        if (place[2] - place[0]) * (place[3] - place[1]) > w * h // 4:
            faults.append(f"stop {n}: the change covers much of the window {place} (did it scroll?)")
        print(f"stop {n}: {place[0]} {place[1]} {place[2]} {place[3]}")
        if any(p and all(abs(a - b) <= 2 for a, b in zip(p, place)) for p in places):
            print(f"stop {n}: round")
            round_trip = True
            break
        places.append(place)
    checked = [(n + 1, p) for n, p in enumerate(places) if p and p[0] >= left]
    # Once round, the walk is read from its topmost stop: going from the last
    # stop back to the first is where Tab is meant to go up.
    if round_trip and checked:
        first = min(range(len(checked)), key=lambda i: (checked[i][1][1], checked[i][1][0]))
        checked = checked[first:] + checked[:first]
    for (m, a), (n, b) in zip(checked, checked[1:]):
        up = b[3] < a[1]
        same_line = b[1] <= a[3] and a[1] <= b[3]
        if up or (same_line and b[0] < a[0]):
            faults.append(f"stop {m} -> stop {n} goes against the reading order: {a} -> {b}")
    for fault in faults:
        print("FAULT:", fault)
    print(f"{len(checked)} stops checked")
    sys.exit(1 if faults else 0)


main()
