/*
 * Decodes a whole bitmap file held in memory into an Image. ReadBmp reads the 14-byte file header
 * and then a core, info or V2 to V5 header, and checks each offset and size against the buffer
 * before it reads there. It then loads bit-field masks or a palette as the depth needs. 24-bit
 * pixels are not copied: the image takes over the caller's buffer and addresses rows in place.
 * Other depths are unpacked row by row into a newly allocated image.
 */
#include "imaging/bmp_reader.h"

#include <cstring>

namespace imaging {

namespace {

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(U32(p));
}

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

// A colour mask of BI_BITFIELDS: where its bits are and how to widen them to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // Finds the lowest set bit, counts the run of ones above it, and accepts the mask only if
    // nothing is set beyond that run. For example, 0x7C00 gives shift 10 and bits 5, while 0x0500
    // fails because 0x0500 >> 8 is 5, not 1. A zero mask is refused before the loop, which could
    // otherwise never end.
    bool Set(uint32_t m) {
        mask = m;
        if (m == 0) return false;
        shift = 0;
        while (!((m >> shift) & 1)) ++shift;
        bits = 0;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
        // Contiguous bits only.
        return (m >> shift) == ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
    }
    // Fields of 8 or more bits keep their top 8 bits; narrower ones repeat until at least 8 bits
    // are filled. With 5 bits, 10000 becomes 1000010000, and shifting right by 2 gives 132.
    uint8_t Get(uint32_t v) const {
        uint32_t x = (v & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(x >> (bits - 8));
        // Widen by repeating the bits: 5 bits 11111 -> 255, 0 -> 0.
        uint32_t out = 0;
        int have = 0;
        while (have < 8) {
            out = (out << bits) | x;
            have += bits;
        }
        return static_cast<uint8_t>(out >> (have - 8));
    }
};

struct Rgb {
    uint8_t r, g, b;
};

}  // namespace

bool LooksLikeBmp(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool ReadBmp(std::vector<uint8_t>& file, Image& image, std::string& error) {
    const uint8_t* d = file.data();
    const uint64_t size = file.size();
    // Every failure returns before `file` is moved from, so the caller's buffer is intact whenever
    // false comes back.
    auto fail = [&](const char* why) {
        error = why;
        return false;
    };
    // Needs the 14-byte file header plus the smallest (core) header before any field is read.
    if (size < 14 + 12 || !LooksLikeBmp(d, file.size())) return fail("not a bitmap file");
    const uint32_t pixelOffset = U32(d + 10);
    const uint32_t headerSize = U32(d + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
        headerSize != 108 && headerSize != 124)
        return fail("unknown bitmap header");
    if (14 + uint64_t{headerSize} > size) return fail("truncated header");
    const uint8_t* h = d + 14;

    int64_t width, height;
    unsigned bpp, planes;
    uint32_t compression = kBiRgb, colorsUsed = 0;
    if (headerSize == 12) {
        width = U16(h + 4);
        height = static_cast<int16_t>(U16(h + 6));
        planes = U16(h + 8);
        bpp = U16(h + 10);
    } else {
        width = I32(h + 4);
        height = I32(h + 8);
        planes = U16(h + 12);
        bpp = U16(h + 14);
        compression = U32(h + 16);
        colorsUsed = U32(h + 32);
    }
    if (planes != 1) return fail("bitmap planes not 1");
    if (width <= 0) return fail("bad bitmap width");
    // A negative height means rows are stored top first; INT32_MIN is refused because its negation
    // does not fit in 32 bits.
    if (height == 0 || height == INT32_MIN) return fail("bad bitmap height");
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail("unsupported bits per pixel");
    if (compression == kBiAlphaBitfields) compression = kBiBitfields;
    if (compression != kBiRgb && compression != kBiBitfields)
        return fail("unsupported bitmap compression");
    if (compression == kBiBitfields && bpp != 16 && bpp != 32)
        return fail("bit fields need 16 or 32 bits");

    // Colour masks: inside a V2+ header, or after a 40-byte header.
    Channel red, green, blue;
    if (compression == kBiBitfields) {
        // The masks lie 40 bytes into the info header either way: a V2 or larger header holds them
        // as fields, and a 40-byte header is followed by them.
        uint64_t at = 14 + 40;
        if (at + 12 > size) return fail("truncated bit fields");
        if (!red.Set(U32(d + at)) || !green.Set(U32(d + at + 4)) || !blue.Set(U32(d + at + 8)))
            return fail("bad bit field mask");
    } else if (bpp == 16) {
        red.Set(0x7C00);
        green.Set(0x03E0);
        blue.Set(0x001F);
    } else if (bpp == 32) {
        red.Set(0x00FF0000);
        green.Set(0x0000FF00);
        blue.Set(0x000000FF);
    }

    // Palette.
    std::vector<Rgb> palette;
    if (bpp <= 8) {
        const uint32_t maxColors = 1u << bpp;
        // A colour count of 0, or a core header that has no count, means a full table of 2^bpp
        // entries.
        uint32_t n = (colorsUsed == 0 || headerSize == 12) ? maxColors : colorsUsed;
        if (n > maxColors) n = maxColors;  // extra entries could never be used
        const unsigned entry = headerSize == 12 ? 3 : 4;
        uint64_t at =
            14 + uint64_t{headerSize} + (compression == kBiBitfields && headerSize == 40 ? 12 : 0);
        if (at + uint64_t{n} * entry > size) return fail("truncated palette");
        palette.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = d + at + uint64_t{i} * entry;
            palette[i] = Rgb{p[2], p[1], p[0]};
        }
    }

    // Pixel rows: each padded to 4 bytes, all of them inside the file.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    if (stride > kMaxPixelBytes || stride * static_cast<uint64_t>(height) > kMaxPixelBytes)
        return fail("bitmap too large");
    if (!SizeAllowed(PixelFormat::Rgb24, width, height)) return fail("bitmap too large");
    // Pixels must start after the headers, and every row must fit before the file's end; the
    // subtraction runs only once pixelOffset <= size holds.
    if (pixelOffset < 14 + uint64_t{headerSize} || pixelOffset > size ||
        stride * static_cast<uint64_t>(height) > size - pixelOffset)
        return fail("truncated pixel data");
    const int w = static_cast<int>(width), ht = static_cast<int>(height);
    auto srcRow = [&](int y) {
        const uint64_t fileRow =
            topDown ? static_cast<uint64_t>(y) : static_cast<uint64_t>(ht - 1 - y);
        return d + pixelOffset + fileRow * stride;
    };

    if (bpp == 24) {
        // Used where it lies: the image takes the file's buffer.
        Image out;
        out.format = PixelFormat::Bgr24;
        out.width = w;
        out.height = ht;
        out.storage = std::move(file);
        // For bottom-up data the origin is the last row in the file and the stride steps
        // backwards. With offset 54, stride 12 and 3 rows, the origin is 78 and image row 1 starts
        // at 66.
        out.origin = static_cast<size_t>(pixelOffset + (topDown ? 0 : uint64_t(ht - 1) * stride));
        out.stride = topDown ? static_cast<ptrdiff_t>(stride) : -static_cast<ptrdiff_t>(stride);
        image = std::move(out);
        return true;
    }

    if (bpp <= 8) {
        // A palette whose entries all have equal red, green and blue becomes Gray8. A 1-bit
        // palette of exactly black and white becomes Gray1, and its rows are copied bytewise.
        bool gray = true, blackWhite = bpp == 1 && palette.size() == 2;
        for (const Rgb& c : palette) gray = gray && c.r == c.g && c.g == c.b;
        if (blackWhite) {
            const Rgb a = palette[0], b = palette[1];
            const bool aBlack = a.r == 0 && a.g == 0 && a.b == 0,
                       aWhite = a.r == 255 && a.g == 255 && a.b == 255;
            const bool bBlack = b.r == 0 && b.g == 0 && b.b == 0,
                       bWhite = b.r == 255 && b.g == 255 && b.b == 255;
            blackWhite = (aBlack && bWhite) || (aWhite && bBlack);
        }
        Image out;
        const PixelFormat f = blackWhite ? PixelFormat::Gray1
                              : gray     ? PixelFormat::Gray8
                                         : PixelFormat::Rgb24;
        if (!out.Allocate(f, w, ht)) return fail("out of memory");
        const unsigned mask = (1u << bpp) - 1, perByte = 8 / bpp;
        for (int y = 0; y < ht; ++y) {
            const uint8_t* s = srcRow(y);
            uint8_t* o = out.Row(y);
            if (blackWhite) {
                // Bit 1 means palette entry 1; our 1 means black.
                const bool invert = palette[1].r == 255;
                const size_t n = static_cast<size_t>(RowBytes(f, w));
                for (size_t i = 0; i < n; ++i) o[i] = invert ? static_cast<uint8_t>(~s[i]) : s[i];
                // Clears the padding bits past the width to white. For width 11, 0xFF00 >> 3 is
                // 0xE0 as a byte, which keeps the 3 used bits.
                if (w % 8) o[n - 1] &= static_cast<uint8_t>(0xFF00u >> (w % 8));
                continue;
            }
            for (int x = 0; x < w; ++x) {
                // Indices are packed from the high bits down: at 4 bits, pixel 2 is the high
                // nibble of byte 1 and pixel 3 its low nibble.
                const unsigned idx = (s[x / perByte] >> (8 - bpp * (1 + x % perByte))) & mask;
                if (idx >= palette.size()) return fail("palette index out of range");
                const Rgb c = palette[idx];
                if (f == PixelFormat::Gray8) {
                    o[x] = c.r;
                } else {
                    o[3 * x] = c.r;
                    o[3 * x + 1] = c.g;
                    o[3 * x + 2] = c.b;
                }
            }
        }
        image = std::move(out);
        return true;
    }

    // 16 and 32 bits.
    Image out;
    if (!out.Allocate(PixelFormat::Rgb24, w, ht)) return fail("out of memory");
    for (int y = 0; y < ht; ++y) {
        const uint8_t* s = srcRow(y);
        uint8_t* o = out.Row(y);
        for (int x = 0; x < w; ++x, o += 3) {
            const uint32_t v = bpp == 16 ? U16(s + 2 * x) : U32(s + 4 * x);
            o[0] = red.Get(v);
            o[1] = green.Get(v);
            o[2] = blue.Get(v);
        }
    }
    image = std::move(out);
    return true;
}

}  // namespace imaging
