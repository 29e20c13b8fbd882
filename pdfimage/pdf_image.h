// An image file turned into the parts of PDF image XObjects: their dictionary entries and their
// (still encoded) stream data, and where each lies in the picture the file shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdfimage {

struct PdfImage {
    uint32_t width = 0, height = 0;
    uint32_t x = 0, y = 0;  // where its top left pixel lies in the picture
    int bitsPerComponent = 8;
    int colours = 3;      // 3: DeviceRGB, 1: DeviceGray or an index into `palette`
    bool invert = false;  // /Decode [1 0]: stored 0 means white
    enum class Filter { Flate, CCITTG4 } filter = Filter::Flate;
    int predictor = 1;             // Flate: 1 none, 2 TIFF, 15 PNG
    bool passedThrough = false;    // the file's own encoded data, not decoded
    std::vector<uint8_t> palette;  // when not empty: /Indexed /DeviceRGB over these RGB triples
    std::vector<uint8_t> data;
};

// What an image file shows: one image, or the pieces of a page (imaging/page_layout.h), each
// drawn over those before it, that together make a picture of width x height pixels.
struct PdfPicture {
    uint32_t width = 0, height = 0;
    std::vector<PdfImage> pieces;
};

// Reads an image file held in memory. A one-strip TIFF whose compression PDF can read (CCITT G4,
// Deflate with or without predictor 2) is passed through as it is; any other image (other TIFFs,
// uncompressed TIFFs, bitmaps) is compressed once with PNG row filters, on up to `threads`
// threads; an uncompressed one-strip TIFF is read where it lies, anything else is decoded first.
// A TIFF whose images all carry a place (XPosition, YPosition) is the pieces of one picture, each
// embedded as above and set in its place: the engine's colour page. An RGB image that is not
// described as having more than 256 colours is laid out as the engine lays out a page, so that
// its bands of few colours are stored as indices, exactly. A palette TIFF of 8-bit colours keeps
// its indices, with the palette up to the highest entry used.
// `workspace` holds the filtered rows (see CompressPngRows). `file` may be taken.
bool MakePdfPicture(std::vector<uint8_t>& file, int level, int threads,
                    std::vector<uint8_t>& workspace, PdfPicture& picture, std::string& error);

}  // namespace pdfimage
