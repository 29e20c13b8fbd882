// Row filters that make image rows compress better, and the compression of an image's rows as
// PDF's FlateDecode reads them with /Predictor 15 (PNG filters, a filter type before each row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/image.h"

namespace pdfimage {

// The PNG Average and Paeth filters of one row of `n` bytes, `bpp` bytes per pixel, given the row
// above (`prev`, zeros for the first row). Write n bytes to `out`, without the filter type byte.
void AverageFilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out);
void PaethFilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out);

using imaging::RowSource;

// Compresses the image's rows into one zlib stream: a row equal to the one above as Up (zeros), a
// row whose residuals are mostly edges (text, flat colour, indices) unfiltered, any other row with
// whichever of Average and Paeth leaves the smaller residuals. Long runs of rows equal to the one
// above are written without a search; the rest is filtered by `threads` threads and compressed in
// pieces that share the work evenly. An image whose rows are a quarter or more of small residuals
// (a photograph, noise) is compressed at level 1. The filtered rows are kept in `workspace`: given
// the same vector image after image, its memory is reused. False when memory is short or the
// sizes are not sensible.
bool CompressPngRows(int height, size_t rowBytes, int bytesPerPixel, const RowSource& row,
                     int level, int threads, std::vector<uint8_t>& workspace,
                     std::vector<uint8_t>& out);

}  // namespace pdfimage
