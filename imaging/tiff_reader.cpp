/*
 * Decodes a TIFF held in memory into an Image of 1-bit grey, 8-bit grey or 8-bit RGB, with its
 * resolution in dots per inch. Untiled, top-left files with a photometric tag that are grey at 1
 * or 8 bits, or contiguous 8-bit RGB, are read one scanline at a time straight into the image's
 * rows. Every other file goes through libtiff's RGBA reader into a temporary raster, which is then
 * copied out as grey or RGB. The image's claimed size is checked against the file's length before
 * any pixels are allocated.
 */
#include "imaging/tiff_reader.h"

#include <cstring>
#include <new>

#include "imaging/tiff_stream.h"

namespace imaging {

// On any failure it returns false with `error` set and leaves `image` untouched: only the finished
// image is moved into it.
bool ReadTiff(const std::vector<uint8_t>& file, Image& image, std::string& error) {
    TiffStream f;
    TiffPtr t;
    if (!OpenTiffForRead(file, f, t, error)) return false;
    TIFF* tif = t.get();
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photo = 0, planar = PLANARCONFIG_CONTIG,
             orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        error = "TIFF without size";
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // When the tag is absent, photo stays 0, which is MinIsWhite. The direct path therefore also
    // requires hasPhoto.
    const bool hasPhoto = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo) != 0;
    if (!SizeAllowed(PixelFormat::Rgb24, w, h)) {
        error = "TIFF image empty or too large";
        return false;
    }
    // A small file cannot hold a large image: compressed data shrinks by at most about 1000:1
    // (Deflate), a blank CCITT page by a few thousand. Checked before the pixels are allocated,
    // so that a lying header costs nothing.
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool ccitt = compression == COMPRESSION_CCITTFAX3 ||
                       compression == COMPRESSION_CCITTFAX4 ||
                       compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW;
    // Example: a 2480 x 3508 fax page needs 310 * 3508 = 1,087,480 bytes. A 10,000-byte Deflate
    // file may claim at most 1,048,576 + 20,480,000 bytes.
    const uint64_t pixelBytes =
        ccitt ? (uint64_t{w} + 7) / 8 * h : uint64_t{w} * h * (spp > 1 ? 3 : 1);
    if (pixelBytes > (uint64_t{1} << 20) + uint64_t{file.size()} * (ccitt ? 16384 : 2048)) {
        error = "TIFF image larger than its data can hold";
        return false;
    }
    float xr = 0, yr = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);

    // Tiled or otherwise oriented files go through the RGBA reader, which turns them into top-left
    // rows.
    const bool strips = !TIFFIsTiled(tif) && orientation == ORIENTATION_TOPLEFT && hasPhoto;
    const bool grey = photo == PHOTOMETRIC_MINISWHITE || photo == PHOTOMETRIC_MINISBLACK;
    PixelFormat direct = PixelFormat::Gray8;
    bool useScanlines = false;
    if (strips && spp == 1 && grey && bps == 1) {
        direct = PixelFormat::Gray1;
        useScanlines = true;
    } else if (strips && spp == 1 && grey && bps == 8) {
        direct = PixelFormat::Gray8;
        useScanlines = true;
    } else if (strips && spp == 3 && bps == 8 && photo == PHOTOMETRIC_RGB &&
               planar == PLANARCONFIG_CONTIG) {
        direct = PixelFormat::Rgb24;
        useScanlines = true;
    }

    Image out;
    if (useScanlines) {
        const int64_t line = TIFFScanlineSize64(tif);
        // A scanline whose size differs from our row would not fit the row it is read into.
        if (line <= 0 || static_cast<uint64_t>(line) != RowBytes(direct, w)) {
            error = "unexpected TIFF scanline size";
            return false;
        }
        if (!out.Allocate(direct, static_cast<int>(w), static_cast<int>(h))) {
            error = "out of memory";
            return false;
        }
        // MinIsBlack 1-bit and MinIsWhite 8-bit are stored the other way round from ours.
        const bool invert = direct != PixelFormat::Rgb24 &&
                            (direct == PixelFormat::Gray1) == (photo == PHOTOMETRIC_MINISBLACK);
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* row = out.Row(static_cast<int>(y));
            // The stream's own error, when it has one, is more precise than libtiff's failure.
            if (TIFFReadScanline(tif, row, y, 0) < 0) {
                error = f.error.empty() ? "TIFF data unreadable" : f.error;
                return false;
            }
            if (invert)
                for (int64_t i = 0; i < line; ++i) row[i] = static_cast<uint8_t>(~row[i]);
        }
        // Inversion, or the file itself, can leave ones in the padding bits after the last pixel.
        // The mask clears them. Example: w = 10 gives 0xFF00 >> 2, which is 0xC0 as a byte,
        // keeping the two pixels in byte 1.
        if (direct == PixelFormat::Gray1 && (w % 8))
            for (uint32_t y = 0; y < h; ++y)
                out.Row(static_cast<int>(y))[(w - 1) / 8] &=
                    static_cast<uint8_t>(0xFF00u >> (w % 8));
    } else {
        char why[1024] = "";
        if (!TIFFRGBAImageOK(tif, why)) {
            error = std::string("TIFF not readable: ") + why;
            return false;
        }
        // The raster holds 4 bytes per pixel against 3 for RGB, so checking an RGB row 4/3 as wide
        // bounds it. Example: w = 3000 checks 4001 * 3 = 12,003 bytes, which is at least 12,000.
        if (!SizeAllowed(PixelFormat::Rgb24, int64_t{w} * 4 / 3 + 1, h)) {
            error = "TIFF image too large";
            return false;
        }
        std::vector<uint32_t> raster;
        try {
            raster.resize(size_t{w} * h);
        } catch (const std::bad_alloc&) {
            error = "out of memory";
            return false;
        }
        // Asking for top-left order makes raster rows run from the top, whatever the file's
        // orientation.
        if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            error = f.error.empty() ? "TIFF data unreadable" : f.error;
            return false;
        }
        // Single-sample grey arrives with equal channels, so the red channel alone gives the grey
        // value.
        const bool toGrey = spp == 1 && grey;
        if (!out.Allocate(toGrey ? PixelFormat::Gray8 : PixelFormat::Rgb24, static_cast<int>(w),
                          static_cast<int>(h))) {
            error = "out of memory";
            return false;
        }
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t* s = raster.data() + size_t{y} * w;
            uint8_t* o = out.Row(static_cast<int>(y));
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = s[x];
                if (toGrey) {
                    o[x] = static_cast<uint8_t>(TIFFGetR(p));
                } else {
                    o[3 * x] = static_cast<uint8_t>(TIFFGetR(p));
                    o[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(p));
                    o[3 * x + 2] = static_cast<uint8_t>(TIFFGetB(p));
                }
            }
        }
    }
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Per-centimetre values become per-inch: 118.11 per cm gives about 300 dpi. Without a unit,
    // the resolution stays 0, meaning unknown.
    const double toInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    out.xResolution = xr > 0 && unit != RESUNIT_NONE ? xr * toInch : 0;
    out.yResolution = yr > 0 && unit != RESUNIT_NONE ? yr * toInch : 0;
    image = std::move(out);
    return true;
}

}  // namespace imaging
