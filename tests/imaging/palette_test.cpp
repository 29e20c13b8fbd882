// Pages of few colours as indices: every pixel must come back as its own colour through the
// palette, at the fewest bits, whichever band of rows met a colour first; a 257th colour anywhere
// keeps the page RGB.
#include "imaging/palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct RgbImage {
    int width, height;
    std::vector<uint8_t> rgb;
};

// colour(x, y) is a number below 2^24 (0xRRGGBB).
template <typename Colour>
RgbImage Make(int width, int height, Colour colour) {
    RgbImage im{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = &im.rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return im;
}

// Indexes the image through a row source that, like a decoded bitmap's, fills the scratch row;
// on success checks that each pixel's palette entry is its colour and the palette is ascending.
// `bgr` gives the rows as a bitmap holds them, blue first; the palette is RGB all the same.
bool IndexAndCheck(const RgbImage& im, int threads, imaging::Palette& palette, bool bgr = false) {
    const size_t rowBytes = size_t(im.width) * 3;
    auto row = [&](int y, uint8_t* scratch) -> const uint8_t* {
        std::memcpy(scratch, &im.rgb[rowBytes * y], rowBytes);
        if (bgr)
            for (size_t i = 0; i < rowBytes; i += 3) std::swap(scratch[i], scratch[i + 2]);
        return scratch;
    };
    std::vector<uint8_t> indices(size_t(im.width) * im.height);
    if (!imaging::IndexRgbRows(im.width, im.height, row, threads, indices.data(), palette, bgr))
        return false;
    const size_t n = palette.rgb.size() / 3;
    EXPECT_EQ(palette.rgb.size() % 3, 0u);
    for (size_t i = 1; i < n; ++i)
        EXPECT_LT(std::memcmp(&palette.rgb[3 * (i - 1)], &palette.rgb[3 * i], 3), 0)
            << "entry " << i << " not above the one before";
    size_t wrong = 0;
    for (size_t p = 0; p < indices.size(); ++p) {
        if (indices[p] >= n || std::memcmp(&palette.rgb[3 * indices[p]], &im.rgb[3 * p], 3) != 0)
            if (wrong++ == 0) ADD_FAILURE() << "pixel " << p << " has the wrong colour";
    }
    EXPECT_EQ(wrong, 0u);
    return true;
}

// n colours spread over the cube, laid out with runs of 1 to 40 pixels, rows repeated, and a
// ramp: each of the indexer's short cuts (row above, run of the last colour, lookup) is taken.
uint32_t Spread(int i) {
    return (uint32_t(i) * 0x9E3779B1u) >> 8;
}
auto Layout(int n) {
    return [n](int x, int y) -> uint32_t {
        if (y % 5 == 3) y -= 1;                     // a row like the one above
        if (y % 7 == 0) return Spread(x % n);       // every colour in a row
        return Spread((x / (1 + y % 40) + y) % n);  // runs of up to 40 pixels
    };
}

TEST(Palette, EveryPixelKeepsItsColourAtTheFewestBits) {
    const struct {
        int colours, bits;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
    for (bool bgr : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.colours << (bgr ? " from B G R rows" : ""));
            // 263 wide: rows end inside a 16-pixel step.
            const RgbImage im = Make(263, 90, Layout(c.colours));
            imaging::Palette palette;
            ASSERT_TRUE(IndexAndCheck(im, 1, palette, bgr));
            EXPECT_EQ(palette.rgb.size(), 3u * c.colours);
            EXPECT_EQ(palette.bits, c.bits);
        }
        imaging::Palette palette;
        EXPECT_FALSE(IndexAndCheck(Make(263, 90, Layout(257)), 1, palette, bgr));
    }
}

TEST(Palette, BandsThatMeetDifferentColoursShareOnePalette) {
    // Over a megabyte, so that two threads index a band each. The top band uses greys, the lower
    // band colours and some of the same greys: each numbers them in its own order first.
    const int W = 700, H = 600;
    auto colours = [&](int extra) {
        return [=](int x, int y) -> uint32_t {
            const uint32_t grey = uint32_t((x * 3 + y) % 200) * 0x010101u;
            if (y < H / 2) return grey;
            if (x % 3 == 0) return grey;
            return Spread(((W - x) / 9 + y) % (56 + extra)) | 0x800000u;  // not a grey
        };
    };
    imaging::Palette palette;
    ASSERT_TRUE(IndexAndCheck(Make(W, H, colours(0)), 2, palette));
    EXPECT_EQ(palette.rgb.size(), 3u * 256);
    // One more colour, met only by the lower band, and the page stays RGB.
    EXPECT_FALSE(IndexAndCheck(Make(W, H, colours(1)), 2, palette));
}

TEST(Palette, IndicesArePackedMostSignificantFirst) {
    const uint8_t indices[] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 3, 2, 0, 1};
    const struct {
        int width, bits;
        std::vector<uint8_t> packed;
    } cases[] = {
        {9, 1, {0xB1, 0x80}},              // the last byte's unused bits are zero
        {5, 2, {0x45, 0x00}},              // 01 00 01 01 | 00
        {3, 4, {0x10, 0x10}},              // 1 0 | 1 -
        {13, 8, {indices, indices + 13}},  // as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<uint8_t> out(c.packed.size(), 0xEE);
        imaging::PackIndexRow(indices, c.width, c.bits, out.data());
        EXPECT_EQ(out, c.packed);
    }
    // Long rows, whose middle is packed many samples at a time, against one sample at a time.
    for (int bits : {1, 2, 4}) {
        for (int width : {16, 31, 32, 64, 77, 200}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " wide");
            std::vector<uint8_t> in(static_cast<size_t>(width));
            for (int x = 0; x < width; ++x) in[x] = uint8_t((x * 7 + x / 5) % (1 << bits));
            std::vector<uint8_t> want((size_t(width) * bits + 7) / 8, 0), got(want.size(), 0xEE);
            for (int x = 0; x < width; ++x)
                want[size_t(x) * bits / 8] |= uint8_t(in[x] << (8 - bits - x * bits % 8));
            imaging::PackIndexRow(in.data(), width, bits, got.data());
            EXPECT_EQ(got, want);
        }
    }
}

}  // namespace
