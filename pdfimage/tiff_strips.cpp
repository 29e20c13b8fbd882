/*
 * Reads what libtiff reports of each TIFF directory so that its strip data can be embedded as
 * stored, without decoding pixels. ReadDirectory fills a TiffLayout from the current directory's
 * tags, keeps strip 0's place only when it lies inside the file, and turns the position tags into
 * pixels. ReadTiffLayouts opens the file as stored and walks the directory chain.
 * ReadTiffRawStrip0 copies the bytes that the checked offset and size bound, so it relies on a
 * layout filled here.
 */
#include "pdfimage/tiff_strips.h"

#include <cmath>
#include <cstring>

#include "imaging/tiff_stream.h"
#include "imaging/tiff_writer.h"

namespace pdfimage {

using imaging::OpenTiffForRead;
using imaging::TiffPtr;
using imaging::TiffStream;

namespace {

// The current directory's layout.
bool ReadDirectory(TIFF* tif, size_t fileSize, TiffLayout& l, std::string& error) {
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height)) {
        error = "TIFF without size";
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    // 0xFFFF marks a missing photometric tag, so the palette step below never treats such an image
    // as a palette image.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) l.photometric = 0xFFFF;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    // (libtiff knows a predictor only for the compressions that have one.)
    if (l.compression == COMPRESSION_ADOBE_DEFLATE || l.compression == COMPRESSION_DEFLATE ||
        l.compression == COMPRESSION_LZW)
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
        // A 4-bit palette has 16 entries, so 48 bytes of RGB triples.
        const size_t n = size_t{1} << l.bitsPerSample;
        l.palette.resize(3 * n);
        const uint16_t* maps[3] = {red, green, blue};
        for (size_t i = 0; i < 3 * n; ++i) {
            // The entries are interleaved from the three maps: i = 4 reads green[1], the second
            // colour's green.
            const uint16_t v = maps[i % 3][i / 3];
            // 0x8080 passes and is stored as 0x80, while 0x80FF clears the whole palette, since
            // one entry PDF cannot carry spoils it all.
            if ((v >> 8) != (v & 0xFF)) {
                l.palette.clear();
                break;
            }
            l.palette[i] = static_cast<uint8_t>(v);
        }
    }
    l.tiled = TIFFIsTiled(tif) != 0;
    l.strips = l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    l.stripOffset = l.stripSize = 0;
    if (l.strips > 0) {
        const uint64_t n = TIFFGetStrileByteCount(tif, 0), at = TIFFGetStrileOffset(tif, 0);
        // The size is compared against what is left after the offset rather than added to it, so
        // at + n cannot wrap; the first test keeps fileSize - at from wrapping.
        if (n > 0 && at <= fileSize && n <= fileSize - at) {
            l.stripOffset = at;
            l.stripSize = n;
        }
    }
    float px = 0, py = 0, xr = 0, yr = 0;
    l.positioned =
        TIFFGetField(tif, TIFFTAG_XPOSITION, &px) && TIFFGetField(tif, TIFFTAG_YPOSITION, &py);
    if (l.positioned) {
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);
        // XPosition 1.5 at a resolution of 200 gives 300 pixels; without a resolution the position
        // itself is rounded.
        const double x = std::round(double{px} * (xr > 0 ? xr : 1));
        const double y = std::round(double{py} * (yr > 0 ? yr : 1));
        // A place off any page an image could make is no place.
        l.positioned = x >= 0 && y >= 0 && x < 4e9 && y < 4e9;
        l.x = l.positioned ? static_cast<int64_t>(x) : 0;
        l.y = l.positioned ? static_cast<int64_t>(y) : 0;
    }
    return true;
}

}  // namespace

bool ReadTiffLayouts(const std::vector<uint8_t>& file, size_t most,
                     std::vector<TiffLayout>& layouts, std::string& error) {
    layouts.clear();
    TiffStream f;
    TiffPtr t;
    if (!OpenTiffForRead(file, f, t, error, /*asStored=*/true)) return false;
    for (;;) {
        TiffLayout l;
        if (!ReadDirectory(t.get(), file.size(), l, error)) return false;
        layouts.push_back(std::move(l));
        if (layouts.size() >= most) return true;
        // libtiff says why when a directory cannot be read, nothing at the end of the chain.
        f.error.clear();
        // TIFFReadDirectory returns false both at the end of the chain and on a bad directory; the
        // error cleared just above is set only in the second case.
        if (!TIFFReadDirectory(t.get())) break;
    }
    if (!f.error.empty()) {
        error = f.error;
        return false;
    }
    return true;
}

bool ReadTiffLayout(const std::vector<uint8_t>& file, TiffLayout& layout, std::string& error) {
    std::vector<TiffLayout> layouts;
    if (!ReadTiffLayouts(file, 1, layouts, error)) return false;
    // The first layout exists here because ReadTiffLayouts pushes each layout before it checks
    // `most`.
    layout = std::move(layouts[0]);
    return true;
}

bool ReadTiffRawStrip0(const std::vector<uint8_t>& file, const TiffLayout& layout,
                       std::vector<uint8_t>& out, std::string& error) {
    // A size of 0 covers both a file without strips and a strip 0 that ReadDirectory found outside
    // the file, so the range copied below always lies within `file`.
    if (layout.stripSize == 0) {
        error = "TIFF strip outside the file";
        return false;
    }
    out.assign(file.begin() + static_cast<ptrdiff_t>(layout.stripOffset),
               file.begin() + static_cast<ptrdiff_t>(layout.stripOffset + layout.stripSize));
    return true;
}

}  // namespace pdfimage
