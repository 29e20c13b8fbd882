#!/usr/bin/env python3
"""Makes the program's pictures. Any pictures of the same sizes can replace them.

Usage: make_pictures.py [--font TTF] OUTDIR

The labels are drawn with a TrueType face through Pillow (Debian: python3-pil, fonts-dejavu-core).
"""
import shutil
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

def write_bmp(path, pixels):
    """A 24-bit bitmap from rows of (r, g, b), top row first."""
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


# --- The destination dialog's pictures -------------------------------------------------------
#
# Everything is laid out in design pixels (the dialog at 96 dots per inch) and drawn anew at each
# display scale, so that no picture is ever stretched. A design value v becomes v * dpi // 96, the
# same truncation the dialog uses for its control layout, so the pictures and the controls agree.

BG_WIDTH, BG_HEIGHT = 506, 250
PANEL_X, PANEL_Y, PANEL_WIDTH, PANEL_HEIGHT = 28, 159, 349, 67

# (dpi, file name suffix); the n-th scale's resources are the base id + n * SCALED_ID_STEP.
SCALES = ((96, ""), (120, "_125"), (144, "_150"), (192, "_200"))
SCALED_ID_STEP = 1000
BACKGROUND_ID, PANEL_ID, FACES_ID, SMALL_FACES_ID, ANIMATION_ID = 135, 140, 141, 142, 132

# The dialog's own typeface and its size in design pixels (the controls use the same, see
# CGraphicDialog); "&" marks the access key, underlined as the system underlines it.
DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXT_SIZE, TITLE_SIZE = 11, 15

# Labels of controls that carry no text of their own: (text, x, y, align). y is the centre line
# of the control named; "left" labels start at x, "right" labels end at x.
LABELS = [
    ("&E-mail", 66, 58, "left"), ("&File", 66, 82, "left"),
    ("&300 dpi", 206, 58, "left"), ("&75 dpi", 206, 82, "left"),
    ("Co&lour", 419, 58, "right"), ("A&ppend", 419, 82, "right"),
]
# On the light gradient: the name box's label.
LIGHT_LABELS = [("File &name:", 45, 110, "left")]
# The password area's labels are only on the panel, which imaging hides with its controls.
PANEL_LABELS = [
    ("Pass&word", 94, 178, "right"), ("C&onfirm", 264, 178, "right"),
    ("Encryption:", 144, 213, "right"),
    ("&40-bit", 167, 213, "left"), ("&128-bit", 235, 213, "left"), ("AES-&256", 309, 213, "left"),
]

NAVY, TEAL, PAPER, INK, RIM = (18, 38, 92), (24, 96, 128), (236, 240, 246), (18, 30, 60), (200, 212, 232)


def scaled(value, dpi):
    return value * dpi // 96


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


class Typeface:
    def __init__(self, path, bold_path=None):
        from PIL import ImageFont
        self.path, self.bold_path, self._fonts, self._module = path, bold_path or path, {}, ImageFont

    def font(self, size, bold=False):
        key = (size, bold)
        if key not in self._fonts:
            self._fonts[key] = self._module.truetype(self.bold_path if bold else self.path, size)
        return self._fonts[key]


def draw_label(draw, font, text, x, y, align, colour, dpi, origin=(0, 0)):
    """Draws text (with one "&" access key) centred on line y, from or up to x (design pixels)."""
    key = text.find("&")
    plain = text.replace("&", "", 1) if key >= 0 else text
    width = font.getlength(plain)
    left = scaled(x, dpi) - origin[0] - (width if align == "right" else 0)
    middle = scaled(y, dpi) - origin[1]
    draw.text((left, middle), plain, font=font, fill=colour, anchor="lm")
    if key >= 0:
        ascent, descent = font.getmetrics()
        baseline = middle + (ascent - descent) / 2
        start = left + font.getlength(plain[:key])
        end = start + font.getlength(plain[key])
        thickness = max(1, dpi // 96)
        top = round(baseline) + max(1, dpi // 96)
        draw.rectangle([round(start), top, round(end) - 1, top + thickness - 1], fill=colour)


def background_picture(typeface, dpi):
    from PIL import Image, ImageDraw
    s = lambda v: scaled(v, dpi)
    width, height = s(BG_WIDTH), s(BG_HEIGHT)
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    for y in range(height):
        draw.line([(0, y), (width, y)], fill=mix(NAVY, TEAL, y / (height - 1)))
    band = (s(20), s(8), s(300), s(30))
    image.paste(Image.blend(image.crop(band), Image.new("RGB", (band[2] - band[0], band[3] - band[1]),
                                                        (255, 255, 255)), 0.08), band[:2])
    draw.rectangle([s(40), s(42), s(480) - 1, s(98) - 1], fill=PAPER)        # the choices
    draw.rectangle([s(36), s(122), s(480) - 1, s(160) - 1], fill=RIM)        # the name and its buttons
    draw.rectangle([s(PANEL_X), s(PANEL_Y), s(PANEL_X + PANEL_WIDTH) - 1,
                    s(PANEL_Y + PANEL_HEIGHT) - 1], fill=PAPER)
    title = typeface.font(s(TITLE_SIZE), bold=True)
    draw.text((s(28), s(19)), "Pellacor", font=title, fill=PAPER, anchor="lm")
    text = typeface.font(s(TEXT_SIZE))
    for label in LABELS:
        draw_label(draw, text, *label, INK, dpi)
    for label in LIGHT_LABELS:
        draw_label(draw, text, *label, PAPER, dpi)
    return image


def panel_picture(background, typeface, dpi):
    """The password panel: the same region of the background, so the two line up, with its labels."""
    from PIL import ImageDraw
    s = lambda v: scaled(v, dpi)
    # The panel control is sized by the layout from its own origin and extent.
    box = (s(PANEL_X), s(PANEL_Y), s(PANEL_X) + s(PANEL_WIDTH), s(PANEL_Y) + s(PANEL_HEIGHT))
    panel = background.crop(box)
    draw = ImageDraw.Draw(panel)
    text = typeface.font(s(TEXT_SIZE))
    for label in PANEL_LABELS:
        draw_label(draw, text, *label, INK, dpi, origin=box[:2])
    return panel


# Button faces, one frame per state side by side: normal, hot, pressed, disabled, focused.
FACE_COLOURS = [
    ((52, 104, 182), (26, 62, 128), (16, 36, 84)),
    ((82, 140, 222), (40, 90, 170), (16, 36, 84)),
    ((20, 48, 104), (36, 78, 150), (10, 24, 60)),
    ((196, 200, 208), (168, 172, 182), (140, 144, 154)),
    ((52, 104, 182), (26, 62, 128), (246, 196, 64)),
]


def button_faces(width, height, rim_width=1):
    from PIL import Image, ImageDraw
    image = Image.new("RGB", (width * len(FACE_COLOURS), height))
    draw = ImageDraw.Draw(image)
    for index, (top, bottom, rim) in enumerate(FACE_COLOURS):
        x0 = index * width
        for y in range(height):
            draw.line([(x0, y), (x0 + width - 1, y)], fill=mix(top, bottom, y / max(1, height - 1)))
        for r in range(rim_width):
            draw.rectangle([x0 + r, r, x0 + width - 1 - r, height - 1 - r], outline=rim)
    return image


def write_scaled_resources(outdir):
    """The resource script lines for the pictures at 125%, 150% and 200%."""
    lines = ["// Made by make_pictures.py: the destination dialog's pictures at each display scale."]
    for index, (_, suffix) in enumerate(SCALES):
        if index == 0:
            continue
        step = index * SCALED_ID_STEP
        lines += [f'{BACKGROUND_ID + step} BITMAP "destination_background{suffix}.bmp"',
                  f'{PANEL_ID + step} BITMAP "password_panel{suffix}.bmp"',
                  f'{FACES_ID + step} BITMAP "button_faces{suffix}.bmp"',
                  f'{SMALL_FACES_ID + step} BITMAP "small_button_faces{suffix}.bmp"',
                  f'{ANIMATION_ID + step} AVI "progress{suffix}.avi"']
    with open(f"{outdir}/scaled_pictures.rc", "w") as f:
        f.write("\n".join(lines) + "\n")


def write_destination_pictures(outdir, font_path):
    typeface = Typeface(font_path, font_path.replace("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"))
    for dpi, suffix in SCALES:
        s = lambda v: scaled(v, dpi)
        background = background_picture(typeface, dpi)
        background.save(f"{outdir}/destination_background{suffix}.bmp")
        panel_picture(background, typeface, dpi).save(f"{outdir}/password_panel{suffix}.bmp")
        button_faces(s(75), s(26), s(1)).save(f"{outdir}/button_faces{suffix}.bmp")
        button_faces(s(19), s(14), s(1)).save(f"{outdir}/small_button_faces{suffix}.bmp")
        write_animation(f"{outdir}/progress{suffix}.avi", dpi=dpi)
    write_scaled_resources(outdir)
    # The controls draw with the typeface the pictures were drawn with: it travels in the program.
    shutil.copyfile(font_path, f"{outdir}/typeface.ttf")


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


def write_animation(path, frames=12, dpi=96):
    """An uncompressed 8-bit AVI: a page travelling into a document, in a loop."""
    s = lambda v: scaled(v, dpi)
    width, height = s(240), s(36)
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
        rect(s(196), s(2), s(226), s(34), 2)  # the document
        rect(s(198), s(4), s(224), s(32), 1)
        for line in range(4):
            rect(s(202), s(9 + line * 6), s(220), s(11 + line * 6), 3)
        px = 8 + f * 15           # the page on its way
        rect(s(px), s(6), s(px + 22), s(32), 3)
        rect(s(px + 2), s(8), s(px + 20), s(30), 1)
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
    arguments = sys.argv[1:]
    font = DEFAULT_FONT
    if "--font" in arguments:
        at = arguments.index("--font")
        font = arguments[at + 1]
        del arguments[at:at + 2]
    outdir = arguments[0] if arguments else "."
    write_icon(f"{outdir}/pellacor.ico")
    write_destination_pictures(outdir, font)
    write_cursor(f"{outdir}/hand.cur")
