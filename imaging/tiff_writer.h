// The engine's temporary page image, always one TIFF strip:
//  - 24-bit colour, uncompressed, written to an open file a few megabytes at a time (no copy of
//    the whole image), rows converted on up to `threads` threads; the PDF writer compresses it
//    once, with PNG row filters that a TIFF cannot carry. `length` receives the file's length.
//  - 1-bit: CCITT Group 4, MinIsWhite, which PDF's CCITTFaxDecode reads as it is (K -1).
//    `threshold` is the luminance under which a pixel of a grey or colour image becomes black;
//    the rows are reduced to bits on up to `threads` threads before libtiff encodes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace imaging {

bool WriteTiffRgbRaw(const Image& image, int threads, FILE* file, uint64_t& length,
                     std::string& error);
bool WriteTiffG4(const Image& image, unsigned threshold, int threads, std::vector<uint8_t>& out,
                 std::string& error);

}  // namespace imaging
