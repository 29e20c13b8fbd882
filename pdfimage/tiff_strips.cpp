#include "pdfimage/tiff_strips.h"

#include <cstring>

#include "imaging/tiff_stream.h"
#include "imaging/tiff_writer.h"

namespace pdfimage {

using imaging::OpenTiffForRead;
using imaging::TiffPtr;
using imaging::TiffStream;

bool ReadTiffLayout(const std::vector<uint8_t>& file, TiffLayout& l, std::string& error) {
    TiffStream f;
    TiffPtr t;
    if (!OpenTiffForRead(file, f, t, error, /*asStored=*/true)) return false;
    TIFF* tif = t.get();
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height)) {
        error = "TIFF without size";
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) l.photometric = 0xFFFF;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &l.predictor);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &l.fillOrder);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    l.extraSamples = extra;
    if (l.compression == COMPRESSION_CCITTFAX4)
        TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP4OPTIONS, &l.t4t6Options);
    const char* description = nullptr;
    l.manyColours = TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) && description &&
                    std::strcmp(description, imaging::kManyColours) == 0;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    l.palette.clear();
    if (l.photometric == PHOTOMETRIC_PALETTE && l.bitsPerSample >= 1 && l.bitsPerSample <= 8 &&
        TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        const size_t n = size_t{1} << l.bitsPerSample;
        l.palette.resize(3 * n);
        const uint16_t* maps[3] = {red, green, blue};
        for (size_t i = 0; i < 3 * n; ++i) {
            const uint16_t v = maps[i % 3][i / 3];
            if ((v >> 8) != (v & 0xFF)) {
                l.palette.clear();
                break;
            }
            l.palette[i] = static_cast<uint8_t>(v);
        }
    }
    l.tiled = TIFFIsTiled(tif) != 0;
    l.strips = l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    return true;
}

bool TiffStrip0Location(const std::vector<uint8_t>& file, uint64_t& offset, uint64_t& size,
                        std::string& error) {
    TiffStream f;
    TiffPtr t;
    if (!OpenTiffForRead(file, f, t, error, /*asStored=*/true)) return false;
    const uint64_t n = TIFFGetStrileByteCount(t.get(), 0);
    const uint64_t at = TIFFGetStrileOffset(t.get(), 0);
    if (n == 0 || at > file.size() || n > file.size() - at) {
        error = "TIFF strip outside the file";
        return false;
    }
    offset = at;
    size = n;
    return true;
}

bool ReadTiffRawStrip0(const std::vector<uint8_t>& file, std::vector<uint8_t>& out,
                       std::string& error) {
    uint64_t at = 0, n = 0;
    if (!TiffStrip0Location(file, at, n, error)) return false;
    out.assign(file.begin() + static_cast<ptrdiff_t>(at),
               file.begin() + static_cast<ptrdiff_t>(at + n));
    return true;
}

}  // namespace pdfimage
