#!/usr/bin/env python3
"""Writes page images as a printer driver renders them: 24-bit BMP, Letter at 75 dpi.

Usage: sample_pages.py OUTDIR COUNT
"""
import struct
import sys


def page(number, width=638, height=825):
    row_size = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        row = bytearray(b"\xff" * (width * 3))
        top = height - 1 - y
        if 60 <= top < 100 + number * 10:
            for x in range(60, width - 60):
                row[x * 3:x * 3 + 3] = bytes((160, 60, 20))
        elif top % 24 < 3 and 140 <= top < height - 80:
            for x in range(60, width - 60 - (top * 7 % 200)):
                row[x * 3:x * 3 + 3] = b"\x00\x00\x00"
        rows.append(bytes(row) + b"\x00" * (row_size - width * 3))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2953, 2953, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


if __name__ == "__main__":
    outdir, count = sys.argv[1], int(sys.argv[2])
    for n in range(1, count + 1):
        with open(f"{outdir}/page{n}.bmp", "wb") as f:
            f.write(page(n))
