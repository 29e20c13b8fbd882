// TIFF files in memory: reading any TIFF that libtiff reads (first page), writing the engine's
// temporary page image, and taking a TIFF apart for the PDF writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/image.h"

namespace imaging {

bool LooksLikeTiff(const uint8_t* data, size_t size);

// Decodes the first image of a TIFF file. Bilevel images become Gray1, 8-bit grey Gray8,
// everything else Rgb24 (through libtiff's RGBA reader). Sizes are checked before any buffer is
// made.
bool ReadTiff(const std::vector<uint8_t>& file, Image& image, std::string& error);

// How the engine writes its temporary TIFF, always as one strip:
//  - 24-bit colour, uncompressed, written to an open file a few megabytes at a time (no copy of
//    the whole image), rows converted on up to `threads` threads; the PDF writer compresses it
//    once, with PNG row filters that a TIFF cannot carry. `length` receives the file's length.
//  - 1-bit: CCITT Group 4, MinIsWhite, which PDF's CCITTFaxDecode reads as it is (K -1).
//    `threshold` is the luminance under which a pixel of a grey or colour image becomes black;
//    the rows are reduced to bits on up to `threads` threads before libtiff encodes them.
bool WriteTiffRgbRaw(const Image& image, int threads, FILE* file, uint64_t& length,
                     std::string& error);
bool WriteTiffG4(const Image& image, unsigned threshold, int threads, std::vector<uint8_t>& out,
                 std::string& error);
// 24-bit colour as Deflate with the TIFF horizontal predictor (which PDF reads with /Predictor 2),
// the other form the PDF writer embeds as it is. `level` 0 to 12.
bool WriteTiffRgbDeflate(const Image& image, int level, std::vector<uint8_t>& out,
                         std::string& error);

// The parts of a TIFF that the PDF writer needs.
struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t compression = 1, photometric = 0, bitsPerSample = 0, samplesPerPixel = 0;
    uint16_t predictor = 1, planar = 1, fillOrder = 1, orientation = 1, extraSamples = 0;
    uint32_t strips = 0;
    bool tiled = false;
    uint32_t t4t6Options = 0;
    double xResolution = 0, yResolution = 0;
    uint16_t resolutionUnit = 2;
};
bool ReadTiffLayout(const std::vector<uint8_t>& file, TiffLayout& layout, std::string& error);
// Where strip 0 lies in the file (checked to be inside it).
bool TiffStrip0Location(const std::vector<uint8_t>& file, uint64_t& offset, uint64_t& size,
                        std::string& error);
// The raw (still compressed) bytes of strip 0.
bool ReadTiffRawStrip0(const std::vector<uint8_t>& file, std::vector<uint8_t>& out,
                       std::string& error);

}  // namespace imaging
