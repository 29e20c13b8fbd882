// A colour page cut into pieces that a PDF holds in fewer bytes than one RGB image of it: bands of
// rows whose colours fit a palette of their own (at most 256) stored as indices, and the rest as
// RGB: bands of rows of many colours, or, where such rows hold a photograph beside colours that
// the bands around it have, the photograph's rectangle alone, drawn over a band that holds the
// rest of those rows. A page of few colours is one indexed piece, a photograph one RGB piece.
//
// Pieces that meet overlap: bands by a row, a photograph's rectangle by a ring of one pixel
// around it, and what both hold there is the same pixels. A renderer that blends an image's edge
// with what lies under it blends equal colours, so that no seam shows; put back in their places,
// the pieces give the page's pixels exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/image.h"
#include "imaging/palette.h"

namespace imaging {

struct PagePiece {
    int x = 0, y = 0, width = 0, height = 0;  // where it lies on the page, in pixels
    bool indexed = false;
    Palette palette;  // indexed: its colours
    // Indexed: the piece's first row is the last row of the band above, whose indices are in that
    // band's numbering; `fromAbove` turns them into this piece's.
    bool overlapAbove = false;
    std::array<uint8_t, 256> fromAbove{};
};

struct PageLayout {
    int width = 0, height = 0;
    std::vector<PagePiece> pieces;  // in the order they are drawn, each over those before
    // The indices of every row that an indexed piece owns, in that piece's numbering; kept from
    // page to page, so that its memory is reused.
    std::unique_ptr<uint8_t[]> indices;
    size_t capacity = 0;
};

// Lays out a page of width x height pixels whose rows `row` gives as R G B bytes (B G R when
// `bgr`), on up to `threads` threads. False when memory is short.
bool LayOutPage(int width, int height, const RowSource& row, bool bgr, int threads,
                PageLayout& layout);
// The page as one RGB piece, the whole of it: what a page that cannot be laid out is.
void LayOutAsOnePiece(int width, int height, PageLayout& layout);

// Row r of an indexed piece: the piece's width of indices, where they lie or, for a first row
// drawn over the band above, in `scratch` (which only that row needs).
const uint8_t* PieceIndexRow(const PageLayout& layout, const PagePiece& piece, int r,
                             uint8_t* scratch);

// The piece's part of a page row (R G B, or B G R when `bgr`) as R G B bytes in `out`.
void PieceRgbRow(const uint8_t* pageRow, bool bgr, const PagePiece& piece, uint8_t* out);

}  // namespace imaging
