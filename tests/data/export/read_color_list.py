#!/usr/bin/env python3
"""Reads a colour list file (a classic typed-stream archive) and prints it
as JSON: the stream header, the classes met with their versions, and the
list's entries (key, colour kind, components). Written from the format's
description, independently of the writer it checks; the test runs it."""
import json
import struct
import sys

TAG_INT16, TAG_INT32, TAG_FLOAT, TAG_NEW, TAG_NIL, TAG_END = -127, -126, -125, -124, -123, -122
FIRST_REFERENCE = -110


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.strings = []
        self.objects = []
        self.classes = {}

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("truncated at %d" % self.pos)
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def head(self):
        return struct.unpack("b", self.take(1))[0]

    def integer_after(self, head):
        if head == TAG_INT16:
            return struct.unpack("<h", self.take(2))[0]
        if head == TAG_INT32:
            return struct.unpack("<i", self.take(4))[0]
        if head < FIRST_REFERENCE:
            raise ValueError("tag %d where an integer belongs" % head)
        return head

    def integer(self):
        return self.integer_after(self.head())

    def floating(self):
        head = self.head()
        if head == TAG_FLOAT:
            return struct.unpack("<f", self.take(4))[0]
        return float(self.integer_after(head))

    def counted_bytes(self):
        return self.take(self.integer())

    def shared_string(self):
        head = self.head()
        if head == TAG_NEW:
            text = self.counted_bytes()
            self.strings.append(text)
            return text
        if head == TAG_NIL:
            return None
        return self.strings[self.integer_after(head) - FIRST_REFERENCE]

    def class_chain(self):
        head = self.head()
        if head == TAG_NIL:
            return []
        if head != TAG_NEW:
            return self.objects[self.integer_after(head) - FIRST_REFERENCE]
        slot = len(self.objects)
        self.objects.append(None)
        name = self.shared_string().decode()
        version = self.integer()
        self.classes.setdefault(name, version)
        chain = [name] + self.class_chain()
        self.objects[slot] = chain
        return chain

    def object(self):
        head = self.head()
        if head == TAG_NIL:
            return None
        if head != TAG_NEW:
            return self.objects[self.integer_after(head) - FIRST_REFERENCE]
        slot = len(self.objects)
        self.objects.append(None)
        chain = self.class_chain()
        fields = []
        while self.data[self.pos] != (TAG_END & 0xFF):
            fields.extend(self.values())
        self.pos += 1
        value = {"class": chain, "fields": fields}
        self.objects[slot] = value
        return value

    def values(self):
        types = self.shared_string().decode()
        out = []
        for t in types:
            if t in "iIsSlLqQ":
                out.append(self.integer())
            elif t in "cC":
                out.append(struct.unpack("b" if t == "c" else "B", self.take(1))[0])
            elif t in "fd":
                out.append(self.floating())
            elif t == "@":
                out.append(self.object())
            elif t == "+":
                out.append(self.counted_bytes().decode("utf-8"))
            else:
                raise ValueError("type %r not expected in a colour list" % t)
        return out


def read(data):
    r = Reader(data)
    version = r.take(1)[0]
    signature = r.counted_bytes().decode()
    system = r.integer()
    (count,) = r.values()
    entries = []
    for _ in range(count):
        key, color = r.values()
        assert key["class"][0] == "NSString" and color["class"][0] == "NSColor"
        kind, *components = color["fields"]
        entries.append({"key": key["fields"][0], "kind": kind,
                        "components": components,
                        "negativeZero": [c == 0 and struct.pack("<f", c)[3] == 0x80 for c in components]})
    if r.pos != len(data):
        raise ValueError("%d bytes left over" % (len(data) - r.pos))
    return {"version": version, "signature": signature, "system": system,
            "classes": r.classes, "entries": entries}


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        print(json.dumps(read(f.read())))
