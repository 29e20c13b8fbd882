#!/usr/bin/env python3
"""Makes the kinds of page people print every day, as a printer driver hands them over: Letter at
300 dpi, each kind in its own folder with 24-bit BMP (bmp/) and uncompressed 24-bit TIFF (tif24/)
copies. PostScript written here is rendered by Ghostscript with anti-aliasing; ImageMagick adds
the photograph-like areas and the scanner's noise. Nothing random is left unseeded, so a set made
twice is the same.

  text        typeset text in colour: black body, coloured headings and links
  screenshot  a window of flat colours, icons, a table, a chart and small text
  photo       a full-page photograph-like image (smooth shapes, texture, sensor noise)
  mixed       a photograph and a chart above typeset text
  greyscan    a text page scanned in grey: tinted paper, blur and noise
  blank       an almost blank page: a header rule and a page number

Usage: make-kinds.py OUTDIR [PAGES_PER_KIND]   (Debian: ghostscript, imagemagick)
"""
import os
import random
import shutil
import subprocess
import sys
import textwrap

KINDS = ["text", "screenshot", "photo", "mixed", "greyscan", "blank"]
W, H = 2550, 3300  # Letter at 300 dpi
CONVERT = "/usr/bin/convert"


def words():
    for path in ("/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0"):
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                found = f.read().split()
            if found:
                return found
    return ("the quick brown fox jumps over the lazy dog while print jobs queue and pages "
            "turn into documents of many kinds").split()


WORDS = words()


def ps_string(s):
    return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def paragraph(rng, n):
    start = rng.randrange(len(WORDS) - n)
    return " ".join(WORDS[start:start + n])


def rgb(hexcolour):
    return " ".join("%.3f" % (int(hexcolour[i:i + 2], 16) / 255) for i in (1, 3, 5))


def text_body(rng, top, bottom, left=54, width=504, size=10, columns=95, colour=True):
    """Typeset paragraphs between two heights (points from the bottom), with headings."""
    out, y, lead = [], top, size * 1.25
    headings = ["#1a4f9c", "#8b1a1a", "#1d6b3a"] if colour else ["#000000"]
    while y > bottom + 3 * lead:
        out.append("/Helvetica-Bold findfont %g scalefont setfont %s setrgbcolor" %
                   (size * 1.3, rgb(rng.choice(headings))))
        out.append("%g %g moveto %s show" % (left, y, ps_string(paragraph(rng, 4).upper())))
        y -= lead * 1.6
        for line in textwrap.wrap(paragraph(rng, rng.randrange(60, 160)), columns):
            if y < bottom:
                break
            link = colour and rng.random() < 0.12
            out.append("/Times-Roman findfont %g scalefont setfont %s setrgbcolor" %
                       (size, rgb("#0645ad") if link else "0 0 0"))
            out.append("%g %g moveto %s show" % (left, y, ps_string(line)))
            y -= lead
        y -= lead * 0.8
    return out


def page_number(n):
    return ["/Helvetica findfont 9 scalefont setfont 0.3 setgray",
            "300 30 moveto %s show" % ps_string(str(n))]


def ps_text(rng, n):
    return text_body(rng, 740, 60) + page_number(n)


def ps_screenshot(rng, n):
    out = ["0.94 setgray 0 0 612 792 rectfill",
           "%s setrgbcolor 20 700 572 26 rectfill" % rgb("#2b579a"),
           "/Helvetica-Bold findfont 9 scalefont setfont 1 setgray 30 709 moveto (%s) show" %
           "Report - Quarterly figures",
           "%s setrgbcolor 20 670 572 30 rectfill" % rgb("#f3f3f3")]
    icons = ["#d24726", "#217346", "#2b579a", "#b7472a", "#ffb900", "#7719aa", "#0078d4",
             "#e81123", "#00b294", "#5c2d91", "#ff8c00", "#107c10"]
    for i, c in enumerate(icons):
        out.append("%s setrgbcolor %d 676 18 18 rectfill" % (rgb(c), 28 + 26 * i))
    out.append("%s setrgbcolor 20 40 130 630 rectfill" % rgb("#e8e8e8"))
    out.append("/Helvetica findfont 7 scalefont setfont")
    for i in range(40):
        if i == 5:
            out.append("%s setrgbcolor 20 %g 130 14 rectfill" % (rgb("#cce4f7"), 651 - 15 * i))
        out.append("0.15 setgray 30 %g moveto %s show" % (655 - 15 * i, ps_string(paragraph(rng, 3))))
    out.append("1 setgray 160 40 422 630 rectfill")
    # a table with shaded rows
    for r in range(14):
        y = 640 - 14 * r
        if r == 0:
            out.append("%s setrgbcolor 170 %d 400 14 rectfill" % (rgb("#4472c4"), y - 4))
            out.append("/Helvetica-Bold findfont 7 scalefont setfont 1 setgray")
        else:
            if r % 2 == 0:
                out.append("%s setrgbcolor 170 %d 400 14 rectfill" % (rgb("#dde6f4"), y - 4))
            out.append("/Helvetica findfont 7 scalefont setfont 0 setgray")
        for c in range(5):
            cell = paragraph(rng, 1)[:12] if c == 0 or r == 0 else "%d.%02d" % (
                rng.randrange(1000), rng.randrange(100))
            out.append("%d %d moveto %s show" % (176 + 80 * c, y, ps_string(cell)))
    # a bar chart
    bars = ["#4472c4", "#ed7d31", "#a5a5a5", "#ffc000", "#5b9bd5", "#70ad47"]
    for i in range(18):
        out.append("%s setrgbcolor %d 330 14 %d rectfill" %
                   (rgb(bars[i % 6]), 180 + 21 * i, rng.randrange(30, 110)))
    out.append("0 setgray 0.5 setlinewidth 175 330 moveto 560 330 lineto stroke")
    # buttons
    for i, c in enumerate(["#0078d4", "#107c10", "#d13438"]):
        out.append("%s setrgbcolor %d 290 70 20 rectfill 1 setgray %d 297 moveto (%s) show" %
                   (rgb(c), 180 + 85 * i, 192 + 85 * i, ["Save", "Send", "Delete"][i]))
    out += text_body(rng, 270, 50, left=170, width=400, size=7, columns=105)
    return out + page_number(n)


def ps_mixed(rng, n):
    # the photograph goes in above (composited later); a chart and text below it
    out = ["%s setrgbcolor 54 420 504 10 rectfill" % rgb("#2060c0")]
    for i, c in enumerate(["#2060c0", "#e0a020", "#30a040", "#c03030"]):
        out.append("%s setrgbcolor %d 330 90 %d rectfill" % (rgb(c), 70 + 120 * i, 40 + 20 * i))
    return out + text_body(rng, 310, 60) + page_number(n)


def ps_greyscan(rng, n):
    return text_body(rng, 740, 60, colour=False) + page_number(n)


def ps_blank(rng, n):
    return ["0.6 setgray 0.5 setlinewidth 54 750 moveto 558 750 lineto stroke"] + page_number(n)


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def render(ps_lines, png, grey=False):
    ps = png + ".ps"
    with open(ps, "w", encoding="latin-1", errors="replace") as f:
        f.write("%!PS\n<< /PageSize [612 792] >> setpagedevice\n")
        f.write("\n".join(ps_lines) + "\nshowpage\n")
    run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-r300", "-dTextAlphaBits=4",
         "-dGraphicsAlphaBits=4", "-sDEVICE=" + ("pnggray" if grey else "png16m"),
         "-sOutputFile=" + png, ps])
    os.remove(ps)


def photo(seed, size, png):
    # Smooth shapes from a seeded plasma, texture from a second one, and a little sensor noise.
    run([CONVERT, "-seed", str(seed), "-size", size, "plasma:fractal", "-blur", "0x6",
         "(", "-size", size, "plasma:", "-blur", "0x1", ")", "-compose", "overlay", "-composite",
         "-attenuate", "0.25", "+noise", "Gaussian", "-modulate", "100,130", png])


def make(out, kind, n, rng):
    page = os.path.join(out, "work", "%s%02d.png" % (kind, n))
    if kind == "photo":
        photo(100 + n, "%dx%d" % (W, H), page)
    elif kind == "mixed":
        render(ps_mixed(rng, n), page)
        pic = page + ".photo.png"
        photo(200 + n, "2100x1200", pic)
        run([CONVERT, page, pic, "-geometry", "+225+225", "-composite", page])
        os.remove(pic)
    elif kind == "greyscan":
        render(ps_greyscan(rng, n), page, grey=True)
        run([CONVERT, page, "-seed", str(300 + n), "-blur", "0x0.7", "+level", "9%,91%",
             "-attenuate", "0.6", "+noise", "Gaussian", "-rotate", "0.3", "-gravity", "center",
             "-crop", "%dx%d+0+0" % (W, H), "+repage", page])
    else:
        render({"text": ps_text, "screenshot": ps_screenshot, "blank": ps_blank}[kind](rng, n), page)
    stem = os.path.join(out, kind, "%s", "p%02d.%s")
    common = ["-alpha", "off", "-depth", "8", "-type", "TrueColor", "-units", "PixelsPerInch",
              "-density", "300"]
    run([CONVERT, page] + common + ["BMP3:" + stem % ("bmp", n, "bmp")])
    run([CONVERT, page] + common + ["-compress", "None", stem % ("tif24", n, "tif")])
    os.remove(page)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out, per_kind = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 4
    for tool in ("gs", CONVERT):
        if not shutil.which(tool):
            sys.exit("needs %s (Debian: ghostscript, imagemagick)" % tool)
    os.makedirs(os.path.join(out, "work"), exist_ok=True)
    for kind in KINDS:
        for sub in ("bmp", "tif24"):
            os.makedirs(os.path.join(out, kind, sub), exist_ok=True)
        rng = random.Random(kind)
        for n in range(1, per_kind + 1):
            make(out, kind, n, rng)
    os.rmdir(os.path.join(out, "work"))
    print("pages in", out)


if __name__ == "__main__":
    main()
