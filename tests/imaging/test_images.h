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

// How a TIFF fixture is laid out, in libtiff's numbers. Zero leaves a tag unwritten.
struct TiffSpec {
    uint16_t compression = 1;  // none
    uint16_t photometric = 2;  // RGB
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 3;
    uint16_t predictor = 0;
    uint16_t fillOrder = 0;
    bool tiled = false;    // 16 x 16 tiles
    int rowsPerStrip = 0;  // 0: one strip
};

// Writes a TIFF with libtiff itself, so that our readers meet files they did not make.
// `sample(x, y, s)` gives an 8-bit sample, a 2- or 4-bit one (one sample a pixel), or for 1-bit
// images whether the bit is set. A palette image's colours are a grey ramp from black to white.
// Returns the file's bytes.
std::vector<uint8_t> WriteWithLibtiff(const std::filesystem::path& path, int width, int height,
                                      const TiffSpec& spec,
                                      const std::function<uint8_t(int x, int y, int s)>& sample);

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// A fresh folder for one test, removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

}  // namespace testimg
