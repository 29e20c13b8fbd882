// Small images built in memory for the tests: bitmaps of every layout and TIFFs through libtiff.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace testimg {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A test pattern: distinct colours by position.
inline Rgb Pattern(int x, int y) {
    return Rgb{static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * 5 + y * 71),
               static_cast<uint8_t>(x * 13 ^ y * 29)};
}

struct BmpLayout {
    int bpp = 24;
    int width = 5, height = 3;
    bool topDown = false;
    bool bitfields = false;
    int headerSize = 40;
    std::vector<Rgb> palette;  // for bpp <= 8
};

// Builds a bitmap file whose pixel (x, y) is index(x, y) (palette depths) or colour(x, y).
std::vector<uint8_t> MakeBmp(const BmpLayout& layout, const std::function<int(int, int)>& index,
                             const std::function<Rgb(int, int)>& colour);

// The colour of pixel (x, y) of a decoded image.
Rgb PixelOf(const imaging::Image& image, int x, int y);

// Writes a one-strip 24-bit TIFF with libtiff itself: `compression` as libtiff numbers it, with
// the horizontal predictor when `predictor` is 2. Returns the file's bytes.
std::vector<uint8_t> WriteRgbTiff(const std::filesystem::path& path, int width, int height,
                                  uint16_t compression, uint16_t predictor,
                                  const std::function<Rgb(int, int)>& colour);

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// A fresh folder for one test, removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

}  // namespace testimg
