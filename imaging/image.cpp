/*
 * Sizes and allocates pixel buffers under one memory cap, converts a row of any format to RGB,
 * grey or 1-bit, and shrinks images by area averaging. Allocate lays rows out top-down and packed
 * from origin 0, but the bitmap reader sets its own origin and a negative stride, so readers go
 * through Row(). Gray1 stores 1 for black, most significant bit first, and the conversions and
 * PackBits all keep that order. ResampleArea hands exact quarter reductions to DownscaleQuarter.
 * Both swap the target's storage in before allocating so that its memory is reused.
 */
#include "imaging/image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "imaging/parallel.h"

namespace imaging {

// Gray1 packs 8 pixels per byte, rounding up, so width 10 takes 2 bytes; non-positive widths give
// 0.
uint64_t RowBytes(PixelFormat format, int64_t width) {
    if (width <= 0) return 0;
    const uint64_t w = static_cast<uint64_t>(width);
    switch (format) {
        case PixelFormat::Gray1:
            return (w + 7) / 8;
        case PixelFormat::Gray8:
            return w;
        case PixelFormat::Rgb24:
        case PixelFormat::Bgr24:
            return w * 3;
    }
    return 0;
}

// Compares by dividing the cap by the height, so row * height is never computed and cannot
// overflow 64 bits.
bool SizeAllowed(PixelFormat format, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
    const uint64_t row = RowBytes(format, width);
    return row <= kMaxPixelBytes / static_cast<uint64_t>(height);
}

// Clears every field first, so a refused or failed allocation leaves an empty image rather than an
// old size with a new format. clear() keeps the vector's capacity, so storage swapped in from an
// earlier image is reused when large enough.
bool Image::Allocate(PixelFormat f, int w, int h) {
    storage.clear();
    width = height = 0;
    origin = 0;
    stride = 0;
    if (!SizeAllowed(f, w, h)) return false;
    const uint64_t row = RowBytes(f, w);
    try {
        storage.resize(static_cast<size_t>(row * static_cast<uint64_t>(h)));
    } catch (const std::bad_alloc&) {
        storage.clear();
        return false;
    }
    format = f;
    width = w;
    height = h;
    stride = static_cast<ptrdiff_t>(row);
    return true;
}

// `out` must hold 3 * width bytes; Bgr24 is swapped to RGB, and a grey value goes to all three
// channels.
void RowToRgb(const Image& image, int y, uint8_t* out) {
    const uint8_t* in = image.Row(y);
    const int w = image.width;
    switch (image.format) {
        case PixelFormat::Rgb24:
            std::memcpy(out, in, static_cast<size_t>(w) * 3);
            break;
        case PixelFormat::Bgr24:
            for (int x = 0; x < w; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            break;
        case PixelFormat::Gray8:
            for (int x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
            break;
        case PixelFormat::Gray1:
            for (int x = 0; x < w; ++x, out += 3) {
                const bool black = (in[x >> 3] >> (7 - (x & 7))) & 1;
                out[0] = out[1] = out[2] = black ? 0 : 255;
            }
            break;
    }
}

void RowToGray(const Image& image, int y, uint8_t* out) {
    const uint8_t* in = image.Row(y);
    const int w = image.width;
    switch (image.format) {
        case PixelFormat::Gray8:
            std::memcpy(out, in, static_cast<size_t>(w));
            break;
        case PixelFormat::Rgb24:
            for (int x = 0; x < w; ++x, in += 3) out[x] = Luma(in[0], in[1], in[2]);
            break;
        case PixelFormat::Bgr24:
            // Luma takes red, green, blue in that order, so Bgr24 passes its bytes reversed.
            for (int x = 0; x < w; ++x, in += 3) out[x] = Luma(in[2], in[1], in[0]);
            break;
        case PixelFormat::Gray1:
            for (int x = 0; x < w; ++x) out[x] = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
            break;
    }
}

namespace {

// Packs 8 "is black" decisions a byte at a time; the padding bits of the last byte are white.
// `allWhite(x)` may say cheaply that the 8 pixels from x are white (most of a printed page).
template <typename IsBlack, typename AllWhite>
void PackBits(int width, uint8_t* out, IsBlack isBlack, AllWhite allWhite) {
    // Whole bytes come first; when allWhite says so, the byte stays 0 and isBlack is not called
    // eight times.
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        unsigned byte = 0;
        if (!allWhite(x))
            for (int i = 0; i < 8; ++i) byte = (byte << 1) | (isBlack(x + i) ? 1u : 0u);
        *out++ = static_cast<uint8_t>(byte);
    }
    // The tail byte fills from the top, and bits past the width stay 0 (white): width 10 puts
    // pixels 8 and 9 in bits 7 and 6 of the second byte.
    if (x < width) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i)
            byte = (byte << 1) | ((x + i < width && isBlack(x + i)) ? 1u : 0u);
        *out = static_cast<uint8_t>(byte);
    }
}

}  // namespace

// A pixel becomes a 1 (black) when its grey value is below `threshold`; Gray1 rows are copied
// unchanged and ignore the threshold.
void RowToBits(const Image& image, int y, unsigned threshold, uint8_t* out) {
    const uint8_t* in = image.Row(y);
    const int w = image.width;
    // Pure white is never below a threshold of at most 255.
    const bool whiteFastPath = threshold <= 255;
    switch (image.format) {
        case PixelFormat::Gray1:
            std::memcpy(out, in, static_cast<size_t>(RowBytes(image.format, w)));
            break;
        case PixelFormat::Gray8:
            PackBits(
                w, out, [&](int x) { return in[x] < threshold; },
                [&](int x) {
                    // Eight grey bytes read as one word are all 255 exactly when the word is all
                    // ones. PackBits only asks while x + 8 <= width, so the 8-byte read stays
                    // within the row.
                    uint64_t v;
                    std::memcpy(&v, in + x, 8);
                    return whiteFastPath && v == ~uint64_t{0};
                });
            break;
        case PixelFormat::Rgb24:
        case PixelFormat::Bgr24: {
            const bool bgr = image.format == PixelFormat::Bgr24;
            PackBits(
                w, out,
                [&](int x) {
                    const uint8_t* p = in + 3 * x;
                    return (bgr ? Luma(p[2], p[1], p[0]) : Luma(p[0], p[1], p[2])) < threshold;
                },
                [&](int x) {
                    // Eight RGB pixels span 24 bytes; ANDing the three words gives all ones only
                    // when every byte is 255.
                    uint64_t v[3];
                    std::memcpy(v, in + 3 * x, 24);
                    return whiteFastPath && (v[0] & v[1] & v[2]) == ~uint64_t{0};
                });
            break;
        }
    }
}

namespace {

// Counts channels of the stored layout; Gray1 counts as 1 because it is widened to a byte per
// pixel before summing.
int Channels(PixelFormat f) {
    return (f == PixelFormat::Rgb24 || f == PixelFormat::Bgr24) ? 3 : 1;
}

}  // namespace

// Averages each 4 by 4 block of source pixels into one target pixel using integer sums. Edge
// blocks are partial: a width of 10 gives 3 target columns, and the last averages 2 source
// columns.
bool DownscaleQuarter(const Image& source, bool toGray, Image& target, int threads) {
    if (source.empty()) return false;
    const int sw = source.width, sh = source.height;
    const int tw = (sw + 3) / 4, th = (sh + 3) / 4;
    const bool colourIn = Channels(source.format) == 3;
    const bool colourOut = colourIn && !toGray;
    Image out;
    out.storage.swap(target.storage);  // the target's memory, when it has some, is used again
    if (!out.Allocate(colourOut ? PixelFormat::Rgb24 : PixelFormat::Gray8, tw, th)) return false;
    out.xResolution = source.xResolution / 4;
    out.yResolution = source.yResolution / 4;

    const int ch = colourIn ? 3 : 1;
    // Channel order of the source: Bgr24 is read back to front so that the target is RGB.
    const bool bgr = source.format == PixelFormat::Bgr24;
    // Any band whose scratch buffers cannot be allocated sets this false, and the result is then
    // dropped.
    std::atomic<bool> ok{true};
    // Bands of target rows, one per thread; each has its own column sums.
    ForEachBand(th, th >= 64 ? threads : 1, [&](int firstRow, int lastRow) {
        // Column sums for one band of up to 4 source rows, per target pixel and channel.
        std::vector<uint32_t> sums;
        std::vector<uint8_t> bits;  // a 1-bit row as grey
        try {
            sums.resize(static_cast<size_t>(tw) * static_cast<size_t>(ch));
            if (source.format == PixelFormat::Gray1) bits.resize(static_cast<size_t>(sw));
        } catch (const std::bad_alloc&) {
            ok = false;
            return;
        }
        for (int ty = firstRow; ty < lastRow; ++ty) {
            std::fill(sums.begin(), sums.end(), 0u);
            const int y0 = ty * 4, y1 = std::min(sh, y0 + 4);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = source.Row(y);
                if (!bits.empty()) {
                    // Gray1 has no byte per pixel to add, so each row is first expanded to 0 and
                    // 255 values.
                    RowToGray(source, y, bits.data());
                    row = bits.data();
                }
                if (ch == 1) {
                    int x = 0;
                    uint32_t* s = sums.data();
                    // Each group of 4 source columns adds into one target column, and the 1 to 3
                    // leftover pixels go into the last total. A total reaches at most 16 * 255,
                    // well within 32 bits.
                    for (; x + 4 <= sw; x += 4, ++s)
                        *s += uint32_t{row[x]} + row[x + 1] + row[x + 2] + row[x + 3];
                    for (; x < sw; ++x) *s += row[x];
                } else {
                    int x = 0;
                    uint32_t* s = sums.data();
                    const uint8_t* p = row;
                    for (; x + 4 <= sw; x += 4, s += 3, p += 12) {
                        s[0] += uint32_t{p[0]} + p[3] + p[6] + p[9];
                        s[1] += uint32_t{p[1]} + p[4] + p[7] + p[10];
                        s[2] += uint32_t{p[2]} + p[5] + p[8] + p[11];
                    }
                    for (; x < sw; ++x, p += 3) {
                        s[0] += p[0];
                        s[1] += p[1];
                        s[2] += p[2];
                    }
                }
            }
            uint8_t* dst = out.Row(ty);
            const uint32_t rows = static_cast<uint32_t>(y1 - y0);
            for (int tx = 0; tx < tw; ++tx) {
                const uint32_t cols = static_cast<uint32_t>(std::min(sw, tx * 4 + 4) - tx * 4);
                // Adding half of n before dividing rounds to the nearest value: a 2 by 4 edge
                // block summing 1020 gives (1020 + 4) / 8 = 128.
                const uint32_t n = rows * cols, half = n / 2;
                const uint32_t* s = sums.data() + static_cast<size_t>(tx) * ch;
                if (ch == 1) {
                    dst[tx] = static_cast<uint8_t>((s[0] + half) / n);
                } else {
                    // Sums follow the source byte order, so for Bgr24 red is channel 2.
                    const uint32_t r = (s[bgr ? 2 : 0] + half) / n, g = (s[1] + half) / n,
                                   b = (s[bgr ? 0 : 2] + half) / n;
                    if (colourOut) {
                        dst[3 * tx] = static_cast<uint8_t>(r);
                        dst[3 * tx + 1] = static_cast<uint8_t>(g);
                        dst[3 * tx + 2] = static_cast<uint8_t>(b);
                    } else {
                        dst[tx] = Luma(r, g, b);
                    }
                }
            }
        }
    });
    if (!ok) return false;
    target = std::move(out);
    return true;
}

// Weights each source pixel by the fraction of it that the target pixel covers, which works for
// shrinking and enlarging to any size.
bool ResampleArea(const Image& source, int width, int height, bool toGray, Image& target,
                  int threads) {
    if (source.empty() || width <= 0 || height <= 0) return false;
    // A reduction to exactly a quarter, rounded up, goes to DownscaleQuarter, which uses integer
    // sums and may split the work across threads.
    if (width == (source.width + 3) / 4 && height == (source.height + 3) / 4)
        return DownscaleQuarter(source, toGray, target, threads);
    const bool colour = Channels(source.format) == 3 && !toGray;
    Image out;
    out.storage.swap(target.storage);  // the target's memory, when it has some, is used again
    if (!out.Allocate(colour ? PixelFormat::Rgb24 : PixelFormat::Gray8, width, height))
        return false;
    out.xResolution = source.xResolution * width / source.width;
    out.yResolution = source.yResolution * height / source.height;

    // Each target pixel covers [x * sw / tw, (x + 1) * sw / tw) of the source; source pixels
    // count with the part of them that is covered. Rows go through RGB so any layout serves.
    struct Span {
        int first, last;                 // source index range, inclusive
        double firstWeight, lastWeight;  // coverage of the end pixels
    };
    // For source size s and target size t = 4: with s = 10, target 1 covers 2.5 to 5.0, so pixel 2
    // has weight 0.5 and pixels 3 and 4 have weight 1. When enlarging with s = 2, target 1 covers
    // 0.5 to 1.0, which is one pixel at weight 0.5.
    auto spans = [](int s, int t) {
        std::vector<Span> v(static_cast<size_t>(t));
        const double scale = static_cast<double>(s) / t;
        for (int i = 0; i < t; ++i) {
            const double a = i * scale, b = (i + 1) * scale;
            Span sp;
            sp.first = static_cast<int>(std::floor(a));
            sp.last = std::min(s - 1, static_cast<int>(std::ceil(b)) - 1);
            if (sp.last < sp.first) sp.last = sp.first;
            sp.firstWeight = std::min(b, sp.first + 1.0) - a;
            sp.lastWeight = sp.last == sp.first ? sp.firstWeight : b - sp.last;
            v[static_cast<size_t>(i)] = sp;
        }
        return v;
    };
    const std::vector<Span> xs = spans(source.width, width), ys = spans(source.height, height);
    std::vector<uint8_t> rgb(static_cast<size_t>(source.width) * 3);
    std::vector<double> acc(static_cast<size_t>(width) * 3);
    for (int ty = 0; ty < height; ++ty) {
        std::fill(acc.begin(), acc.end(), 0.0);
        const Span& sy = ys[static_cast<size_t>(ty)];
        double total = 0;
        // Sums are weighted over the covered rows; each source row is converted to RGB once for
        // every target row that covers it.
        for (int y = sy.first; y <= sy.last; ++y) {
            const double wy = y == sy.first ? sy.firstWeight : y == sy.last ? sy.lastWeight : 1.0;
            total += wy;
            RowToRgb(source, y, rgb.data());
            for (int tx = 0; tx < width; ++tx) {
                const Span& sx = xs[static_cast<size_t>(tx)];
                for (int x = sx.first; x <= sx.last; ++x) {
                    const double w = wy * (x == sx.first  ? sx.firstWeight
                                           : x == sx.last ? sx.lastWeight
                                                          : 1.0);
                    for (int c = 0; c < 3; ++c)
                        acc[static_cast<size_t>(tx) * 3 + c] +=
                            w * rgb[static_cast<size_t>(x) * 3 + c];
                }
            }
        }
        uint8_t* dst = out.Row(ty);
        for (int tx = 0; tx < width; ++tx) {
            const Span& sx = xs[static_cast<size_t>(tx)];
            double wx = 0;
            for (int x = sx.first; x <= sx.last; ++x)
                wx += x == sx.first ? sx.firstWeight : x == sx.last ? sx.lastWeight : 1.0;
            // Dividing by the summed weights gives the weighted mean, so edge weights need not add
            // up to any set amount; adding 0.5 rounds to nearest.
            const double n = wx * total;
            uint8_t c3[3];
            for (int c = 0; c < 3; ++c)
                c3[c] = static_cast<uint8_t>(
                    std::clamp(acc[static_cast<size_t>(tx) * 3 + c] / n + 0.5, 0.0, 255.0));
            if (colour) {
                std::memcpy(dst + 3 * tx, c3, 3);
            } else {
                // RowToRgb gives a grey source three equal channels, so the first channel is its
                // value.
                dst[tx] = Channels(source.format) == 3 ? Luma(c3[0], c3[1], c3[2]) : c3[0];
            }
        }
    }
    target = std::move(out);
    return true;
}

}  // namespace imaging
