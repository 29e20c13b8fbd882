#include "imaging/tiff_writer.h"

#include <algorithm>
#include <memory>
#include <new>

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
    const bool reduced =
        ForEachBand(image.height, image.height >= 64 ? threads : 1, [&](int first, int last) {
            for (int y = first; y < last; ++y)
                RowToBits(image, y, threshold, bits.get() + rowBytes * static_cast<size_t>(y));
        });
    if (!reduced) {
        error = "cannot start a thread";
        return false;
    }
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

bool WriteTiffRgbRaw(const Image& image, int threads, FILE* file, uint64_t& length,
                     std::string& error) {
    if (image.empty()) {
        error = "no image";
        return false;
    }
    TiffStream f;
    f.file = file;
    TiffPtr t = OpenTiff(f, "w");
    if (!t) {
        error = "TIFF not written";
        return false;
    }
    SetCommonTags(t.get(), image, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE);
    // Rows are converted a few megabytes at a time, the chunk's rows shared between threads,
    // and each chunk is appended to the strip as it is (no copy through libtiff's buffer).
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    const int chunkRows = static_cast<int>(std::max<size_t>(1, (size_t{4} << 20) / rowBytes));
    std::unique_ptr<uint8_t[]> chunk(new (
        std::nothrow) uint8_t[rowBytes * static_cast<size_t>(std::min(chunkRows, image.height))]);
    if (!chunk) {
        error = "out of memory";
        return false;
    }
    for (int y0 = 0; y0 < image.height; y0 += chunkRows) {
        const int rows = std::min(chunkRows, image.height - y0);
        const bool converted =
            ForEachBand(rows, rows >= 64 ? threads : 1, [&](int first, int last) {
                for (int y = first; y < last; ++y)
                    RowToRgb(image, y0 + y, chunk.get() + rowBytes * static_cast<size_t>(y));
            });
        const tmsize_t n = static_cast<tmsize_t>(rowBytes * static_cast<size_t>(rows));
        if (!converted || TIFFWriteRawStrip(t.get(), 0, chunk.get(), n) != n) {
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

}  // namespace imaging
