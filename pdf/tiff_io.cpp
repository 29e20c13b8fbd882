/*
 * Reads and writes TIFF images through libtiff's client interface, with a MemFile as the handle
 * behind callbacks for read, write, seek, size and map. The data is a fixed buffer, a growing
 * vector or an open file. Every entry point builds a MemFile on its stack, opens it with Open,
 * which caps each libtiff allocation and keeps libtiff's first error in that MemFile, and reports
 * failure as text in `error`. ReadTiff decodes into an Image, reading scanlines for plain strip
 * layouts and using libtiff's RGBA reader otherwise. The writers each put the whole image in a
 * single strip, compressed with Deflate, as CCITT G4, or left raw. ReadTiffLayout and the strip-0
 * helpers inspect a file's tags and its first strip as stored.
 */
#include "pdf/tiff_io.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "pdf/deflate.h"
#include "pdf/file_io.h"
#include "pdf/parallel.h"
#include "pdf/row_filter.h"

namespace imaging {

namespace {

// A TIFF file in memory, for libtiff's client interface: read from a fixed buffer or written to
// a growing one.
struct MemFile {
    // The buffer read from when sink and file are both null; it is not owned.
    const uint8_t* data = nullptr;
    // The write target, grown as libtiff writes. Reads while writing come from its current
    // storage.
    std::vector<uint8_t>* sink = nullptr;
    FILE* file = nullptr;  // instead of memory: an open file, written from its start
    bool failed = false;
    // The furthest byte written, or the length of the fixed buffer. Reads stop here, and MemSize
    // reports it.
    uint64_t size = 0;
    uint64_t pos = 0;
    std::string error;  // libtiff's first error message
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (f->file) {
        // The FILE is positioned again before every read, because libtiff's offset lives in pos
        // and not in the stream.
        if (n <= 0 || !fileio::Seek(f->file, f->pos)) return 0;
        const size_t got = std::fread(buf, 1, static_cast<size_t>(n), f->file);
        f->pos += got;
        return static_cast<tmsize_t>(got);
    }
    // Taken on each call because a write may have resized the sink and moved its storage.
    const uint8_t* base = f->sink ? f->sink->data() : f->data;
    if (n <= 0 || f->pos >= f->size) return 0;
    // Reads stop at size: with size 100, pos 96 and n 10, four bytes are copied and 4 is returned.
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), f->size - f->pos);
    std::memcpy(buf, base + f->pos, static_cast<size_t>(take));
    f->pos += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (f->file) {
        if (n < 0 || !fileio::Seek(f->file, f->pos) ||
            std::fwrite(buf, 1, static_cast<size_t>(n), f->file) != static_cast<size_t>(n)) {
            // failed is set as well as -1 returned, so that WriteTiffRgbRaw notices a failed file
            // write even when libtiff reports no message.
            f->failed = true;
            return -1;
        }
        f->pos += static_cast<uint64_t>(n);
        // A seek back to rewrite earlier bytes must not shrink the recorded length.
        f->size = std::max<uint64_t>(f->size, f->pos);
        return n;
    }
    if (!f->sink || n < 0) return -1;
    const uint64_t end = f->pos + static_cast<uint64_t>(n);
    // The memory file may not grow past twice the page image limit; a write reaching beyond it
    // fails with -1.
    if (end > kMaxPixelBytes * 2) return -1;
    try {
        // Only grows. A write below size after a seek back overwrites in place, and an allocation
        // failure becomes -1 instead of an exception through libtiff.
        if (end > f->sink->size()) f->sink->resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(f->sink->data() + f->pos, buf, static_cast<size_t>(n));
    f->pos = end;
    f->size = std::max<uint64_t>(f->size, end);
    return n;
}

toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemFile*>(h);
    const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(f->pos)
                         : whence == SEEK_END ? static_cast<int64_t>(f->size)
                                              : 0;
    const int64_t target = base + static_cast<int64_t>(off);  // a negative offset arrives wrapped
    // When writing, a seek past the end is allowed and a later write fills the gap. A fixed buffer
    // refuses any target beyond its size, and no target may be before the start.
    if (target < 0 || (!f->sink && !f->file && static_cast<uint64_t>(target) > f->size))
        return static_cast<toff_t>(-1);
    // With SEEK_END and off standing for -8 on a size of 100, target is 92.
    f->pos = static_cast<uint64_t>(target);
    return f->pos;
}

// Nothing to close: the MemFile lives on the caller's stack, and the caller owns any FILE.
int MemClose(thandle_t) {
    return 0;
}
toff_t MemSize(thandle_t h) {
    return static_cast<MemFile*>(h)->size;
}
int MemMap(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<MemFile*>(h);
    // Only the fixed read buffer can be mapped; for a sink or a file, 0 sends libtiff through
    // MemRead.
    if (f->sink || f->file) return 0;
    *base = const_cast<uint8_t*>(f->data);
    *size = f->size;
    return 1;
}
void MemUnmap(thandle_t, void*, toff_t) {}

int CaptureError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* f = static_cast<MemFile*>(user);
    // Only the first message is kept, cut to 255 characters; later errors are dropped, so `error`
    // names the first cause.
    if (f->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, fmt, ap);
        f->error = std::string(module ? module : "libtiff") + ": " + text;
    }
    // Returning 1 also keeps libtiff from printing the message itself.
    return 1;  // handled: nothing reaches the global handler
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Returns null when the options cannot be allocated or libtiff refuses the data, usually with
// f.error set. The returned TIFF points at `f`, so f must outlive it.
TiffPtr Open(MemFile& f, const char* mode) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    // No single allocation of libtiff may exceed the page image limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxPixelBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, CaptureError, &f);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, IgnoreWarning, &f);
    TIFF* t = TIFFClientOpenExt("memory", mode, &f, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                                MemMap, MemUnmap, opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(t);
}

// `asStored` keeps a single uncompressed strip as one strip; otherwise libtiff reads it as many
// smaller strips, so that decoding it needs no buffer of the whole strip.
bool OpenForRead(const std::vector<uint8_t>& file, MemFile& f, TiffPtr& t, std::string& error,
                 bool asStored = false) {
    f.data = file.data();
    f.size = file.size();
    if (!LooksLikeTiff(file.data(), file.size())) {
        error = "not a TIFF file";
        return false;
    }
    t = Open(f, asStored ? "rmc" : "rm");  // 'm': read through our own buffer instead of mapping
    if (!t) {
        // A generic message when libtiff reported none.
        error = f.error.empty() ? "unreadable TIFF" : f.error;
        return false;
    }
    return true;
}

}  // namespace

// Accepts "II" (little-endian) or "MM" (big-endian) followed by version 42 (classic TIFF) or 43
// (BigTIFF), written in that byte order. Fewer than 8 bytes cannot hold a header.
bool LooksLikeTiff(const uint8_t* d, size_t size) {
    return size >= 8 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                         (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

// `image` is assigned only at the end, so on any failure the caller's image is left as it was.
bool ReadTiff(const std::vector<uint8_t>& file, Image& image, std::string& error) {
    MemFile f;
    TiffPtr t;
    if (!OpenForRead(file, f, t, error)) return false;
    TIFF* tif = t.get();
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photo = 0, planar = PLANARCONFIG_CONTIG,
             orientation = ORIENTATION_TOPLEFT;
    // Width and height have no default, so a file without them is refused.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        error = "TIFF without size";
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // Photometric has no default; a file without it is read through the RGBA path below.
    const bool hasPhoto = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo) != 0;
    // Checked against Rgb24, the largest format either path can produce.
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
    const uint64_t pixelBytes =
        ccitt ? (uint64_t{w} + 7) / 8 * h : uint64_t{w} * h * (spp > 1 ? 3 : 1);
    // With 1 MiB allowed over the ratio, a 2000 x 2000 RGB image (12,000,000 bytes) needs a file
    // of at least 5,348 bytes.
    if (pixelBytes > (uint64_t{1} << 20) + uint64_t{file.size()} * (ccitt ? 16384 : 2048)) {
        error = "TIFF image larger than its data can hold";
        return false;
    }
    float xr = 0, yr = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);

    // Scanlines are read directly only for untiled, top-left images with a photometric tag. Any
    // other layout goes to the RGBA reader.
    const bool strips = !TIFFIsTiled(tif) && orientation == ORIENTATION_TOPLEFT && hasPhoto;
    const bool grey = photo == PHOTOMETRIC_MINISWHITE || photo == PHOTOMETRIC_MINISBLACK;
    PixelFormat direct = PixelFormat::Gray8;
    bool useScanlines = false;
    // The three layouts whose stored rows match one of our formats byte for byte: 1-bit grey,
    // 8-bit grey, and 8-bit chunky RGB.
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
        // Each scanline is read straight into an output row, so libtiff's row length must equal
        // ours. A Gray1 row 10 pixels wide is 2 bytes in both.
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
            // libtiff decodes each row into the image's own storage; no intermediate buffer is
            // used.
            if (TIFFReadScanline(tif, row, y, 0) < 0) {
                error = f.error.empty() ? "TIFF data unreadable" : f.error;
                return false;
            }
            // The whole stored row is inverted, padding bits included; the padding is cleared
            // below.
            if (invert)
                for (int64_t i = 0; i < line; ++i) row[i] = static_cast<uint8_t>(~row[i]);
        }
        // Clears the bits past the width in each last byte. For width 10, w % 8 is 2, and 0xFF00
        // >> 2 truncated to 8 bits is 0xC0, which keeps the top two bits of byte 1.
        if (direct == PixelFormat::Gray1 && (w % 8))
            for (uint32_t y = 0; y < h; ++y)
                out.Row(static_cast<int>(y))[(w - 1) / 8] &=
                    static_cast<uint8_t>(0xFF00u >> (w % 8));
    } else {
        char why[1024] = "";
        // On refusal libtiff fills `why` with the reason, which goes into the message.
        if (!TIFFRGBAImageOK(tif, why)) {
            error = std::string("TIFF not readable: ") + why;
            return false;
        }
        // The RGBA raster takes 4 bytes per pixel, so it is checked as an Rgb24 image a third
        // wider: width 3000 becomes 4001, and 4001 x 3 = 12,003 covers the 12,000 bytes a raster
        // row needs.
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
        // Asked for top-left orientation so that raster row 0 is the top of the image whatever the
        // file's orientation.
        if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            error = f.error.empty() ? "TIFF data unreadable" : f.error;
            return false;
        }
        // A single-sample grey image takes the red channel alone, since the reader gives grey as
        // equal channels. Alpha is dropped in every case.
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
    // Centimetre values become per inch: 118.11 per cm gives about 300. No unit, or a missing
    // value, leaves the resolution at 0.
    const double toInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    out.xResolution = xr > 0 && unit != RESUNIT_NONE ? xr * toInch : 0;
    out.yResolution = yr > 0 && unit != RESUNIT_NONE ? yr * toInch : 0;
    image = std::move(out);
    return true;
}

namespace {

// All rows go into one strip, always top-left and chunky. Resolution is written, in inches, only
// when both values are positive.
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
bool OpenForWrite(std::vector<uint8_t>& out, MemFile& f, TiffPtr& t, const Image& image,
                  uint16_t bps, uint16_t spp, uint16_t photo, uint16_t compression,
                  std::string& error) {
    // Writing starts from an empty vector, and `f` points at `out`, so `out` must outlive the
    // returned TIFF.
    out.clear();
    f.sink = &out;
    t = Open(f, "w");
    if (!t) {
        error = "TIFF not written";
        return false;
    }
    SetCommonTags(t.get(), image, bps, spp, photo, compression);
    return true;
}

bool Finish(TiffPtr& t, MemFile& f, std::vector<uint8_t>& out, std::string& error) {
    // The directory is written and the TIFF closed before `out` is trimmed, so the length includes
    // everything libtiff flushes, and an error raised while closing is still seen.
    const bool ok = TIFFWriteDirectory(t.get()) != 0;
    t.reset();
    if (!ok || !f.error.empty()) {
        error = f.error.empty() ? "TIFF not written" : f.error;
        return false;
    }
    // Trims `out` to the furthest byte written.
    out.resize(static_cast<size_t>(f.size));
    return true;
}

}  // namespace

bool WriteTiffRgbDeflate(const Image& image, int level, std::vector<uint8_t>& out,
                         std::string& error) {
    if (image.empty()) {
        error = "no image";
        return false;
    }
    const size_t row = static_cast<size_t>(image.width) * 3;
    std::vector<uint8_t> predicted, rgb(row), packed;
    try {
        predicted.resize(row * static_cast<size_t>(image.height));
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    // The horizontal predictor is applied here, with a pixel step of 3 samples. Rows of any other
    // format are first converted to RGB through a one-row scratch buffer.
    for (int y = 0; y < image.height; ++y) {
        uint8_t* dst = predicted.data() + row * static_cast<size_t>(y);
        if (image.format == PixelFormat::Rgb24) {
            HorizontalDifference(image.Row(y), image.width, 3, dst);
        } else {
            RowToRgb(image, y, rgb.data());
            HorizontalDifference(rgb.data(), image.width, 3, dst);
        }
    }
    // The whole image is compressed in one Deflate stream, which becomes the single strip written
    // raw below.
    if (!ZlibCompress(predicted.data(), predicted.size(), level, packed)) {
        error = "compression failed";
        return false;
    }
    // Frees the predicted rows before the TIFF is built, so they and the growing file are not held
    // at once.
    std::vector<uint8_t>().swap(predicted);

    MemFile f;
    TiffPtr t;
    if (!OpenForWrite(out, f, t, image, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, error))
        return false;
    // Tells readers to undo the differencing that was applied above.
    TIFFSetField(t.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // A raw strip bypasses libtiff's codec; the bytes are already compressed.
    if (TIFFWriteRawStrip(t.get(), 0, packed.data(), static_cast<tmsize_t>(packed.size())) < 0) {
        error = f.error.empty() ? "TIFF not written" : f.error;
        return false;
    }
    return Finish(t, f, out, error);
}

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
    // Only a failure to start a thread is reported here; the bands themselves cannot fail.
    if (!reduced) {
        error = "cannot start a thread";
        return false;
    }
    MemFile f;
    TiffPtr t;
    // One bit per pixel, min-is-white, Group 4; libtiff's codec compresses each row as it is
    // written.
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

bool ReadTiffLayout(const std::vector<uint8_t>& file, TiffLayout& l, std::string& error) {
    MemFile f;
    TiffPtr t;
    // Opened as stored, so the strip count and strip 0 are the file's own.
    if (!OpenForRead(file, f, t, error, /*asStored=*/true)) return false;
    TIFF* tif = t.get();
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height)) {
        error = "TIFF without size";
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    // A missing photometric tag is recorded as 0xFFFF.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) l.photometric = 0xFFFF;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &l.predictor);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &l.fillOrder);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    // The tag gives a count and an array of types; only the count is kept.
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    l.extraSamples = extra;
    if (l.compression == COMPRESSION_CCITTFAX4)
        TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP4OPTIONS, &l.t4t6Options);
    l.tiled = TIFFIsTiled(tif) != 0;
    // For tiled images the field holds the tile count.
    l.strips = l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    float xr = 0, yr = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &l.resolutionUnit);
    // Stored as read, together with the unit, without the per-inch conversion ReadTiff applies.
    l.xResolution = xr;
    l.yResolution = yr;
    return true;
}

bool TiffStrip0Location(const std::vector<uint8_t>& file, uint64_t& offset, uint64_t& size,
                        std::string& error) {
    MemFile f;
    TiffPtr t;
    if (!OpenForRead(file, f, t, error, /*asStored=*/true)) return false;
    const uint64_t n = TIFFGetStrileByteCount(t.get(), 0);
    const uint64_t at = TIFFGetStrileOffset(t.get(), 0);
    // Checked without adding offset and length, so no sum can overflow: with a 1000-byte file,
    // offset 900 and length 200, 200 > 100 is refused. An empty strip is refused too.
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
    // The range was checked by TiffStrip0Location, so the copy stays inside `file`.
    out.assign(file.begin() + static_cast<ptrdiff_t>(at),
               file.begin() + static_cast<ptrdiff_t>(at + n));
    return true;
}

bool WriteTiffRgbRaw(const Image& image, int threads, FILE* file, uint64_t& length,
                     std::string& error) {
    if (image.empty()) {
        error = "no image";
        return false;
    }
    MemFile f;
    // Positions are absolute from offset 0 of the stream, so the TIFF begins there.
    f.file = file;
    TiffPtr t = Open(f, "w");
    if (!t) {
        error = "TIFF not written";
        return false;
    }
    SetCommonTags(t.get(), image, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE);
    // Rows are converted a few megabytes at a time, the chunk's rows shared between threads,
    // and each chunk is appended to the strip as it is (no copy through libtiff's buffer).
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    // Rows per chunk are 4 MiB divided by the row length, at least 1: width 1000 gives 3000-byte
    // rows and 1398 rows per chunk.
    const int chunkRows = static_cast<int>(std::max<size_t>(1, (size_t{4} << 20) / rowBytes));
    std::unique_ptr<uint8_t[]> chunk(new (
        std::nothrow) uint8_t[rowBytes * static_cast<size_t>(std::min(chunkRows, image.height))]);
    if (!chunk) {
        error = "out of memory";
        return false;
    }
    // The image is converted one chunk at a time, so memory stays at about one chunk whatever the
    // image height.
    for (int y0 = 0; y0 < image.height; y0 += chunkRows) {
        const int rows = std::min(chunkRows, image.height - y0);
        const bool converted =
            ForEachBand(rows, rows >= 64 ? threads : 1, [&](int first, int last) {
                for (int y = first; y < last; ++y)
                    RowToRgb(image, y0 + y, chunk.get() + rowBytes * static_cast<size_t>(y));
            });
        const tmsize_t n = static_cast<tmsize_t>(rowBytes * static_cast<size_t>(rows));
        // A count short of the chunk counts as a failure, as does a conversion that could not
        // start its threads.
        if (!converted || TIFFWriteRawStrip(t.get(), 0, chunk.get(), n) != n) {
            error = f.error.empty() ? "TIFF not written" : f.error;
            return false;
        }
    }
    const bool ok = TIFFWriteDirectory(t.get()) != 0;
    t.reset();
    // `failed` catches a failed file write even when libtiff's error handler recorded no message.
    if (!ok || !f.error.empty() || f.failed) {
        error = f.error.empty() ? "TIFF not written" : f.error;
        return false;
    }
    // The length is the furthest byte written, the end of the TIFF in the file.
    length = f.size;
    return true;
}

}  // namespace imaging
