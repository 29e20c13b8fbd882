// Compression of page images: streams compressed in pieces on several threads and joined must be
// one valid zlib stream that zlib itself (an independent decoder) inflates to the input, and
// PNG-filtered rows must unfilter to the image's rows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "pdfimage/deflate.h"
#include "pdfimage/literal_coder.h"
#include "pdfimage/row_filter.h"
#include "tests/imaging/test_images.h"

namespace {

// zlib's inflate of a whole stream; it checks the Adler-32 trailer. Empty on any error or when
// data follows the end of the stream.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& z, size_t expected) {
    std::vector<uint8_t> out(expected + 1);
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return {};
    s.next_in = const_cast<uint8_t*>(z.data());
    s.avail_in = static_cast<uInt>(z.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&s, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && s.avail_in == 0;
    out.resize(s.total_out);
    inflateEnd(&s);
    return whole ? out : std::vector<uint8_t>{};
}

// Page-like data: long runs of one value, runs of text-like noise, and stretches of random bytes
// (which libdeflate stores in uncompressed blocks).
std::vector<uint8_t> Mixed(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d(n);
    size_t i = 0;
    while (i < n) {
        const size_t run = std::min<size_t>(n - i, 1 + rng() % 70000);
        const unsigned kind = rng() % 3;
        for (size_t k = 0; k < run; ++k)
            d[i + k] = kind == 0   ? 0
                       : kind == 1 ? static_cast<uint8_t>("ab c"[rng() % 4])
                                   : static_cast<uint8_t>(rng());
        i += run;
    }
    return d;
}

TEST(Deflate, PiecesCompressedApartJoinIntoOneStream) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        std::vector<size_t> cuts;
        int level;
    };
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(300000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> mixed = Mixed(2000000, 1), zeros(1000000, 0);
    std::vector<Case> cases = {
        {"one piece", mixed, {}, 6},
        {"two pieces", mixed, {1000000}, 6},
        {"four pieces, one of a byte", mixed, {1, 2, 1500000}, 6},
        {"stored pieces at level 0", mixed, {700001, 1400003}, 0},
        {"fastest and slowest levels", mixed, {999999}, 1},
        {"slowest level",
         std::vector<uint8_t>(mixed.begin(), mixed.begin() + 300000),
         {150000},
         12},
        {"incompressible: every block stored", noise, {100000, 200001}, 6},
        {"zeros: a few long matches", zeros, {500000}, 6},
        {"empty input", {}, {}, 6},
    };
    // Short first pieces of several lengths, whose streams end on different bits of a byte.
    for (size_t cut = 2000; cut < 2008; ++cut) cases.push_back({"small cut", mixed, {cut}, 6});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> z;
        ASSERT_TRUE(
            pdfimage::ZlibCompressInPieces(c.data.data(), c.data.size(), c.cuts, c.level, z));
        EXPECT_EQ(Inflate(z, c.data.size()), c.data);
    }
    std::vector<uint8_t> z;
    EXPECT_FALSE(pdfimage::ZlibCompressInPieces(mixed.data(), mixed.size(), {5, 5}, 6, z))
        << "cuts must ascend";
    EXPECT_FALSE(pdfimage::ZlibCompressInPieces(mixed.data(), mixed.size(), {mixed.size()}, 6, z))
        << "cuts must lie inside";
}

TEST(Deflate, RowsOfZerosAndBytesCodedAloneJoinTheSearchedPieces) {
    // Widths around deflate's longest copy (258), rows of one byte, and a first byte that is zero
    // itself; the rows stand first, between searched pieces or pieces coded byte by byte, last, or
    // alone.
    const std::vector<uint8_t> mixed = Mixed(300000, 3);
    for (size_t stride : {1, 2, 3, 4, 5, 259, 260, 261, 262, 263, 517, 7651, 40000}) {
        for (uint8_t first : {2, 0}) {
            SCOPED_TRACE(testing::Message() << "rows of " << stride << " starting " << int(first));
            std::vector<uint8_t> rows(stride * 7, 0);
            for (size_t at = 0; at < rows.size(); at += stride) rows[at] = first;
            const struct {
                const char* what;
                std::vector<int> layout;  // 0: rows, 1: searched, 2: coded byte by byte
            } layouts[] = {{"rows alone", {0}},
                           {"first", {0, 1}},
                           {"between", {1, 0, 1, 0, 1}},
                           {"last", {1, 0}},
                           {"twice", {0, 0}},
                           {"beside bytes coded alone", {2, 0, 1, 2, 2, 0}},
                           {"bytes coded alone last", {0, 1, 2}}};
            for (const auto& l : layouts) {
                SCOPED_TRACE(l.what);
                std::vector<uint8_t> data;
                std::vector<pdfimage::Span> spans;
                for (int part : l.layout) {
                    const std::vector<uint8_t>& add = part == 0 ? rows : mixed;
                    spans.push_back(
                        {data.size(), data.size() + add.size(), part == 0 ? stride : 0, part == 2});
                    data.insert(data.end(), add.begin(), add.end());
                }
                std::vector<uint8_t> z;
                ASSERT_TRUE(pdfimage::ZlibCompressSpans(data.data(), data.size(), spans, 6, 2, z));
                EXPECT_EQ(Inflate(z, data.size()), data);
                if (l.layout.size() == 1) {
                    EXPECT_LT(z.size(), 100 + rows.size() / 20) << "a few bits a row";
                }
            }
        }
    }
    std::vector<uint8_t> notZeros(30, 0), z;
    notZeros[17] = 1;
    EXPECT_FALSE(pdfimage::ZlibCompressSpans(notZeros.data(), 30, {{0, 30, 10}}, 6, 1, z))
        << "rows that are not zeros after their first byte";
    EXPECT_FALSE(
        pdfimage::ZlibCompressSpans(notZeros.data(), 30, {{0, 12, 0}, {15, 30, 0}}, 6, 1, z))
        << "spans with a gap";
}

// zlib's inflate of raw deflate data; empty on any error or when data follows the end.
std::vector<uint8_t> InflateRaw(const std::vector<uint8_t>& d, size_t expected) {
    std::vector<uint8_t> out(expected + 1);
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) return {};
    s.next_in = const_cast<uint8_t*>(d.data());
    s.avail_in = static_cast<uInt>(d.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const bool whole = inflate(&s, Z_FINISH) == Z_STREAM_END && s.avail_in == 0;
    out.resize(s.total_out);
    inflateEnd(&s);
    return whole ? out : std::vector<uint8_t>{};
}

std::vector<uint8_t> CodedLiterals(const std::vector<uint8_t>& data, bool last) {
    std::vector<uint8_t> out(pdfimage::LiteralsBound(data.size()));
    out.resize(pdfimage::CodeLiterals(data.data(), data.size(), last, out.data()));
    return out;
}

// What filtering leaves of a photograph: small residuals around zero, now and then a run.
std::vector<uint8_t> Residuals(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 6);
    std::vector<uint8_t> d(n);
    for (uint8_t& b : d) b = static_cast<uint8_t>(static_cast<int>(std::lround(noise(rng))));
    return d;
}

TEST(Deflate, BytesAndRunsCodedAloneInflateAsTheyWere) {
    std::mt19937 rng(11);
    std::vector<uint8_t> runs;  // runs of 1 to 300 bytes: about 3 (the shortest copy) and 258
    for (size_t len = 1; len <= 300; ++len) runs.insert(runs.end(), len, static_cast<uint8_t>(len));
    std::vector<uint8_t> skewed;  // Fibonacci counts: a Huffman code would need 21 bits
    for (uint32_t a = 1, b = 1, value = 0; value < 22; ++value, b = a + b, a = b - a)
        skewed.insert(skewed.end(), a, static_cast<uint8_t>(value * 11));
    std::shuffle(skewed.begin(), skewed.end(), rng);
    std::vector<uint8_t> noise(200000), values(256);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> acrossBlocks = Residuals(200000, 2);  // a run over a block's end
    std::fill(acrossBlocks.begin() + 65400, acrossBlocks.begin() + 65700, uint8_t{9});
    const struct {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {{"empty", {}},
                 {"one byte", {7}},
                 {"one byte over and over", std::vector<uint8_t>(100000, 0)},
                 {"runs of every length", runs},
                 {"counts too skewed for 15 bits", skewed},
                 {"every value once", values},
                 {"random: stored blocks", noise},
                 {"residuals with a run across blocks", acrossBlocks}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> alone = CodedLiterals(c.data, true);
        EXPECT_EQ(InflateRaw(alone, c.data.size()), c.data);
        // Not last, then another piece after it: the two inflate as one stream.
        std::vector<uint8_t> joined = CodedLiterals(c.data, false), both = c.data;
        const std::vector<uint8_t> next = CodedLiterals(values, true);
        joined.insert(joined.end(), next.begin(), next.end());
        both.insert(both.end(), values.begin(), values.end());
        EXPECT_EQ(InflateRaw(joined, both.size()), both);
        EXPECT_LE(alone.size(), pdfimage::LiteralsBound(c.data.size()));
    }
}

TEST(Deflate, BytesAndRunsCodedAloneAreNoLargerThanZlibMakesThem) {
    // zlib's run-length strategy makes the same kind of stream; ours must not cost more bytes.
    std::vector<uint8_t> data = Residuals(1000000, 5);
    std::fill(data.begin() + 300000, data.begin() + 340000, uint8_t{0});
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_RLE), Z_OK);
    std::vector<uint8_t> theirs(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = data.data();
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = theirs.data();
    z.avail_out = static_cast<uInt>(theirs.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    theirs.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_LE(CodedLiterals(data, true).size(), theirs.size());
}

// Reverses PNG filtering (any filter type) as a PDF reader does, one row after another.
std::vector<uint8_t> Unfilter(const std::vector<uint8_t>& f, size_t rowBytes, size_t bpp,
                              int height) {
    std::vector<uint8_t> out(rowBytes * static_cast<size_t>(height)), zero(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = f.data() + (rowBytes + 1) * static_cast<size_t>(y);
        uint8_t* o = out.data() + rowBytes * static_cast<size_t>(y);
        const uint8_t* up = y ? o - rowBytes : zero.data();
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? o[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            int pred = 0;
            switch (in[0]) {
                case 0:
                    pred = 0;
                    break;
                case 1:
                    pred = a;
                    break;
                case 2:
                    pred = b;
                    break;
                case 3:
                    pred = (a + b) / 2;
                    break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    return {};
            }
            o[i] = static_cast<uint8_t>(in[1 + i] + pred);
        }
    }
    return out;
}

TEST(Deflate, PngRowsUnfilterToTheImageOnAnyNumberOfThreads) {
    struct Case {
        int width, height, bpp, threads;
        bool scratch;  // rows given in the scratch buffer rather than where they lie
    };
    const Case cases[] = {
        {1, 1, 1, 1, false},      {5, 3, 3, 2, true},        {17, 40, 1, 2, false},
        {33, 9, 3, 1, true},      {1400, 1100, 3, 2, false}, {1400, 1100, 3, 3, true},
        {5000, 900, 1, 2, false}, {2550, 600, 3, 4, false},
    };
    std::vector<uint8_t> workspace;  // shared, as page after page shares it
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << "x" << c.bpp << " on " << c.threads);
        const size_t rowBytes = static_cast<size_t>(c.width) * static_cast<size_t>(c.bpp);
        std::vector<uint8_t> image(rowBytes * static_cast<size_t>(c.height));
        // Flat areas, gradients and noise, so that every predictor choice occurs.
        std::mt19937 rng(static_cast<unsigned>(c.width));
        for (int y = 0; y < c.height; ++y)
            for (size_t i = 0; i < rowBytes; ++i) {
                const size_t x = i / static_cast<size_t>(c.bpp);
                image[rowBytes * static_cast<size_t>(y) + i] =
                    y % 300 < 100   ? 255
                    : y % 300 < 200 ? static_cast<uint8_t>(x * 3 + static_cast<size_t>(y) + i % 3)
                                    : static_cast<uint8_t>(rng());
            }
        const pdfimage::RowSource row = [&](int y, uint8_t* scratch) -> const uint8_t* {
            const uint8_t* at = image.data() + rowBytes * static_cast<size_t>(y);
            if (!c.scratch) return at;
            std::copy(at, at + rowBytes, scratch);
            return scratch;
        };
        std::vector<uint8_t> z;
        ASSERT_TRUE(
            pdfimage::CompressPngRows(c.height, rowBytes, c.bpp, row, 6, c.threads, workspace, z));
        const std::vector<uint8_t> filtered =
            Inflate(z, (rowBytes + 1) * static_cast<size_t>(c.height));
        ASSERT_EQ(filtered.size(), (rowBytes + 1) * static_cast<size_t>(c.height));
        EXPECT_EQ(Unfilter(filtered, rowBytes, static_cast<size_t>(c.bpp), c.height), image);
    }
}

}  // namespace
