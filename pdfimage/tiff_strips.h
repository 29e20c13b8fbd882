// What the PDF writer reads of a TIFF page image to embed its data without decoding it: each
// image's layout and where its first strip lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdfimage {

struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t compression = 1, photometric = 0, bitsPerSample = 0, samplesPerPixel = 0;
    uint16_t predictor = 1, planar = 1, fillOrder = 1, orientation = 1, extraSamples = 0;
    uint32_t strips = 0;
    bool tiled = false;
    uint32_t t4t6Options = 0;
    bool manyColours = false;  // described by our writer as having more than 256 colours
    // A palette image's colours as RGB triples, 2^bitsPerSample of them; empty when the TIFF has
    // none or its 16-bit entries are not 8-bit values (each byte twice), which PDF cannot carry.
    std::vector<uint8_t> palette;
    // Where strip 0 lies in the file (checked to be inside it); size 0 when it does not.
    uint64_t stripOffset = 0, stripSize = 0;
    // XPosition and YPosition, as pixels (their value times the resolution, or 1 without one).
    bool positioned = false;
    int64_t x = 0, y = 0;
};

// The layout of the file's first image.
bool ReadTiffLayout(const std::vector<uint8_t>& file, TiffLayout& layout, std::string& error);

// The layouts of the file's images (directories), at most `most` of them. False when one cannot
// be read; `layouts` then holds those before it.
bool ReadTiffLayouts(const std::vector<uint8_t>& file, size_t most,
                     std::vector<TiffLayout>& layouts, std::string& error);

// The raw (still compressed) bytes of strip 0.
bool ReadTiffRawStrip0(const std::vector<uint8_t>& file, const TiffLayout& layout,
                       std::vector<uint8_t>& out, std::string& error);

}  // namespace pdfimage
