#include "pdfimage/pdf_image.h"

#include <tiffio.h>

#include <algorithm>
#include <new>

#include "imaging/image.h"
#include "imaging/imaging_engine.h"
#include "imaging/palette.h"
#include "imaging/tiff_stream.h"
#include "pdfimage/row_filter.h"
#include "pdfimage/tiff_strips.h"

namespace pdfimage {

namespace {

using imaging::Image;
using imaging::Palette;
using imaging::PixelFormat;

// The TIFF's own strip, when PDF can read it as it is.
bool TryPassThrough(const std::vector<uint8_t>& file, PdfImage& out) {
    TiffLayout l;
    std::string ignored;
    if (!ReadTiffLayout(file, l, ignored)) return false;
    if (l.tiled || l.strips != 1 || l.orientation != ORIENTATION_TOPLEFT || l.extraSamples != 0)
        return false;
    if (!imaging::SizeAllowed(PixelFormat::Rgb24, l.width, l.height)) return false;
    const bool grey =
        l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK;
    PdfImage img;
    img.width = l.width;
    img.height = l.height;
    img.passedThrough = true;
    if (l.compression == COMPRESSION_CCITTFAX4) {
        if (!grey || l.bitsPerSample != 1 || l.samplesPerPixel != 1) return false;
        if (l.t4t6Options & GROUP4OPT_UNCOMPRESSED) return false;
        img.filter = PdfImage::Filter::CCITTG4;
        img.bitsPerComponent = 1;
        img.colours = 1;
        // CCITT black runs decode as black (BlackIs1 false); in a MinIsBlack file they are white.
        img.invert = l.photometric == PHOTOMETRIC_MINISBLACK;
    } else if (l.compression == COMPRESSION_ADOBE_DEFLATE || l.compression == COMPRESSION_DEFLATE) {
        if (l.predictor != PREDICTOR_NONE && l.predictor != PREDICTOR_HORIZONTAL) return false;
        if (l.samplesPerPixel > 1 && l.planar != PLANARCONFIG_CONTIG) return false;
        if (l.samplesPerPixel == 3 && l.photometric == PHOTOMETRIC_RGB && l.bitsPerSample == 8) {
            img.colours = 3;
        } else if (l.samplesPerPixel == 1 && grey &&
                   (l.bitsPerSample == 8 || l.bitsPerSample == 1)) {
            img.colours = 1;
            img.invert = l.photometric == PHOTOMETRIC_MINISWHITE;
        } else {
            return false;
        }
        if (l.predictor == PREDICTOR_HORIZONTAL && l.bitsPerSample != 8) return false;
        img.filter = PdfImage::Filter::Flate;
        img.bitsPerComponent = l.bitsPerSample;
        img.predictor = l.predictor == PREDICTOR_HORIZONTAL ? 2 : 1;
    } else {
        return false;
    }
    if (!ReadTiffRawStrip0(file, img.data, ignored)) return false;
    if (img.filter == PdfImage::Filter::CCITTG4 && l.fillOrder == FILLORDER_LSB2MSB)
        for (uint8_t& b : img.data) b = imaging::ReverseBits(b);
    out = std::move(img);
    return true;
}

// The rows of an RGB image as indices into its colours, filtered and compressed, when it has at
// most 256 colours; false leaves it to be stored as RGB. The indices are kept at the end of the
// workspace, clear of the filtered rows written from its start (a third as long as RGB's).
bool TryIndexed(int width, int height, const RowSource& rgbRow, int level, int threads,
                std::vector<uint8_t>& workspace, PdfImage& img) {
    const size_t w = static_cast<size_t>(width), pixels = w * static_cast<size_t>(height);
    try {
        const size_t rgbTotal = (3 * w + 1) * static_cast<size_t>(height);
        if (workspace.size() < rgbTotal) workspace.resize(rgbTotal);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* const indices = workspace.data() + workspace.size() - pixels;
    Palette palette;
    if (!imaging::IndexRgbRows(width, height, rgbRow, threads, indices, palette)) return false;
    const int bits = palette.bits;
    auto row = [&](int y, uint8_t* scratch) -> const uint8_t* {
        const uint8_t* at = indices + w * static_cast<size_t>(y);
        if (bits == 8) return at;
        imaging::PackIndexRow(at, width, bits, scratch);
        return scratch;
    };
    if (!CompressPngRows(height, (w * static_cast<size_t>(bits) + 7) / 8, 1, row, level, threads,
                         workspace, img.data))
        return false;
    img.colours = 1;
    img.bitsPerComponent = bits;
    img.palette = std::move(palette.rgb);
    return true;
}

// The highest index that rows of `bits`-bit indices use (their padding bits are zero), looked for
// until the palette's last entry is met.
unsigned HighestIndex(const uint8_t* data, size_t size, int bits) {
    const unsigned top = (1u << bits) - 1;
    unsigned high = 0;
    const size_t step = size_t{1} << 16;
    for (size_t at = 0; at < size && high < top; at += step) {
        const uint8_t* p = data + at;
        const uint8_t* const end = data + std::min(size, at + step);
        if (bits == 8) {
            high = std::max<unsigned>(high, *std::max_element(p, end));
            continue;
        }
        for (; p < end; ++p)
            for (int shift = 0; shift < 8; shift += bits)
                high = std::max(high, (*p >> shift) & top);
    }
    return high;
}

}  // namespace

// An uncompressed one-strip TIFF of 8-bit samples or of palette indices (the engine's colour
// page): its rows are used where they lie in the file, without decoding them into a second
// buffer.
bool TryRawStrip(const std::vector<uint8_t>& file, int level, int threads,
                 std::vector<uint8_t>& workspace, PdfImage& out) {
    TiffLayout l;
    std::string ignored;
    if (!ReadTiffLayout(file, l, ignored)) return false;
    if (l.compression != COMPRESSION_NONE || l.tiled || l.strips != 1 ||
        l.orientation != ORIENTATION_TOPLEFT || l.extraSamples != 0 ||
        l.planar != PLANARCONFIG_CONTIG)
        return false;
    const bool rgb =
        l.samplesPerPixel == 3 && l.photometric == PHOTOMETRIC_RGB && l.bitsPerSample == 8;
    const bool grey =
        l.samplesPerPixel == 1 && l.photometric == PHOTOMETRIC_MINISBLACK && l.bitsPerSample == 8;
    const bool indexed = l.samplesPerPixel == 1 && !l.palette.empty() &&
                         (l.bitsPerSample == 1 || l.bitsPerSample == 2 || l.bitsPerSample == 4 ||
                          l.bitsPerSample == 8);
    if (!(rgb || grey || indexed) || !imaging::SizeAllowed(PixelFormat::Rgb24, l.width, l.height))
        return false;
    uint64_t at = 0, size = 0;
    const uint64_t rowBytes = (uint64_t{l.width} * l.samplesPerPixel * l.bitsPerSample + 7) / 8;
    if (!TiffStrip0Location(file, at, size, ignored) || size < rowBytes * l.height) return false;
    PdfImage img;
    img.width = l.width;
    img.height = l.height;
    img.colours = l.samplesPerPixel;
    img.bitsPerComponent = l.bitsPerSample;
    img.filter = PdfImage::Filter::Flate;
    img.predictor = 15;
    const uint8_t* base = file.data() + at;
    auto row = [&](int y, uint8_t*) -> const uint8_t* {
        return base + rowBytes * static_cast<uint64_t>(y);
    };
    if (indexed) {
        // The palette up to the highest entry used: no bytes for colours the page lacks.
        const size_t used =
            HighestIndex(base, static_cast<size_t>(rowBytes * l.height), l.bitsPerSample) +
            size_t{1};
        img.palette.assign(l.palette.begin(), l.palette.begin() + 3 * used);
    }
    if (rgb && !l.manyColours &&
        TryIndexed(static_cast<int>(l.width), static_cast<int>(l.height), row, level, threads,
                   workspace, img)) {
        out = std::move(img);
        return true;
    }
    if (!CompressPngRows(static_cast<int>(l.height), static_cast<size_t>(rowBytes),
                         l.samplesPerPixel, row, level, threads, workspace, img.data))
        return false;
    out = std::move(img);
    return true;
}

bool MakePdfImage(std::vector<uint8_t>& file, int level, int threads,
                  std::vector<uint8_t>& workspace, PdfImage& out, std::string& error) {
    if (imaging::LooksLikeTiff(file.data(), file.size()) &&
        (TryPassThrough(file, out) || TryRawStrip(file, level, threads, workspace, out)))
        return true;

    Image image;
    if (!imaging::DecodeImage(file, image, error)) return false;
    PdfImage img;
    img.width = static_cast<uint32_t>(image.width);
    img.height = static_cast<uint32_t>(image.height);
    img.filter = PdfImage::Filter::Flate;
    img.predictor = 15;
    RowSource row;
    size_t rowBytes;
    int bpp;
    switch (image.format) {
        case PixelFormat::Gray1:
            img.bitsPerComponent = 1;
            img.colours = 1;
            img.invert = true;  // our 1 is black
            rowBytes = static_cast<size_t>(imaging::RowBytes(image.format, image.width));
            bpp = 1;
            row = [&](int y, uint8_t*) -> const uint8_t* { return image.Row(y); };
            break;
        case PixelFormat::Gray8:
            img.bitsPerComponent = 8;
            img.colours = 1;
            rowBytes = static_cast<size_t>(image.width);
            bpp = 1;
            row = [&](int y, uint8_t*) -> const uint8_t* { return image.Row(y); };
            break;
        default:
            img.bitsPerComponent = 8;
            img.colours = 3;
            rowBytes = static_cast<size_t>(image.width) * 3;
            bpp = 3;
            row = [&](int y, uint8_t* o) -> const uint8_t* {
                if (image.format == PixelFormat::Rgb24) return image.Row(y);
                imaging::RowToRgb(image, y, o);
                return o;
            };
            if (TryIndexed(image.width, image.height, row, level, threads, workspace, img)) {
                out = std::move(img);
                return true;
            }
            break;
    }
    if (!CompressPngRows(image.height, rowBytes, bpp, row, level, threads, workspace, img.data)) {
        error = "compression failed";
        return false;
    }
    out = std::move(img);
    return true;
}

}  // namespace pdfimage
