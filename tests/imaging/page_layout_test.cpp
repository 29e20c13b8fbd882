// Colour pages laid out in pieces: put back in their places the pieces give every pixel its own
// colour; a piece's edge lies only over pixels of its own colours, so that no seam can show; a page
// of few colours is one piece at the fewest bits, bands of few colours each get a palette of their
// own, and a photograph among few colours becomes a rectangle of RGB over the rest.
#include "imaging/page_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using imaging::PageLayout;
using imaging::PagePiece;

struct RgbImage {
    int width, height;
    std::vector<uint8_t> rgb;
    const uint8_t* Row(int y) const { return &rgb[size_t(y) * width * 3]; }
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

// Lays the image out through a row source that, like a decoded bitmap's, fills the scratch row;
// `bgr` gives the rows as a bitmap holds them, blue first.
PageLayout LayOut(const RgbImage& im, int threads, bool bgr = false) {
    const size_t rowBytes = size_t(im.width) * 3;
    auto row = [&](int y, uint8_t* scratch) -> const uint8_t* {
        std::memcpy(scratch, im.Row(y), rowBytes);
        if (bgr)
            for (size_t i = 0; i < rowBytes; i += 3) std::swap(scratch[i], scratch[i + 2]);
        return scratch;
    };
    PageLayout layout;
    EXPECT_TRUE(imaging::LayOutPage(im.width, im.height, row, bgr, threads, layout));
    return layout;
}

// Draws the pieces in order. Each must lie on the page; an indexed piece's palette must ascend and
// hold its indices; the pixels on a piece's edge must equal what earlier pieces drew there; and
// the whole must be the page.
void ExpectExact(const RgbImage& im, const PageLayout& layout) {
    ASSERT_FALSE(layout.pieces.empty());
    std::vector<uint8_t> canvas(im.rgb.size(), 0);
    std::vector<bool> drawn(size_t(im.width) * im.height, false);
    std::vector<uint8_t> scratch(size_t(im.width) * 3);
    int edgeWrong = 0;
    for (const PagePiece& p : layout.pieces) {
        SCOPED_TRACE(testing::Message() << "piece at " << p.x << "," << p.y << " of " << p.width
                                        << "x" << p.height << (p.indexed ? " indexed" : " RGB"));
        ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.width > 0 && p.height > 0 &&
                    p.x + p.width <= im.width && p.y + p.height <= im.height);
        const size_t n = p.palette.rgb.size() / 3;
        if (p.indexed) {
            ASSERT_TRUE(n >= 1 && n <= 256u && n <= (size_t{1} << p.palette.bits));
            EXPECT_EQ(p.palette.bits, imaging::IndexBits(n));
            for (size_t i = 1; i < n; ++i)
                EXPECT_LT(std::memcmp(&p.palette.rgb[3 * (i - 1)], &p.palette.rgb[3 * i], 3), 0);
        }
        for (int r = 0; r < p.height; ++r) {
            const int y = p.y + r;
            uint8_t rgb[3];
            const uint8_t* indices =
                p.indexed ? imaging::PieceIndexRow(layout, p, r, scratch.data()) : nullptr;
            std::vector<uint8_t> part(size_t(p.width) * 3);
            if (!p.indexed) imaging::PieceRgbRow(im.Row(y), false, p, part.data());
            for (int c = 0; c < p.width; ++c) {
                const int x = p.x + c;
                if (p.indexed) {
                    ASSERT_LT(indices[c], n);
                    std::memcpy(rgb, &p.palette.rgb[3 * indices[c]], 3);
                } else {
                    std::memcpy(rgb, &part[3 * size_t(c)], 3);
                }
                const size_t at = size_t(y) * im.width + x;
                // (At the page's edges every piece ends; there is nothing to blend with.)
                const bool edge = (r == 0 && y > 0) || (c == 0 && x > 0) ||
                                  (r + 1 == p.height && y + 1 < im.height) ||
                                  (c + 1 == p.width && x + 1 < im.width);
                if (edge && drawn[at] && std::memcmp(&canvas[3 * at], rgb, 3) != 0 &&
                    edgeWrong++ == 0)
                    ADD_FAILURE() << "edge pixel " << x << "," << y << " over another colour";
                std::memcpy(&canvas[3 * at], rgb, 3);
                drawn[at] = true;
            }
        }
    }
    EXPECT_EQ(edgeWrong, 0);
    size_t wrong = 0;
    for (size_t at = 0; at < drawn.size(); ++at)
        if (std::memcmp(&canvas[3 * at], &im.rgb[3 * at], 3) != 0 && wrong++ == 0)
            ADD_FAILURE() << "pixel " << at % im.width << "," << at / im.width
                          << (drawn[at] ? " has the wrong colour" : " is not drawn");
    EXPECT_EQ(wrong, 0u);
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
// A photograph's pixels: no two neighbours alike.
uint32_t Noise(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h ^ (h >> 16)) & 0xFFFFFF;
}

TEST(PageLayout, APageOfFewColoursIsOnePieceAtTheFewestBits) {
    const struct {
        int colours, bits;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
    for (bool bgr : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.colours << (bgr ? " from B G R rows" : ""));
            // 263 wide: rows end inside a 16-pixel step.
            const RgbImage im = Make(263, 90, Layout(c.colours));
            const PageLayout layout = LayOut(im, 1, bgr);
            ASSERT_EQ(layout.pieces.size(), 1u);
            EXPECT_TRUE(layout.pieces[0].indexed);
            EXPECT_EQ(layout.pieces[0].palette.rgb.size(), 3u * c.colours);
            EXPECT_EQ(layout.pieces[0].palette.bits, c.bits);
            ExpectExact(im, layout);
        }
    }
}

TEST(PageLayout, BandsOfFewColoursEachKeepAPaletteOfTheirOwn) {
    // Over a megabyte, so that two threads index a band of rows each. The top half uses greys, the
    // lower half other colours: 256 in all make one piece; more make two bands, the lower one drawn
    // over the upper one's last row, or, when the lower one has no room for that row's colours, a
    // strip of RGB over the two rows where they meet.
    const int W = 700, H = 600;
    auto page = [&](int greys, int others) {
        return Make(W, H, [=](int x, int y) -> uint32_t {
            if (y < H / 2) return uint32_t((x * 3 + y) % greys) * 0x010101u;
            return Spread(((W - x) / 9 + y) % others) | 0x800000u;  // not a grey
        });
    };
    for (int threads : {1, 2}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const RgbImage one = page(100, 156);
        PageLayout layout = LayOut(one, threads);
        ASSERT_EQ(layout.pieces.size(), 1u);
        EXPECT_EQ(layout.pieces[0].palette.rgb.size(), 3u * 256);
        ExpectExact(one, layout);

        const RgbImage two = page(50, 230);
        layout = LayOut(two, threads);
        ASSERT_EQ(layout.pieces.size(), 2u);
        EXPECT_TRUE(layout.pieces[0].indexed && layout.pieces[1].indexed);
        EXPECT_TRUE(layout.pieces[1].overlapAbove);
        EXPECT_EQ(layout.pieces[1].y + 1, layout.pieces[0].y + layout.pieces[0].height);
        ExpectExact(two, layout);

        const RgbImage apart = page(200, 200);
        layout = LayOut(apart, threads);
        ASSERT_EQ(layout.pieces.size(), 3u);
        EXPECT_TRUE(layout.pieces[0].indexed && layout.pieces[1].indexed);
        EXPECT_FALSE(layout.pieces[1].overlapAbove);
        const PagePiece& strip = layout.pieces[2];
        EXPECT_FALSE(strip.indexed);
        EXPECT_EQ(strip.height, 2);
        EXPECT_EQ(strip.y + 1, layout.pieces[1].y);
        ExpectExact(apart, layout);
    }
}

TEST(PageLayout, APhotographAmongFewColoursIsARectangleOverTheRest) {
    // Text-like rows of few colours on paper, and a photograph, whose rows have over 256 colours
    // each: inside the page, at its left edge, at its top, and across its whole width, where its
    // rows are a band of RGB instead.
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        bool rectangle;
    } cases[] = {
        {"inside", 100, 80, 500, 200, true},
        {"at the left edge", 0, 50, 350, 120, true},
        {"at the top", 120, 0, 520, 90, true},
        {"across the page", 0, 100, 400, 180, false},
    };
    for (int threads : {1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " on " << threads << " threads");
            // 1200 wide, so that two threads share the rows.
            const int W = c.x1 == 400 ? 400 : 1200, H = 300;
            const RgbImage im = Make(W, H, [&](int x, int y) -> uint32_t {
                if (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) return Noise(x, y);
                return (x / 3 + y / 5) % 7 == 0 ? Spread((x + y) % 60) : 0xFFFFFF;
            });
            const PageLayout layout = LayOut(im, threads);
            ExpectExact(im, layout);
            ASSERT_GE(layout.pieces.size(), 2u);
            const PagePiece& last = layout.pieces.back();
            if (c.rectangle) {
                EXPECT_FALSE(last.indexed);
                // The rectangle and a ring of a pixel around it, inside the page.
                EXPECT_EQ(last.x, std::max(0, c.x0 - 1));
                EXPECT_EQ(last.y, std::max(0, c.y0 - 1));
                EXPECT_EQ(last.x + last.width, std::min(W, c.x1 + 1));
                EXPECT_EQ(last.y + last.height, std::min(H, c.y1 + 1));
                for (size_t i = 0; i + 1 < layout.pieces.size(); ++i)
                    EXPECT_TRUE(layout.pieces[i].indexed) << "the rest of the page indexed";
            } else {
                // A band of RGB reaching a row into the bands above and below.
                ASSERT_EQ(layout.pieces.size(), 3u);
                const PagePiece& band = layout.pieces[1];
                EXPECT_FALSE(band.indexed);
                EXPECT_EQ(band.width, W);
                EXPECT_EQ(band.y, c.y0 - 1);
                EXPECT_EQ(band.height, c.y1 - c.y0 + 2);
            }
        }
    }
    // A photograph alone is one RGB piece.
    const RgbImage photo = Make(300, 200, Noise);
    const PageLayout layout = LayOut(photo, 2);
    ASSERT_EQ(layout.pieces.size(), 1u);
    EXPECT_FALSE(layout.pieces[0].indexed);
    ExpectExact(photo, layout);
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
