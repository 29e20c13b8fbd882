/*
 * Builds test fixtures as raw file bytes: bitmap files are assembled field by field in
 * little-endian order, and TIFFs are written to disk by libtiff and then read back. Both take a
 * per-pixel callback, so a test states each pixel's colour, index or sample and the layout options
 * pick the encoding. PixelOf reads one pixel back from a decoded image for comparison, and TempDir
 * gives each test its own folder, which is deleted when the object is destroyed.
 */
#include "tests/imaging/test_images.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>

#include <tiffio.h>

namespace testimg {

namespace {

// Bitmap fields are little-endian: low byte first.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

}  // namespace

std::vector<uint8_t> MakeBmp(const BmpLayout& s, const std::function<int(int, int)>& index,
                             const std::function<Rgb(int, int)>& colour) {
    // Each row is padded to a multiple of 4 bytes; for example, 5 pixels at 24 bits are 15 bytes,
    // rounded up to 16.
    const uint32_t stride = ((static_cast<uint32_t>(s.width) * s.bpp + 31) / 32) * 4;
    // With a 40-byte header, bit-field masks follow the header as three extra words; larger
    // headers hold them inside.
    const bool masksAfter = s.bitfields && s.headerSize == 40;
    // A 12-byte header takes 3-byte palette entries, and the other headers take 4-byte entries.
    const uint32_t paletteBytes =
        static_cast<uint32_t>(s.palette.size()) * (s.headerSize == 12 ? 3 : 4);
    // The pixel data starts after the 14-byte file header, the info header, any trailing masks and
    // the palette.
    const uint32_t offset = 14 + s.headerSize + (masksAfter ? 12 : 0) + paletteBytes;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    Put32(v, offset + stride * s.height);
    Put32(v, 0);
    Put32(v, offset);
    Put32(v, s.headerSize);
    if (s.headerSize == 12) {
        Put16(v, s.width);
        Put16(v, s.height);
        Put16(v, 1);
        Put16(v, s.bpp);
    } else {
        Put32(v, s.width);
        // A negative height marks rows stored top to bottom.
        Put32(v, static_cast<uint32_t>(s.topDown ? -s.height : s.height));
        Put16(v, 1);
        Put16(v, s.bpp);
        // Compression 3 means bit fields and 0 means plain RGB.
        Put32(v, s.bitfields ? 3 : 0);
        Put32(v, stride * s.height);
        // Resolution in pixels per metre, the same on both axes.
        Put32(v, 2835);
        Put32(v, 2835);
        Put32(v, static_cast<uint32_t>(s.palette.size()));
        Put32(v, 0);
        // 16 bits take the 5-6-5 masks; 32 bits put red, green and blue in bytes 1, 2 and 3,
        // leaving byte 0 unused.
        const uint32_t masks[3] = {s.bpp == 16 ? 0xF800u : 0x0000FF00u,
                                   s.bpp == 16 ? 0x07E0u : 0x00FF0000u,
                                   s.bpp == 16 ? 0x001Fu : 0xFF000000u};
        // Headers larger than 40 bytes always get the three mask words, written as zero when bit
        // fields are off.
        if (s.headerSize > 40 || masksAfter)
            for (uint32_t m : masks) Put32(v, s.bitfields ? m : 0);
        while (v.size() < 14u + s.headerSize + (masksAfter ? 12 : 0)) v.push_back(0);
    }
    for (const Rgb& c : s.palette) {
        v.push_back(c.b);
        v.push_back(c.g);
        v.push_back(c.r);
        if (s.headerSize != 12) v.push_back(0);
    }
    for (int row = 0; row < s.height; ++row) {
        // Unless the rows are top-down, the file's first row is the image's bottom row.
        const int y = s.topDown ? row : s.height - 1 - row;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            if (s.bpp <= 8) {
                const int perByte = 8 / s.bpp;
                // Indices are packed high bits first. At 4 bits, x = 1 shifts by 8 - 4*2 = 0 and
                // fills the low nibble. Each index must be below 2^bpp.
                line[x / perByte] |=
                    static_cast<uint8_t>(index(x, y) << (8 - s.bpp * (1 + x % perByte)));
            } else {
                const Rgb c = colour(x, y);
                if (s.bpp == 24) {
                    line[3 * x] = c.b;
                    line[3 * x + 1] = c.g;
                    line[3 * x + 2] = c.r;
                } else if (s.bpp == 32 && !s.bitfields) {
                    line[4 * x] = c.b;
                    line[4 * x + 1] = c.g;
                    line[4 * x + 2] = c.r;
                } else if (s.bpp == 32) {  // masks: R 0x0000FF00, G 0x00FF0000, B 0xFF000000
                    line[4 * x + 1] = c.r;
                    line[4 * x + 2] = c.g;
                    line[4 * x + 3] = c.b;
                } else {  // 16: 565 with bit fields, else 555
                    // For example, pure red with bit fields is (255 >> 3) << 11 = 0xF800. Without
                    // bit fields it is 5-5-5, so the top bit stays zero.
                    const uint32_t p = s.bitfields
                                           ? ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)
                                           : ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
                    line[2 * x] = static_cast<uint8_t>(p);
                    line[2 * x + 1] = static_cast<uint8_t>(p >> 8);
                }
            }
        }
        v.insert(v.end(), line.begin(), line.end());
    }
    return v;
}

Rgb PixelOf(const imaging::Image& image, int x, int y) {
    // The whole row y is converted to RGB so that one pixel can be read from it.
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    imaging::RowToRgb(image, y, row.data());
    return Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> WriteWithLibtiff(const std::filesystem::path& path, int w, int h,
                                      const TiffSpec& spec,
                                      const std::function<uint8_t(int x, int y, int s)>& sample) {
    TIFF* t = TIFFOpen(path.string().c_str(), "w");
    // An empty result means libtiff could not open the path for writing.
    if (t == nullptr) return {};
    const int bps = spec.bitsPerSample, spp = spec.samplesPerPixel;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_COMPRESSION, spec.compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (spec.predictor != 0) TIFFSetField(t, TIFFTAG_PREDICTOR, spec.predictor);
    if (spec.fillOrder != 0) TIFFSetField(t, TIFFTAG_FILLORDER, spec.fillOrder);
    std::vector<uint16_t> map(256);
    if (spec.photometric == PHOTOMETRIC_PALETTE) {
        // The colour map has 16 bits per entry, so each grey step is scaled up by 257. At 2 bits,
        // top = 3 and i = 1 gives 85 * 257 = 21845. The same array is used for all three channels,
        // so the ramp is grey.
        const int top = (1 << bps) - 1;
        for (int i = 0; i <= top; ++i)
            map[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 255 / top * 257);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    // Rows are packed to whole bytes; for example, 10 one-bit pixels take 2 bytes.
    const int rowBytes = (w * bps * spp + 7) / 8;
    auto fillRow = [&](int y, uint8_t* row) {
        // The row is zeroed first because sub-byte samples are ORed into it.
        std::memset(row, 0, static_cast<size_t>(rowBytes));
        for (int x = 0; x < w; ++x)
            for (int s = 0; s < spp; ++s) {
                if (bps == 8) {
                    row[x * spp + s] = sample(x, y, s);
                    continue;
                }
                // 1, 2 or 4 bits of one sample a pixel, the first pixel highest.
                const unsigned v =
                    bps == 1 ? sample(x, y, s) != 0 : sample(x, y, s) & ((1u << bps) - 1);
                const int bit = x * bps;
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - bps - bit % 8));
            }
    };
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    if (spec.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
        for (int ty = 0; ty < h; ty += 16)
            for (int tx = 0; tx < w; tx += 16) {
                // Clearing the tile leaves zeros wherever it reaches past the image's right or
                // bottom edge.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = ty; y < std::min(h, ty + 16); ++y) {
                    fillRow(y, row.data());
                    const int n = std::min(16, w - tx) * spp;
                    // Each row in the tile is 16 * spp bytes long.
                    std::memcpy(tile.data() + (y - ty) * 16 * spp, row.data() + tx * spp,
                                static_cast<size_t>(n));
                }
                TIFFWriteTile(t, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty),
                              0, 0);
            }
    } else {
        // With rowsPerStrip at zero, the whole image is written as one strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip > 0 ? spec.rowsPerStrip : h);
        for (int y = 0; y < h; ++y) {
            fillRow(y, row.data());
            TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
        }
    }
    // Closing the file flushes it to disk before its bytes are read back.
    TIFFClose(t);
    return ReadFile(path);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
    // A steady-clock tick combined with a process-wide counter keeps names distinct, even for
    // folders made in the same tick or on different threads.
    static std::atomic<int> n{0};
    path = std::filesystem::temp_directory_path() /
           ("pellacor-pdf-test-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
            std::to_string(n++));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path, ec);
}

}  // namespace testimg
