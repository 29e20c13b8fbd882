// The Huffman codes of deflate's dynamic blocks (RFC 1951): their lengths, their canonical codes,
// and the lengths coded as the block's header sends them.
#pragma once

#include <cstdint>

namespace pdfimage {

constexpr int kMaxCodeBits = 15, kCodeLengthCodes = 19;

// Lengths of a complete prefix code for `symbols` counts, none longer than `maxBits`, and at
// least two symbols coded (every inflater takes a code of two one-bit symbols; not every one takes
// one). At most 286 symbols.
void CodeLengths(const uint32_t* count, int symbols, int maxBits, uint8_t* length);

// Canonical codes for the lengths (at most 15 bits), reversed for sending; 0 for length 0.
void CanonicalCodes(const uint8_t* length, int symbols, uint32_t* code);

// One symbol of the code lengths' own coding: a length, or a repeat with its extra bits.
struct LengthToken {
    uint8_t symbol, extra;
};
constexpr int kRepeatExtraBits[3] = {2, 3, 7};  // symbols 16, 17, 18

// The code lengths of both codes as one sequence, repeats coded by 16 (the length before, 3-6
// times), 17 (zeros, 3-10) and 18 (zeros, 11-138). Returns the tokens written to `out`, which
// holds `n`.
int LengthTokens(const uint8_t* lengths, int n, LengthToken* out);

}  // namespace pdfimage
