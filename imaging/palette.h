// Pages that use few colours stored as indices into their own colours (PDF /Indexed /DeviceRGB):
// a third of the RGB data, or less at 1, 2 or 4 bits, for the same pixels exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/image.h"

namespace imaging {

struct Palette {
    std::vector<uint8_t> rgb;  // the colours as RGB triples, in ascending order of their value
    int bits = 8;              // bits per index: 1, 2, 4 or 8, the fewest that hold every index
};

// Maps every pixel of an RGB image (`row` gives rows of width * 3 bytes, in B G R order when
// `bgr`) to the index of its colour, writing width * height indices of 8 bits to `indices`, when
// the image uses at most 256 colours; false when it uses more (or memory is short), found as soon
// as a band meets its 257th. The colours are ordered by value, so that a grey page's indices follow
// its greys and its rows filter as well as grey ones. Rows and runs equal to the row above or to
// the pixel before cost a comparison; the bands of rows are indexed by `threads` threads.
bool IndexRgbRows(int width, int height, const RowSource& row, int threads, uint8_t* indices,
                  Palette& palette, bool bgr = false);

// A byte's bits in reverse order: rows of bits stored least significant first made the other way.
inline uint8_t ReverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// One row of an indexed image packed at `bits` per index, most significant bits first, as PDF reads
// them: (width * bits + 7) / 8 bytes, the unused low bits of the last byte zero.
void PackIndexRow(const uint8_t* indices, int width, int bits, uint8_t* out);

}  // namespace imaging
