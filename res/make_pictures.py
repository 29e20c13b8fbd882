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

# --- The destination dialog's pictures -------------------------------------------------------

BG_WIDTH, BG_HEIGHT = 506, 250
PANEL_X, PANEL_Y, PANEL_WIDTH, PANEL_HEIGHT = 28, 159, 349, 67

# A 5 by 7 font for the labels, one string of rows per glyph ("#" set).
GLYPHS = {
    "A": ".###.#...##...#######...##...##...#", "C": ".#####....#....#....#....#.....####",
    "E": "######....####.#....#....#....#####", "F": "######....####.#....#....#....#....",
    "P": "####.#...##...#####.#....#....#....", "a": "...........###.....#.#####...#.####",
    "b": "#....#....####.#...##...##...#####.", "d": "....#....#.#####...##...##...#.####",
    "e": "...........###.#...######.....####.", "f": "..##..#...####..#....#....#....#...",
    "i": "..#.........##....#....#....#...###", "l": ".##....#....#....#....#....#...###.",
    "m": "..........##.#.#.#.##.#.##.#.##...#", "n": "..........####.#...##...##...##...#",
    "o": "...........###.#...##...##...#.###.", "p": "..........####.#...#####.#....#....", "c": "...........###.#....#....#.....###.",
    "r": "..........#.##.##...#....#....#....", "s": "...........#####.....###.....#####.",
    "t": ".#....#...####..#....#....#.....##.", "u": "..........#...##...##...##..##.##.#",
    "w": "..........#...##...##.#.##.#.#.#.#.", "0": ".###.#...##..###.#.###..##...#.###.",
    "1": "..#...##....#....#....#....#...###.", "2": ".###.#...#....#..##..#...#....#####",
    "3": ".###.#...#....#..##.....##...#.###.", "4": "...#...##..#.#.#..#.#####...#....#.",
    "5": "######....####.....#....##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "-": "...............###.................",
    "S": ".#####....#.....###.....#....#####.", "6": "..##..#...#....####.#...##...#.###.",
    " ": "." * 35,
}

# (text, x, y) in background pixels; radio buttons and check boxes carry no text of their own.
LABELS = [
    ("E-mail", 66, 52), ("File", 66, 76), ("300 dpi", 206, 52), ("75 dpi", 206, 76),
    ("Colour", 343, 52), ("Append", 343, 76),
]
# The password area is tighter: its labels are drawn at the font's own size.
SMALL_LABELS = [("Password", 40, 175), ("Confirm", 218, 175), ("40-bit", 199, 210), ("128-bit", 254, 210),
                ("AES-256", 309, 210)]


def draw_text(pixels, width, height, text, x0, y0, colour, scale=2):
    x = x0
    for ch in text:
        rows = GLYPHS.get(ch, GLYPHS[" "]).ljust(35, ".")
        for gy in range(7):
            for gx in range(5):
                if rows[gy * 5 + gx] != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px, py = x + gx * scale + dx, y0 + gy * scale + dy
                        if 0 <= px < width and 0 <= py < height:
                            pixels[py][px] = colour
        x += 6 * scale


def write_bmp(path, pixels):
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    rows = []
    for row in reversed(pixels):  # bottom-up
        data = bytearray()
        for r, g, b in row:
            data += bytes((b, g, r))
        data += bytes(stride - len(data))
        rows.append(bytes(data))
    body = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(body), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + body)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


NAVY, TEAL, PAPER, INK, RIM = (18, 38, 92), (24, 96, 128), (236, 240, 246), (18, 30, 60), (200, 212, 232)


def background_pixels():
    pixels = []
    for y in range(BG_HEIGHT):
        base = mix(NAVY, TEAL, y / (BG_HEIGHT - 1))
        pixels.append([base] * BG_WIDTH)
    def box(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                pixels[y][x] = colour
    box(40, 42, 480, 98, PAPER)       # the choices
    box(36, 122, 480, 160, RIM)       # the name and its buttons
    box(PANEL_X, PANEL_Y, PANEL_X + PANEL_WIDTH, PANEL_Y + PANEL_HEIGHT, PAPER)
    for y in range(8, 30):            # a title band
        for x in range(20, 300):
            pixels[y][x] = mix(pixels[y][x], (255, 255, 255), 0.08)
    draw_text(pixels, BG_WIDTH, BG_HEIGHT, "Pellacor", 28, 12, PAPER)
    for text, x, y in LABELS:
        draw_text(pixels, BG_WIDTH, BG_HEIGHT, text, x, y, INK)
    return pixels


# Button faces, one frame per state side by side: normal, hot, pressed, disabled, focused.
FACE_COLOURS = [
    ((52, 104, 182), (26, 62, 128), (16, 36, 84)),
    ((82, 140, 222), (40, 90, 170), (16, 36, 84)),
    ((20, 48, 104), (36, 78, 150), (10, 24, 60)),
    ((196, 200, 208), (168, 172, 182), (140, 144, 154)),
    ((52, 104, 182), (26, 62, 128), (246, 196, 64)),
]


def button_faces(width, height):
    pixels = [[None] * (width * len(FACE_COLOURS)) for _ in range(height)]
    for index, (top, bottom, rim) in enumerate(FACE_COLOURS):
        for y in range(height):
            for x in range(width):
                edge = x == 0 or y == 0 or x == width - 1 or y == height - 1
                pixels[y][index * width + x] = rim if edge else mix(top, bottom, y / (height - 1))
    return pixels


def write_destination_pictures(outdir):
    pixels = background_pixels()
    write_bmp(f"{outdir}/destination_background.bmp", pixels)
    # The password panel is the same region of the background, so the two line up.
    # The password area's labels are only on the panel, which imaging hides with its controls.
    panel = [row[PANEL_X:PANEL_X + PANEL_WIDTH] for row in pixels[PANEL_Y:PANEL_Y + PANEL_HEIGHT]]
    for text, x, y in SMALL_LABELS:
        draw_text(panel, PANEL_WIDTH, PANEL_HEIGHT, text, x - PANEL_X, y - PANEL_Y, INK, scale=1)
    write_bmp(f"{outdir}/password_panel.bmp", panel)
    write_bmp(f"{outdir}/button_faces.bmp", button_faces(75, 26))
    write_bmp(f"{outdir}/small_button_faces.bmp", button_faces(19, 14))


# The hand over the dialog's body: "#" outline, "o" white inside, hot spot at the fingertip.
HAND = [
    "....##..........",
    "...#oo#.........",
    "...#oo#.........",
    "...#oo#.........",
    "...#oo###.......",
    "...#oo#oo###....",
    "...#oo#oo#oo##..",
    "##.#oo#oo#oo#o#.",
    "#o##oooooooo#o#.",
    "#oo#ooooooooooo#",
    ".#ooooooooooooo#",
    "..#oooooooooooo#",
    "..#ooooooooooo#.",
    "...#oooooooooo#.",
    "...#ooooooooo#..",
    "....#oooooooo#..",
    "....##########..",
]


def write_cursor(path):
    size = 32
    xor_rows, and_rows = [], []
    for y in reversed(range(size)):
        row = HAND[y] if y < len(HAND) else ""
        xor_bits, and_bits = 0, (1 << 32) - 1
        for x, mark in enumerate(row):
            bit = 1 << (31 - x)
            if mark in "#o":
                and_bits &= ~bit
            if mark == "o":
                xor_bits |= bit
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    colours = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + colours + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 5, 0, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def riff_list(kind, fourcc, data):
    return kind + struct.pack("<I", len(data) + 4) + fourcc + data


def write_animation(path, frames=12, width=240, height=36):
    """An uncompressed 8-bit AVI: a page travelling into a document, in a loop."""
    palette = bytearray(256 * 4)
    colours = {0: (255, 0, 255), 1: PAPER, 2: INK, 3: (40, 140, 200)}
    for index, (r, g, b) in colours.items():
        palette[index * 4:index * 4 + 4] = bytes((b, g, r, 0))
    stride = (width + 3) & ~3
    frame_data = []
    for f in range(frames):
        rows = [[0] * width for _ in range(height)]
        def rect(x0, y0, x1, y1, c):
            for y in range(max(y0, 0), min(y1, height)):
                for x in range(max(x0, 0), min(x1, width)):
                    rows[y][x] = c
        rect(196, 2, 226, 34, 2)  # the document
        rect(198, 4, 224, 32, 1)
        for line in range(4):
            rect(202, 9 + line * 6, 220, 11 + line * 6, 3)
        px = 8 + f * 15           # the page on its way
        rect(px, 6, px + 22, 32, 3)
        rect(px + 2, 8, px + 20, 30, 1)
        body = b"".join(bytes(r) + bytes(stride - width) for r in reversed(rows))
        frame_data.append(body)
    frame_size = len(frame_data[0])
    usec = 100000
    avih = struct.pack("<IIIIIIIIII4I", usec, frame_size * 10, 0, 0x10, frames, 0, 1, frame_size,
                       width, height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, 10, 0, frames,
                       frame_size, 0xFFFFFFFF, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, frame_size, 0, 0, 256, 0) + bytes(palette)
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) +
                     riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_body = b""
    index = b""
    offset = 4
    for data in frame_data:
        index += struct.pack("<4sIII", b"00db", 0x10, offset, len(data))
        c = chunk(b"00db", data)
        movi_body += c
        offset += len(c)
    movi = riff_list(b"LIST", b"movi", movi_body)
    avi = riff_list(b"RIFF", b"AVI ", hdrl + movi + chunk(b"idx1", index))
    with open(path, "wb") as f:
        f.write(avi)


if __name__ == "__main__":
    outdir = sys.argv[1] if len(sys.argv) > 1 else "."
    write_icon(f"{outdir}/pellacor.ico")
    write_destination_pictures(outdir)
    write_cursor(f"{outdir}/hand.cur")
    write_animation(f"{outdir}/progress.avi")
