"""What the whole-program checks read of the palettes the app under test wrote.

lib.sh puts this folder on PYTHONPATH, so a check's inline Python says
`from palettes import named, hexes`.
"""
import json
import pathlib
import uuid


def named(folder, name):
    """The palette called `name` in the palettes folder; fails naming the ones there."""
    palettes = [json.loads(p.read_text()) for p in pathlib.Path(folder).glob("*.json")]
    made = [p for p in palettes if p.get("name") == name]
    assert made, [p.get("name") for p in palettes]
    return made[0]


def hexes(palette):
    """Its swatches as the "rrggbb" a user sees: sRGB-encoded and clipped."""
    def encoded(v):
        v = max(0.0, min(1.0, v))
        return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return ["%02x%02x%02x" % tuple(round(encoded(s["color"][k]) * 255) for k in ("lr", "lg", "lb"))
            for s in palette["swatches"]]


# The three bands of clear colours the image checks draw with ImageMagick.
BANDS = [(0xd6, 0x28, 0x28), (0x1d, 0x4e, 0xd8), (0x15, 0xa3, 0x4a)]


def near_bands(colours):
    """At least two colours, each close to one of the bands."""
    def near(h):
        rgb = tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
        return any(sum(abs(a - b) for a, b in zip(rgb, band)) < 40 for band in BANDS)
    return len(colours) >= 2 and all(near(h) for h in colours)


# Building palette files as the program writes them, for checks that start
# from a library on disk.
def colour(hexa):
    """The stored form of an sRGB "rrggbb": linear components."""
    lin = lambda v: (v / 12.92) if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hexa[i:i + 2], 16) / 255 for i in (0, 2, 4))
    return linear(lin(r), lin(g), lin(b))


def linear(lr, lg, lb):
    """The stored form of a colour given by its linear components."""
    return {"lr": lr, "lg": lg, "lb": lb, "alpha": 1, "source": "sRGB"}


def swatch(hexa, name="", **fields):
    """A swatch of an sRGB "rrggbb", or of a stored colour (from `colour` or
    `linear`); `fields` replace its other fields (id, note, createdAt)."""
    return dict({"id": str(uuid.uuid4()).upper(), "color": colour(hexa) if isinstance(hexa, str) else hexa,
                 "name": name, "note": "", "createdAt": "2025-01-01T00:00:00Z"}, **fields)


def palette(pid, name, swatches, children=(), **fields):
    """A palette; `fields` replace its other fields (note, createdAt, updatedAt)."""
    return dict({"id": pid, "name": name, "note": "", "swatches": swatches, "children": list(children),
                 "createdAt": "2025-01-01T00:00:00Z", "updatedAt": "2025-01-01T00:00:00Z"}, **fields)


def new_id():
    """A fresh palette or swatch id as the program writes it."""
    return str(uuid.uuid4()).upper()


def write(folder, *palettes):
    """Each palette into `folder` as <id>.json, as the library keeps them."""
    for p in palettes:
        pathlib.Path(folder, p["id"] + ".json").write_text(json.dumps(p))
