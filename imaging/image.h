// An image in memory as the imaging engine holds it between loading and saving: pixels in one of
// four layouts, rows reached through an origin and a signed stride so that a bottom-up bitmap
// read from a file can be used where it lies, without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace imaging {

enum class PixelFormat {
    Gray1,  // 1 bit per pixel, most significant bit first, 1 = black (as TIFF MinIsWhite, CCITT)
    Gray8,  // 8 bits per pixel, 0 = black
    Rgb24,  // 8 bits per sample, R G B
    Bgr24,  // 8 bits per sample, B G R (a 24-bit BMP as it lies in the file)
};

// Pixel data larger than this is refused: a page image of over 2^31 bytes is not a page.
constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 31;

// Gives row y of an image: either a pointer to where it lies, or `scratch` (a row long) filled
// with it. Called from several threads at once.
using RowSource = std::function<const uint8_t*(int y, uint8_t* scratch)>;

// Bytes of one row of `width` pixels, without padding; 0 when the width is not positive.
uint64_t RowBytes(PixelFormat format, int64_t width);

// True when width x height pixels of this format fit under kMaxPixelBytes (and are not empty).
bool SizeAllowed(PixelFormat format, int64_t width, int64_t height);

struct Image {
    PixelFormat format = PixelFormat::Gray8;
    int width = 0;
    int height = 0;
    double xResolution = 0;  // dots per inch, 0 when unknown
    double yResolution = 0;
    std::vector<uint8_t> storage;
    size_t origin = 0;     // offset of row 0 in storage
    ptrdiff_t stride = 0;  // from one row to the next, negative for bottom-up data

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* Row(int y) const { return storage.data() + origin + ptrdiff_t{y} * stride; }
    uint8_t* Row(int y) { return storage.data() + origin + ptrdiff_t{y} * stride; }

    // Makes a packed, top-down image of this size; false (and the image empty) when the size is
    // not allowed or memory is short.
    bool Allocate(PixelFormat format, int width, int height);
};

// Luminance of an 8-bit colour: ITU-R BT.601 weights in fixed point (sum 65536).
inline uint8_t Luma(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint8_t>((r * 19595u + g * 38470u + b * 7471u + 32768u) >> 16);
}

// One row converted to another layout. `out` holds RowBytes(target, width) bytes.
void RowToRgb(const Image& image, int y, uint8_t* out);
void RowToGray(const Image& image, int y, uint8_t* out);
// 1-bit row (1 = black): pixels whose luminance is below `threshold` are black.
void RowToBits(const Image& image, int y, unsigned threshold, uint8_t* out);

// Area-averaging box filter to exactly a quarter of each side: each target pixel is the mean of
// the (up to) 4 x 4 source pixels it covers; the last column and row average the pixels that
// remain. Colour stays colour (Rgb24), a grey or 1-bit image becomes Gray8. `toGray` asks for
// Gray8 whatever the source. Large images are shared between up to `threads` threads. False when
// the source is empty or memory is short. The target's memory is used for the result.
bool DownscaleQuarter(const Image& source, bool toGray, Image& target, int threads = 1);

// Area-averaging resample to any smaller or equal size (the general case of the above).
bool ResampleArea(const Image& source, int width, int height, bool toGray, Image& target,
                  int threads = 1);

}  // namespace imaging
