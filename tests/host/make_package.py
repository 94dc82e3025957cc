#!/usr/bin/env python3
"""Appends a report package to a copy of an executable.

usage: make_package.py EXE OUT NAME=TEXTFILE [NAME=TEXTFILE ...]

Each member is the named text file compressed with zlib; the index lists
"name|offset|size" per member, and the 88-byte trailer ends with the index length.
"""
import shutil
import struct
import sys
import zlib


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, out, members = argv[0], argv[1], argv[2:]
    shutil.copyfile(exe, out)
    shutil.copymode(exe, out)
    with open(out, "ab") as f:
        index = b""
        for spec in members:
            name, path = spec.split("=", 1)
            with open(path, "rb") as src:
                data = zlib.compress(src.read())
            offset = f.tell()
            f.write(data)
            index += b"%s|%d|%d\r\n" % (name.encode(), offset, len(data))
        f.write(index)
        f.write(b"\0" * 84 + struct.pack("<i", len(index)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
