// An image file turned into the parts of a PDF image XObject: its dictionary entries and its
// (still encoded) stream data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdfimage {

struct PdfImage {
    uint32_t width = 0, height = 0;
    int bitsPerComponent = 8;
    int colours = 3;      // 3: DeviceRGB, 1: DeviceGray or an index into `palette`
    bool invert = false;  // /Decode [1 0]: stored 0 means white
    enum class Filter { Flate, CCITTG4 } filter = Filter::Flate;
    int predictor = 1;             // Flate: 1 none, 2 TIFF, 15 PNG
    bool passedThrough = false;    // the file's own encoded data, not decoded
    std::vector<uint8_t> palette;  // when not empty: /Indexed /DeviceRGB over these RGB triples
    std::vector<uint8_t> data;
};

// Reads an image file held in memory. A one-strip TIFF whose compression PDF can read (CCITT G4,
// Deflate with or without predictor 2) is passed through as it is; any other image (other TIFFs,
// uncompressed TIFFs, bitmaps) is compressed once with PNG row filters, on up to `threads`
// threads; an uncompressed one-strip TIFF is read where it lies, anything else is decoded first.
// A colour image of at most 256 colours is stored as indices into them, exactly; a palette TIFF
// of 8-bit colours (the engine's page of few colours) keeps its indices, with the palette up to
// the highest entry used, and an RGB TIFF described as having more than 256 colours is not
// searched for them.
// `workspace` holds the filtered rows (see CompressPngRows). `file` may be taken.
bool MakePdfImage(std::vector<uint8_t>& file, int level, int threads,
                  std::vector<uint8_t>& workspace, PdfImage& image, std::string& error);

}  // namespace pdfimage
