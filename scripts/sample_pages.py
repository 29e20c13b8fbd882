#!/usr/bin/env python3
"""Writes page images as the printer driver renders them: 24-bit BMP at 300 dpi, Letter size,
each page a report page with a heading, paragraphs of text, a picture with its caption and a
page number. Python's standard library only.

Usage: sample_pages.py OUTDIR COUNT
"""
import math
import struct
import sys

WIDTH, HEIGHT, DPI = 2550, 3300, 300
WHITE, INK = b"\xff\xff\xff", b"\x20\x20\x20"

# 5 x 7 capitals, figures and signs, rows from the top.
FONT = {
    "A": ".###./#...#/#...#/#####/#...#/#...#/#...#", "B": "####./#...#/#...#/####./#...#/#...#/####.",
    "C": ".###./#...#/#..../#..../#..../#...#/.###.", "D": "####./#...#/#...#/#...#/#...#/#...#/####.",
    "E": "#####/#..../#..../####./#..../#..../#####", "F": "#####/#..../#..../####./#..../#..../#....",
    "G": ".###./#...#/#..../#.###/#...#/#...#/.####", "H": "#...#/#...#/#...#/#####/#...#/#...#/#...#",
    "I": ".###./..#../..#../..#../..#../..#../.###.", "J": "..###/...#./...#./...#./...#./#..#./.##..",
    "K": "#...#/#..#./#.#../##.../#.#../#..#./#...#", "L": "#..../#..../#..../#..../#..../#..../#####",
    "M": "#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#", "N": "#...#/#...#/##..#/#.#.#/#..##/#...#/#...#",
    "O": ".###./#...#/#...#/#...#/#...#/#...#/.###.", "P": "####./#...#/#...#/####./#..../#..../#....",
    "Q": ".###./#...#/#...#/#...#/#.#.#/#..#./.##.#", "R": "####./#...#/#...#/####./#.#../#..#./#...#",
    "S": ".####/#..../#..../.###./....#/....#/####.", "T": "#####/..#../..#../..#../..#../..#../..#..",
    "U": "#...#/#...#/#...#/#...#/#...#/#...#/.###.", "V": "#...#/#...#/#...#/#...#/#...#/.#.#./..#..",
    "W": "#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#.", "X": "#...#/#...#/.#.#./..#../.#.#./#...#/#...#",
    "Y": "#...#/#...#/.#.#./..#../..#../..#../..#..", "Z": "#####/....#/...#./..#../.#.../#..../#####",
    "0": ".###./#...#/#..##/#.#.#/##..#/#...#/.###.", "1": "..#../.##../..#../..#../..#../..#../.###.",
    "2": ".###./#...#/....#/...#./..#../.#.../#####", "3": "#####/...#./..#../...#./....#/#...#/.###.",
    "4": "...#./..##./.#.#./#..#./#####/...#./...#.", "5": "#####/#..../####./....#/....#/#...#/.###.",
    "6": "..##./.#.../#..../####./#...#/#...#/.###.", "7": "#####/....#/...#./..#../.#.../.#.../.#...",
    "8": ".###./#...#/#...#/.###./#...#/#...#/.###.", "9": ".###./#...#/#...#/.####/....#/...#./.##..",
    ".": "...../...../...../...../...../.##../.##..", ",": "...../...../...../...../.##../..#../.#...",
    ":": "...../.##../.##../...../.##../.##../.....", "-": "...../...../...../#####/...../...../.....",
    "%": "##..#/##..#/...#./..#../.#.../#..##/#..##", "(": "...#./..#../.#.../.#.../.#.../..#../...#.",
    ")": ".#.../..#../...#./...#./...#./..#../.#...", "/": "....#/....#/...#./..#../.#.../#..../#....",
    " ": "...../...../...../...../...../...../.....",
}

WORDS = ("the second quarter closed with higher orders from every region while costs of "
         "materials and freight stayed close to plan. deliveries reached 96.4% on time, "
         "returns fell to 1.2% and the new line of products added 14 customers. the board "
         "approved the budget for the coming year, with work on the east plant to start in "
         "march and the training of 40 new staff to follow. cash held at the end of june "
         "covered six months of running costs.").upper().split()


def glyph_rows(text, scale, colour):
    """The pixel rows (7 * scale of them) of one line of text, each as bytes."""
    out = []
    for row in range(7):
        dots = bytearray()
        for ch in text:
            bits = FONT.get(ch, FONT[" "]).split("/")[row]
            for b in bits + ".":
                dots += (colour if b == "#" else WHITE) * scale
        out.extend([bytes(dots)] * scale)
    return out


def paste(image, rows, left, top):
    for i, row in enumerate(rows):
        start = ((top + i) * WIDTH + left) * 3
        image[start:start + len(row)] = row


def paragraph(image, words, left, top, right, scale):
    """Flows the words between `left` and `right`; returns the row after the last line."""
    per_line = (right - left) // (6 * scale)
    line, y = "", top
    for w in words + [None]:
        if w is not None and len(line) + len(w) + 1 <= per_line:
            line = (line + " " + w).strip()
            continue
        paste(image, glyph_rows(line, scale, INK), left, y)
        y += 11 * scale
        line = w or ""
    return y


def picture(image, left, top, width, height, seed):
    """A landscape: sky, sun, hills and a lake, in full colour."""
    sun_x, sun_y, sun_r = width * (0.25 + 0.15 * seed), height * 0.3, height * 0.12
    for y in range(height):
        row = bytearray()
        for x in range(width):
            hill = height * (0.5 + 0.12 * math.sin(x / width * 6.0 + seed))
            if y > height * 0.78:  # lake, darker towards the front
                shade = (y - height * 0.78) / (height * 0.22)
                rgb = (40, int(90 - 40 * shade), int(160 - 60 * shade))
            elif y > hill:
                rgb = (int(40 + 40 * math.sin(x * 0.05) ** 2), int(110 + 30 * (y / height)), 50)
            elif (x - sun_x) ** 2 + (y - sun_y) ** 2 < sun_r * sun_r:
                rgb = (255, 210, 60)
            else:
                t = y / (height * 0.55)
                rgb = (int(90 + 120 * t), int(150 + 80 * t), 250)
            row += bytes((rgb[2], rgb[1], rgb[0]))  # BMP keeps blue first
        paste(image, [bytes(row)], left, top + y)


def page(number, count):
    image = bytearray(WHITE * (WIDTH * HEIGHT))
    margin = 300
    y = paragraph(image, ["QUARTERLY", "REPORT"], margin, 300, WIDTH - margin, 12) + 40
    paste(image, [INK * (WIDTH - 2 * margin)] * 6, margin, y)
    y += 80
    words = WORDS[number % 7:] + WORDS[:number % 7]
    y = paragraph(image, words, margin, y, WIDTH - margin, 4) + 60
    pic_w, pic_h = WIDTH - 2 * margin - 400, 900
    picture(image, margin + 200, y, pic_w, pic_h, number % 3)
    y += pic_h + 40
    y = paragraph(image, ("FIGURE %d: THE EAST PLANT SITE IN SPRING" % number).split(),
                  margin + 200, y, WIDTH - margin, 4) + 80
    y = paragraph(image, words[20:] + words[:20], margin, y, WIDTH - margin, 4)
    paragraph(image, ("PAGE %d OF %d" % (number, count)).split(), WIDTH // 2 - 200,
              HEIGHT - 250, WIDTH - margin, 5)
    pad = b"\0" * (-WIDTH * 3 % 4)  # rows end on a 4-byte boundary
    pixels = b"".join(image[r * WIDTH * 3:(r + 1) * WIDTH * 3] + pad for r in range(HEIGHT - 1, -1, -1))
    ppm = round(DPI / 0.0254)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), ppm, ppm, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


if __name__ == "__main__":
    outdir, count = sys.argv[1], int(sys.argv[2])
    for n in range(1, count + 1):
        with open(f"{outdir}/page{n}.bmp", "wb") as f:
            f.write(page(n, count))
