// The PDF library facade, checked by independent readers: qpdf --check, pdfinfo, pdfimages and
// pdftoppm. Those are Linux programs: under Wine each test runs its in-process checks and then
// reports itself skipped where the readers would start.
#include "pdf/pdf_library.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

#include "imaging/imaging_engine.h"
#include "pdf/lead.h"
#include "tests/imaging/test_images.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using pdflib::PdfLibrary;
using testimg::Rgb;
namespace fs = std::filesystem;

namespace {

// Runs a command, returns its standard output (and its exit status in `status`).
std::string Shell(const std::string& command, int* status = nullptr) {
#ifndef _WIN32
    // Standard error is merged into the captured text through "2>&1", so a reader's complaints
    // show up in the failure message next to its regular output.
    std::string out;
    // popen runs the command through /bin/sh, so callers wrap each path in Q to keep blanks and
    // non-ASCII names as single arguments.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose returns a wait status, not an exit code. A child ended by a signal has no exit code,
    // so it is reported as -1.
    const int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
#else
    // Every call is recorded as a non-fatal failure, so no caller can mistake the empty output for
    // a reader's answer.
    ADD_FAILURE() << "no shell under Wine for: " << command;
    if (status) *status = -1;
    return {};
#endif
}

#ifndef _WIN32
// Each reader is started with its version option and must exit with 0. An ASSERT inside a void
// helper only returns from the helper, which is why START_READERS wraps this call in
// ASSERT_NO_FATAL_FAILURE so that the test stops as well.
void ExpectReadersInstalled() {
    for (const char* reader : {"qpdf --version", "pdfinfo -v", "pdfimages -v", "pdftoppm -v"}) {
        int status = 0;
        const std::string out = Shell(reader, &status);
        // The reader's own output goes into the message, so a broken install can be told apart
        // from a missing one.
        ASSERT_EQ(status, 0) << "needed natively, and missing or broken: " << reader << "\n" << out;
    }
}
#endif

// Where a test goes on to the independent readers: natively each must be installed, under Wine
// the test stops here and says so.
#ifndef _WIN32
#define START_READERS() ASSERT_NO_FATAL_FAILURE(ExpectReadersInstalled())
#else
// GTEST_SKIP returns from the test body, so everything after the macro runs only natively. The
// checks made before it still count under Wine.
#define START_READERS() \
    GTEST_SKIP() << "in-process checks done; qpdf and poppler check the output natively"
#endif

// pdfinfo aligns its columns with runs of blanks: one blank stands for any run.
std::string Squeeze(const std::string& s) {
    // Only blanks are merged: "Pages:          3" becomes "Pages: 3", while tabs and line breaks
    // are kept.
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

std::string Q(const fs::path& p) {
    // The single quotes keep blanks and other shell characters inside a path from splitting it
    // into several arguments.
    return "'" + p.string() + "'";
}

// An empty password adds no --password option, which is what an unencrypted file needs.
void ExpectQpdfCheck(const fs::path& pdf, const std::string& password = "") {
    int status = 0;
    const std::string out =
        Shell("qpdf --check " + (password.empty() ? "" : "--password=" + password + " ") + Q(pdf),
              &status);
    // Both the exit status and the summary sentence are required, so a zero exit alone is not
    // enough.
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
}

// The words of pdfimages -list's row for the first image.
std::vector<std::string> FirstImageRow(const fs::path& pdf) {
    // pdfimages -list prints a line of column names and a ruled line before its rows, so the third
    // line belongs to the first image. Its words are page, num, type, width, height, color, comp,
    // bpc, enc and so on, which the callers index as 3, 4, 5, 7 and 8.
    std::istringstream lines(Shell("pdfimages -list " + Q(pdf)));
    std::string line;
    // The body is empty on purpose: the loop only advances to the third line. With fewer lines,
    // `line` keeps the last line read.
    for (int i = 0; i < 3 && std::getline(lines, line); ++i) {
    }
    std::istringstream words(line);
    std::vector<std::string> v;
    std::string w;
    while (words >> w) v.push_back(w);
    return v;
}

// The images that page 1 draws, in the order drawn: their names and the rectangles (in points)
// they fill, read from its content with qpdf.
struct Drawn {
    // The name of the XObject, with its leading slash, as it appears before Do.
    std::string name;
    // Lower left corner and size in points, in PDF space where y grows upwards.
    double x, y, w, h;
};
std::vector<Drawn> DrawnImages(const fs::path& pdf, const std::string& password = "") {
    QPDF q;
    // An empty password is passed for an unencrypted file.
    q.processFile(pdf.string().c_str(), password.c_str());
    std::string content;
    // A page can have several content streams. They are joined in order, and getStreamData hands
    // back their data with the stream filters decoded.
    for (QPDFObjectHandle& c : QPDFPageDocumentHelper(q).getAllPages().at(0).getPageContents()) {
        std::shared_ptr<Buffer> b = c.getStreamData();
        content.append(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    }
    std::vector<Drawn> drawn;
    // The pattern only matches a bare scale and translation, "q w 0 0 h x y cm /Name Do Q". Group
    // 1 is the width, 2 the height, 3 and 4 the position and 5 the name. A rotated or skewed
    // drawing is not found.
    const std::regex op(R"(q (\S+) 0 0 (\S+) (\S+) (\S+) cm (/\S+) Do Q)");
    // The fields are pulled out of their order in the operator: the name from group 5, x and y
    // from groups 3 and 4, and the size from groups 1 and 2.
    for (std::sregex_iterator m(content.begin(), content.end(), op), end; m != end; ++m)
        drawn.push_back(Drawn{(*m)[5], std::stod((*m)[3]), std::stod((*m)[4]), std::stod((*m)[1]),
                              std::stod((*m)[2])});
    return drawn;
}

// A crop of page 1 rendered at 300 dpi by pdftoppm, as RGB.
std::vector<uint8_t> Render(const fs::path& pdf, const fs::path& dir, int x, int y, int w, int h) {
    const fs::path base = dir / "render";
    // -x, -y, -W and -H give the crop in pixels from the page's top left corner at the chosen 300
    // dpi. -singlefile writes render.ppm without a page number suffix.
    Shell("pdftoppm -r 300 -singlefile -f 1 -l 1 -x " + std::to_string(x) + " -y " +
          std::to_string(y) + " -W " + std::to_string(w) + " -H " + std::to_string(h) + " " +
          Q(pdf) + " " + Q(base));
    std::vector<uint8_t> ppm = testimg::ReadFile(base.string() + ".ppm");
    // P6\n<w> <h>\n255\n
    int fields = 0;
    size_t i = 0;
    // Each round skips blanks and then one token. Afterwards `i` stands on the single whitespace
    // byte that ends the header, so the pixels start at i + 1.
    while (i < ppm.size() && fields < 4) {
        while (i < ppm.size() && std::isspace(ppm[i])) ++i;
        while (i < ppm.size() && !std::isspace(ppm[i])) ++i;
        ++fields;
    }
    // An empty result stands for a header or pixel block that is too short. Callers compare the
    // size against w * h * 3.
    if (fields < 4 || ppm.size() < i + 1 + size_t(w) * h * 3) return {};
    return std::vector<uint8_t>(ppm.begin() + static_cast<ptrdiff_t>(i + 1), ppm.end());
}

// Builds a one-page Letter document the way page imaging does, drawing `image` centred at
// `dpi`, and saves it.
int MakeOnePage(PdfLibrary& pdf, const fs::path& image, int widthPx, int heightPx, int dpi,
                const fs::path& out, const std::string& form = "Letter") {
    const int doc = pdf.NewDocument();
    // With these settings PageWidth and PageHeight come back in millimetres, as the first test
    // shows with 215.9 x 279.4 for Letter.
    EXPECT_EQ(pdf.SetMeasurementUnits(1), 1);
    EXPECT_EQ(pdf.SetOrigin(1), 1);
    EXPECT_EQ(pdf.SetPageSize(form), 1);
    EXPECT_EQ(pdf.SetImageCompression(1), 1);
    // Failures here are EXPECTs, so a broken step is reported and the caller still gets its
    // handle.
    EXPECT_GT(pdf.AddImageFromFile(image, 1), 0) << pdf.LastError();
    const double W = pdf.PageWidth(), H = pdf.PageHeight();
    // The image's printed size in millimetres is pixels * 25.4 / dpi. For 300 x 240 pixels at 300
    // dpi that is 25.4 x 20.32 mm, so on Letter left = (215.9 - 25.4) / 2 = 95.25 and top = (279.4
    // - 20.32) / 2 = 129.54.
    const double left = (W - widthPx * 25.4 / dpi) * 0.5, top = (H - heightPx * 25.4 / dpi) * 0.5;
    // The right and bottom edges mirror left and top, so the rectangle stays centred. When the
    // image is larger than the page, left and top turn negative and the overhang on each side is
    // equal.
    EXPECT_EQ(pdf.DrawImage(left, top, W - left, H - top, 0, 0, 0), 1) << pdf.LastError();
    EXPECT_EQ(pdf.SaveToFile(out), 1) << pdf.LastError();
    // The handle comes from NewDocument. The saved file is what the readers examine.
    return doc;
}

// Test patterns in blocks of 8 x 8 pixels: Splash stretches an image by up to a pixel and blends
// its edges, so pixels are compared away from the block edges only.
bool Ink(int x, int y) {
    // Two in every five blocks are ink. Block (0,0) gives 0, so it is ink. Block (2,0) gives 2 and
    // block (0,1) gives 3, so both are paper.
    return (x / 8 + y / 8 * 3) % 5 < 2;
}
Rgb Blocks(int x, int y) {
    return testimg::Pattern(x / 8, y / 8);
}
bool Inside(int x, int y) {
    // Only the centre 4 x 4 of each 8 x 8 block counts, offsets 2 to 5, out of reach of a
    // one-pixel stretch and of edge blending.
    return x % 8 >= 2 && x % 8 < 6 && y % 8 >= 2 && y % 8 < 6;
}

TEST(PdfLibrary, PageSizesComeFromTheFormNameAndLandscapeTurnsThem) {
    testimg::TempDir dir;
    struct Case {
        std::string form;
        double w, h;
        const char* pdfinfo;
    } cases[] = {
        {"Letter", 215.9, 279.4, "612 x 792 pts (letter)"},
        {"A4", 210, 297, "595.276 x 841.89 pts (A4)"},
        {"Letter Landscape", 279.4, 215.9, "792 x 612 pts"},
        {"Legal", 215.9, 355.6, "612 x 1008 pts"},
        {"Envelope #10", 104.775, 241.3, "297 x 684 pts"},
        {"B5 (JIS) Landscape", 257, 182, "728.504 x 515.90"},
        {"No Such Form", 215.9, 279.4, "612 x 792 pts (letter)"},  // the default size stays
    };
    // Each case's file name is its index in `cases`, found by pointer difference, so the second
    // loop finds the same file again.
    auto saved = [&](const Case& c) {
        return dir.path / ("size" + std::to_string(&c - cases) + ".pdf");
    };
    // The first loop runs entirely in process. The readers only run in the second loop, after
    // START_READERS.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        PdfLibrary pdf;
        pdf.NewDocument();
        pdf.SetMeasurementUnits(1);
        pdf.SetOrigin(1);
        // Even an unknown form name reports success; the last case shows that the Letter size set
        // by default is kept.
        EXPECT_EQ(pdf.SetPageSize(c.form), 1);
        // The tolerance is 0.01 mm, enough for sizes such as Envelope #10 at 104.775 mm.
        EXPECT_NEAR(pdf.PageWidth(), c.w, 0.01);
        EXPECT_NEAR(pdf.PageHeight(), c.h, 0.01);
        // ASSERT stops the test, because without the file the reader loop has nothing to check.
        ASSERT_EQ(pdf.SaveToFile(saved(c)), 1) << pdf.LastError();
    }
    START_READERS();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        ExpectQpdfCheck(saved(c));
        const std::string info = Shell("pdfinfo " + Q(saved(c)));
        // A substring match: pdfinfo adds a name only for sizes it knows, such as letter and A4.
        // The B5 entry is a prefix of pdfinfo's longer decimals.
        EXPECT_NE(info.find(c.pdfinfo), std::string::npos) << info;
    }
}

struct ImageCase {
    // The label used in SCOPED_TRACE.
    const char* what;
    std::function<void(const fs::path&)> make;  // writes the image file
    // The source's size in pixels, which is what pdfimages must report back.
    int width, height;
    const char* colour;  // pdfimages, of the first image: rgb, gray or index
    // pdfimages' bits-per-component column, compared as text.
    const char* bpc;
    const char* enc;  // pdfimages: image (Flate) or ccitt
    bool passedThrough;
    // The colour of the source pixel at (x, y), which the rendered page must reproduce.
    std::function<Rgb(int, int)> expect;
    // When set, the height column is not compared, because the first band is shorter than the
    // picture.
    bool pieces = false;  // several images, each a band of the picture's rows
};

// A one-strip 1-bit TIFF of `ink` (true: black).
void WriteWithLibtiff(const fs::path& p, int w, int h, uint16_t compression, uint16_t photometric,
                      uint16_t fillOrder, const std::function<bool(int, int)>& ink) {
    testimg::TiffSpec spec;
    spec.compression = compression;
    spec.photometric = photometric;
    spec.bitsPerSample = 1;
    spec.samplesPerPixel = 1;
    spec.fillOrder = fillOrder;
    testimg::WriteWithLibtiff(p, w, h, spec, [&](int x, int y, int) -> uint8_t {
        // With MINISWHITE a sample of 1 is black, so ink gives 1. With MINISBLACK ink gives 0, and
        // paper gives the opposite.
        return ink(x, y) == (photometric == PHOTOMETRIC_MINISWHITE);
    });
}

TEST(PdfLibrary, ImagesArePassedThroughOrCompressedOnceAndRenderAsTheirSource) {
    testimg::TempDir dir;
    const int W = 300, H = 240;  // 1 x 0.8 inch at 300 dpi
    auto bw = [](int x, int y) {
        const uint8_t v = Ink(x, y) ? 0 : 255;
        return Rgb{v, v, v};
    };
    // The source is written as a 24-bit bitmap, loaded through CLead and saved again at the path
    // the case gives. bpp chooses the load and save arguments.
    auto engineSave = [&](int bpp, const std::function<Rgb(int, int)>& colour) {
        return [=](const fs::path& p) {
            testimg::BmpLayout s{24, W, H, false, false, 40, {}};
            const fs::path bmp = p.string() + ".bmp";
            testimg::WriteFile(bmp, testimg::MakeBmp(s, nullptr, colour));
            CLead lead;
            // An ASSERT inside this void lambda only returns from the lambda. The failure is still
            // recorded against the test.
            ASSERT_EQ(lead.LoadImageFile(bmp.wstring(), bpp == 1 ? 1 : 0, 0, 1), 0);
            // 300 dpi makes the 300 x 240 pixels 1 x 0.8 inch, the same size MakeOnePage gets from
            // its dpi argument.
            lead.SetXResolution(300);
            lead.SetYResolution(300);
            lead.SaveImageFile(p.wstring(), bpp == 1 ? 29 : 6, static_cast<short>(bpp), 0, 0);
        };
    };
    // Indices 0 to used - 1 into the test palette, a grey ramp, in blocks like Blocks'.
    auto paletteIndex = [](int used) {
        // With used = 5, block (1,1) gives (1 + 3) % 5 = 4. Every index stays below `used`, and so
        // below the top of the palette.
        return [used](int x, int y) { return (x / 8 + 3 * (y / 8)) % used; };
    };
    auto paletteTiff = [&](uint16_t bits, int used) {
        return [=](const fs::path& p) {
            testimg::TiffSpec spec;
            spec.photometric = PHOTOMETRIC_PALETTE;
            spec.bitsPerSample = bits;
            spec.samplesPerPixel = 1;
            // Each sample is a palette index. A write that reports an empty result is treated as
            // failed.
            ASSERT_FALSE(testimg::WriteWithLibtiff(p, W, H, spec, [&](int x, int y, int) {
                             return uint8_t(paletteIndex(used)(x, y));
                         }).empty());
        };
    };
    auto paletteGrey = [&](int bits, int used) {
        return [=](int x, int y) {
            // The ramp's entry for an index is index * 255 / (2^bits - 1). With 4 bits, index 3
            // gives 3 * 255 / 15 = 51.
            const uint8_t v = uint8_t(paletteIndex(used)(x, y) * 255 / ((1 << bits) - 1));
            return Rgb{v, v, v};
        };
    };
    const ImageCase cases[] = {
        // Over a thousand colours, but few in each band of rows: bands of indices.
        {"engine colour page", engineSave(24, Blocks), W, H, "index", "8", "image", false, Blocks,
         true},
        {"engine black and white page", engineSave(1, bw), W, H, "gray", "1", "ccitt", true, bw},
        {"G4 min-is-black, bits least significant first",
         [&](const fs::path& p) {
             // The bits are written least significant first to check that this fill order is
             // honoured.
             WriteWithLibtiff(p, W, H, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK,
                              FILLORDER_LSB2MSB, Ink);
         },
         W, H, "gray", "1", "ccitt", true, bw},
        {"Deflate with predictor 2",
         [&](const fs::path& p) {
             // Horizontal differencing changes the bytes that are stored, not the pixels, so
             // Blocks is still the expected picture.
             testimg::TiffSpec deflate;
             deflate.compression = COMPRESSION_ADOBE_DEFLATE;
             deflate.predictor = PREDICTOR_HORIZONTAL;
             ASSERT_FALSE(testimg::WriteWithLibtiff(p, W, H, deflate, [&](int x, int y, int s) {
                              const Rgb c = Blocks(x, y);
                              // Samples 0, 1 and 2 are red, green and blue.
                              return s == 0 ? c.r : s == 1 ? c.g : c.b;
                          }).empty());
         },
         W, H, "rgb", "8", "image", true, Blocks},
        {"bilevel LZW (decoded, compressed again)",
         [&](const fs::path& p) {
             // LZW is not kept as it is: the expected encoding is "image", the decoded pixels
             // compressed again.
             WriteWithLibtiff(p, W, H, COMPRESSION_LZW, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB,
                              Ink);
         },
         W, H, "gray", "1", "image", false, bw},
        // Palette TIFFs of exact 8-bit entries, read where they lie; only the entries up to the
        // highest index used go into the PDF.
        {"8-bit palette TIFF", paletteTiff(8, 5), W, H, "index", "8", "image", false,
         paletteGrey(8, 5)},
        {"4-bit palette TIFF", paletteTiff(4, 11), W, H, "index", "4", "image", false,
         paletteGrey(4, 11)},
        {"8-bit bitmap",
         [&](const fs::path& p) {
             // Four palette entries: pdfimages is expected to report 2 bits per component, as four
             // colours fit in two bits.
             testimg::BmpLayout s{
                 8, W, H, false, false, 40, {{255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}}};
             testimg::WriteFile(p,
                                testimg::MakeBmp(
                                    s, [](int x, int y) { return (x / 8 + y / 8) % 4; }, nullptr));
         },
         W, H, "index", "2", "image", false,
         [](int x, int y) {
             // The same four entries in the same order as the bitmap's palette, so the index maps
             // straight to the colour.
             const Rgb pal[] = {{255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}};
             return pal[(x / 8 + y / 8) % 4];
         }},
    };
    // Files are named by the case's index, as in the page size test.
    auto saved = [&](const ImageCase& c) {
        return dir.path / ("one" + std::to_string(&c - cases) + ".pdf");
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes the same image path. MakeOnePage reads it before the next case
        // overwrites it.
        const fs::path image = dir.path / "image.tif";
        c.make(image);
        PdfLibrary pdf;
        // 300 dpi is the resolution used throughout this table, which sets where the image lands
        // on the page.
        MakeOnePage(pdf, image, c.width, c.height, 300, saved(c));
    }
    START_READERS();
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = saved(c);
        ExpectQpdfCheck(out);
        const std::vector<std::string> row = FirstImageRow(out);
        // At least nine words are needed, up to the enc column.
        ASSERT_GE(row.size(), 9u);
        EXPECT_EQ(row[3], std::to_string(c.width));
        // A picture split into bands shows up as more than one Do on the page.
        if (c.pieces)
            EXPECT_GT(DrawnImages(out).size(), 1u);
        else
            EXPECT_EQ(row[4], std::to_string(c.height));
        EXPECT_EQ(row[5], c.colour);
        EXPECT_EQ(row[7], c.bpc);
        EXPECT_EQ(row[8], c.enc);
        // The image sits centred on the Letter page: at 300 dpi from (1125, 1530).
        const int x0 = (2550 - c.width) / 2, y0 = (3300 - c.height) / 2;
        const std::vector<uint8_t> px = Render(out, dir.path, x0, y0, c.width, c.height);
        ASSERT_EQ(px.size(), size_t(c.width) * c.height * 3);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Block edges are skipped because of Splash's stretching and blending.
                if (!Inside(x, y)) continue;
                const uint8_t* p = px.data() + (size_t(y) * c.width + x) * 3;
                const Rgb want = c.expect(x, y);
                // Up to 8 levels per channel are allowed for rounding in the renderer.
                if (std::abs(p[0] - want.r) > 8 || std::abs(p[1] - want.g) > 8 ||
                    std::abs(p[2] - want.b) > 8) {
                    // Only the first difference is printed, while `wrong` counts them all, which
                    // keeps the failure message short.
                    if (wrong++ == 0)
                        ADD_FAILURE()
                            << "first difference at " << x << "," << y << ": " << int(p[0]) << " "
                            << int(p[1]) << " " << int(p[2]) << " instead of " << int(want.r) << " "
                            << int(want.g) << " " << int(want.b);
                }
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ from the source";
    }
}

// Pages of the kinds people print, small: few colours (text, a screenshot, a grey scan, a blank
// page) are stored indexed, many (a photograph) as RGB, and either way pdfimages gives back the
// source exactly.
uint32_t Noise(int x, int y) {
    // The same (x, y) always gives the same value, and the multiplications wrap modulo 2^32 in
    // uint32_t.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
Rgb Mix(Rgb ink, Rgb paper, int coverage) {  // coverage 0 to 16, as 4 x 4 anti-aliasing gives
    auto m = [&](uint8_t a, uint8_t b) {
        // Coverage 16 gives the ink and 0 the paper. Black ink on white paper at coverage 4 gives
        // (0 * 4 + 255 * 12) / 16 = 191.
        return uint8_t((a * coverage + b * (16 - coverage)) / 16);
    };
    return Rgb{m(ink.r, paper.r), m(ink.g, paper.g), m(ink.b, paper.b)};
}
// Lines of glyph-like ink with anti-aliased edges; every fourth line a blue heading.
Rgb TextOn(int x, int y, Rgb paper) {
    // Text lines are 24 rows tall and glyph cells 10 pixels wide.
    const int line = y / 24, row = y % 24, col = x % 10;
    // Ink lies only in rows 4 to 18 and columns 0 to 7 of a cell. One cell in seven, where (x / 10
    // + line) % 7 == 0, stays empty like a space.
    if (row < 4 || row > 18 || col > 7 || (x / 10 + line) % 7 == 0) return paper;
    const Rgb ink = line % 4 == 0 ? Rgb{26, 79, 156} : Rgb{0, 0, 0};
    // Coverage runs from 4 to 16. At column 0 and row 4 it is 12 % 17 + 4 = 16, which is full ink.
    return Mix(ink, paper, std::min(16, (col * 5 + row * 3) % 17 + 4));
}
Rgb KindText(int x, int y) {
    return TextOn(x, y, {255, 255, 255});
}
Rgb KindScreenshot(int x, int y) {
    // The top 20 rows are a title bar: red to the right of x = 280, elsewhere light text on blue,
    // shifted down 4 rows so that glyph rows fall inside the bar.
    if (y < 20) return x > 280 ? Rgb{232, 17, 35} : TextOn(x, y + 4, {43, 87, 154});
    // A grey side strip 60 pixels wide.
    if (x < 60) return TextOn(x, y, {232, 232, 232});
    if (y > 150) {  // a bar chart
        const Rgb bars[] = {{68, 114, 196}, {237, 125, 49}, {165, 165, 165}, {255, 192, 0}};
        // Bars are 20 pixels wide in 30-pixel slots and coloured in turn from `bars`. Their tops
        // rise and fall with (x * 7) % 80.
        return (x - 60) % 30 < 20 && y > 240 - (x * 7) % 80 ? bars[(x - 60) / 30 % 4]
                                                            : Rgb{255, 255, 255};
    }
    // Alternate text lines get a light blue background.
    return TextOn(x, y, y / 24 % 2 ? Rgb{221, 230, 244} : Rgb{255, 255, 255});
}
Rgb KindPhoto(int x, int y) {
    // Noise between -4 and +4 on every channel, over smooth gradients, gives the many colours of a
    // photograph.
    const int n = int(Noise(x, y) % 9) - 4;
    auto c = [&](int v) { return uint8_t(std::clamp(v + n, 0, 255)); };
    return Rgb{c(x * 200 / 300 + 30), c(y * 220 / 240), c(128 + (x - y) / 3)};
}
Rgb KindMixed(int x, int y) {
    return y < 100 ? KindPhoto(x, y) : KindText(x, y);
}
// A photograph of sensor noise whose rows have over 256 colours each, beside text.
Rgb KindPhotoBesideText(int x, int y) {
    // The photograph fills x from 10 to 269 and y from 60 to 179. Each of its rows has 260 noise
    // colours, with text all around it.
    if (x < 10 || x >= 270 || y < 60 || y >= 180) return KindText(x, y);
    const uint32_t n = Noise(x, y);
    return Rgb{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)};
}
// 300 colours, at most 200 in each band of rows: shades of blue, white paper, shades of red.
Rgb KindTwoBands(int x, int y) {
    // Blue runs through 100 values, 100 to 199, across the 300 columns.
    if (y < 100) return Rgb{0, 0, uint8_t(100 + x / 3)};
    if (y < 120) return Rgb{255, 255, 255};
    // Red takes 200 values, 50 to 249.
    return Rgb{uint8_t(50 + x * 2 / 3), 0, 0};
}
Rgb KindGreyScan(int x, int y) {
    const Rgb t = TextOn(x, y, {215, 215, 215});
    // Noise of ±20 around the text's grey.
    const uint8_t v = uint8_t(std::clamp(int(t.r) + int(Noise(x, y) % 41) - 20, 0, 255));
    return Rgb{v, v, v};
}
Rgb KindBlank(int, int y) {
    // Two colours only, so pdfimages is expected to report 1 bit.
    return y == 12 ? Rgb{153, 153, 153} : Rgb{255, 255, 255};
}
Rgb KindThreeColours(int x, int y) {
    const Rgb c[] = {{255, 255, 255}, {200, 30, 30}, {20, 20, 20}};
    // Three colours need 2 bits of index.
    return c[(x / 8 + y / 8) % 3];
}
Rgb KindTwelveColours(int x, int y) {
    // Twelve colours need 4 bits of index.
    return testimg::Pattern((x / 8 + y / 8) % 12, 1);
}

// The RGB triples of the /Indexed colour space of page 1's image `name`, read with qpdf.
std::string PaletteOf(const fs::path& pdf, const std::string& name, const std::string& password) {
    QPDF q;
    q.processFile(pdf.string().c_str(), password.c_str());
    // getAttribute with false also finds /Resources that the page inherits from the page tree.
    // From there the chain goes to the named XObject's stream dictionary.
    QPDFObjectHandle cs = QPDFPageDocumentHelper(q)
                              .getAllPages()
                              .at(0)
                              .getAttribute("/Resources", false)
                              .getKey("/XObject")
                              .getKey(name)
                              .getDict()
                              .getKey("/ColorSpace");
    // An /Indexed space is [/Indexed base hival lookup], four items, and the fourth holds the RGB
    // triples. Any other colour space gives an empty string.
    if (cs.isArray() && cs.getArrayNItems() == 4) return cs.getArrayItem(3).getStringValue();
    return {};
}

// The picture of w x h pixels that page 1 draws, as RGB: each image as pdfimages extracts it (a
// PPM, or for 1 bit a PBM of the indices as they are stored, looked up here in the image's
// palette), put in the place where the page draws it within the rectangle that all of them fill,
// in the order drawn. Empty when an image cannot be read or lies off the picture.
std::vector<uint8_t> Extract(const fs::path& pdf, const fs::path& dir, int w, int h,
                             const std::string& password = "") {
    const fs::path base = dir / "extracted";
    // Files from an earlier call are removed first, so a leftover extracted-NNN file cannot stand
    // in for one this call failed to write.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("extracted-", 0) == 0) fs::remove(e.path());
    // pdfimages writes PPM files, or PBM for 1-bit images, named base-000, base-001 and so on. The
    // code relies on the i-th Do matching file i.
    Shell("pdfimages -f 1 -l 1 -upw '" + password + "' " + Q(pdf) + " " + Q(base));
    // A file counts only if its header is exactly the expected one and its size is exactly the
    // header plus the pixels. Anything else gives empty.
    auto body = [](const std::vector<uint8_t>& file, const std::string& header, size_t bytes) {
        if (file.size() != header.size() + bytes ||
            !std::equal(header.begin(), header.end(), file.begin()))
            return std::vector<uint8_t>{};
        return std::vector<uint8_t>(file.begin() + ptrdiff_t(header.size()), file.end());
    };
    // Starts black. Each drawn image overwrites its own rectangle.
    std::vector<uint8_t> picture(size_t(w) * h * 3);
    const std::vector<Drawn> drawn = DrawnImages(pdf, password);
    if (drawn.empty()) return {};
    // The bounding box in points of all drawn images. It is mapped onto the w x h picture, so the
    // size at which the page draws it does not matter.
    double left = drawn[0].x, bottom = drawn[0].y, right = left, top = bottom;
    for (const Drawn& d : drawn) {
        left = std::min(left, d.x);
        bottom = std::min(bottom, d.y);
        right = std::max(right, d.x + d.w);
        top = std::max(top, d.y + d.h);
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Points to pixels, from the picture's top left corner.
        const Drawn& d = drawn[i];
        // Example: a picture drawn 72 points wide and extracted at w = 300 gives sx = 300 / 72 ≈
        // 4.17 pixels per point.
        const double sx = w / (right - left), sy = h / (top - bottom);
        const int px = int(std::lround((d.x - left) * sx));
        // PDF y grows upwards and picture rows grow downwards, so the row is counted from the
        // box's top.
        const int py = int(std::lround((top - d.y - d.h) * sy));
        const int pw = int(std::lround(d.w * sx)), ph = int(std::lround(d.h * sy));
        // A rectangle that falls outside the picture or has no size makes the whole result empty.
        if (px < 0 || py < 0 || pw <= 0 || ph <= 0 || px + pw > w || py + ph > h) return {};
        char file[32];
        // Three digits to match pdfimages' numbering: image 0 is -000.
        std::snprintf(file, sizeof file, "-%03d", int(i));
        const std::string size = std::to_string(pw) + " " + std::to_string(ph) + "\n";
        std::vector<uint8_t> rgb;
        if (fs::exists(base.string() + file + ".ppm")) {
            rgb = body(testimg::ReadFile(base.string() + file + ".ppm"), "P6\n" + size + "255\n",
                       size_t(pw) * ph * 3);
        } else {
            // PBM rows are padded to whole bytes. 300 pixels take 38 bytes.
            const size_t rowBytes = (size_t(pw) + 7) / 8;
            const std::vector<uint8_t> bits = body(testimg::ReadFile(base.string() + file + ".pbm"),
                                                   "P4\n" + size, rowBytes * ph);
            const std::string palette = PaletteOf(pdf, d.name, password);
            // A 1-bit index can only select two entries, so the lookup string must be exactly 6
            // bytes.
            if (bits.empty() || palette.size() != 6) return {};
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    // PBM packs the most significant bit first. The bit is used as the index
                    // unchanged.
                    const int index = bits[rowBytes * y + x / 8] >> (7 - x % 8) & 1;
                    rgb.insert(rgb.end(), palette.begin() + 3 * index,
                               palette.begin() + 3 * index + 3);
                }
        }
        if (rgb.size() != size_t(pw) * ph * 3) return {};
        // Copied row by row to (px, py). A later image overwrites an earlier one, just as drawing
        // it would.
        for (int y = 0; y < ph; ++y)
            std::copy(rgb.begin() + ptrdiff_t(size_t(y) * pw * 3),
                      rgb.begin() + ptrdiff_t(size_t(y + 1) * pw * 3),
                      picture.begin() + ptrdiff_t((size_t(py + y) * w + px) * 3));
    }
    return picture;
}

TEST(PdfLibrary, ColourPagesAreIndexedWhereTheirColoursAllowAndEveryPixelKeepsItsColour) {
    testimg::TempDir dir;
    const int W = 300, H = 240;
    const struct Kind {
        const char* what;
        Rgb (*colour)(int, int);
        // true: the bitmap goes through CLead to a 24-bit TIFF first. false: the bitmap itself is
        // added.
        bool viaEngine;               // the engine's temporary TIFF, or the bitmap itself
        const char* pdfimagesColour;  // of the first image
        const char* bpc;
        // Compared with the number of Do operators that DrawnImages finds.
        size_t images;  // that the page draws
    } kinds[] = {
        {"typeset text", KindText, true, "index", "8", 1},
        {"screenshot", KindScreenshot, true, "index", "8", 1},
        {"photograph", KindPhoto, true, "rgb", "8", 1},
        // Rows of the photograph as a band of RGB, the text below as indices.
        {"photograph above text", KindMixed, true, "rgb", "8", 2},
        // The page as indices, the photograph's rectangle as RGB over them.
        {"photograph beside text", KindPhotoBesideText, true, "index", "8", 2},
        {"photograph beside text, bitmap", KindPhotoBesideText, false, "index", "8", 2},
        {"two bands of colours", KindTwoBands, true, "index", "8", 2},
        {"grey scan", KindGreyScan, true, "index", "8", 1},
        {"almost blank", KindBlank, true, "index", "1", 1},
        {"three colours", KindThreeColours, false, "index", "2", 1},
        {"twelve colours", KindTwelveColours, true, "index", "4", 1},
    };
    auto saved = [&](const Kind& k) {
        return dir.path / ("kind" + std::to_string(&k - kinds) + ".pdf");
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        // Both paths are reused for every kind and overwritten before each use.
        const fs::path bmp = dir.path / "page.bmp", tif = dir.path / "page.tif";
        testimg::BmpLayout s{24, W, H, false, false, 40, {}};
        testimg::WriteFile(bmp, testimg::MakeBmp(s, nullptr, k.colour));
        if (k.viaEngine) {
            CLead lead;
            ASSERT_EQ(lead.LoadImageFile(bmp.wstring(), 0, 0, 1), 0);
            lead.SetXResolution(300);
            lead.SetYResolution(300);
            // The same save call as engineSave in the previous test uses for colour.
            lead.SaveImageFile(tif.wstring(), 6, 24, 0, 0);
        }
        PdfLibrary pdf;
        MakeOnePage(pdf, k.viaEngine ? tif : bmp, W, H, 300, saved(k));
    }
    START_READERS();
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        const fs::path out = saved(k);
        ExpectQpdfCheck(out);
        const std::vector<std::string> row = FirstImageRow(out);
        ASSERT_GE(row.size(), 9u);
        EXPECT_EQ(row[5], k.pdfimagesColour);
        EXPECT_EQ(row[7], k.bpc);
        // Drawn images, not pdfimages rows, decide whether the page was split.
        EXPECT_EQ(DrawnImages(out).size(), k.images);
        // Extraction must match the source exactly for every pixel, with no tolerance.
        const std::vector<uint8_t> got = Extract(out, dir.path, W, H);
        ASSERT_EQ(got.size(), size_t(W) * H * 3)
            << "pdfimages gave no " << W << "x" << H << " picture";
        // The same centred crop as in the previous test: (1125, 1530) for 300 x 240.
        const std::vector<uint8_t> rendered =
            Render(out, dir.path, (2550 - W) / 2, (3300 - H) / 2, W, H);
        ASSERT_EQ(rendered.size(), got.size());
        int wrong = 0, renderedWrong = 0, uniform = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Rgb want = k.colour(x, y);
                const uint8_t* p = &got[(size_t(y) * W + x) * 3];
                if (!(Rgb{p[0], p[1], p[2]} == want) && wrong++ == 0)
                    ADD_FAILURE() << "extracted pixel " << x << "," << y << " differs";
                // Rendered, a pixel keeps its colour wherever its neighbours share it.
                bool same = x > 0 && y > 0 && x + 1 < W && y + 1 < H;
                for (int dy = -1; same && dy <= 1; ++dy)
                    for (int dx = -1; same && dx <= 1; ++dx)
                        same = k.colour(x + dx, y + dy) == want;
                if (!same) continue;
                ++uniform;
                const uint8_t* r = &rendered[(size_t(y) * W + x) * 3];
                if (!(Rgb{r[0], r[1], r[2]} == want) && renderedWrong++ == 0)
                    ADD_FAILURE() << "rendered pixel " << x << "," << y << " is " << int(r[0])
                                  << " " << int(r[1]) << " " << int(r[2]) << " instead of "
                                  << int(want.r) << " " << int(want.g) << " " << int(want.b);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(renderedWrong, 0) << "of " << uniform << " pixels amid their own colour";
    }
}

TEST(PdfLibrary, AnIndexedPageKeepsItsColoursWhenEncrypted) {
    // The palette is a string of the image's dictionary: encrypted with the document, and
    // decrypted by the reader, as any string.
    testimg::TempDir dir;
    const int W = 300, H = 240;
    const fs::path bmp = dir.path / "text.bmp", out = dir.path / "secret.pdf";
    // The bitmap goes straight into the library, without CLead.
    testimg::WriteFile(bmp, testimg::MakeBmp({24, W, H, false, false, 40, {}}, nullptr, KindText));
    PdfLibrary pdf;
    pdf.NewDocument();
    ASSERT_GT(pdf.AddImageFromFile(bmp, 1), 0) << pdf.LastError();
    // The rectangle's size does not matter to Extract, which maps the drawn box onto W x H.
    pdf.DrawImage(10, 10, 110, 90);
    ASSERT_EQ(
        pdf.Encrypt("secret", "secret", 1, PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1)), 1);
    ASSERT_EQ(pdf.SaveToFile(out), 1) << pdf.LastError();
    START_READERS();
    ExpectQpdfCheck(out, "secret");
    // pdfimages gets the user password through -upw, so the image data and its palette string are
    // decrypted before they are compared.
    const std::vector<uint8_t> got = Extract(out, dir.path, W, H, "secret");
    ASSERT_EQ(got.size(), size_t(W) * H * 3);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            wrong += !(Rgb{got[(size_t(y) * W + x) * 3], got[(size_t(y) * W + x) * 3 + 1],
                           got[(size_t(y) * W + x) * 3 + 2]} == KindText(x, y));
    EXPECT_EQ(wrong, 0);
}

TEST(PdfLibrary, AnImageTwiceThePaperIsDrawnCentredWithEqualOverhangs) {
    testimg::TempDir dir;
    // 2 x Letter at 300 dpi would be 5100 x 6600 pixels; at 30 dpi the same paper size is 510 x
    // 660.
    testimg::BmpLayout s{24, 510, 660, false, false, 40, {}};
    const fs::path bmp = dir.path / "big.bmp", out = dir.path / "big.pdf";
    testimg::WriteFile(bmp, testimg::MakeBmp(s, nullptr, testimg::Pattern));
    PdfLibrary pdf;
    // In millimetres the image is 510 * 25.4 / 30 = 431.8 wide, so left = (215.9 - 431.8) / 2 =
    // -107.95 mm, which is -306 points.
    MakeOnePage(pdf, bmp, 510, 660, 30, out);
    // Read the page's drawing back with qpdf: 1224 x 1584 points placed at (-306, -396).
    QPDF q;
    q.processFile(out.string().c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    std::string content;
    for (QPDFObjectHandle& c : pages[0].getPageContents()) {
        std::shared_ptr<Buffer> b = c.getStreamData();
        content.append(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    }
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    char name[32] = {};
    // The content must begin with exactly one image operator. %31s leaves room for the terminating
    // zero in `name`.
    ASSERT_EQ(std::sscanf(content.c_str(), "q %lf %lf %lf %lf %lf %lf cm %31s Do Q", &a, &b, &c, &d,
                          &e, &f, name),
              7)
        << content;
    // 1224 = 17 * 72 and 1584 = 22 * 72 points.
    EXPECT_NEAR(a, 1224, 0.01);
    EXPECT_NEAR(d, 1584, 0.01);
    // -306 = -(1224 - 612) / 2 and -396 = -(1584 - 792) / 2: half the excess hangs over each side.
    EXPECT_NEAR(e, -306, 0.01);
    EXPECT_NEAR(f, -396, 0.01);
    // Zero off-diagonal terms: no rotation or skew.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    START_READERS();
    ExpectQpdfCheck(out);
}

// A small encrypted document made by this library.
void MakeEncrypted(const fs::path& out, const fs::path& dir, int strength, const std::string& user,
                   const std::string& owner) {
    // A 30 x 30 bitmap gives each encrypted file an image stream as well as strings to encrypt.
    testimg::BmpLayout s{24, 30, 30, false, false, 40, {}};
    const fs::path bmp = dir / "small.bmp";
    testimg::WriteFile(bmp, testimg::MakeBmp(s, nullptr, testimg::Pattern));
    PdfLibrary pdf;
    pdf.NewDocument();
    pdf.SetMeasurementUnits(1);
    pdf.SetOrigin(1);
    ASSERT_GT(pdf.AddImageFromFile(bmp, 1), 0);
    pdf.DrawImage(10, 10, 20, 20);
    const int p = PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1);
    // P is a signed 32-bit value, and -4 is every bit except the two lowest, which the standard
    // keeps clear.
    EXPECT_EQ(p, -4);  // every permission bit set
    // The owner password comes first. The result is 1 on success.
    ASSERT_EQ(pdf.Encrypt(owner, user, strength, p), 1);
    ASSERT_EQ(pdf.SaveToFile(out), 1) << pdf.LastError();
}

// RC4 at 40 and 128 bits with a Latin password; AES at 256 bits also with Cyrillic and Chinese
// ones, which it stores in UTF-8.
TEST(PdfLibrary, EncryptsWithRc4OrAes) {
    testimg::TempDir dir;
    const struct Case {
        int strength;
        std::string password;
        int v, length, revision;
        // The algorithm name as pdfinfo prints it.
        const char* algorithm;
    } cases[] = {
        {0, "geheim", 1, 40, 2, "RC4"},
        {1, "geheim", 2, 128, 3, "RC4"},
        {PdfLibrary::kAes256, "geheim", 5, 256, 6, "AES-256"},
        {PdfLibrary::kAes256, u8"\u043f\u0430\u0440\u043e\u043b\u044c", 5, 256, 6, "AES-256"},
        {PdfLibrary::kAes256, u8"\u5bc6\u7801\u53e3\u4ee4", 5, 256, 6, "AES-256"},
    };
    // Files are named by index.
    auto saved = [&](size_t i) { return dir.path / ("secret" + std::to_string(i) + ".pdf"); };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.password);
        // Owner and user passwords are the same, so the test below expects the owner's answer.
        MakeEncrypted(saved(i), dir.path, c.strength, c.password, c.password);
        // The key length as a reader finds it in the encryption dictionary (40 when absent).
        QPDF q;
        q.processFile(saved(i).string().c_str(), c.password.c_str());
        QPDFObjectHandle e = q.getTrailer().getKey("/Encrypt");
        EXPECT_EQ(e.getKey("/Filter").getName(), "/Standard");
        EXPECT_EQ(e.getKey("/V").getIntValue(), c.v);
        EXPECT_EQ(e.getKey("/R").getIntValue(), c.revision);
        // /Length may be absent, and readers then take 40 bits.
        EXPECT_EQ(e.getKey("/Length").isInteger() ? e.getKey("/Length").getIntValue() : 40,
                  c.length);
        PdfLibrary pdf;
        // The library reads its own file back. TestPassword gives 0 for a wrong password.
        ASSERT_EQ(pdf.LoadFromFile(saved(i)), 1);
        EXPECT_EQ(pdf.TestPassword("wrong"), 0);
        // The user password is not empty, so an empty one is refused.
        EXPECT_EQ(pdf.TestPassword(""), 0);
        EXPECT_EQ(pdf.TestPassword(c.password), 2);  // owner and user are the same
    }
    START_READERS();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.password);
        // The password is quoted for the shell. Its UTF-8 bytes go through as they are.
        const std::string password = "'" + c.password + "'";
        ExpectQpdfCheck(saved(i), c.password);
        const std::string enc =
            Shell("qpdf --show-encryption --password=" + password + " " + Q(saved(i)));
        EXPECT_NE(enc.find("R = " + std::to_string(c.revision)), std::string::npos) << enc;
        const std::string info = Shell("pdfinfo -upw " + password + " " + Q(saved(i)));
        // pdfinfo's Encrypted line lists the four permissions and the algorithm, all granted here.
        EXPECT_NE(info.find(std::string("yes (print:yes copy:yes change:yes addNotes:yes "
                                        "algorithm:") +
                            c.algorithm + ")"),
                  std::string::npos)
            << info;
        // Without a password pdfinfo cannot open the file.
        EXPECT_NE(Shell("pdfinfo " + Q(saved(i))).find("Incorrect password"), std::string::npos);
    }
}

TEST(PdfLibrary, PasswordsFitTheirStrength) {
    const struct {
        std::string password;
        bool rc4, aes;
    } cases[] = {
        {"", true, true},
        {"geheim", true, true},
        {u8"s3cr\u00e9t \u00f6", true, true},  // Latin letters PDFDocEncoding holds
        {u8"\u043f\u0430\u0440\u043e\u043b\u044c", false, true},
        {u8"\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c2", false, true},
        {u8"\u5bc6\u7801", false, true},
        {std::string(127, 'x'), true, true},
        {std::string(128, 'x'), true, false},  // revision 6 keeps 127 bytes only
        {std::string("a\0b", 3), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(PdfLibrary::PasswordFits(c.password, 0), c.rc4);
        EXPECT_EQ(PdfLibrary::PasswordFits(c.password, 1), c.rc4);
        EXPECT_EQ(PdfLibrary::PasswordFits(c.password, PdfLibrary::kAes256), c.aes);
    }
    PdfLibrary pdf;
    pdf.NewDocument();
    // Chinese with strength 1 makes Encrypt return 0 instead of encrypting.
    EXPECT_EQ(pdf.Encrypt(u8"\u5bc6\u7801", u8"\u5bc6\u7801", 1, -4), 0) << "refused, not mangled";
    // Strength 3 is also refused with 0.
    EXPECT_EQ(pdf.Encrypt("x", "x", 3, -4), 0);
}

TEST(PdfLibrary, PasswordTestAnswersWrongNotEncryptedUnsupportedOrAccepted) {
    testimg::TempDir dir;
    const fs::path plain = dir.path / "plain.pdf", locked = dir.path / "locked.pdf";
    {
        PdfLibrary pdf;
        pdf.NewDocument();
        ASSERT_EQ(pdf.SaveToFile(plain), 1);
    }
    MakeEncrypted(locked, dir.path, 1, "user-pw", "owner-pw");
    const fs::path accented = dir.path / "accented.pdf";
    // Strength 0 with accented passwords: the accented letters must be found in either spelling.
    MakeEncrypted(accented, dir.path, 0, u8"us\u00E9r", u8"\u00F6wner");
    const fs::path fixtures = fs::path(PDF_FIXTURES);
    struct Case {
        fs::path file;
        std::string password;
        int result;
    } cases[] = {
        {plain, "", 3},
        {plain, "anything", 3},
        {locked, "", 0},
        {locked, "wrong", 0},
        {locked, "user-pw", 1},
        {locked, "owner-pw", 2},
        {accented, u8"us\u00E9r", 1},  // as typed: UTF-8
        {accented, u8"\u00F6wner", 2},
        {accented, "\xF6wner", 2},  // as stored: PDFDocEncoding
        {accented, "user", 0},
        {fixtures / "pubsec.pdf", "", 4},
        {fixtures / "pubsec.pdf", "x", 4},
        {fixtures / "unknown-filter.pdf", "x", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " / " + c.password);
        PdfLibrary pdf;
        // Loading alone must succeed even for files whose encryption cannot be opened.
        ASSERT_EQ(pdf.LoadFromFile(c.file), 1) << pdf.LastError();
        EXPECT_EQ(pdf.TestPassword(c.password), c.result);
    }
    PdfLibrary pdf;
    const fs::path junk = dir.path / "junk.pdf";
    testimg::WriteFile(junk, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'});
    // Bytes that are not a PDF, and a missing file, both give 0.
    EXPECT_EQ(pdf.LoadFromFile(junk), 0);
    EXPECT_EQ(pdf.LoadFromFile(dir.path / "missing.pdf"), 0);
    EXPECT_FALSE(pdf.LastError().empty());
}

TEST(PdfLibrary, AppendingToAnEncryptedFileMergesThePagesInOrderWithoutItsEncryption) {
    testimg::TempDir dir;
    const fs::path existing = dir.path / "existing.pdf";
    // RC4 at 40 bits with the same user and owner password.
    MakeEncrypted(existing, dir.path, 0, "pw", "pw");  // one Letter page
    testimg::BmpLayout s{24, 20, 20, false, false, 40, {}};
    const fs::path bmp = dir.path / "p.bmp";
    testimg::WriteFile(bmp, testimg::MakeBmp(s, nullptr, testimg::Pattern));

    // The order of the end of a job: the new pages, then load, test, decrypt, append, save.
    PdfLibrary pdf;
    const int fresh = pdf.NewDocument();
    pdf.SetMeasurementUnits(1);
    pdf.SetOrigin(1);
    for (const char* form : {"A4", "Legal Landscape"}) {
        // The first form goes on the page NewDocument made. Only the second gets a NewPage.
        if (form[0] != 'A') pdf.NewPage();
        pdf.SetPageSize(form);
        ASSERT_GT(pdf.AddImageFromFile(bmp, 1), 0);
        pdf.DrawImage(10, 10, 30, 30);
    }
    // Loading adds a second document, and SelectedDocument then names it.
    ASSERT_EQ(pdf.LoadFromFile(existing), 1);
    ASSERT_EQ(pdf.TestPassword("pw"), 2);
    // The owner password has been accepted, so the encryption can be removed before saving.
    ASSERT_EQ(pdf.RemoveEncryption(), 1);
    const int loaded = pdf.SelectedDocument();
    ASSERT_EQ(pdf.SelectDocument(loaded), 1);
    // The fresh pages go after the loaded Letter page: page 1 Letter, page 2 A4, page 3 Legal
    // turned landscape.
    ASSERT_EQ(pdf.AppendDocument(fresh), 1) << pdf.LastError();
    EXPECT_EQ(pdf.SelectDocument(fresh), 0);  // appended documents are released
    const fs::path out = dir.path / "merged.pdf";
    ASSERT_EQ(pdf.SaveToFile(out), 1) << pdf.LastError();
    // Releasing the loaded document leaves none, which shows that the appended one was released
    // too.
    EXPECT_EQ(pdf.ReleaseDocument(loaded), 1);
    EXPECT_EQ(pdf.DocumentCount(), 0);
    START_READERS();
    ExpectQpdfCheck(out);
    // Squeeze lets "Page 2 size: ..." match despite pdfinfo's column padding.
    const std::string info = Squeeze(Shell("pdfinfo -f 1 -l 3 " + Q(out)));
    for (const char* line : {"Pages: 3", "Encrypted: no", "Page 1 size: 612 x 792",
                             "Page 2 size: 595.276 x 841.89", "Page 3 size: 1008 x 612"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    // pdfimages right-aligns the page column, so a row starting "   3 " means an image on page 3.
    EXPECT_NE(Shell("pdfimages -list " + Q(out)).find("\n   3 "), std::string::npos);
}

// A file protected by an owner password only (anyone may open it, its restrictions hold) keeps
// its encryption and restrictions when pages are appended and its encryption is not removed.
TEST(PdfLibrary, AppendingWithoutRemovingTheEncryptionKeepsItsProtection) {
    testimg::TempDir dir;
    const fs::path existing = dir.path / "restricted.pdf", out = dir.path / "merged.pdf";
    // The flags leave printing, changing and extracting forbidden, as the qpdf checks below show.
    const int restricted = PdfLibrary::PermissionValue(0, 0, 0, 0, 1, 1, 1, 0);
    {
        PdfLibrary pdf;
        pdf.NewDocument();
        // The owner password with an empty user password: anyone can open the file, and the
        // restrictions still apply.
        ASSERT_EQ(pdf.Encrypt("owner-pw", "", 1, restricted), 1);
        ASSERT_EQ(pdf.SaveToFile(existing), 1) << pdf.LastError();
    }
    PdfLibrary pdf;
    const int fresh = pdf.NewDocument();
    ASSERT_EQ(pdf.LoadFromFile(existing), 1);
    // The empty password opens the file at user level only, 1, not 2.
    ASSERT_EQ(pdf.TestPassword(""), 1);
    const int loaded = pdf.SelectedDocument();
    // RemoveEncryption is not called, so the loaded file's encryption is written again with the
    // appended page.
    ASSERT_EQ(pdf.AppendDocument(fresh), 1) << pdf.LastError();
    ASSERT_EQ(pdf.SaveToFile(out), 1) << pdf.LastError();
    QPDF q;
    // Opening with the empty user password must not unlock the owner level.
    q.processFile(out.string().c_str(), "");
    EXPECT_TRUE(q.isEncrypted());
    EXPECT_FALSE(q.ownerPasswordMatched());
    EXPECT_FALSE(q.allowPrintLowRes());
    EXPECT_FALSE(q.allowModifyAll());
    EXPECT_FALSE(q.allowExtractAll());
    // Revision 3 matches strength 1 when the file was made.
    EXPECT_EQ(q.getTrailer().getKey("/Encrypt").getKey("/R").getIntValue(), 3);
    // One page from the restricted file plus the page of the fresh document.
    EXPECT_EQ(QPDFPageDocumentHelper(q).getAllPages().size(), 2u);
    pdf.ReleaseDocument(loaded);
    START_READERS();
    ExpectQpdfCheck(out);
    // No password is needed, since the user password is empty.
    const std::string enc = Shell("qpdf --show-encryption " + Q(out));
    for (const char* line :
         {"R = 3", "print low resolution: not allowed", "modify other: not allowed"})
        EXPECT_NE(enc.find(line), std::string::npos) << line << "\n" << enc;
}

TEST(PdfLibrary, AFailedSaveReportsFailureAndLeavesTheTargetAsItWas) {
    testimg::TempDir dir;
    PdfLibrary pdf;
    pdf.NewDocument();
    // A missing parent folder fails with 0 and a message.
    EXPECT_EQ(pdf.SaveToFile(dir.path / "no-such-folder" / "out.pdf"), 0);
    EXPECT_FALSE(pdf.LastError().empty());
    // A folder where the file should go cannot be replaced.
    fs::create_directory(dir.path / "taken.pdf");
    EXPECT_EQ(pdf.SaveToFile(dir.path / "taken.pdf"), 0);
    // The folder named like the target must still be there after the refused save.
    EXPECT_TRUE(fs::is_directory(dir.path / "taken.pdf"));
    // Every entry left must end in .pdf, so a failed save leaves nothing else behind.
    for (const auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().extension(), ".pdf") << e.path();

#ifndef _WIN32
    // A disk that fills up half way: the write fails, the old file stays byte for byte.
    const fs::path target = dir.path / "kept.pdf";
    const std::vector<uint8_t> before = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    testimg::WriteFile(target, before);
    testimg::BmpLayout s{24, 200, 200, false, false, 40, {}};
    // Varied pixels are meant to make the saved file outgrow the 4096-byte limit set below.
    testimg::WriteFile(dir.path / "noise.bmp", testimg::MakeBmp(s, nullptr, [](int x, int y) {
                           return Rgb{static_cast<uint8_t>(x * y * 7919),
                                      static_cast<uint8_t>(x ^ (y * 31)),
                                      static_cast<uint8_t>(x * 131 + y)};
                       }));
    ASSERT_GT(pdf.AddImageFromFile(dir.path / "noise.bmp", 1), 0);
    pdf.DrawImage(0, 0, 100, 100);
    // The file size limit is set only in a forked child, so the parent's later saves and gtest's
    // own output are not limited.
    const pid_t child = fork();
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process, so SaveToFile can report it.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the exit handlers and gtest's teardown in the copy of the process. Exit code
        // 0 means that the save reported failure.
        _exit(pdf.SaveToFile(target) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save must report failure";
    // The old bytes must survive a failed save unchanged.
    EXPECT_EQ(testimg::ReadFile(target), before);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path))
        files += e.path().filename().string()[0] == '.';
    EXPECT_EQ(files, 0) << "no temporary file left";
    // And with room, the same save replaces it.
    ASSERT_EQ(pdf.SaveToFile(target), 1) << pdf.LastError();
    ExpectQpdfCheck(target);
#endif
}

TEST(PdfLibrary, UnicodeFileNamesWorkForImagesLoadingAndSaving) {
    testimg::TempDir dir;
    // u8path turns the UTF-8 text into the platform's native path, so the names work where paths
    // are wide strings too.
    const fs::path folder = dir.path / fs::u8path(u8"Dokumente-文書-Документы");
    fs::create_directories(folder);
    const fs::path bmp = folder / fs::u8path(u8"Seite-ページ.bmp"),
                   pdfPath = folder / fs::u8path(u8"Ergebnis-結果-Ελληνικά.pdf");
    testimg::BmpLayout s{24, 16, 16, false, false, 40, {}};
    testimg::WriteFile(bmp, testimg::MakeBmp(s, nullptr, testimg::Pattern));
    PdfLibrary pdf;
    MakeOnePage(pdf, bmp, 16, 16, 300, pdfPath);
    ASSERT_TRUE(fs::exists(pdfPath));
    const fs::path first = folder / fs::u8path(u8"Erste-最初.pdf");
    // A copy of the first save, so that both it and the file saved in place over it are checked.
    fs::copy_file(pdfPath, first);
    PdfLibrary again;
    ASSERT_EQ(again.LoadFromFile(pdfPath), 1) << again.LastError();
    // A file the library saved unencrypted answers 3.
    EXPECT_EQ(again.TestPassword(""), 3);
    ASSERT_EQ(again.SaveToFile(pdfPath), 1) << again.LastError();  // in place over itself
    START_READERS();
    ExpectQpdfCheck(first);
    ExpectQpdfCheck(pdfPath);
}

TEST(PdfLibrary, DocumentsBuiltSideBySideStaySeparate) {
    testimg::TempDir dir;
    testimg::BmpLayout s{24, 12, 12, false, false, 40, {}};
    const fs::path bmp = dir.path / "p.bmp";
    testimg::WriteFile(bmp, testimg::MakeBmp(s, nullptr, testimg::Pattern));
    PdfLibrary pdf;
    const int a = pdf.NewDocument();
    pdf.SetMeasurementUnits(1);
    const int b = pdf.NewDocument();
    pdf.SetMeasurementUnits(1);
    ASSERT_NE(a, b);
    // Pages are added to a and b in turn, so a mix-up between the documents would show in the page
    // counts.
    for (int page = 0; page < 3; ++page)
        for (int doc : {a, b}) {
            if (doc == b && page == 2) continue;  // b gets 2 pages, a gets 3
            ASSERT_EQ(pdf.SelectDocument(doc), 1);
            // The first page of each document already exists, so NewPage is only called from the
            // second page on.
            if (page > 0) pdf.NewPage();
            ASSERT_GT(pdf.AddImageFromFile(bmp, 1), 0);
            ASSERT_EQ(pdf.DrawImage(10, 10, 50, 50), 1);
        }
    auto saved = [&](int doc) { return dir.path / ("doc" + std::to_string(doc) + ".pdf"); };
    for (int doc : {a, b}) {
        // Each document is saved, counted with qpdf and released in turn.
        pdf.SelectDocument(doc);
        const fs::path out = saved(doc);
        ASSERT_EQ(pdf.SaveToFile(out), 1);
        QPDF q;
        q.processFile(out.string().c_str());
        EXPECT_EQ(QPDFPageDocumentHelper(q).getAllPages().size(), doc == a ? 3u : 2u);
        EXPECT_EQ(pdf.ReleaseDocument(doc), 1);
    }
    // With every document released, nothing is selected and 0 comes back.
    EXPECT_EQ(pdf.SelectedDocument(), 0);
    EXPECT_EQ(pdf.AddImageFromFile(bmp, 1), 0);  // no document: a failure, not a crash
    START_READERS();
    for (int doc : {a, b}) ExpectQpdfCheck(saved(doc));
}

// Title, Producer and CreationDate, read back in process; a file appended to keeps its Title, and
// an encrypted file's information opens with its password.
TEST(PdfLibrary, DocumentInformationCarriesTitleProducerAndCreationDate) {
    testimg::TempDir dir;
    struct Info {
        std::string title, producer, created;
        bool hasTitle = false;
    };
    // A null password suits unencrypted files. getUTF8Value turns PDF text strings into UTF-8.
    auto read = [](const fs::path& file, const char* password = nullptr) {
        QPDF q;
        q.processFile(file.string().c_str(), password);
        QPDFObjectHandle info = q.getTrailer().getKey("/Info");
        Info out;
        // hasKey tells an absent Title apart from an empty one.
        out.hasTitle = info.hasKey("/Title");
        if (out.hasTitle) out.title = info.getKey("/Title").getUTF8Value();
        out.producer = info.getKey("/Producer").getUTF8Value();
        out.created = info.getKey("/CreationDate").getUTF8Value();
        return out;
    };
    // A PDF date is D:YYYYMMDDHHmmSS followed by Z or an offset such as +01'00, with or without
    // the closing apostrophe.
    const std::regex pdfDate(R"(D:\d{14}(Z|[+-]\d\d'\d\d'?))");

    PdfLibrary pdf;
    // Called before any document exists, it returns 0.
    EXPECT_EQ(pdf.SetDocumentInfo("Title", "Producer"), 0);  // no document
    const fs::path named = dir.path / "named.pdf", locked = dir.path / "locked.pdf",
                   merged = dir.path / "merged.pdf", untitled = dir.path / "untitled.pdf";
    // Characters outside PDFDocEncoding, so the title has to be stored as a Unicode text string.
    const std::string title = u8"Quartalsbericht \u00FC \u5831\u544A";
    const int handle = pdf.NewDocument();
    ASSERT_EQ(pdf.SetDocumentInfo(title, "Pellacor 1.0.0"), 1) << pdf.LastError();
    ASSERT_EQ(pdf.SaveToFile(named), 1);
    // The same document is encrypted after its first save, so the second file differs only in its
    // encryption.
    pdf.Encrypt("pw", "pw", 1, PdfLibrary::PermissionValue(1, 1, 1, 1, 1, 1, 1, 1));
    ASSERT_EQ(pdf.SaveToFile(locked), 1);
    pdf.ReleaseDocument(handle);
    pdf.NewDocument();
    // An empty title writes no /Title key, which the read of `untitled` below checks.
    ASSERT_EQ(pdf.SetDocumentInfo("", "Pellacor"), 1);
    ASSERT_EQ(pdf.SaveToFile(untitled), 1);

    Info info = read(named);
    EXPECT_EQ(info.title, title);
    EXPECT_EQ(info.producer, "Pellacor 1.0.0");
    EXPECT_TRUE(std::regex_match(info.created, pdfDate)) << info.created;
    info = read(locked, "pw");
    EXPECT_EQ(info.title, title);
    EXPECT_EQ(info.producer, "Pellacor 1.0.0");
    EXPECT_FALSE(read(untitled).hasTitle);

    // The end of an appending job: the loaded file keeps its Title, the rest is ours.
    const int fresh = pdf.NewDocument();
    ASSERT_EQ(pdf.LoadFromFile(locked), 1);
    ASSERT_EQ(pdf.TestPassword("pw"), 2);
    pdf.RemoveEncryption();
    ASSERT_EQ(pdf.AppendDocument(fresh), 1);
    // The call succeeds, yet the merged file keeps the loaded Title and takes only the new
    // Producer, as the reads below check.
    ASSERT_EQ(pdf.SetDocumentInfo("New job", "Pellacor 2.0"), 1) << pdf.LastError();
    ASSERT_EQ(pdf.SaveToFile(merged), 1);
    info = read(merged);
    EXPECT_EQ(info.title, title);
    EXPECT_EQ(info.producer, "Pellacor 2.0");
    START_READERS();
    ExpectQpdfCheck(merged);
    // pdfinfo pads its columns, so its output is squeezed before matching.
    const std::string pdfinfo = Squeeze(Shell("pdfinfo " + Q(named)));
    EXPECT_NE(pdfinfo.find("Producer: Pellacor 1.0.0"), std::string::npos) << pdfinfo;
    EXPECT_NE(pdfinfo.find("Title: " + title), std::string::npos) << pdfinfo;
}

}  // namespace
