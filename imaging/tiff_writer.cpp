#include "imaging/tiff_writer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "imaging/palette.h"
#include "imaging/parallel.h"
#include "imaging/tiff_stream.h"

namespace imaging {

namespace {

void SetCommonTags(TIFF* tif, const Image& image, uint16_t bps, uint16_t spp, uint16_t photo,
                   uint16_t compression) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photo);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height));
    if (image.xResolution > 0 && image.yResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(image.xResolution));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(image.yResolution));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

// Starts a one-image TIFF in `out` with the tags every page we write carries.
bool OpenForWrite(std::vector<uint8_t>& out, TiffStream& f, TiffPtr& t, const Image& image,
                  uint16_t bps, uint16_t spp, uint16_t photo, uint16_t compression,
                  std::string& error) {
    out.clear();
    f.sink = &out;
    t = OpenTiff(f, "w");
    if (!t) {
        error = "TIFF not written";
        return false;
    }
    SetCommonTags(t.get(), image, bps, spp, photo, compression);
    return true;
}

bool Finish(TiffPtr& t, TiffStream& f, std::vector<uint8_t>& out, std::string& error) {
    const bool ok = TIFFWriteDirectory(t.get()) != 0;
    t.reset();
    if (!ok || !f.error.empty()) {
        error = f.error.empty() ? "TIFF not written" : f.error;
        return false;
    }
    out.resize(static_cast<size_t>(f.size));
    return true;
}

}  // namespace

bool WriteTiffG4(const Image& image, unsigned threshold, int threads, std::vector<uint8_t>& out,
                 std::string& error) {
    if (image.empty()) {
        error = "no image";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(RowBytes(PixelFormat::Gray1, image.width));
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow)
                                        uint8_t[rowBytes * static_cast<size_t>(image.height)]);
    if (!bits) {
        error = "out of memory";
        return false;
    }
    ForEachBand(image.height, image.height >= 64 ? threads : 1, [&](int first, int last) {
        for (int y = first; y < last; ++y)
            RowToBits(image, y, threshold, bits.get() + rowBytes * static_cast<size_t>(y));
    });
    TiffStream f;
    TiffPtr t;
    if (!OpenForWrite(out, f, t, image, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, error))
        return false;
    TIFFSetField(t.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    for (int y = 0; y < image.height; ++y) {
        if (TIFFWriteScanline(t.get(), bits.get() + rowBytes * static_cast<size_t>(y),
                              static_cast<uint32_t>(y), 0) < 0) {
            error = f.error.empty() ? "TIFF not written" : f.error;
            return false;
        }
    }
    return Finish(t, f, out, error);
}

namespace {

// Writes one strip of `height` rows of `rowBytes` to a TIFF whose tags `tag` sets, and ends the
// file (`length` receives its length). The rows go out a megabyte at a time, as `fill` writes
// rows [y0, y0 + rows) to the chunk, each chunk appended to the strip as it is (no copy through
// libtiff's buffer).
bool WriteOneStrip(FILE* file, size_t rowBytes, int height, const std::function<void(TIFF*)>& tag,
                   const std::function<bool(int y0, int rows, uint8_t* chunk)>& fill,
                   uint64_t& length, std::string& error) {
    TiffStream f;
    f.file = file;
    TiffPtr t = OpenTiff(f, "w");
    if (!t) {
        error = "TIFF not written";
        return false;
    }
    tag(t.get());
    const int chunkRows = static_cast<int>(std::max<size_t>(1, (size_t{1} << 20) / rowBytes));
    std::unique_ptr<uint8_t[]> chunk(
        new (std::nothrow) uint8_t[rowBytes * static_cast<size_t>(std::min(chunkRows, height))]);
    if (!chunk) {
        error = "out of memory";
        return false;
    }
    for (int y0 = 0; y0 < height; y0 += chunkRows) {
        const int rows = std::min(chunkRows, height - y0);
        const tmsize_t n = static_cast<tmsize_t>(rowBytes * static_cast<size_t>(rows));
        if (!fill(y0, rows, chunk.get()) || TIFFWriteRawStrip(t.get(), 0, chunk.get(), n) != n) {
            error = f.error.empty() ? "TIFF not written" : f.error;
            return false;
        }
    }
    const bool ok = TIFFWriteDirectory(t.get()) != 0;
    t.reset();
    if (!ok || !f.error.empty() || f.failed) {
        error = f.error.empty() ? "TIFF not written" : f.error;
        return false;
    }
    length = f.size;
    return true;
}

bool WriteTiffIndexed(const Image& image, const uint8_t* indices, const Palette& palette,
                      FILE* file, uint64_t& length, std::string& error) {
    const int bits = palette.bits;
    // 16-bit entries, each colour's byte twice: exact for any reader. Entries past the colours
    // used are black.
    std::vector<uint16_t> map(size_t{3} << bits, 0);
    const size_t n = palette.rgb.size() / 3, entries = size_t{1} << bits;
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            map[c * entries + i] = static_cast<uint16_t>(palette.rgb[3 * i + c] * 257u);
    const size_t w = static_cast<size_t>(image.width);
    const size_t rowBytes = (w * static_cast<size_t>(bits) + 7) / 8;
    return WriteOneStrip(
        file, rowBytes, image.height,
        [&](TIFF* tif) {
            SetCommonTags(tif, image, static_cast<uint16_t>(bits), 1, PHOTOMETRIC_PALETTE,
                          COMPRESSION_NONE);
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + entries,
                         map.data() + 2 * entries);
        },
        [&](int y0, int rows, uint8_t* chunk) {
            for (int y = 0; y < rows; ++y)
                PackIndexRow(indices + w * static_cast<size_t>(y0 + y), image.width, bits,
                             chunk + rowBytes * static_cast<size_t>(y));
            return true;
        },
        length, error);
}

bool WriteTiffRgbRaw(const Image& image, int threads, bool manyColours, FILE* file,
                     uint64_t& length, std::string& error) {
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    return WriteOneStrip(
        file, rowBytes, image.height,
        [&](TIFF* tif) {
            SetCommonTags(tif, image, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE);
            if (manyColours) TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, kManyColours);
        },
        [&](int y0, int rows, uint8_t* chunk) {
            // The chunk's rows shared between threads.
            ForEachBand(rows, rows >= 64 ? threads : 1, [&](int first, int last) {
                for (int y = first; y < last; ++y)
                    RowToRgb(image, y0 + y, chunk + rowBytes * static_cast<size_t>(y));
            });
            return true;
        },
        length, error);
}

}  // namespace

bool WriteTiffColour(const Image& image, int threads, FILE* file, uint64_t& length,
                     std::string& error) {
    if (image.empty()) {
        error = "no image";
        return false;
    }
    bool manyColours = false;
    if (image.format == PixelFormat::Rgb24 || image.format == PixelFormat::Bgr24) {
        // Not zeroed: a page of many colours touches only the rows searched before its 257th.
        std::unique_ptr<uint8_t[]> indices(
            new (std::nothrow)
                uint8_t[static_cast<size_t>(image.width) * static_cast<size_t>(image.height)]);
        Palette palette;
        if (indices) {
            if (IndexRgbRows(
                    image.width, image.height,
                    [&](int y, uint8_t*) -> const uint8_t* { return image.Row(y); }, threads,
                    indices.get(), palette, image.format == PixelFormat::Bgr24))
                return WriteTiffIndexed(image, indices.get(), palette, file, length, error);
            // (A search cut short by memory says so too; the page is then RGB, as exact.)
            manyColours = true;
        }
    }
    return WriteTiffRgbRaw(image, threads, manyColours, file, length, error);
}

}  // namespace imaging
