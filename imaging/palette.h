// Pages, or bands of rows, that use few colours stored as indices into their own colours (PDF
// /Indexed /DeviceRGB): a third of the RGB data, or less at 1, 2 or 4 bits, for the same pixels
// exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

struct Palette {
    std::vector<uint8_t> rgb;  // the colours as RGB triples, in ascending order of their value
    int bits = 8;              // bits per index: 1, 2, 4 or 8, the fewest that hold every index
};

// The fewest bits per index (1, 2, 4 or 8) that number `colours` colours.
inline int IndexBits(size_t colours) {
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// A pixel of R G B bytes (B G R when `bgr`) as one number, 0xRRGGBB, that orders colours by R,
// then G, then B.
inline uint32_t PixelValue(const uint8_t* p, bool bgr) {
    return bgr ? uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]
               : uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The colours one band of rows has met, numbered as met: at most 256.
class ColourNumbering {
public:
    ColourNumbering() { Clear(); }
    void Clear();
    unsigned Count() const { return count_; }
    const uint32_t* Colours() const { return colours_; }
    // The colour's number, given one when new; -1 for a 257th colour.
    int Find(uint32_t colour);
    // Numbers every colour of a row of `width` pixels; false at a 257th.
    bool AddRow(const uint8_t* row, int width, bool bgr);
    // Writes the numbers of a row's pixels to `out`; false at a 257th colour. `above` and
    // `aboveIndex` are the row above and its numbers, or null: runs of pixels equal to the row
    // above or to the pixel before cost a comparison.
    bool IndexRow(const uint8_t* row, const uint8_t* above, const uint8_t* aboveIndex, int width,
                  bool bgr, uint8_t* out);

private:
    static constexpr unsigned kSlots = 1024;  // a quarter full at most: short probes
    uint32_t key_[kSlots];
    uint8_t index_[kSlots];
    uint32_t colours_[256];
    unsigned count_ = 0;
};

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
