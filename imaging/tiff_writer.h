// The engine's temporary page image, always one TIFF strip:
//  - colour, uncompressed, written to an open file (`length` receives the file's length); the PDF
//    writer compresses it once, with PNG row filters that a TIFF cannot carry. A page of at most
//    256 colours is written as indices into them (a palette TIFF of 1, 2, 4 or 8 bits, colours in
//    ascending order), found from the image's own rows on up to `threads` threads: a third of the
//    bytes or less to write and read back, and the PDF writer embeds the indices as they are.
//    Any other page is 24-bit RGB, written a few megabytes at a time (no copy of the whole
//    image), its rows converted on up to `threads` threads and described as kManyColours when
//    the search for its colours found more than 256, so that the PDF writer does not search
//    again.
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

constexpr char kManyColours[] = "more than 256 colours";

bool WriteTiffColour(const Image& image, int threads, FILE* file, uint64_t& length,
                     std::string& error);
bool WriteTiffG4(const Image& image, unsigned threshold, int threads, std::vector<uint8_t>& out,
                 std::string& error);

}  // namespace imaging
