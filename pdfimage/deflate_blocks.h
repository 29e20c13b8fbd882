// The block structure of a raw deflate stream (RFC 1951), read without inflating it: the pieces
// compressed apart are joined by finding each one's last block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfimage {

// Where the last block of a raw deflate stream begins (its header's first bit, the final flag)
// and where its data ends, both in bits from the start. Only the Huffman symbols are decoded, no
// bytes are produced, so this costs a small part of an inflate. False when the data is not one
// whole deflate stream that ends in its last byte.
bool FindLastDeflateBlock(const uint8_t* data, size_t size, uint64_t& header, uint64_t& end);

}  // namespace pdfimage
