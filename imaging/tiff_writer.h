// The engine's temporary page image:
//  - colour, uncompressed, written to an open file (`length` receives the file's length); the PDF
//    writer compresses it once, with PNG row filters that a TIFF cannot carry. An RGB page is laid
//    out (page_layout.h) on up to `threads` threads, and each piece is a directory of the file,
//    one strip each: indices into its colours (a palette image of 1, 2, 4 or 8 bits, colours in
//    ascending order), which the PDF writer embeds as they are, or RGB, described as kManyColours
//    so that the PDF writer does not search its colours again. A page of several pieces gives
//    each its place (XPosition and YPosition in the units of its resolution, or in pixels with a
//    resolution of 1 and no unit when the page has none). `layout` keeps its memory for the next
//    page. Rows go out a megabyte at a time, without a copy of the whole image.
//  - 1-bit: CCITT Group 4, MinIsWhite, which PDF's CCITTFaxDecode reads as it is (K -1).
//    `threshold` is the luminance under which a pixel of a grey or colour image becomes black;
//    the rows are reduced to bits on up to `threads` threads before libtiff encodes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/page_layout.h"

namespace imaging {

constexpr char kManyColours[] = "more than 256 colours";

bool WriteTiffColour(const Image& image, int threads, PageLayout& layout, FILE* file,
                     uint64_t& length, std::string& error);
bool WriteTiffG4(const Image& image, unsigned threshold, int threads, std::vector<uint8_t>& out,
                 std::string& error);

}  // namespace imaging
