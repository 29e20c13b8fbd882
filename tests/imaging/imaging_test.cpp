// The imaging engine: page files of every layout decode to the right pixels, bad files fail
// cleanly, the quarter downscale gives known values, and scratch files are rewritten cleanly.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <functional>

#include "imaging/bmp_reader.h"
#include "imaging/file_io.h"
#include "imaging/imaging_engine.h"
#include "imaging/tiff_reader.h"
#include "tests/imaging/test_images.h"

using imaging::Image;
using imaging::PixelFormat;
using testimg::BmpLayout;
using testimg::Rgb;

namespace {

const std::vector<Rgb> kBlackWhite = {{0, 0, 0}, {255, 255, 255}};
const std::vector<Rgb> kWhiteBlack = {{255, 255, 255}, {0, 0, 0}};
std::vector<Rgb> Palette(int n) {
    std::vector<Rgb> p;
    for (int i = 0; i < n; ++i)
        p.push_back(Rgb{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                        static_cast<uint8_t>(i * 3)});
    return p;
}

// What a pixel of each layout must read as: 16-bit channels lose their low bits, widened by
// repeating the high ones.
Rgb Expected(const BmpLayout& s, int x, int y) {
    if (s.bpp <= 8) {
        const int i = (x * 3 + y) % static_cast<int>(s.palette.size());
        return s.palette[static_cast<size_t>(i)];
    }
    Rgb c = testimg::Pattern(x, y);
    if (s.bpp == 16) {
        auto widen = [](unsigned v, int bits) {
            v >>= 8 - bits;
            return static_cast<uint8_t>(bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4));
        };
        c = Rgb{widen(c.r, 5), widen(c.g, s.bitfields ? 6 : 5), widen(c.b, 5)};
    }
    return c;
}

TEST(BmpReader, EveryLayoutReadsToTheRightPixels) {
    std::vector<BmpLayout> cases;
    for (int w : {1, 5, 7, 13})
        for (bool top : {false, true}) {
            cases.push_back({1, w, 4, top, false, 40, kBlackWhite});
            cases.push_back({1, w, 4, top, false, 40, kWhiteBlack});
            cases.push_back({1, w, 3, top, false, 40, {{10, 20, 30}, {200, 100, 0}}});
            cases.push_back({4, w, 3, top, false, 40, Palette(16)});
            cases.push_back({4, w, 3, top, false, 40, Palette(5)});  // fewer colours than 16
            cases.push_back({8, w, 3, top, false, 40, Palette(256)});
            cases.push_back({16, w, 3, top, false, 40, {}});
            cases.push_back({16, w, 3, top, true, 40, {}});
            cases.push_back({24, w, 3, top, false, 40, {}});
            cases.push_back({32, w, 3, top, false, 40, {}});
            cases.push_back({32, w, 3, top, true, 40, {}});
            cases.push_back({32, w, 3, top, true, 124, {}});  // V5 header, masks inside it
        }
    cases.push_back({24, 7, 3, false, false, 12, {}});  // core header
    cases.push_back({8, 7, 3, false, false, 12, Palette(256)});
    cases.push_back({8, 6, 2, false, false, 40, {{9, 9, 9}, {200, 200, 200}}});  // grey palette
    for (const BmpLayout& s : cases) {
        const int n = static_cast<int>(s.palette.size());
        std::vector<uint8_t> file = testimg::MakeBmp(
            s, [&](int x, int y) { return (x * 3 + y) % std::max(n, 1); }, testimg::Pattern);
        Image image;
        std::string error;
        SCOPED_TRACE("bpp " + std::to_string(s.bpp) + " width " + std::to_string(s.width) +
                     (s.topDown ? " top-down" : "") + (s.bitfields ? " bitfields" : "") +
                     " header " + std::to_string(s.headerSize) + " colours " + std::to_string(n));
        ASSERT_TRUE(imaging::ReadBmp(file, image, error)) << error;
        ASSERT_EQ(image.width, s.width);
        ASSERT_EQ(image.height, s.height);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const Rgb got = testimg::PixelOf(image, x, y), want = Expected(s, x, y);
                ASSERT_EQ(got, want) << "pixel " << x << "," << y << " got " << int(got.r) << " "
                                     << int(got.g) << " " << int(got.b) << " want " << int(want.r)
                                     << " " << int(want.g) << " " << int(want.b);
            }
    }
}

// Truncated files and headers that lie must fail with a reason, never read past the data.
TEST(BmpReader, MalformedFilesFailCleanly) {
    struct Patch {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const BmpLayout base8{8, 7, 5, false, false, 40, Palette(4)};
    const std::vector<uint8_t> good8 = testimg::MakeBmp(
        base8, [](int x, int y) { return (x + y) % 4; }, testimg::Pattern);
    const BmpLayout base24{24, 7, 5, false, false, 40, {}};
    const std::vector<uint8_t> good24 = testimg::MakeBmp(base24, nullptr, testimg::Pattern);

    // Every truncation of both files.
    for (const auto* good : {&good8, &good24})
        for (size_t n = 0; n < good->size(); ++n) {
            std::vector<uint8_t> cut(good->begin(), good->begin() + static_cast<ptrdiff_t>(n));
            Image image;
            std::string error;
            EXPECT_FALSE(imaging::ReadBmp(cut, image, error)) << "truncated to " << n;
        }

    const std::vector<Patch> lies = {
        {"zero width", 18, {0, 0, 0, 0}},
        {"negative width", 18, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"zero height", 22, {0, 0, 0, 0}},
        {"most negative height", 22, {0, 0, 0, 0x80}},
        {"huge width", 18, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"huge both", 18, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}},
        {"pixels past the end", 10, {0xF0, 0xFF, 0x00, 0x00}},
        {"pixels before the header", 10, {0x02, 0x00, 0x00, 0x00}},
        {"zero planes", 26, {0, 0}},
        {"unknown depth", 28, {3, 0}},
        {"RLE", 30, {1, 0, 0, 0}},
        {"unknown header size", 14, {41, 0, 0, 0}},
        {"header bigger than the file", 14, {124, 0, 0, 0}},
        {"bit fields on 8 bits", 30, {3, 0, 0, 0}},
    };
    for (const Patch& p : lies) {
        for (const auto* good : {&good8, &good24}) {
            std::vector<uint8_t> bad = *good;
            std::memcpy(bad.data() + p.offset, p.bytes.data(), p.bytes.size());
            Image image;
            std::string error;
            EXPECT_FALSE(imaging::ReadBmp(bad, image, error)) << p.what;
            EXPECT_FALSE(error.empty()) << p.what;
        }
    }

    // A pixel naming a palette entry the file does not have.
    const BmpLayout fewColours{8, 7, 5, false, false, 40, Palette(3)};
    std::vector<uint8_t> bad = testimg::MakeBmp(
        fewColours, [](int x, int) { return x == 6 ? 3 : 0; }, testimg::Pattern);
    Image image;
    std::string error;
    EXPECT_FALSE(imaging::ReadBmp(bad, image, error));
    EXPECT_EQ(error, "palette index out of range");

    // Bit masks that are empty or not contiguous.
    BmpLayout bf{32, 3, 2, false, true, 40, {}};
    std::vector<uint8_t> masks = testimg::MakeBmp(bf, nullptr, testimg::Pattern);
    for (uint32_t m : {0u, 0x00F0F000u}) {
        std::vector<uint8_t> b = masks;
        std::memcpy(b.data() + 54, &m, 4);
        EXPECT_FALSE(imaging::ReadBmp(b, image, error)) << std::hex << m;
    }
}

TEST(BmpReader, PageOverTwoGigabytesIsRefusedBeforeAnyAllocation) {
    // 30000 x 30000 x 3 bytes = 2.7 GB of pixels, in a file of a few bytes.
    BmpLayout s{24, 1, 1, false, false, 40, {}};
    std::vector<uint8_t> file = testimg::MakeBmp(s, nullptr, testimg::Pattern);
    const uint32_t side = 30000;
    std::memcpy(file.data() + 18, &side, 4);
    std::memcpy(file.data() + 22, &side, 4);
    Image image;
    std::string error;
    EXPECT_FALSE(imaging::ReadBmp(file, image, error));
    EXPECT_EQ(error, "bitmap too large");
}

// A TIFF written by libtiff itself in strips of three rows (or tiles), named by its layout.
std::vector<uint8_t> LibtiffFile(const std::filesystem::path& dir, uint16_t compression,
                                 uint16_t photometric, uint16_t bps, uint16_t spp, bool tiled,
                                 int w, int h,
                                 const std::function<uint8_t(int x, int y, int s)>& sample) {
    const std::filesystem::path p =
        dir / ("t" + std::to_string(compression) + "-" + std::to_string(photometric) + "-" +
               std::to_string(bps) + std::to_string(spp) + (tiled ? "t" : "s") + ".tif");
    testimg::TiffSpec spec;
    spec.compression = compression;
    spec.photometric = photometric;
    spec.bitsPerSample = bps;
    spec.samplesPerPixel = spp;
    spec.tiled = tiled;
    spec.rowsPerStrip = 3;
    return testimg::WriteWithLibtiff(p, w, h, spec, sample);
}

TEST(TiffReader, LayoutsThatLibtiffWritesReadToTheRightPixels) {
    testimg::TempDir dir;
    const int w = 21, h = 9;
    auto rgb = [](int x, int y, int s) {
        const Rgb c = testimg::Pattern(x, y);
        return s == 0 ? c.r : s == 1 ? c.g : c.b;
    };
    auto grey = [](int x, int y, int) { return static_cast<uint8_t>(x * 10 + y); };
    auto bit = [](int x, int y, int) { return static_cast<uint8_t>((x + y) % 3 == 0); };
    struct Case {
        const char* what;
        uint16_t compression, photometric, bps, spp;
        bool tiled;
        std::function<uint8_t(int, int, int)> sample;
        std::function<Rgb(int, int)> expect;
    } cases[] = {
        {"RGB LZW strips", COMPRESSION_LZW, PHOTOMETRIC_RGB, 8, 3, false, rgb, testimg::Pattern},
        {"RGB Deflate tiles", COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 8, 3, true, rgb,
         testimg::Pattern},
        {"RGB PackBits", COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 8, 3, false, rgb, testimg::Pattern},
        {"grey", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 8, 1, false, grey,
         [&](int x, int y) {
             const uint8_t v = grey(x, y, 0);
             return Rgb{v, v, v};
         }},
        {"grey min-is-white", COMPRESSION_LZW, PHOTOMETRIC_MINISWHITE, 8, 1, false, grey,
         [&](int x, int y) {
             const uint8_t v = static_cast<uint8_t>(255 - grey(x, y, 0));
             return Rgb{v, v, v};
         }},
        {"palette", COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 8, 1, false, grey,
         [&](int x, int y) {
             const uint8_t v = grey(x, y, 0);
             return Rgb{v, v, v};
         }},
        {"bilevel G4 min-is-white", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 1, false, bit,
         [&](int x, int y) {
             const uint8_t v = bit(x, y, 0) ? 0 : 255;
             return Rgb{v, v, v};
         }},
        {"bilevel G3 min-is-black", COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISBLACK, 1, 1, false, bit,
         [&](int x, int y) {
             const uint8_t v = bit(x, y, 0) ? 255 : 0;
             return Rgb{v, v, v};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = LibtiffFile(dir.path, c.compression, c.photometric, c.bps,
                                                c.spp, c.tiled, w, h, c.sample);
        Image image;
        std::string error;
        ASSERT_TRUE(imaging::ReadTiff(file, image, error)) << error;
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(testimg::PixelOf(image, x, y), c.expect(x, y)) << x << "," << y;
    }
}

TEST(TiffReader, TruncatedAndLyingFilesFailCleanly) {
    testimg::TempDir dir;
    auto rgb = [](int x, int y, int s) { return static_cast<uint8_t>(x * 3 + y * 5 + s); };
    const std::vector<uint8_t> good =
        LibtiffFile(dir.path, COMPRESSION_LZW, PHOTOMETRIC_RGB, 8, 3, false, 17, 11, rgb);
    Image image;
    std::string error;
    for (size_t n = 0; n + 1 < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        imaging::ReadTiff(cut, image, error);  // may fail or read a damaged strip: must not crash
    }
    // Images claimed by a tiny file: 100000 x 100000 pixels are over the engine's 2 GB cap;
    // 20000 x 20000 (1.2 GB) are under it, and only the file's size tells that they are a lie.
    testimg::TiffSpec deflate;
    deflate.compression = COMPRESSION_ADOBE_DEFLATE;
    deflate.predictor = PREDICTOR_HORIZONTAL;
    const std::vector<uint8_t> file = testimg::WriteWithLibtiff(
        dir.path / "one.tif", 1, 1, deflate, [](int, int, int) { return uint8_t{0}; });
    ASSERT_FALSE(file.empty());
    const struct {
        uint32_t huge;
        const char* error;
    } claims[] = {{100000, "TIFF image empty or too large"},
                  {20000, "TIFF image larger than its data can hold"}};
    for (const auto& [huge, expected] : claims) {
        // Walk the first directory and make ImageWidth and ImageLength LONG `huge`.
        std::vector<uint8_t> lying = file;
        uint32_t ifd = 0;
        std::memcpy(&ifd, lying.data() + 4, 4);
        uint16_t count = 0;
        std::memcpy(&count, lying.data() + ifd, 2);
        int patched = 0;
        for (uint16_t i = 0; i < count; ++i) {
            uint8_t* e = lying.data() + ifd + 2 + 12 * i;
            uint16_t tag = 0;
            std::memcpy(&tag, e, 2);
            if (tag == 256 || tag == 257) {
                const uint16_t longType = 4;
                std::memcpy(e + 2, &longType, 2);
                std::memcpy(e + 8, &huge, 4);
                ++patched;
            }
        }
        ASSERT_EQ(patched, 2);
        EXPECT_FALSE(imaging::ReadTiff(lying, image, error)) << huge;
        EXPECT_EQ(error, expected);
    }
}

// Found by fuzzing: 183 bytes of Group 4 claiming 8205 x 34567 pixels made the reader allocate
// over a gigabyte and decode for seconds. Refused before any pixels are allocated.
TEST(TiffReader, FuzzedFileClaimingAHugeBilevelPageIsRefusedBeforeItsPixels) {
    const std::vector<uint8_t> file =
        testimg::ReadFile(std::filesystem::path(IMAGING_FIXTURES) / "g4-claims-8205x34567.tif");
    ASSERT_EQ(file.size(), 183u);
    Image image;
    std::string error;
    EXPECT_FALSE(imaging::ReadTiff(file, image, error));
    EXPECT_EQ(error, "TIFF image larger than its data can hold");
}

// A grey image whose quarter is known: 6 x 5 pixels give 2 x 2, the last column from 2 source
// columns and the last row from 1 source row.
TEST(Downscale, QuarterAveragesBoxesIncludingThePartialLastColumnAndRow) {
    Image g;
    ASSERT_TRUE(g.Allocate(PixelFormat::Gray8, 6, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) g.Row(y)[x] = static_cast<uint8_t>(10 * x + 50 * y);
    Image q;
    ASSERT_TRUE(imaging::DownscaleQuarter(g, false, q));
    ASSERT_EQ(q.width, 2);
    ASSERT_EQ(q.height, 2);
    EXPECT_EQ(q.format, PixelFormat::Gray8);
    // Box (0..3, 0..3): mean of 10x + 50y = 15 + 75 = 90. Box (4..5, 0..3): 45 + 75 = 120.
    // Box (0..3, 4): 15 + 200 = 215. Box (4..5, 4): 45 + 200 = 245.
    EXPECT_EQ(q.Row(0)[0], 90);
    EXPECT_EQ(q.Row(0)[1], 120);
    EXPECT_EQ(q.Row(1)[0], 215);
    EXPECT_EQ(q.Row(1)[1], 245);

    // Colour kept in the bitmap's BGR order comes out RGB; a 1-bit image comes out grey.
    Image bgr;
    ASSERT_TRUE(bgr.Allocate(PixelFormat::Rgb24, 5, 4));
    bgr.format = PixelFormat::Bgr24;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = bgr.Row(y) + 3 * x;
            p[0] = 200;                                    // blue
            p[1] = static_cast<uint8_t>(x < 4 ? 0 : 100);  // green
            p[2] = 40;                                     // red
        }
    ASSERT_TRUE(imaging::DownscaleQuarter(bgr, false, q));
    ASSERT_EQ(q.format, PixelFormat::Rgb24);
    EXPECT_EQ(testimg::PixelOf(q, 0, 0), (Rgb{40, 0, 200}));
    EXPECT_EQ(testimg::PixelOf(q, 1, 0), (Rgb{40, 100, 200}));

    Image bits;
    ASSERT_TRUE(bits.Allocate(PixelFormat::Gray1, 4, 4));
    bits.Row(0)[0] = 0xF0;  // one black row of four: a quarter of the box
    ASSERT_TRUE(imaging::DownscaleQuarter(bits, false, q));
    EXPECT_EQ(q.format, PixelFormat::Gray8);
    EXPECT_EQ(q.Row(0)[0], 191);
}

// A save killed half way leaves its file; the next save into that folder removes it, and no file
// of a similar name that is not ours.
TEST(FileIo, TheNextSaveRemovesWhatAKilledSaveLeft) {
    testimg::TempDir dir;
    const std::vector<uint8_t> junk = {'h', 'a', 'l', 'f'};
    const char* const stale[] = {".~pellacor-save-123-0.tmp", ".~pellacor-save-x.tmp"};
    const char* const kept[] = {".~pellacor-save-.tmp",      "~pellacor-save-1.tmp",
                                ".~pellacor-save-1.tmp.pdf", ".~123-0.tmp",
                                "pellacor-save-1.tmp",       "report.pdf"};
    for (const char* name : stale) testimg::WriteFile(dir.path / name, junk);
    for (const char* name : kept) testimg::WriteFile(dir.path / name, junk);
    for (const char* name : stale) EXPECT_TRUE(fileio::IsSaveInProgressName(name)) << name;
    for (const char* name : kept) EXPECT_FALSE(fileio::IsSaveInProgressName(name)) << name;

    std::string error;
    ASSERT_TRUE(fileio::ReplaceAtomically(
        dir.path / "report.pdf", [](FILE* f) { return std::fputs("new", f) >= 0; }, error))
        << error;
    for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(dir.path / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(dir.path / name)) << name;
    EXPECT_EQ(testimg::ReadFile(dir.path / "report.pdf"), (std::vector<uint8_t>{'n', 'e', 'w'}));
#ifdef _WIN32
    // A save still writing, of another program or job: its file is held open, and stays.
    const auto writing = dir.path / ".~pellacor-save-writing.tmp";
    FILE* held = _wfopen(writing.c_str(), L"wb");
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(fileio::ReplaceAtomically(
        dir.path / "report.pdf", [](FILE* f) { return std::fputs("again", f) >= 0; }, error));
    EXPECT_TRUE(std::filesystem::exists(writing));
    std::fclose(held);
#endif
}

// The same rewrites and reads with the file opened for each call and held open throughout (a
// job's page image): what is read is what was last written, never a stale or longer file.
TEST(FileIo, RewritingAScratchFileLeavesOnlyTheNewContent) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held open" : "opened for each call");
        testimg::TempDir dir;
        const auto path = dir.path / "scratch.tif";
        fileio::HeldFile hold;
        if (held) {
            ASSERT_TRUE(hold.Hold(path));
        }
        auto rewrite = [&](const std::vector<uint8_t>& data) {
            std::string error;
            return fileio::RewriteFile(
                path,
                [&](FILE* f, uint64_t& length) {
                    length = data.size();
                    return std::fwrite(data.data(), 1, data.size(), f) == data.size();
                },
                error);
        };
        const std::vector<uint8_t> big(100000, 'b'), small = {'s', 'm', 'a', 'l', 'l'};
        ASSERT_TRUE(rewrite(big));
        EXPECT_EQ(testimg::ReadFile(path), big);
        ASSERT_TRUE(rewrite(small));
        EXPECT_EQ(testimg::ReadFile(path), small) << "the old file's tail must be cut off";

        // A buffer reused for a smaller file holds exactly that file.
        std::vector<uint8_t> buffer = big;
        std::string error;
        ASSERT_TRUE(fileio::ReadAll(path, 1000, buffer, error)) << error;
        EXPECT_EQ(buffer, small);
        EXPECT_FALSE(fileio::ReadAll(dir.path / "missing", 1000, buffer, error));
        EXPECT_FALSE(fileio::ReadAll(path, 4, buffer, error)) << "larger than allowed";

        // A large file read in two halves at once, into a buffer too small for it.
        std::vector<uint8_t> large((size_t{5} << 20) + 3);
        for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 + i / 4093);
        ASSERT_TRUE(rewrite(large));
        ASSERT_TRUE(fileio::ReadAll(path, large.size(), buffer, error, 2)) << error;
        EXPECT_TRUE(buffer == large);
        // Written again after a read, then read again: nothing of the read is in the way.
        ASSERT_TRUE(rewrite(small));
        ASSERT_TRUE(fileio::ReadAll(path, 1000, buffer, error, 2)) << error;
        EXPECT_EQ(buffer, small);
        EXPECT_FALSE(fileio::RewriteFile(
            dir.path / "no-such-folder" / "x", [](FILE*, uint64_t&) { return true; }, error));

        // Once released, the file is closed: it can be deleted, and a new hold of a folder that
        // takes no file fails.
        hold.Release();
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::remove(path, ec)) << ec.message();
        EXPECT_FALSE(hold.Hold(dir.path / "no-such-folder" / "x"));
        EXPECT_FALSE(hold.IsHeld());
    }
}

}  // namespace
