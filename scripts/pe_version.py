#!/usr/bin/env python3
"""Prints the file version that a Windows program's or library's version resource carries.

Usage: pe_version.py FILE [--all]
  FILE          prints "MAJOR.MINOR.PATCH" (the release's version: the fourth field is always 0)
  FILE --all    prints all four fields
Exits 1 when the file carries no version resource.
"""
import struct
import sys

# The resource's root block: three 16-bit fields, the key "VS_VERSION_INFO", padding to 32 bits,
# then VS_FIXEDFILEINFO: its signature, its structure version, the file version as two 32-bit
# numbers (most significant first). The key is looked for, not the signature alone, which a
# program that reads version resources carries as a constant in its code.
KEY = "VS_VERSION_INFO\0".encode("utf-16-le")
SIGNATURE = 0xFEEF04BD


def file_version(data):
    at = data.find(KEY)
    while at >= 6:
        start = at - 6
        fixed = start + ((6 + len(KEY) + 3) & ~3)
        if fixed + 16 <= len(data) and struct.unpack_from("<I", data, fixed)[0] == SIGNATURE:
            ms, ls = struct.unpack_from("<II", data, fixed + 8)
            return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        at = data.find(KEY, at + 1)
    return None


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        version = file_version(f.read())
    if version is None:
        sys.exit(f"{sys.argv[1]}: no version resource")
    fields = version if "--all" in sys.argv[2:] else version[:3]
    print(".".join(str(v) for v in fields))
