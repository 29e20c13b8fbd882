/*
 * Turns an image file held in memory into a PdfPicture of one or more PDF images. MakePdfPicture
 * first tries a TIFF. If the file has several images and every one has a position, MakePieces
 * builds them into one picture. Otherwise its first image is passed through encoded
 * (TryPassThrough) or read in place from its uncompressed strip (TryRawStrip). Anything left is
 * decoded, then either laid out in pieces (RGB) or compressed whole. All compression goes through
 * CompressPngRows with the caller's workspace and thread count, and `out` is written only when a
 * path succeeds.
 */
#include "pdfimage/pdf_image.h"

#include <tiffio.h>

#include <algorithm>
#include <functional>
#include <new>

#include "imaging/image.h"
#include "imaging/imaging_engine.h"
#include "imaging/page_layout.h"
#include "imaging/palette.h"
#include "imaging/tiff_stream.h"
#include "pdfimage/row_filter.h"
#include "pdfimage/tiff_strips.h"

namespace pdfimage {

namespace {

using imaging::Image;
using imaging::PixelFormat;

// Pieces of one picture in a TIFF: at most this many.
constexpr size_t kMostPieces = 4096;

// The TIFF image's own strip, when PDF can read it as it is.
bool TryPassThrough(const std::vector<uint8_t>& file, const TiffLayout& l, PdfImage& out) {
    // Only a single untiled strip stored top to bottom, left to right and without extra samples
    // can be copied as PDF stream data; anything else returns false so the caller decodes it
    // instead.
    if (l.tiled || l.strips != 1 || l.orientation != ORIENTATION_TOPLEFT || l.extraSamples != 0)
        return false;
    // The decoded path's RGB size limit applies here too, even though nothing is decoded.
    if (!imaging::SizeAllowed(PixelFormat::Rgb24, l.width, l.height)) return false;
    const bool grey =
        l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK;
    PdfImage img;
    img.width = l.width;
    img.height = l.height;
    img.passedThrough = true;
    if (l.compression == COMPRESSION_CCITTFAX4) {
        if (!grey || l.bitsPerSample != 1 || l.samplesPerPixel != 1) return false;
        // Group 4 data allowed to use uncompressed mode is declined here and taken by a decoding
        // path instead.
        if (l.t4t6Options & GROUP4OPT_UNCOMPRESSED) return false;
        img.filter = PdfImage::Filter::CCITTG4;
        img.bitsPerComponent = 1;
        img.colours = 1;
        // CCITT black runs decode as black (BlackIs1 false); in a MinIsBlack file they are white.
        img.invert = l.photometric == PHOTOMETRIC_MINISBLACK;
    } else if (l.compression == COMPRESSION_ADOBE_DEFLATE || l.compression == COMPRESSION_DEFLATE) {
        // Only no predictor or horizontal differencing has a PDF counterpart (/Predictor 1 or 2).
        if (l.predictor != PREDICTOR_NONE && l.predictor != PREDICTOR_HORIZONTAL) return false;
        // Separate sample planes cannot form one interleaved PDF stream.
        if (l.samplesPerPixel > 1 && l.planar != PLANARCONFIG_CONTIG) return false;
        if (l.samplesPerPixel == 3 && l.photometric == PHOTOMETRIC_RGB && l.bitsPerSample == 8) {
            img.colours = 3;
        } else if (l.samplesPerPixel == 1 && grey &&
                   (l.bitsPerSample == 8 || l.bitsPerSample == 1)) {
            img.colours = 1;
            // MinIsWhite stores 0 as white, so the image is given /Decode [1 0].
            img.invert = l.photometric == PHOTOMETRIC_MINISWHITE;
        } else {
            return false;
        }
        // Horizontal prediction is passed through only for 8-bit samples; a 1-bit grey image with
        // predictor 2 returns false here.
        if (l.predictor == PREDICTOR_HORIZONTAL && l.bitsPerSample != 8) return false;
        img.filter = PdfImage::Filter::Flate;
        img.bitsPerComponent = l.bitsPerSample;
        img.predictor = l.predictor == PREDICTOR_HORIZONTAL ? 2 : 1;
    } else {
        return false;
    }
    // The read's error text is dropped: failing here only means the image takes another path.
    std::string ignored;
    if (!ReadTiffRawStrip0(file, l, img.data, ignored)) return false;
    // PDF reads CCITT data most significant bit first, so an LSB2MSB file has each byte's bits
    // reversed.
    if (img.filter == PdfImage::Filter::CCITTG4 && l.fillOrder == FILLORDER_LSB2MSB)
        for (uint8_t& b : img.data) b = imaging::ReverseBits(b);
    out = std::move(img);
    return true;
}

// The highest index that rows of `bits`-bit indices use (their padding bits are zero), looked for
// until the palette's last entry is met.
unsigned HighestIndex(const uint8_t* data, size_t size, int bits) {
    // `top` is the largest index the width can hold, e.g. 15 for 4 bits; once `high` reaches it no
    // higher entry can exist and the scan stops.
    const unsigned top = (1u << bits) - 1;
    unsigned high = 0;
    // Data is scanned in 64 KiB chunks, so the early stop is tested between chunks rather than per
    // byte.
    const size_t step = size_t{1} << 16;
    for (size_t at = 0; at < size && high < top; at += step) {
        const uint8_t* p = data + at;
        const uint8_t* const end = data + std::min(size, at + step);
        if (bits == 8) {
            high = std::max<unsigned>(high, *std::max_element(p, end));
            continue;
        }
        // Each byte of 1, 2 or 4-bit indices is split into 8/bits fields from the low end; e.g. at
        // 2 bits, 0xE4 gives 0, 1, 2, 3, so high becomes 3.
        for (; p < end; ++p)
            for (int shift = 0; shift < 8; shift += bits)
                high = std::max(high, (*p >> shift) & top);
    }
    // Empty data gives 0, which keeps one palette entry.
    return high;
}

// Rows of a page as R G B bytes (B G R when `bgr`), where they lie.
using PageRows = std::function<const uint8_t*(int y)>;

// A picture of one image, as large as it.
PdfPicture OnePicture(PdfImage img) {
    // The single piece keeps x = y = 0, so it covers the whole picture.
    PdfPicture picture;
    picture.width = img.width;
    picture.height = img.height;
    picture.pieces.push_back(std::move(img));
    return picture;
}

// The page laid out in pieces, each compressed from the page's rows.
bool LayOutPicture(int width, int height, const PageRows& page, bool bgr, int level, int threads,
                   std::vector<uint8_t>& workspace, PdfPicture& out) {
    imaging::PageLayout layout;
    // Page rows already lie in memory, so the row callback ignores its scratch buffer; if the
    // layout fails, the page becomes one exact RGB piece.
    if (!imaging::LayOutPage(
            width, height, [&](int y, uint8_t*) { return page(y); }, bgr, threads, layout)) {
        imaging::LayOutAsOnePiece(width, height, layout);  // as exact, in RGB
    }
    PdfPicture picture;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    for (const imaging::PagePiece& p : layout.pieces) {
        PdfImage img;
        img.x = static_cast<uint32_t>(p.x);
        img.y = static_cast<uint32_t>(p.y);
        img.width = static_cast<uint32_t>(p.width);
        img.height = static_cast<uint32_t>(p.height);
        img.filter = PdfImage::Filter::Flate;
        // Predictor 15: each row starts with the PNG filter byte that CompressPngRows chose for
        // it.
        img.predictor = 15;
        bool ok;
        if (p.indexed) {
            const int bits = p.palette.bits;
            img.colours = 1;
            img.bitsPerComponent = bits;
            img.palette = p.palette.rgb;
            // The row drawn over the band above, in this piece's numbering.
            std::vector<uint8_t> first(p.overlapAbove ? static_cast<size_t>(p.width) : 0);
            if (p.overlapAbove) imaging::PieceIndexRow(layout, p, 0, first.data());
            ok = CompressPngRows(
                p.height, (static_cast<size_t>(p.width) * static_cast<size_t>(bits) + 7) / 8, 1,
                [&](int r, uint8_t* scratch) -> const uint8_t* {
                    const uint8_t* at = r == 0 && p.overlapAbove
                                            ? first.data()
                                            : imaging::PieceIndexRow(layout, p, r, nullptr);
                    // 8-bit indices are used as they are; narrower ones are packed into the
                    // scratch row.
                    if (bits == 8) return at;
                    imaging::PackIndexRow(at, p.width, bits, scratch);
                    return scratch;
                },
                level, threads, workspace, img.data);
        } else {
            img.colours = 3;
            img.bitsPerComponent = 8;
            ok = CompressPngRows(
                p.height, static_cast<size_t>(p.width) * 3, 3,
                [&](int r, uint8_t* scratch) -> const uint8_t* {
                    const uint8_t* row = page(p.y + r);
                    // A full-width RGB piece uses the page's own row without a copy; BGR rows or a
                    // narrower piece are rearranged into the scratch row.
                    if (!bgr && p.x == 0 && p.width == width) return row;
                    imaging::PieceRgbRow(row, bgr, p, scratch);
                    return scratch;
                },
                level, threads, workspace, img.data);
        }
        if (!ok) return false;
        picture.pieces.push_back(std::move(img));
    }
    out = std::move(picture);
    return true;
}

// An uncompressed one-strip TIFF image of 8-bit samples or of palette indices: its rows are used
// where they lie in the file, without decoding them into a second buffer. An RGB image not
// described as having more than 256 colours is laid out when `layOut` asks for it.
bool TryRawStrip(const std::vector<uint8_t>& file, const TiffLayout& l, bool layOut, int level,
                 int threads, std::vector<uint8_t>& workspace, PdfPicture& out) {
    // These conditions make the rows lie one after another in the single strip, so each row can be
    // addressed directly.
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
    // Row length is computed in 64 bits; e.g. 100 pixels of 1-bit indices take 13 bytes.
    const uint64_t rowBytes = (uint64_t{l.width} * l.samplesPerPixel * l.bitsPerSample + 7) / 8;
    // Row y is read at stripOffset + rowBytes * y, so the strip must hold at least rowBytes *
    // height bytes.
    if (l.stripSize < rowBytes * l.height) return false;
    const uint8_t* base = file.data() + l.stripOffset;
    auto page = [&](int y) -> const uint8_t* { return base + rowBytes * static_cast<uint64_t>(y); };
    // Only RGB not marked as having many colours is laid out, and only when `layOut` is set;
    // MakePieces passes false so each of its images stays one piece.
    if (rgb && layOut && !l.manyColours)
        return LayOutPicture(static_cast<int>(l.width), static_cast<int>(l.height), page, false,
                             level, threads, workspace, out);
    PdfImage img;
    img.width = l.width;
    img.height = l.height;
    // Samples per pixel gives 3 for RGB and 1 for grey or palette indices.
    img.colours = l.samplesPerPixel;
    img.bitsPerComponent = l.bitsPerSample;
    img.filter = PdfImage::Filter::Flate;
    img.predictor = 15;
    if (indexed) {
        // The palette up to the highest entry used: no bytes for colours the image lacks.
        const size_t used =
            HighestIndex(base, static_cast<size_t>(rowBytes * l.height), l.bitsPerSample) +
            size_t{1};
        img.palette.assign(l.palette.begin(), l.palette.begin() + 3 * used);
    }
    // Packed indices of fewer than 8 bits still count as one byte per pixel for the filters.
    if (!CompressPngRows(
            static_cast<int>(l.height), static_cast<size_t>(rowBytes), l.samplesPerPixel,
            [&](int y, uint8_t*) { return page(y); }, level, threads, workspace, img.data))
        return false;
    out = OnePicture(std::move(img));
    return true;
}

// The pieces of a page, each in its place; the picture is as large as they reach.
bool MakePieces(const std::vector<uint8_t>& file, const std::vector<TiffLayout>& layouts, int level,
                int threads, std::vector<uint8_t>& workspace, PdfPicture& out, std::string& error) {
    PdfPicture picture;
    int64_t width = 0, height = 0;
    // Each image becomes exactly one piece, by pass-through or by raw strip with layout off; if
    // any image fails both, the whole picture fails.
    for (const TiffLayout& l : layouts) {
        PdfPicture one;
        PdfImage img;
        if (TryPassThrough(file, l, img)) {
            one.pieces.push_back(std::move(img));
        } else if (!TryRawStrip(file, l, false, level, threads, workspace, one)) {
            error = "a piece of the TIFF cannot be embedded";
            return false;
        }
        PdfImage& piece = one.pieces[0];
        // The picture grows to the farthest edge of any piece; e.g. pieces at x 0 (width 100) and
        // x 80 (width 50) give width 130. The 64-bit sums cannot overflow.
        width = std::max(width, l.x + l.width);
        height = std::max(height, l.y + l.height);
        // The check runs after each piece, so an oversized picture stops before more pieces are
        // compressed.
        if (!imaging::SizeAllowed(PixelFormat::Rgb24, width, height)) {
            error = "TIFF pieces reach too far";
            return false;
        }
        piece.x = static_cast<uint32_t>(l.x);
        piece.y = static_cast<uint32_t>(l.y);
        picture.pieces.push_back(std::move(piece));
    }
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    out = std::move(picture);
    return true;
}

}  // namespace

bool MakePdfPicture(std::vector<uint8_t>& file, int level, int threads,
                    std::vector<uint8_t>& workspace, PdfPicture& out, std::string& error) {
    if (imaging::LooksLikeTiff(file.data(), file.size())) {
        std::vector<TiffLayout> layouts;
        std::string why;
        // One more than the limit is requested, so a file over the limit shows in the count.
        const bool all = ReadTiffLayouts(file, kMostPieces + 1, layouts, why);
        // Pieces need more than one image, all positioned; otherwise only the first image is used
        // and any others are ignored.
        const bool pieces =
            layouts.size() > 1 && std::all_of(layouts.begin(), layouts.end(),
                                              [](const TiffLayout& l) { return l.positioned; });
        if (pieces) {
            if (!all || layouts.size() > kMostPieces) {
                // A failed read with no reason given is reported as too many pieces.
                error = "TIFF pieces unreadable: " + (why.empty() ? "too many" : why);
                return false;
            }
            return MakePieces(file, layouts, level, threads, workspace, out, error);
        }
        if (!layouts.empty()) {
            PdfImage img;
            // A single TIFF image is tried as pass-through first, then as a raw strip with layout
            // allowed; if both fail it is decoded like any other file.
            if (TryPassThrough(file, layouts[0], img)) {
                out = OnePicture(std::move(img));
                return true;
            }
            if (TryRawStrip(file, layouts[0], true, level, threads, workspace, out)) return true;
        }
    }

    Image image;
    if (!imaging::DecodeImage(file, image, error)) return false;
    // Decoded RGB or BGR is laid out; a failure there can only come from compression.
    if (image.format == PixelFormat::Rgb24 || image.format == PixelFormat::Bgr24) {
        if (LayOutPicture(
                image.width, image.height, [&](int y) { return image.Row(y); },
                image.format == PixelFormat::Bgr24, level, threads, workspace, out))
            return true;
        error = "compression failed";
        return false;
    }
    PdfImage img;
    img.width = static_cast<uint32_t>(image.width);
    img.height = static_cast<uint32_t>(image.height);
    img.filter = PdfImage::Filter::Flate;
    img.predictor = 15;
    img.colours = 1;
    // Other decoded formats are stored as grey, at 1 bit for Gray1 and at 8 bits otherwise.
    const bool bits = image.format == PixelFormat::Gray1;
    img.bitsPerComponent = bits ? 1 : 8;
    img.invert = bits;  // our 1 is black
    // Rows are handed to the compressor where the decoded image holds them, without a copy.
    if (!CompressPngRows(
            image.height, static_cast<size_t>(imaging::RowBytes(image.format, image.width)), 1,
            [&](int y, uint8_t*) -> const uint8_t* { return image.Row(y); }, level, threads,
            workspace, img.data)) {
        error = "compression failed";
        return false;
    }
    out = OnePicture(std::move(img));
    return true;
}

}  // namespace pdfimage
