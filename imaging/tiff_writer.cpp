/*
 * Writes the engine's page images through libtiff streams. WriteTiffG4 packs the whole image to
 * one bit per pixel, in row bands in parallel, and encodes it row by row into a memory vector.
 * WriteTiffColour lays an RGB page out into pieces, or takes the page as one piece, and hands each
 * piece to a StripWriter over an open file. There each piece becomes its own directory with one
 * uncompressed strip, filled a chunk of rows at a time by a callback. Errors carry libtiff's first
 * message when there is one.
 */
#include "imaging/tiff_writer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "imaging/page_layout.h"
#include "imaging/parallel.h"
#include "imaging/tiff_stream.h"

namespace imaging {

namespace {

// Rows per strip equals the height, so each image is one strip. Resolution tags, in dots per inch,
// go out only when both resolutions are positive.
void SetCommonTags(TIFF* tif, int width, int height, double xResolution, double yResolution,
                   uint16_t bps, uint16_t spp, uint16_t photo, uint16_t compression) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photo);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    if (xResolution > 0 && yResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(xResolution));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(yResolution));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

void SetCommonTags(TIFF* tif, const Image& image, uint16_t bps, uint16_t spp, uint16_t photo,
                   uint16_t compression) {
    SetCommonTags(tif, image.width, image.height, image.xResolution, image.yResolution, bps, spp,
                  photo, compression);
}

// Starts a one-image TIFF in `out` with the tags every page we write carries.
bool OpenForWrite(std::vector<uint8_t>& out, TiffStream& f, TiffPtr& t, const Image& image,
                  uint16_t bps, uint16_t spp, uint16_t photo, uint16_t compression,
                  std::string& error) {
    // The memory sink starts empty at position 0; the stream's size, not the vector's length,
    // marks what libtiff wrote.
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

// Closes the TIFF right after writing the directory, so libtiff flushes everything and any error
// from closing is caught before the stream's size is read.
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
    // The buffer holds every row, so the parallel bands can fill their own rows before the serial
    // encoding.
    const size_t rowBytes = static_cast<size_t>(RowBytes(PixelFormat::Gray1, image.width));
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow)
                                        uint8_t[rowBytes * static_cast<size_t>(image.height)]);
    if (!bits) {
        error = "out of memory";
        return false;
    }
    // Fewer than 64 rows stay on one thread. Each band writes only its own rows, so the bands need
    // no locking.
    ForEachBand(image.height, image.height >= 64 ? threads : 1, [&](int first, int last) {
        for (int y = first; y < last; ++y)
            RowToBits(image, y, threshold, bits.get() + rowBytes * static_cast<size_t>(y));
    });
    TiffStream f;
    TiffPtr t;
    if (!OpenForWrite(out, f, t, image, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, error))
        return false;
    TIFFSetField(t.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // Rows go in ascending order, since the Group 4 coder encodes each row against the one before
    // it.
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

// Writes one-strip images, each a directory of one TIFF in an open file; the rows go out a
// megabyte at a time, as `fill` writes rows [y0, y0 + rows) to the chunk, each chunk appended to
// the strip as it is (no copy through libtiff's buffer).
class StripWriter {
public:
    // If opening fails, every later Add and Finish returns false without touching the file.
    StripWriter(FILE* file, std::string& error) : error_(error) {
        f_.file = file;
        t_ = OpenTiff(f_, "w");
        if (!t_) error_ = "TIFF not written";
    }

    // `tag` sets the tags of an image of `height` rows of `rowBytes`.
    bool Add(size_t rowBytes, int height, const std::function<void(TIFF*)>& tag,
             const std::function<bool(int y0, int rows, uint8_t* chunk)>& fill) {
        if (!t_) return false;
        tag(t_.get());
        // As many rows as fit in a megabyte, at least one: rowBytes 3000 gives 349 rows, a
        // 1,047,000-byte chunk. A row wider than a megabyte goes alone.
        const int chunkRows = static_cast<int>(std::max<size_t>(1, (size_t{1} << 20) / rowBytes));
        const size_t need = rowBytes * static_cast<size_t>(std::min(chunkRows, height));
        // The chunk is reused across pieces and only grows. Capping `need` by the height keeps a
        // short piece from allocating a full megabyte.
        if (need > chunkSize_) {
            chunk_.reset(new (std::nothrow) uint8_t[need]);
            chunkSize_ = chunk_ ? need : 0;
            if (!chunk_) {
                error_ = "out of memory";
                return false;
            }
        }
        for (int y0 = 0; y0 < height; y0 += chunkRows) {
            const int rows = std::min(chunkRows, height - y0);
            const tmsize_t n = static_cast<tmsize_t>(rowBytes * static_cast<size_t>(rows));
            if (!fill(y0, rows, chunk_.get()) ||
                TIFFWriteRawStrip(t_.get(), 0, chunk_.get(), n) != n)
                return Failed();
        }
        // Writing the directory ends this image and starts the next; on failure, Failed records
        // the error.
        return TIFFWriteDirectory(t_.get()) != 0 || Failed();
    }

    // Ends the file; `length` receives its length.
    bool Finish(uint64_t& length) {
        if (!t_) return false;
        // Closing flushes libtiff's last writes; only then are the stream's error, its failed flag
        // and its size final.
        t_.reset();
        if (!f_.error.empty() || f_.failed) return Failed();
        length = f_.size;
        return true;
    }

private:
    bool Failed() {
        error_ = f_.error.empty() ? "TIFF not written" : f_.error;
        return false;
    }

    std::string& error_;
    TiffStream f_;
    TiffPtr t_;
    std::unique_ptr<uint8_t[]> chunk_;
    size_t chunkSize_ = 0;
};

// Where a piece lies on the page, for a page of several: its offset in the units of its
// resolution, or in pixels (resolution 1, no unit) when the page has none.
void SetPosition(TIFF* tif, const Image& image, const PagePiece& piece) {
    double xr = image.xResolution, yr = image.yResolution;
    // Without resolutions, positions are written in pixels: a piece at (120, 40) gets XPosition
    // 120 and YPosition 40.
    if (!(xr > 0 && yr > 0)) {
        xr = yr = 1;
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 1.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 1.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    }
    TIFFSetField(tif, TIFFTAG_XPOSITION, piece.x / xr);
    TIFFSetField(tif, TIFFTAG_YPOSITION, piece.y / yr);
}

bool AddIndexedPiece(StripWriter& writer, const Image& image, const PageLayout& layout,
                     const PagePiece& piece, bool several) {
    const int bits = piece.palette.bits;
    // 16-bit entries, each colour's byte twice: exact for any reader. Entries past the colours
    // used are black.
    std::vector<uint16_t> map(size_t{3} << bits, 0);
    // map holds the red, green and blue tables one after another, each of 2^bits entries.
    // Multiplying by 257 widens a byte exactly: 255 becomes 65535, and 128 becomes 32896.
    const size_t n = piece.palette.rgb.size() / 3, entries = size_t{1} << bits;
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            map[c * entries + i] = static_cast<uint16_t>(piece.palette.rgb[3 * i + c] * 257u);
    // Packed rows round up to whole bytes: 10 pixels take 5 bytes at 4 bits and 2 bytes at 1 bit.
    const size_t rowBytes = (static_cast<size_t>(piece.width) * static_cast<size_t>(bits) + 7) / 8;
    // Holds one index per pixel and is reused for every row; the lambdas capture it and map by
    // reference, and both live until Add returns.
    std::vector<uint8_t> scratch(static_cast<size_t>(piece.width));
    return writer.Add(
        rowBytes, piece.height,
        [&](TIFF* tif) {
            SetCommonTags(tif, piece.width, piece.height, image.xResolution, image.yResolution,
                          static_cast<uint16_t>(bits), 1, PHOTOMETRIC_PALETTE, COMPRESSION_NONE);
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + entries,
                         map.data() + 2 * entries);
            if (several) SetPosition(tif, image, piece);
        },
        [&](int y0, int rows, uint8_t* chunk) {
            for (int y = 0; y < rows; ++y)
                PackIndexRow(PieceIndexRow(layout, piece, y0 + y, scratch.data()), piece.width,
                             bits, chunk + rowBytes * static_cast<size_t>(y));
            return true;
        });
}

bool AddRgbPiece(StripWriter& writer, const Image& image, const PagePiece& piece, bool several,
                 int threads) {
    const size_t rowBytes = static_cast<size_t>(piece.width) * 3;
    const bool rgb = image.format == PixelFormat::Rgb24 || image.format == PixelFormat::Bgr24;
    return writer.Add(
        rowBytes, piece.height,
        [&](TIFF* tif) {
            SetCommonTags(tif, piece.width, piece.height, image.xResolution, image.yResolution, 8,
                          3, PHOTOMETRIC_RGB, COMPRESSION_NONE);
            if (rgb) TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, kManyColours);
            if (several) SetPosition(tif, image, piece);
        },
        [&](int y0, int rows, uint8_t* chunk) {
            // The chunk's rows shared between threads.
            ForEachBand(rows, rows >= 64 ? threads : 1, [&](int first, int last) {
                for (int y = first; y < last; ++y) {
                    uint8_t* out = chunk + rowBytes * static_cast<size_t>(y);
                    const int row = piece.y + y0 + y;
                    if (rgb) {
                        PieceRgbRow(image.Row(row), image.format == PixelFormat::Bgr24, piece, out);
                    } else {
                        RowToRgb(image, row, out);  // a whole row: a grey page is one piece
                    }
                }
            });
            return true;
        });
}

}  // namespace

bool WriteTiffColour(const Image& image, int threads, PageLayout& layout, FILE* file,
                     uint64_t& length, std::string& error) {
    if (image.empty()) {
        error = "no image";
        return false;
    }
    const bool rgb = image.format == PixelFormat::Rgb24 || image.format == PixelFormat::Bgr24;
    // (A layout cut short by memory leaves the page one RGB piece, as exact.)
    if (!rgb || !LayOutPage(
                    image.width, image.height,
                    [&](int y, uint8_t*) -> const uint8_t* { return image.Row(y); },
                    image.format == PixelFormat::Bgr24, threads, layout)) {
        // Grey and bilevel pages always come here; a layout that fails also leaves one RGB piece
        // covering the page.
        LayOutAsOnePiece(image.width, image.height, layout);
    }
    // The writer opens the TIFF here; if that fails, its Add returns false and the error is
    // already set.
    StripWriter writer(file, error);
    // Positions are written only when there is more than one piece.
    const bool several = layout.pieces.size() > 1;
    for (const PagePiece& piece : layout.pieces) {
        const bool ok = piece.indexed ? AddIndexedPiece(writer, image, layout, piece, several)
                                      : AddRgbPiece(writer, image, piece, several, threads);
        // The first failing piece stops the file; the writer has already set the error.
        if (!ok) return false;
    }
    return writer.Finish(length);
}

}  // namespace imaging
