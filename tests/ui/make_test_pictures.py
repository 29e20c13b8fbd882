#!/usr/bin/env python3
"""Makes the skinned test dialog's pictures: a 506 by 250, 24-bit background and a 32 by 32 cursor.

The background has solid areas that tests read back: a dark blue field, a cream band across the
top (rows 0-59) and a green square at x 200-259, y 120-179 (top-down coordinates).

Usage: make_test_pictures.py OUTDIR
"""
import os
import struct
import sys

# The program's own picture script writes bitmaps the same way (no cache left in the source tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res"))
from make_pictures import write_bmp  # noqa: E402

WIDTH, HEIGHT = 506, 250


def background_pixel(x, y):
    """(r, g, b) of the picture at (x, y), y counted from the top."""
    if y < 60:
        return (243, 226, 165)
    if 200 <= x < 260 and 120 <= y < 180:
        return (0, 160, 60)
    # A quiet field with a rim so the rounded corners show in a screenshot.
    if x < 4 or y >= HEIGHT - 4 or x >= WIDTH - 4:
        return (200, 200, 220)
    return (20, 40, 110)


def write_background(path):
    write_bmp(path, [[background_pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)])


def write_cursor(path):
    """A monochrome pointing-hand-like blob: a filled disc with a short stem, hot spot on top."""
    size = 32
    xor_rows, and_rows = [], []
    for y in reversed(range(size)):
        xor_bits, and_bits = 0, 0
        for x in range(size):
            disc = (x - 12) ** 2 + (y - 20) ** 2 <= 64
            stem = 9 <= x <= 14 and 1 <= y <= 14
            inside = disc or stem
            edge = inside and not ((x - 12) ** 2 + (y - 20) ** 2 <= 42 or (10 <= x <= 13 and 2 <= y <= 14))
            bit = 1 << (31 - x)
            if not inside:
                and_bits |= bit  # transparent
            elif not edge:
                xor_bits |= bit  # white inside, black outline
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    image = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    image += bytes((0, 0, 0, 0, 255, 255, 255, 0)) + b"".join(xor_rows) + b"".join(and_rows)
    header = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 11, 1, len(image), 22)
    with open(path, "wb") as f:
        f.write(header + image)


if __name__ == "__main__":
    outdir = sys.argv[1] if len(sys.argv) > 1 else "."
    write_background(f"{outdir}/skin_test.bmp")
    write_cursor(f"{outdir}/skin_hand.cur")
