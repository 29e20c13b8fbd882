// zlib-format compression, shared by the imaging engine and the PDF writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// Compresses `size` bytes into a zlib stream (RFC 1950). Levels 0 to 9. False when memory is short.
bool ZlibCompress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out);

// The TIFF horizontal predictor (PDF /Predictor 2) applied to one row of `width` pixels of
// `channels` 8-bit samples, written to `out` (may not alias `in`).
void HorizontalDifference(const uint8_t* in, int width, int channels, uint8_t* out);

}  // namespace imaging

#include <functional>

namespace imaging {

// Compresses rows of an image into one zlib stream of PNG-filtered rows, as PDF's FlateDecode
// reads with /Predictor 15 (each row begins with its filter type; we use Paeth). `row(y, out)`
// writes row y's `rowBytes` bytes and may be called from several threads at once. The rows are
// cut into `threads` bands compressed at the same time; each band but the last ends with a sync
// flush, so that the pieces joined are one valid stream.
bool CompressPngRows(int height, size_t rowBytes, int bytesPerPixel,
                     const std::function<void(int y, uint8_t* out)>& row, int level, int threads,
                     std::vector<uint8_t>& out);

}  // namespace imaging
