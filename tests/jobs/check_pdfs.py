#!/usr/bin/env python3
"""Checks the PDFs a job test left, with qpdf and poppler's tools, against what the test expected.

Usage: check_pdfs.py FOLDER   (FOLDER holds the PDFs and expect.txt)

Each line of expect.txt names one PDF and what must hold for it, as key=value words:
  file=NAME         the PDF, in FOLDER
  pages=N           page count
  size=WxH[,...]    page sizes in points, one for every page or one per page
  image=WxH         every image's pixels; color=SPACE its colour space as pdfimages names it
                    (rgb, gray, index); bpc=B bits per component; ppi=P resolution
  extent=WxH        the picture's size on paper in points, measured on the rendered page
  colours=RRGGBB,.. the colour at the centre of each page, in page order; a page's corner is white
  password=PW       opens only with PW; encrypt=R the security handler's revision (2: 40-bit RC4,
                    3: 128-bit RC4)
"""
import subprocess
import sys

failures = []


def run(*args, check=True):
    result = subprocess.run(args, capture_output=True, text=False)
    if check and result.returncode not in (0, 3):  # qpdf: 3 is "warnings"
        raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result


def fail(name, text):
    failures.append("%s: %s" % (name, text))


def close(a, b, tolerance):
    return abs(a - b) <= tolerance


def render(path, page, dpi, password):
    """The page as (width, height, rgb bytes), through pdftoppm."""
    args = ["pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile"]
    if password:
        args += ["-upw", password]
    data = run(*args, path).stdout
    # P6 header: magic, width, height, maximum, then one byte of white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def pixel(image, x, y):
    width, _, rgb = image
    i = (y * width + x) * 3
    return tuple(rgb[i:i + 3])


def check(folder, line):
    want = dict(word.split("=", 1) for word in line.split())
    name = want["file"]
    path = "%s/%s" % (folder, name)
    password = want.get("password")
    pw = ["--password=" + password] if password else []
    upw = ["-upw", password] if password else []

    run("qpdf", "--check", *pw, path)
    if password:
        if run("qpdf", "--check", path, check=False).returncode == 0:
            fail(name, "opens without its password")
        if run("qpdf", "--check", "--password=not" + password, path, check=False).returncode == 0:
            fail(name, "opens with a wrong password")
    if "encrypt" in want:
        shown = run("qpdf", "--show-encryption", *pw, path).stdout.decode()
        if "R = %s" % want["encrypt"] not in shown:
            fail(name, "encryption is not revision %s: %s" % (want["encrypt"], shown.strip()))

    pages = int(run("qpdf", "--show-npages", *pw, path).stdout.decode().strip())
    if "pages" in want and pages != int(want["pages"]):
        fail(name, "%d pages, not %s" % (pages, want["pages"]))

    if "size" in want:
        sizes = want["size"].split(",")
        sizes = sizes * pages if len(sizes) == 1 else sizes
        info = run("pdfinfo", *upw, "-f", "1", "-l", str(pages), path).stdout.decode()
        got = [l.split(":", 1)[1].split("pts")[0].split(" x ") for l in info.splitlines()
               if l.startswith("Page") and " size:" in l]
        for n, (w, h) in enumerate(got):
            ew, eh = (float(v) for v in sizes[n].split("x"))
            if not (close(float(w), ew, 1) and close(float(h), eh, 1)):
                fail(name, "page %d is %s x %s pts, not %s" % (n + 1, w.strip(), h.strip(), sizes[n]))

    if {"image", "color", "bpc", "ppi"} & want.keys():
        rows = run("pdfimages", *upw, "-list", path).stdout.decode().splitlines()[2:]
        if len(rows) != pages:
            fail(name, "%d images on %d pages" % (len(rows), pages))
        for row in rows:
            cols = row.split()
            if "image" in want and "%sx%s" % (cols[3], cols[4]) != want["image"]:
                fail(name, "image of %sx%s pixels, not %s" % (cols[3], cols[4], want["image"]))
            if "color" in want and cols[5] != want["color"]:
                fail(name, "image in %s, not %s" % (cols[5], want["color"]))
            if "bpc" in want and cols[7] != want["bpc"]:
                fail(name, "image of %s bits per component, not %s" % (cols[7], want["bpc"]))
            if "ppi" in want and not close(float(cols[12]), float(want["ppi"]), 1):
                fail(name, "image at %s ppi, not %s" % (cols[12], want["ppi"]))

    if "colours" in want:
        colours = want["colours"].split(",")
        if len(colours) != pages:
            fail(name, "%d pages, %d colours expected" % (pages, len(colours)))
        for n, colour in enumerate(colours[:pages]):
            image = render(path, n + 1, 18, password)
            w, h, _ = image
            expect = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
            got = pixel(image, w // 2, h // 2)
            if not all(close(a, b, 12) for a, b in zip(got, expect)):
                fail(name, "page %d shows %02x%02x%02x at its centre, not %s" % ((n + 1,) + got + (colour,)))
            if pixel(image, 2, 2) != (255, 255, 255):
                fail(name, "page %d is not white at its corner" % (n + 1))

    if "extent" in want:
        ew, eh = (float(v) for v in want["extent"].split("x"))
        image = render(path, 1, 72, password)
        w, h, _ = image
        white = (255, 255, 255)
        across = sum(pixel(image, x, h // 2) != white for x in range(w))
        down = sum(pixel(image, w // 2, y) != white for y in range(h))
        left = next(x for x in range(w) if pixel(image, x, h // 2) != white)
        top = next(y for y in range(h) if pixel(image, w // 2, y) != white)
        if not (close(across, ew, 2) and close(down, eh, 2)):
            fail(name, "picture is %d x %d pts on paper, not %s" % (across, down, want["extent"]))
        if not (close(left, w - left - across, 2) and close(top, h - top - down, 2)):
            fail(name, "picture is not centred: left %d of %d, top %d of %d" % (left, w, top, h))


def main():
    folder = sys.argv[1]
    lines = [l for l in open(folder + "/expect.txt", encoding="utf-8").read().splitlines() if l.strip()]
    if not lines:
        failures.append("expect.txt names no PDF")
    for line in lines:
        try:
            check(folder, line)
        except (RuntimeError, OSError, ValueError, StopIteration) as error:
            fail(line.split()[0], str(error) or type(error).__name__)
    for f in failures:
        print("FAILED", f)
    print("%d PDFs checked, %d failures" % (len(lines), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
