// What the deflate format (RFC 1951) fixes, for the writers that build its blocks themselves.
#pragma once

#include <cstdint>

namespace pdfimage {

constexpr int kLiteralCodes = 286, kEndOfBlock = 256, kLength258 = 285;

// Length symbol 257 + k stands for kLengthBase[k] and kLengthExtra[k] bits more.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The order in which a dynamic block gives the code length code's lengths.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// Deflate sends Huffman codes most significant bit first into a stream read least significant
// bit first.
inline uint32_t Reversed(uint32_t code, int n) {
    uint32_t r = 0;
    for (int i = 0; i < n; ++i, code >>= 1) r = r << 1 | (code & 1);
    return r;
}

}  // namespace pdfimage
