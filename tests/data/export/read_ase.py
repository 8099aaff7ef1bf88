#!/usr/bin/env python3
"""Reads an Adobe Swatch Exchange file and prints its blocks as JSON.

Written from the file format alone: a 12-byte header ("ASEF", major and
minor version, block count), then blocks of a 2-byte type and a 4-byte
content length, all big-endian. Names are a 2-byte count of UTF-16 units
(terminator included), the big-endian units and a zero terminator. Colour
components are printed as the hex of their big-endian float32 bytes so they
compare exactly. Exits non-zero on any inconsistency.
"""
import json
import struct
import sys


def fail(message):
    sys.stderr.write("read_ase: " + message + "\n")
    sys.exit(1)


def read_name(content, offset):
    if offset + 2 > len(content):
        fail("name length past the end")
    (count,) = struct.unpack_from(">H", content, offset)
    offset += 2
    end = offset + 2 * count
    if count < 1 or end > len(content):
        fail("bad name length %d" % count)
    raw = content[offset:end]
    if raw[-2:] != b"\x00\x00":
        fail("name without terminator")
    return raw[:-2].decode("utf-16-be"), end


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) < 12 or data[:4] != b"ASEF":
        fail("no ASEF signature")
    major, minor, count = struct.unpack_from(">HHI", data, 4)
    offset = 12
    blocks = []
    depth = 0
    for _ in range(count):
        if offset + 6 > len(data):
            fail("block header past the end")
        kind, length = struct.unpack_from(">HI", data, offset)
        offset += 6
        content = data[offset:offset + length]
        if len(content) != length:
            fail("block content past the end")
        offset += length
        if kind == 0xC001:
            name, used = read_name(content, 0)
            if used != length:
                fail("group start length mismatch")
            blocks.append({"type": "groupStart", "name": name})
            depth += 1
        elif kind == 0xC002:
            if length != 0:
                fail("group end with content")
            if depth == 0:
                fail("group end without start")
            depth -= 1
            blocks.append({"type": "groupEnd"})
        elif kind == 0x0001:
            name, used = read_name(content, 0)
            model = content[used:used + 4].decode("ascii")
            if model != "RGB ":
                fail("unexpected model %r" % model)
            values = [content[used + 4 + 4 * i:used + 8 + 4 * i].hex() for i in range(3)]
            for v in values:
                f = struct.unpack(">f", bytes.fromhex(v))[0]
                if not 0.0 <= f <= 1.0:
                    fail("component out of range")
            (color_type,) = struct.unpack_from(">H", content, used + 16)
            if used + 18 != length:
                fail("colour entry length mismatch")
            blocks.append({"type": "color", "name": name, "model": model,
                           "values": values, "colorType": color_type})
        else:
            fail("unknown block type %04x" % kind)
    if offset != len(data):
        fail("trailing bytes")
    if depth != 0:
        fail("unbalanced groups")
    json.dump({"version": [major, minor], "blocks": blocks}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
