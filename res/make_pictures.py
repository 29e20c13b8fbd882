#!/usr/bin/env python3
"""Makes the program's pictures. Any pictures of the same sizes can replace them.

Usage: make_pictures.py OUTDIR
"""
import struct
import sys


def icon_image(size):
    """A 32-bit DIB for an icon: a page with a folded corner and a red band."""
    rows = []
    for y in range(size):
        row = b""
        for x in range(size):
            fold = x - (size * 2 // 3) > (size - 1 - y) - size // 3 + size // 3
            inside = size // 8 <= x < size - size // 8 and 0 <= y < size
            if not inside or (x > size * 2 // 3 and y > size * 2 // 3 and fold):
                row += bytes((0, 0, 0, 0))
            elif size // 3 <= y < size // 2:
                row += bytes((40, 40, 200, 255))  # BGRA: red band
            else:
                row += bytes((250, 250, 250, 255))
        rows.append(row)
    pixels = b"".join(reversed(rows))  # bottom-up
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def write_icon(path):
    images = [icon_image(32), icon_image(16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    outdir = sys.argv[1] if len(sys.argv) > 1 else "."
    write_icon(f"{outdir}/pellacor.ico")
