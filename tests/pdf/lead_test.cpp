// CLead: pages saved through it come back with their pixels and resolution, thin lines survive
// black and white at 75 dpi, and its failures are the control's.
#include "pdf/lead.h"

#include <gtest/gtest.h>

#include "imaging/tiff_reader.h"
#include "pdfimage/tiff_strips.h"
#include "tests/imaging/test_images.h"

namespace fs = std::filesystem;
using imaging::Image;
using imaging::PixelFormat;
using testimg::BmpLayout;
using testimg::Rgb;

namespace {

// A colour page is saved as indices into its colours at the fewest bits when it has at most 256,
// as RGB marked as having more otherwise; either way it reads back as its source, and the bits of
// a bitmap (blue first) and of a downscaled page (red first) are both taken the right way round.
TEST(Engine, ColourPagesOfFewColoursAreSavedAsIndicesAtTheFewestBits) {
    testimg::TempDir dir;
    const int W = 67, H = 41;
    const struct {
        const char* what;
        int colours;
        int bits;  // 24: RGB
        bool downscale;
    } cases[] = {
        {"one colour", 1, 1, false},    {"two", 2, 1, false},
        {"three", 3, 2, false},         {"twelve", 12, 4, false},
        {"two hundred", 200, 8, false}, {"256", 256, 8, false},
        {"257", 257, 24, false},        {"quartered, twelve", 12, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs of colours, and a quarter of the page as the downscale will see it: each 4 x 4 box
        // of one colour.
        auto page = [&](int x, int y) {
            const int i = c.downscale ? (x / 4 + 3 * (y / 4)) % c.colours : (x + 7 * y) % c.colours;
            return Rgb{uint8_t(i * 37), uint8_t(i >> 2), uint8_t(255 - i)};
        };
        BmpLayout s{24, W * 4, H * 4, false, false, 40, {}};
        testimg::WriteFile(dir.path / "page.bmp", testimg::MakeBmp(s, nullptr, page));
        CLead lead;
        ASSERT_EQ(lead.LoadImageFile((dir.path / "page.bmp").wstring(), 0, 0, 1), 0);
        if (c.downscale) lead.ResizeImage(W, H, 1);
        const fs::path tif = dir.path / "page.tif";
        lead.SaveImageFile(tif.wstring(), 6, 24, 0, 0);
        const std::vector<uint8_t> file = testimg::ReadFile(tif);
        pdfimage::TiffLayout l;
        std::string error;
        ASSERT_TRUE(pdfimage::ReadTiffLayout(file, l, error)) << error;
        EXPECT_EQ(l.bitsPerSample * l.samplesPerPixel, c.bits);
        EXPECT_EQ(l.manyColours, c.bits == 24);
        EXPECT_EQ(l.palette.size(), c.bits == 24 ? 0u : 3u << c.bits);
        Image out;
        ASSERT_TRUE(imaging::ReadTiff(file, out, error)) << error;
        const int step = c.downscale ? 4 : 1;
        int wrong = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                wrong += !(testimg::PixelOf(out, x, y) == page(x * step, y * step));
        EXPECT_EQ(wrong, 0);
    }
}

// A page of more colours than a palette holds is saved as pieces, each a directory of the TIFF
// with its place: put back there, with the resolution recorded or without one, they give the page.
TEST(Engine, ColourPagesOfManyColoursAreSavedAsPiecesInTheirPlaces) {
    testimg::TempDir dir;
    const int W = 900, H = 400;
    // Shades of blue above shades of red (over 256 colours, fewer in each half), and a
    // photograph of noise in the lower half.
    auto page = [](int x, int y) {
        if (x >= 200 && x < 700 && y >= 250 && y < 350) {
            const uint32_t n = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
            return Rgb{uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        }
        return y < 200 ? Rgb{0, 0, uint8_t(x / 5)} : Rgb{uint8_t(x / 5), 0, 0};
    };
    BmpLayout s{24, W, H, false, false, 40, {}};
    testimg::WriteFile(dir.path / "page.bmp", testimg::MakeBmp(s, nullptr, page));
    for (short dpi : {300, 0}) {
        SCOPED_TRACE(testing::Message() << "resolution " << dpi);
        CLead lead;
        ASSERT_EQ(lead.LoadImageFile((dir.path / "page.bmp").wstring(), 0, 0, 1), 0);
        if (dpi) {
            lead.SetXResolution(dpi);
            lead.SetYResolution(dpi);
        }
        const fs::path tif = dir.path / "page.tif";
        lead.SaveImageFile(tif.wstring(), 6, 24, 0, 0);
        const std::vector<uint8_t> file = testimg::ReadFile(tif);
        std::vector<pdfimage::TiffLayout> pieces;
        std::string error;
        ASSERT_TRUE(pdfimage::ReadTiffLayouts(file, 100, pieces, error)) << error;
        ASSERT_GE(pieces.size(), 3u) << "two bands and the photograph";
        std::vector<Rgb> picture(size_t(W) * H, Rgb{1, 2, 3});
        for (const pdfimage::TiffLayout& l : pieces) {
            ASSERT_TRUE(l.positioned);
            ASSERT_LE(l.x + l.width, W);
            ASSERT_LE(l.y + l.height, H);
            const bool indexed = !l.palette.empty();
            EXPECT_EQ(l.manyColours, !indexed);
            const size_t rowBytes = (size_t(l.width) * l.bitsPerSample * l.samplesPerPixel + 7) / 8;
            ASSERT_EQ(l.stripSize, rowBytes * l.height);
            const uint8_t* strip = file.data() + l.stripOffset;
            for (uint32_t y = 0; y < l.height; ++y)
                for (uint32_t x = 0; x < l.width; ++x) {
                    const uint8_t* row = strip + rowBytes * y;
                    Rgb c;
                    if (indexed) {
                        const int bits = l.bitsPerSample;
                        const int i =
                            row[x * bits / 8] >> (8 - bits - x * bits % 8) & ((1 << bits) - 1);
                        c = Rgb{l.palette[3 * i], l.palette[3 * i + 1], l.palette[3 * i + 2]};
                    } else {
                        c = Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
                    }
                    picture[size_t(l.y + y) * W + l.x + x] = c;
                }
        }
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) wrong += !(picture[size_t(y) * W + x] == page(x, y));
        EXPECT_EQ(wrong, 0);
        // Read as a page file, the TIFF is its first piece.
        Image first;
        ASSERT_TRUE(imaging::ReadTiff(file, first, error)) << error;
        EXPECT_EQ(first.xResolution, dpi);
    }
}

TEST(Engine, ThinLinesSurviveBlackAndWhiteAt75Dpi) {
    testimg::TempDir dir;
    // A white 300 dpi page of 40 x 40 with a one-pixel black vertical line at x = 9.
    BmpLayout s{24, 40, 40, false, false, 40, {}};
    testimg::WriteFile(dir.path / "page.bmp", testimg::MakeBmp(s, nullptr, [](int x, int) {
                           return x == 9 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                       }));
    CLead lead;
    ASSERT_EQ(lead.LoadImageFile((dir.path / "page.bmp").wstring(), 1, 0, 1), 0);
    lead.ResizeImage(lead.GetImageWidth() * 0.25f, lead.GetImageHeight() * 0.25f, 1);
    lead.SetXResolution(75);
    lead.SetYResolution(75);
    lead.SaveImageFile((dir.path / "out.tif").wstring(), 29, 1, 0, 0);
    Image out;
    std::string error;
    ASSERT_TRUE(imaging::ReadTiff(testimg::ReadFile(dir.path / "out.tif"), out, error)) << error;
    ASSERT_EQ(out.format, PixelFormat::Gray1);
    ASSERT_EQ(out.width, 10);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            EXPECT_EQ(testimg::PixelOf(out, x, y).r, x == 2 ? 0 : 255) << x << "," << y;
    EXPECT_DOUBLE_EQ(out.xResolution, 75);
}

TEST(Engine, ColourAndBlackAndWhiteSavesRoundTripWithTheirResolution) {
    testimg::TempDir dir;
    BmpLayout s{24, 33, 17, false, false, 40, {}};
    testimg::WriteFile(dir.path / "page.bmp", testimg::MakeBmp(s, nullptr, testimg::Pattern));
    CLead lead;
    ASSERT_EQ(lead.LoadImageFile((dir.path / "page.bmp").wstring(), 0, 0, 1), 0);
    lead.SetXResolution(300);
    lead.SetYResolution(300);
    lead.SaveImageFile((dir.path / "c.tif").wstring(), 6, 24, 0, 0);
    Image out;
    std::string error;
    ASSERT_TRUE(imaging::ReadTiff(testimg::ReadFile(dir.path / "c.tif"), out, error)) << error;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(testimg::PixelOf(out, x, y), testimg::Pattern(x, y));
    EXPECT_DOUBLE_EQ(out.xResolution, 300);
    EXPECT_EQ(lead.GetXResolution(), 300);

    // Black and white at 300 dpi: each pixel by its luminance.
    ASSERT_EQ(lead.LoadImageFile((dir.path / "page.bmp").wstring(), 1, 0, 1), 0);
    lead.SaveImageFile((dir.path / "b.tif").wstring(), 29, 1, 0, 0);
    ASSERT_TRUE(imaging::ReadTiff(testimg::ReadFile(dir.path / "b.tif"), out, error)) << error;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) {
            const Rgb c = testimg::Pattern(x, y);
            ASSERT_EQ(testimg::PixelOf(out, x, y).r, imaging::Luma(c.r, c.g, c.b) < 128 ? 0 : 255);
        }
}

// A page large enough that saving goes out in several chunks and the rows are shared between
// threads: every pixel must still land where it belongs, in colour and in black and white, and
// the quarter made on two threads must equal the one made on one.
TEST(Engine, LargePagesSaveAndDownscaleAlikeOnTwoThreads) {
    testimg::TempDir dir;
    const int W = 2001, H = 801;  // 4.8 MB of colour: two chunks; odd sizes leave partial boxes
    // White paper with coloured marks, so that both the white shortcut and the full luminance
    // test decide bits.
    auto page = [](int x, int y) {
        return (x / 7 + y / 5) % 3 == 0 ? testimg::Pattern(x, y) : Rgb{255, 255, 255};
    };
    BmpLayout s{24, W, H, false, false, 40, {}};
    testimg::WriteFile(dir.path / "page.bmp", testimg::MakeBmp(s, nullptr, page));
    CLead lead;
    ASSERT_EQ(lead.LoadImageFile((dir.path / "page.bmp").wstring(), 0, 0, 1), 0);
    lead.SaveImageFile((dir.path / "c.tif").wstring(), 6, 24, 0, 0);
    Image out;
    std::string error;
    ASSERT_TRUE(imaging::ReadTiff(testimg::ReadFile(dir.path / "c.tif"), out, error)) << error;
    // Pixels that differ from `expected`, row by row.
    auto wrongPixels = [&](const Image& image, const std::function<Rgb(int, int)>& expected) {
        std::vector<uint8_t> row(static_cast<size_t>(W) * 3);
        int wrong = 0;
        for (int y = 0; y < H; ++y) {
            imaging::RowToRgb(image, y, row.data());
            for (int x = 0; x < W; ++x) {
                const Rgb c = expected(x, y);
                const uint8_t* p = row.data() + 3 * x;
                wrong += p[0] != c.r || p[1] != c.g || p[2] != c.b;
            }
        }
        return wrong;
    };
    EXPECT_EQ(wrongPixels(out, page), 0);

    lead.SaveImageFile((dir.path / "b.tif").wstring(), 29, 1, 0, 0);
    ASSERT_TRUE(imaging::ReadTiff(testimg::ReadFile(dir.path / "b.tif"), out, error)) << error;
    EXPECT_EQ(wrongPixels(out,
                          [&](int x, int y) {
                              const Rgb c = page(x, y);
                              const uint8_t v = imaging::Luma(c.r, c.g, c.b) < 128 ? 0 : 255;
                              return Rgb{v, v, v};
                          }),
              0);

    const Image& source = lead.engine().image();
    for (bool toGray : {false, true}) {
        Image one, two;
        ASSERT_TRUE(imaging::DownscaleQuarter(source, toGray, one, 1));
        ASSERT_TRUE(imaging::DownscaleQuarter(source, toGray, two, 2));
        EXPECT_EQ(one.storage, two.storage) << "toGray " << toGray;
    }
}

TEST(CLead, FailuresAreDispatchErrorsExceptLoadingWhichAnswers1) {
    testimg::TempDir dir;
    CLead lead;
    EXPECT_THROW(lead.GetImageWidth(), CLeadDispatchError);
    EXPECT_THROW(lead.Method274(), CLeadDispatchError);
    EXPECT_THROW(lead.SaveImageFile((dir.path / "x.tif").wstring(), 6, 24, 0, 0),
                 CLeadDispatchError);
    EXPECT_EQ(lead.LoadImageFile((dir.path / "missing.bmp").wstring(), 0, 0, 1), 1);
    testimg::WriteFile(dir.path / "junk.bmp", {'B', 'M', 1, 2, 3});
    EXPECT_EQ(lead.LoadImageFile((dir.path / "junk.bmp").wstring(), 0, 0, 1), 1);

    BmpLayout s{24, 2550 / 50, 3300 / 50, false, false, 40, {}};
    testimg::WriteFile(dir.path / "p.bmp", testimg::MakeBmp(s, nullptr, testimg::Pattern));
    ASSERT_EQ(lead.LoadImageFile((dir.path / "p.bmp").wstring(), 0, 0, 1), 0);
    // 51 x 66 pixels: a quarter asks for 12.75 x 16.5 and gets 13 x 17, every source pixel counted.
    lead.ResizeImage(lead.GetImageWidth() * 0.25f, lead.GetImageHeight() * 0.25f, 1);
    EXPECT_EQ(lead.GetImageWidth(), 13);
    EXPECT_EQ(lead.GetImageHeight(), 17);
    EXPECT_THROW(lead.ResizeImage(0, 5, 1), CLeadDispatchError);
    EXPECT_THROW(lead.SaveImageFile((dir.path / "x.tif").wstring(), 6, 8, 0, 0),
                 CLeadDispatchError);
    EXPECT_THROW(lead.SaveImageFile((dir.path / "no-such-folder" / "x.tif").wstring(), 6, 24, 0, 0),
                 CLeadDispatchError);
    // A page that fails to load leaves no image: the last page must not be saved in its place.
    EXPECT_EQ(lead.LoadImageFile((dir.path / "junk.bmp").wstring(), 0, 0, 1), 1);
    EXPECT_THROW(lead.SaveImageFile((dir.path / "x.tif").wstring(), 6, 24, 0, 0),
                 CLeadDispatchError);
}

}  // namespace
